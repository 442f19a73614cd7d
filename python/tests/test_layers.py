import copy
import math
import pickle

import numpy as np
import pytest
from conftest import same_bits

import kgeom

CORNERS = np.array([[0, 0], [600, 0], [600, 1400], [0, 1400]], float)


def floor_layer():
    """kscene's floor: a layer that runs under the camera, one corner behind the eye."""
    m = kgeom.translate4(kgeom.identity4(), -300, -700, 0)
    m = kgeom.scale4(m, 1, -1, 1)
    m = kgeom.rotate4_xyz(m, math.pi / 2, 0, math.pi / 6)
    m = kgeom.translate4(m, 100, -200, -200)
    to_eye = kgeom.concat(m, kgeom.translate4(kgeom.identity4(), 0, 0, 800))
    to_screen = kgeom.translate4(
        kgeom.scale4(kgeom.perspective4(kgeom.identity4(), 800), 1, -1, 1), 400, 300, 0)
    return kgeom.Layer3D(CORNERS, to_eye, to_screen)


def test_a_layer_clipped_at_the_near_plane():
    layer = floor_layer()
    assert layer.visible
    assert layer.behind.tolist() == [False, False, False, True]
    assert np.isnan(layer.corners[3]).all() and not np.isnan(layer.corners[:3]).any()
    assert len(layer.outline) == 5
    assert [edge for edge, _ in layer.crossings] == [2, 3]
    assert layer.edge(2)[1] == layer.crossings[0][1]
    assert kgeom.signed_area(layer.outline) > 0


def test_layer_queries_one_point_or_many():
    layer = floor_layer()
    points = np.array([[300, 520], [460, 200], [200, 200]], float)
    inside = layer.contains(points)
    assert inside.tolist() == [True, False, False]
    assert [layer.contains(p) for p in points] == inside.tolist()
    distances = layer.edge_distance(points)
    assert same_bits(distances, [layer.edge_distance(p) for p in points])
    assert layer.contains([460, 200], tolerance=distances[1])
    assert layer.contains(np.empty((0, 2))).shape == (0,)


def test_a_layer_wholly_behind_the_eye():
    to_eye = kgeom.translate4(kgeom.identity4(), 0, 0, -100)
    layer = kgeom.Layer3D(CORNERS, to_eye, kgeom.identity4())
    assert not layer.visible
    assert layer.outline.shape == (0, 2)
    assert not layer.contains([1, 1])
    assert layer.edge_distance([1, 1]) == -1.0
    assert layer.edge(0) is None


def test_a_2d_layer():
    m = kgeom.translate3(kgeom.rotate3(kgeom.identity3(), 90), 100, 0)
    layer = kgeom.Layer2D([[0, 0], [10, 0], [10, 5], [0, 5]], m)
    assert layer.visible
    assert np.allclose(layer.outline, [[100, 0], [100, 10], [95, 10], [95, 0]])
    assert layer.contains([97, 5]) and not layer.contains([90, 5])
    assert layer.edge(4) is None and layer.edge(-1) is None


def test_a_collapsing_matrix_hides_a_2d_layer():
    layer = kgeom.Layer2D(CORNERS, np.zeros((3, 3)))
    assert not layer.visible
    assert not layer.contains([1, 1])


@pytest.mark.parametrize("clone", [copy.copy, copy.deepcopy,
                                   lambda layer: pickle.loads(pickle.dumps(layer))])
def test_layers_copy_and_pickle(clone):
    for layer in (floor_layer(), kgeom.Layer2D(CORNERS, kgeom.rotate3(kgeom.identity3(), 10))):
        twin = clone(layer)
        assert twin is not layer and type(twin) is type(layer)
        assert same_bits(twin.outline, layer.outline)
        assert same_bits(twin.corners, layer.corners)


@pytest.mark.parametrize(
    "make, error",
    [
        (lambda: kgeom.Layer2D(np.zeros((3, 2)), np.eye(3)), ValueError),
        (lambda: kgeom.Layer2D(CORNERS, np.eye(4)), ValueError),
        (lambda: kgeom.Layer3D(CORNERS, np.eye(3), np.eye(4)), ValueError),
        (lambda: kgeom.Layer3D(CORNERS.astype(complex), np.eye(4), np.eye(4)), TypeError),
        (lambda: floor_layer().contains(np.zeros((2, 3))), ValueError),
    ],
)
def test_bad_layer_input(make, error):
    with pytest.raises(error):
        make()
