#include <cmath>

#include "K/frame.h"
#include "K/geometry.h"
#include "K/matrix.h"
#include "frame/sites.h"
#include "scalar/zero_band.h"

namespace {

// The double nearest pi/2; its cosine is 6.123233995736766e-17, not 0.
constexpr double kHalfPi = 1.5707963267948966;

struct Vec3 {
    double x, y, z;
};

Vec3 Scale(const Vec3& v, double k) {
    return {v.x * k, v.y * k, v.z * k};
}

// Summed y first: the order fixes the last bit of every unit vector built from it.
double LengthYXZ(const Vec3& v) {
    return std::sqrt(v.y * v.y + v.x * v.x + v.z * v.z);
}

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Scaled by the reciprocal of a nonzero length; a zero length leaves the vector as it is.
Vec3 NormalizedUnlessZero(const Vec3& v, double len) {
    return len != 0 ? Scale(v, 1.0 / len) : v;
}

}  // namespace

K_API int32_t K_GetPlaneEquation(const K_Vector3d* points, int32_t count, K_PlaneEq* plane,
                                 K_Vector3d* centroid) {
    Vec3 n{0.0, 0.0, 0.0};
    Vec3 sum{0.0, 0.0, 0.0};
    for (int32_t i = 0; i < count; ++i) {
        const K_Vector3d& p = points[i];
        const K_Vector3d& q = points[i + 1 == count ? 0 : i + 1];
        n.x = n.x + (p.y - q.y) * (p.z + q.z);
        n.y = n.y + (p.z - q.z) * (p.x + q.x);
        n.z = n.z + (p.x - q.x) * (p.y + q.y);
        sum.x = sum.x + p.x;
        sum.y = sum.y + p.y;
        sum.z = sum.z + p.z;
    }
    const double len = LengthYXZ(n);
    if (len > K::kZeroBand) n = Scale(n, 1.0 / len);
    // 1.0 / 0 is infinite, so a count below 1 gives 0 × infinity: a NaN centroid.
    const Vec3 c = Scale(sum, 1.0 / (count > 0 ? count : 0));
    plane->a = n.x;
    plane->b = n.y;
    plane->c = n.z;
    plane->d = -((c.y * n.y + c.x * n.x) + c.z * n.z);
    if (centroid != nullptr) {
        centroid->x = c.x;
        centroid->y = c.y;
        centroid->z = c.z;
    }
    return K_ErrNone;
}

K_API int32_t K_GetPlaneEquation2(const double* point, const double* normal, K_PlaneEq* plane) {
    const Vec3 p{point[0], point[1], point[2]};
    const Vec3 n{normal[0], normal[1], normal[2]};
    plane->a = n.x;
    plane->b = n.y;
    plane->c = n.z;
    plane->d = -((p.y * n.y + p.x * n.x) + p.z * n.z);
    return K_ErrNone;
}

K_API int32_t K_RayIntersectPlane(const K_PlaneEq* plane, unsigned char forwardOnly,
                                  const double* ray, double* where, unsigned char* behind,
                                  unsigned char* hit) {
    const K_PlaneEq e = *plane;
    const Vec3 o{ray[0], ray[1], ray[2]};
    const Vec3 d{ray[4], ray[5], ray[6]};
    const double denom = (e.a * d.x + e.b * d.y) + e.c * d.z;
    double t = 0.0;
    bool isHit = false;
    if (!K::IsInsideZeroBand(denom)) {
        t = -(((e.a * o.x + e.d) + e.b * o.y) + e.c * o.z) / denom;
        // A NaN or infinite t names no point of the plane: reporting it as a hit would hand the
        // caller a NaN or infinite intersection as a success.
        isHit = std::isfinite(t) && (forwardOnly == 0 || t > 0);
    }
    where[0] = o.x + t * d.x;
    where[1] = o.y + t * d.y;
    where[2] = o.z + t * d.z;
    if (behind != nullptr) *behind = t < 0 ? 1 : 0;
    if (hit != nullptr) {
        *hit = isHit ? 1 : 0;
        return K_ErrNone;
    }
    if (!isHit) return Kp_ReportErr(K::kSiteRayIntersectPlane, K_ErrCannotIntersectPlane, 0);
    return K_ErrNone;
}

K_CPP_API K_Matrix4 K_LookAtMatrix(const K_Vector3d& eye, const K_Vector3d& target,
                                   const K_Vector3d& up) {
    const Vec3 toTarget{-(eye.x - target.x), -(eye.y - target.y), -(eye.z - target.z)};
    const double flen = LengthYXZ(toTarget);
    const Vec3 f = NormalizedUnlessZero(toTarget, flen);
    const Vec3 u0{up.x, up.y, up.z};
    const Vec3 side = Cross(u0, f);
    const Vec3 upward = Cross(f, side);
    const double slen = LengthYXZ(side);
    const double ulen = LengthYXZ(upward);
    const Vec3 s = NormalizedUnlessZero(side, slen);
    const Vec3 u = NormalizedUnlessZero(upward, ulen);

    K_Matrix4 m;
    K_IdentityMatrix4(&m);
    if (ulen == 0 && slen == 0) {
        // Looking along `up`: no side direction exists, so the view is tipped a quarter turn
        // about x, toward the side f.y points away from. The axis is a unit vector: no failure.
        if (flen != 0) K_RotateMatrix4(1.0, 0.0, 0.0, f.y < 0 ? kHalfPi : -kHalfPi, &m);
        return m;
    }
    const Vec3 rows[3] = {s, u, f};
    for (int r = 0; r < 3; ++r) {
        m.m[r][0] = rows[r].x;
        m.m[r][1] = rows[r].y;
        m.m[r][2] = rows[r].z;
    }
    return m;
}
