#include "frame/wide_forms.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if K_NEON_FORMS
#include <arm_neon.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "K/frame.h"
#include "K/geometry.h"
#include "K/transform.h"
#include "frame/bit_cast.h"
#include "frame/hot_code.h"
#include "geometry/point_in_poly.h"
#include "scalar/nearly_equal.h"
#include "scalar/zero_band.h"

namespace {

// Bitwise equality of the whole vertex: +0 and -0 differ, a NaN equals the same NaN.
bool SameBytes(const K_Vector2f& a, const K_Vector2f& b) {
    return K::BitCast<uint64_t>(a) == K::BitCast<uint64_t>(b);
}

bool SameBytes(const K_Vector2d& a, const K_Vector2d& b) {
    uint64_t u[2], v[2];
    std::memcpy(u, &a, sizeof u);
    std::memcpy(v, &b, sizeof v);
    return ((u[0] ^ v[0]) | (u[1] ^ v[1])) == 0;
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

// Whether the point lies farther from the line through a and b than the tolerance, by a margin
// that covers the rounding of K_PerpDistTo2DLine's distance, so that its alongside test cannot
// hold the point. From the same differences, |cross| / |d| is the exact distance to the line;
// the cross product and the squares are off by a few ulps of |d|·|v|, the library's distance by
// a few ulps of |v| and of itself, all far inside the margin of 1e-9 of the tolerance and of
// |v|. An infinity or NaN fails the comparison (unless the cross product alone overflows, which
// puts the point that far away), and a segment the library takes as degenerate (shorter than
// 1e-12 or longer than 1e12) has no alongside test to skip. A tolerance below 1e-100 is left to
// the full test: its squares would reach the subnormal range, where rounding is no longer
// relative. Above it the point lies at least the tolerance from either end (the caller tested
// that first), so every square here stays normal.
bool IsClearOfLine(const K_Vector2d& p, double reach0, const K_Vector2d& a, const K_Vector2d& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double vx = p.x - a.x, vy = p.y - a.y;
    const double cross = dx * vy - dy * vx;
    const double margin = reach0 + 1e-9 * (reach0 + (std::fabs(vx) + std::fabs(vy)));
    return reach0 >= 1e-100 && cross * cross > margin * margin * (dx * dx + dy * dy);
}

// The band test's answer, or the nonzero code of the distance function.
struct BandAnswer {
    int32_t code;
    bool inBand;
};

// Whether p lies in the tolerance band of the edge a-b: near an end, or alongside it within the
// tolerance. Out of line, so that the crossing test inlines into the scan and the scan's state
// stays in registers; the coordinates come by value, in registers too.
__attribute__((noinline)) BandAnswer IsInBand(K_Vector2d p, double tol2, double reach0,
                                              K_Vector2d a, K_Vector2d b) {
    const auto isNear = [&](const K_Vector2d& v) {
        const double dx = p.x - v.x;
        const double dy = p.y - v.y;
        return tol2 >= dx * dx + dy * dy;
    };
    if (isNear(a) || isNear(b)) return {K_ErrNone, true};
    if (IsClearOfLine(p, reach0, a, b)) return {K_ErrNone, false};
    unsigned char alongside = 0;
    double distance = 0.0;
    const int32_t code = K_PerpDistTo2DLine(&p.x, &a.x, &b.x, &alongside, &distance);
    if (code != K_ErrNone) return {code, false};
    return {K_ErrNone, alongside == 1 && tol2 >= distance * distance};
}

// The vertical line through the point crosses the edge a-b when a.x < px <= b.x or b.x < px <=
// a.x. As bits: 1 when x < px, 2 when px <= x, 0 when either is NaN; an edge is crossed when its
// ends' bits are 1 and 2.
unsigned SideOf(double x, double px) {
    return (x < px ? 1u : 0u) | (px <= x ? 2u : 0u);
}

// The crossing height of an edge that straddles the point's vertical, in the fixed order. True
// when it is near enough to the point's y for the point to be on the outline; otherwise counts
// a crossing above the point.
[[gnu::always_inline]] inline bool IsOnCrossing(double px, double py, const K_Vector2d& a,
                                                const K_Vector2d& b, uint32_t& crossings) {
    const double y = (px - b.x) / (a.x - b.x) * (a.y - b.y) + b.y;
    if (K::NearlyEqual(y, py)) return true;
    crossings += y > py ? 1 : 0;
    return false;
}

// Without a tolerance only the edges that straddle the point's vertical matter, and the answer
// (on an edge, else an odd count) does not depend on the order in which they are met. A repeated
// vertex makes a zero-length edge between equal x, which never straddles, so the raw pairs of
// neighbours serve as the kept edges; the caller has ruled out a polygon of one kept vertex.
bool IsInsideCrossings(const K_Vector2f& p, const K_Vector2f* poly, int32_t count) {
    const double px = p.x, py = p.y;
    uint32_t crossings = 0;
    K_Vector2d a = Widened(poly[count - 1]);
    unsigned sideA = SideOf(a.x, px);
    for (int32_t i = 0; i < count; ++i) {
        const K_Vector2d b = Widened(poly[i]);
        const unsigned sideB = SideOf(b.x, px);
        if ((sideA ^ sideB) == 3 && IsOnCrossing(px, py, a, b, crossings)) return true;
        a = b;
        sideA = sideB;
    }
    return (crossings & 1) != 0;
}

// Four vertices (a quad, a layer's corners): the scan unrolled, each vertex's side found once.
template <class T>
[[gnu::always_inline]] inline bool IsInsideFour(const K_Vector2d& p, const T* poly) {
    const double px = p.x, py = p.y;
    K_Vector2d v[4];
    unsigned side[4];
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        v[j] = Widened(poly[j]);
        side[j] = SideOf(v[j].x, px);
    }
    unsigned onEdge = 0, crossings = 0;
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        const int i = (j + 3) & 3;
        if ((side[i] ^ side[j]) != 3) continue;
        const double y = (px - v[j].x) / (v[i].x - v[j].x) * (v[i].y - v[j].y) + v[j].y;
        onEdge |= K::NearlyEqual(y, py) ? 1u : 0u;
        crossings += y > py ? 1u : 0u;
    }
    return (onEdge | (crossings & 1u)) != 0;
}

