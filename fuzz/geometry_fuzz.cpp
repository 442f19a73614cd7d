// Plane and polygon geometry on any doubles (NaN, infinities, subnormals, the ends of the range):
// no undefined behaviour, boolean answers are 0 or 1, screen angles stay in (0, 360] or are NaN, a
// visible clipped segment lies in the closed rectangle, distances are never negative, ray hits
// lie on the plane, the float and double point-in-polygon forms agree on coordinates floats hold
// and equal an exact crossing count on integers, the quad equals the polygon of four, and the hull
// holds every input point, turns one way and is convex by K_IsConvex.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "K/geometry.h"
#include "WTest.h"
#include "input.h"

namespace {

bool isFlag(unsigned char b) {
    return b == 0 || b == 1;
}

bool floatHolds(double v) {
    return !std::isnan(v) && static_cast<double>(static_cast<float>(v)) == v;
}

void segments(kfuzz::Input& in) {
    double rect[4], p0[2], p1[2];
    for (double& v : rect)
        v = in.f64();
    for (double* p : {p0, p1}) {
        p[0] = in.f64();
        p[1] = in.f64();
    }
    unsigned char visible = 7;
    FUZZ_CHECK(K_ClipLine2Rect(rect, p0, p1, &visible) == 0);
    FUZZ_CHECK(isFlag(visible));
    const auto isInside = [&](const double* p) {
        return rect[0] <= p[0] && p[0] <= rect[2] && rect[1] <= p[1] && p[1] <= rect[3];
    };
    if (visible == 1) FUZZ_CHECK(isInside(p0) && isInside(p1));

    double a[3], b[3], clipped[3];
    for (double* p : {a, b}) {
        for (int i = 0; i < 3; ++i)
            p[i] = in.f64();
    }
    unsigned char f0 = 7, f1 = 7;
    FUZZ_CHECK(K_Clip3DLine(a, b, &f0, &f1, clipped) == 0);
    FUZZ_CHECK(isFlag(f0) && isFlag(f1));
    if (f0 == f1) FUZZ_CHECK(clipped[0] == 0 && clipped[1] == 0 && clipped[2] == 0);

    unsigned char alongside = 7;
    double distance = -1;
    FUZZ_CHECK(K_PerpDistTo2DLine(p0, a, b, &alongside, &distance) == 0);
    FUZZ_CHECK(isFlag(alongside));
    FUZZ_CHECK(std::isnan(distance) || distance >= 0);
}

// A hit satisfies the plane's equation up to the rounding of the equation's terms at the origin
// and at the hit: t carries the rounding of the origin's residual and of the denominator, and
// where = origin + t·direction one more rounding per component. Bound: 16 ulp of the sum of the
// terms' magnitudes (the error analysis needs about 8), plus a t that underflows into the
// subnormals, whose absolute error of up to the least subnormal is scaled by |n·direction|.
void CheckOnPlane(const K_PlaneEq& plane, const double* ray, const double* where) {
    const double n[3] = {plane.a, plane.b, plane.c};
    double residual = plane.d, scale = std::fabs(plane.d), along = 0;
    for (int i = 0; i < 3; ++i) {
        residual += n[i] * where[i];
        scale += std::fabs(n[i] * ray[i]) +
                 std::fabs(n[i]) * (std::fabs(where[i]) + std::fabs(where[i] - ray[i]));
        along += std::fabs(n[i] * ray[4 + i]);
    }
    const double bound = 16 * DBL_EPSILON * scale + along * DBL_TRUE_MIN + DBL_MIN;
    if (!std::isfinite(bound) || !std::isfinite(residual)) return;
    FUZZ_CHECK(std::fabs(residual) <= bound);
}

void planesAndAngles(kfuzz::Input& in) {
    const size_t n = in.count(6);
    std::vector<K_Vector3d> points(n);
    for (auto& p : points)
        p = {in.f64(), in.f64(), in.f64()};
    K_PlaneEq plane;
    K_Vector3d centroid;
    FUZZ_CHECK(K_GetPlaneEquation(points.data(), static_cast<int32_t>(n), &plane, &centroid) == 0);

    double ray[8];
    for (double& v : ray)
        v = in.f64();
    double where[3];
    unsigned char behind = 7, hit = 7;
    FUZZ_CHECK(K_RayIntersectPlane(&plane, in.byte(), ray, where, &behind, &hit) == 0);
    FUZZ_CHECK(isFlag(behind) && isFlag(hit));
    if (hit == 1) CheckOnPlane(plane, ray, where);
    const int32_t code = K_RayIntersectPlane(&plane, in.byte(), ray, where, nullptr, nullptr);
    FUZZ_CHECK(code == 0 || code == K_ErrCannotIntersectPlane);
    WTest_ClearReports();

    const K_Vector3d eye{in.f64(), in.f64(), in.f64()};
    const K_Vector3d target{in.f64(), in.f64(), in.f64()};
    const K_Vector3d up{in.f64(), in.f64(), in.f64()};
    (void)K_LookAtMatrix(eye, target, up);

    const K_FloatRect rect{in.f64(), in.f64(), in.f64(), in.f64()};
    const K_Vector2d point{in.f64(), in.f64()};
    double angle = -1;
    FUZZ_CHECK(K_Pt2Angle(&rect, &point, &angle) == 0);
    FUZZ_CHECK(std::isnan(angle) || (angle > 0 && angle <= 360));
    const double v = K_VecToAngle(point);
    FUZZ_CHECK(std::isnan(v) || (v > 0 && v <= 360));

    const K_Vector2f center{static_cast<float>(in.f64()), static_cast<float>(in.f64())};
    K_Vector2f turned{static_cast<float>(in.f64()), static_cast<float>(in.f64())};
    FUZZ_CHECK(K_TransformPtF(&center, in.f64(), &turned) == 0);
}

void pointInPolygon(kfuzz::Input& in) {
    const size_t n = in.count(9);
    std::vector<K_Vector2d> poly(n);
    for (auto& p : poly)
        p = {in.f64(), in.f64()};
    const K_Vector2d point{in.f64(), in.f64()};
    const double tolerance = in.byte() < 128 ? 0.0 : in.f64();
    const auto count = static_cast<int32_t>(n) - (in.byte() < 16 ? 2 : 0);

    unsigned char inside = 7;
    FUZZ_CHECK(K_IsFloatPointInConcavePoly(&point, poly.data(), count, tolerance, &inside) == 0);
    FUZZ_CHECK(isFlag(inside));

    bool exactInFloat = floatHolds(point.x) && floatHolds(point.y);
    std::vector<K_Vector2f> polyF;
    for (const auto& p : poly) {
        exactInFloat = exactInFloat && floatHolds(p.x) && floatHolds(p.y);
        polyF.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
    }
    const K_Vector2f pointF{static_cast<float>(point.x), static_cast<float>(point.y)};
    unsigned char insideF = 7;
    FUZZ_CHECK(K_IsFloatPointInConcavePoly(&pointF, polyF.data(), count, tolerance, &insideF) == 0);
    FUZZ_CHECK(isFlag(insideF));
    if (exactInFloat && tolerance == 0) FUZZ_CHECK(inside == insideF);
    // A tolerance only adds the band about the outline. (Not with infinities: a point at the
    // only vertex (inf, inf) is that vertex without a tolerance, at a NaN distance with one.)
    unsigned char strict = 7;
    FUZZ_CHECK(K_IsFloatPointInConcavePoly(&point, poly.data(), count, 0.0, &strict) == 0);
    bool finite = std::isfinite(point.x) && std::isfinite(point.y);
    for (const auto& p : poly)
        finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
    if (strict == 1 && finite) FUZZ_CHECK(inside == 1);

    if (n >= 4) {
        unsigned char inQuad = 7, inFour = 7;
        FUZZ_CHECK(K_IsFloatPointInQuad(&point.x, &poly[0].x, &inQuad) == 0);
        FUZZ_CHECK(K_IsFloatPointInConcavePoly(&point, poly.data(), 4, 0.0, &inFour) == 0);
        FUZZ_CHECK(inQuad == inFour);

        K_Matrix4 m;
        for (auto& row : m.m) {
            for (double& e : row)
                e = in.f64();
        }
        double quad[12];
        for (double& c : quad)
            c = in.f64();
        const double cosineLimit = in.f64();
        const unsigned char parallelView = in.byte();
        unsigned char edgeOn = 7;
        FUZZ_CHECK(K_IsQuadEdgeOn(&m.m[0][0], quad, cosineLimit, parallelView, &edgeOn) == 0);
        FUZZ_CHECK(isFlag(edgeOn));
    }
}

// The documented rule on small integers, decided exactly: the ray from p toward increasing y
// crosses an edge a-b with a.x < p.x <= b.x or b.x < p.x <= a.x above p; a crossing at p's height
// puts p on the outline. Within ±1024 a crossing height that is not p.y is at least 1/2048 away
// from it, and one that is p.y comes out within 5e-13 of it (the quotient times a difference up
// to 2048, two roundings), inside the library's near-equality even at p.y = 0 (absolute 1e-12).
// Beyond about ±2048 that rounding outgrows the absolute floor: a point exactly on an edge may
// then read outside when p.y is near 0 (found by fuzzing at ±14650), which the rule allows.
bool InsideByExactCount(const std::vector<K_Vector2d>& poly, const K_Vector2d& p) {
    const auto distinct = [&] {
        for (const auto& v : poly) {
            if (v.x != poly[0].x || v.y != poly[0].y) return true;
        }
        return false;
    };
    if (poly.empty()) return false;
    if (!distinct()) return p.x == poly[0].x && p.y == poly[0].y;
    const auto px = static_cast<int64_t>(p.x), py = static_cast<int64_t>(p.y);
    int crossings = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const K_Vector2d& a = poly[i];
        const K_Vector2d& b = poly[(i + 1) % poly.size()];
        const auto ax = static_cast<int64_t>(a.x), ay = static_cast<int64_t>(a.y);
        const auto bx = static_cast<int64_t>(b.x), by = static_cast<int64_t>(b.y);
        if (!((ax < px && px <= bx) || (bx < px && px <= ax))) continue;
        // sign(height - py) = sign(numerator) · sign(ax - bx)
        const int64_t numerator = (px - bx) * (ay - by) + (by - py) * (ax - bx);
        if (numerator == 0) return true;
        if ((numerator > 0) == (ax > bx)) ++crossings;
    }
    return crossings % 2 == 1;
}

