// Zero-bit counts of a 32-bit word, inline for the hot 16.16 arithmetic; K_LeadingZeros and
// K_TrailingZeros export the same functions.
#pragma once

#include <cstdint>

namespace K {

// 32 for a zero word. Counted in 64 bits with a guard bit, so that zero needs no branch: random
// operands would mispredict one.
inline int16_t leadingZeros(uint32_t x) {
    return static_cast<int16_t>(__builtin_clzll((uint64_t{x} << 32) | 0xFFFFFFFFu));
}

// 32 for a zero word.
inline int16_t trailingZeros(uint32_t x) {
    return static_cast<int16_t>(__builtin_ctzll(uint64_t{x} | (uint64_t{1} << 32)));
}

}  // namespace K
