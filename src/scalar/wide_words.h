// Multiword integer arithmetic for the exact paths of the elementary functions: 128-bit products,
// 64-bit windows of an array of words, and a double taken apart into its integer parts.
#pragma once

#include <cstdint>

#include "frame/bit_cast.h"

namespace K {

// 64 x 64 -> 128-bit products (GCC and Clang on 64-bit targets and wasm32).
__extension__ typedef unsigned __int128 UInt128;

// |x| = significand·2^exponent for a finite, normal, nonzero x; significand < 2^53.
struct DoubleParts {
    uint64_t significand;
    int32_t exponent;
};

inline DoubleParts PartsOf(double x) {
    const uint64_t bits = K::BitCast<uint64_t>(x) & ~(uint64_t{1} << 63);
    return {(bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52),
            static_cast<int32_t>(bits >> 52) - 1075};
}

// The 64 bits from bit `low` up of the number held in words[0 .. count-1], least significant word
// first; bits outside the array read as zero, so `low` may be negative.
inline uint64_t WindowOf(const uint64_t* words, int32_t count, int32_t low) {
    if (low <= -64 || low >= 64 * count) return 0;
    if (low < 0) return words[0] << -low;
    const int32_t index = low / 64, shift = low % 64;
    uint64_t window = words[index] >> shift;
    if (shift != 0 && index + 1 < count) window |= words[index + 1] << (64 - shift);
    return window;
}

}  // namespace K
