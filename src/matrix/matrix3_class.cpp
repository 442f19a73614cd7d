#include <cmath>

#include "K/matrix.h"
#include "K/transform.h"
#include "frame/typed_face.h"
#include "frame/wide_lanes.h"
#include "matrix/elements.h"
#include "matrix/homogeneous.h"
#include "scalar/zero_band.h"
#include "transform/points_wide.h"

namespace {

using K::throwIfError;

constexpr double kRadiansPerDegree = 0.017453292519943295;

// Two points per SSE2 register (baseline x86-64) in the fast divides, four per step; each lane
// does the scalar arithmetic exactly.
typedef double Lanes2 __attribute__((vector_size(16)));

// (x, y, w)·M, undivided.
K_Vector3T<double> Product(const K_Matrix3& matrix, const K_Vector3T<double>& point) {
    K_Vector3T<double> q = point;
    K_TransformVector3(&matrix, 1, &q);
    return q;
}

K_Vector3T<double> Divided(const K_Vector3T<double>& q) {
    return K_Vector3T<double>(q.x / q.z, q.y / q.z, 1.0);
}

// The checked divide; false, with the point untouched, when w' is in the zero band.
bool DivideChecked(const K_Matrix3& matrix, K_Vector3T<double>* point) {
    const K_Vector3T<double> q = Product(matrix, *point);
    if (K::IsInsideZeroBand(q.z)) return false;
    *point = Divided(q);
    return true;
}

}  // namespace

K_CPP_API bool K_Matrix3::operator==(const K_Matrix3& other) const {
    return K::SameBytes<3>(m, other.m);
}

K_CPP_API bool K_Matrix3::operator!=(const K_Matrix3& other) const {
    return !(*this == other);
}

K_CPP_API K_Matrix3& K_Matrix3::operator*=(const K_Matrix3& other) {
    throwIfError(K_ConcatMatrix(&other, this));
    return *this;
}

K_CPP_API K_Matrix3& K_Matrix3::operator+=(const K_Matrix3& other) {
    K::AddElements<3>(m, other.m);
    return *this;
}

K_CPP_API K_Matrix3& K_Matrix3::operator-=(const K_Matrix3& other) {
    K::SubtractElements<3>(m, other.m);
    return *this;
}

K_CPP_API void K_Matrix3::Adjoint() {
    const auto& a = m;
    const double m00 = a[0][0], m01 = a[0][1], m02 = a[0][2];
    const double m10 = a[1][0], m11 = a[1][1], m12 = a[1][2];
    const double m20 = a[2][0], m21 = a[2][1], m22 = a[2][2];
    *this = K_Matrix3{{{m11 * m22 - m12 * m21, m02 * m21 - m01 * m22, m01 * m12 - m02 * m11},
                       {m20 * m12 - m10 * m22, m00 * m22 - m02 * m20, m02 * m10 - m00 * m12},
                       {m10 * m21 - m20 * m11, m01 * m20 - m00 * m21, m00 * m11 - m01 * m10}}};
}

K_CPP_API void K_Matrix3::AssignFromByDroppingIndices(const K_Matrix4& m4, int32_t row,
                                                      int32_t column) {
    // Any other index would leave a fourth row or column to copy into the three of this.
    if (row < 0 || row > 3 || column < 0 || column > 3) return;
    K_Matrix3 kept;
    for (int r = 0, i = 0; r < 4; ++r) {
        if (r == row) continue;
        for (int c = 0, j = 0; c < 4; ++c) {
            if (c != column) kept.m[i][j++] = m4.m[r][c];
        }
        ++i;
    }
    *this = kept;
}

K_CPP_API void K_Matrix3::AssignFromByDroppingZ(const K_Matrix4& m4) {
    AssignFromByDroppingIndices(m4, 2, 2);
}

K_CPP_API double K_Matrix3::Determinant() const {
    const double m00 = m[0][0], m01 = m[0][1], m02 = m[0][2];
    const double m10 = m[1][0], m11 = m[1][1], m12 = m[1][2];
    const double m20 = m[2][0], m21 = m[2][1], m22 = m[2][2];
    return ((m12 * m20 - m10 * m22) * m01 + (m11 * m22 - m21 * m12) * m00) +
           (m21 * m10 - m11 * m20) * m02;
}

