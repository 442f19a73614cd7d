#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "K/geometry.h"

namespace {

// The grid has 2^29 steps per axis, so grid differences stay within ±2^29, their products within
// 2^58 and a cross product of two of them within 2^59: every turn test is exact in int64_t.
constexpr int32_t kGridSteps = 1 << 29;
constexpr double kStepsPerExtent = 0x1p-29;

template <class Point>
double X(const Point& p) {
    return static_cast<double>(p.x);
}

template <class Point>
double Y(const Point& p) {
    return static_cast<double>(p.y);
}

template <class Point>
bool IsFinite(const Point& p) {
    return std::isfinite(X(p)) && std::isfinite(Y(p));
}

// One axis of the grid across [min, max] of the finite points.
class GridAxis {
public:
    GridAxis(double min, double max) : min_(min), max_(max) {
        // A box wider than the largest double has an infinite extent; halved, every coordinate
        // and the extent are finite, and halving changes no bit of coordinates that large.
        scale_ = std::isfinite(max - min) ? 1.0 : 0.5;
        origin_ = min * scale_;
        step_ = (max * scale_ - origin_) * kStepsPerExtent;
    }

    // The truncation of (v - min) / step + 0.5. That lies in [0, 2^29] whenever the step is a
    // normal number; the clamp catches the excess of a subnormal step before the conversion.
    // Nondecreasing in v: every step rounds monotonically.
    int32_t Snap(double v) const {
        if (!(step_ > 0)) return 0;
        const double q = (v * scale_ - origin_) / step_ + 0.5;
        if (!(q < kGridSteps)) return kGridSteps;
        if (!(q >= 0)) return 0;
        return static_cast<int32_t>(q);
    }

    double Place(int32_t g) const {
        const double v = g * step_ + origin_;
        if (scale_ == 1.0) return v;
        return std::clamp(v / scale_, min_, max_);
    }

    // A coordinate from which on every value snaps to g or above; NaN, which no coordinate
    // reaches, when none is found next to g's own place.
    double LowestAtOrAbove(int32_t g) const {
        for (int32_t k = g; k <= g + 2 && k <= kGridSteps; ++k) {
            const double v = Place(k);
            if (Snap(v) >= g) return v;
        }
        return NAN;
    }

    // A coordinate up to which every value snaps to g or below; NaN when none is found.
    double HighestAtOrBelow(int32_t g) const {
        for (int32_t k = g; k >= g - 2 && k >= 0; --k) {
            const double v = Place(k);
            if (Snap(v) <= g) return v;
        }
        return NAN;
    }

private:
    double min_, max_;
    double scale_;
    double origin_;
    double step_;
};

// A grid point with the position of its input point in the range. The key gy·2^32 + gx orders
// points by y, then x.
struct GridPoint {
    uint64_t key;
    size_t source;

