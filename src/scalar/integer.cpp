#include <cmath>

#include "K/scalar.h"
#include "scalar/bit_count.h"
#include "scalar/wrap.h"

namespace {

// Ends of the range of a truncated double that converts to the integer type without overflow.
constexpr double kInt32End = 2147483648.0;           // 2^31
constexpr double kInt64End = 9223372036854775808.0;  // 2^63

// Nearest whole number, halves toward +infinity. x - floor(x) is exact, so the choice is made on
// the true fraction: adding 0.5 first would round the sum itself, sending 0.49999999999999994
// to 1, -0.49999999999999994 to -1 and odd integers above 2^52 one up. The result is a whole
// number, an infinity or NaN.
double RoundHalfUp(double x) {
    const double below = std::floor(x);
    return x - below >= 0.5 ? below + 1.0 : below;
}

uint32_t Euclid(uint32_t p, uint32_t q) {
    if (q == 0) return 1;
    while (uint32_t r = p % q) {
        p = q;
        q = r;
    }
    return q;
}

}  // namespace

K_API bool K_AddWouldOverflow(int32_t a, int32_t b) {
    const int32_t sum = K::WrapAdd(a, b);
    return (a < 0) == (b < 0) && (sum < 0) != (a < 0);
}

K_API bool K_MulWouldOverflow(int32_t a, int32_t b) {
    return K_LeadingZeros(K::Magnitude(a)) + K_LeadingZeros(K::Magnitude(b)) <= 32;
}

K_API bool K_UMulWouldOverflow(uint32_t a, uint32_t b) {
    return K_LeadingZeros(a) + K_LeadingZeros(b) <= 31;
}

K_API bool K_IsTopTwoBitsSame(int32_t x) {
    const uint32_t u = static_cast<uint32_t>(x);
    return (u >> 31) == ((u >> 30) & 1u);
}

K_API int16_t K_LeadingZeros(uint32_t x) {
    return K::LeadingZeros(x);
}

K_API int16_t K_TrailingZeros(uint32_t x) {
    return K::TrailingZeros(x);
}

K_API int16_t K_BitsUsed(int32_t x) {
    return x > 0 ? static_cast<int16_t>(32 - K_LeadingZeros(static_cast<uint32_t>(x))) : 0;
}

K_API uint32_t K_RoundDownToPowerOf2(uint32_t x) {
    return x == 0 ? 0 : uint32_t{1} << (31 - K_LeadingZeros(x));
}

K_API uint32_t K_RoundUpToPowerOf2(uint32_t x) {
    const bool powerOfTwo = x != 0 && (x & (x - 1)) == 0;
    return powerOfTwo ? x : K_RoundDownToPowerOf2(x) << 1;
}

K_API int32_t K_RoundDouble(double x) {
    const double r = RoundHalfUp(x);
    if (!(r >= -kInt32End && r < kInt32End)) return INT32_MIN;  // NaN fails both
    return static_cast<int32_t>(r);
}

K_API int64_t K_RoundDouble64(double x) {
    const double r = RoundHalfUp(x);
    if (!(r >= -kInt64End && r < kInt64End)) return INT64_MIN;
    return static_cast<int64_t>(r);
}

K_API int32_t K_RoundDoubleSafe(double x) {
    if (x > 2147483646.5) return INT32_MAX;
    if (x < -2147483647.5) return INT32_MIN;
    return K_RoundDouble(x);
}

K_API int32_t K_RoundToNearestMult(int32_t x, int32_t m) {
    if (m == 0) return x;
    const int32_t h = m / 2;
    // The remainder in 64 bits: INT32_MIN % -1 has no 32-bit answer.
    auto downToMultiple = [m](int32_t s) { return K::Wrap32(int64_t{s} - int64_t{s} % m); };
    if (x >= 0) return downToMultiple(K::WrapAdd(x, h));
    return K::WrapNegate(downToMultiple(K::WrapSub(h, x)));
}

K_API int32_t K_UnsignedGCD(uint32_t a, uint32_t b, uint32_t* g) {
    *g = Euclid(a, b);
    return K_ErrNone;
}

K_API int32_t K_SignedGCD(int32_t a, int32_t b, int32_t* g) {
    *g = static_cast<int32_t>(Euclid(K::Magnitude(a), K::Magnitude(b)));
    return K_ErrNone;
}

K_API int32_t K_UnsignedLCM(uint32_t a, uint32_t b, uint32_t* l) {
    *l = b == 0 ? 0 : (a * b) / Euclid(a, b);
    return K_ErrNone;
}

K_API int32_t K_SignedLCM(int32_t a, int32_t b, int32_t* l) {
    if (b == 0) {
        *l = 0;
        return K_ErrNone;
    }
    const int64_t product = K::WrapMul(a, b);
    *l = K::Wrap32(product / int64_t{Euclid(K::Magnitude(a), K::Magnitude(b))});
    return K_ErrNone;
}

K_API double K_fmod(double x, double y) {
    return std::fmod(x, y);
}
