// Inputs shared by the benchmarks: varied, reproducible, and read from memory so that nothing
// can be folded at compile time.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <vector>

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

// Well-conditioned matrices: the identity plus noise, so that every inverse exists.
template <class Matrix, size_t N>
std::vector<Matrix> randomMatrices(size_t count, uint64_t seed) {
    const auto noise = uniformDoubles(count * N * N, -0.4, 0.4, seed);
    std::vector<Matrix> v(count);
    for (size_t k = 0; k < count; ++k) {
        for (size_t i = 0; i < N; ++i) {
            for (size_t j = 0; j < N; ++j) {
                v[k].m[i][j] = noise[(k * N + i) * N + j] + (i == j ? 1.0 : 0.0);
            }
        }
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
