// The module's functions for JavaScript, through embind: matrices as arrays of 9 or 16 numbers
// (rows one after another), point maps over doubles in the module's memory, and each failure as
// its code, which web/k.js turns into a KError with the host's report.
#include <emscripten/bind.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "K/matrix.h"
#include "K/transform.h"
#include "WTest.h"

namespace {

using Matrix3 = std::array<double, 9>;
using Matrix4 = std::array<double, 16>;
using Quaternion = std::array<double, 4>;
using Triple = std::array<double, 3>;

K_Matrix3 FromArray(const Matrix3& a) {
    K_Matrix3 m;
    std::memcpy(m.m, a.data(), sizeof m.m);
    return m;
}

K_Matrix4 FromArray(const Matrix4& a) {
    K_Matrix4 m;
    std::memcpy(m.m, a.data(), sizeof m.m);
    return m;
}

Matrix3 ToArray(const K_Matrix3& m) {
    Matrix3 a;
    std::memcpy(a.data(), m.m, sizeof m.m);
    return a;
}

Matrix4 ToArray(const K_Matrix4& m) {
    Matrix4 a;
    std::memcpy(a.data(), m.m, sizeof m.m);
    return a;
}

// A result and the code of the call that made it (0: success).
template <class T>
struct Outcome {
    int32_t code;
    T value;
};

Outcome<Matrix3> Identity3() {
    K_Matrix3 m;
    return {K_SetIdentityMatrix(&m), ToArray(m)};
}

Outcome<Matrix4> Identity4() {
    K_Matrix4 m;
    return {K_IdentityMatrix4(&m), ToArray(m)};
}

// a·b, a applied first (K_ConcatMatrix appends its first operand to its second).
Outcome<Matrix3> Concat3(const Matrix3& a, const Matrix3& b) {
    const K_Matrix3 second = FromArray(b);
    K_Matrix3 result = FromArray(a);
    return {K_ConcatMatrix(&second, &result), ToArray(result)};
}

Outcome<Matrix4> Concat4(const Matrix4& a, const Matrix4& b) {
    const K_Matrix4 first = FromArray(a), second = FromArray(b);
    K_Matrix4 result;
    return {K_ConcatMatrix4(&first, &second, &result), ToArray(result)};
}

Outcome<Matrix3> Invert3(const Matrix3& a) {
    K_Matrix3 m = FromArray(a);
    const int32_t code = K_InverseMatrix(&m, &m);
    return {code, ToArray(m)};
}

Outcome<Matrix4> Invert4(const Matrix4& a) {
    K_Matrix4 m = FromArray(a);
    const int32_t code = K_InverseMatrix4(&m, &m);
    return {code, ToArray(m)};
}

Outcome<double> Determinant4(const Matrix4& a) {
    const K_Matrix4 m = FromArray(a);
    double determinant = 0;
    const int32_t code = K_GetMatrix4Determinant(&m, &determinant);
    return {code, determinant};
}

// A copy of `a` with `append` applied to it.
template <class Append>
Outcome<Matrix3> Appended3(const Matrix3& a, Append&& append) {
    K_Matrix3 m = FromArray(a);
    const int32_t code = append(&m);
    return {code, ToArray(m)};
}

template <class Append>
Outcome<Matrix4> Appended4(const Matrix4& a, Append&& append) {
    K_Matrix4 m = FromArray(a);
    const int32_t code = append(&m);
    return {code, ToArray(m)};
}

Outcome<Matrix3> Translate3(const Matrix3& a, double tx, double ty) {
    return Appended3(a, [&](K_Matrix3* m) { return K_TranslateMatrix(m, tx, ty); });
}

Outcome<Matrix3> Rotate3(const Matrix3& a, double degrees, double cx, double cy) {
    return Appended3(a, [&](K_Matrix3* m) { return K_RotateMatrix(m, degrees, cx, cy); });
}

Outcome<Matrix3> Scale3(const Matrix3& a, double sx, double sy, double cx, double cy) {
    return Appended3(a, [&](K_Matrix3* m) { return K_ScaleMatrix(m, sx, sy, cx, cy); });
}

Outcome<Matrix4> Translate4(const Matrix4& a, double tx, double ty, double tz) {
    return Appended4(a, [&](K_Matrix4* m) { return K_TranslateMatrix4(tx, ty, tz, m); });
}

Outcome<Matrix4> Scale4(const Matrix4& a, double sx, double sy, double sz) {
    return Appended4(a, [&](K_Matrix4* m) { return K_ScaleMatrix4(sx, sy, sz, m); });
}

Outcome<Matrix4> Rotate4(const Matrix4& a, double x, double y, double z, double radians) {
    return Appended4(a, [&](K_Matrix4* m) { return K_RotateMatrix4(x, y, z, radians, m); });
}

Outcome<Matrix4> RotateXYZ4(const Matrix4& a, double ax, double ay, double az) {
    return Appended4(a, [&](K_Matrix4* m) { return K_RotateMatrix4XYZ(ax, ay, az, m); });
}

struct Decomposition {
    Triple translation, scale, shear, rotation;
};

Outcome<Decomposition> Decompose(const Matrix4& a, bool zyx) {
    const K_Matrix4 m = FromArray(a);
    K_Matrix4Decomp d{};
    const int32_t code =
        zyx ? K_DecomposeMatrix4ZYX(&m, &d, nullptr) : K_DecomposeMatrix4(&m, &d, nullptr);
    return {code,
            {{d.translationX, d.translationY, d.translationZ},
             {d.scaleX, d.scaleY, d.scaleZ},
             {d.shearXY, d.shearXZ, d.shearYZ},
             {d.rotationX, d.rotationY, d.rotationZ}}};
}

Outcome<Triple> EulerXYZ(const Matrix4& a) {
    const K_Matrix4 m = FromArray(a);
    Triple angles{};
    const int32_t code = K_GetOrderedXYZRotationFromMatrix(&m, &angles[0], &angles[1], &angles[2]);
    return {code, angles};
}

Outcome<Quaternion> MatrixToQuaternion(const Matrix4& a) {
    const K_Matrix4 m = FromArray(a);
    Quaternion q{};
    return {K_Matrix4ToQuat(&m, q.data()), q};
}

Outcome<Matrix4> QuaternionToMatrix(const Quaternion& q) {
    K_Matrix4 m;
    return {K_QuatToMatrix4(q.data(), &m), ToArray(m)};
}

Outcome<Quaternion> Slerp(const Quaternion& q0, const Quaternion& q1, double t) {
    Quaternion q{};
    return {K_Slerp(q0.data(), q1.data(), t, q.data()), q};
}

// Point maps in place over `count` points of doubles at byte `address` of the module's memory:
// (x, y) pairs through a 3x3 matrix, (x, y, z) triples through a 4x4 one (with the divide by w).
int32_t MapPoints3(const Matrix3& a, uintptr_t address, int32_t count) {
    const K_Matrix3 m = FromArray(a);
    return K_TransformFloatPoints(&m, count, reinterpret_cast<K_Vector2d*>(address));
}

int32_t MapPoints4(const Matrix4& a, uintptr_t address, int32_t count) {
    const K_Matrix4 m = FromArray(a);
    return K_Transform3DFloatPoints(&m, count, reinterpret_cast<K_Vector3d*>(address));
}

// The newest report the library made to the host, which is then forgotten with the others.
std::string TakeReport() {
    const size_t count = WTest_ReportCount();
    if (count == 0) return {};
    char text[1024];
    std::string report;
    if (WTest_CopyReport(count - 1, nullptr, nullptr, text, sizeof text)) report = text;
    WTest_ClearReports();
    return report;
}

template <class T>
void RegisterOutcome(const char* name) {
    emscripten::value_object<Outcome<T>>(name)
        .field("code", &Outcome<T>::code)
        .field("value", &Outcome<T>::value);
}

template <class Array, size_t... i>
void RegisterArray(const char* name, std::index_sequence<i...>) {
    auto array = emscripten::value_array<Array>(name);
    (array.element(emscripten::index<i>()), ...);
}

}  // namespace

