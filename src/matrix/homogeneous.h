// The homogeneous point product of K_Matrix4 and its divide, shared by the matrix classes, the
// point transforms and the screen projection; and the one failure of the checked divides.
#pragma once

#include <cstdint>

#include "K/frame.h"
#include "K/matrix.h"
#include "frame/reports.h"
#include "scalar/zero_band.h"

namespace K {

// (x, y, z, w)·M, undivided: component c is ((x·m[0][c] + y·m[1][c]) + z·m[2][c]) + w·m[3][c].
inline K_Vector4T<double> Matrix4TimesPoint(const K_Matrix4& matrix, double x, double y, double z,
                                            double w) {
    const auto& m = matrix.m;
    return K_Vector4T<double>(x * m[0][0] + y * m[1][0] + z * m[2][0] + w * m[3][0],
                              x * m[0][1] + y * m[1][1] + z * m[2][1] + w * m[3][1],
                              x * m[0][2] + y * m[1][2] + z * m[2][2] + w * m[3][2],
                              x * m[0][3] + y * m[1][3] + z * m[2][3] + w * m[3][3]);
}

// One reciprocal of w for the three components, w := 1.
inline K_Vector4T<double> DividedByW(const K_Vector4T<double>& q) {
    const double r = 1.0 / q.w;
    return K_Vector4T<double>(q.x * r, q.y * r, q.z * r, 1.0);
}

// The divide of the point maps: x, y, z by w through one reciprocal, w := 1; a w in the zero
// band leaves the point homogeneous.
inline K_Vector4T<double> DividedOutsideBand(const K_Vector4T<double>& q) {
    return IsInsideZeroBand(q.w) ? q : DividedByW(q);
}

// The checked divide of K_Matrix4::TransformPointAndDivide: false, with the point untouched,
// when w' is inside the zero band.
inline bool DivideByWChecked(const K_Matrix4& matrix, K_Vector4T<double>* point) {
    const K_Vector4T<double> q = Matrix4TimesPoint(matrix, point->x, point->y, point->z, point->w);
    if (IsInsideZeroBand(q.w)) return false;
    *point = DividedByW(q);
    return true;
}

// Reports "homogeneous point has W=0" at `site` and returns the code to throw.
inline int32_t ReportHomogeneousWZero(Site site) {
    ReportMessage(site, kMsgHomogeneousWZero);
    return K_ErrHomogeneousWZero;
}

}  // namespace K
