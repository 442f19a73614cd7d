// Layer outlines, polygon clipping and signed area: any corners, matrices, indices and polygons
// give answers without a fault. The clip equals itself when its result vector is one of its
// inputs; an outline never outgrows the cache's first storage; a copy observes the same outline.
#include <cstring>
#include <utility>
#include <vector>

#include "K/layerpoly.h"
#include "WTest.h"
#include "input.h"

namespace {

using Point = K_Vector2T<double>;
using Vertex = K_Vector4T<double>;

template <class M>
M TakeMatrix(kfuzz::Input& in) {
    M m;
    for (auto& row : m.m) {
        for (double& e : row)
            e = in.f64();
    }
    return m;
}

std::vector<Vertex> TakePolygon(kfuzz::Input& in, size_t max) {
    std::vector<Vertex> polygon(in.count(max));
    for (Vertex& v : polygon)
        v = Vertex(in.f64(), in.f64(), in.f64(), in.f64());
    return polygon;
}

bool SameBytes(const std::vector<Vertex>& a, const std::vector<Vertex>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Vertex)) == 0);
}

void FuzzClip(kfuzz::Input& in) {
    const std::vector<Vertex> clip = TakePolygon(in, 8);
    const std::vector<Vertex> subject = TakePolygon(in, 12);
    std::vector<Vertex> result;
    K_PolyPolyClip2D(&clip, &subject, &result);
    // Each subject edge adds at most one crossing and one vertex per clip edge.
    size_t bound = subject.size();
    for (size_t e = 0; e < clip.size(); ++e)
        bound *= 2;
    FUZZ_CHECK(result.size() <= bound);
    if (clip.size() < 3 || subject.size() < 3) FUZZ_CHECK(result.empty());

    std::vector<Vertex> aliased = subject;
    K_PolyPolyClip2D(&clip, &aliased, &aliased);
    FUZZ_CHECK(SameBytes(result, aliased));

    std::vector<K_Vector2d> points;
    for (const Vertex& v : subject)
        points.push_back(K_Vector2d(v.x, v.y));
    K_SignedPolygonArea2D(points.data(), static_cast<int32_t>(points.size()));
}

void FuzzOutline3D(kfuzz::Input& in) {
    WTest_ResetAllocations();
    K_TransformPoly3D poly;
    while (!in.empty()) {
        const uint8_t op = in.byte();
        const int32_t index = in.byte() % 8 - 2;  // -2 .. 5: some outside the corners
        switch (op % 8) {
            case 0:
                poly.SetLayerPoint(index, Point(in.f64(), in.f64()));
                break;
            case 1:
                poly.TransformPointsToEye(TakeMatrix<K_Matrix4>(in));
                break;
            case 2:
                poly.TransformPointsToScreen(TakeMatrix<K_Matrix4>(in));
                break;
            case 3:
                poly.ClipEdgeToScreen(index);
                break;
            case 4:
                poly.InitPolyPoints();
                break;
            case 5:
                poly.InvalidatePolyPoints();
                break;
            case 6: {
                const Point p(in.f64(), in.f64());
                poly.IsPointInside(&p, in.f64());
                poly.GetMinimumEdgeDistance(&p);
                break;
            }
            default: {
                Point p(-1, -1);
                std::pair<Point, Point> edge;
                poly.GetPoint(index, &p);
                poly.GetEdge(index, &edge);
                poly.GetPolyPoint(index, &p);
                break;
            }
        }
        FUZZ_CHECK(poly.NumPolyPoints() >= 0 && poly.NumPolyPoints() <= 6);
        FUZZ_CHECK(WTest_AllocationCount() <= 1);
    }
    const K_TransformPoly3D copy(poly);
    FUZZ_CHECK(copy.NumPolyPoints() == poly.NumPolyPoints());
    for (int32_t k = 0; k < poly.NumPolyPoints(); ++k) {
        Point a, b;
        poly.GetPolyPoint(k, &a);
        copy.GetPolyPoint(k, &b);
        FUZZ_CHECK(std::memcmp(&a, &b, sizeof a) == 0);
    }
}

void FuzzOutline2D(kfuzz::Input& in) {
    K_TransformPoly2D poly;
    for (int32_t i = 0; i < 4; ++i)
        poly.SetLayerPoint(in.byte() % 6 - 1, Point(in.f64(), in.f64()));
    poly.TransformPoints(TakeMatrix<K_Matrix3>(in));
    const Point p(in.f64(), in.f64());
    poly.IsPointInside(&p, in.f64());
    const double d = poly.GetMinimumEdgeDistance(&p);
    FUZZ_CHECK(!(d < 0.0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kfuzz::Input in(data, size);
    switch (in.byte() % 3) {
        case 0:
            FuzzClip(in);
            break;
        case 1:
            FuzzOutline2D(in);
            break;
        default:
            FuzzOutline3D(in);
            break;
    }
    return 0;
}
