// Layer outlines and polygon clipping: a convex octagon cut by a convex hexagon, K against
// Boost.Geometry's intersection of the same polygons into reused output; a 1,000-vertex concave
// polygon cut by convex octagons, K against Clipper, Boost.Geometry and a plain
// Sutherland-Hodgman loop; and the host's per-frame work on a 3D layer (four corners, to eye, to
// screen, outline, 16 hit tests) against a plain equivalent, with the heap blocks allocated per
// frame once the first frame is done.
// Boost.Geometry's envelope code trips g++ 12's flow analysis once inlined here; the warning is
// about the peer's code, not ours.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "K/layerpoly.h"
#include "K/matrix.h"
#include "heap_count.h"
#include "inputs.h"
#include "pip_floor.h"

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

// ---------------------------------------------------------------------------------------------
// A 1,000-vertex star (concave) cut by sixteen convex octagons of varied centres, radii and
// turns, each overlapping part of the star; time per cut.

constexpr size_t kOctagons = 16;

struct StarClipInputs {
    std::vector<Vertex> subject;
    std::vector<std::vector<Vertex>> clips;
    StarClipInputs() {
        for (const K_Vector2d& p : kbench::star(1000))
            subject.push_back(Vertex(p.x, p.y, 0.0, 1.0));
        const auto v = kbench::uniformDoubles(kOctagons * 4, -1.0, 1.0, 43);
        for (size_t i = 0; i < kOctagons; ++i) {
            clips.push_back(RegularPolygon(8, 400.0 * v[4 * i], 400.0 * v[4 * i + 1],
                                           600.0 + 200.0 * v[4 * i + 2], v[4 * i + 3]));
        }
    }
};

const StarClipInputs& starClipInputs() {
    static const StarClipInputs inputs;
    return inputs;
}

template <class Cut>
void timeCuts(benchmark::State& state, Cut cut) {
    for (auto _ : state) {
        for (size_t i = 0; i < kOctagons; ++i)
            cut(i);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kOctagons));
}

void starClipK(benchmark::State& state) {
    const auto& in = starClipInputs();
    std::vector<Vertex> result;
    timeCuts(state, [&](size_t i) {
        K_PolyPolyClip2D(&in.clips[i], &in.subject, &result);
        benchmark::DoNotOptimize(result.data());
    });
}

void starClipBoost(benchmark::State& state) {
    const auto& in = starClipInputs();
    const BoostPolygon subject = ToBoost(in.subject);
    std::vector<BoostPolygon> clips;
    for (const auto& c : in.clips)
        clips.push_back(ToBoost(c));
    std::vector<BoostPolygon> result;
    timeCuts(state, [&](size_t i) {
        result.clear();
        bg::intersection(clips[i], subject, result);
        benchmark::DoNotOptimize(result.data());
    });
}

// Clipper works on integers: coordinates scaled by 2^20 and rounded before the timing.
ClipperLib::Path ToClipper(const std::vector<Vertex>& polygon) {
    ClipperLib::Path path;
    for (const Vertex& v : polygon) {
        path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(v.x * 1048576.0)),
                          static_cast<ClipperLib::cInt>(std::llround(v.y * 1048576.0)));
    }
    return path;
}

void starClipClipper(benchmark::State& state) {
    const auto& in = starClipInputs();
    const ClipperLib::Path subject = ToClipper(in.subject);
    std::vector<ClipperLib::Path> clips;
    for (const auto& c : in.clips)
        clips.push_back(ToClipper(c));
    ClipperLib::Paths result;
    timeCuts(state, [&](size_t i) {
        ClipperLib::Clipper clipper;
        clipper.AddPath(subject, ClipperLib::ptSubject, true);
        clipper.AddPath(clips[i], ClipperLib::ptClip, true);
        clipper.Execute(ClipperLib::ctIntersection, result, ClipperLib::pftNonZero,
                        ClipperLib::pftNonZero);
        benchmark::DoNotOptimize(result.data());
    });
}

