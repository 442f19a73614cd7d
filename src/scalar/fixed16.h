// Whole numbers of a 16.16 value and back. The additions wrap in 32 bits, so the top of the
// range rounds onto -32768: 0x7FFF8000 and above to nearest, above 0x7FFF0000 upward.
#pragma once

#include <cstdint>

#include "K/records.h"
#include "scalar/wrap.h"

namespace K {

// >> of a negative value is arithmetic (C++20).
constexpr int32_t FixedFloor(K_Fixed raw) {
    return raw >> 16;
}

// Halves upward.
constexpr int32_t FixedRound(K_Fixed raw) {
    return WrapAdd(raw, 0x8000) >> 16;
}

constexpr int32_t FixedCeil(K_Fixed raw) {
    return WrapAdd(raw, 0xFFFF) >> 16;
}

// Wraps outside -32768 .. 32767.
constexpr K_Fixed IntToFixed(int32_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) << 16);
}

}  // namespace K
