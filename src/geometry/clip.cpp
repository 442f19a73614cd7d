#include <algorithm>
#include <cmath>

#include "K/frame.h"
#include "K/geometry.h"
#include "scalar/zero_band.h"
#include "transform/near_plane.h"

namespace {

struct Point2 {
    double x, y;
};

struct Bounds {
    double left, top, right, bottom;
};

// Bitwise rather than short-circuit: which test fails depends on the data.
bool IsInsideClosed(const Bounds& r, const Point2& p) {
    return (r.left <= p.x) & (p.x <= r.right) & (r.top <= p.y) & (p.y <= r.bottom);
}

void ClampInto(const Bounds& r, Point2& p) {
    p.x = std::clamp(p.x, r.left, r.right);
    p.y = std::clamp(p.y, r.top, r.bottom);
}

// Strict comparisons throughout, so that a NaN bound or coordinate fails every test.
bool HasPositiveLength(double lo, double hi) {
    return lo < hi;
}

// The segment's bounding box must overlap the rectangle with positive area; a segment with a
// zero extent on either axis never passes. Infinite coordinates are refused as well, because
// the clip below would turn them into NaN.
bool MayCross(const Bounds& r, const Point2& a, const Point2& b) {
    if (!HasPositiveLength(r.left, r.right) || !HasPositiveLength(r.top, r.bottom)) return false;
    if (!(a.x < b.x || b.x < a.x) || !(a.y < b.y || b.y < a.y)) return false;
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
        return false;
    const double boxLeft = a.x < b.x ? a.x : b.x;
    const double boxRight = a.x < b.x ? b.x : a.x;
    const double boxTop = a.y < b.y ? a.y : b.y;
    const double boxBottom = a.y < b.y ? b.y : a.y;
    const double left = r.left > boxLeft ? r.left : boxLeft;
    const double right = r.right < boxRight ? r.right : boxRight;
    const double top = r.top > boxTop ? r.top : boxTop;
    const double bottom = r.bottom < boxBottom ? r.bottom : boxBottom;
    return HasPositiveLength(top, bottom) && HasPositiveLength(left, right);
}

// One pass of the clip on one axis: when the end's coordinate u lies beyond [lo, hi], it moves
// onto that bound and its other coordinate v along the line to the other end (ou, ov). Returns
// false when the segment is parallel to the bound: clipping stops there.
[[gnu::always_inline]] inline bool ClipAxis(double& u, double& v, double ou, double ov, double lo,
                                            double hi) {
    if (!(u < lo || u > hi)) return true;
    const double bound = u < lo ? lo : hi;
    const double span = u - ou;
    if (span == 0) return false;
    const double t = (u - bound) / span;
    u = bound;
    v = (ov - v) * t + v;
    return true;
}

// Moves `end` onto the edge lines it lies beyond, x first, then y on the result.
[[gnu::always_inline]] inline bool ClipEnd(const Bounds& r, Point2& end, const Point2& other) {
    return ClipAxis(end.x, end.y, other.x, other.y, r.left, r.right) &&
           ClipAxis(end.y, end.x, other.y, other.x, r.top, r.bottom);
}

double Length2(double x, double y) {
    return std::sqrt(x * x + y * y);
}

}  // namespace

K_API int32_t K_ClipLine2Rect(const double* rect, double* p0, double* p1, unsigned char* visible) {
    const Bounds r{rect[0], rect[1], rect[2], rect[3]};
    Point2 w0{p0[0], p0[1]};
    Point2 w1{p1[0], p1[1]};
    const bool outside0 = !IsInsideClosed(r, w0);
    const bool outside1 = !IsInsideClosed(r, w1);
    if (!outside0 && !outside1) {
        *visible = 1;
        return K_ErrNone;
    }
    if (!MayCross(r, w0, w1)) {
        *visible = 0;
        return K_ErrNone;
    }
    // The first end is clipped against the second as given, the second against the first as
    // clipped.
    bool seen = !outside0 || ClipEnd(r, w0, w1);
    if (seen && outside1) seen = ClipEnd(r, w1, w0);
    if (!IsInsideClosed(r, w0) && !IsInsideClosed(r, w1)) seen = false;
    // Coordinates near the largest double overflow on the way (inf - inf): no end to show.
    if (std::isnan(w0.x) || std::isnan(w0.y) || std::isnan(w1.x) || std::isnan(w1.y)) seen = false;
    // Exactly, an end that is not outside after the clip is on the rectangle and so is the other;
    // rounding alone leaves one outside, by an ulp of the coordinates, so it is brought in.
    if (seen) {
        ClampInto(r, w0);
        ClampInto(r, w1);
    }
    p0[0] = w0.x;
    p0[1] = w0.y;
    p1[0] = w1.x;
    p1[1] = w1.y;
    *visible = seen ? 1 : 0;
    return K_ErrNone;
}

K_API int32_t K_Clip3DLine(const double* p0, const double* p1, unsigned char* p0Clipped,
                           unsigned char* p1Clipped, double* clipped) {
    K::ClipToNearPlane(p0, p1, p0Clipped, p1Clipped, clipped);
    return K_ErrNone;
}

K_API int32_t K_PerpDistTo2DLine(const double* point, const double* a, const double* b,
                                 unsigned char* alongside, double* distance) {
    const double dx = b[0] - a[0];
    const double dy = b[1] - a[1];
    const double vx = point[0] - a[0];
    const double vy = point[1] - a[1];
    const double len = Length2(dx, dy);
    const double vlen = Length2(vx, vy);
    // A segment beyond 1e12 is taken as degenerate as well: its unit direction would lose the
    // precision the projection needs.
    if (!(len > K::kZeroBand) || 1.0 / len < K::kZeroBand) {
        *distance = vlen;
        if (alongside != nullptr) *alongside = 0;
        return K_ErrNone;
    }
    const double ux = dx / len;
    const double uy = dy / len;
    const double t = ux * vx + uy * vy;
    // Written as the positive test so that a NaN point is not alongside.
    const bool isAlongside = t >= 0 && !(vlen > len);
    *distance = Length2(vx - t * ux, vy - t * uy);
    if (alongside != nullptr) *alongside = isAlongside ? 1 : 0;
    return K_ErrNone;
}
