// K's correctly rounded elementary functions against the C library's (glibc's: nearly always
// correctly rounded, not always), per call, on random arguments in the ranges K uses: angles
// within four turns, [-1, 1] for asin and acos, and for atan2 points of a square about the origin.
// Each function twice: on 1,024 arguments, the batch of the other scalar rows, whose sequence of
// branches a processor's predictor may learn over the repetitions; and on 65,536 ("/many"), too
// many to learn, where each function's slow path also shows at its rate.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "inputs.h"
#include "scalar/elementary.h"

namespace {

using kbench::kBatch;
using kbench::uniformDoubles;

constexpr size_t kMany = 65536;

template <size_t kCount>
const std::vector<double>& angles() {
    static const std::vector<double> v = uniformDoubles(kCount, -8 * M_PI, 8 * M_PI, 21);
    return v;
}

template <size_t kCount>
const std::vector<double>& units() {
    static const std::vector<double> v = uniformDoubles(kCount, -1, 1, 22);
    return v;
}

template <size_t kCount>
const std::vector<double>& ordinates() {
    static const std::vector<double> v = uniformDoubles(kCount, -100, 100, 23);
    return v;
}

// One result per input index, `count` per timed iteration.
template <class F>
void timeCalls(benchmark::State& state, size_t count, F f) {
    std::vector<double> out(count);
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i)
            out[i] = f(i);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(out.data());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

// The functions through pointers, so that no call is folded or vectorized away.
using Unary = double (*)(double);
using Binary = double (*)(double, double);

void unaryRow(benchmark::State& state, const std::vector<double>& (*inputs)(), Unary f) {
    const std::vector<double>& in = inputs();
    timeCalls(state, in.size(), [&](size_t i) { return f(in[i]); });
}

void binaryRow(benchmark::State& state, const std::vector<double>& (*ys)(),
               const std::vector<double>& (*xs)(), Binary f) {
    const std::vector<double>& y = ys();
    const std::vector<double>& x = xs();
    timeCalls(state, y.size(), [&](size_t i) { return f(y[i], x[i]); });
}

}  // namespace

BENCHMARK_CAPTURE(unaryRow, sin_K, angles<kBatch>, K::Sine)->Name("sin/K");
BENCHMARK_CAPTURE(unaryRow, sin_glibc, angles<kBatch>, static_cast<Unary>(std::sin))
    ->Name("sin/glibc");
BENCHMARK_CAPTURE(unaryRow, sin_K, angles<kMany>, K::Sine)->Name("sin/K/many");
BENCHMARK_CAPTURE(unaryRow, sin_glibc, angles<kMany>, static_cast<Unary>(std::sin))
    ->Name("sin/glibc/many");
BENCHMARK_CAPTURE(unaryRow, cos_K, angles<kBatch>, K::Cosine)->Name("cos/K");
BENCHMARK_CAPTURE(unaryRow, cos_glibc, angles<kBatch>, static_cast<Unary>(std::cos))
    ->Name("cos/glibc");
BENCHMARK_CAPTURE(unaryRow, cos_K, angles<kMany>, K::Cosine)->Name("cos/K/many");
BENCHMARK_CAPTURE(unaryRow, cos_glibc, angles<kMany>, static_cast<Unary>(std::cos))
    ->Name("cos/glibc/many");
BENCHMARK_CAPTURE(unaryRow, tan_K, angles<kBatch>, K::Tangent)->Name("tan/K");
BENCHMARK_CAPTURE(unaryRow, tan_glibc, angles<kBatch>, static_cast<Unary>(std::tan))
    ->Name("tan/glibc");
BENCHMARK_CAPTURE(unaryRow, tan_K, angles<kMany>, K::Tangent)->Name("tan/K/many");
BENCHMARK_CAPTURE(unaryRow, tan_glibc, angles<kMany>, static_cast<Unary>(std::tan))
    ->Name("tan/glibc/many");
BENCHMARK_CAPTURE(unaryRow, asin_K, units<kBatch>, K::Arcsine)->Name("asin/K");
BENCHMARK_CAPTURE(unaryRow, asin_glibc, units<kBatch>, static_cast<Unary>(std::asin))
    ->Name("asin/glibc");
BENCHMARK_CAPTURE(unaryRow, asin_K, units<kMany>, K::Arcsine)->Name("asin/K/many");
BENCHMARK_CAPTURE(unaryRow, asin_glibc, units<kMany>, static_cast<Unary>(std::asin))
    ->Name("asin/glibc/many");
BENCHMARK_CAPTURE(unaryRow, acos_K, units<kBatch>, K::Arccosine)->Name("acos/K");
BENCHMARK_CAPTURE(unaryRow, acos_glibc, units<kBatch>, static_cast<Unary>(std::acos))
    ->Name("acos/glibc");
BENCHMARK_CAPTURE(unaryRow, acos_K, units<kMany>, K::Arccosine)->Name("acos/K/many");
BENCHMARK_CAPTURE(unaryRow, acos_glibc, units<kMany>, static_cast<Unary>(std::acos))
    ->Name("acos/glibc/many");
BENCHMARK_CAPTURE(unaryRow, atan_K, angles<kBatch>, K::Arctangent)->Name("atan/K");
BENCHMARK_CAPTURE(unaryRow, atan_glibc, angles<kBatch>, static_cast<Unary>(std::atan))
    ->Name("atan/glibc");
BENCHMARK_CAPTURE(unaryRow, atan_K, angles<kMany>, K::Arctangent)->Name("atan/K/many");
BENCHMARK_CAPTURE(unaryRow, atan_glibc, angles<kMany>, static_cast<Unary>(std::atan))
    ->Name("atan/glibc/many");
BENCHMARK_CAPTURE(binaryRow, atan2_K, ordinates<kBatch>, angles<kBatch>, K::Arctangent2)
    ->Name("atan2/K");
BENCHMARK_CAPTURE(binaryRow, atan2_glibc, ordinates<kBatch>, angles<kBatch>,
                  static_cast<Binary>(std::atan2))
    ->Name("atan2/glibc");
BENCHMARK_CAPTURE(binaryRow, atan2_K, ordinates<kMany>, angles<kMany>, K::Arctangent2)
    ->Name("atan2/K/many");
BENCHMARK_CAPTURE(binaryRow, atan2_glibc, ordinates<kMany>, angles<kMany>,
                  static_cast<Binary>(std::atan2))
    ->Name("atan2/glibc/many");
