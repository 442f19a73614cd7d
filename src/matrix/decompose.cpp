#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cmath>
#include <cstdint>

#include "K/matrix.h"
#include "frame/bit_cast.h"
#include "frame/sites.h"
#include "scalar/elementary.h"
#include "scalar/nearly_equal.h"

namespace {

// Within this of cos(y) = 0 the x and z rotations turn about one axis and only their sum is
// defined.
constexpr double kGimbalBand = 1e-5;
constexpr double kPi = 3.141592653589793;
constexpr double kDegreesPerRadian = 57.29577951308232;
// How close to 180 degrees a rotation must be to count as a mirror, in degrees.
constexpr double kHalfTurnTolerance = 1e-12;

struct Row {
    double x, y, z;
};

double Dot(const Row& a, const Row& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The length of a row: the root of a sum of squares, never negative, where std::sqrt would never
// set errno; the instruction alone spares the error path, which costs the chain a trip through
// memory.
double Length(const Row& a) {
#if defined(__SSE2__)
    return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(Dot(a, a))));
#else
    return std::sqrt(Dot(a, a));
#endif
}

// The scale of a row is its length; a row of length 0 (or NaN) is left as it is.
Row Normalized(const Row& a, double length) {
    if (!(length > 0.0)) return a;
    const double k = 1.0 / length;
    return {a.x * k, a.y * k, a.z * k};
}

// a - f·b.
Row LessMultiple(const Row& a, double f, const Row& b) {
    return {a.x - f * b.x, a.y - f * b.y, a.z - f * b.z};
}

Row Cross(const Row& a, const Row& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// v with its sign bit flipped where mask holds it: -v or v, without a branch on the frame's
// handedness, which follows the data.
#if defined(__SSE2__)
using SignMask = __m128d;

SignMask MirrorMask(bool mirrored) {
    return mirrored ? _mm_set_sd(-0.0) : _mm_setzero_pd();
}

double FlipSign(double v, SignMask mask) {
    return _mm_cvtsd_f64(_mm_xor_pd(_mm_set_sd(v), mask));
}
#else
using SignMask = uint64_t;

SignMask MirrorMask(bool mirrored) {
    return mirrored ? uint64_t{1} << 63 : 0;
}

double FlipSign(double v, SignMask mask) {
    return K::BitCast<double>(K::BitCast<uint64_t>(v) ^ mask);
}
#endif

Row FlipSign(const Row& a, SignMask mask) {
    return {FlipSign(a.x, mask), FlipSign(a.y, mask), FlipSign(a.z, mask)};
}

double ClampUnit(double v) {
    if (v > 1.0) return 1.0;
    if (v < -1.0) return -1.0;
    return v;
}

bool InGimbalBand(double v) {
    return -kGimbalBand < v && v < kGimbalBand;
}

struct Angles {
    double x, y, z;
};

// Angles of R = Rz·Ry·Rx, R's rows being r[0], r[1], r[2].
Angles ExtractXYZ(const Row (&r)[3]) {
    const double y = K::Arcsine(ClampUnit(r[2].x));
    const double c = K::Cosine(-y);
    if (InGimbalBand(c)) return {0.0, y, K::Arctangent2(r[0].y, r[1].y)};
    const double k = 1.0 / c;
    const double x0 = -(k * r[2].y), x1 = k * r[2].z;
    const double z0 = -(k * r[1].x), z1 = k * r[0].x;
    const double x = K::Arctangent2(x0, x1);
    return {x, y, K::Arctangent2(z0, z1)};
}

// Angles of R = Rx·Ry·Rz.
Angles ExtractZYX(const Row (&r)[3]) {
    const double a = K::Arcsine(ClampUnit(r[0].z));
    const double c = K::Cosine(-a);
    if (InGimbalBand(c)) {
        if (!InGimbalBand(r[2].y)) return {-K::Arctangent2(r[2].y, r[1].y), -a, 0.0};
        return {0.0, -a, K::NearlyEqual(r[1].y, -1.0) ? kPi : 0.0};
    }
    const double k = 1.0 / c;
    const double x0 = k * r[1].z, x1 = k * r[2].z;
    const double z0 = k * r[0].y, z1 = k * r[0].x;
    const double x = K::Arctangent2(x0, x1);
    return {x, -a, K::Arctangent2(z0, z1)};
}

int32_t Fail(K_Matrix4Decomp* d, unsigned char* failed) {
    *d = K_Matrix4Decomp{};
    if (failed != nullptr) {
        *failed = 1;
        return K_ErrCannotDecompose;
    }
    return Kp_ReportErr(K::kSiteMatrix4, K_ErrCannotDecompose, 0);
}

// The matrix divided by w, but for m[3][3]: rows 0 to 2 as far as the projective column, row 3
// likewise (the translation), and the projective column.
struct Divided {
    Row r[3], translation, projective;
};

template <class Divide>
[[gnu::always_inline]] inline Divided DivideBy(const K_Matrix4& matrix, Divide divide) {
    const auto& m = matrix.m;
    Divided d;
    for (int i = 0; i < 3; ++i)
        d.r[i] = {divide(m[i][0]), divide(m[i][1]), divide(m[i][2])};
    d.translation = {divide(m[3][0]), divide(m[3][1]), divide(m[3][2])};
    d.projective = {divide(m[0][3]), divide(m[1][3]), divide(m[2][3])};
    return d;
}

// Where w is ±2^e with |e| <= 1022, 1/w is exact and x·(1/w) is the same rounding of the same
// number as x/w for every x (NaN, infinities, zeros and underflow included; 1/w is normal, so a
// denormals-are-zero mode reads it the same), so the divisions become products.
[[gnu::always_inline]] inline Divided DivideByW(const K_Matrix4& matrix, double w) {
    const uint64_t bits = K::BitCast<uint64_t>(w);
    const uint64_t biased = bits >> 52 & 0x7FF;
    if ((bits & 0xFFFFFFFFFFFFF) == 0 && biased >= 1 && biased <= 2045) {
        const double reciprocal =
            K::BitCast<double>((bits & 0x8000000000000000) | (2046 - biased) << 52);
        return DivideBy(matrix, [reciprocal](double x) { return x * reciprocal; });
    }
    return DivideBy(matrix, [w](double x) { return x / w; });
}

template <Angles (*Extract)(const Row (&)[3])>
int32_t Decompose(const K_Matrix4* matrix, K_Matrix4Decomp* d, unsigned char* failed) {
    const double w = matrix->m[3][3];
    if (w == 0.0) return Fail(d, failed);
    const Divided e = DivideByW(*matrix, w);
    // A NaN in the projective column differs from 0 too, and so fails.
    if (e.projective.x != 0.0 || e.projective.y != 0.0 || e.projective.z != 0.0)
        return Fail(d, failed);

    // Gram-Schmidt in row order; the shears are the components removed along the way.
    const double scaleX = Length(e.r[0]);
    const Row r0 = Normalized(e.r[0], scaleX);
    const double shearXY = Dot(r0, e.r[1]);
    const Row r1Less = LessMultiple(e.r[1], shearXY, r0);
    const double scaleY = Length(r1Less);
    const Row r1 = Normalized(r1Less, scaleY);
    const double shearXZ = Dot(r0, e.r[2]);
    const Row r2Less0 = LessMultiple(e.r[2], shearXZ, r0);
    const double shearYZ = Dot(r1, r2Less0);
    const Row r2Less = LessMultiple(r2Less0, shearYZ, r1);
    const double scaleZ = Length(r2Less);
    const Row r2 = Normalized(r2Less, scaleZ);

    // A left-handed frame is a mirror: it goes into the scales so that the rows are a rotation.
    const SignMask mirror = MirrorMask(Dot(r2, Cross(r0, r1)) < 0.0);
    const Row r[3] = {FlipSign(r0, mirror), FlipSign(r1, mirror), FlipSign(r2, mirror)};
    const Angles angles = Extract(r);
    *d = K_Matrix4Decomp{e.translation.x,
                         e.translation.y,
                         e.translation.z,
                         FlipSign(scaleX, mirror),
                         FlipSign(scaleY, mirror),
                         FlipSign(scaleZ, mirror),
                         shearXY,
                         shearXZ,
                         shearYZ,
                         angles.x,
                         angles.y,
                         angles.z};
    return K_ErrNone;
}

bool IsHalfTurn(double radians) {
    return std::fabs(std::fabs(radians * kDegreesPerRadian) - 180.0) < kHalfTurnTolerance;
}

}  // namespace