#if K_NEON_FORMS
// Eight vertices to one byte of a mask: each 64-bit comparison lane narrowed to a byte, weighted by
// its bit and summed across.
uint64_t MaskByte(uint64x2_t a, uint64x2_t b, uint64x2_t c, uint64x2_t d) {
    const uint32x4_t ab = vcombine_u32(vmovn_u64(a), vmovn_u64(b));
    const uint32x4_t cd = vcombine_u32(vmovn_u64(c), vmovn_u64(d));
    const uint8x8_t bytes = vmovn_u16(vcombine_u16(vmovn_u32(ab), vmovn_u32(cd)));
    const uint8x8_t weights = {1, 2, 4, 8, 16, 32, 64, 128};
    return vaddv_u8(vand_u8(bytes, weights));
}

// The sides of the block's vertices from 0, eight a step, as SideOf gives them (a NaN is on
// neither side); returns how many it did.
int32_t NeonSides(const K_Vector2d* block, int32_t n, double px, uint64_t& left, uint64_t& right) {
    const float64x2_t wide = vdupq_n_f64(px);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        float64x2_t x[4];
        for (int k = 0; k < 4; ++k)
            x[k] = vld2q_f64(&block[i + 2 * k].x).val[0];
        left |= MaskByte(vcltq_f64(x[0], wide), vcltq_f64(x[1], wide), vcltq_f64(x[2], wide),
                         vcltq_f64(x[3], wide))
                << i;
        right |= MaskByte(vcleq_f64(wide, x[0]), vcleq_f64(wide, x[1]), vcleq_f64(wide, x[2]),
                          vcleq_f64(wide, x[3]))
                 << i;
    }
    return i;
}
#endif

