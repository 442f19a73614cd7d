// Exact sums and products of doubles as unevaluated pairs hi + lo, the working precision of the
// elementary functions' fast paths. The sums and products are exact (round to nearest, no
// overflow or underflow in the operands' ranges), so their pairs do not depend on how they are
// computed: the fused multiply-add form of the product gives the same pair as Dekker's form.
// MulAdd alone rounds, once or twice by the form.
#pragma once

#include <cmath>

namespace K {

struct DoublePair {
    double hi;
    double lo;
};

// a + b exactly, for |a| >= |b| or a == 0 (Dekker).
inline DoublePair FastTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// a + b exactly, for any a and b (Knuth).
inline DoublePair TwoSum(double a, double b) {
    const double s = a + b;
    const double bPart = s - a;
    const double aPart = s - bPart;
    return {s, (a - aPart) + (b - bPart)};
}

// a = hi + lo with 26 significant bits in hi and 27 in lo, for |a| < 2^995 (Veltkamp).
inline DoublePair Split(double a) {
    constexpr double kSplitter = 134217729.0;  // 2^27 + 1
    const double t = kSplitter * a;
    const double hi = t - (t - a);
    return {hi, a - hi};
}

// a·b exactly by products of halves (Dekker), for |a|, |b| < 2^995 and a product whose low part
// does not underflow.
inline DoublePair DekkerProduct(double a, double b) {
    const double p = a * b;
    const auto [aHi, aLo] = Split(a);
    const auto [bHi, bLo] = Split(b);
    return {p, ((aHi * bHi - p) + aHi * bLo + aLo * bHi) + aLo * bLo};
}

// The same pair through one fused multiply-add, where the processor has one (inlined into a
// caller compiled for it, the call becomes one instruction).
[[gnu::always_inline]] inline DoublePair FusedProduct(double a, double b) {
    const double p = a * b;
    return {p, std::fma(a, b, -p)};
}

// The product in the form a caller chose.
template <bool kFused>
[[gnu::always_inline]] inline DoublePair Product(double a, double b) {
    if constexpr (kFused)
        return FusedProduct(a, b);
    else
        return DekkerProduct(a, b);
}

// a·b + c rounded once in the fused form and twice in the portable one; the error bounds of
// its callers allow for either.
template <bool kFused>
[[gnu::always_inline]] constexpr double MulAdd(double a, double b, double c) {
    if constexpr (kFused)
        return std::fma(a, b, c);
    else
        return a * b + c;
}

inline DoublePair TwoProduct(double a, double b) {
#if defined(__FMA__) || defined(__aarch64__)
    return FusedProduct(a, b);
#else
    return DekkerProduct(a, b);
#endif
}

}  // namespace K
