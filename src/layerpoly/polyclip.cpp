#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "K/layerpoly.h"
#include "scalar/zero_band.h"

namespace {

using Vertex = K_Vector4T<double>;
using Polygon = std::vector<Vertex>;

// A point counts as inside a clip edge only when it is clearly on the interior side; points on
// the line are outside. The margin is on the unnormalised cross product, not on a distance.
constexpr double kInsideMargin = -1e-6;

// The line a·x + b·y + c = 0 of the directed edge p→q, scaled so that its value at r is the cross
// product (q − p) × (r − p).
struct EdgeLine {
    double a;
    double b;
    double c;
};

EdgeLine LineOf(const Vertex& p, const Vertex& q) {
    const double dy = q.y - p.y;
    const double dx = q.x - p.x;
    return EdgeLine{-dy, dx, p.x * dy - p.y * dx};
}

double EdgeValue(const EdgeLine& line, double x, double y) {
    return (x * line.a + y * line.b) + line.c;
}

// Reversed when the centroid of the clip polygon is not strictly inside its first edge, so that
// the interior of a convex clip polygon is inside every edge.
bool RunsTheOtherWay(const Vertex* clip, size_t count) {
    double sumX = 0.0;
    double sumY = 0.0;
    for (size_t i = 0; i < count; ++i) {
        sumX += clip[i].x;
        sumY += clip[i].y;
    }
    const double n = static_cast<double>(count);
    const EdgeLine first = LineOf(clip[0], clip[1]);
    return !(EdgeValue(first, sumX / n, sumY / n) < kInsideMargin);
}

// Where the line through prev and cur (taken in that direction) meets the clip line. z and w are
// interpolated at the parameter t where the edge value along that line is 0, the place whose x
// and y the crossing gets. The two values differ (one is inside the margin, the other not), so
// t has a nonzero denominator. Inlined, so that the clipping loop keeps its values in registers
// across it.
[[gnu::always_inline]] inline Vertex Crossing(const Vertex& prev, double prevValue,
                                              const Vertex& cur, double curValue,
                                              const EdgeLine line) {
    const double dx = cur.x - prev.x;
    const double dy = cur.y - prev.y;
    const double c2 = prev.x * dy - prev.y * dx;
    const double det = (-dy) * line.b - dx * line.a;
    const double nx = line.b * c2 - dx * line.c;
    const double ny = line.a * c2 - (-dy) * line.c;
    const double t = prevValue / (prevValue - curValue);
    Vertex crossing(nx, ny, prev.z + (cur.z - prev.z) * t, prev.w + (cur.w - prev.w) * t);
    if (!K::IsInsideZeroBand(det)) {
        const double r = 1.0 / det;
        crossing.x = -(nx * r);
        crossing.y = ny * r;
    }
    return crossing;
}

// Vertices of a working polygon: storage that is written without being cleared first.
struct Buffer {
    std::unique_ptr<Vertex[]> data;
    size_t capacity = 0;

    explicit Buffer(size_t n) : data(new Vertex[n]), capacity(n) {}

