#include <bit>
#include <cmath>
#include <cstring>

#include "K/frame.h"
#include "K/geometry.h"
#include "K/transform.h"
#include "scalar/nearly_equal.h"
#include "scalar/zero_band.h"

namespace {

// Bitwise equality of the whole vertex: +0 and -0 differ, a NaN equals the same NaN.
bool SameBytes(const K_Vector2f& a, const K_Vector2f& b) {
    return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y);
}

bool SameBytes(const K_Vector2d& a, const K_Vector2d& b) {
    return std::bit_cast<uint64_t>(a.x) == std::bit_cast<uint64_t>(b.x) &&
           std::bit_cast<uint64_t>(a.y) == std::bit_cast<uint64_t>(b.y);
}

K_Vector2d Widened(const K_Vector2f& v) {
    return {static_cast<double>(v.x), static_cast<double>(v.y)};
}

const K_Vector2d& Widened(const K_Vector2d& v) {
    return v;
}

// The squared distance in the vertex type's own precision: float differences, squares and sum
// round as floats before the comparison in double.
template <class T>
bool IsNearVertex(const T& p, const T& q, double tol2) {
    if (tol2 > 0) {
        const auto dx = p.x - q.x;
        const auto dy = p.y - q.y;
        return static_cast<double>(dx * dx + dy * dy) <= tol2;
    }
    return p.x == q.x && p.y == q.y;
}

// Whether p lies in the tolerance band of the edge a-b: alongside it within the tolerance, or
// near an end. Out of line, so that the crossing test inlines into the scan and the scan's state
// stays in registers.
__attribute__((noinline)) int32_t IsInBand(const K_Vector2d& p, double tol2, const K_Vector2d& a,
                                           const K_Vector2d& b, bool& inBand) {
    unsigned char alongside = 0;
    double distance = 0.0;
    const int32_t code = K_PerpDistTo2DLine(&p.x, &a.x, &b.x, &alongside, &distance);
    if (code != K_ErrNone) return code;
    const auto isNear = [&](const K_Vector2d& v) {
        const double dx = p.x - v.x;
        const double dy = p.y - v.y;
        return tol2 >= dx * dx + dy * dy;
    };
    inBand = (alongside == 1 && tol2 >= distance * distance) || isNear(a) || isNear(b);
    return K_ErrNone;
}

// The edge scan, fed one edge at a time in the order of the kept-vertex list, so that no list is
// ever built. The first edge that finds the point on the outline ends it.
class EdgeScan {
public:
    EdgeScan(const K_Vector2d& p, double tol2) : p_(p), tol2_(tol2), reach_(std::sqrt(tol2)) {}

    bool onEdge() const { return onEdge_; }
    bool isInside() const { return (crossings_ & 1) != 0 || onEdge_; }

    int32_t Visit(const K_Vector2d& a, const K_Vector2d& b) {
        if (tol2_ > 0 && !IsBeyondReach(a, b)) {
            bool inBand = false;
            const int32_t code = IsInBand(p_, tol2_, a, b, inBand);
            if (code != K_ErrNone) return code;
            if (inBand) {
                onEdge_ = true;
                return K_ErrNone;
            }
        }
        // Bitwise rather than short-circuit: the outcome is data-dependent, so a branch on each
        // comparison would mispredict.
        const bool straddles = ((a.x < p_.x) & (p_.x <= b.x)) | ((b.x < p_.x) & (p_.x <= a.x));
        if (!straddles) return K_ErrNone;
        const double y = (p_.x - b.x) / (a.x - b.x) * (a.y - b.y) + b.y;
        if (K::NearlyEqual(y, p_.y)) {
            onEdge_ = true;
        } else if (y > p_.y) {
            ++crossings_;
        }
        return K_ErrNone;
    }

private:
    // Whether the point lies farther than the tolerance outside the edge's bounding box on one
    // axis. Every point the band holds (alongside within the tolerance, or near an end) lies
    // within the tolerance of that box, so the band test can be skipped; a margin of 1e-9 of the
    // tolerance and of the edge's extent covers the rounding of the distances the band test
    // computes. A NaN anywhere fails every comparison, so the band test then runs as before.
    bool IsBeyondReach(const K_Vector2d& a, const K_Vector2d& b) const {
        const double extent = std::fabs(b.x - a.x) + std::fabs(b.y - a.y);
        const double reach = reach_ + 1e-9 * (reach_ + extent);
        const double left = p_.x + reach, right = p_.x - reach;
        const double top = p_.y + reach, bottom = p_.y - reach;
        return (left < a.x && left < b.x) | (right > a.x && right > b.x) |
               (top < a.y && top < b.y) | (bottom > a.y && bottom > b.y);
    }