// Sutherland-Hodgman with two reused buffers: one pass per clip edge, the crossing by the
// parametric form. The octagons run counter-clockwise, so inside is a positive cross product.
void sutherlandHodgman(const std::vector<Vertex>& clip, const std::vector<Vertex>& subject,
                       std::vector<Vertex>& out, std::vector<Vertex>& scratch) {
    out = subject;
    for (size_t e = 0; e < clip.size() && !out.empty(); ++e) {
        const Vertex& a = clip[e == 0 ? clip.size() - 1 : e - 1];
        const Vertex& b = clip[e];
        const double ex = b.x - a.x, ey = b.y - a.y;
        auto side = [&](const Vertex& p) { return ex * (p.y - a.y) - ey * (p.x - a.x); };
        scratch.clear();
        const Vertex* p = &out.back();
        double sp = side(*p);
        for (const Vertex& q : out) {
            const double sq = side(q);
            if ((sp > 0) != (sq > 0)) {
                const double t = sp / (sp - sq);
                scratch.push_back(Vertex(p->x + (q.x - p->x) * t, p->y + (q.y - p->y) * t,
                                         p->z + (q.z - p->z) * t, p->w + (q.w - p->w) * t));
            }
            if (sq > 0) scratch.push_back(q);
            p = &q;
            sp = sq;
        }
        out.swap(scratch);
    }
}

void starClipLoop(benchmark::State& state) {
    const auto& in = starClipInputs();
    std::vector<Vertex> result, scratch;
    timeCuts(state, [&](size_t i) {
        sutherlandHodgman(in.clips[i], in.subject, result, scratch);
        benchmark::DoNotOptimize(result.data());
    });
}

// ---------------------------------------------------------------------------------------------
// One layer frame.

// A camera looking down +z at a layer tilted so that one corner falls behind the near plane on
// every other frame; the screen matrix projects with w' = z. Each frame sets the corners, maps
// them to the eye and the screen, builds the outline and hit-tests 16 mouse positions.
constexpr int kHitTests = 16;

struct FrameInputs {
    K_Matrix4 screen{{{500, 0, 0, 0}, {0, 500, 0, 0}, {320, 240, 1, 1}, {0, 0, 0, 0}}};
    K_Matrix4 eye[2];
    std::vector<double> mouse =
        kbench::uniformDoubles(kbench::kBatch * 2 * kHitTests, 0.0, 640.0, 7);
    K_Vector2T<double> corners[4] = {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}};
    FrameInputs() {
        for (int k = 0; k < 2; ++k) {
            K_IdentityMatrix4(&eye[k]);
            K_RotateMatrix4XYZ(0.4 + 0.8 * k, 0.2, 0.0, &eye[k]);
            K_TranslateMatrix4(0.0, 0.0, 0.6, &eye[k]);
        }
    }
    K_Vector2T<double> Mouse(size_t frame, int test) const {
        const size_t m = 2 * (frame * kHitTests + static_cast<size_t>(test));
        return {mouse[m], mouse[m + 1] * 0.75};
    }
};

// Times `frame(i)` over a batch of frames, then counts the heap blocks of one more batch: every
// frame of it comes after the first.
template <class Frame>
void timeFrames(benchmark::State& state, Frame frame) {
    for (auto _ : state) {
        for (size_t i = 0; i < kbench::kBatch; ++i)
            frame(i);
    }
    kbench::HeapCount::Start();
    for (size_t i = 0; i < kbench::kBatch; ++i)
        frame(i);
    const kbench::HeapUse use = kbench::HeapCount::Stop();
    state.counters["allocations_per_frame"] = double(use.allocations) / double(kbench::kBatch);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kbench::kBatch));
}

