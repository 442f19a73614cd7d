// 3x3 and 4x4 matrices as NumPy arrays: builders that return a new matrix with a transform
// appended, products, inverses, decomposition, Euler angles, quaternions and slerp.
#include <array>
#include <cstring>

#include "common.h"

namespace kgeom {
namespace {

using Vector3 = std::array<double, 3>;
using Quaternion = py::array_t<double>;

DoubleArray Identity3() {
    K_Matrix3 m;
    K_SetIdentityMatrix(&m);
    return ArrayOf(m);
}

DoubleArray Identity4() {
    K_Matrix4 m;
    K_IdentityMatrix4(&m);
    return ArrayOf(m);
}

// a·b: a applied first. (K_ConcatMatrix appends its first operand to its second.)
DoubleArray Concat(py::handle a, py::handle b) {
    // The type of `a` decides between 3x3 and 4x4, and `b` is then read with the same converter,
    // so both must be of one size.
    if (IsMatrix3(a)) {
        const K_Matrix3 second = Matrix3Of(b);
        K_Matrix3 result = Matrix3Of(a);
        // `result` starts as a copy of `a`, and `b` is passed as the first operand, so it is
        // appended after `a`.
        K_ConcatMatrix(&second, &result);
        return ArrayOf(result);
    }
    const K_Matrix4 first = Matrix4Of(a), second = Matrix4Of(b);
    K_Matrix4 result;
    // The 4x4 routine takes both operands and writes a separate `result`, so neither input copy is
    // changed.
    K_ConcatMatrix4(&first, &second, &result);
    return ArrayOf(result);
}

DoubleArray Invert(py::handle matrix) {
    if (IsMatrix3(matrix)) {
        // The inverse is written back into the same local copy. Check receives the call's status.
        K_Matrix3 m = Matrix3Of(matrix);
        Check(K_InverseMatrix(&m, &m));
        return ArrayOf(m);
    }
    K_Matrix4 m = Matrix4Of(matrix);
    Check(K_InverseMatrix4(&m, &m));
    return ArrayOf(m);
}

double Determinant(py::handle matrix) {
    // The 3x3 case uses the member function. The 4x4 case gets the determinant through an
    // out-parameter that starts at 0.
    if (IsMatrix3(matrix)) return Matrix3Of(matrix).Determinant();
    const K_Matrix4 m = Matrix4Of(matrix);
    double determinant = 0;
    K_GetMatrix4Determinant(&m, &determinant);
    return determinant;
}

// A copy of `matrix` with `append` applied to it.
template <class Append>
DoubleArray Appended3(py::handle matrix, Append&& append) {
    // Matrix3Of returns the matrix by value, so `append` modifies a local copy and the caller's
    // array stays unchanged. `append` returns the status that Check receives.
    K_Matrix3 m = Matrix3Of(matrix);
    Check(append(&m));
    return ArrayOf(m);
}

template <class Append>
DoubleArray Appended4(py::handle matrix, Append&& append) {
    K_Matrix4 m = Matrix4Of(matrix);
    Check(append(&m));
    return ArrayOf(m);
}

py::tuple Decompose(py::handle matrix, const std::string& order) {
    const K_Matrix4 m = Matrix4Of(matrix);
    K_Matrix4Decomp d;
    // Only the exact strings "xyz" and "zyx" are accepted. Any other string raises ValueError
    // before any decomposition runs.
    if (order == "xyz")
        Check(K_DecomposeMatrix4(&m, &d, nullptr));
    else if (order == "zyx")
        Check(K_DecomposeMatrix4ZYX(&m, &d, nullptr));
    else
        throw py::value_error("order must be 'xyz' or 'zyx', not '" + order + "'");
    return py::make_tuple(py::make_tuple(d.translationX, d.translationY, d.translationZ),
                          py::make_tuple(d.scaleX, d.scaleY, d.scaleZ),
                          py::make_tuple(d.shearXY, d.shearXZ, d.shearYZ),
                          py::make_tuple(d.rotationX, d.rotationY, d.rotationZ));
}

py::tuple EulerXYZ(py::handle matrix) {
    const K_Matrix4 m = Matrix4Of(matrix);
    double x = 0, y = 0, z = 0;
    Check(K_GetOrderedXYZRotationFromMatrix(&m, &x, &y, &z));
    return py::make_tuple(x, y, z);
}

py::tuple AxisAngleToEulerXYZ(const Vector3& axis, double radians) {
    double x = 0, y = 0, z = 0;
    Check(K_ConvertAxisAngleToOrderedXYZRotation(axis[0], axis[1], axis[2], radians, &x, &y, &z));
    return py::make_tuple(x, y, z);
}

Quaternion MatrixToQuaternion(py::handle matrix) {
    const K_Matrix4 m = Matrix4Of(matrix);
    // A fresh array of four doubles that K_Matrix4ToQuat fills in the (x, y, z, w) order given in
    // the docstring.
    Quaternion q(4);
    K_Matrix4ToQuat(&m, q.mutable_data());
    return q;
}

DoubleArray QuaternionToMatrix(py::handle quaternion) {
    const DoubleArray q = Point(quaternion, 4, "quaternion");
    K_Matrix4 m;
    K_QuatToMatrix4(q.data(), &m);
    return ArrayOf(m);
}

// One quaternion for a number t, an (n, 4) array for an array of n values of t.
py::array Slerp(py::handle q0, py::handle q1, py::handle t) {
    const DoubleArray a = Point(q0, 4, "q0"), b = Point(q1, 4, "q1");
    const py::array scalar = py::array::ensure(t);
    // A failed conversion leaves a Python error behind. It is cleared here so that the array path
    // below can attempt its own conversion of `t`.
    if (!scalar) PyErr_Clear();
    // A 0-d array covers Python floats and NumPy scalars alike. DoublesCopy with the empty shape
    // {} reads it as a single double.
    if (scalar && scalar.ndim() == 0) {  // a number, NumPy's own included
        Quaternion out(4);
        K_Slerp(a.data(), b.data(), DoublesCopy(scalar, {}, "t").data()[0], out.mutable_data());
        return out;
    }
    // Any other `t` is read as 1-D of any length ({-1}). For example, t = [0, 0.5, 1] gives a (3,
    // 4) array, with row i written at rows + 4 * i.
    const DoubleArray ts = DoublesCopy(t, {-1}, "t");
    const py::ssize_t n = ts.shape(0);
    DoubleArray out({n, py::ssize_t{4}});
    const double* time = ts.data();
    double* rows = out.mutable_data();
    {
        // The GIL is released only for the loop. `a`, `b`, `ts` and `out` are all locals that stay
        // alive across it.
        py::gil_scoped_release release;
        for (py::ssize_t i = 0; i < n; ++i)
            K_Slerp(a.data(), b.data(), time[i], rows + 4 * i);
    }
    return out;
}

DoubleArray LookAt(const Vector3& eye, const Vector3& target, const Vector3& up) {
    return ArrayOf(K_LookAtMatrix({eye[0], eye[1], eye[2]}, {target[0], target[1], target[2]},
                                  {up[0], up[1], up[2]}));
}

DoubleArray Matrix3ToMatrix4(py::handle matrix, bool uniform) {
    const K_Matrix3 m3 = Matrix3Of(matrix);
    K_Matrix4 m4;
    (uniform ? K_Matrix3ToMatrix4Uniform : K_Matrix3ToMatrix4)(&m3, &m4);
    return ArrayOf(m4);
}

}  // namespace

void DefineMatrices(py::module_& m) {
    using py::arg;
    m.def("identity3", &Identity3, "The 3x3 identity matrix.");
    m.def("identity4", &Identity4, "The 4x4 identity matrix.");
    m.def("concat", &Concat, arg("a"), arg("b"),
          "a·b: the transform that applies a first and b after it (both 3x3 or both 4x4).");
    m.def("invert", &Invert, arg("matrix"),
          "The inverse of a 3x3 matrix (Gauss-Jordan with partial pivoting) or a 4x4 one\n"
          "(adjugate over determinant). A singular matrix raises KError 4359.");
    m.def("determinant", &Determinant, arg("matrix"), "The determinant of a 3x3 or 4x4 matrix.");

    m.def(
        "translate3",
        [](py::handle matrix, double tx, double ty) {
            // The lambda captures tx and ty by reference, which is valid because Appended3 calls
            // it before returning.
            return Appended3(matrix, [&](K_Matrix3* a) { return K_TranslateMatrix(a, tx, ty); });
        },
        arg("matrix"), arg("tx"), arg("ty"), "matrix with a translation by (tx, ty) appended.");
    m.def(
        "rotate3",
        [](py::handle matrix, double degrees, double cx, double cy) {
            return Appended3(matrix,
                             [&](K_Matrix3* a) { return K_RotateMatrix(a, degrees, cx, cy); });
        },
        arg("matrix"), arg("degrees"), arg("cx") = 0.0, arg("cy") = 0.0,
        "matrix with a rotation by `degrees` about (cx, cy) appended; a positive angle turns\n"
        "the x axis toward the y axis.");
    m.def(
        "scale3",
        [](py::handle matrix, double sx, double sy, double cx, double cy) {
            return Appended3(matrix,
                             [&](K_Matrix3* a) { return K_ScaleMatrix(a, sx, sy, cx, cy); });
        },
        arg("matrix"), arg("sx"), arg("sy"), arg("cx") = 0.0, arg("cy") = 0.0,
        "matrix with a scale by (sx, sy) about (cx, cy) appended.");
    m.def(
        "skew3",
        [](py::handle matrix, double skewDegrees, double axisDegrees) {
            // Works on a local copy like the Appended helpers, but calls the member Skew, so there
            // is no status to pass to Check.
            K_Matrix3 a = Matrix3Of(matrix);
            Typed([&] { a.Skew(skewDegrees, axisDegrees); });
            return ArrayOf(a);
        },
        arg("matrix"), arg("skew_degrees"), arg("axis_degrees"),
        "matrix with a skew by `skew_degrees` along the axis at `axis_degrees` appended.");
    m.def(
        "translate4",
        [](py::handle matrix, double tx, double ty, double tz) {
            return Appended4(matrix,
                             [&](K_Matrix4* a) { return K_TranslateMatrix4(tx, ty, tz, a); });
        },
        arg("matrix"), arg("tx"), arg("ty"), arg("tz"),
        "matrix with a translation by (tx, ty, tz) appended.");
    m.def(
        "scale4",
        [](py::handle matrix, double sx, double sy, double sz) {
            return Appended4(matrix, [&](K_Matrix4* a) { return K_ScaleMatrix4(sx, sy, sz, a); });
        },
        arg("matrix"), arg("sx"), arg("sy"), arg("sz"),
        "matrix with a scale by (sx, sy, sz) about the origin appended.");
    m.def(
        "rotate4",
        [](py::handle matrix, const Vector3& axis, double radians) {
            return Appended4(matrix, [&](K_Matrix4* a) {
                return K_RotateMatrix4(axis[0], axis[1], axis[2], radians, a);
            });
        },
        arg("matrix"), arg("axis"), arg("radians"),
        "matrix with the right-handed rotation by `radians` about `axis` (through the origin,\n"
        "any length) appended. An axis shorter than 1e-12 raises KError 3.");
    m.def(
        "rotate4_xyz",
        [](py::handle matrix, double ax, double ay, double az) {
            return Appended4(matrix,
                             [&](K_Matrix4* a) { return K_RotateMatrix4XYZ(ax, ay, az, a); });
        },
        arg("matrix"), arg("ax"), arg("ay"), arg("az"),
        "matrix with Rz·Ry·Rx appended (radians): a point turns about z, then y, then x.");
    m.def(
        "perspective4",
        [](py::handle matrix, double focal_length) {
            // Like skew3, the matrix is copied and the member Project is applied to the copy, with
            // no status passed to Check.
            K_Matrix4 a = Matrix4Of(matrix);
            Typed([&] { a.Project(focal_length); });
            return ArrayOf(a);
        },
        arg("matrix"), arg("focal_length"),
        "matrix with the perspective divide by z / focal_length appended (eye space to the\n"
        "screen plane).");
    m.def("matrix3_to_matrix4", &Matrix3ToMatrix4, arg("matrix"), arg("uniform") = false,
          "The 2D transform embedded in 3D; with uniform=True a similarity's scale becomes the\n"
          "z scale.");

    m.def("decompose", &Decompose, arg("matrix"), arg("order") = "xyz",
          "(translation, scale, shear, rotation) of an affine 4x4 matrix, each an (x, y, z)\n"
          "triple, rotation in radians in the order 'xyz' (M = Rz·Ry·Rx) or 'zyx'. A\n"
          "projective matrix raises KError 4360.");
    m.def("euler_xyz", &EulerXYZ, arg("matrix"),
          "The XYZ rotation angles (radians) of a 4x4 matrix.");
    m.def("axis_angle_to_euler_xyz", &AxisAngleToEulerXYZ, arg("axis"), arg("radians"),
          "The XYZ rotation angles of the rotation by `radians` about `axis`.");
    m.def("matrix_to_quaternion", &MatrixToQuaternion, arg("matrix"),
          "The quaternion (x, y, z, w) of the rotation in a 4x4 matrix's upper-left 3x3.");
    m.def("quaternion_to_matrix", &QuaternionToMatrix, arg("quaternion"),
          "The 4x4 rotation matrix of the quaternion (x, y, z, w).");
    m.def("slerp", &Slerp, arg("q0"), arg("q1"), arg("t"),
          "Spherical interpolation from q0 (t = 0) to q1 (t = 1) along the shorter arc; t a\n"
          "number gives one quaternion, an array of n values an (n, 4) array.");
    m.def("look_at", &LookAt, arg("eye"), arg("target"), arg("up"),
          "The orientation of a viewer at `eye` looking at `target`: rows 0 to 2 are the unit\n"
          "side, up and forward axes; the eye's position is not in the matrix.");
}

}  // namespace kgeom
