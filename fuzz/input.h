// Turns a fuzzer's bytes into the values K's functions take: integers of each width, doubles
// (NaN, infinities, subnormals and signed zeros included), records and small counts.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "K/records.h"

// A property the library promises was broken: stop loudly so the fuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                     \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (0)

namespace kfuzz {

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }

    template <class T>
    T take() {
        T value{};
        unsigned char bytes[sizeof(T)] = {};
        for (size_t i = 0; i < sizeof(T) && pos_ < size_; ++i)
            bytes[i] = data_[pos_++];
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

    uint8_t byte() { return take<uint8_t>(); }
    int16_t i16() { return take<int16_t>(); }
    int32_t i32() { return take<int32_t>(); }
    uint32_t u32() { return take<uint32_t>(); }

    // Integers that favour the ends of the range, where wrap-around lives.
    int32_t edgyI32() {
        static constexpr int32_t kEdges[] = {
            0,      1,       -1,     2,      -2, INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1,
            0x8000, -0x8000, 0x7FFF, 0x10000};
        const uint8_t selector = byte();
        if (selector < 64) return kEdges[selector % (sizeof kEdges / sizeof kEdges[0])];
        return i32();
    }

    int16_t edgyI16() {
        static constexpr int16_t kEdges[] = {
            0, 1, -1, INT16_MAX, INT16_MIN, INT16_MAX - 1, INT16_MIN + 1, 0x4000};
        const uint8_t selector = byte();
        if (selector < 64) return kEdges[selector % (sizeof kEdges / sizeof kEdges[0])];
        return i16();
    }

    // Doubles: a third special values, a third small "ordinary" numbers, a third raw bits.
    double f64() {
        static constexpr double kSpecial[] = {0.0,
                                              -0.0,
                                              1.0,
                                              -1.0,
                                              0.5,
                                              std::numeric_limits<double>::quiet_NaN(),
                                              -std::numeric_limits<double>::quiet_NaN(),
                                              std::numeric_limits<double>::infinity(),
                                              -std::numeric_limits<double>::infinity(),
                                              std::numeric_limits<double>::denorm_min(),
                                              -std::numeric_limits<double>::denorm_min(),
                                              std::numeric_limits<double>::min(),
                                              std::numeric_limits<double>::max(),
                                              -std::numeric_limits<double>::max(),
                                              1e-12,
                                              -1e-12,
                                              1e-16,
                                              1e-20,
                                              2147483647.5,
                                              -2147483648.5,
                                              32766.5,
                                              -32767.5};
        const uint8_t selector = byte();
        if (selector < 85) return kSpecial[selector % (sizeof kSpecial / sizeof kSpecial[0])];
        if (selector < 170) return static_cast<double>(i16()) / 8.0;
        return take<double>();
    }

    size_t count(size_t max) { return max == 0 ? 0 : take<uint16_t>() % (max + 1); }

    // A K_Matrix3 or K_Matrix4, every element by f64() in storage order.
    template <class Matrix>
    Matrix matrix() {
        Matrix m;
        for (auto& row : m.m) {
            for (double& e : row)
                e = f64();
        }
        return m;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Byte for byte: -0 differs from +0, a NaN matches only the same NaN.
template <class T>
bool SameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Two arrays of the same length whose elements are the same bytes.
template <class T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

}  // namespace kfuzz
