#include <algorithm>
#include <cmath>

#include "K/scalar.h"
#include "scalar/wrap.h"

namespace {

// N: the bound on the larger of |numerator| and denominator.
constexpr uint32_t kBound = uint32_t{1} << 30;
constexpr uint32_t kTopBit = uint32_t{1} << 31;

// Fraction bits of a single-precision value of 1 or more, and of the 24-bit mantissa.
constexpr float kFractionScale = 8388608.0f;   // 2^23
constexpr float kMantissaScale = 16777216.0f;  // 2^24

constexpr float kTwoTo31 = 2147483648.0f;
constexpr float kTwoToMinus31 = 0x1p-31f;
constexpr float kTwoToMinus32 = 0x1p-32f;

struct Fraction {
    uint32_t h;
    uint32_t k;
};

// Continued-fraction expansion of h0 + r/b, bounded by N on the h side. Once the bound is met it
// picks the closer of the last convergent and the largest semiconvergent that fits; qIsH says on
// which side the denominator of the final result lies, which decides the tie.
Fraction Expand(uint32_t b, uint32_t r, uint32_t h0, bool qIsH) {
    uint32_t hPrev = 1, kPrev = 0, h = h0, k = 1;
    while (r != 0) {
        const uint32_t a = b / r;
        const uint32_t rNext = b - a * r;
        const uint32_t t = (kBound - hPrev) / h;
        if (t > a) {
            const uint32_t hNext = a * h + hPrev, kNext = a * k + kPrev;
            hPrev = h;
            kPrev = k;
            h = hNext;
            k = kNext;
            b = r;
            r = rNext;
            continue;
        }
        bool semiconvergent = 2 * t > a;
        if (2 * t == a) {
            // Half the partial quotient: the semiconvergent wins only when strictly closer.
            const uint64_t qPrev = qIsH ? hPrev : kPrev, qCur = qIsH ? h : k;
            semiconvergent = uint64_t{r} * qPrev > uint64_t{rNext} * qCur;
        }
        if (semiconvergent) return {t * h + hPrev, t * k + kPrev};
        break;
    }
    return {h, k};
}

int32_t WithSign(uint32_t magnitude, bool negative) {
    // magnitude <= N here, so both signs fit.
    const auto m = static_cast<int32_t>(magnitude);
    return negative ? -m : m;
}

// y > 2^-31 and below 1: the expansion of 1/y, whose h and k trade places in the result.
K_Ratio ApproximateBelowOne(float y, bool negative) {
    int exponent = 0;
    const float mantissa = std::frexp(y, &exponent);
    const auto m = static_cast<uint32_t>(mantissa * kMantissaScale);
    const int p = 24 - exponent;  // y = m / 2^p, 24 <= p <= 54

    // a0 = 2^p / m by long division: the first step stays within 32 bits, then at most eight
    // bits at a time so that the shifted remainder (below 2^24) cannot overflow.
    const int first = std::min(p, 31);
    uint32_t a0 = (uint32_t{1} << first) / m;
    uint32_t remainder = (uint32_t{1} << first) % m;
    for (int left = p - first; left > 0;) {
        const int step = std::min(left, 8);
        remainder <<= step;
        a0 = (a0 << step) + remainder / m;
        remainder %= m;
        left -= step;
    }
    if (a0 >= kBound) {
        // Only 0 and 1/N are left; 1/N is closer when 1/y < 2N.
        return a0 < 2 * kBound ? K_Ratio{WithSign(1, negative), kBound} : K_Ratio{0, 1};
    }
    const Fraction f = Expand(m, remainder, a0, true);
    return {WithSign(f.k, negative), f.h};
}

K_Ratio Approximate(double x) {
    const bool negative = x < 0;
    const auto y = static_cast<float>(std::fabs(x));
    if (y >= 1.0f) {
        if (y >= kTwoTo31 || std::floor(y) >= static_cast<float>(kBound)) {
            return {WithSign(kBound, negative), 1};
        }
        const float whole = std::floor(y);
        const float fraction = y - whole;  // exact: both share y's exponent or finer
        const Fraction f = Expand(static_cast<uint32_t>(kFractionScale),
                                  static_cast<uint32_t>(fraction * kFractionScale),
                                  static_cast<uint32_t>(whole), false);
        return {WithSign(f.h, negative), f.k};
    }
    if (y <= kTwoToMinus31) {
        if (y <= kTwoToMinus32) return {0, 1};
        // 0.5 / y >= 2^30 throughout this band, so 0/1 always wins; kept as the rule reads.
        if (static_cast<double>(kBound) > std::floor(0.5 / static_cast<double>(y))) {
            return {WithSign(1, negative), kBound};
        }
        return {0, 1};
    }
    return ApproximateBelowOne(y, negative);
}

}  // namespace

K_API int32_t K_FpLong2Ratio(double x, K_Ratio* out, unsigned char* overflow) {
    *overflow = 0;
    // An infinity is as far beyond 2^31 as a value gets; NaN has no nearer ratio either.
    if (!std::isfinite(x)) {
        *overflow = 1;
        *out = {0, 0};
        return K_ErrNone;
    }
    int exponent = 0;
    std::frexp(x, &exponent);
    if (x == 0) {
        *out = {0, 1};
        return K_ErrNone;
    }
    if (exponent > 31) {
        *overflow = 1;
        *out = {0, 0};
        return K_ErrNone;
    }
    if (exponent < -31) {
        *out = {0, 1};
        return K_ErrNone;
    }
    K_Ratio r = Approximate(x);
    uint32_t g = 1;
    K_UnsignedGCD(K::Magnitude(r.num), r.den, &g);
    if (g > 1 && g < kTopBit) {
        r.num /= static_cast<int32_t>(g);
        r.den /= g;
    }
    *out = r;
    return K_ErrNone;
}
