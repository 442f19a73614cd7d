#include <cmath>

#include "K/matrix.h"
#include "frame/typed_face.h"
#include "matrix/elements.h"

namespace {

using K::ThrowIfError;

double RowLengthSquared(const double (&row)[4]) {
    return row[0] * row[0] + row[1] * row[1] + row[2] * row[2] + row[3] * row[3];
}

}  // namespace

K_CPP_API K_Matrix4& K_Matrix4::operator=(const K_Matrix3& other) {
    ThrowIfError(K_Matrix3ToMatrix4(&other, this));
    return *this;
}

K_CPP_API bool K_Matrix4::operator==(const K_Matrix4& other) const {
    return K::SameBytes<4>(m, other.m);
}

K_CPP_API bool K_Matrix4::operator!=(const K_Matrix4& other) const {
    return !(*this == other);
}

K_CPP_API K_Matrix4& K_Matrix4::operator*=(const K_Matrix4& other) {
    ThrowIfError(K_ConcatMatrix4(this, &other, this));
    return *this;
}

K_CPP_API K_Matrix4& K_Matrix4::operator*=(const K_Matrix3& other) {
    K_Matrix4 widened;
    ThrowIfError(K_Matrix3ToMatrix4(&other, &widened));
    return *this *= widened;
}

K_CPP_API K_Matrix4& K_Matrix4::operator+=(const K_Matrix4& other) {
    K::AddElements<4>(m, other.m);
    return *this;
}

K_CPP_API K_Matrix4& K_Matrix4::operator-=(const K_Matrix4& other) {
    K::SubtractElements<4>(m, other.m);
    return *this;
}

K_CPP_API void K_Matrix4::Decompose(K_Matrix4Decomp* decomp) const {
    ThrowIfError(K_DecomposeMatrix4(this, decomp, nullptr));
}

K_CPP_API void K_Matrix4::DecomposeZYX(K_Matrix4Decomp* decomp) const {
    ThrowIfError(K_DecomposeMatrix4ZYX(this, decomp, nullptr));
}

K_CPP_API double K_Matrix4::Determinant() const {
    double det = 0.0;
    ThrowIfError(K_GetMatrix4Determinant(this, &det));
    return det;
}

K_CPP_API K_Vector3T<double> K_Matrix4::GetScale() const {
    const K_Vector3T<double> squared = GetScaleSquared();
    return K_Vector3T<double>(std::sqrt(squared.x), std::sqrt(squared.y), std::sqrt(squared.z));
}

K_CPP_API K_Vector3T<double> K_Matrix4::GetScaleSquared() const {
    return K_Vector3T<double>(RowLengthSquared(m[0]), RowLengthSquared(m[1]),
                              RowLengthSquared(m[2]));
}

K_CPP_API void K_Matrix4::Invert() {
    K_Matrix4 inverse;
    ThrowIfError(K_InverseMatrix4(this, &inverse));
    *this = inverse;
}

K_CPP_API bool K_Matrix4::InvertQuiet() {
    K_Matrix4 inverse;
    if (K_InverseMatrix4Quiet(this, &inverse, nullptr) != K_ErrNone) return true;
    *this = inverse;
    return false;
}

K_CPP_API bool K_Matrix4::IsFinite() const {
    for (const auto& row : m) {
        for (double e : row) {
            if (!std::isfinite(e)) return false;
        }
    }
    return true;
}

K_CPP_API bool K_Matrix4::IsIdentity() const {
    return IsIdentityWithinEpsilon(0.0);
}

K_CPP_API bool K_Matrix4::IsIdentityWithinEpsilon(double epsilon) const {
    return K::IsIdentityWithin<4>(m, epsilon);
}

K_CPP_API bool K_Matrix4::IsZero() const {
    return IsZeroWithinEpsilon(0.0);
}

K_CPP_API bool K_Matrix4::IsZeroWithinEpsilon(double epsilon) const {
    return K::IsZeroWithin<4>(m, epsilon);
}

K_CPP_API void K_Matrix4::Project(double distance) {
    K_Matrix4 projection(true);
    projection.m[2][3] = 1.0 / distance;
    projection.m[3][2] = -1.0;
    projection.m[3][3] = 0.0;
    *this *= projection;
}

K_CPP_API void K_Matrix4::RotateAxis(double x, double y, double z, double radians) {
    ThrowIfError(K_RotateMatrix4(x, y, z, radians, this));
}

K_CPP_API void K_Matrix4::RotateXYZ(double ax, double ay, double az) {
    ThrowIfError(K_RotateMatrix4XYZ(ax, ay, az, this));
}

K_CPP_API void K_Matrix4::Scale(double sx, double sy, double sz) {
    ThrowIfError(K_ScaleMatrix4(sx, sy, sz, this));
}

K_CPP_API void K_Matrix4::SetCOB(const K_Vector4T<double>& a, const K_Vector4T<double>& b,
                                 const K_Vector4T<double>& c) {
    ThrowIfError(K_SetMatrix4CoB(&a, &b, &c, this));
}

K_CPP_API void K_Matrix4::SetIdentity() {
    ThrowIfError(K_IdentityMatrix4(this));
}

K_CPP_API void K_Matrix4::SetZero() {
    ThrowIfError(K_ZeroMatrix4(this));
}

K_CPP_API void K_Matrix4::Translate(double tx, double ty, double tz) {
    ThrowIfError(K_TranslateMatrix4(tx, ty, tz, this));
}

K_CPP_API void K_Matrix4::Transpose() {
    ThrowIfError(K_TransposeMatrix4(this, this));
}