    int64_t X() const { return static_cast<int64_t>(key & 0xffffffffu); }
    int64_t Y() const { return static_cast<int64_t>(key >> 32); }
};

uint64_t KeyOf(int32_t gx, int32_t gy) {
    return uint64_t{static_cast<uint32_t>(gy)} << 32 | static_cast<uint32_t>(gx);
}

int64_t Cross(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    return ax * by - ay * bx;
}

// (b - a) × (c - b): positive for a left turn with y upward.
int64_t Turn(const GridPoint& a, const GridPoint& b, const GridPoint& c) {
    return Cross(b.X() - a.X(), b.Y() - a.Y(), c.X() - b.X(), c.Y() - b.Y());
}

bool ByKeyThenSource(const GridPoint& a, const GridPoint& b) {
    return a.key != b.key ? a.key < b.key : a.source < b.source;
}

// Sorts points[0, n) by key, equal keys in ascending source; `spare` holds n points too and
// the two may trade places. The points arrive in ascending source, so a stable sort by key
// suffices: least significant digit first, 10 bits at a time (x and y have 30 bits each),
// skipping digits that all points share. Short lists are compared.
void SortByKey(std::unique_ptr<GridPoint[]>& points, std::unique_ptr<GridPoint[]>& spare,
               size_t n) {
    constexpr size_t kCompareBelow = 256;
    if (n < kCompareBelow) {
        std::sort(points.get(), points.get() + n, ByKeyThenSource);
        return;
    }
    constexpr int kShifts[] = {0, 10, 20, 32, 42, 52};
    constexpr size_t kDigits = std::size(kShifts);
    constexpr size_t kBuckets = 1024;
    std::vector<size_t> counts(kDigits * kBuckets);
    for (size_t i = 0; i < n; ++i) {
        const uint64_t key = points[i].key;
        for (size_t d = 0; d < kDigits; ++d)
            ++counts[d * kBuckets + (key >> kShifts[d] & (kBuckets - 1))];
    }
    for (size_t d = 0; d < kDigits; ++d) {
        size_t* const count = &counts[d * kBuckets];
        if (count[points[0].key >> kShifts[d] & (kBuckets - 1)] == n) continue;
        size_t start = 0;
        for (size_t b = 0; b < kBuckets; ++b) {
            const size_t c = count[b];
            count[b] = start;
            start += c;
        }
        for (size_t i = 0; i < n; ++i) {
            const GridPoint p = points[i];
            spare[count[p.key >> kShifts[d] & (kBuckets - 1)]++] = p;
        }
        points.swap(spare);
    }
}

// The hull of sorted[0, n) (n ≥ 2, sorted by key, then source) by the monotone chain, written to
// chain[0, n] and its vertex count returned: the strictly convex vertices counterclockwise from
// the lowest, then leftmost point, each the earliest point on its grid position. Points on one
// line give the two ends; identical points give the first two. Repeated positions are squeezed
// out of `sorted` on the way.
size_t ChainOf(GridPoint* sorted, size_t n, GridPoint* chain) {
    if (sorted[0].key == sorted[n - 1].key) {
        chain[0] = sorted[0];
        chain[1] = sorted[1];
        return 2;
    }
    size_t m = 1;
    for (size_t i = 1; i < n; ++i) {
        if (sorted[i].key != sorted[m - 1].key) sorted[m++] = sorted[i];
    }
    // At most every point once, and the first again at the end: m + 1 ≤ n + 1.
    size_t top = 0;
    for (size_t i = 0; i < m; ++i) {
        while (top >= 2 && Turn(chain[top - 2], chain[top - 1], sorted[i]) <= 0)
            --top;
        chain[top++] = sorted[i];
    }
    // Back along the other side; the first side's points stay below `other`.
    const size_t other = top + 1;
    for (size_t i = m - 1; i-- > 0;) {
        while (top >= other && Turn(chain[top - 2], chain[top - 1], sorted[i]) <= 0)
            --top;
        chain[top++] = sorted[i];
    }
    return top - 1;  // less the first point, reached again
}

// The directions, counterclockwise, in which input points are picked as corners of the interior.
enum Direction { kLow, kLowRight, kRight, kHighRight, kHigh, kHighLeft, kLeft, kLowLeft };
constexpr size_t kDirections = 8;

// The input points farthest in each direction, measured on the input coordinates while the box
// is found. Any choice of input points would do; far ones leave few points outside them.
class Extremes {
public:
    void Add(double x, double y, size_t source) {
        const double sum = x + y, difference = x - y;
        Take(kLow, -y, source);
        Take(kLowRight, difference, source);
        Take(kRight, x, source);
        Take(kHighRight, sum, source);
        Take(kHigh, y, source);
        Take(kHighLeft, -difference, source);
        Take(kLeft, -x, source);
        Take(kLowLeft, -sum, source);
    }

    size_t At(size_t d) const { return at_[d]; }

private:
    // Written without a branch: a new extreme is rare but not predictable.
    void Take(Direction d, double reach, size_t source) {
        const bool further = !(reach <= best_[d]);
        best_[d] = further ? reach : best_[d];
        at_[d] = further ? source : at_[d];
    }

