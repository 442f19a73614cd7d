// Best rational approximation, 16.16 and 8.24 fixed point.
#include <cmath>
#include <cstdint>
#include <string>

#include "K/scalar.h"
#include "families.h"
#include "inputs.h"
#include "scalar_reference.h"

namespace accuracy {
namespace {

constexpr int kRandomCount = 100000;
const char* const kFamily = "Scalars";

// |x| with its magnitude 2^u, u uniform in [lo, hi), and a random sign, as an integer.
int64_t RandomMagnitude(Random& random, double lo, double hi) {
    int64_t magnitude = static_cast<int64_t>(std::exp2(random.Uniform(lo, hi)));
    return random.Bits() & 1 ? -magnitude : magnitude;
}

void MeasureRatio(Report& report, double x, const std::string& inputs, bool plot) {
    K_Ratio k;
    unsigned char overflow = 0;
    K_FpLong2Ratio(x, &k, &overflow);
    if (overflow) return;
    Fraction best = BestFraction(x);
    Mp target(static_cast<double>(static_cast<float>(x)));
    Mp kValue = Mp(static_cast<long>(k.num)) / Mp(static_cast<long>(k.den));
    Mp bestValue = Mp(static_cast<long>(best.num)) / Mp(static_cast<long>(best.den));
    Row distance{kFamily, "best rational approximation", inputs, "distance to the best fraction",
                 "ulp of x"};
    Row excess{kFamily, "best rational approximation", inputs, "|K - x| - |best - x|", "ulp of x"};
    Mp ulp = Ulp(target);
    double d = (Abs(kValue - bestValue) / ulp).ToDouble();
    report.AddValue(distance, Library::kK, d);
    report.AddValue(excess, Library::kK,
                    ((Abs(kValue - target) - Abs(bestValue - target)) / ulp).ToDouble());
    if (plot)
        report.Plot(kFamily, "best rational approximation", "|x|",
                    "distance to the best fraction, ulps of x", "K", std::fabs(x), d);
}

// |computed - exact| in units of the last bit of the format, exact.
double LsbError(int64_t computed, Int128 exactNumerator, Int128 exactDenominator) {
    Int128 difference = static_cast<Int128>(computed) * exactDenominator - exactNumerator;
    if (difference < 0) difference = -difference;
    return (Mp(static_cast<double>(difference)) / Mp(static_cast<double>(exactDenominator)))
        .ToDouble();
}

void MeasureFixed(Report& report, const std::string& inputs, const char* operation,
                  int32_t computed, Int128 numerator, Int128 denominator, const char* plotTitle) {
    if (computed == K_FixedFailure) {
        // Also the legitimate value -32768.0 (16.16) or -128.0 (8.24): counted as a failure
        // only when the exact result is not that value.
        if (numerator != -(Int128{1} << 31) * denominator) {
            report.AddValue(Row{kFamily, operation, inputs, "failure value returned", "count"},
                            Library::kK, 1);
            return;
        }
    }
    Row row{kFamily, operation, inputs, "value", "LSB"};
    double e = LsbError(computed, numerator, denominator);
    report.AddValue(row, Library::kK, e);
    if (plotTitle)
        report.Plot(kFamily, plotTitle, "|exact result| (LSB)", "error (LSB)", "K",
                    std::fabs(static_cast<double>(numerator) / static_cast<double>(denominator)),
                    e);
}

void MeasureFixMul(Report& report, int32_t a, int32_t b, const std::string& inputs, bool plot) {
    MeasureFixed(report, inputs, "16.16 multiply", K_FixMul(a, b), static_cast<Int128>(a) * b,
                 65536, plot ? "16.16 multiply" : nullptr);
}

void MeasureFixDiv(Report& report, int32_t a, int32_t b, const std::string& inputs, bool plot) {
    // a / b in 16.16: (a · 2^16) / b, sign carried by the numerator.
    Int128 numerator = static_cast<Int128>(a) * 65536, denominator = b;
    if (denominator < 0) numerator = -numerator, denominator = -denominator;
    MeasureFixed(report, inputs, "16.16 divide", K_FixDiv(a, b), numerator, denominator,
                 plot ? "16.16 divide" : nullptr);
}

void MeasureExamples(Report& report) {
    const char* inputs = "examples";
    MeasureFixMul(report, 0x00020000, 0x00018000, inputs, false);
    MeasureFixMul(report, 0x00010001, 0x00010001, inputs, false);
    MeasureFixDiv(report, 0x00010000, 0x00020000, inputs, false);
    MeasureFixDiv(report, 0x00030000, -0x00010000, inputs, false);
    MeasureFixed(report, inputs, "8.24 ratio of integers", K_Fix24Ratio(1, 3),
                 static_cast<Int128>(1) << 24, 3, nullptr);
    MeasureFixed(report, inputs, "8.24 ratio of integers", K_Fix24Ratio(-1, 3),
                 -(static_cast<Int128>(1) << 24), 3, nullptr);
    for (double x : {0.5, 1.5, -0.75, 0.1, 1.0 / 3, 3.14159265358979, 1e-9, 2e9, 1e-10})
        MeasureRatio(report, x, inputs, false);
}

}  // namespace

void MeasureScalars(Report& report) {
    Random random(51);
    const std::string seeded = ", seed 51";
    for (int sample = 0; sample < kRandomCount; ++sample) {
        double x = std::exp2(random.Uniform(-32, 31)) * (random.Bits() & 1 ? -1 : 1);
        MeasureRatio(report, x, "|x| = 2^u, u uniform in [-32, 31)" + seeded, true);
    }
    // Just off simple fractions p/q (p, q up to 1000): where a semiconvergent may win.
    for (int sample = 0; sample < kRandomCount / 10; ++sample) {
        double p = std::floor(random.Uniform(1, 1000)), q = std::floor(random.Uniform(1, 1000));
        double x = p / q * (1 + std::exp2(-random.Uniform(20, 40)));
        MeasureRatio(report, x, "p/q · (1 + 2^-u), p, q < 1000, u in [20, 40)" + seeded, false);
    }

    // Operands whose exact product or quotient fits the format: |a| = 2^u, u uniform, and b
    // sized from a.
    for (int sample = 0; sample < kRandomCount; ++sample) {
        double ua = random.Uniform(0, 31);
        int32_t a = static_cast<int32_t>(RandomMagnitude(random, ua, ua));
        int32_t b =
            static_cast<int32_t>(RandomMagnitude(random, 0, 46.9 - ua < 31 ? 46.9 - ua : 31));
        MeasureFixMul(report, a, b, "|a| = 2^u, u in [0, 31), |a·b| < 2^47" + seeded, true);
        // |b| > |a| / 2^15 keeps the quotient inside 16.16.
        double ub = random.Uniform(std::max(0.0, ua - 14.9), 31);
        b = static_cast<int32_t>(RandomMagnitude(random, ub, ub));
        MeasureFixDiv(report, a, b, "|a| = 2^u, |b| = 2^v, u - 15 < v < 31" + seeded, true);
    }
    for (int sample = 0; sample < kRandomCount; ++sample) {
        double ua = random.Uniform(0, 31);
        int32_t a = static_cast<int32_t>(RandomMagnitude(random, ua, ua));
        int32_t b =
            static_cast<int32_t>(RandomMagnitude(random, 0, 54.9 - ua < 31 ? 54.9 - ua : 31));
        MeasureFixed(report, "|a| = 2^u, u in [0, 31), |a·b| < 2^55" + seeded, "8.24 multiply",
                     K_Fix24Mul(a, b), static_cast<Int128>(a) * b, int64_t{1} << 24, nullptr);
        int32_t n = static_cast<int32_t>(random.Uniform(-1e6, 1e6));
        int32_t d =
            static_cast<int32_t>(RandomMagnitude(random, std::log2(std::fabs(n) / 127 + 1), 31));
        Int128 numerator = static_cast<Int128>(n) << 24, denominator = d;
        if (denominator < 0) numerator = -numerator, denominator = -denominator;
        MeasureFixed(report, "n in [-1e6, 1e6], |n/d| < 127" + seeded, "8.24 ratio of integers",
                     K_Fix24Ratio(n, d), numerator, denominator, nullptr);
    }
    MeasureExamples(report);
}

}  // namespace accuracy
