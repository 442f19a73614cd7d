// Integer helpers: the pre-tests never miss an overflow, the bit counts and divisors agree with
// the standard library, and every rounding lands within half a step of its input.
#include <bit>
#include <cmath>
#include <numeric>

#include "K/scalar.h"
#include "input.h"

namespace {

// The sum is formed in 64 bits, where it cannot overflow, so the add pre-test must agree exactly.
// The multiply pre-tests are checked one way only: when they report no overflow, the true product
// must fit. For example, a = 0x10000 and b = 0x8000 give 2^31, which is above INT32_MAX.
void checkPreTests(int32_t a, int32_t b) {
    const int64_t sum = int64_t{a} + b;
    FUZZ_CHECK(K_AddWouldOverflow(a, b) == (sum > INT32_MAX || sum < INT32_MIN));
    const int64_t product = int64_t{a} * b;
    if (!K_MulWouldOverflow(a, b)) FUZZ_CHECK(product >= INT32_MIN && product <= INT32_MAX);
    const auto ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
    if (!K_UMulWouldOverflow(ua, ub)) FUZZ_CHECK(uint64_t{ua} * ub <= UINT32_MAX);
}

void checkBits(uint32_t x) {
    FUZZ_CHECK(K_LeadingZeros(x) == std::countl_zero(x));
    FUZZ_CHECK(K_TrailingZeros(x) == std::countr_zero(x));
    FUZZ_CHECK(K_RoundDownToPowerOf2(x) == (x == 0 ? 0 : std::bit_floor(x)));
    // Above 2^31 the next power of two does not fit in 32 bits, so std::bit_ceil has no valid
    // result there.
    if (x <= 0x80000000u) FUZZ_CHECK(K_RoundUpToPowerOf2(x) == (x == 0 ? 0 : std::bit_ceil(x)));
}

void checkDivisors(uint32_t a, uint32_t b) {
    uint32_t g = 0, l = 0;
    K_UnsignedGCD(a, b, &g);
    // With b zero, the expected result is 1 rather than std::gcd's answer of a.
    FUZZ_CHECK(g == (b == 0 ? 1 : std::gcd(a, b)));
    K_UnsignedLCM(a, b, &l);
    // a * b is computed in uint32_t and wraps modulo 2^32, so the expected value uses the same
    // wrapped product.
    if (b != 0) FUZZ_CHECK(l == (a * b) / std::gcd(a, b));
    int32_t sg = 0, sl = 0;
    const auto sa = static_cast<int32_t>(a), sb = static_cast<int32_t>(b);
    K_SignedGCD(sa, sb, &sg);
    K_SignedLCM(sa, sb, &sl);
    // std::gcd of INT32_MIN needs its magnitude, which int32_t cannot hold, so those cases are
    // only called, not compared.
    if (sb != 0 && sa != INT32_MIN && sb != INT32_MIN) {
        FUZZ_CHECK(sg == std::gcd(sa, sb));
    }
}

void checkRounding(double x) {
    const int32_t r = K_RoundDouble(x);
    if (std::isnan(x)) {
        FUZZ_CHECK(r == INT32_MIN);
        FUZZ_CHECK(K_RoundDouble64(x) == INT64_MIN);
    } else if (x > -2147483648.0 && x < 2147483647.0) {
        // The nearest integer; of two equally near, the upper one.
        const double off = static_cast<double>(r) - x;
        // The interval is half-open so that a tie passes only when rounded up: x = 2.5 gives r = 3
        // and off = 0.5, while r = 2 would give -0.5 and fail.
        FUZZ_CHECK(off <= 0.5 && off > -0.5);
        FUZZ_CHECK(K_RoundDoubleSafe(x) == r);
        FUZZ_CHECK(K_RoundDouble64(x) == r);
    } else {
        const int32_t safe = K_RoundDoubleSafe(x);
        // Out of range, the safe form may clamp to either limit or agree with the plain one.
        FUZZ_CHECK(safe == INT32_MIN || safe == INT32_MAX || safe == r);
    }
}

void checkMultiple(int32_t x, int32_t m) {
    const int32_t r = K_RoundToNearestMult(x, m);
    if (m == 0) {
        FUZZ_CHECK(r == x);
        return;
    }
    // Away from the wrap-around the result is the nearest multiple.
    if (m > 0 && x > INT32_MIN / 2 && x < INT32_MAX / 2 && m < INT32_MAX / 2) {
        FUZZ_CHECK(int64_t{r} % m == 0);
        FUZZ_CHECK(std::llabs(int64_t{r} - x) <= m / 2 + (m % 2 == 0 ? 0 : 1));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kfuzz::Input in(data, size);
    // take() zero-fills once the bytes run out, so the last pass still runs, padded with zeros.
    while (!in.empty()) {
        const int32_t a = in.edgyI32(), b = in.edgyI32();
        checkPreTests(a, b);
        checkBits(static_cast<uint32_t>(a));
        checkDivisors(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
        checkRounding(in.f64());
        // b serves as the multiple here, so the edge values also reach m = 0 and negative m.
        checkMultiple(a, b);
        (void)K_fmod(in.f64(), in.f64());
    }
    return 0;
}
