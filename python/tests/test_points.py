import math

import numpy as np
import pytest
from conftest import same_bits

import kgeom

RNG = np.random.default_rng(20261211)


def affine(m, p):
    """x·m00 + y·m10 + m20, ... with each product and sum rounded on its own, left to right."""
    x, y = p[:, 0], p[:, 1]
    return np.column_stack([x * m[0, 0] + y * m[1, 0] + m[2, 0],
                            x * m[0, 1] + y * m[1, 1] + m[2, 1]])


def full(m, p):
    """(p0, p1, ...)·M summed left to right."""
    out = np.zeros((len(p), m.shape[1]))
    for j in range(m.shape[1]):
        acc = p[:, 0] * m[0, j]
        for k in range(1, p.shape[1]):
            acc = acc + p[:, k] * m[k, j]
        out[:, j] = acc
    return out


def matrix3():
    return kgeom.translate3(kgeom.rotate3(kgeom.scale3(kgeom.identity3(), 1.5, 0.75), 33), 7, -2)


def matrix4():
    m = kgeom.rotate4_xyz(kgeom.identity4(), 0.3, -0.2, 1.1)
    m = kgeom.translate4(m, 10, 20, 400)
    return kgeom.perspective4(m, 800)


def test_affine_2d_points_bit_for_bit():
    p = RNG.uniform(-1000, 1000, (1001, 2))
    assert same_bits(kgeom.transform_points(matrix3(), p), affine(matrix3(), p))


def test_full_3x3_product_bit_for_bit():
    m = matrix3()
    m[0, 2], m[1, 2] = 0.001, -0.002
    p = RNG.uniform(-10, 10, (257, 3))
    assert same_bits(kgeom.transform_points(m, p), full(m, p))


def test_4x4_with_and_without_divide():
    m = matrix4()
    p4 = np.column_stack([RNG.uniform(-100, 100, (99, 3)), np.ones(99)])
    undivided = full(m, p4)
    assert same_bits(kgeom.transform_points(m, p4, divide=False), undivided)
    divided = kgeom.transform_points(m, p4)
    expected = undivided * (1.0 / undivided[:, 3:])  # one reciprocal per point
    expected[:, 3] = 1.0
    assert same_bits(divided, expected)
    assert same_bits(kgeom.transform_points(m, p4[:, :3]), expected[:, :3])


def test_zero_band_leaves_points_undivided():
    m = np.eye(4)
    m[3, 3] = 0.0  # w' = 0 for every (x, y, z, 1)
    assert kgeom.transform_points(m, [[1.0, 2.0, 3.0]]).tolist() == [[1.0, 2.0, 3.0]]


def test_in_place_uses_the_callers_memory():
    p = RNG.uniform(-1, 1, (100, 2))
    expected = affine(matrix3(), p)
    out = kgeom.transform_points(matrix3(), p, inplace=True)
    assert out is p or np.shares_memory(out, p)
    assert same_bits(p, expected)


def test_a_copy_leaves_the_input_alone():
    p = RNG.uniform(-1, 1, (10, 2))
    before = p.copy()
    kgeom.transform_points(matrix3(), p)
    assert same_bits(p, before)


@pytest.mark.parametrize(
    "points, error",
    [
        (np.zeros((4, 2))[:, ::-1], TypeError),  # not contiguous
        (np.zeros((4, 2), dtype=np.float32), TypeError),
        (np.zeros((4, 2), dtype=np.int64), TypeError),
    ],
)
def test_in_place_needs_contiguous_float64(points, error):
    with pytest.raises(error, match="in place"):
        kgeom.transform_points(matrix3(), points, inplace=True)


def test_in_place_refuses_a_read_only_array():
    p = np.zeros((4, 2))
    p.flags.writeable = False
    with pytest.raises(ValueError, match="read-only"):
        kgeom.transform_points(matrix3(), p, inplace=True)


def test_copies_take_views_lists_and_integers():
    base = RNG.uniform(-5, 5, (20, 4))
    view = base[::2, 1:3]  # not contiguous
    assert same_bits(kgeom.transform_points(matrix3(), view), affine(matrix3(), np.array(view)))
    assert same_bits(kgeom.transform_points(matrix3(), [[1, 2], [3, 4]]),
                     affine(matrix3(), np.array([[1.0, 2.0], [3.0, 4.0]])))
    ints = np.arange(8, dtype=np.int32).reshape(4, 2)
    assert same_bits(kgeom.transform_points(matrix3(), ints), affine(matrix3(), ints.astype(float)))


@pytest.mark.parametrize(
    "matrix, points, error",
    [
        (np.eye(3), np.zeros((4, 4)), ValueError),
        (np.eye(4), np.zeros((4, 2)), ValueError),
        (np.eye(3), np.zeros(2), ValueError),
        (np.eye(3), np.zeros((2, 2, 2)), ValueError),
        (np.eye(3), np.zeros((4, 2), dtype=complex), TypeError),
        (np.eye(3), np.array([["a", "b"]]), TypeError),
        (np.eye(3), np.zeros((4, 2), dtype=bool), TypeError),
        (np.eye(3), None, TypeError),
    ],
)
def test_wrong_shapes_and_dtypes(matrix, points, error):
    with pytest.raises(error):
        kgeom.transform_points(matrix, points)


def test_divide_false_needs_4x4_and_4_columns():
    with pytest.raises(ValueError, match="divide"):
        kgeom.transform_points(np.eye(3), np.zeros((2, 2)), divide=False)
    with pytest.raises(ValueError, match="divide"):
        kgeom.transform_points(np.eye(4), np.zeros((2, 3)), divide=False)


@pytest.mark.parametrize("shape", [(0, 2), (0, 3)])
def test_empty_arrays(shape):
    m = np.eye(3) if shape[1] == 2 else np.eye(4)
    out = kgeom.transform_points(m, np.empty(shape))
    assert out.shape == shape


def test_nan_and_infinity_propagate():
    out = kgeom.transform_points(matrix3(), [[math.nan, 0.0], [math.inf, 0.0]])
    assert np.isnan(out[0]).all()
    assert np.isinf(out[1]).any()


def test_a_huge_array_in_place():
    p = np.tile(np.array([[1.0, 2.0]]), (4_000_000, 1))
    kgeom.transform_points(matrix3(), p, inplace=True)
    expected = affine(matrix3(), np.array([[1.0, 2.0]]))
    assert same_bits(p[:1], expected) and same_bits(p[-1:], expected)
    assert (p == expected).all()


def test_to_screen_marks_points_behind_the_eye():
    to_eye = kgeom.translate4(kgeom.identity4(), 0, 0, 800)
    to_screen = kgeom.translate4(kgeom.perspective4(kgeom.identity4(), 800), 400, 300, 0)
    points = np.array([[0.0, 0.0, 0.0], [100.0, 0.0, 0.0], [0.0, 0.0, -900.0]])
    screen, in_front = kgeom.to_screen(to_eye, to_screen, points)
    assert in_front.tolist() == [True, True, False]
    assert screen[0, :2].tolist() == [400.0, 300.0]
    assert screen[1, 0] == 500.0
    assert np.isnan(screen[2]).all()
