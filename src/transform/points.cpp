/*
 * Maps arrays of points in place through 3x3 and 4x4 matrices, using row vectors times the matrix.
 * It handles 16-bit and 16.16 integer points, double 2D points through the affine part, and 3- and
 * 4-component homogeneous vectors with or without a divide by w'. The batched double maps hand a
 * wide kernel and a baseline loop to K::ChosenPointLoop, and each baseline loop finishes from
 * whatever index it is given. The divides leave a point undivided when its w' lies in the zero
 * band. Only the two integer maps can return anything but K_ErrNone, and they do so when a result
 * would not fit its storage.
 */
#include <cmath>

#include "K/scalar.h"
#include "K/transform.h"
#include "frame/chosen_form.h"
#include "frame/messages.h"
#include "frame/sites.h"
#include "matrix/homogeneous.h"
#include "scalar/zero_band.h"
#include "transform/points_wide.h"

namespace {

// One 16.16 unit: the translation of a fixed-point map is in whole units.
constexpr double kFixedOne = 65536.0;

// Exclusive ends of the values K_RoundDouble may see when its result must fit the storage. Every
// double strictly inside rounds (halves upward) to a value that fits.
constexpr double kShortAbove = 32767.0;
constexpr double kShortBelow = -32768.0;
// For example, 2147483646.6 passes and rounds to 2147483647, while 2147483647.0 itself is
// rejected.
constexpr double kLongAbove = 2147483647.0;
constexpr double kLongBelow = -2147483648.0;

// Clamp bounds of the 3D mapping of 16-bit points; the upper one is 32766, not 32767.
constexpr double kClampLow = -32767.0;
constexpr double kClampHigh = 32766.0;

// Written as a positive test so that a NaN falls outside, as infinities do.
bool Fits(double v, double below, double above) {
    // With the short bounds, 32766.9 passes and 32767.0 fails.
    return v > below && v < above;
}

// The translation is a parameter so that the fixed-point map can pass it already scaled to 16.16.
double AffineX(const K_Matrix3& m, double x, double y, double tx) {
    return x * m.m[0][0] + y * m.m[1][0] + tx;
}

double AffineY(const K_Matrix3& m, double x, double y, double ty) {
    return x * m.m[0][1] + y * m.m[1][1] + ty;
}

// Clamps to [kClampLow, kClampHigh] and truncates toward zero. NaN takes the lower bound, so it
// never reaches the conversion.
int16_t ClampTruncate(double v) {
    // Worked values: -40000 gives -32767, 40000 gives 32766, and -3.7 truncates to -3.
    if (!(v > kClampLow)) return static_cast<int16_t>(kClampLow);
    if (v >= kClampHigh) return static_cast<int16_t>(kClampHigh);
    return static_cast<int16_t>(std::trunc(v));
}

// Two points at a time, one per lane of an SSE2 register (baseline x86-64). Each lane does the
// scalar sequence of K::Matrix4TimesPoint and K::DividedOutsideBand exactly; the divide becomes a
// multiply by 1.0, which changes no value, for points whose w' is in the zero band.
typedef double Lanes2 __attribute__((vector_size(16)));
// A lane comparison yields all ones or all zeros per 64-bit lane, so the results serve as bit
// masks for selecting lanes.
typedef long long Mask2 __attribute__((vector_size(16)));

// Each entry is broadcast once per call, so the loop bodies multiply lane pairs without reloading
// the matrix.
struct Columns {
    Lanes2 c[4][4];  // c[k][j]: m[k][j] in both lanes
    explicit Columns(const K_Matrix4& m) {
        for (int k = 0; k < 4; ++k) {
            for (int j = 0; j < 4; ++j)
                c[k][j] = Lanes2{m.m[k][j], m.m[k][j]};
        }
    }
    // This form takes w as 1 and adds row 3 unmultiplied; 1.0·m is exact, so the value equals the
    // four-argument form with w = 1.
    Lanes2 Column(int j, Lanes2 x, Lanes2 y, Lanes2 z) const {
        return x * c[0][j] + y * c[1][j] + z * c[2][j] + c[3][j];
    }
    Lanes2 Column(int j, Lanes2 x, Lanes2 y, Lanes2 z, Lanes2 w) const {
        return x * c[0][j] + y * c[1][j] + z * c[2][j] + w * c[3][j];
    }
};

// 1/w' where the divide happens, 1.0 where w' is in the zero band; *divided tells which.
Lanes2 ReciprocalOutsideBand(Lanes2 w, Mask2* divided) {
    // A lane is inside only when -1e-12 < w < 1e-12; NaN fails both comparisons, so it counts as
    // outside and its reciprocal is NaN.
    const Lanes2 band = {K::kZeroBand, K::kZeroBand};
    const Mask2 inside = (w > -band) & (w < band);
    const Lanes2 one = {1.0, 1.0};
    // The reciprocal is taken in every lane, including w = 0 (giving inf), and the mask then
    // discards it where w' is in the band.
    const Lanes2 r = one / w;
    *divided = ~inside;
    // The select is bitwise, so there is no branch: inside lanes take 1.0 and outside lanes take
    // 1/w'.
    return reinterpret_cast<Lanes2>((inside & reinterpret_cast<Mask2>(one)) |
                                    (~inside & reinterpret_cast<Mask2>(r)));
}

// The baseline loops, from point `i` on: after the wide kernel, or from 0.
void FloatPointsFrom(const K_Matrix3& m, int32_t count, K_Vector2T<double>* points, int32_t i) {
    // Both coordinates are read before either is written, so y' is computed from the original x.
    for (; i < count; ++i) {
        const double x = points[i].x;
        const double y = points[i].y;
        points[i].x = AffineX(m, x, y, m.m[2][0]);
        points[i].y = AffineY(m, x, y, m.m[2][1]);
    }
}

void Points3DFrom(const K_Matrix4& matrix, int32_t count, K_Vector3T<double>* points, int32_t i) {
    const Columns m(matrix);
    // The guard stops at the last full pair; for count 5 and i 0, pairs run at 0 and 2 and point 4
    // goes to the scalar tail.
    for (; count - i >= 2; i += 2) {
        K_Vector3T<double>* p = points + i;
        const Lanes2 x = {p[0].x, p[1].x}, y = {p[0].y, p[1].y}, z = {p[0].z, p[1].z};
        Mask2 divided;
        // The reciprocal of w' comes first because it scales the other three columns.
        const Lanes2 r = ReciprocalOutsideBand(m.Column(3, x, y, z), &divided);
        const Lanes2 nx = m.Column(0, x, y, z) * r;
        const Lanes2 ny = m.Column(1, x, y, z) * r;
        const Lanes2 nz = m.Column(2, x, y, z) * r;
        // Only x, y and z are stored; w' is dropped.
        p[0] = K_Vector3T<double>(nx[0], ny[0], nz[0]);
        p[1] = K_Vector3T<double>(nx[1], ny[1], nz[1]);
    }
    for (; i < count; ++i) {
        const K_Vector3T<double> v = points[i];
        const K_Vector4T<double> p =
            K::DividedOutsideBand(K::Matrix4TimesPoint(matrix, v.x, v.y, v.z, 1.0));
        points[i] = K_Vector3T<double>(p.x, p.y, p.z);
    }
}

void Vectors4From(const K_Matrix4& matrix, int32_t count, K_Vector4T<double>* vectors, int32_t i) {
    const Columns m(matrix);
    for (; count - i >= 2; i += 2) {
        K_Vector4T<double>* v = vectors + i;
        const Lanes2 x = {v[0].x, v[1].x}, y = {v[0].y, v[1].y};
        const Lanes2 z = {v[0].z, v[1].z}, w = {v[0].w, v[1].w};
        // w' is kept because it is stored back in lanes that were not divided.
        const Lanes2 nw = m.Column(3, x, y, z, w);
        Mask2 divided;
        const Lanes2 r = ReciprocalOutsideBand(nw, &divided);
        const Lanes2 nx = m.Column(0, x, y, z, w) * r;
        const Lanes2 ny = m.Column(1, x, y, z, w) * r;
        const Lanes2 nz = m.Column(2, x, y, z, w) * r;
        const Lanes2 one = {1.0, 1.0};
        // The output w is 1.0 where the divide happened and w' otherwise: w' = 4 gives w = 1,
        // while w' = 0 gives w = 0 with x, y, z unscaled.
        const Lanes2 ow = reinterpret_cast<Lanes2>((divided & reinterpret_cast<Mask2>(one)) |
                                                   (~divided & reinterpret_cast<Mask2>(nw)));
        v[0] = K_Vector4T<double>(nx[0], ny[0], nz[0], ow[0]);
        v[1] = K_Vector4T<double>(nx[1], ny[1], nz[1], ow[1]);
    }
    for (; i < count; ++i) {
        const K_Vector4T<double> v = vectors[i];
        vectors[i] = K::DividedOutsideBand(K::Matrix4TimesPoint(matrix, v.x, v.y, v.z, v.w));
    }
}

using FloatPoints =
    K::ChosenPointLoop<K_Matrix3, K_Vector2T<double>, K::TransformFloatPointsWide, FloatPointsFrom>;
using Points3D =
    K::ChosenPointLoop<K_Matrix4, K_Vector3T<double>, K::Transform3DPointsWide, Points3DFrom>;
using Vectors4 =
    K::ChosenPointLoop<K_Matrix4, K_Vector4T<double>, K::TransformVector4Wide, Vectors4From>;

}  // namespace