K_API int32_t K_DecomposeMatrix4(const K_Matrix4* matrix, K_Matrix4Decomp* decomp,
                                 unsigned char* failed) {
    return Decompose<ExtractXYZ>(matrix, decomp, failed);
}

K_API int32_t K_DecomposeMatrix4ZYX(const K_Matrix4* matrix, K_Matrix4Decomp* decomp,
                                    unsigned char* failed) {
    return Decompose<ExtractZYX>(matrix, decomp, failed);
}

K_API int32_t K_Correct3DDecompFor2D(K_Matrix4Decomp* d) {
    const double entryY = d->rotationY;
    if (IsHalfTurn(d->rotationX)) {
        d->rotationX = 0.0;
        d->rotationY = -entryY;
        d->scaleY = -d->scaleY;
        d->rotationZ = -d->rotationZ;
    }
    if (IsHalfTurn(entryY)) {
        d->rotationY = 0.0;
        d->scaleX = -d->scaleX;
        d->rotationX = -d->rotationX;
        d->rotationZ = -d->rotationZ;
    }
    d->scaleZ = 1.0;
    return K_ErrNone;
}

K_API int32_t K_GetOrderedXYZRotationFromMatrix(const K_Matrix4* matrix, double* x, double* y,
                                                double* z) {
    K_Matrix4Decomp d;
    const int32_t code = K_DecomposeMatrix4(matrix, &d, nullptr);
    *x = d.rotationX;
    *y = d.rotationY;
    *z = d.rotationZ;
    return code;
}

K_API int32_t K_ConvertAxisAngleToOrderedXYZRotation(double ax, double ay, double az,
                                                     double radians, double* x, double* y,
                                                     double* z) {
    *x = 0.0;
    *y = 0.0;
    *z = 0.0;
    K_Matrix4 rotation(true);
    const int32_t code = K_RotateMatrix4(ax, ay, az, radians, &rotation);
    if (code != K_ErrNone) return code;
    return K_GetOrderedXYZRotationFromMatrix(&rotation, x, y, z);
}
