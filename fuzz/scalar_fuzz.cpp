// Fixed point, rationals and the best approximation: exact results agree with 128-bit
// arithmetic, aliased outputs equal separate ones, failures leave 0/0 and report exactly as
// their status mode says, approximations respect their bounds.
#include <cmath>
#include <cstring>

#include "K/scalar.h"
#include "WTest.h"
#include "input.h"

namespace {

// A product of three 32-bit values, as in the sum check below, needs up to 96 bits, so the oracles
// work in this type; `__extension__` keeps the GCC/Clang 128-bit type accepted under pedantic
// flags.
__extension__ typedef __int128 i128;

// About a quarter of inputs (a byte below 64, out of 256) get their denominator folded into
// 1..1000, which makes small denominators common; a zero denominator stays zero. For example, a
// denominator of 2500 becomes 1 + 2500 % 1000 = 501.
K_Ratio takeRatio(kfuzz::Input& in) {
    K_Ratio r{in.edgyI32(), static_cast<uint32_t>(in.edgyI32())};
    if (in.byte() < 64 && r.den != 0) r.den = 1u + r.den % 1000u;
    return r;
}

// FixMul is checked against the 64-bit product divided by 65536 only when the operands' magnitudes
// together have more than 16 trailing zeros, so the low 16 bits of the product are zero and no
// rounding choice can matter. For example, a = 0x20000 and b = 3 give 0x60000 / 65536 = 6.
void checkFixed(int32_t a, int32_t b) {
    const int32_t product = K_FixMul(a, b);
    const int64_t exact = int64_t{a} * b;
    // The magnitude is taken by unsigned negation so that INT32_MIN does not overflow: 0u -
    // 0x80000000 stays 0x80000000.
    const int ta = K_TrailingZeros(a < 0 ? 0u - static_cast<uint32_t>(a) : a);
    const int tb = K_TrailingZeros(b < 0 ? 0u - static_cast<uint32_t>(b) : b);
    const bool exactPath = ta > 16 || ta + tb > 16;
    // The checked range leaves INT32_MIN out, the value this test expects FixDiv to return for a
    // zero divisor.
    if (exactPath && exact / 65536 >= INT32_MIN + 1 && exact / 65536 <= INT32_MAX) {
        FUZZ_CHECK(product == exact / 65536);
    }

    const int32_t quotient = K_FixDiv(a, b);
    if (b == 0) FUZZ_CHECK(quotient == INT32_MIN);
    const uint32_t magnitude = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
    // The quotient is compared only for |a| below 65536 and a divisor other than INT32_MIN; the
    // oracle truncates toward zero. For example, a = 3 and b = 2 give 3 * 65536 / 2 = 98304, which
    // is 1.5 in 16.16.
    if (b != 0 && K_LeadingZeros(magnitude) >= 16 && b != INT32_MIN) {
        const int64_t q = int64_t{a} * 65536 / b;  // truncated toward zero
        if (q > INT32_MIN && q <= INT32_MAX) FUZZ_CHECK(quotient == q);
    }

    // Reports are cleared so the count covers only the two 24-bit calls. At most two are allowed,
    // and when there are two, both results must be INT32_MIN.
    WTest_ClearReports();
    const int32_t p24 = K_Fix24Mul(a, b);
    const int32_t r24 = K_Fix24Ratio(a, b);
    const size_t reports = WTest_Reports().size();
    FUZZ_CHECK(reports <= 2);
    if (reports == 2) FUZZ_CHECK(p24 == INT32_MIN && r24 == INT32_MIN);
}

// The ratio and flag start as 7/7 and 9, so a call that leaves them unwritten fails the checks. On
// overflow the result must be 0/0. Otherwise both parts stay within 2^30, and for |x| up to 2^29
// the error against x rounded to float is at most 2^-29 times max(1, |x|).
void checkApproximation(double x) {
    K_Ratio r{7, 7};
    unsigned char overflow = 9;
    FUZZ_CHECK(K_FpLong2Ratio(x, &r, &overflow) == 0);
    FUZZ_CHECK(overflow <= 1);
    if (overflow == 1) {
        FUZZ_CHECK(r.num == 0 && r.den == 0);
        return;
    }
    FUZZ_CHECK(r.den >= 1 && r.den <= (1u << 30));
    FUZZ_CHECK(r.num >= -(1 << 30) && r.num <= (1 << 30));
    const double xf = static_cast<float>(x);
    if (std::fabs(xf) <= 0x1p29) {
        const double error = std::fabs(static_cast<double>(r.num) / r.den - xf);
        FUZZ_CHECK(error <= 0x1p-29 * std::fmax(1.0, std::fabs(xf)));
    }
}

// One arithmetic operation in the three status modes, aliased and not.
using RatioOp = int32_t (*)(const K_Ratio*, const K_Ratio*, K_Ratio*, unsigned char*);

// The null-status call sets the reference: a nonzero code means exactly one report and a 0/0
// result. Output preset to 1/1 shows a failure that did not write 0/0. Aliased calls must then
// repeat the code and bytes. With a status byte, bit 0 set on success means 0/0 and no report, and
// bit 1 clear means the same result as the reference. The approximate status must reproduce every
// exact success.
void checkOperation(RatioOp op, const K_Ratio& a, const K_Ratio& b, uint8_t byteOnEntry) {
    K_Ratio out{1, 1};
    WTest_ClearReports();
    const int32_t code = op(&a, &b, &out, nullptr);
    FUZZ_CHECK(WTest_Reports().size() == (code == 0 ? 0u : 1u));
    if (code != 0) FUZZ_CHECK(out.num == 0 && out.den == 0);

    K_Ratio intoA = a, intoB = b;
    FUZZ_CHECK(op(&intoA, &b, &intoA, nullptr) == code && kfuzz::SameBytes(intoA, out));
    FUZZ_CHECK(op(&a, &intoB, &intoB, nullptr) == code && kfuzz::SameBytes(intoB, out));

    unsigned char status = byteOnEntry;
    K_Ratio byByte{1, 1};
    WTest_ClearReports();
    const int32_t byteCode = op(&a, &b, &byByte, &status);
    // The division ORs its bits in, so a refused divisor keeps the caller's other bits.
    FUZZ_CHECK(status <= 3 || (op == K_DivRatio && status == (byteOnEntry | 1)));
    if (byteCode == 0 && (status & 1) != 0) {
        FUZZ_CHECK(byByte.num == 0 && byByte.den == 0);
        FUZZ_CHECK(WTest_Reports().empty());
    }
    if (code == 0 && byteCode == 0 && (status & 2) == 0) FUZZ_CHECK(kfuzz::SameBytes(byByte, out));

    K_Ratio approximated{1, 1};
    const int32_t approxCode = op(&a, &b, &approximated, K_RatioApproximateStatus());
    if (code == 0) FUZZ_CHECK(approxCode == 0 && kfuzz::SameBytes(approximated, out));
    WTest_ClearReports();
}

// All four operations share the same operands and status byte. The sum is checked by
// cross-multiplying: 1/2 + 1/3 = 5/6 gives 5 * 2 * 3 = 30 and (1 * 3 + 1 * 2) * 6 = 30.
void checkRatios(kfuzz::Input& in) {
    const K_Ratio a = takeRatio(in), b = takeRatio(in);
    const uint8_t byte = in.byte();
    checkOperation(K_AddRatio, a, b, byte);
    checkOperation(K_SubRatio, a, b, byte);
    checkOperation(K_MulRatio, a, b, byte);
    checkOperation(K_DivRatio, a, b, byte);

    // Exact answers agree with 128-bit arithmetic.
    K_Ratio sum;
    if (K_AddRatio(&a, &b, &sum, nullptr) == 0) {
        const i128 lhs = i128{sum.num} * a.den * b.den;
        const i128 rhs = (i128{a.num} * b.den + i128{b.num} * a.den) * sum.den;
        FUZZ_CHECK(lhs == rhs);
    }
    K_Ratio product;
    if (K_MulRatio(&a, &b, &product, nullptr) == 0) {
        FUZZ_CHECK(i128{product.num} * a.den * b.den == i128{a.num} * b.num * product.den);
    }
    int32_t order = 99;
    // Denominators are unsigned, so the sign of the cross difference is the order. For example,
    // 1/3 against 1/2 gives 1 * 2 - 1 * 3 = -1, so order must be negative.
    if (K_CompareRatio(&a, &b, &order) == 0) {
        const i128 diff = i128{a.num} * b.den - i128{b.num} * a.den;
        FUZZ_CHECK((order < 0) == (diff < 0) && (order > 0) == (diff > 0));
    }
    K_Ratio reduced;
    unsigned char changed = 9;
    // The flag starts at 9 and must end as 1 exactly when the reduced ratio differs bytewise from
    // a; the value must also stay equal.
    K_ReduceRatio(&a, &reduced, &changed);
    FUZZ_CHECK(changed <= 1 && (changed == 1) == !kfuzz::SameBytes(reduced, a));
    if (a.den != 0) FUZZ_CHECK(i128{reduced.num} * a.den == i128{a.num} * reduced.den);

    K_Ratio converted;
    unsigned char exact = 9, overflow = 9;
    const uint32_t newDen = static_cast<uint32_t>(in.edgyI32());
    // The exact flag is checked only after a successful, non-overflowing conversion. For example,
    // 1/3 converted to denominator 6 gives 2, and 2 * 3 == 1 * 6, so exact must be 1.
    if (K_ConvRatio(&a, newDen, &converted, &exact, &overflow) == 0 && overflow == 0) {
        FUZZ_CHECK(exact == (i128{converted.num} * a.den == i128{a.num} * newDen ? 1 : 0));
    }
    const K_Ratio lo = takeRatio(in), hi = takeRatio(in);
    K_Ratio clipped;
    K_ClipRatio(&a, &lo, &hi, &clipped);
    K_Ratio start, length;
    K_ClipSpanToSpan(&a, &b, &lo, &hi, &start, &length);
    WTest_ClearReports();
}

}  // namespace

// The first byte modulo 3 picks one check, and the rest of the input feeds it. libFuzzer expects
// the return value of 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kfuzz::Input in(data, size);
    switch (in.byte() % 3) {
        case 0:
            checkFixed(in.edgyI32(), in.edgyI32());
            break;
        case 1:
            checkApproximation(in.f64());
            break;
        default:
            checkRatios(in);
    }
    return 0;
}
