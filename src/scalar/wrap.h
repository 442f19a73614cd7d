// Two's-complement wrap-around without signed overflow: the arithmetic runs in unsigned or
// 64-bit integers and the result is brought back to 32 bits.
#pragma once

#include <cstdint>

namespace K {

constexpr int32_t wrap32(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

constexpr int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

constexpr int32_t wrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

constexpr int32_t wrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

constexpr int32_t wrapNegate(int32_t a) {
    return static_cast<int32_t>(uint32_t{0} - static_cast<uint32_t>(a));
}

// |a| as an unsigned value; |-2^31| is 0x80000000.
constexpr uint32_t magnitude(int32_t a) {
    return a < 0 ? uint32_t{0} - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
}

}  // namespace K