// The double form finds the straddling edges 64 vertices at a time: the sides of two vertices per
// comparison, as bit masks, then only the edges whose ends lie on opposite sides.
bool IsInsideCrossings(const K_Vector2d& p, const K_Vector2d* poly, int32_t count) {
    const double px = p.x, py = p.y;
#if defined(__SSE2__)
    const __m128d wide = _mm_set1_pd(px);
#endif
    uint32_t crossings = 0;
    // The sides of the vertex before the block's first: the last vertex, for the closing edge.
    const unsigned lastSide = SideOf(poly[count - 1].x, px);
    uint64_t leftBefore = lastSide & 1u;
    uint64_t rightBefore = lastSide >> 1;
    for (int32_t base = 0; base < count; base += 64) {
        const int32_t n = std::min(count - base, 64);
        const K_Vector2d* block = poly + base;
        uint64_t left = 0, right = 0;
        int32_t i = 0;
#if defined(__SSE2__)
        for (; i + 2 <= n; i += 2) {
            const __m128d x =
                _mm_unpacklo_pd(_mm_loadu_pd(&block[i].x), _mm_loadu_pd(&block[i + 1].x));
            left |= static_cast<uint64_t>(_mm_movemask_pd(_mm_cmplt_pd(x, wide))) << i;
            right |= static_cast<uint64_t>(_mm_movemask_pd(_mm_cmple_pd(wide, x))) << i;
        }
#elif K_NEON_FORMS
        if (K::UseNeon()) i = NeonSides(block, n, px, left, right);
#endif
        for (; i < n; ++i) {
            const unsigned side = SideOf(block[i].x, px);
            left |= static_cast<uint64_t>(side & 1u) << i;
            right |= static_cast<uint64_t>(side >> 1) << i;
        }
        // Bit k: the edge that ends at vertex base + k.
        uint64_t straddles =
            (left & ((right << 1) | rightBefore)) | (right & ((left << 1) | leftBefore));
        while (straddles != 0) {
            const int32_t k = std::countr_zero(straddles);
            straddles &= straddles - 1;
            const int32_t j = base + k;
            const K_Vector2d& a = poly[j == 0 ? count - 1 : j - 1];
            if (IsOnCrossing(px, py, a, poly[j], crossings)) return true;
        }
        leftBefore = (left >> (n - 1)) & 1u;
        rightBefore = (right >> (n - 1)) & 1u;
    }
    return (crossings & 1) != 0;
}

// Whether the point lies farther than the tolerance outside the edge's bounding box on one
// axis. Every point the band holds (alongside within the tolerance, or near an end) lies within
// the tolerance of that box, so the band test can be skipped; a margin of 1e-9 of the tolerance
// and of the edge's extent covers the rounding of the distances the band test computes. A NaN
// anywhere fails every comparison, so the band test then runs.
//
// Packed over (x, y): the same sums and comparisons, both axes at once. A bound below both ends
// is a bound below the smaller; a NaN in either end makes the extent and so every bound NaN,
// which fails the comparisons whatever the minimum and maximum pick.
#if defined(__SSE2__)
using PointLanes = __m128d;

PointLanes LoadLanes(const K_Vector2d& p) {
    return _mm_loadu_pd(&p.x);
}

[[gnu::always_inline]] inline bool IsBeyondReach(__m128d p, double reach0, const K_Vector2d& a,
                                                 const K_Vector2d& b) {
    const __m128d va = _mm_loadu_pd(&a.x);
    const __m128d vb = _mm_loadu_pd(&b.x);
    const __m128d span = _mm_andnot_pd(_mm_set1_pd(-0.0), _mm_sub_pd(vb, va));
    const double extent = _mm_cvtsd_f64(span) + _mm_cvtsd_f64(_mm_unpackhi_pd(span, span));
    const __m128d reach = _mm_set1_pd(reach0 + 1e-9 * (reach0 + extent));
    const __m128d below = _mm_cmplt_pd(_mm_add_pd(p, reach), _mm_min_pd(va, vb));
    const __m128d above = _mm_cmpgt_pd(_mm_sub_pd(p, reach), _mm_max_pd(va, vb));
    return _mm_movemask_pd(_mm_or_pd(below, above)) != 0;
}
#else
using PointLanes = K_Vector2d;

PointLanes LoadLanes(const K_Vector2d& p) {
    return p;
}

