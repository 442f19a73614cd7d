"""Where K and Shapely mean the same thing they must agree; where their boundary rules differ,
K's rule is tested."""

import numpy as np
import pytest

import kgeom

shapely = pytest.importorskip("shapely")
from shapely import vectorized  # noqa: E402
from shapely.geometry import MultiPoint, Polygon  # noqa: E402

RNG = np.random.default_rng(28)


def star(n, inner=0.45):
    """A non-convex star of n points around the origin, radius 1 and `inner`."""
    angles = np.linspace(0, 2 * np.pi, 2 * n, endpoint=False)
    radii = np.where(np.arange(2 * n) % 2 == 0, 1.0, inner)
    return np.column_stack([radii * np.cos(angles), radii * np.sin(angles)])


@pytest.mark.parametrize("count", [4, 50, 2000])
def test_hull_vertices_on_integer_points(count):
    # A box 1024 wide on both axes: K's grid of 2^29 steps across it then holds every integer
    # point exactly, and the hull is exact.
    sides = [[0, 300], [1024, 700], [500, 0], [600, 1024]]
    points = np.vstack([RNG.integers(0, 1025, (count, 2)), sides]).astype(float)
    ours = {tuple(p) for p in kgeom.convex_hull(points)}
    theirs = {tuple(p) for p in np.asarray(MultiPoint(points).convex_hull.exterior.coords)}
    assert ours == theirs


@pytest.mark.parametrize("sides", [3, 8, 64])
def test_clipped_area_by_a_convex_polygon(sides):
    subject = star(40) * 10
    angles = np.linspace(0, 2 * np.pi, sides, endpoint=False) + 0.1
    clip = np.column_stack([7 * np.cos(angles) + 2, 7 * np.sin(angles) - 1])
    ours = abs(kgeom.signed_area(kgeom.clip_polygon(subject, clip)))
    theirs = Polygon(subject).intersection(Polygon(clip)).area
    assert ours == pytest.approx(theirs, rel=1e-12)


def test_signed_area_matches_shapely():
    polygon = star(500)
    assert kgeom.signed_area(polygon) == pytest.approx(Polygon(polygon).area, rel=1e-13)


def test_point_in_polygon_away_from_the_outline():
    polygon = star(30)
    points = RNG.uniform(-1.2, 1.2, (20_000, 2))
    outline = Polygon(polygon).exterior
    away = np.array([outline.distance(shapely.geometry.Point(p)) > 1e-9 for p in points])
    ours = kgeom.points_in_polygon(points[away], polygon)
    theirs = vectorized.contains(Polygon(polygon), points[away, 0], points[away, 1])
    assert (ours == theirs).all()


def test_the_boundary_rules_differ():
    # Shapely's contains leaves the outline out; K counts a point on an edge as inside
    # (within its near-equality of the crossing height), and at a vertex decides by the edges
    # the upward ray crosses.
    square = np.array([[0, 0], [10, 0], [10, 10], [0, 10]], float)
    on_edges = np.array([[5, 0], [10, 5], [5, 10], [0, 5]], float)
    assert not vectorized.contains(Polygon(square), on_edges[:, 0], on_edges[:, 1]).any()
    assert kgeom.points_in_polygon(on_edges, square).tolist() == [True, True, True, False]
    assert kgeom.points_in_polygon(on_edges, square, tolerance=1e-9).all()