    // NaN until the first point, which then takes every direction (a sum that overflows to
    // -inf included).
    double best_[kDirections] = {NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN};
    size_t at_[kDirections] = {};
};

// The interior of the convex polygon around the extreme points. Its points lie strictly inside
// the hull, so none of them is a vertex or on an edge, and dropping them before the sort changes
// nothing. A box inside it tells most such points on their input coordinates, unsnapped.
class Interior {
public:
    template <class Range>
    Interior(const GridAxis& gx, const GridAxis& gy, const Extremes& extremes, Range first) {
        GridPoint corners[kDirections];
        for (size_t d = 0; d < kDirections; ++d) {
            const auto& p = first[static_cast<ptrdiff_t>(extremes.At(d))];
            corners[d] = {KeyOf(gx.Snap(X(p)), gy.Snap(Y(p))), extremes.At(d)};
        }
        GridPoint sorted[kDirections];
        std::copy(corners, corners + kDirections, sorted);
        std::sort(sorted, sorted + kDirections, ByKeyThenSource);
        GridPoint polygon[kDirections + 1];
        const size_t vertices = ChainOf(sorted, kDirections, polygon);
        if (vertices < 3) return;
        for (size_t i = 0; i < vertices; ++i) {
            const GridPoint& a = polygon[i];
            const GridPoint& b = polygon[(i + 1) % vertices];
            edges_[edgeCount_++] = {a.X(), a.Y(), b.X() - a.X(), b.Y() - a.Y()};
        }

        const auto x = [&](Direction d) { return corners[d].X(); };
        const auto y = [&](Direction d) { return corners[d].Y(); };
        const int64_t x0 = std::max({x(kLeft), x(kHighLeft), x(kLowLeft)});
        const int64_t x1 = std::min({x(kRight), x(kHighRight), x(kLowRight)});
        const int64_t y0 = std::max({y(kLow), y(kLowLeft), y(kLowRight)});
        const int64_t y1 = std::min({y(kHigh), y(kHighLeft), y(kHighRight)});
        if (x1 - x0 < 2 || y1 - y0 < 2) return;
        if (!Covers(x0, y0) || !Covers(x1, y0) || !Covers(x1, y1) || !Covers(x0, y1)) return;
        // The box's own grid lines may touch the polygon; one step in from them is inside it.
        xLow_ = gx.LowestAtOrAbove(static_cast<int32_t>(x0 + 1));
        xHigh_ = gx.HighestAtOrBelow(static_cast<int32_t>(x1 - 1));
        yLow_ = gy.LowestAtOrAbove(static_cast<int32_t>(y0 + 1));
        yHigh_ = gy.HighestAtOrBelow(static_cast<int32_t>(y1 - 1));
    }

    // True for coordinates that snap into the box. False for NaN and infinities.
    bool HoldsUnsnapped(double x, double y) const {
        return x >= xLow_ && x <= xHigh_ && y >= yLow_ && y <= yHigh_;
    }

    // True when the grid point lies strictly inside the polygon.
    bool Holds(int64_t x, int64_t y) const {
        if (edgeCount_ == 0) return false;
        for (size_t i = 0; i < edgeCount_; ++i) {
            const Edge& e = edges_[i];
            if (Cross(e.dx, e.dy, x - e.x, y - e.y) <= 0) return false;
        }
        return true;
    }

private:
    // True when the grid point lies inside the polygon or on its boundary.
    bool Covers(int64_t x, int64_t y) const {
        for (size_t i = 0; i < edgeCount_; ++i) {
            const Edge& e = edges_[i];
            if (Cross(e.dx, e.dy, x - e.x, y - e.y) < 0) return false;
        }
        return true;
    }

    struct Edge {
        int64_t x, y, dx, dy;
    };
    Edge edges_[kDirections] = {};
    size_t edgeCount_ = 0;
    // NaN until a box is found: no coordinate compares inside it.
    double xLow_ = NAN, xHigh_ = NAN, yLow_ = NAN, yHigh_ = NAN;
};

}  // namespace

template <class Range, class Out>
void K_ComputeConvexHull(Range first, Range last, Out& hull) {
    using Point = typename Out::value_type;
    size_t count = 0;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    Extremes extremes;
    std::vector<Point> result;
    if (first < last) {
        for (Range it = first; it != last; ++it) {
            if (!IsFinite(*it)) continue;
            const double x = X(*it), y = Y(*it);
            if (count == 0) {
                xmin = xmax = x;
                ymin = ymax = y;
            } else {
                xmin = x > xmin ? xmin : x;
                xmax = xmax > x ? xmax : x;
                ymin = y > ymin ? ymin : y;
                ymax = ymax > y ? ymax : y;
            }
            extremes.Add(x, y, static_cast<size_t>(it - first));
            if (count < 3) result.push_back(*it);
            ++count;
        }
    }
    if (count < 4) {
        hull.assign(result.begin(), result.end());
        return;
    }

    const GridAxis gx(xmin, xmax), gy(ymin, ymax);
    const Interior interior(gx, gy, extremes, first);
    // Counted first, so that the list of points left is allocated once, at its size.
    size_t outside = 0;
    for (Range it = first; it != last; ++it)
        outside += !interior.HoldsUnsnapped(X(*it), Y(*it));
    // One more than the points left, so that either list can take the chain after the sort.
    std::unique_ptr<GridPoint[]> kept(new GridPoint[outside + 1]);
    std::unique_ptr<GridPoint[]> spare(new GridPoint[outside + 1]);
    size_t n = 0;
    for (Range it = first; it != last; ++it) {
        const double x = X(*it), y = Y(*it);
        if (interior.HoldsUnsnapped(x, y) || !std::isfinite(x) || !std::isfinite(y)) continue;
        const int32_t sx = gx.Snap(x), sy = gy.Snap(y);
        if (interior.Holds(sx, sy)) continue;
        kept[n++] = {KeyOf(sx, sy), static_cast<size_t>(it - first)};
    }
    SortByKey(kept, spare, n);
    const size_t vertices = ChainOf(kept.get(), n, spare.get());
    kept.reset();

    // Built apart from `hull` and swapped in last, so that a range lying in `hull` is read whole.
    result.clear();
    result.reserve(vertices);
    for (size_t i = 0; i < vertices; ++i) {
        const GridPoint& v = spare[i];
        Point p = first[static_cast<ptrdiff_t>(v.source)];
        p.x = static_cast<decltype(p.x)>(gx.Place(static_cast<int32_t>(v.X())));
        p.y = static_cast<decltype(p.y)>(gy.Place(static_cast<int32_t>(v.Y())));
        result.push_back(p);
    }
    hull.swap(result);
}

