import numpy as np
from conftest import same_bits
from hypothesis import given, settings
from hypothesis import strategies as st
from hypothesis.extra.numpy import arrays

import kgeom

coordinate = st.floats(-1e6, 1e6, allow_nan=False)
points2 = arrays(np.float64, st.tuples(st.integers(0, 60), st.just(2)), elements=coordinate)
angle = st.floats(-720, 720, allow_nan=False)


@given(points2)
def test_the_identity_moves_nothing(points):
    # As values: -0 + 0 is +0.
    assert np.array_equal(kgeom.transform_points(kgeom.identity3(), points), points)


@given(points2, angle, coordinate, coordinate)
def test_in_place_and_copy_agree(points, degrees, tx, ty):
    m = kgeom.translate3(kgeom.rotate3(kgeom.identity3(), degrees), tx, ty)
    copy = kgeom.transform_points(m, points)
    kgeom.transform_points(m, points, inplace=True)
    assert same_bits(copy, points)


@given(points2)
def test_the_hull_holds_every_point(points):
    hull = kgeom.convex_hull(points)
    if len(hull) >= 3 and abs(kgeom.signed_area(hull)) > 0:
        # The hull's vertices lie within half a grid step of the points they came from.
        span = np.ptp(points, axis=0).max()
        assert kgeom.points_in_polygon(points, hull, tolerance=span * 2.0**-27 + 1e-9).all()
        assert kgeom.is_convex(hull)


@given(points2, st.integers(3, 12))
def test_clipping_never_grows_a_convex_subject(points, sides):
    subject = kgeom.convex_hull(points)
    angles = np.linspace(0, 2 * np.pi, sides, endpoint=False)
    clip = np.column_stack([np.cos(angles), np.sin(angles)]) * 5e5
    clipped = kgeom.clip_polygon(subject, clip)
    area = abs(kgeom.signed_area(subject))
    assert abs(kgeom.signed_area(clipped)) <= area * (1 + 1e-9) + 1e-3


@settings(max_examples=50)
@given(st.floats(-1, 2), arrays(np.float64, 4, elements=st.floats(-1, 1)))
def test_slerp_arrays_match_single_calls(t, q):
    q0 = np.array([0, 0, 0, 1.0])
    assert same_bits(kgeom.slerp(q0, q, np.array([t]))[0], kgeom.slerp(q0, q, t))


@given(st.floats(-(2.0**31) + 1, 2.0**31 - 1, allow_nan=False))
def test_best_ratio_is_near(x):
    r = kgeom.best_ratio(x)
    assert abs(r.numerator) <= 2**30 and 0 < r.denominator <= 2**30
    if 2.0**-20 < abs(x) < 2.0**29:
        assert abs(float(r) - float(np.float32(x))) <= abs(x) * 2.0**-20
