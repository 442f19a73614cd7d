// Scalar workloads over 1,000,000 inputs: 16.16 multiply and divide against FreeType and a plain
// 64-bit loop, and the best rational approximation against a plain continued fraction.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdint>

#include "K/records.h"
#include "K/scalar.h"
#include "inputs.h"

namespace {

// Sets both the number of inputs generated and the number of items each timed iteration reports
// through SetItemsProcessed.
constexpr size_t kCount = 1000000;

// 16.16 operands within ±128.0, divisors away from zero, so that most results fit.
struct FixedPairs {
    std::vector<int32_t> a, b;
    // Both arrays are filled from a fixed seed, so every run and every operation times the same
    // operands.
    FixedPairs() : a(kCount), b(kCount) {
        std::mt19937_64 rng(9);
        std::uniform_int_distribution<int32_t> value(-(128 << 16), 128 << 16);
        std::uniform_int_distribution<int32_t> divisor(1 << 12, 64 << 16);
        for (size_t i = 0; i < kCount; ++i) {
            a[i] = value(rng);
            // The magnitude lies in [1 << 12, 64 << 16], which is 0.0625 to 64.0 in 16.16, so no
            // divisor is zero; the sign comes from the low bit of a separate draw.
            b[i] = (rng() & 1) ? divisor(rng) : -divisor(rng);
        }
    }
};

const FixedPairs& pairs() {
    // Built on the first call, which timeFixed makes before its timed loop, so generating the
    // inputs is never timed.
    static const FixedPairs p;
    return p;
}

template <class Op>
void timeFixed(benchmark::State& state, Op op) {
    const auto& p = pairs();
    std::vector<int32_t> out(kCount);
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i)
            out[i] = op(p.a[i], p.b[i]);
        // Makes the stores to out count as observed on every pass, so the compiler cannot drop or
        // merge the repeated loops.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(out.data());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}

void fixMulK(benchmark::State& state) {
    timeFixed(state, [](int32_t a, int32_t b) { return K_FixMul(a, b); });
}

void fixMulFreeType(benchmark::State& state) {
    timeFixed(state, [](int32_t a, int32_t b) { return static_cast<int32_t>(FT_MulFix(a, b)); });
}

// The usual 64-bit product, rounded; a result out of range wraps.
void fixMulLoop(benchmark::State& state) {
    timeFixed(state, [](int32_t a, int32_t b) {
        const int64_t p = static_cast<int64_t>(a) * b;
        // Adding 0x8000 before the shift rounds half up: 1.5 × 2.0 is 98304 × 131072 =
        // 12884901888, and shifting that plus 0x8000 right by 16 gives 196608, which is 3.0; the
        // cast through uint32_t keeps only the low 32 bits.
        return static_cast<int32_t>(static_cast<uint32_t>((p + 0x8000) >> 16));
    });
}

void fixDivK(benchmark::State& state) {
    timeFixed(state, [](int32_t a, int32_t b) { return K_FixDiv(a, b); });
}

void fixDivFreeType(benchmark::State& state) {
    timeFixed(state, [](int32_t a, int32_t b) { return static_cast<int32_t>(FT_DivFix(a, b)); });
}

void fixDivLoop(benchmark::State& state) {
    timeFixed(state, [](int32_t a, int32_t b) {
        if (b == 0) return INT32_MIN;
        const int64_t q =
            static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(a)) << 16) / b;
        return static_cast<int32_t>(static_cast<uint32_t>(q));
    });
}

// Magnitudes spread over twelve decades, both signs.
const std::vector<double>& ratioInputs() {
    static const auto v = [] {
        std::mt19937_64 rng(10);
        // The exponent is uniform in [-6, 6), so magnitudes run from 1e-6 up to 1e6.
        std::uniform_real_distribution<double> decade(-6.0, 6.0);
        std::vector<double> x(kCount);
        for (double& e : x)
            e = ((rng() & 1) ? 1.0 : -1.0) * std::pow(10.0, decade(rng));
        return x;
    }();
    return v;
}

// A continued fraction of the double itself, stopped when the numerator or the denominator
// would pass 2^30, with the best semiconvergent at that point.
K_Ratio plainRatio(double x) {
    constexpr int64_t kBound = int64_t{1} << 30;
    const double ax = std::fabs(x);
    // NaN fails this comparison too, so it returns 0/0 along with magnitudes of 2^31 or more.
    if (!(ax < 2147483648.0)) return K_Ratio{0, 0};
    // h1/k1 is the latest convergent and h0/k0 the one before; they start at 1/0 and 0/1.
    int64_t h0 = 0, h1 = 1, k0 = 1, k1 = 0;
    double r = ax;
    for (int i = 0; i < 64; ++i) {
        const double fa = std::floor(r);
        if (fa > static_cast<double>(kBound)) break;
        const int64_t a = static_cast<int64_t>(fa);
        const int64_t h2 = a * h1 + h0, k2 = a * k1 + k0;
        if (h2 > kBound || k2 > kBound) {
            // t is the largest multiplier that keeps both terms within the bound; the convergent
            // is replaced only when t is more than half of a, so with a = 5 and t = 3 the
            // semiconvergent is used.
            const int64_t t = std::min((kBound - h0) / h1, k1 > 0 ? (kBound - k0) / k1 : a);
            if (2 * t > a) h1 = t * h1 + h0, k1 = t * k1 + k0;
            break;
        }
        h0 = h1, h1 = h2, k0 = k1, k1 = k2;
        const double frac = r - fa;
        // An exact fractional part ends the expansion before it would divide by zero.
        if (frac == 0.0) break;
        r = 1.0 / frac;
    }
    // k1 stays 0 only when the first integer part already passes 2^30, and that case returns 0/1.
    if (k1 == 0) return K_Ratio{0, 1};
    return K_Ratio{static_cast<int32_t>(x < 0 ? -h1 : h1), static_cast<uint32_t>(k1)};
}

template <class Op>
void timeRatio(benchmark::State& state, Op op) {
    const auto& x = ratioInputs();
    std::vector<K_Ratio> out(kCount);
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i)
            out[i] = op(x[i]);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(out.data());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}

void ratioK(benchmark::State& state) {
    timeRatio(state, [](double x) {
        K_Ratio r;
        // The overflow flag is discarded; only the ratio is stored.
        unsigned char overflow;
        K_FpLong2Ratio(x, &r, &overflow);
        return r;
    });
}

void ratioLoop(benchmark::State& state) {
    timeRatio(state, plainRatio);
}

// Each row is named by workload, then by implementation after the slash.
BENCHMARK(fixMulK)->Name("fixmul_1M/K");
BENCHMARK(fixMulFreeType)->Name("fixmul_1M/FreeType");
BENCHMARK(fixMulLoop)->Name("fixmul_1M/loop");
BENCHMARK(fixDivK)->Name("fixdiv_1M/K");
BENCHMARK(fixDivFreeType)->Name("fixdiv_1M/FreeType");
BENCHMARK(fixDivLoop)->Name("fixdiv_1M/loop");
BENCHMARK(ratioK)->Name("ratio_1M/K");
BENCHMARK(ratioLoop)->Name("ratio_1M/loop");

}  // namespace
