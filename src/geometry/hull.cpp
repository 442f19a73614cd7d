#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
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

private:
    double min_, max_;
    double scale_;
    double origin_;
    double step_;
};

struct GridPoint {
    int32_t x, y;
    size_t source;  // position of the input point in the range
};

int64_t Cross(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    return ax * by - ay * bx;
}

// (b - a) × (c - b): positive for a left turn with y upward.
int64_t Turn(const GridPoint& a, const GridPoint& b, const GridPoint& c) {
    return Cross(int64_t{b.x} - a.x, int64_t{b.y} - a.y, int64_t{c.x} - b.x, int64_t{c.y} - b.y);
}

// Polar order around the pivot: every point lies at an angle in [0, pi) from it, so the sign of
// the cross product orders the angles. On one ray the farther point comes first; points on the
// pivot come after all others; identical points keep input order, which makes the vertex that
// survives on each grid position the earliest input point there.
class AroundPivot {
public:
    explicit AroundPivot(const GridPoint& pivot) : p_(pivot) {}

    bool operator()(const GridPoint& a, const GridPoint& b) const {
        const int64_t ax = int64_t{a.x} - p_.x, ay = int64_t{a.y} - p_.y;
        const int64_t bx = int64_t{b.x} - p_.x, by = int64_t{b.y} - p_.y;
        const bool aOnPivot = ax == 0 && ay == 0;
        const bool bOnPivot = bx == 0 && by == 0;
        if (aOnPivot != bOnPivot) return bOnPivot;
        if (!aOnPivot) {
            const int64_t cross = Cross(ax, ay, bx, by);
            if (cross != 0) return cross > 0;
            const int64_t da = ax * ax + ay * ay, db = bx * bx + by * by;
            if (da != db) return da > db;
        }
        return a.source < b.source;
    }

    bool IsCollinear(const GridPoint& a, const GridPoint& b) const {
        return Cross(int64_t{a.x} - p_.x, int64_t{a.y} - p_.y, int64_t{b.x} - p_.x,
                     int64_t{b.y} - p_.y) == 0;
    }

private:
    GridPoint p_;
};

// The Graham scan over grid points; returns the hull's vertices counterclockwise from the pivot.
std::vector<GridPoint> GrahamScan(std::vector<GridPoint>& grid) {
    const auto lowest = [](const GridPoint& a, const GridPoint& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    };
    // min_element keeps the first of equal elements: the earliest input point.
    std::iter_swap(grid.begin(), std::min_element(grid.begin(), grid.end(), lowest));
    const GridPoint pivot = grid.front();
    const AroundPivot order(pivot);
    std::sort(grid.begin() + 1, grid.end(), order);

    // The farthest point of each ray; points on the pivot fall away unless nothing else is left.
    std::vector<GridPoint> rays;
    rays.reserve(grid.size() - 1);
    for (auto it = grid.begin() + 1; it != grid.end(); ++it) {
        if (rays.empty() || !order.IsCollinear(rays.back(), *it)) rays.push_back(*it);
    }

    std::vector<GridPoint> stack;
    stack.reserve(rays.size() + 1);
    stack.push_back(pivot);
    for (const GridPoint& s : rays) {
        // The pivot and the first ray always turn left with any later point, so the stack never
        // falls below two.
        while (stack.size() > 2 && Turn(stack[stack.size() - 2], stack.back(), s) <= 0)
            stack.pop_back();
        stack.push_back(s);
    }
    return stack;
}

}  // namespace

template <class Range, class Out>
void K_ComputeConvexHull(Range first, Range last, Out& hull) {
    using Point = typename Out::value_type;
    size_t count = 0;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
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
            if (count < 3) result.push_back(*it);
            ++count;
        }
    }
    if (count < 4) {
        hull.assign(result.begin(), result.end());
        return;
    }

    const GridAxis gx(xmin, xmax), gy(ymin, ymax);
    std::vector<GridPoint> grid;
    grid.reserve(count);
    for (Range it = first; it != last; ++it) {
        if (IsFinite(*it))
            grid.push_back({gx.Snap(X(*it)), gy.Snap(Y(*it)), static_cast<size_t>(it - first)});
    }
    const std::vector<GridPoint> vertices = GrahamScan(grid);

    // Built apart from `hull` and copied in last, so that a range lying in `hull` is read whole.
    result.clear();
    result.reserve(vertices.size());
    for (const GridPoint& v : vertices) {
        Point p = first[static_cast<ptrdiff_t>(v.source)];
        p.x = static_cast<decltype(p.x)>(gx.Place(v.x));
        p.y = static_cast<decltype(p.y)>(gy.Place(v.y));
        result.push_back(p);
    }
    hull.assign(result.begin(), result.end());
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
