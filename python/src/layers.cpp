// The outline of a layer seen through a 2D or a 3D camera, as classes that keep what they were
// built from, so that a copy or a pickle builds the same outline again.
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "common.h"

namespace kgeom {
namespace {

using Corners = std::array<K_Vector2d, 4>;
using Edge = std::pair<K_Vector2d, K_Vector2d>;

// DoublesCopy checks the (4, 2) shape first, so the single memcpy of `sizeof corners` bytes copies
// all four rows into the array in one block.
Corners CornersOf(py::handle input) {
    const DoubleArray rows = DoublesCopy(input, {4, 2}, "corners");
    Corners corners;
    std::memcpy(corners.data(), rows.data(), sizeof corners);
    return corners;
}

// Builds an (n, 2) array. When n is 0 the result is (0, 2) and memcpy is skipped, so a null or
// empty `points` is never read.
DoubleArray Rows2(const K_Vector2d* points, py::ssize_t n) {
    DoubleArray out({n, py::ssize_t{2}});
    if (n > 0) std::memcpy(out.mutable_data(), points, static_cast<size_t>(n) * sizeof *points);
    return out;
}

// `edge` is read only when `exists` is true. Otherwise the Python result is None.
py::object EdgeTuple(bool exists, const Edge& edge) {
    if (!exists) return py::none();
    return py::make_tuple(py::make_tuple(edge.first.x, edge.first.y),
                          py::make_tuple(edge.second.x, edge.second.y));
}

// Keeps the corners and matrix it was built from next to the transformed polygon. The constructor
// seeds poly_ with the four corners and transforms them once, so every later query reads the
// precomputed poly_.
class Layer2D {
public:
    Layer2D(Corners corners, K_Matrix3 matrix) : corners_(corners), matrix_(matrix) {
        for (int32_t i = 0; i < 4; ++i)
            poly_.SetLayerPoint(i, corners_[i]);
        Typed([&] { poly_.TransformPoints(matrix_); });
    }

    // These accessors return the stored inputs. Pickling reads them, so a restored layer is
    // rebuilt through the constructor rather than from poly_.
    const Corners& LayerCorners() const { return corners_; }
    const K_Matrix3& Matrix() const { return matrix_; }
    const K_TransformPoly2D& Poly() const { return poly_; }

private:
    Corners corners_;
    K_Matrix3 matrix_;
    K_TransformPoly2D poly_;
};

class Layer3D {
public:
    // The same pattern as Layer2D, with two matrices stored so that a pickle can rebuild the
    // layer.
    Layer3D(Corners corners, K_Matrix4 toEye, K_Matrix4 toScreen)
        : corners_(corners), toEye_(toEye), toScreen_(toScreen) {
        for (int32_t i = 0; i < 4; ++i)
            poly_.SetLayerPoint(i, corners_[i]);
        // The order is required: corners go to eye space first, then to the screen, and only then
        // does InitPolyPoints build the outline that the `outline`, `edge` and `contains` queries
        // read.
        Typed([&] {
            poly_.TransformPointsToEye(toEye_);
            poly_.TransformPointsToScreen(toScreen_);
            poly_.InitPolyPoints();
        });
    }

