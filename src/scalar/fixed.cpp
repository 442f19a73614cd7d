#include <cmath>

#include "K/scalar.h"
#include "frame/hot_code.h"
#include "frame/messages.h"
#include "frame/sites.h"
#include "scalar/bit_count.h"
#include "scalar/wrap.h"

namespace {

constexpr double kFix24One = 16777216.0;  // 2^24
constexpr double kFix24Step = 0x1p-24;

// Quotients and products outside [-129, 128) are reported; the band between -129 and -128
// fails quietly when it rounds below -2^31.
constexpr double kFix24High = 128.0;
constexpr double kFix24Low = -129.0;

bool OutOfFix24Range(double x) {
    return x >= kFix24High || x <= kFix24Low;
}

// Nearest 8.24 value, halves away from zero; 0x80000000 when it does not fit 32 bits.
int32_t RoundToFix24(double x) {
    const double scaled = x * kFix24One;
    const double r = std::trunc(x >= 0 ? scaled + 0.5 : scaled - 0.5);
    if (!(r >= -2147483648.0 && r < 2147483648.0)) return K_FixedFailure;
    return static_cast<int32_t>(r);
}

// The 16.16 product by the trailing zeros of the operands: exact when they hold more than 16
// between them, otherwise each operand loses its low 8 bits (truncating toward minus infinity).
// Overflow shows only as a product of the wrong sign, so a wrap onto the right sign goes
// unnoticed.
[[gnu::noinline]] int32_t FixMulBySplit(int32_t a, int32_t b) {
    // A word and its negation share their lowest set bit, so the magnitude needs no computing.
    // ta > 16 implies ta + tb > 16, so the truncating case is tested first.
    const int ta = K::TrailingZerosByScan(static_cast<uint32_t>(a));
    const int tb = K::TrailingZerosByScan(static_cast<uint32_t>(b));
    int32_t p;
    if (ta + tb <= 16) {
        p = K::WrapMul(a >> 8, b >> 8);
    } else if (ta > 16) {
        p = K::WrapMul(a >> 16, b);
    } else {
        p = K::WrapMul(a >> ta, b >> (16 - ta));
    }
    // A nonzero product whose sign is not the operands' sign product.
    const bool wrongSign = ((a ^ b ^ p) < 0) & (p != 0);
    return wrongSign ? K_FixedFailure : p;
}

}  // namespace

// The usual case first: ta + tb ≤ 16, the truncating case, exactly when the wrapped product
// a·b has a set bit among its low 17 (its trailing zeros are ta + tb, or 32 and more); and a
// truncated product that fits 32 bits has the operands' sign product (or is 0), so it passes the
// sign test unseen. Only the exact cases and overflows run the split: rare enough that the branch
// to it is predicted.
K_API K_HOT_CODE K_Fixed K_FixMul(K_Fixed a, K_Fixed b) {
    const uint32_t wrapped = static_cast<uint32_t>(a) * static_cast<uint32_t>(b);
    int32_t p;
    if (__builtin_expect((wrapped & 0x1FFFF) != 0, 1) &&
        __builtin_expect(!__builtin_mul_overflow(a >> 8, b >> 8, &p), 1)) {
        return p;
    }
    return FixMulBySplit(a, b);
}

// 16.16 quotient in 32 bits. A dividend with 16 or more leading zeros is shifted up whole;
// otherwise the divisor gives up its low 16 - L bits, so the quotient is approximate.
K_API K_HOT_CODE K_Fixed K_FixDiv(K_Fixed a, K_Fixed b) {
    if (b == 0) return K_FixedFailure;
    const bool negative = (a < 0) != (b < 0);
    const uint32_t ua = K::Magnitude(a), ub = K::Magnitude(b);
    const int leading = K::LeadingZerosByScan(ua);
    uint32_t q;
    if (leading >= 16) {
        q = (ua << 16) / ub;
    } else {
        const uint32_t shortened = ub >> (16 - leading);
        if (shortened == 0) return K_FixedFailure;
        q = (ua << leading) / shortened;
    }
    if (negative) {
        const int32_t negated = K::WrapNegate(static_cast<int32_t>(q));
        return negated <= 0 ? negated : K_FixedFailure;
    }
    return q < 0x80000000u ? static_cast<int32_t>(q) : K_FixedFailure;
}

K_API K_Fix24 K_Fix24Mul(K_Fix24 a, K_Fix24 b) {
    const double x = (a * kFix24Step) * (b * kFix24Step);
    if (OutOfFix24Range(x)) {
        Kp_ReportErr(K::kSiteFix24Mul, K_ErrOverflow, K::kCtxFix24Multiply);
        return K_FixedFailure;
    }
    return RoundToFix24(x);
}

K_API K_Fix24 K_Fix24Ratio(int32_t a, int32_t b) {
    if (b == 0) {
        Kp_ReportErr(K::kSiteFix24Ratio, K_ErrDivideByZero, K::kCtxFix24Divide);
        return K_FixedFailure;
    }
    const double x = static_cast<double>(a) / static_cast<double>(b);
    if (OutOfFix24Range(x)) {
        Kp_ReportErr(K::kSiteFix24Ratio, K_ErrOverflow, K::kCtxFix24Divide);
        return K_FixedFailure;
    }
    return RoundToFix24(x);
}