EMSCRIPTEN_BINDINGS(k) {
    using emscripten::function;
    RegisterArray<Matrix3>("Matrix3", std::make_index_sequence<9>());
    RegisterArray<Matrix4>("Matrix4", std::make_index_sequence<16>());
    RegisterArray<Quaternion>("Quaternion", std::make_index_sequence<4>());
    RegisterArray<Triple>("Triple", std::make_index_sequence<3>());
    emscripten::value_object<Decomposition>("Decomposition")
        .field("translation", &Decomposition::translation)
        .field("scale", &Decomposition::scale)
        .field("shear", &Decomposition::shear)
        .field("rotation", &Decomposition::rotation);
    RegisterOutcome<Matrix3>("Matrix3Outcome");
    RegisterOutcome<Matrix4>("Matrix4Outcome");
    RegisterOutcome<Quaternion>("QuaternionOutcome");
    RegisterOutcome<Triple>("TripleOutcome");
    RegisterOutcome<double>("NumberOutcome");
    RegisterOutcome<Decomposition>("DecompositionOutcome");

    function("identity3", &Identity3);
    function("identity4", &Identity4);
    function("concat3", &Concat3);
    function("concat4", &Concat4);
    function("invert3", &Invert3);
    function("invert4", &Invert4);
    function("determinant4", &Determinant4);
    function("translate3", &Translate3);
    function("rotate3", &Rotate3);
    function("scale3", &Scale3);
    function("translate4", &Translate4);
    function("scale4", &Scale4);
    function("rotate4", &Rotate4);
    function("rotateXYZ4", &RotateXYZ4);
    function("decompose", &Decompose);
    function("eulerXYZ", &EulerXYZ);
    function("matrixToQuaternion", &MatrixToQuaternion);
    function("quaternionToMatrix", &QuaternionToMatrix);
    function("slerp", &Slerp);
    function("mapPoints3", &MapPoints3);
    function("mapPoints4", &MapPoints4);
    function("takeReport", &TakeReport);
}
