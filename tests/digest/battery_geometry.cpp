// Segment clipping, distances, planes and rays, screen angles, point in polygon, convex hulls.

#include "sink.h"

namespace kdigest {
namespace {

void segments(Sink& out, const std::vector<double>& d) {
    const double rects[][4] = {{0, 0, 10, 10}, {-5, -5, 5, 5}, {10, 10, 0, 0}, {0, 0, 0, 0}};
    for (size_t i = 0; i + 5 < d.size(); ++i) {
        for (const auto& rect : rects) {
            double p0[2] = {d[i], d[i + 1]}, p1[2] = {d[i + 2], d[i + 3]};
            unsigned char visible = 0xA5;
            out.put(K_ClipLine2Rect(rect, p0, p1, &visible)), out.put(visible);
            out.put(p0[0]), out.put(p0[1]), out.put(p1[0]), out.put(p1[1]);
        }
        const double a[3] = {d[i], d[i + 1], d[i + 2]}, b[3] = {d[i + 3], d[i + 4], d[i + 5]};
        for (const double* near : {a, b}) {
            double p0[3] = {near[0], near[1], 0.05}, p1[3] = {b[0], b[1], near[2]};
            unsigned char c0 = 0xA5, c1 = 0xA5;
            double clipped[3] = {7, 7, 7};
            out.put(K_Clip3DLine(p0, p1, &c0, &c1, clipped)), out.put(c0), out.put(c1);
            for (double v : clipped)
                out.put(v);
        }
        unsigned char alongside = 0xA5;
        double distance = 7;
        out.put(K_PerpDistTo2DLine(a, b, d.data() + i + 1, &alongside, &distance));
        out.put(alongside), out.put(distance);
    }
    out.putHostRecords();
}

void planes(Sink& out, Sequence& s, const std::vector<double>& d) {
    for (size_t i = 0; i + 7 < d.size(); i += 2) {
        std::vector<K_Vector3d> polygon;
        for (int k = 0; k < 5; ++k)
            polygon.push_back({s.uniform(-10, 10), s.uniform(-10, 10), k == 2 ? d[i] : 1.0});
        for (int32_t count : {0, 1, 3, 4, 5}) {
            K_PlaneEq plane{7, 7, 7, 7};
            K_Vector3d centroid{7, 7, 7};
            out.put(K_GetPlaneEquation(polygon.data(), count, &plane, &centroid));
            out.put(plane), out.put(centroid);
        }
        K_PlaneEq plane{};
        out.put(K_GetPlaneEquation2(d.data() + i, d.data() + i + 3, &plane)), out.put(plane);
        const double ray[8] = {d[i + 1], d[i + 2], d[i + 3], 0, d[i + 4], d[i + 5], d[i + 6], 0};
        for (unsigned char forward : {0, 1}) {
            double where[3] = {7, 7, 7};
            unsigned char behind = 0xA5, hit = 0xA5;
            out.put(K_RayIntersectPlane(&plane, forward, ray, where, &behind, &hit));
            out.put(behind), out.put(hit);
            for (double v : where)
                out.put(v);
            out.put(K_RayIntersectPlane(&plane, forward, ray, where, nullptr, nullptr));
        }
    }
    out.putHostRecords();
}

void angles(Sink& elementary, const std::vector<double>& d) {
    const K_FloatRect rect{0, 0, 100, 50};
    for (size_t i = 0; i + 1 < d.size(); ++i) {
        const K_Vector2d point{d[i], d[i + 1]};
        double angle = 7;
        elementary.put(K_Pt2Angle(&rect, &point, &angle)), elementary.put(angle);
        elementary.put(K_VecToAngle(point));
        const K_Vector2f center{1.5f, -2.0f};
        K_Vector2f turned{static_cast<float>(d[i + 1]), 3.0f};
        elementary.put(K_TransformPtF(&center, d[i], &turned)), elementary.put(turned);
        const K_Vector3d eye{d[i], 1, 2}, target{0, d[i + 1], 0};
        for (const K_Vector3d& up : {K_Vector3d{0, 1, 0}, K_Vector3d{0, 0, 0}, target})
            elementary.put(K_LookAtMatrix(eye, target, up));
    }
    elementary.putHostRecords();
}

void insideTests(Sink& out, Sequence& s, const std::vector<double>& d) {
    const double square[8] = {0, 0, 10, 0, 10, 10, 0, 10};
    std::vector<K_Vector2d> star;
    std::vector<K_Vector2f> starF;
    for (int k = 0; k < 11; ++k) {
        const double x = s.uniform(-10, 10), y = s.uniform(-10, 10);
        star.push_back({x, y});
        starF.push_back({static_cast<float>(x), static_cast<float>(y)});
    }
    star.push_back(star[3]);  // a repeated vertex
    starF.push_back(starF[3]);
    for (size_t i = 0; i + 1 < d.size(); ++i) {
        const double point[2] = {d[i], d[i + 1]};
        unsigned char inside = 0xA5;
        out.put(K_IsFloatPointInQuad(point, square, &inside)), out.put(inside);
        const K_Vector2d p{d[i], d[i + 1]};
        const K_Vector2f pf{static_cast<float>(d[i]), static_cast<float>(d[i + 1])};
        for (double tolerance : {0.0, 0.5, -0.5, 1e-200, 1e9, d[i]}) {
            for (int32_t count : {0, 1, 4, 12}) {
                out.put(K_IsFloatPointInConcavePoly(&p, star.data(), count, tolerance, &inside));
                out.put(inside);
                out.put(K_IsFloatPointInConcavePoly(&pf, starF.data(), count, tolerance, &inside));
                out.put(inside);
            }
        }
    }
    const double quad[12] = {0, 0, 5, 10, 0, 5, 10, 10, 5, 0, 10, 5};
    for (size_t i = 0; i + 15 < d.size(); i += 4) {
        double matrix[16];
        for (int k = 0; k < 16; ++k)
            matrix[k] = k % 5 == 0 ? 1.0 : (k == 14 ? d[i + k] : 0.0);
        for (unsigned char parallel : {0, 1}) {
            for (double tolerance : {0.0, 0.01, 0.5, d[i]}) {
                unsigned char edgeOn = 0xA5;
                out.put(K_IsQuadEdgeOn(matrix, quad, tolerance, parallel, &edgeOn));
                out.put(edgeOn);
            }
        }
    }
    out.putHostRecords();
}

template <class Point>
void hullOf(Sink& out, const std::vector<Point>& points) {
    std::vector<Point> hull;
    for (size_t count : {size_t{0}, size_t{1}, size_t{3}, size_t{4}, points.size()}) {
        K_ComputeConvexHull(points.data(), points.data() + count, hull);
        out.put(hull.size());
        for (const Point& p : hull)
            out.put(p);
        const std::vector<Point> range(points.begin(), points.begin() + count);
        K_ComputeConvexHull(range.cbegin(), range.cend(), hull);
        out.put(hull.size());
        for (const Point& p : hull)
            out.put(p);
        if constexpr (!std::is_same_v<Point, framekit::geom::PointT<float>>) {
            out.put(K_IsConvex(range.cbegin(), range.cend()));
            out.put(K_IsConvex(hull.cbegin(), hull.cend()));
        }
    }
}

void hulls(Sink& out, Sequence& s, const std::vector<double>& d) {
    std::vector<K_Vector2d> p2;
    std::vector<K_Vector3d> p3;
    std::vector<K_Vector4d> p4;
    std::vector<framekit::geom::PointT<float>> pf;
    for (size_t i = 0; i < 60; ++i) {
        const bool awkward = i % 6 == 0;
        const double x = awkward ? d[i % d.size()] : s.uniform(-50, 50);
        const double y = awkward ? d[(i + 7) % d.size()] : s.uniform(-50, 50);
        p2.push_back({x, y});
        p3.push_back({x, y, static_cast<double>(i)});
        p4.push_back({x, y, -static_cast<double>(i), 1});
        pf.push_back({static_cast<float>(x), static_cast<float>(y)});
    }
    hullOf(out, p2), hullOf(out, p3), hullOf(out, p4), hullOf(out, pf);
    out.putHostRecords();
}

}  // namespace

void geometryBattery(Family& family) {
    Sequence s(0x6E0);
    const auto d = doublePool(s, 40);
    segments(family.exact, d);
    planes(family.exact, s, d);
    angles(family.elementary, d);
    insideTests(family.exact, s, d);
    hulls(family.exact, s, d);
}

}  // namespace kdigest