// Each coordinate is range-checked before its store; a failure returns at once, leaving earlier
// points mapped, and a failing y leaves p.h already updated.
K_API int32_t K_TransformPoints(const K_Matrix3* matrix, int32_t count, K_Point* points) {
    const K_Matrix3& m = *matrix;
    for (int32_t i = 0; i < count; ++i) {
        K_Point& p = points[i];
        const double x = p.h;
        const double y = p.v;
        const double nx = AffineX(m, x, y, m.m[2][0]);
        if (!Fits(nx, kShortBelow, kShortAbove)) {
            return Kp_ReportErr(K::kSiteTransformPoints, K_ErrOverflow, K::kCtxPointTransformation);
        }
        // For example, nx = 32766.6 passes and stores 32767.
        p.h = static_cast<int16_t>(K_RoundDouble(nx));
        const double ny = AffineY(m, x, y, m.m[2][1]);
        if (!Fits(ny, kShortBelow, kShortAbove)) {
            return Kp_ReportErr(K::kSiteTransformPoints, K_ErrOverflow, K::kCtxPointTransformation);
        }
        p.v = static_cast<int16_t>(K_RoundDouble(ny));
    }
    return K_ErrNone;
}

// Coordinates are raw 16.16 values, so the linear part applies to them directly, but the
// translation is in whole units and is scaled once; tx = 2.0 adds 131072.
K_API int32_t K_TransformFixPoints(const K_Matrix3* matrix, int32_t count, K_FixedPoint* points) {
    const K_Matrix3& m = *matrix;
    const double tx = m.m[2][0] * kFixedOne;
    const double ty = m.m[2][1] * kFixedOne;
    for (int32_t i = 0; i < count; ++i) {
        K_FixedPoint& p = points[i];
        const double x = p.x;
        const double y = p.y;
        const double nx = AffineX(m, x, y, tx);
        if (!Fits(nx, kLongBelow, kLongAbove)) {
            return Kp_ReportErr(K::kSiteTransformFixPoints, K_ErrOverflow,
                                K::kCtxFixedPointTransformation);
        }
        p.x = K_RoundDouble(nx);
        const double ny = AffineY(m, x, y, ty);
        if (!Fits(ny, kLongBelow, kLongAbove)) {
            return Kp_ReportErr(K::kSiteTransformFixPoints, K_ErrOverflow,
                                K::kCtxFixedPointTransformation);
        }
        p.y = K_RoundDouble(ny);
    }
    return K_ErrNone;
}

