// Plane and polygon geometry on any doubles (NaN, infinities, subnormals, the ends of the range):
// no undefined behaviour, boolean answers are 0 or 1, screen angles stay in (0, 360] or are NaN,
// the float and double point-in-polygon forms agree on coordinates floats hold, the quad equals
// the polygon of four, and a hull of four or more finite points has finite vertices only.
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
    if (visible == 1) FUZZ_CHECK(isInside(p0) || isInside(p1));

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

    (void)K_IsConvex(flat.cbegin(), flat.cend());
    (void)K_IsConvex(points.cbegin(), points.cend());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kfuzz::Input in(data, size);
    switch (in.byte() % 4) {
        case 0:
            segments(in);
            break;
        case 1:
            planesAndAngles(in);
            break;
        case 2:
            pointInPolygon(in);
            break;
        default:
            hulls(in);
            break;
    }
    return 0;
}