void integerPointInPolygon(kfuzz::Input& in) {
    const size_t n = in.count(12);
    std::vector<K_Vector2d> poly(n);
    // Small ranges as often as large ones, so that points land on edges and vertices.
    const int shift = 5 + in.byte() % 11;
    const auto coordinate = [&] { return static_cast<double>(in.i16() >> shift); };
    for (auto& p : poly)
        p = {coordinate(), coordinate()};
    const K_Vector2d point{coordinate(), coordinate()};
    unsigned char inside = 7, insideF = 7;
    FUZZ_CHECK(K_IsFloatPointInConcavePoly(&point, poly.data(), static_cast<int32_t>(n), 0.0,
                                           &inside) == 0);
    FUZZ_CHECK(inside == (InsideByExactCount(poly, point) ? 1 : 0));
    std::vector<K_Vector2f> polyF;
    for (const auto& p : poly)
        polyF.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
    const K_Vector2f pointF{static_cast<float>(point.x), static_cast<float>(point.y)};
    FUZZ_CHECK(K_IsFloatPointInConcavePoly(&pointF, polyF.data(), static_cast<int32_t>(n), 0.0,
                                           &insideF) == 0);
    FUZZ_CHECK(insideF == inside);
}

// The documented grid of one axis, for boxes of finite width: step (max - min)·2^-29, a
// coordinate's grid position the truncation of (v - min) / step + 0.5.
struct Axis {
    double min, extent, step;
    int64_t Snap(double v) const {
        if (!(step > 0)) return 0;
        const double q = (v - min) / step + 0.5;
        return q < 0x1p29 ? static_cast<int64_t>(q) : int64_t{1} << 29;
    }
    double Place(int64_t g) const { return static_cast<double>(g) * step + min; }
    // Half a step, plus the rounding of the placed coordinate (a step below the coordinates' ulp
    // is lost in g·step + min). A subnormal step is inexact and one that underflows to 0 snaps
    // the axis onto its minimum: then only the box bounds the distance.
    bool IsNear(double placed, double v) const {
        const double rounding = DBL_EPSILON * std::max(std::fabs(placed), std::fabs(v));
        return std::fabs(placed - v) <= step + rounding + (step < DBL_MIN ? extent : 0.0);
    }
    // No rounding in the product (its fma residue is 0) nor in the sum (its two-sum error is 0).
    bool IsExact(int64_t g) const {
        const double product = static_cast<double>(g) * step;
        if (std::fma(static_cast<double>(g), step, -product) != 0) return false;
        const double sum = product + min;
        const double back = sum - product;
        return (product - (sum - back)) + (min - back) == 0;
    }
};

