// Polygon area and clipping, and the outlines of a layer seen through a 2D and a 3D camera.
#include <utility>

#include "sink.h"

namespace kdigest {
namespace {

using Polygon = std::vector<K_Vector4T<double>>;

void polygons(Sink& out, Sequence& s, const std::vector<double>& d) {
    std::vector<K_Vector2d> points;
    for (int i = 0; i < 24; ++i)
        points.push_back(i % 5 == 0 ? K_Vector2d{d[i % d.size()], d[(i + 3) % d.size()]}
                                    : K_Vector2d{s.uniform(-20, 20), s.uniform(-20, 20)});
    for (int32_t count : {0, 1, 2, 3, 7, 24})
        out.put(K_SignedPolygonArea2D(points.data(), count));
    const Polygon clips[] = {
        {{0, 0, 0, 1}, {10, 0, 0, 1}, {10, 10, 0, 1}, {0, 10, 0, 1}},
        {{0, 0, 0, 1}, {0, 10, 0, 1}, {10, 10, 0, 1}, {10, 0, 0, 1}},  // clockwise
        {{-5, -5, 0, 1}, {5, -5, 0, 1}, {0, 6, 0, 1}},
        {},
    };
    for (int round = 0; round < 12; ++round) {
        Polygon subject;
        const int n = 3 + round % 6;
        for (int k = 0; k < n; ++k) {
            const bool awkward = round % 4 == 3 && k == 1;
            subject.push_back({awkward ? d[round] : s.uniform(-15, 15), s.uniform(-15, 15),
                               static_cast<double>(k), 1});
        }
        for (const Polygon& clip : clips) {
            Polygon result = {{7, 7, 7, 7}};
            K_PolyPolyClip2D(&clip, &subject, &result);
            out.put(result);
            Polygon aliased = subject;
            K_PolyPolyClip2D(&clip, &aliased, &aliased);
            out.put(aliased);
        }
    }
    out.putHostRecords();
}

template <class Outline>
void queries(Sink& out, const Outline& outline, const std::vector<double>& d) {
    out.put(outline.IsVisible()), out.put(outline.NumPolyPoints());
    outline.InitPolyPoints();
    const int32_t n = outline.NumPolyPoints();
    const K_Vector2T<double>* poly = outline.GetPolyPoints();
    out.put(n);
    for (int32_t i = 0; i < n; ++i)
        out.put(poly[i]);
    for (int32_t i = -1; i <= 5; ++i) {
        K_Vector2T<double> p{7, 7};
        out.put(caught([&] { outline.GetPolyPoint(i, &p); })), out.put(p);
        out.put(outline.GetPoint(i, &p)), out.put(p);
        std::pair<K_Vector2T<double>, K_Vector2T<double>> edge{{7, 7}, {7, 7}};
        out.put(outline.GetEdge(i, &edge)), out.put(edge.first), out.put(edge.second);
    }
    for (size_t i = 0; i + 1 < d.size(); i += 3) {
        const K_Vector2T<double> p{d[i], d[i + 1]};
        out.put(outline.GetMinimumEdgeDistance(&p));
        for (double tolerance : {0.0, 1.0, d[i]})
            out.put(outline.IsPointInside(&p, tolerance));
    }
}

void outlines(Sink& out, Sequence& s, const std::vector<double>& d) {
    const auto pool3 = matrix3Pool(s);
    const auto pool4 = matrix4Pool(s);
    const K_Vector2T<double> corners[4] = {{0, 0}, {64, 0}, {64, 48}, {0, 48}};
    for (const K_Matrix3& m : pool3) {
        K_TransformPoly2D outline;
        for (int32_t i = 0; i < 4; ++i)
            outline.SetLayerPoint(i, corners[i]);
        outline.TransformPoints(m);
        queries(out, outline, d);
        const K_TransformPoly2D copy(outline);
        queries(out, copy, d);
        K_TransformPoly2D assigned;
        assigned = copy;
        queries(out, assigned, d);
    }
    const K_Matrix4 screen{{{500, 0, 0, 0}, {0, 500, 0, 0}, {320, 240, 0, 1}, {0, 0, 0, 0}}};
    for (size_t k = 0; k < pool4.size(); ++k) {
        K_Matrix4 eye = pool4[k];
        eye.m[3][2] += k % 3 == 0 ? -20.0 : 20.0;  // some layers behind the camera
        K_TransformPoly3D outline;
        for (int32_t i = 0; i < 4; ++i)
            outline.SetLayerPoint(i, corners[i]);
        outline.TransformPointsToEye(eye);
        outline.TransformPointsToScreen(screen);
        for (int32_t i = 0; i < 4; ++i)
            outline.ClipEdgeToScreen(i);
        out.put(outline.PolyPointsInit());
        queries(out, outline, d);
        K_TransformPoly3D copy;
        copy = outline;
        copy.InvalidatePolyPoints();
        out.put(copy.PolyPointsInit());
        queries(out, copy, d);
    }
    out.putHostRecords();
}

}  // namespace

void layerpolyBattery(Family& family) {
    Sequence s(0x1A7E5);
    const auto d = doublePool(s, 24);
    polygons(family.exact, s, d);
    outlines(family.exact, s, d);
}

}  // namespace kdigest
