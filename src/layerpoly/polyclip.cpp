#include <algorithm>
#include <cstddef>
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

// Orients the clip polygon so that the interior of a convex one is inside every edge: reversed
// when its centroid is not strictly inside the first edge.
void Orient(Polygon& clip) {
    double sumX = 0.0;
    double sumY = 0.0;
    for (const Vertex& v : clip) {
        sumX += v.x;
        sumY += v.y;
    }
    const double n = static_cast<double>(clip.size());
    const EdgeLine first = LineOf(clip[0], clip[1]);
    if (!(EdgeValue(first, sumX / n, sumY / n) < kInsideMargin)) {
        std::reverse(clip.begin(), clip.end());
    }
}

// Where the line through prev and cur (taken in that direction) meets the clip line. z and w are
// interpolated at the parameter t where the edge value along that line is 0, the place whose x
// and y the crossing gets. The two values differ (one is inside the margin, the other not), so
// t has a nonzero denominator.
Vertex Crossing(const Vertex& prev, double prevValue, const Vertex& cur, double curValue,
                const EdgeLine& line) {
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

// The part of `subject` inside the edge line, appended to `kept` (which the caller empties).
void ClipToHalfPlane(const Polygon& subject, const EdgeLine& line, Polygon& kept) {
    if (subject.size() < 3) return;
    const Vertex* prev = &subject.back();
    double prevValue = EdgeValue(line, prev->x, prev->y);
    for (const Vertex& cur : subject) {
        const double curValue = EdgeValue(line, cur.x, cur.y);
        const bool prevInside = prevValue < kInsideMargin;
        const bool curInside = curValue < kInsideMargin;
        if (curInside != prevInside) {
            // The vertex that is not inside may still lie on the inner side, within the margin:
            // the two lines then meet beyond it, as far out as the two values are close. It
            // counts as on the clip line, so it stands in for the crossing itself.
            const Vertex& out = curInside ? *prev : cur;
            const double outValue = curInside ? prevValue : curValue;
            kept.push_back(outValue <= 0.0 ? out : Crossing(*prev, prevValue, cur, curValue, line));
        }
        if (curInside) kept.push_back(cur);
        prev = &cur;
        prevValue = curValue;
    }
}

}  // namespace

void K_PolyPolyClip2D(const Polygon* clip, const Polygon* subject, Polygon* result) {
    // Fewer than three vertices bound no region: none or one has no edge to orient by, and the
    // two edges of two vertices face each other.
    if (clip->size() < 3) {
        result->clear();
        return;
    }
    Polygon edges(*clip);
    Polygon kept;
    // A convex subject gains at most one vertex per clip edge; sized for that, neither working
    // buffer grows while the edges are walked.
    kept.reserve(subject->size() + edges.size());
    Polygon current;
    current.reserve(subject->size() + edges.size());
    current.assign(subject->begin(), subject->end());
    Orient(edges);

    const Vertex* p = &edges.back();
    for (const Vertex& q : edges) {
        kept.clear();
        ClipToHalfPlane(current, LineOf(*p, q), kept);
        std::swap(current, kept);
        p = &q;
    }
    *result = std::move(current);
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
