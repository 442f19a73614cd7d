// Zero-bit counts of a 32-bit word, inline for the hot 16.16 arithmetic; K_LeadingZeros and
// K_TrailingZeros export the same functions.
#pragma once

#include <cstdint>

namespace K {

// 32 for a zero word.
inline int16_t leadingZeros(uint32_t x) {
    return static_cast<int16_t>(x == 0 ? 32 : __builtin_clz(x));
}

// 32 for a zero word.
inline int16_t trailingZeros(uint32_t x) {
    return static_cast<int16_t>(x == 0 ? 32 : __builtin_ctz(x));
}

}  // namespace K
