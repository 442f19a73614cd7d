// Layer outlines and polygon clipping: a convex octagon cut by a convex hexagon, K against
// Boost.Geometry's intersection of the same polygons into reused output; and the host's
// per-frame work on a 3D layer (four corners, to eye, to screen, outline, hit test), which
// allocates nothing after the first frame.
// Boost.Geometry's envelope code trips g++ 12's flow analysis once inlined here; the warning is
// about the peer's code, not ours.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <cmath>
#include <vector>

#include "K/layerpoly.h"
#include "K/matrix.h"
#include "inputs.h"

namespace {

namespace bg = boost::geometry;
using Vertex = K_Vector4T<double>;
using BoostPoint = bg::model::d2::point_xy<double>;
using BoostPolygon = bg::model::polygon<BoostPoint, false>;  // counter-clockwise, closed

// Batches of polygon pairs: regular n-gons with varied centres, radii and turns, so that every
// pair overlaps partly.
std::vector<Vertex> RegularPolygon(int n, double cx, double cy, double r, double turn) {
    std::vector<Vertex> polygon;
    for (int i = 0; i < n; ++i) {
        const double a = turn + 2.0 * M_PI * i / n;
        polygon.push_back(Vertex(cx + r * std::cos(a), cy + r * std::sin(a), 0.0, 1.0));
    }
    return polygon;
}

struct ClipInputs {
    std::vector<std::vector<Vertex>> clips;
    std::vector<std::vector<Vertex>> subjects;
    ClipInputs() {
        const auto v = kbench::uniformDoubles(kbench::kBatch * 4, -0.5, 0.5, 42);
        for (size_t i = 0; i < kbench::kBatch; ++i) {
            clips.push_back(RegularPolygon(6, 0.0, 0.0, 1.0, v[4 * i]));
            subjects.push_back(
                RegularPolygon(8, v[4 * i + 1], v[4 * i + 2], 1.0 + v[4 * i + 3], v[4 * i + 3]));
        }
    }
};

BoostPolygon ToBoost(const std::vector<Vertex>& polygon) {
    BoostPolygon b;
    for (const Vertex& v : polygon)
        bg::append(b.outer(), BoostPoint(v.x, v.y));
    bg::append(b.outer(), BoostPoint(polygon[0].x, polygon[0].y));
    return b;
}

void polyClipK(benchmark::State& state) {
    static const ClipInputs inputs;
    std::vector<Vertex> result;
    for (auto _ : state) {
        for (size_t i = 0; i < kbench::kBatch; ++i) {
            K_PolyPolyClip2D(&inputs.clips[i], &inputs.subjects[i], &result);
            benchmark::DoNotOptimize(result.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kbench::kBatch));
}

void polyClipBoost(benchmark::State& state) {
    static const ClipInputs inputs;
    std::vector<BoostPolygon> clips, subjects;
    for (size_t i = 0; i < kbench::kBatch; ++i) {
        clips.push_back(ToBoost(inputs.clips[i]));
        subjects.push_back(ToBoost(inputs.subjects[i]));
    }
    std::vector<BoostPolygon> result;
    for (auto _ : state) {
        for (size_t i = 0; i < kbench::kBatch; ++i) {
            result.clear();
            bg::intersection(clips[i], subjects[i], result);
            benchmark::DoNotOptimize(result.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kbench::kBatch));
}

// A camera looking down +z at a layer tilted so that one corner falls behind the near plane on
// every other frame; the screen matrix projects with w' = z.
void outlineFrameK(benchmark::State& state) {
    const K_Matrix4 screen{{{500, 0, 0, 0}, {0, 500, 0, 0}, {320, 240, 1, 1}, {0, 0, 0, 0}}};
    K_Matrix4 eye[2];
    for (int k = 0; k < 2; ++k) {
        K_IdentityMatrix4(&eye[k]);
        K_RotateMatrix4XYZ(0.4 + 0.8 * k, 0.2, 0.0, &eye[k]);
        K_TranslateMatrix4(0.0, 0.0, 0.6, &eye[k]);
    }
    const auto v = kbench::uniformDoubles(kbench::kBatch * 2, 0.0, 640.0, 7);
    K_TransformPoly3D poly;
    const K_Vector2T<double> corners[4] = {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}};
    for (auto _ : state) {
        for (size_t i = 0; i < kbench::kBatch; ++i) {
            for (int32_t c = 0; c < 4; ++c)
                poly.SetLayerPoint(c, corners[c]);
            poly.TransformPointsToEye(eye[i % 2]);
            poly.TransformPointsToScreen(screen);
            poly.InitPolyPoints();
            const K_Vector2T<double> mouse{v[2 * i], v[2 * i + 1] * 0.75};
            benchmark::DoNotOptimize(poly.IsPointInside(&mouse, 2.0));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kbench::kBatch));
}

}  // namespace

BENCHMARK(polyClipK)->Name("polyclip/K");
BENCHMARK(polyClipBoost)->Name("polyclip/Boost");
BENCHMARK(outlineFrameK)->Name("outline3d_frame/K");