template <class Iter>
bool K_IsConvex(Iter first, Iter last) {
    // 2^-52: each of the two products of a turn is off by at most this much of itself.
    constexpr double kEpsilon = 2.220446049250313e-16;
    if (!(first < last) || last - first < 3) return true;
    const ptrdiff_t n = last - first;
    int reference = 0;
    for (ptrdiff_t k = 0; k < n; ++k) {
        const auto& a = first[(k + n - 2) % n];
        const auto& b = first[(k + n - 1) % n];
        const auto& c = first[k];
        const double d1x = b.x - a.x, d1y = b.y - a.y;
        const double d2x = c.x - b.x, d2y = c.y - b.y;
        const double turn = d2y * d1x - d2x * d1y;
        const double a1x = std::fabs(d1x), a1y = std::fabs(d1y);
        const double a2x = std::fabs(d2x), a2y = std::fabs(d2y);
        const double bound =
            a2x * (a1y * kEpsilon) + a1y * (a2x * kEpsilon) + (a2x * kEpsilon) * (a1y * kEpsilon) +
            (a2y * (a1x * kEpsilon) + a1x * (a2y * kEpsilon) + (a2y * kEpsilon) * (a1x * kEpsilon));
        if (!(std::fabs(turn) > bound)) continue;
        const int sign = turn > 0 ? 1 : -1;
        if (reference == 0) {
            reference = sign;
        } else if (sign != reference) {
            return false;
        }
    }
    return true;
}

template K_CPP_API void K_ComputeConvexHull(const K_Vector2d*, const K_Vector2d*,
                                            std::vector<K_Vector2d>&);
template K_CPP_API void K_ComputeConvexHull(const K_Vector3d*, const K_Vector3d*,
                                            std::vector<K_Vector3d>&);
template K_CPP_API void K_ComputeConvexHull(const K_Vector4d*, const K_Vector4d*,
                                            std::vector<K_Vector4d>&);
template K_CPP_API void K_ComputeConvexHull(const framekit::geom::PointT<float>*,
                                            const framekit::geom::PointT<float>*,
                                            std::vector<framekit::geom::PointT<float>>&);
template K_CPP_API void K_ComputeConvexHull(std::vector<K_Vector2d>::const_iterator,
                                            std::vector<K_Vector2d>::const_iterator,
                                            std::vector<K_Vector2d>&);
template K_CPP_API void K_ComputeConvexHull(std::vector<K_Vector3d>::const_iterator,
                                            std::vector<K_Vector3d>::const_iterator,
                                            std::vector<K_Vector3d>&);
template K_CPP_API void K_ComputeConvexHull(std::vector<K_Vector4d>::const_iterator,
                                            std::vector<K_Vector4d>::const_iterator,
                                            std::vector<K_Vector4d>&);
template K_CPP_API void K_ComputeConvexHull(
    std::vector<framekit::geom::PointT<float>>::const_iterator,
    std::vector<framekit::geom::PointT<float>>::const_iterator,
    std::vector<framekit::geom::PointT<float>>&);

template K_CPP_API bool K_IsConvex(std::vector<K_Vector2d>::const_iterator,
                                   std::vector<K_Vector2d>::const_iterator);
template K_CPP_API bool K_IsConvex(std::vector<K_Vector3d>::const_iterator,
                                   std::vector<K_Vector3d>::const_iterator);
template K_CPP_API bool K_IsConvex(std::vector<K_Vector4d>::const_iterator,
                                   std::vector<K_Vector4d>::const_iterator);
