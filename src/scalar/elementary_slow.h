// The slow path of the elementary functions: sine and cosine evaluated in fixed point with 256
// bits after the binary point, from integer arithmetic alone, and rounded to the nearest double.
//
// Error: the reduction leaves the fraction within 2^-201 (scalar/half_pi_reduction.h), so the
// reduced argument r = fraction·pi/2 within 2^-200; each product and quotient of the series
// truncates by at most 2^-256, under 4·2^-256 per term over fewer than 70 terms, so the sum
// is within 2^-199 of sin(x) or cos(x). No result of an argument from 2^-30 up is smaller than
// about 2^-61 (no double comes closer than that to a multiple of pi/2), so the relative error
// stays below 2^-137: 84 bits beyond the last bit of the double. Where the result lies closer
// than the bound to a midpoint between two doubles, the rounding below reports that it cannot
// decide instead of guessing; a wider slow path is then the next step.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "scalar/half_pi_reduction.h"

namespace K {
namespace slow_detail {

__extension__ typedef unsigned __int128 Wide;

// A magnitude below 2^64: word 4 the integer part, words 3 to 0 the 256 bits after the binary
// point, most significant first.
struct Fixed {
    uint64_t w[5] = {};
};

inline Fixed Add(const Fixed& a, const Fixed& b) {
    Fixed r;
    uint64_t carry = 0;
    for (int i = 0; i < 5; ++i) {
        const Wide s = Wide{a.w[i]} + b.w[i] + carry;
        r.w[i] = static_cast<uint64_t>(s);
        carry = static_cast<uint64_t>(s >> 64);
    }
    return r;
}

// a - b for a >= b.
inline Fixed Subtract(const Fixed& a, const Fixed& b) {
    Fixed r;
    uint64_t borrow = 0;
    for (int i = 0; i < 5; ++i) {
        const uint64_t d = a.w[i] - b.w[i];
        r.w[i] = d - borrow;
        borrow = (a.w[i] < b.w[i] || d < borrow) ? 1u : 0u;
    }
    return r;
}

inline bool Less(const Fixed& a, const Fixed& b) {
    for (int i = 4; i >= 0; --i)
        if (a.w[i] != b.w[i]) return a.w[i] < b.w[i];
    return false;
}

inline bool IsZero(const Fixed& a) {
    return (a.w[0] | a.w[1] | a.w[2] | a.w[3] | a.w[4]) == 0;
}

// a·b truncated to 256 bits after the point (the product must stay below 2^64).
inline Fixed Multiply(const Fixed& a, const Fixed& b) {
    uint64_t p[10] = {};
    for (int i = 0; i < 5; ++i) {
        uint64_t carry = 0;
        for (int j = 0; j < 5; ++j) {
            const Wide t = Wide{a.w[i]} * b.w[j] + p[i + j] + carry;
            p[i + j] = static_cast<uint64_t>(t);
            carry = static_cast<uint64_t>(t >> 64);
        }
        p[i + 5] = carry;
    }
    Fixed r;
    for (int i = 0; i < 5; ++i)
        r.w[i] = p[i + 4];
    return r;
}

// a / d truncated, for a small divisor.
inline Fixed DivideBy(const Fixed& a, uint64_t d) {
    Fixed r;
    Wide remainder = 0;
    for (int i = 4; i >= 0; --i) {
        const Wide current = (remainder << 64) | a.w[i];
        r.w[i] = static_cast<uint64_t>(current / d);
        remainder = current % d;
    }
    return r;
}

// sum over k of (-1)^k·t_k with t_0 = first and t_(k+1) = t_k·r²/((n+1)(n+2)), n = start + 2k:
// the sine's series from (r, 1), the cosine's from (1, 0).
inline Fixed AlternatingSeries(const Fixed& first, const Fixed& r2, uint64_t start) {
    Fixed positive = first, negative;
    Fixed term = first;
    for (uint64_t n = start, k = 1; !IsZero(term); n += 2, ++k) {
        term = DivideBy(DivideBy(Multiply(term, r2), n + 1), n + 2);
        if (k % 2 == 1)
            negative = Add(negative, term);
        else
            positive = Add(positive, term);
    }
    return Subtract(positive, negative);  // every partial sum of these series lies below the first
}

// |x| as a fixed-point number, for 2^-30 <= |x| < 1.
inline Fixed FromSmall(double x) {
    const uint64_t bits = std::bit_cast<uint64_t>(x) & ~(uint64_t{1} << 63);
    const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int32_t shift = static_cast<int32_t>(bits >> 52) - 1075 + 256;  // 256 + e, >= 173
    Fixed r;
    const int32_t word = shift / 64, offset = shift % 64;
    r.w[word] = m << offset;
    if (offset != 0 && word + 1 < 5) r.w[word + 1] = m >> (64 - offset);
    return r;
}

// The nearest double to a magnitude known within 2^-199 (2^57 units of the last word), or
// nothing when the error bound straddles a midpoint between two doubles.
inline std::optional<double> RoundToNearest(const Fixed& v, bool negative) {
    constexpr int32_t kErrorBits = 57;
    int32_t top = -1;  // the position of the leading bit, from the bottom
    for (int i = 4; i >= 0 && top < 0; --i)
        if (v.w[i] != 0) top = 64 * i + 63 - std::countl_zero(v.w[i]);
    if (top < kErrorBits + 53) return std::nullopt;          // too small to round from these bits
    const int32_t unit = top - 52;                           // the weight of the last bit kept
    const auto bitsFrom = [&](int32_t low, int32_t count) {  // count <= 64 bits from `low` up
        uint64_t word = v.w[low / 64] >> (low % 64);
        if (low % 64 != 0 && low / 64 + 1 < 5) word |= v.w[low / 64 + 1] << (64 - low % 64);
        return count == 64 ? word : word & ((uint64_t{1} << count) - 1);
    };
    uint64_t significand = bitsFrom(unit, 53);
    // The bits below the kept ones against one half of the last bit, to within the error: the
    // top 64 of them decide unless they lie within the error's reach of the midpoint.
    const int32_t below = unit;  // how many bits lie below
    const uint64_t rest =
        below >= 64 ? bitsFrom(unit - 64, 64) : bitsFrom(0, below) << (64 - below);
    const uint64_t half = uint64_t{1} << 63;
    // The error in units of `rest` is 2^errorShift, plus one for the bits below `rest`.
    const int32_t errorShift = 64 + kErrorBits - below;
    if (errorShift >= 63) return std::nullopt;
    const uint64_t error = errorShift <= 0 ? 2 : (uint64_t{1} << errorShift) + 1;
    if ((rest > half ? rest - half : half - rest) < error) return std::nullopt;
    if (rest > half) ++significand;
    const double magnitude = std::ldexp(static_cast<double>(significand), unit - 256);
    return negative ? -magnitude : magnitude;
}

}  // namespace slow_detail

// sin(x) or cos(x) rounded to nearest, through the slow path for every finite x with
// |x| >= 2^-30; nothing when the rounding cannot be decided from 2^-199 (never seen).
inline std::optional<double> SlowSineOrCosine(double x, bool cosine) {
    using namespace slow_detail;
    const double magnitude = std::fabs(x);
    Fixed r;
    uint32_t quadrant = 0;
    bool rNegative = false;
    if (magnitude <= 0.7853981633974483) {
        r = FromSmall(magnitude);
    } else {
        const HalfPiReduction reduced = ReduceByHalfPi(magnitude);
        Fixed fraction, piOverFour;
        for (int i = 0; i < 4; ++i) {
            fraction.w[3 - i] = reduced.fraction[i];
            piOverFour.w[3 - i] = kPiOverFourBits[i];
        }
        r = Multiply(fraction, piOverFour);
        r = Add(r, r);  // times pi/2
        quadrant = reduced.quadrant;
        rNegative = reduced.fractionNegative;
    }
    const Fixed r2 = Multiply(r, r);
    Fixed one;
    one.w[4] = 1;
    // sin(q·pi/2 + r) and cos(q·pi/2 + r) by the quadrant; sine is odd in r, cosine even.
    const bool useCosine = ((quadrant & 1u) != 0) != cosine;
    const Fixed value = useCosine ? AlternatingSeries(one, r2, 0) : AlternatingSeries(r, r2, 1);
    bool negative;
    if (cosine) {
        negative = quadrant == 1 || quadrant == 2;
        if (quadrant == 1 || quadrant == 3) negative = negative != rNegative;  // -sin or sin of r
    } else {
        negative = quadrant == 2 || quadrant == 3;
        if (quadrant == 0 || quadrant == 2) negative = negative != rNegative;
        negative = negative != std::signbit(x);  // sine is odd in x
    }
    return RoundToNearest(value, negative);
}

}  // namespace K
