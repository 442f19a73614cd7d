import math

import numpy as np
import pytest
from conftest import same_bits

import kgeom


def test_signed_area_follows_the_winding(square):
    assert kgeom.signed_area(square) == 100.0
    assert kgeom.signed_area(square[::-1]) == -100.0
    assert kgeom.signed_area(square[:2]) == 0.0
    assert kgeom.signed_area(np.empty((0, 2))) == 0.0


@pytest.mark.parametrize(
    "point, tolerance, inside",
    [
        ((5, 5), 0.0, True),
        ((10, 5), 0.0, True),  # on the outline counts as inside
        ((0, 0), 0.0, False),  # K's rule: the ray up from a vertex crosses no edge
        ((0, 0), 1e-9, True),
        ((11, 5), 0.0, False),
        ((11, 5), 1.0, True),  # within the tolerance
        ((11, 5), 0.999, False),
        ((11, 11), 1.5, True),  # near a corner
        ((math.nan, 5), 0.0, False),
        ((5, 5), math.nan, True),
    ],
)
def test_point_in_polygon(square, point, tolerance, inside):
    assert kgeom.points_in_polygon(point, square, tolerance) is inside
    assert kgeom.points_in_polygon(np.array([point], float), square, tolerance).tolist() == [inside]


def test_points_in_polygon_for_many_points_at_once(square):
    points = np.random.default_rng(1).uniform(-5, 15, (10_000, 2))
    inside = kgeom.points_in_polygon(points, square)
    assert inside.dtype == np.bool_ and inside.shape == (10_000,)
    expected = (points >= 0).all(axis=1) & (points <= 10).all(axis=1)
    assert (inside == expected).all()
    assert kgeom.points_in_polygon(np.empty((0, 2)), square).shape == (0,)
    assert not kgeom.points_in_polygon(points, np.empty((0, 2))).any()


def test_convex_hull_keeps_its_columns():
    points = np.array([[0, 0, 7, 1], [4, 0, 8, 1], [4, 4, 9, 1], [0, 4, 10, 1], [2, 2, 11, 1]],
                      dtype=float)
    hull = kgeom.convex_hull(points)
    assert hull.shape == (4, 4)
    assert hull.tolist() == points[:4].tolist()  # from the lowest point, counter-clockwise
    assert kgeom.convex_hull(points[:, :2]).shape == (4, 2)
    assert kgeom.convex_hull(points[:, :3])[:, 2].tolist() == [7, 8, 9, 10]


def test_convex_hull_leaves_out_non_finite_points():
    points = np.array([[0, 0], [1, 0], [math.nan, 5], [math.inf, 0], [1, 1], [0, 1]], float)
    assert kgeom.convex_hull(points).tolist() == [[0, 0], [1, 0], [1, 1], [0, 1]]
    assert kgeom.convex_hull(np.empty((0, 2))).shape == (0, 2)


def test_is_convex(square):
    assert kgeom.is_convex(square)
    dent = np.array([[0, 0], [10, 0], [5, 2], [10, 10], [0, 10]], float)
    assert not kgeom.is_convex(dent)


def test_clip_polygon(square):
    window = square + 5
    clipped = kgeom.clip_polygon(square, window)
    assert kgeom.signed_area(clipped) == 25.0
    assert kgeom.clip_polygon(square, square + 20).shape == (0, 2)
    # z and w of new vertices are interpolated.
    subject = np.array([[0, 0, 0, 1], [10, 0, 10, 1], [10, 10, 20, 1], [0, 10, 10, 1]], float)
    half = np.array([[5, -1], [20, -1], [20, 20], [5, 20]], float)
    clipped = kgeom.clip_polygon(subject, half)
    assert clipped.shape[1] == 4
    assert sorted(clipped[:, 2].tolist()) == [5.0, 10.0, 15.0, 20.0]


