// The K_Matrix3 members that map points and rectangles: the typed face of the point maps.
#include "K/matrix.h"
#include "K/transform.h"
#include "frame/chosen_form.h"
#include "frame/typed_face.h"
#include "matrix/homogeneous.h"
#include "scalar/zero_band.h"
#include "transform/points_wide.h"

namespace {

using K::ThrowIfError;

// Two points per SSE2 register (baseline x86-64) in the fast divides, four per step; each lane
// does the scalar arithmetic exactly.
typedef double Lanes2 __attribute__((vector_size(16)));

// (x, y, w)·M, undivided.
K_Vector3T<double> Product(const K_Matrix3& matrix, const K_Vector3T<double>& point) {
    // Gives the row product (x, y, w)·M with no divide. K_TransformVector3 always returns
    // K_ErrNone, so its result is not checked here.
    K_Vector3T<double> q = point;
    K_TransformVector3(&matrix, 1, &q);
    return q;
}

// Has no zero test, so w' = 0 gives infinities or NaN; q = (4, 6, 2) gives (2, 3, 1).
K_Vector3T<double> Divided(const K_Vector3T<double>& q) {
    return K_Vector3T<double>(q.x / q.z, q.y / q.z, 1.0);
}

// The checked divide; false, with the point untouched, when w' is in the zero band.
bool DivideChecked(const K_Matrix3& matrix, K_Vector3T<double>* point) {
    // The product goes into a local so the caller's point is written only after the band test
    // passes; w' = 5e-13 returns false and leaves *point as it was.
    const K_Vector3T<double> q = Product(matrix, *point);
    if (K::IsInsideZeroBand(q.z)) return false;
    *point = Divided(q);
    return true;
}

// The unchecked divides from point `i` on; four points a step, two per lane pair.
void DividesFastFrom(const K_Matrix3& matrix, int32_t count, K_Vector3T<double>* points,
                     int32_t i) {
    // Each lane sums in the same order as K_TransformVector3 (x·m00 + y·m10 + w·m20) and then
    // divides, with no band test.
    const auto& m = matrix.m;
    // With count 10 and i 0, steps run at 0 and 4, leaving i = 8 for the scalar tail with two
    // points.
    for (; count - i >= 4; i += 4) {
        for (K_Vector3T<double>* p = points + i; p != points + i + 4; p += 2) {
            const Lanes2 x = {p[0].x, p[1].x}, y = {p[0].y, p[1].y}, w = {p[0].z, p[1].z};
            const Lanes2 nx = x * m[0][0] + y * m[1][0] + w * m[2][0];
            const Lanes2 ny = x * m[0][1] + y * m[1][1] + w * m[2][1];
            const Lanes2 nw = x * m[0][2] + y * m[1][2] + w * m[2][2];
            // A w' of zero in a lane gives infinities or NaN in that point.
            const Lanes2 dx = nx / nw, dy = ny / nw;
            p[0] = K_Vector3T<double>(dx[0], dy[0], 1.0);
            p[1] = K_Vector3T<double>(dx[1], dy[1], 1.0);
        }
    }
    // The tail performs the same product and divide per point, so a point's result does not depend
    // on whether it fell in a step of four or in the tail.
    for (; i < count; ++i)
        matrix.TransformPointAndDivideFast(points + i);
}

using DividesFast =
    K::ChosenPointLoop<K_Matrix3, K_Vector3T<double>, K::DivideVector3Wide, DividesFastFrom>;

}  // namespace

// K_TransformFloatPoints uses only the affine part: columns 0 and 1 plus row 2's translation. The
// third column is ignored, so there is no perspective.
K_CPP_API void K_Matrix3::TransformPoint(K_Vector2T<double>* point) const {
    ThrowIfError(K_TransformFloatPoints(this, 1, point));
}

// The full product is stored with w' kept and no divide.
K_CPP_API void K_Matrix3::TransformPoint(K_Vector3T<double>* point) const {
    ThrowIfError(K_TransformVector3(this, 1, point));
}

