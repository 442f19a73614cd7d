// The reduction of an argument by pi/2 for the elementary functions: x = k·pi/2 + r with k the
// integer nearest x·2/pi, by the bits of 2/pi (Payne and Hanek's method: only the bits of 2/pi
// that reach the last two bits of k and the fraction below them are multiplied).
//
// x = m·2^e with m < 2^53. The window of 256 bits of 2/pi from bit max(1, e - 1) after the binary
// point (the bits before it give multiples of 4 in x·2/pi, which leave k mod 4 alone) times m is
// x·2/pi minus those multiples, short of the bits of 2/pi after the window: less than
// m·2^(e - j0 - 255) < 2^-201 absolute in the fraction. No double lies closer than about 2^-61
// to a multiple of pi/2, so the fraction keeps more than 140 correct bits after any
// cancellation, beyond what the hardest cases of correct rounding need.
#pragma once

#include <cstdint>

#include "scalar/elementary_tables.h"
#include "scalar/wide_words.h"

namespace K {

// |x| = (4·j + quadrant + f)·pi/2 for some integer j, with f in [-1/2, 1/2]: `fraction` is |f| as
// 256 bits after the binary point, most significant word first. The reduction is of |x|; the
// caller applies its function's symmetry for a negative x.
struct HalfPiReduction {
    uint32_t quadrant;  // k mod 4 for |x|
    bool fractionNegative;
    uint64_t fraction[4];
};

namespace half_pi_detail {

// The 64 bits of 2/pi from bit `first` after the binary point on (bits past the table read 0).
inline uint64_t TwoOverPiWord(int32_t first) {
    constexpr int32_t kWords = sizeof kTwoOverPiBits / sizeof kTwoOverPiBits[0];
    const int32_t index = (first - 1) / 64;
    const int32_t shift = (first - 1) % 64;
    const uint64_t high = index < kWords ? kTwoOverPiBits[index] : 0;
    if (shift == 0) return high;
    const uint64_t low = index + 1 < kWords ? kTwoOverPiBits[index + 1] : 0;
    return (high << shift) | (low >> (64 - shift));
}

}  // namespace half_pi_detail

// For a finite x with |x| > pi/4 (smaller arguments need no reduction; infinities and NaN have
// none).
inline HalfPiReduction ReduceByHalfPi(double x) {
    const auto [m, e] = PartsOf(x);  // |x| > pi/4 makes e >= -53
    const int32_t first = e - 1 > 1 ? e - 1 : 1;

    // product = m·window, 320 bits, least significant word first.
    uint64_t product[5] = {};
    uint64_t carry = 0;
    for (int i = 3; i >= 0; --i) {
        const UInt128 p = UInt128{m} * half_pi_detail::TwoOverPiWord(first + 64 * i) + carry;
        product[3 - i] = static_cast<uint64_t>(p);
        carry = static_cast<uint64_t>(p >> 64);
    }
    product[4] = carry;

    // x·2/pi = product·2^(e - first - 255): the binary point lies `point` bits up from the bottom,
    // 256 when e >= 2, up to 309 for the smallest e, -53. The two bits above it give the
    // quadrant, the 256 below it the fraction (ending in zeros when the point lies below bit
    // 256; the bits under a higher point are beyond the window's accuracy).
    const int32_t point = first + 255 - e;
    HalfPiReduction r{};
    r.quadrant = static_cast<uint32_t>(WindowOf(product, 5, point) & 3u);
    for (int i = 0; i < 4; ++i)
        r.fraction[i] = WindowOf(product, 5, point - 64 * (i + 1));
    // Round k to nearest: a fraction of one half or more counts one quarter turn more and leaves
    // 1 - f, negative.
    if ((r.fraction[0] >> 63) != 0) {
        r.quadrant = (r.quadrant + 1) & 3u;
        r.fractionNegative = true;
        uint64_t borrow = 0;
        for (int i = 3; i >= 0; --i) {  // 2^256 - fraction
            const uint64_t v = r.fraction[i];
            r.fraction[i] = 0 - v - borrow;
            borrow = (v != 0 || borrow != 0) ? 1u : 0u;
        }
    }
    return r;
}

}  // namespace K