void outlineFrameK(benchmark::State& state) {
    const FrameInputs in;
    K_TransformPoly3D poly;
    timeFrames(state, [&](size_t i) {
        for (int32_t c = 0; c < 4; ++c)
            poly.SetLayerPoint(c, in.corners[c]);
        poly.TransformPointsToEye(in.eye[i % 2]);
        poly.TransformPointsToScreen(in.screen);
        poly.InitPolyPoints();
        unsigned hits = 0;
        for (int t = 0; t < kHitTests; ++t) {
            const K_Vector2T<double> mouse = in.Mouse(i, t);
            hits += poly.IsPointInside(&mouse, 2.0) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    });
}

// The same frame written plainly: (x, y, 0, 1)·M with the divide, edges cut at z = 0.1, corners
// and cuts to the screen, the outline in a fixed array and a crossing-number test without a
// tolerance.
struct Point3 {
    double x, y, z;
};

Point3 MapAndDivide(const K_Matrix4& m, const Point3& p) {
    const auto& a = m.m;
    const double x = p.x * a[0][0] + p.y * a[1][0] + p.z * a[2][0] + a[3][0];
    const double y = p.x * a[0][1] + p.y * a[1][1] + p.z * a[2][1] + a[3][1];
    const double z = p.x * a[0][2] + p.y * a[1][2] + p.z * a[2][2] + a[3][2];
    const double w = p.x * a[0][3] + p.y * a[1][3] + p.z * a[2][3] + a[3][3];
    return {x / w, y / w, z / w};
}

bool InsideOutline(const K_Vector2T<double>* poly, int n, const K_Vector2T<double>& p) {
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const auto &a = poly[i], &b = poly[j];
        if ((a.x < p.x) != (b.x < p.x) && (p.x - b.x) / (a.x - b.x) * (a.y - b.y) + b.y > p.y)
            inside = !inside;
    }
    return inside;
}

void outlineFrameLoop(benchmark::State& state) {
    const FrameInputs in;
    timeFrames(state, [&](size_t i) {
        Point3 eye[4];
        bool behind[4];
        for (int c = 0; c < 4; ++c) {
            eye[c] = MapAndDivide(in.eye[i % 2], {in.corners[c].x, in.corners[c].y, 0.0});
            behind[c] = eye[c].z < 0.1;
        }
        K_Vector2T<double> outline[8];
        int n = 0;
        for (int c = 0; c < 4; ++c) {
            const int d = (c + 1) % 4;
            if (behind[c] && behind[d]) continue;
            Point3 cut{};
            if (behind[c] != behind[d]) {
                const double t = (0.1 - eye[c].z) / (eye[d].z - eye[c].z);
                cut = {eye[c].x + (eye[d].x - eye[c].x) * t, eye[c].y + (eye[d].y - eye[c].y) * t,
                       0.1};
            }
            const Point3 first = MapAndDivide(in.screen, behind[c] ? cut : eye[c]);
            outline[n++] = {first.x, first.y};
            if (behind[d]) {
                const Point3 second = MapAndDivide(in.screen, cut);
                outline[n++] = {second.x, second.y};
            }
        }
        unsigned hits = 0;
        for (int t = 0; t < kHitTests; ++t)
            hits += n > 0 && InsideOutline(outline, n, in.Mouse(i, t)) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    });
}

// The floor: the frame's rules inlined, in K's order of operations. A matrix whose first or
// second row has a squared length in the zero band collapses the layer (nothing is mapped and no
// corner is behind). Points map by ((x·m0j + y·m1j) + z·m2j) + m3j and are scaled by 1/w'
// unless w' is in the zero band. Each edge is cut at the near plane z = 0.1 (behind when
// z < 0.1) at t = (0.1 - a.z) / |b.z - a.z| from the end behind; corners and cuts go to the
// screen; the outline takes each edge's start (or its cut when the start is behind) and, when
// the end is behind, the edge's cut too. Each hit test is the point-in-polygon floor with the
// tolerance band.
bool collapsesFloor(const K_Matrix4& m) {
    for (int row = 0; row < 2; ++row) {
        const double* r = m.m[row];
        const double length = ((r[0] * r[0] + r[1] * r[1]) + r[2] * r[2]) + r[3] * r[3];
        if (-1e-12 < length && length < 1e-12) return true;
    }
    return false;
}

Point3 mapFloor(const K_Matrix4& m, const Point3& p) {
    const auto& a = m.m;
    const double w = ((p.x * a[0][3] + p.y * a[1][3]) + p.z * a[2][3]) + a[3][3];
    const double r = -1e-12 < w && w < 1e-12 ? 1.0 : 1.0 / w;
    return {(((p.x * a[0][0] + p.y * a[1][0]) + p.z * a[2][0]) + a[3][0]) * r,
            (((p.x * a[0][1] + p.y * a[1][1]) + p.z * a[2][1]) + a[3][1]) * r,
            (((p.x * a[0][2] + p.y * a[1][2]) + p.z * a[2][2]) + a[3][2]) * r};
}

struct FrameFloor {
    Point3 corner[4];
    Point3 cut[4];
    bool behind[4] = {false, false, false, false};
    K_Vector2T<double> outline[8];
    int n = 0;