    K_Vector2d p_;
    double tol2_;
    double reach_;
    uint32_t crossings_ = 0;
    bool onEdge_ = false;
};

// The flat quad calls this directly rather than through the exported instance, whose symbol a
// host may interpose.
template <class T>
int32_t IsInPolygon(const T* point, const T* poly, int32_t count, double tolerance,
                    unsigned char* inside) {
    *inside = 0;
    if (count < 1) return K_ErrNone;
    const double tol2 = tolerance * tolerance;
    const T p = *point;
    EdgeScan scan(Widened(p), tol2);
    // Edge j runs from the j-th kept vertex to the next; a vertex is kept unless its bytes equal
    // those of the last one kept.
    int32_t last = 0;
    bool hasEdge = false;
    for (int32_t i = 1; i < count && !scan.onEdge(); ++i) {
        if (SameBytes(poly[i], poly[last])) continue;
        hasEdge = true;
        const int32_t code = scan.Visit(Widened(poly[last]), Widened(poly[i]));
        if (code != K_ErrNone) return code;
        last = i;
    }
    if (!hasEdge) {
        *inside = IsNearVertex(p, poly[0], tol2) ? 1 : 0;
        return K_ErrNone;
    }
    if (!scan.onEdge()) {
        const int32_t code = scan.Visit(Widened(poly[last]), Widened(poly[0]));
        if (code != K_ErrNone) return code;
    }
    *inside = scan.isInside() ? 1 : 0;
    return K_ErrNone;
}

}  // namespace

template <class T>
int32_t K_IsFloatPointInConcavePoly(const T* point, const T* poly, int32_t count, double tolerance,
                                    unsigned char* inside) {
    return IsInPolygon(point, poly, count, tolerance, inside);
}

template K_CPP_API int32_t K_IsFloatPointInConcavePoly<K_Vector2f>(const K_Vector2f*,
                                                                   const K_Vector2f*, int32_t,
                                                                   double, unsigned char*);
template K_CPP_API int32_t K_IsFloatPointInConcavePoly<K_Vector2d>(const K_Vector2d*,
                                                                   const K_Vector2d*, int32_t,
                                                                   double, unsigned char*);

K_API int32_t K_IsFloatPointInQuad(const double* point, const double* quad, unsigned char* inside) {
    K_Vector2d p;
    K_Vector2d corners[4];
    std::memcpy(&p, point, sizeof p);
    std::memcpy(corners, quad, sizeof corners);
    return IsInPolygon(&p, corners, 4, 0.0, inside);
}

namespace {

struct Vec3 {
    double x, y, z;
};

// Scales v to unit length; false when its length is 1e-12 or less, or NaN.
bool Normalize(Vec3& v) {
    const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(len > K::kZeroBand)) return false;
    const double k = 1.0 / len;
    v = {v.x * k, v.y * k, v.z * k};
    return true;
}

}  // namespace

K_API int32_t K_IsQuadEdgeOn(const double* matrix, const double* quad, double tolerance,
                             unsigned char parallelView, unsigned char* edgeOn) {
    *edgeOn = 0;
    K_Matrix4 m;
    std::memcpy(&m, matrix, sizeof m);
    K_Vector4d mapped[4];
    for (int i = 0; i < 4; ++i)
        mapped[i] = {quad[3 * i], quad[3 * i + 1], quad[3 * i + 2], 1.0};
    const int32_t transformed = K_TransformVector4(&m, 4, mapped);
    if (transformed != K_ErrNone) return transformed;

    K_Vector3d corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = {mapped[i].x, mapped[i].y, mapped[i].z};
    K_PlaneEq plane;
    const int32_t code = K_GetPlaneEquation(corners, 4, &plane, nullptr);
    Vec3 normal{plane.a, plane.b, plane.c};
    Vec3 view{0.0, 0.0, 1.0};
    if (parallelView == 0) {
        view = {(corners[0].x + corners[1].x + corners[2].x + corners[3].x) * 0.25,
                (corners[0].y + corners[1].y + corners[2].y + corners[3].y) * 0.25,
                (corners[0].z + corners[1].z + corners[2].z + corners[3].z) * 0.25};
    }
    if (!Normalize(normal) || !Normalize(view)) return code;
    const double dot = view.x * normal.x + view.y * normal.y + view.z * normal.z;
    if (-tolerance < dot && dot < tolerance) *edgeOn = 1;
    return code;
}
