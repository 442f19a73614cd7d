#include <cmath>

#include "K/matrix.h"
#include "frame/sites.h"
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

double Length(const Row& a) {
    return std::sqrt(Dot(a, a));
}

// The scale of a row is its length; a row of length 0 (or NaN) is left as it is.
double Normalize(Row& a) {
    const double length = Length(a);
    if (length > 0.0) {
        const double k = 1.0 / length;
        a = {a.x * k, a.y * k, a.z * k};
    }
    return length;
}

// a := a - f·b.
void SubtractMultiple(Row& a, double f, const Row& b) {
    a = {a.x - f * b.x, a.y - f * b.y, a.z - f * b.z};
}

Row Cross(const Row& a, const Row& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double ClampUnit(double v) {
    if (v > 1.0) return 1.0;
    if (v < -1.0) return -1.0;
    return v;
}

bool InGimbalBand(double v) {
    return -kGimbalBand < v && v < kGimbalBand;
}

// Angles of R = Rz·Ry·Rx, R's rows being r[0], r[1], r[2].
void ExtractXYZ(const Row (&r)[3], K_Matrix4Decomp* d) {
    d->rotationY = std::asin(ClampUnit(r[2].x));
    const double c = std::cos(-d->rotationY);
    if (InGimbalBand(c)) {
        d->rotationX = 0.0;
        d->rotationZ = std::atan2(r[0].y, r[1].y);
        return;
    }
    const double k = 1.0 / c;
    d->rotationX = std::atan2(-(k * r[2].y), k * r[2].z);
    d->rotationZ = std::atan2(-(k * r[1].x), k * r[0].x);
}

// Angles of R = Rx·Ry·Rz.
void ExtractZYX(const Row (&r)[3], K_Matrix4Decomp* d) {
    const double a = std::asin(ClampUnit(r[0].z));
    d->rotationY = -a;
    const double c = std::cos(-a);
    if (InGimbalBand(c)) {
        d->rotationZ = 0.0;
        if (InGimbalBand(r[2].y)) {
            d->rotationX = 0.0;
            if (K::NearlyEqual(r[1].y, -1.0)) d->rotationZ = kPi;
        } else {
            d->rotationX = -std::atan2(r[2].y, r[1].y);
        }
        return;
    }
    const double k = 1.0 / c;
    d->rotationX = std::atan2(k * r[1].z, k * r[2].z);
    d->rotationZ = std::atan2(k * r[0].y, k * r[0].x);
}

using Extraction = void (*)(const Row (&)[3], K_Matrix4Decomp*);

int32_t Fail(unsigned char* failed) {
    if (failed != nullptr) {
        *failed = 1;
        return K_ErrCannotDecompose;
    }
    return Kp_ReportErr(K::kSiteMatrix4, K_ErrCannotDecompose, 0);
}

int32_t Decompose(const K_Matrix4* matrix, K_Matrix4Decomp* d, unsigned char* failed,
                  Extraction extract) {
    const auto& m = matrix->m;
    const double w = m[3][3];
    *d = K_Matrix4Decomp{};
    if (w == 0.0) return Fail(failed);
    // A NaN in the projective column differs from 0 too, and so fails.
    if (m[0][3] / w != 0.0 || m[1][3] / w != 0.0 || m[2][3] / w != 0.0) return Fail(failed);

    d->translationX = m[3][0] / w;
    d->translationY = m[3][1] / w;
    d->translationZ = m[3][2] / w;
    Row r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = {m[i][0] / w, m[i][1] / w, m[i][2] / w};

    // Gram-Schmidt in row order; the shears are the components removed along the way.
    d->scaleX = Normalize(r[0]);
    d->shearXY = Dot(r[0], r[1]);
    SubtractMultiple(r[1], d->shearXY, r[0]);
    d->scaleY = Normalize(r[1]);
    d->shearXZ = Dot(r[0], r[2]);
    SubtractMultiple(r[2], d->shearXZ, r[0]);
    d->shearYZ = Dot(r[1], r[2]);
    SubtractMultiple(r[2], d->shearYZ, r[1]);
    d->scaleZ = Normalize(r[2]);

    // A left-handed frame is a mirror: it goes into the scales so that the rows are a rotation.
    if (Dot(r[2], Cross(r[0], r[1])) < 0.0) {
        d->scaleX = -d->scaleX;
        d->scaleY = -d->scaleY;
        d->scaleZ = -d->scaleZ;
        for (Row& row : r)
            row = {-row.x, -row.y, -row.z};
    }
    extract(r, d);
    return K_ErrNone;
}

bool IsHalfTurn(double radians) {
    return std::fabs(std::fabs(radians * kDegreesPerRadian) - 180.0) < kHalfTurnTolerance;
}

}  // namespace

K_API int32_t K_DecomposeMatrix4(const K_Matrix4* matrix, K_Matrix4Decomp* decomp,
                                 unsigned char* failed) {
    return Decompose(matrix, decomp, failed, ExtractXYZ);
}

K_API int32_t K_DecomposeMatrix4ZYX(const K_Matrix4* matrix, K_Matrix4Decomp* decomp,
                                    unsigned char* failed) {
    return Decompose(matrix, decomp, failed, ExtractZYX);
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