K_CPP_API K_Vector2T<double> K_Matrix3::GetScale() const {
    const K_Vector2T<double> squared = GetScaleSquared();
    return K_Vector2T<double>(std::sqrt(squared.x), std::sqrt(squared.y));
}

K_CPP_API K_Vector2T<double> K_Matrix3::GetScaleSquared() const {
    return K_Vector2T<double>(m[0][0] * m[0][0] + m[0][1] * m[0][1] + m[0][2] * m[0][2],
                              m[1][0] * m[1][0] + m[1][1] * m[1][1] + m[1][2] * m[1][2]);
}

K_CPP_API int32_t K_Matrix3::GetType() const {
    int32_t type = K_MatrixTypeIdentity;
    throwIfError(K_GetMatrixType(this, &type));
    return type;
}

K_CPP_API void K_Matrix3::Invert() {
    K_Matrix3 inverse;
    throwIfError(K_InverseMatrix(this, &inverse));
    *this = inverse;
}

K_CPP_API bool K_Matrix3::InvertQuiet() {
    K_Matrix3 inverse;
    if (K_InverseMatrixQuiet(this, &inverse, nullptr) != K_ErrNone) return true;
    *this = inverse;
    return false;
}

K_CPP_API bool K_Matrix3::IsIdentity() const {
    return IsIdentityWithinEpsilon(0.0);
}

K_CPP_API bool K_Matrix3::IsIdentityWithinEpsilon(double epsilon) const {
    return K::IsIdentityWithin<3>(m, epsilon);
}

K_CPP_API bool K_Matrix3::IsZero() const {
    return IsZeroWithinEpsilon(0.0);
}

K_CPP_API bool K_Matrix3::IsZeroWithinEpsilon(double epsilon) const {
    return K::IsZeroWithin<3>(m, epsilon);
}

K_CPP_API void K_Matrix3::Rotate(double degrees) {
    Rotate(degrees, 0.0, 0.0);
}

K_CPP_API void K_Matrix3::Rotate(double degrees, double cx, double cy) {
    throwIfError(K_RotateMatrix(this, degrees, cx, cy));
}

K_CPP_API void K_Matrix3::Scale(double sx, double sy) {
    Scale(sx, sy, 0.0, 0.0);
}

K_CPP_API void K_Matrix3::Scale(double sx, double sy, double cx, double cy) {
    throwIfError(K_ScaleMatrix(this, sx, sy, cx, cy));
}

K_CPP_API void K_Matrix3::SetIdentity() {
    throwIfError(K_SetIdentityMatrix(this));
}

K_CPP_API void K_Matrix3::SetZero() {
    *this = K_Matrix3{};
}

K_CPP_API void K_Matrix3::Skew(double skewDegrees, double axisDegrees) {
    if (skewDegrees == 0.0) return;
    const double t = std::tan(skewDegrees * kRadiansPerDegree);
    const K_Matrix3 shear{{{1.0, 0.0, 0.0}, {-t, 1.0, 0.0}, {0.0, 0.0, 1.0}}};
    throwIfError(K_RotateMatrix(this, axisDegrees, 0.0, 0.0));
    throwIfError(K_ConcatMatrix(&shear, this));
    throwIfError(K_RotateMatrix(this, -axisDegrees, 0.0, 0.0));
}

K_CPP_API void K_Matrix3::Translate(double tx, double ty) {
    throwIfError(K_TranslateMatrix(this, tx, ty));
}

K_CPP_API void K_Matrix3::Transpose() {
    for (int r = 0; r < 3; ++r) {
        for (int c = r + 1; c < 3; ++c) {
            const double e = m[r][c];
            m[r][c] = m[c][r];
            m[c][r] = e;
        }
    }
}

K_CPP_API void K_Matrix3::TransformPoint(K_Vector2T<double>* point) const {
    throwIfError(K_TransformFloatPoints(this, 1, point));
}

K_CPP_API void K_Matrix3::TransformPoint(K_Vector3T<double>* point) const {
    throwIfError(K_TransformVector3(this, 1, point));
}