[[gnu::always_inline]] inline bool IsBeyondReach(const K_Vector2d& p, double reach0,
                                                 const K_Vector2d& a, const K_Vector2d& b) {
    const double extent = std::fabs(b.x - a.x) + std::fabs(b.y - a.y);
    const double reach = reach0 + 1e-9 * (reach0 + extent);
    const bool below = p.x + reach < std::min(a.x, b.x) || p.y + reach < std::min(a.y, b.y);
    const bool above = p.x - reach > std::max(a.x, b.x) || p.y - reach > std::max(a.y, b.y);
    return below || above;
}
#endif

// With a tolerance every kept edge, in order, first gets the band test (unless the point is
// clear of the edge's box) and then the crossing test. A vertex is kept unless its bytes equal
// those of the last one kept, which are those of its raw predecessor; the closing edge, from the
// last kept vertex to the first, always counts. The first edge that finds the point on the
// outline ends the scan.
template <class T>
int32_t IsInsideBand(const K_Vector2d& p, const T* poly, int32_t count, double tol2, bool& inside) {
    const double reach0 = std::sqrt(tol2);
    const PointLanes wide = LoadLanes(p);
    uint32_t crossings = 0;
    bool onEdge = false;
    // The last kept vertex; the double form reads the vertices in place, so that nothing is
    // copied to the stack for the out-of-line band test.
    const T* last = poly;
    unsigned sideA = SideOf(Widened(*last).x, p.x);
    for (int32_t i = 1; i <= count; ++i) {
        const bool closing = i == count;
        const T& end = poly[closing ? 0 : i];
        if (!closing && SameBytes(end, *last)) continue;
        const K_Vector2d& a = Widened(*last);
        const K_Vector2d& b = Widened(end);
        const unsigned sideB = SideOf(b.x, p.x);
        if (!IsBeyondReach(wide, reach0, a, b)) {
            const BandAnswer band = IsInBand(p, tol2, reach0, a, b);
            if (band.code != K_ErrNone) return band.code;
            onEdge = band.inBand;
        }
        if (!onEdge && (sideA ^ sideB) == 3) onEdge = IsOnCrossing(p.x, p.y, a, b, crossings);
        if (onEdge) {
            inside = true;
            return K_ErrNone;
        }
        last = &end;
        sideA = sideB;
    }
    inside = (crossings & 1) != 0;
    return K_ErrNone;
}

// Inlined into the quad's export, where the count and the tolerance are constants.
template <class T>
[[gnu::always_inline]] inline int32_t ScanPolygon(const T& point, const T* poly, int32_t count,
                                                  double tolerance, unsigned char* inside) {
    *inside = 0;
    if (count < 1) return K_ErrNone;
    const double tol2 = tolerance * tolerance;
    const T p = point;
    // Every vertex repeating the first leaves one kept vertex: the point test.
    int32_t distinct = 1;
    while (distinct < count && SameBytes(poly[distinct], poly[0]))
        ++distinct;
    if (distinct == count) {
        *inside = IsNearVertex(p, poly[0], tol2) ? 1 : 0;
        return K_ErrNone;
    }
    bool isInside = false;
    if (tol2 > 0) {
        const int32_t code = IsInsideBand(Widened(p), poly, count, tol2, isInside);
        if (code != K_ErrNone) return code;
    } else if (count == 4) {
        isInside = IsInsideFour(Widened(p), poly);
    } else {
        isInside = IsInsideCrossings(p, poly, count);
    }
    *inside = isInside ? 1 : 0;
    return K_ErrNone;
}

}  // namespace

namespace K {

// One plain function per point type: the line alignment is not kept for a template's instances.
K_HOT_CODE int32_t IsPointInPolygon(const K_Vector2f& point, const K_Vector2f* poly, int32_t count,
                                    double tolerance, unsigned char* inside) {
    return ScanPolygon(point, poly, count, tolerance, inside);
}

K_HOT_CODE int32_t IsPointInPolygon(const K_Vector2d& point, const K_Vector2d* poly, int32_t count,
                                    double tolerance, unsigned char* inside) {
    return ScanPolygon(point, poly, count, tolerance, inside);
}

}  // namespace K

template <class T>
int32_t K_IsFloatPointInConcavePoly(const T* point, const T* poly, int32_t count, double tolerance,
                                    unsigned char* inside) {
    return K::IsPointInPolygon(*point, poly, count, tolerance, inside);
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
    return ScanPolygon(p, corners, 4, 0.0, inside);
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
