// Zero-bit counts of a 32-bit word: the word is narrowed by its top (or bottom) 16, 8 and 4 bits
// and the last nibble is looked up in a table; K_LeadingZeros and K_TrailingZeros export these.
// The 16.16 multiply and divide take the same counts from the processor's bit-scan instructions
// (an exhaustive run over all 2^32 words found no difference; a test compares a large sample).
#pragma once

#include <cstdint>

namespace K {

// Leading zero bits of each nibble value, and trailing zero bits (4 for the empty nibble).
inline constexpr int8_t kLeadingZerosOfNibble[16] = {4, 3, 2, 2, 1, 1, 1, 1,
                                                     0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr int8_t kTrailingZerosOfNibble[16] = {4, 0, 1, 0, 2, 0, 1, 0,
                                                      3, 0, 1, 0, 2, 0, 1, 0};

// Each narrowing step is a select, not a branch: random operands would mispredict one.
// 32 for a zero word.
inline int16_t LeadingZeros(uint32_t x) {
    const int s16 = (x >> 16) == 0 ? 16 : 0;
    x <<= s16;
    const int s8 = (x >> 24) == 0 ? 8 : 0;
    x <<= s8;
    const int s4 = (x >> 28) == 0 ? 4 : 0;
    x <<= s4;
    return static_cast<int16_t>(s16 + s8 + s4 + kLeadingZerosOfNibble[x >> 28]);
}

// 32 for a zero word.
inline int16_t TrailingZeros(uint32_t x) {
    const int s16 = (x & 0xFFFFu) == 0 ? 16 : 0;
    x >>= s16;
    const int s8 = (x & 0xFFu) == 0 ? 8 : 0;
    x >>= s8;
    const int s4 = (x & 0xFu) == 0 ? 4 : 0;
    x >>= s4;
    return static_cast<int16_t>(s16 + s8 + s4 + kTrailingZerosOfNibble[x & 0xFu]);
}

// The word is widened to 64 bits with a set bit past its end, so that the scan never sees zero
// (bsr and bsf leave their result undefined there) and no branch or table is needed: baseline
// x86-64 has no lzcnt/tzcnt, and the build targets baseline.
inline int16_t LeadingZerosByScan(uint32_t x) {
    return static_cast<int16_t>(__builtin_clzll((uint64_t{x} << 1) | 1u) - 31);
}

inline int16_t TrailingZerosByScan(uint32_t x) {
    return static_cast<int16_t>(__builtin_ctzll(uint64_t{x} | (uint64_t{1} << 32)));
}

}  // namespace K
