// Plane and polygon geometry: the convex hull of random points at three sizes (time per point, so
// that n log n shows as a slow rise), and point in quad and in a 64-gon (time per query). The
// "loop" column is a plain version of the same job: a monotone chain on doubles with std::sort,
// and a crossing test without the tolerance and near-equality rules.
#include <algorithm>
#include <cstring>
#include <vector>

#include "K/geometry.h"
#include "inputs.h"

namespace {

std::vector<K_Vector2d> randomPoints(size_t n, uint64_t seed) {
    const auto v = kbench::uniformDoubles(2 * n, -1000.0, 1000.0, seed);
    std::vector<K_Vector2d> points(n);
    std::memcpy(points.data(), v.data(), n * sizeof(K_Vector2d));
    return points;
}

double cross(const K_Vector2d& o, const K_Vector2d& a, const K_Vector2d& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

void monotoneChain(std::vector<K_Vector2d> p, std::vector<K_Vector2d>& hull) {
    std::sort(p.begin(), p.end(), [](const K_Vector2d& a, const K_Vector2d& b) {
        return a.x != b.x ? a.x < b.x : a.y < b.y;
    });
    hull.assign(2 * p.size(), K_Vector2d{0, 0});
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0)
            --k;
        hull[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], p[i - 1]) <= 0)
            --k;
        hull[k++] = p[i - 1];
    }
    hull.resize(k - 1);
}

void hullK(benchmark::State& state) {
    const auto points = randomPoints(static_cast<size_t>(state.range(0)), 91);
    std::vector<K_Vector2d> hull;
    for (auto _ : state) {
        K_ComputeConvexHull(points.cbegin(), points.cend(), hull);
        benchmark::DoNotOptimize(hull.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points.size()));
}

void hullLoop(benchmark::State& state) {
    const auto points = randomPoints(static_cast<size_t>(state.range(0)), 91);
    std::vector<K_Vector2d> hull;
    for (auto _ : state) {
        monotoneChain(points, hull);
        benchmark::DoNotOptimize(hull.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points.size()));
}

// A star-shaped (concave) polygon of n vertices around the origin.
std::vector<K_Vector2d> star(size_t n) {
    const auto radii = kbench::uniformDoubles(n, 300.0, 1000.0, 92);
    std::vector<K_Vector2d> poly(n);
    for (size_t i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * double(i) / double(n);
        poly[i] = {radii[i] * std::cos(a), radii[i] * std::sin(a)};
    }
    return poly;
}

bool crossingTest(const K_Vector2d& p, const K_Vector2d* poly, size_t n) {
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const K_Vector2d& a = poly[i];
        const K_Vector2d& b = poly[j];
        if ((a.x < p.x) != (b.x < p.x) && (p.x - b.x) / (a.x - b.x) * (a.y - b.y) + b.y > p.y)
            inside = !inside;
    }
    return inside;
}

void pointInPolyK(benchmark::State& state) {
    const auto poly = star(static_cast<size_t>(state.range(0)));
    const auto queries = randomPoints(kbench::kBatch, 93);
    const auto n = static_cast<int32_t>(poly.size());
    for (auto _ : state) {
        unsigned count = 0;
        for (const K_Vector2d& q : queries) {
            unsigned char inside = 0;
            if (n == 4) {
                K_IsFloatPointInQuad(&q.x, &poly[0].x, &inside);
            } else {
                K_IsFloatPointInConcavePoly(&q, poly.data(), n, 0.0, &inside);
            }
            count += inside;
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * queries.size()));
}

void pointInPolyLoop(benchmark::State& state) {
    const auto poly = star(static_cast<size_t>(state.range(0)));
    const auto queries = randomPoints(kbench::kBatch, 93);
    for (auto _ : state) {
        unsigned count = 0;
        for (const K_Vector2d& q : queries)
            count += crossingTest(q, poly.data(), poly.size()) ? 1 : 0;
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * queries.size()));
}

BENCHMARK(hullK)->Name("hull_1k/K")->Arg(1000);
BENCHMARK(hullLoop)->Name("hull_1k/loop")->Arg(1000);
BENCHMARK(hullK)->Name("hull_100k/K")->Arg(100000);
BENCHMARK(hullLoop)->Name("hull_100k/loop")->Arg(100000);
BENCHMARK(hullK)->Name("hull_1M/K")->Arg(1000000);
BENCHMARK(hullLoop)->Name("hull_1M/loop")->Arg(1000000);
BENCHMARK(pointInPolyK)->Name("pointinquad/K")->Arg(4);
BENCHMARK(pointInPolyLoop)->Name("pointinquad/loop")->Arg(4);
BENCHMARK(pointInPolyK)->Name("pointinpoly64/K")->Arg(64);
BENCHMARK(pointInPolyLoop)->Name("pointinpoly64/loop")->Arg(64);

}  // namespace
