// Inputs shared by the benchmarks: varied, reproducible, and read from memory so that nothing
// can be folded at compile time.
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "K/records.h"

namespace kbench {

// Operations per timed iteration of the scalar workloads: enough to amortise the loop, small
// enough to stay in cache.
inline constexpr size_t kBatch = 1024;

inline std::vector<double> uniformDoubles(size_t n, double lo, double hi, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> d(lo, hi);
    std::vector<double> v(n);
    for (double& x : v)
        x = d(rng);
    return v;
}

// n points uniformly spread over the square [-1000, 1000]².
inline std::vector<K_Vector2d> pointsInSquare(size_t n, uint64_t seed) {
    const auto v = uniformDoubles(2 * n, -1000.0, 1000.0, seed);
    std::vector<K_Vector2d> points(n);
    for (size_t i = 0; i < n; ++i)
        points[i] = {v[2 * i], v[2 * i + 1]};
    return points;
}

// n points on the circle of radius 1000 about the origin at random angles, in random order, so
// that every point is on the hull.
inline std::vector<K_Vector2d> pointsOnCircle(size_t n, uint64_t seed) {
    const auto angles = uniformDoubles(n, 0.0, 6.283185307179586, seed);
    std::vector<K_Vector2d> points(n);
    for (size_t i = 0; i < n; ++i)
        points[i] = {1000.0 * std::cos(angles[i]), 1000.0 * std::sin(angles[i])};
    return points;
}

// A star-shaped (concave) polygon of n vertices around the origin, counter-clockwise, radii
// between 300 and 1000.
inline std::vector<K_Vector2d> star(size_t n, uint64_t seed = 92) {
    const auto radii = uniformDoubles(n, 300.0, 1000.0, seed);
    std::vector<K_Vector2d> poly(n);
    for (size_t i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * double(i) / double(n);
        poly[i] = {radii[i] * std::cos(a), radii[i] * std::sin(a)};
    }
    return poly;
}

// Every row keeps a tenth of its length off the span of the rows before it (Gram-Schmidt).
template <size_t N>
bool wellConditioned(const double (&m)[N][N]) {
    double basis[N][N];
    for (size_t i = 0; i < N; ++i) {
        double v[N], length = 0.0, residual = 0.0;
        for (size_t j = 0; j < N; ++j) {
            v[j] = m[i][j];
            length += v[j] * v[j];
        }
        for (size_t k = 0; k < i; ++k) {
            double dot = 0.0;
            for (size_t j = 0; j < N; ++j)
                dot += v[j] * basis[k][j];
            for (size_t j = 0; j < N; ++j)
                v[j] -= dot * basis[k][j];
        }
        for (size_t j = 0; j < N; ++j)
            residual += v[j] * v[j];
        if (residual < 0.01 * length) return false;
        for (size_t j = 0; j < N; ++j)
            basis[i][j] = v[j] / std::sqrt(residual);
    }
    return true;
}

// Invertible matrices with entries spread over [-1, 1], so that every row takes its turn as the
// pivot and no branch predictor can learn the order. Matrices whose rows are nearly dependent are
// drawn again, so that every inverse exists and stays finite.
template <class Matrix, size_t N>
std::vector<Matrix> randomMatrices(size_t count, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<Matrix> v(count);
    for (auto& m : v) {
        do {
            for (auto& row : m.m) {
                for (double& e : row)
                    e = d(rng);
            }
        } while (!wellConditioned(m.m));
    }
    return v;
}

// Unit quaternions (x, y, z, w) spread over the sphere: normalized Gaussian 4-vectors.
struct Quaternion {
    double q[4];
};

inline std::vector<Quaternion> unitQuaternions(size_t n, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> d;
    std::vector<Quaternion> v(n);
    for (auto& e : v) {
        double length = 0.0;
        for (double& c : e.q) {
            c = d(rng);
            length += c * c;
        }
        for (double& c : e.q)
            c /= std::sqrt(length);
    }
    return v;
}

// Runs `op` over `count` items per iteration and records the item rate, which the table turns
// into the time per operation.
template <class Op>
void timeBatch(benchmark::State& state, size_t count, Op op) {
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i)
            op(i);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

}  // namespace kbench