def test_clip_segment():
    rect = (0, 0, 10, 10)
    assert kgeom.clip_segment(rect, (-5, 5), (5, 5)) is None  # horizontal, not wholly inside
    assert kgeom.clip_segment(rect, (1, 1), (2, 2)) == ((1, 1), (2, 2))
    assert kgeom.clip_segment(rect, (-5, -5), (5, 5)) == ((0, 0), (5, 5))
    assert kgeom.clip_segment(rect, (20, 20), (30, 40)) is None


def test_distance_to_line():
    assert kgeom.distance_to_line((5, 3), (0, 0), (10, 0)) == (3.0, True)
    assert kgeom.distance_to_line((15, 3), (0, 0), (10, 0)) == (3.0, False)


def test_plane_and_ray():
    plane, centroid = kgeom.plane_of([[0, 0, 5], [1, 0, 5], [1, 1, 5], [0, 1, 5]])
    assert plane == (0.0, 0.0, 1.0, -5.0) and centroid == (0.5, 0.5, 5.0)
    assert kgeom.ray_hit(plane, (0, 0, 0), (0, 0, 1)) == (0.0, 0.0, 5.0)
    assert kgeom.ray_hit(plane, (0, 0, 0), (0, 0, -1)) is None
    assert kgeom.ray_hit(plane, (0, 0, 0), (0, 0, -1), forward_only=False) == (0.0, 0.0, 5.0)
    assert kgeom.ray_hit(plane, (0, 0, 0), (1, 0, 0)) is None  # parallel


def test_quad_edge_on():
    quad = np.array([[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]], float)
    facing = kgeom.translate4(kgeom.identity4(), 0, 0, 10)
    turned = kgeom.translate4(kgeom.rotate4(kgeom.identity4(), (0, 1, 0), math.pi / 2), 0, 0, 10)
    assert not kgeom.is_quad_edge_on(facing, quad, 0.05, parallel_view=True)
    assert kgeom.is_quad_edge_on(turned, quad, 0.05, parallel_view=True)


@pytest.mark.parametrize(
    "call",
    [
        lambda: kgeom.signed_area(np.zeros((4, 3))),
        lambda: kgeom.points_in_polygon(np.zeros((4, 3)), np.zeros((4, 2))),
        lambda: kgeom.points_in_polygon(np.zeros(3), np.zeros((4, 2))),
        lambda: kgeom.convex_hull(np.zeros((4, 5))),
        lambda: kgeom.clip_polygon(np.zeros((4, 3)), np.zeros((4, 2))),
        lambda: kgeom.clip_segment((0, 0, 1), (0, 0), (1, 1)),
        lambda: kgeom.plane_of(np.zeros((4, 2))),
    ],
)
def test_wrong_shapes(call):
    with pytest.raises(ValueError, match="shape"):
        call()


def test_read_only_and_strided_inputs_are_read_without_trouble(square):
    ro = square.copy()
    ro.flags.writeable = False
    assert kgeom.signed_area(ro) == 100.0
    wide = np.zeros((4, 4))
    wide[:, ::2] = square
    assert kgeom.signed_area(wide[:, ::2]) == 100.0
    assert same_bits(kgeom.convex_hull(wide[:, ::2]), kgeom.convex_hull(square))


def test_long_calls_let_other_threads_run():
    # While one thread runs a long query, another keeps running Python: the call gives up the
    # GIL. Held, it would block the counting loop for the whole call.
    import threading

    angles = np.linspace(0, 2 * np.pi, 2000, endpoint=False)
    polygon = np.column_stack([np.cos(angles), np.sin(angles)])
    points = np.random.default_rng(2).uniform(-1, 1, (200_000, 2))
    started = threading.Event()

    def query():
        started.set()
        kgeom.points_in_polygon(points, polygon)

    worker = threading.Thread(target=query)
    worker.start()
    started.wait()
    counted = 0
    while worker.is_alive():
        counted += 1
    worker.join()
    assert counted > 100_000
