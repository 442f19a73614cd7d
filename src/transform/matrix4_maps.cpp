// The K_Matrix4 members that map points: the typed face of the point maps.
#include "K/matrix.h"
#include "K/transform.h"
#include "frame/chosen_form.h"
#include "frame/typed_face.h"
#include "matrix/homogeneous.h"
#include "transform/points_wide.h"

namespace {

using K::ThrowIfError;

// Two points per SSE2 register (baseline x86-64) in the fast divides, four per step; each lane
// does the scalar arithmetic exactly.
typedef double Lanes2 __attribute__((vector_size(16)));

// The unchecked divides from point `i` on; four points a step, two per lane pair.
void DividesFastFrom(const K_Matrix4& matrix, int32_t count, K_Vector4T<double>* points,
                     int32_t i) {
    // Each lane forms four-term sums in the order x, y, z, w, then takes one reciprocal of w' and
    // multiplies by it.
    const auto& m = matrix.m;
    for (; count - i >= 4; i += 4) {
        for (K_Vector4T<double>* p = points + i; p != points + i + 4; p += 2) {
            const Lanes2 x = {p[0].x, p[1].x}, y = {p[0].y, p[1].y};
            const Lanes2 z = {p[0].z, p[1].z}, w = {p[0].w, p[1].w};
            const Lanes2 nx = x * m[0][0] + y * m[1][0] + z * m[2][0] + w * m[3][0];
            const Lanes2 ny = x * m[0][1] + y * m[1][1] + z * m[2][1] + w * m[3][1];
            const Lanes2 nz = x * m[0][2] + y * m[1][2] + z * m[2][2] + w * m[3][2];
            const Lanes2 nw = x * m[0][3] + y * m[1][3] + z * m[2][3] + w * m[3][3];
            // Multiplying by 1/w' can differ in the last bit from dividing by w'. A w' of zero
            // gives an infinite reciprocal and infinite or NaN components.
            const Lanes2 r = 1.0 / nw;
            const Lanes2 dx = nx * r, dy = ny * r, dz = nz * r;
            p[0] = K_Vector4T<double>(dx[0], dy[0], dz[0], 1.0);
            p[1] = K_Vector4T<double>(dx[1], dy[1], dz[1], 1.0);
        }
    }
    // Whatever is left after the last full step of four is handled one point at a time.
    for (; i < count; ++i)
        matrix.TransformPointAndDivideFast(points + i);
}

using DividesFast =
    K::ChosenPointLoop<K_Matrix4, K_Vector4T<double>, K::DivideVector4Wide, DividesFastFrom>;

}  // namespace

K_CPP_API void K_Matrix4::TransformPoint(K_Vector3T<double>* point) const {
    // The point is lifted with w = 1 and w' is dropped without a divide, so any perspective
    // entries only affect the discarded w'.
    const K_Vector4T<double> q = K::Matrix4TimesPoint(*this, point->x, point->y, point->z, 1.0);
    *point = K_Vector3T<double>(q.x, q.y, q.z);
}

K_CPP_API void K_Matrix4::TransformPoint(K_Vector4T<double>* point) const {
    // Gives the full product with w' stored and no divide.
    ThrowIfError(K_TransformVector4NoDivide(this, 1, point));
}

// This goes through the 4-component checked divide and writes x, y, z back only after that call
// returns.
K_CPP_API void K_Matrix4::TransformPointAndDivide(K_Vector3T<double>* point) const {
    K_Vector4T<double> h(*point);
    TransformPointAndDivide(&h);
    *point = K_Vector3T<double>(h.x, h.y, h.z);
}

K_CPP_API void K_Matrix4::TransformPointAndDivide(K_Vector4T<double>* point) const {
    // A failed divide is reported under the single-point site.
    if (!K::DivideByWChecked(*this, point))
        ThrowIfError(K::ReportHomogeneousWZero(K::kSiteMatrix4PointDivide));
}

K_CPP_API void K_Matrix4::TransformPointAndDivideFast(K_Vector4T<double>* point) const {
    *point = K::DividedByW(K::Matrix4TimesPoint(*this, point->x, point->y, point->z, point->w));
}

K_CPP_API void K_Matrix4::TransformPoints(int32_t count, K_Vector3T<double>* points) const {
    // Points are mapped one at a time through the single-point form, so each gets w = 1 and no
    // divide.
    for (int32_t i = 0; i < count; ++i)
        TransformPoint(points + i);
}

K_CPP_API void K_Matrix4::TransformPoints(int32_t count, K_Vector4T<double>* points) const {
    ThrowIfError(K_TransformVector4NoDivide(this, count, points));
}

K_CPP_API void K_Matrix4::TransformPointsAndDivide(int32_t count,
                                                   K_Vector3T<double>* points) const {
    // Each failure is reported under kSiteMatrix4PointDivide, the single-point site.
    for (int32_t i = 0; i < count; ++i)
        TransformPointAndDivide(points + i);
}

K_CPP_API void K_Matrix4::TransformPointsAndDivide(int32_t count,
                                                   K_Vector4T<double>* points) const {
    for (int32_t i = 0; i < count; ++i) {
        // A point that fails the checked divide is reported, while the points before it are
        // already divided.
        if (!K::DivideByWChecked(*this, points + i))
            ThrowIfError(K::ReportHomogeneousWZero(K::kSiteMatrix4PointsDivide));
    }
}

K_CPP_API void K_Matrix4::TransformPointsAndDivideFast(int32_t count,
                                                       K_Vector4T<double>* points) const {
    // K::ChosenPointLoop chooses between the wide kernel and DividesFastFrom.
    DividesFast::Call(*this, count, points);
}