    // Room for n vertices, the first `keep` kept. Rare, so kept out of the clipping loop.
    [[gnu::noinline]] void Grow(size_t n, size_t keep) {
        const size_t grown = std::max(n, capacity + capacity / 2);
        std::unique_ptr<Vertex[]> more(new Vertex[grown]);
        std::copy(data.get(), data.get() + keep, more.get());
        data = std::move(more);
        capacity = grown;
    }
};

// The part of in[0, n) inside the edge line, written to `out`; returns its vertex count. Every
// vertex is copied to the next free place, which only an inside vertex then keeps, so that the
// only branch that depends on the data is taken at the crossings. The line is taken by value:
// held in registers, it is not read again after each store. Not inlined into the walk over the
// clip edges, whose values would take the registers of this loop.
[[gnu::noinline]] size_t ClipToHalfPlane(const Vertex* in, size_t n, const EdgeLine line,
                                         Buffer& out) {
    if (n < 3) return 0;
    // Until a crossing, no more vertices are written than read; each crossing adds one.
    size_t room = n;
    if (room > out.capacity) out.Grow(room, 0);
    Vertex* kept = out.data.get();
    size_t k = 0;
    size_t prev = n - 1;
    double prevValue = EdgeValue(line, in[prev].x, in[prev].y);
    bool prevInside = prevValue < kInsideMargin;
    for (size_t i = 0; i < n; ++i) {
        const double curValue = EdgeValue(line, in[i].x, in[i].y);
        const bool curInside = curValue < kInsideMargin;
        if (curInside != prevInside) {
            if (++room > out.capacity) {
                out.Grow(room, k);
                kept = out.data.get();
            }
            // The vertex that is not inside may still lie on the inner side, within the margin:
            // the two lines then meet beyond it, as far out as the two values are close. It
            // counts as on the clip line, so it stands in for the crossing itself.
            const Vertex& outer = curInside ? in[prev] : in[i];
            const double outerValue = curInside ? prevValue : curValue;
            kept[k++] =
                outerValue <= 0.0 ? outer : Crossing(in[prev], prevValue, in[i], curValue, line);
        }
        kept[k] = in[i];
        k += curInside;
        prev = i;
        prevValue = curValue;
        prevInside = curInside;
    }
    return k;
}

}  // namespace

void K_PolyPolyClip2D(const Polygon* clip, const Polygon* subject, Polygon* result) {
    // Fewer than three vertices bound no region: none or one has no edge to orient by, and the
    // two edges of two vertices face each other.
    const size_t edges = clip->size();
    if (edges < 3) {
        result->clear();
        return;
    }
    // The inputs are only read, and *result is written last: it may be either of them.
    const Vertex* c = clip->data();
    const bool reversed = RunsTheOtherWay(c, edges);
    // A convex subject gains at most one vertex per clip edge, and a pass makes room for its
    // two crossings before it counts the vertices it drops: sized for that, neither working
    // buffer grows while a convex subject is clipped.
    const size_t room = subject->size() + edges + 1;
    Buffer one(room), other(room);
    const Vertex* current = subject->data();
    size_t count = subject->size();
    for (size_t e = 0; e < edges; ++e) {
        // Edge e runs from the vertex before the e-th to the e-th, in the oriented order; the
        // first is the closing edge.
        const Vertex& p = reversed ? c[(edges - e) % edges] : c[(e + edges - 1) % edges];
        const Vertex& q = reversed ? c[edges - 1 - e] : c[e];
        Buffer& out = current == one.data.get() ? other : one;
        count = ClipToHalfPlane(current, count, LineOf(p, q), out);
        current = out.data.get();
    }
    result->assign(current, current + count);
}

double K_SignedPolygonArea2D(const K_Vector2d* points, int32_t count) {
    if (count < 3) return 0.0;
    const ptrdiff_t n = count;
    const K_Vector2d& p0 = points[0];
    double sum = 0.0;
    // Quadrilaterals p0, p(2k−1), p(2k), p(2k+1): twice their area is the cross product of the
    // diagonals.
    for (ptrdiff_t k = 1; k <= n / 2 - 1; ++k) {
        const K_Vector2d& a = points[2 * k - 1];
        const K_Vector2d& b = points[2 * k];
        const K_Vector2d& c = points[2 * k + 1];
        sum += (c.y - a.y) * (b.x - p0.x) - (b.y - p0.y) * (c.x - a.x);
    }
    if (n % 2 != 0) {
        const K_Vector2d& a = points[n - 2];
        const K_Vector2d& b = points[n - 1];
        sum += (b.y - a.y) * (a.x - p0.x) - (a.y - p0.y) * (b.x - a.x);
    }
    return sum * 0.5;
}