    const Corners& LayerCorners() const { return corners_; }
    const K_Matrix4& ToEye() const { return toEye_; }
    const K_Matrix4& ToScreen() const { return toScreen_; }
    const K_TransformPoly3D& Poly() const { return poly_; }

private:
    Corners corners_;
    K_Matrix4 toEye_, toScreen_;
    K_TransformPoly3D poly_;
};

// The corners on the screen, NaN rows where a corner is behind the near plane.
template <class Poly>
DoubleArray ScreenCorners(const Poly& poly) {
    K_Vector2d corners[4];
    // When GetPoint reports false, the corner is overwritten with NaN, whatever the call left in
    // it.
    for (int32_t i = 0; i < 4; ++i)
        if (!poly.GetPoint(i, &corners[i])) corners[i] = {std::nan(""), std::nan("")};
    return Rows2(corners, 4);
}

// Shared by Layer2D and Layer3D. It only needs `Layer` to have a Poly() offering IsVisible,
// GetPoint, GetPolyPoints, NumPolyPoints, GetEdge, IsPointInside and GetMinimumEdgeDistance.
template <class Layer>
void DefineQueries(py::class_<Layer>& c) {
    using py::arg;
    c.def_property_readonly(
         "visible", [](const Layer& l) { return l.Poly().IsVisible(); },
         "False when the layer cannot be seen (a collapsing matrix, or every corner behind the "
         "near plane).")
        .def_property_readonly(
            "corners", [](const Layer& l) { return ScreenCorners(l.Poly()); },
            "The four corners on the screen, (4, 2); NaN rows for corners behind the near plane.")
        .def_property_readonly(
            "outline",
            [](const Layer& l) {
                // The row count comes from NumPolyPoints, so the outline can have more or fewer
                // than four rows.
                return Rows2(l.Poly().GetPolyPoints(), l.Poly().NumPolyPoints());
            },
            "The outline on the screen, (k, 2): the corners, and where an edge passes behind the "
            "near plane the point where it crosses it.")
        .def(
            "edge",
            [](const Layer& l, int32_t index) {
                Edge edge;
                // `index` is passed straight to GetEdge. No range check is made here.
                const bool exists = l.Poly().GetEdge(index, &edge);
                return EdgeTuple(exists, edge);
            },
            arg("index"),
            "The visible part of edge `index` (corner index to corner index + 1 mod 4) as "
            "((x0, y0), (x1, y1)), or None when it is wholly behind or index is not 0-3.")
        .def(
            "contains",
            [](const Layer& l, py::handle points, double tolerance) {
                return PerPoint<bool>(points, [&](const K_Vector2d& p) {
                    // The same `tolerance` is applied to every point.
                    return l.Poly().IsPointInside(&p, tolerance);
                });
            },
            arg("points"), arg("tolerance") = 0.0,
            "Whether each point is inside the outline, on it, or within |tolerance| of it: a "
            "bool for a point of shape (2,), a bool array for (n, 2) points.")
        .def(
            "edge_distance",
            [](const Layer& l, py::handle points) {
                return PerPoint<double>(points, [&](const K_Vector2d& p) {
                    return l.Poly().GetMinimumEdgeDistance(&p);
                });
            },
            arg("points"),
            "The distance from each point to the nearest visible edge (-1.0 when no edge is "
            "visible): a float for a point of shape (2,), an array for (n, 2) points.");
}

}  // namespace

void DefineLayers(py::module_& m) {
    using py::arg;
    py::class_<Layer2D> layer2d(m, "Layer2D",
                                "A layer placed on the screen through a 3x3 matrix: its outline "
                                "is always its four corners.");
    layer2d
        .def(py::init([](py::handle corners, py::handle matrix) {
                 // Builds the layer by value from the converted corners and 3x3 matrix.
                 return Layer2D(CornersOf(corners), Matrix3Of(matrix));
             }),
             arg("corners"), arg("matrix"),
             "The layer's four corners (4, 2) in layer pixels, mapped by the affine part of "
             "`matrix`. A matrix that collapses the layer leaves it invisible.")
        .def(py::pickle(
            [](const Layer2D& l) {
                // The state is the corners as a (4, 2) array and the matrix as an array. The
                // restore side rebuilds through the constructor, so poly_ is recomputed rather
                // than stored.
                return py::make_tuple(Rows2(l.LayerCorners().data(), 4), ArrayOf(l.Matrix()));
            },
            [](const py::tuple& state) {
                // Rejects any tuple that is not the two-item state written above.
                if (state.size() != 2) throw py::value_error("not the state of a Layer2D");
                return Layer2D(CornersOf(state[0]), Matrix3Of(state[1]));
            }));
    DefineQueries(layer2d);

    py::class_<Layer3D> layer3d(
        m, "Layer3D",
        "A layer placed in a 3D scene: its corners go to eye space through `to_eye` and to the "
        "screen through `to_screen`, each edge clipped on the way at the near plane z = 0.1 of "
        "eye space.");
    layer3d
        .def(py::init([](py::handle corners, py::handle toEye, py::handle toScreen) {
                 return Layer3D(CornersOf(corners), Matrix4Of(toEye), Matrix4Of(toScreen));
             }),
             arg("corners"), arg("to_eye"), arg("to_screen"),
             "The layer's four corners (4, 2) in layer pixels (z = 0), the layer-to-eye and the "
             "eye-to-screen 4x4 matrices.")
        .def_property_readonly(
            "behind",
            [](const Layer3D& l) {
                // GetPoint returning false marks a corner as behind. `corner` is only scratch
                // space here.
                py::array_t<bool> behind(4);
                K_Vector2d corner;
                for (int32_t i = 0; i < 4; ++i)
                    behind.mutable_data()[i] = !l.Poly().GetPoint(i, &corner);
                return behind;
            },
            "Which of the four corners lie behind the near plane.")
        .def_property_readonly(
            "crossings",
            [](const Layer3D& l) {
                py::list crossings;
                K_Vector2d corner;
                for (int32_t i = 0; i < 4; ++i) {
                    // An edge crosses the near plane only when exactly one of its ends is behind.
                    // Edges with both ends on the same side are skipped, and so are edges GetEdge
                    // reports as missing.
                    const bool startBehind = !l.Poly().GetPoint(i, &corner);
                    // The `% 4` wraps edge 3 back to corner 0.
                    const bool endBehind = !l.Poly().GetPoint((i + 1) % 4, &corner);
                    Edge edge;
                    if (startBehind == endBehind || !l.Poly().GetEdge(i, &edge)) continue;
                    // The crossing is the clipped end on the behind side. If corner 1 is behind
                    // and corner 2 is not, edge 1 starts at the crossing (first). Edge 0, from
                    // corner 0 to the behind corner 1, ends there (second).
                    const K_Vector2d& at = startBehind ? edge.first : edge.second;
                    crossings.append(py::make_tuple(i, py::make_tuple(at.x, at.y)));
                }
                return crossings;
            },
            "[(edge, (x, y)), ...]: where edges cross the near plane, on the screen.")
        .def(py::pickle(
            [](const Layer3D& l) {
                // The state is a 3-tuple: corners, then the to-eye matrix, then the to-screen
                // matrix. The restore side checks that it has three items.
                return py::make_tuple(Rows2(l.LayerCorners().data(), 4), ArrayOf(l.ToEye()),
                                      ArrayOf(l.ToScreen()));
            },
            [](const py::tuple& state) {
                if (state.size() != 3) throw py::value_error("not the state of a Layer3D");
                return Layer3D(CornersOf(state[0]), Matrix4Of(state[1]), Matrix4Of(state[2]));
            }));
    DefineQueries(layer3d);
}

}  // namespace kgeom
