// The floor of the point-in-polygon workloads, shared by the geometry and layer benchmarks.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "K/records.h"

namespace kbench {

// The floor: only the work the library's rules require, inlined. A polygon whose vertices all
// repeat the first is the point test. Otherwise each edge between neighbours counts (a repeat
// makes a zero-length edge, which never straddles and whose band holds only what its
// neighbours' ends hold, so the kept-vertex list needs no building); with a tolerance, the band
// test first (the distance to the line with its alongside flag, in the order of
// K_PerpDistTo2DLine, and the squared distances to both ends), skipped where the point is clear
// of the edge's box by the tolerance plus a 1e-9 margin for rounding, the distance to the line
// skipped where the cross product shows the point clear of it; then the straddle test,
// the crossing height in the fixed order, and its near-equality with the point's y.
inline bool nearlyEqualFloor(double a, double b) {
    const double magnitude = std::max(std::fabs(a), std::fabs(b));
    const double relative = magnitude * 1e-12;
    const double bound = relative > 563 * 0x1p-49 ? relative : 563 * 0x1p-49;
    return bound > std::fabs(a - b);
}

inline bool sameVertexBytes(const K_Vector2d& a, const K_Vector2d& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The box test on both axes at once; a NaN end makes the reach NaN and fails it.
[[gnu::always_inline]] inline bool clearOfBoxFloor(__m128d vp, double reach0, const K_Vector2d& a,
                                                   const K_Vector2d& b) {
    const __m128d va = _mm_loadu_pd(&a.x), vb = _mm_loadu_pd(&b.x);
    const __m128d span = _mm_andnot_pd(_mm_set1_pd(-0.0), _mm_sub_pd(vb, va));
    const double extent = _mm_cvtsd_f64(span) + _mm_cvtsd_f64(_mm_unpackhi_pd(span, span));
    const __m128d reach = _mm_set1_pd(reach0 + 1e-9 * (reach0 + extent));
    return _mm_movemask_pd(_mm_or_pd(_mm_cmplt_pd(_mm_add_pd(vp, reach), _mm_min_pd(va, vb)),
                                     _mm_cmpgt_pd(_mm_sub_pd(vp, reach), _mm_max_pd(va, vb)))) != 0;
}

// Out of line: only the edges whose box the point is near get here.
__attribute__((noinline)) inline bool inBandFloor(const K_Vector2d& p, double tol2, double reach0,
                                                  const K_Vector2d& a, const K_Vector2d& b) {
    const auto isNear = [&](const K_Vector2d& v) {
        const double ex = p.x - v.x, ey = p.y - v.y;
        return tol2 >= ex * ex + ey * ey;
    };
    if (isNear(a) || isNear(b)) return true;
    // Clear of the line by more than the tolerance plus a 1e-9 margin for rounding: the
    // alongside test cannot hold the point.
    const double dx = b.x - a.x, dy = b.y - a.y, vx = p.x - a.x, vy = p.y - a.y;
    const double cross = dx * vy - dy * vx;
    const double margin = reach0 + 1e-9 * (reach0 + (std::fabs(vx) + std::fabs(vy)));
    if (reach0 >= 1e-100 && cross * cross > margin * margin * (dx * dx + dy * dy)) return false;
    const double len = std::sqrt(dx * dx + dy * dy), vlen = std::sqrt(vx * vx + vy * vy);
    if (!(len > 1e-12) || 1.0 / len < 1e-12) return false;
    const double ux = dx / len, uy = dy / len;
    const double t = ux * vx + uy * vy;
    const double ex = vx - t * ux, ey = vy - t * uy;
    const double distance = std::sqrt(ex * ex + ey * ey);
    return t >= 0 && !(vlen > len) && tol2 >= distance * distance;
}

inline bool pointInPolyFloor(const K_Vector2d& p, const K_Vector2d* poly, size_t n,
                             double tolerance) {
    const double tol2 = tolerance * tolerance;
    size_t distinct = 1;
    while (distinct < n && sameVertexBytes(poly[distinct], poly[0]))
        ++distinct;
    if (distinct == n) {
        if (tol2 > 0)
            return (p.x - poly[0].x) * (p.x - poly[0].x) + (p.y - poly[0].y) * (p.y - poly[0].y) <=
                   tol2;
        return p.x == poly[0].x && p.y == poly[0].y;
    }
    unsigned onEdge = 0, crossings = 0;
    if (n == 4 && !(tol2 > 0)) {
        // A quad without a tolerance: the four edges unrolled, each vertex's side found once.
        bool left[4], right[4];
#pragma GCC unroll 4
        for (size_t i = 0; i < 4; ++i) {
            left[i] = poly[i].x < p.x;
            right[i] = p.x <= poly[i].x;
        }
#pragma GCC unroll 4
        for (size_t i = 0; i < 4; ++i) {
            const size_t h = (i + 3) & 3;
            const K_Vector2d& a = poly[h];
            const K_Vector2d& b = poly[i];
            if ((left[h] & right[i]) | (left[i] & right[h])) {
                const double y = (p.x - b.x) / (a.x - b.x) * (a.y - b.y) + b.y;
                onEdge |= nearlyEqualFloor(y, p.y) ? 1u : 0u;
                crossings += y > p.y ? 1u : 0u;
            }
        }
        return (onEdge | (crossings & 1u)) != 0;
    }
    const double reach0 = std::sqrt(tol2);
    const __m128d vp = _mm_loadu_pd(&p.x);
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const K_Vector2d& a = poly[j];
        const K_Vector2d& b = poly[i];
        if (tol2 > 0 && !clearOfBoxFloor(vp, reach0, a, b) && inBandFloor(p, tol2, reach0, a, b))
            return true;
        if (((a.x < p.x) & (p.x <= b.x)) | ((b.x < p.x) & (p.x <= a.x))) {
            const double y = (p.x - b.x) / (a.x - b.x) * (a.y - b.y) + b.y;
            onEdge |= nearlyEqualFloor(y, p.y) ? 1u : 0u;
            crossings += y > p.y ? 1u : 0u;
        }
    }
    return (onEdge | (crossings & 1u)) != 0;
}

}  // namespace kbench