    void Run(const FrameInputs& in, size_t i) {
        for (int c = 0; c < 4; ++c)
            corner[c] = {in.corners[c].x, in.corners[c].y, 0.0};
        const K_Matrix4& eye = in.eye[i % 2];
        if (collapsesFloor(eye)) {
            std::fill_n(behind, 4, false);
        } else {
            for (Point3& c : corner)
                c = mapFloor(eye, c);
        }
        n = 0;
        if (collapsesFloor(in.screen)) {
            std::fill_n(behind, 4, false);
            return;
        }
        for (int c = 0; c < 4; ++c) {
            const Point3 &a = corner[c], &b = corner[(c + 1) % 4];
            const bool aBehind = a.z < 0.1, bBehind = b.z < 0.1;
            behind[c] = aBehind;
            behind[(c + 1) % 4] = bBehind;
            cut[c] = {0.0, 0.0, 0.0};
            if (aBehind != bBehind) {
                const Point3& from = aBehind ? a : b;
                const Point3& to = aBehind ? b : a;
                const double t = (0.1 - from.z) / std::fabs(to.z - from.z);
                cut[c] = {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
                          from.z + (to.z - from.z) * t};
            }
        }
        for (int c = 0; c < 4; ++c) {
            corner[c] = mapFloor(in.screen, corner[c]);
            cut[c] = mapFloor(in.screen, cut[c]);
        }
        for (int c = 0; c < 4; ++c) {
            const int d = (c + 1) % 4;
            if (behind[c] && behind[d]) continue;
            const Point3& first = behind[c] ? cut[c] : corner[c];
            outline[n++] = {first.x, first.y};
            if (behind[d]) outline[n++] = {cut[c].x, cut[c].y};
        }
    }

    bool Hit(const K_Vector2T<double>& mouse, double tolerance) const {
        if (std::all_of(behind, behind + 4, [](bool b) { return b; }) || n == 0) return false;
        return kbench::pointInPolyFloor(mouse, outline, static_cast<size_t>(n), tolerance);
    }
};

void outlineFrameFloor(benchmark::State& state) {
    const FrameInputs in;
    {
        K_TransformPoly3D poly;
        FrameFloor floor;
        for (size_t i = 0; i < kbench::kBatch; ++i) {
            for (int32_t c = 0; c < 4; ++c)
                poly.SetLayerPoint(c, in.corners[c]);
            poly.TransformPointsToEye(in.eye[i % 2]);
            poly.TransformPointsToScreen(in.screen);
            poly.InitPolyPoints();
            floor.Run(in, i);
            bool same = poly.NumPolyPoints() == floor.n &&
                        std::memcmp(poly.GetPolyPoints(), floor.outline,
                                    sizeof(floor.outline[0]) * static_cast<size_t>(floor.n)) == 0;
            for (int t = 0; t < kHitTests; ++t) {
                const K_Vector2T<double> mouse = in.Mouse(i, t);
                same = same && poly.IsPointInside(&mouse, 2.0) == floor.Hit(mouse, 2.0);
            }
            if (!same) {
                std::fprintf(stderr, "outline3d_frame floor: another outline or answer than K\n");
                std::abort();
            }
        }
    }
    FrameFloor floor;
    timeFrames(state, [&](size_t i) {
        floor.Run(in, i);
        unsigned hits = 0;
        for (int t = 0; t < kHitTests; ++t)
            hits += floor.Hit(in.Mouse(i, t), 2.0) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    });
}

}  // namespace

BENCHMARK(polyClipK)->Name("polyclip/K");
BENCHMARK(polyClipBoost)->Name("polyclip/Boost");
BENCHMARK(outlineFrameK)->Name("outline3d_frame/K");
BENCHMARK(starClipK)->Name("polyclip1k/K");
BENCHMARK(starClipClipper)->Name("polyclip1k/Clipper");
BENCHMARK(starClipBoost)->Name("polyclip1k/Boost");
BENCHMARK(starClipLoop)->Name("polyclip1k/loop");
BENCHMARK(outlineFrameLoop)->Name("outline3d_frame/loop");
BENCHMARK(outlineFrameFloor)->Name("outline3d_frame/floor");