int64_t Turn(const int64_t* a, const int64_t* b, const int64_t* c) {
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// Hull vertices carry their input's index in z, so each maps back to its input's grid position.
// On the grid, where every turn is exact: the hull starts at the lowest (then leftmost) point,
// turns strictly counterclockwise, and holds every input point inside or on it; each vertex is the
// grid position of its input, so within a step of it. K_IsConvex agrees when the hull's
// coordinates are the grid positions exactly (no rounding in g·step + min).
void checkHullOnGrid(const std::vector<K_Vector2d>& input, const std::vector<K_Vector4d>& hull) {
    double xmin = INFINITY, xmax = -INFINITY, ymin = INFINITY, ymax = -INFINITY;
    std::vector<size_t> finite;
    for (size_t i = 0; i < input.size(); ++i) {
        const K_Vector2d& p = input[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        finite.push_back(i);
        xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
    }
    if (finite.size() < 4) return;
    const Axis ax{xmin, xmax - xmin, (xmax - xmin) * 0x1p-29};
    const Axis ay{ymin, ymax - ymin, (ymax - ymin) * 0x1p-29};
    // Wider than the largest double: snapped at half scale, not this grid.
    if (!std::isfinite(ax.step) || !std::isfinite(ay.step)) return;
    std::vector<int64_t> grid(2 * input.size());
    for (size_t i : finite) {
        grid[2 * i] = ax.Snap(input[i].x);
        grid[2 * i + 1] = ay.Snap(input[i].y);
    }
    bool exact = true;
    std::vector<const int64_t*> g;
    for (const K_Vector4d& v : hull) {
        FUZZ_CHECK(v.z >= 0 && v.z < static_cast<double>(input.size()));
        const auto source = static_cast<size_t>(v.z);
        const int64_t* q = &grid[2 * source];
        g.push_back(q);
        FUZZ_CHECK(kfuzz::SameBytes(v.x, ax.Place(q[0])) && kfuzz::SameBytes(v.y, ay.Place(q[1])));
        FUZZ_CHECK(ax.IsNear(v.x, input[source].x) && ay.IsNear(v.y, input[source].y));
        exact = exact && ax.IsExact(q[0]) && ay.IsExact(q[1]);
    }
    const size_t h = g.size();
    FUZZ_CHECK(h >= 2);
    for (size_t i : finite) {
        const int64_t* p = &grid[2 * i];
        FUZZ_CHECK(g[0][1] < p[1] || (g[0][1] == p[1] && g[0][0] <= p[0]));
        if (h == 2) {
            FUZZ_CHECK(Turn(g[0], g[1], p) == 0);
            FUZZ_CHECK(std::min(g[0][0], g[1][0]) <= p[0] && p[0] <= std::max(g[0][0], g[1][0]));
            FUZZ_CHECK(std::min(g[0][1], g[1][1]) <= p[1] && p[1] <= std::max(g[0][1], g[1][1]));
        } else {
            for (size_t k = 0; k < h; ++k)
                FUZZ_CHECK(Turn(g[k], g[(k + 1) % h], p) >= 0);
        }
    }
    if (h >= 3) {
        for (size_t k = 0; k < h; ++k)
            FUZZ_CHECK(Turn(g[k], g[(k + 1) % h], g[(k + 2) % h]) > 0);
    }
    if (exact) FUZZ_CHECK(K_IsConvex(hull.cbegin(), hull.cend()));
}

template <class Point>
void checkHull(const std::vector<Point>& input, const std::vector<Point>& hull) {
    size_t finite = 0;
    for (const Point& p : input) {
        if (std::isfinite(static_cast<double>(p.x)) && std::isfinite(static_cast<double>(p.y)))
            ++finite;
    }
    if (finite < 4) {
        FUZZ_CHECK(hull.size() == finite);
        return;
    }
    FUZZ_CHECK(hull.size() >= 2 && hull.size() <= finite);
    for (const Point& p : hull)
        FUZZ_CHECK(std::isfinite(static_cast<double>(p.x)) &&
                   std::isfinite(static_cast<double>(p.y)));
}

void hulls(kfuzz::Input& in) {
    const size_t n = in.count(24);
    std::vector<K_Vector4d> points(n);
    std::vector<K_Vector2d> flat(n);
    std::vector<framekit::geom::PointT<float>> floats(n);
    for (size_t i = 0; i < n; ++i) {
        points[i] = {in.f64(), in.f64(), in.f64(), in.f64()};
        flat[i] = {points[i].x, points[i].y};
        floats[i] = {static_cast<float>(points[i].x), static_cast<float>(points[i].y)};
    }
    std::vector<K_Vector4d> hull4;
    K_ComputeConvexHull(points.cbegin(), points.cend(), hull4);
    checkHull(points, hull4);
    std::vector<K_Vector2d> hull2;
    const K_Vector2d* data = flat.data();
    K_ComputeConvexHull(data, data + n, hull2);
    checkHull(flat, hull2);
    FUZZ_CHECK(hull2.size() == hull4.size());
    for (size_t i = 0; i < hull2.size(); ++i)
        FUZZ_CHECK(std::memcmp(&hull2[i], &hull4[i], sizeof hull2[i]) == 0);
    std::vector<framekit::geom::PointT<float>> hullF;
    K_ComputeConvexHull(floats.cbegin(), floats.cend(), hullF);
    checkHull(floats, hullF);

    std::vector<K_Vector4d> indexed(n);
    for (size_t i = 0; i < n; ++i)
        indexed[i] = {flat[i].x, flat[i].y, static_cast<double>(i), 0.0};
    std::vector<K_Vector4d> hullIndexed;
    K_ComputeConvexHull(indexed.cbegin(), indexed.cend(), hullIndexed);
    checkHullOnGrid(flat, hullIndexed);

    (void)K_IsConvex(flat.cbegin(), flat.cend());
    (void)K_IsConvex(points.cbegin(), points.cend());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kfuzz::Input in(data, size);
    switch (in.byte() % 5) {
        case 0:
            segments(in);
            break;
        case 1:
            planesAndAngles(in);
            break;
        case 2:
            pointInPolygon(in);
            break;
        case 3:
            hulls(in);
            break;
        default:
            integerPointInPolygon(in);
            break;
    }
    return 0;
}