K_CPP_API void K_Matrix3::TransformPointAndDivide(K_Vector2T<double>* point) const {
    K_Vector3T<double> h(*point);
    TransformPointAndDivide(&h);
    *point = K_Vector2T<double>(h.x, h.y);
}

K_CPP_API void K_Matrix3::TransformPointAndDivide(K_Vector3T<double>* point) const {
    if (!DivideChecked(*this, point))
        throwIfError(K::ReportHomogeneousWZero(K::kSiteMatrix3PointDivide));
}

K_CPP_API void K_Matrix3::TransformPointAndDivideFast(K_Vector3T<double>* point) const {
    *point = Divided(Product(*this, *point));
}

K_CPP_API void K_Matrix3::TransformPoints(int32_t count, K_FixedPoint* points) const {
    throwIfError(K_TransformFixPoints(this, count, points));
}

K_CPP_API void K_Matrix3::TransformPoints(int32_t count, K_Point* points) const {
    throwIfError(K_TransformPoints(this, count, points));
}

K_CPP_API void K_Matrix3::TransformPoints(int32_t count, K_Vector2T<double>* points) const {
    throwIfError(K_TransformFloatPoints(this, count, points));
}

K_CPP_API void K_Matrix3::TransformPoints(int32_t count, K_Vector3T<double>* points) const {
    throwIfError(K_TransformVector3(this, count, points));
}

K_CPP_API void K_Matrix3::TransformPointsAndDivide(int32_t count,
                                                   K_Vector2T<double>* points) const {
    for (int32_t i = 0; i < count; ++i)
        TransformPointAndDivide(points + i);
}

K_CPP_API void K_Matrix3::TransformPointsAndDivide(int32_t count,
                                                   K_Vector3T<double>* points) const {
    for (int32_t i = 0; i < count; ++i) {
        if (!DivideChecked(*this, points + i))
            throwIfError(K::ReportHomogeneousWZero(K::kSiteMatrix3PointsDivide));
    }
}

K_CPP_API void K_Matrix3::TransformPointsAndDivideFast(int32_t count,
                                                       K_Vector3T<double>* points) const {
    int32_t i = K::WideLanes() ? K::DivideVector3Wide(*this, count, points) : 0;
    for (; count - i >= 4; i += 4) {
        for (K_Vector3T<double>* p = points + i; p != points + i + 4; p += 2) {
            const Lanes2 x = {p[0].x, p[1].x}, y = {p[0].y, p[1].y}, w = {p[0].z, p[1].z};
            const Lanes2 nx = x * m[0][0] + y * m[1][0] + w * m[2][0];
            const Lanes2 ny = x * m[0][1] + y * m[1][1] + w * m[2][1];
            const Lanes2 nw = x * m[0][2] + y * m[1][2] + w * m[2][2];
            const Lanes2 dx = nx / nw, dy = ny / nw;
            p[0] = K_Vector3T<double>(dx[0], dy[0], 1.0);
            p[1] = K_Vector3T<double>(dx[1], dy[1], 1.0);
        }
    }
    for (; i < count; ++i)
        TransformPointAndDivideFast(points + i);
}

K_CPP_API void K_Matrix3::TransformRect(K_FixedRect* rect, K_FixedPoint* corners,
                                        unsigned char* rotated) const {
    throwIfError(K_TransformFixRect(this, rect, corners, rotated));
}

K_CPP_API void K_Matrix3::TransformRect(K_Rect* rect, K_Vector2T<double>* corners,
                                        unsigned char* rotated) const {
    throwIfError(K_TransformRect(this, rect, corners, rotated));
}

K_CPP_API std::pair<K_Vector2T<double>, K_Vector2T<double>> K_ComputeDirectionalComponents(
    const K_Matrix3& matrix) {
    K_Vector2T<double> p[3] = {{1.0, 0.0}, {0.0, 1.0}, {0.0, 0.0}};
    throwIfError(K_TransformFloatPoints(&matrix, 3, p));
    return {K_Vector2T<double>(p[0].x - p[2].x, p[0].y - p[2].y),
            K_Vector2T<double>(p[1].x - p[2].x, p[1].y - p[2].y)};
}
