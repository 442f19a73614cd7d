// Two's-complement wrap-around without signed overflow: the arithmetic runs in unsigned or
// 64-bit integers and the result is brought back to 32 bits.
#pragma once

#include <cstdint>
#include <type_traits>

namespace K {

constexpr int32_t Wrap32(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v));
}

constexpr int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

constexpr int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

constexpr int32_t WrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

constexpr int32_t WrapNegate(int32_t a) {
    return static_cast<int32_t>(uint32_t{0} - static_cast<uint32_t>(a));
}

// |a| as an unsigned value; |-2^31| is 0x80000000.
constexpr uint32_t Magnitude(int32_t a) {
    return a < 0 ? uint32_t{0} - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
}

// The same rules in the width of any signed integer type T (int16_t, int32_t): the operation
// runs in T's unsigned counterpart and comes back modulo 2^bits.
template <class T>
constexpr T WrapTo(int64_t v) {
    static_assert(std::is_integral_v<T> && std::is_signed_v<T> && sizeof(T) <= 4);
    return static_cast<T>(static_cast<std::make_unsigned_t<T>>(v));
}

template <class T>
constexpr T WrapAddIn(T a, T b) {
    return WrapTo<T>(int64_t{a} + int64_t{b});
}

template <class T>
constexpr T WrapSubIn(T a, T b) {
    return WrapTo<T>(int64_t{a} - int64_t{b});
}

}  // namespace K