// This goes through the 3-component checked divide and writes the 2D point back only after that
// call returns.
K_CPP_API void K_Matrix3::TransformPointAndDivide(K_Vector2T<double>* point) const {
    K_Vector3T<double> h(*point);
    TransformPointAndDivide(&h);
    *point = K_Vector2T<double>(h.x, h.y);
}

K_CPP_API void K_Matrix3::TransformPointAndDivide(K_Vector3T<double>* point) const {
    // A w' in the zero band leaves *point unchanged and is reported under the single-point site.
    if (!DivideChecked(*this, point))
        ThrowIfError(K::ReportHomogeneousWZero(K::kSiteMatrix3PointDivide));
}

// Has no band test; w' = 0 yields infinities or NaN.
K_CPP_API void K_Matrix3::TransformPointAndDivideFast(K_Vector3T<double>* point) const {
    *point = Divided(Product(*this, *point));
}

// A coordinate leaving the 32-bit range returns an overflow code, and points before the failing
// one are already mapped.
K_CPP_API void K_Matrix3::TransformPoints(int32_t count, K_FixedPoint* points) const {
    ThrowIfError(K_TransformFixPoints(this, count, points));
}

// Results must fit 16 bits, otherwise an overflow code comes back, with earlier points already
// mapped.
K_CPP_API void K_Matrix3::TransformPoints(int32_t count, K_Point* points) const {
    ThrowIfError(K_TransformPoints(this, count, points));
}

K_CPP_API void K_Matrix3::TransformPoints(int32_t count, K_Vector2T<double>* points) const {
    ThrowIfError(K_TransformFloatPoints(this, count, points));
}

K_CPP_API void K_Matrix3::TransformPoints(int32_t count, K_Vector3T<double>* points) const {
    ThrowIfError(K_TransformVector3(this, count, points));
}

K_CPP_API void K_Matrix3::TransformPointsAndDivide(int32_t count,
                                                   K_Vector2T<double>* points) const {
    // Each failure is reported under kSiteMatrix3PointDivide, the single-point site, not the batch
    // site.
    for (int32_t i = 0; i < count; ++i)
        TransformPointAndDivide(points + i);
}

K_CPP_API void K_Matrix3::TransformPointsAndDivide(int32_t count,
                                                   K_Vector3T<double>* points) const {
    for (int32_t i = 0; i < count; ++i) {
        // A point whose w' is in the band stays unchanged, while the points before it are already
        // divided.
        if (!DivideChecked(*this, points + i))
            ThrowIfError(K::ReportHomogeneousWZero(K::kSiteMatrix3PointsDivide));
    }
}

K_CPP_API void K_Matrix3::TransformPointsAndDivideFast(int32_t count,
                                                       K_Vector3T<double>* points) const {
    // K::ChosenPointLoop chooses between the wide kernel and DividesFastFrom.
    DividesFast::Call(*this, count, points);
}

K_CPP_API void K_Matrix3::TransformRect(K_FixedRect* rect, K_FixedPoint* corners,
                                        unsigned char* rotated) const {
    ThrowIfError(K_TransformFixRect(this, rect, corners, rotated));
}

K_CPP_API void K_Matrix3::TransformRect(K_Rect* rect, K_Vector2T<double>* corners,
                                        unsigned char* rotated) const {
    ThrowIfError(K_TransformRect(this, rect, corners, rotated));
}

// Unit x, unit y and the origin are mapped through the affine part, and subtracting the origin's
// image cancels the translation. With m00 = 2, m11 = 3, m01 = m10 = 0 and translation (5, 7), the
// images are (7, 7), (5, 10) and (5, 7), giving (2, 0) and (0, 3).
K_CPP_API std::pair<K_Vector2T<double>, K_Vector2T<double>> K_ComputeDirectionalComponents(
    const K_Matrix3& matrix) {
    K_Vector2T<double> p[3] = {{1.0, 0.0}, {0.0, 1.0}, {0.0, 0.0}};
    ThrowIfError(K_TransformFloatPoints(&matrix, 3, p));
    return {K_Vector2T<double>(p[0].x - p[2].x, p[0].y - p[2].y),
            K_Vector2T<double>(p[1].x - p[2].x, p[1].y - p[2].y)};
}