K_API int32_t K_TransformFloatPoints(const K_Matrix3* matrix, int32_t count,
                                     K_Vector2T<double>* points) {
    // Every point is mapped and nothing is checked, so this always reports success.
    FloatPoints::Call(*matrix, count, points);
    return K_ErrNone;
}

K_API int32_t K_TransformVector3(const K_Matrix3* matrix, int32_t count,
                                 K_Vector3T<double>* vectors) {
    // The input is copied first because all three outputs read the original x, y and z; there is
    // no divide, and w' is stored as z.
    const auto& m = matrix->m;
    for (int32_t i = 0; i < count; ++i) {
        const K_Vector3T<double> v = vectors[i];
        vectors[i].x = v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0];
        vectors[i].y = v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1];
        vectors[i].z = v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2];
    }
    return K_ErrNone;
}

K_API int32_t K_Transform3DFloatPoints(const K_Matrix4* matrix, int32_t count,
                                       K_Vector3T<double>* points) {
    // Each point is lifted with w = 1 and divided by w' unless w' is in the zero band; the result
    // keeps only three components.
    Points3D::Call(*matrix, count, points);
    return K_ErrNone;
}

K_API int32_t K_TransformVector4(const K_Matrix4* matrix, int32_t count,
                                 K_Vector4T<double>* vectors) {
    // The output w is 1 after a divide and w' when w' is in the zero band.
    Vectors4::Call(*matrix, count, vectors);
    return K_ErrNone;
}

K_API int32_t K_TransformVector4NoDivide(const K_Matrix4* matrix, int32_t count,
                                         K_Vector4T<double>* vectors) {
    // Gives the full product with w' stored as it is.
    for (int32_t i = 0; i < count; ++i) {
        const K_Vector4T<double> v = vectors[i];
        vectors[i] = K::Matrix4TimesPoint(*matrix, v.x, v.y, v.z, v.w);
    }
    return K_ErrNone;
}

K_API int32_t K_3DTransform2DPoints(const K_Matrix4* matrix, int32_t count, K_Point* points) {
    for (int32_t i = 0; i < count; ++i) {
        K_Vector3T<double> p(points[i].h, points[i].v, 0.0);
        K_Transform3DFloatPoints(matrix, 1, &p);
        points[i].h = ClampTruncate(p.x);
        points[i].v = ClampTruncate(p.y);
    }
    return K_ErrNone;
}
