import math
import pickle

import numpy as np
import pytest
from conftest import same_bits

import kgeom


def test_builders_append_in_order():
    # Translating by (5, 0) and then scaling by 2 maps (1, 1) to (12, 2).
    m = kgeom.scale3(kgeom.translate3(kgeom.identity3(), 5, 0), 2, 2)
    assert kgeom.transform_points(m, [[1.0, 1.0]]).tolist() == [[12.0, 2.0]]
    m4 = kgeom.scale4(kgeom.translate4(kgeom.identity4(), 5, 0, 0), 2, 2, 2)
    assert kgeom.transform_points(m4, [[1.0, 1.0, 1.0]]).tolist() == [[12.0, 2.0, 2.0]]


def test_builders_leave_their_input_alone():
    m = kgeom.identity3()
    kgeom.rotate3(m, 30)
    assert same_bits(m, np.eye(3))


def test_concat_applies_its_first_operand_first():
    move = kgeom.translate3(kgeom.identity3(), 5, 0)
    double = kgeom.scale3(kgeom.identity3(), 2, 2)
    assert kgeom.transform_points(kgeom.concat(move, double), [[1, 1]]).tolist() == [[12, 2]]
    assert kgeom.transform_points(kgeom.concat(double, move), [[1, 1]]).tolist() == [[7, 2]]
    a = kgeom.rotate4_xyz(kgeom.identity4(), 0.1, 0.2, 0.3)
    b = kgeom.translate4(kgeom.identity4(), 1, 2, 3)
    assert same_bits(kgeom.concat(a, b)[:3, :3], a[:3, :3])


@pytest.mark.parametrize("size", [3, 4])
def test_invert_and_its_failure(size):
    m = np.eye(size)
    m[0, 0], m[size - 1, 0] = 2.0, 3.0
    product = kgeom.concat(m, kgeom.invert(m))
    assert np.allclose(product, np.eye(size), atol=1e-15)
    with pytest.raises(kgeom.KError) as failure:
        kgeom.invert(np.zeros((size, size)))
    assert failure.value.code == 4359
    assert failure.value.report == "unable to invert matrix."
    assert "4359" in str(failure.value)


def test_determinant():
    assert kgeom.determinant(kgeom.scale3(kgeom.identity3(), 2, 3)) == 6.0
    assert kgeom.determinant(kgeom.scale4(kgeom.identity4(), 2, 3, 4)) == 24.0


def test_rotate4_zero_axis_raises_the_plain_code():
    with pytest.raises(kgeom.KError) as failure:
        kgeom.rotate4(kgeom.identity4(), (0, 0, 0), 1.0)
    assert failure.value.code == 3


def test_decompose_takes_a_matrix_apart():
    m = kgeom.identity4()
    m = kgeom.scale4(m, 2, 3, 4)
    m = kgeom.rotate4_xyz(m, 0.1, 0.2, 0.3)
    m = kgeom.translate4(m, 7, 8, 9)
    d = kgeom.decompose(m)
    assert isinstance(d, kgeom.Decomposition)
    assert d.translation == (7.0, 8.0, 9.0)
    assert np.allclose(d.scale, (2, 3, 4))
    assert np.allclose(d.shear, (0, 0, 0), atol=1e-14)
    assert np.allclose(d.rotation, (0.1, 0.2, 0.3))
    assert np.allclose(kgeom.euler_xyz(m), (0.1, 0.2, 0.3))
    zyx = kgeom.decompose(m, order="zyx")
    assert zyx.translation == d.translation
    with pytest.raises(ValueError, match="order"):
        kgeom.decompose(m, order="yxz")


def test_decompose_refuses_a_projective_matrix():
    with pytest.raises(kgeom.KError) as failure:
        kgeom.decompose(kgeom.perspective4(kgeom.identity4(), 800))
    assert failure.value.code == 4360
    assert failure.value.report != ""


def test_quaternions_and_slerp():
    q = kgeom.matrix_to_quaternion(kgeom.rotate4(kgeom.identity4(), (0, 0, 1), math.pi / 2))
    assert np.allclose(q, (0, 0, math.sqrt(0.5), math.sqrt(0.5)))
    assert np.allclose(kgeom.quaternion_to_matrix(q)[0], (0, 1, 0, 0), atol=1e-15)
    identity = np.array([0, 0, 0, 1.0])
    half = kgeom.slerp(identity, q, 0.5)
    assert np.allclose(half, (0, 0, math.sin(math.pi / 8), math.cos(math.pi / 8)))
    # The array form is the scalar form row by row, bit for bit.
    ts = np.linspace(-0.5, 1.5, 41)
    rows = kgeom.slerp(identity, q, ts)
    assert rows.shape == (41, 4)
    assert same_bits(rows, np.array([kgeom.slerp(identity, q, t) for t in ts]))
    assert kgeom.slerp(identity, q, np.empty(0)).shape == (0, 4)
    for t in (np.float32(0.5), np.int64(1), 1):
        assert same_bits(kgeom.slerp(identity, q, t), kgeom.slerp(identity, q, float(t)))


def test_look_at():
    m = kgeom.look_at((0, 0, -800), (0, 0, 0), (0, 1, 0))
    assert np.array_equal(m, np.eye(4))  # some of its zeros are -0
    # The eye on the target gives the identity.
    assert same_bits(kgeom.look_at((1, 2, 3), (1, 2, 3), (0, 1, 0)), np.eye(4))


def test_axis_angle_to_euler():
    assert np.allclose(kgeom.axis_angle_to_euler_xyz((0, 0, 1), 0.5), (0, 0, 0.5))


@pytest.mark.parametrize(
    "call, error",
    [
        (lambda: kgeom.invert(np.eye(2)), ValueError),
        (lambda: kgeom.invert(np.eye(5)), ValueError),
        (lambda: kgeom.concat(np.eye(3), np.eye(4)), ValueError),
        (lambda: kgeom.rotate3(np.eye(4), 30), ValueError),
        (lambda: kgeom.translate4(np.eye(3), 1, 2, 3), ValueError),
        (lambda: kgeom.invert(np.eye(3, dtype=complex)), TypeError),
        (lambda: kgeom.invert(np.array([["a"] * 3] * 3)), TypeError),
        (lambda: kgeom.invert("matrix"), TypeError),
        (lambda: kgeom.quaternion_to_matrix([0, 0, 1]), ValueError),
    ],
)
def test_wrong_shapes_and_dtypes(call, error):
    with pytest.raises(error):
        call()


def test_matrices_from_lists_ints_and_views():
    assert same_bits(kgeom.invert([[2, 0, 0], [0, 4, 0], [0, 0, 1]]), np.diag([0.5, 0.25, 1]))
    big = np.eye(6)
    view = big[::2, ::2]  # not contiguous
    assert same_bits(kgeom.invert(view), np.eye(3))
    assert same_bits(kgeom.invert(np.eye(3, dtype=np.float32)), np.eye(3))


def test_nan_flows_through():
    m = kgeom.translate3(kgeom.identity3(), math.nan, 0)
    out = kgeom.transform_points(m, [[1.0, 2.0]])
    assert math.isnan(out[0, 0]) and out[0, 1] == 2.0


def test_decomposition_pickles():
    d = kgeom.decompose(np.eye(4))
    assert pickle.loads(pickle.dumps(d)) == d
