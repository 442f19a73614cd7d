// Arrays of points through matrices, in one call per array: the rows of an (n, k) float64 array
// are K's point records, so K walks the array's own memory.
#include <cmath>

#include "common.h"

namespace kgeom {
namespace {

// Runs `map(matrix, count, records)` over the rows of `points` in slices, without the GIL.
template <class Record, class Matrix, class Map>
void MapRows(const Matrix& matrix, DoubleArray& points, Map map) {
    auto* records = reinterpret_cast<Record*>(points.mutable_data());
    py::gil_scoped_release release;
    InSlices(Rows(points),
             [&](py::ssize_t first, int32_t count) { map(&matrix, count, records + first); });
}

DoubleArray TransformPoints(py::handle matrix, py::handle input, bool inplace, bool divide) {
    if (IsMatrix3(matrix)) {
        const K_Matrix3 m = Matrix3Of(matrix);
        DoubleArray points = PointRows(input, {2, 3}, inplace, "points");
        if (!divide) throw py::value_error("divide=False needs a 4x4 matrix and (n, 4) points");
        if (Columns(points) == 2)
            MapRows<K_Vector2d>(m, points, K_TransformFloatPoints);
        else
            MapRows<K_Vector3d>(m, points, K_TransformVector3);
        return points;
    }
    const K_Matrix4 m = Matrix4Of(matrix);
    DoubleArray points = PointRows(input, {3, 4}, inplace, "points");
    if (Columns(points) == 3) {
        if (!divide) throw py::value_error("divide=False needs (n, 4) points");
        MapRows<K_Vector3d>(m, points, K_Transform3DFloatPoints);
    } else {
        MapRows<K_Vector4d>(m, points, divide ? K_TransformVector4 : K_TransformVector4NoDivide);
    }
    return points;
}

// Each 3D point into eye space, and when in front of the near plane onto the screen: the
// screen points (NaN rows behind) and which points are in front.
py::tuple ToScreen(py::handle toEye, py::handle toScreen, py::handle input) {
    const K_Matrix4 eye = Matrix4Of(toEye), screen = Matrix4Of(toScreen);
    K_Matrix3 final;
    K_SetIdentityMatrix(&final);
    DoubleArray points = PointRows(input, {3}, false, "points");
    const py::ssize_t n = Rows(points);
    py::array_t<bool> inFront(n);
    auto* records = reinterpret_cast<K_Vector3d*>(points.mutable_data());
    bool* front = inFront.mutable_data();
    Typed([&] {
        py::gil_scoped_release release;
        for (py::ssize_t i = 0; i < n; ++i) {
            front[i] = K_TransformPoint3DtoScreen(eye, screen, final, &records[i]);
            if (!front[i]) records[i] = {std::nan(""), std::nan(""), std::nan("")};
        }
    });
    return py::make_tuple(points, inFront);
}

}  // namespace

void DefinePoints(py::module_& m) {
    using py::arg;
    m.def("transform_points", &TransformPoints, arg("matrix"), arg("points"), py::kw_only(),
          arg("inplace") = false, arg("divide") = true,
          "The rows of `points` mapped through `matrix` as row vectors, p' = p·M:\n"
          "\n"
          "- 3x3 and (n, 2): the affine part, x' = x·m00 + y·m10 + m20, y' = x·m01 + y·m11 + m21;\n"
          "- 3x3 and (n, 3): the full product (x, y, z)·M;\n"
          "- 4x4 and (n, 3): (x, y, z, 1)·M divided by w' (not when |w'| < 1e-12);\n"
          "- 4x4 and (n, 4): (x, y, z, w)·M, divided as above unless divide=False.\n"
          "\n"
          "A new array, or with inplace=True `points` itself, which must then be a writable\n"
          "C-contiguous float64 array: K walks its memory, without a copy and without the GIL.");
    m.def("to_screen", &ToScreen, arg("to_eye"), arg("to_screen"), arg("points"),
          "(screen, in_front): each 3D point carried into eye space by `to_eye` and, when it is\n"
          "in front of the near plane (eye z >= 0.1), onto the screen by `to_screen`. Rows of\n"
          "`screen` are NaN where the point is behind. A homogeneous w within 1e-12 of 0 raises\n"
          "KError 4364.");
}

}  // namespace kgeom
