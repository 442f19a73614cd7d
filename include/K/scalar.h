// Scalar arithmetic: integer helpers, fixed point, rational numbers and their best approximation.
// None of these keeps state between calls. The fast lookup tables, which the lifecycle starts
// and stops, are declared in <K/frame.h>, included here.
#pragma once

#include <stdint.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "K/export.h"
#include "K/frame.h"
#include "K/records.h"

// ---------------------------------------------------------------------------------------------
// Integer helpers. They never report, allocate or keep state. Overflows wrap; the pre-tests let
// callers detect them beforehand.

// True when a and b have the same sign (zero counts as non-negative) and the wrapped 32-bit sum
// falls on the other side.
K_API bool K_AddWouldOverflow(int32_t a, int32_t b);
// True when the leading zeros of |a| and |b| add up to 32 or less (|-2^31| is 0x80000000).
// Conservative: 0x8000 · 0x8000 fits yet counts as overflowing.
K_API bool K_MulWouldOverflow(int32_t a, int32_t b);
// True when the leading zeros of a and b add up to 31 or less.
K_API bool K_UMulWouldOverflow(uint32_t a, uint32_t b);
// True when bits 31 and 30 of x are equal.
K_API bool K_IsTopTwoBitsSame(int32_t x);

// Zero bits above the highest set bit (below the lowest); 32 for x = 0.
K_API int16_t K_LeadingZeros(uint32_t x);
K_API int16_t K_TrailingZeros(uint32_t x);
// 32 minus the leading zeros for x > 0; 0 for x <= 0.
K_API int16_t K_BitsUsed(int32_t x);

// The highest set bit of x alone; 0 for x = 0.
K_API uint32_t K_RoundDownToPowerOf2(uint32_t x);
// x when it is a power of two, otherwise twice K_RoundDownToPowerOf2(x) wrapped to 32 bits:
// 0 for x = 0 and for x above 0x80000000.
K_API uint32_t K_RoundUpToPowerOf2(uint32_t x);

// Nearest integer, halves toward +infinity, decided on the exact fraction: 2.5 -> 3, -2.5 -> -2,
// -0.5 -> 0, 0.49999999999999994 -> 0. A result outside
// the 32-bit range, and NaN, give INT32_MIN.
K_API int32_t K_RoundDouble(double x);
// The same rule in 64 bits; outside the range, and NaN, give INT64_MIN.
K_API int64_t K_RoundDouble64(double x);
// As K_RoundDouble, but saturating: INT32_MAX above 2147483646.5, INT32_MIN below
// -2147483647.5. NaN gives INT32_MIN.
K_API int32_t K_RoundDoubleSafe(double x);

// Nearest multiple of m, halves away from zero (7 -> 8 and -7 -> -8 for m = 2). The sums wrap
// near the ends of the range. m = 0 has no multiples: x is returned unchanged.
K_API int32_t K_RoundToNearestMult(int32_t x, int32_t m);

// Greatest common divisor by Euclid's remainder loop; *g = 1 when b = 0. Return 0.
K_API int32_t K_UnsignedGCD(uint32_t a, uint32_t b, uint32_t* g);
// The same on the magnitudes, -2147483648 counting as 2^31. A divisor of 2^31 (both arguments
// -2^31, or a = 0 and b = -2^31) has no signed 32-bit value and is stored wrapped, as INT32_MIN.
K_API int32_t K_SignedGCD(int32_t a, int32_t b, int32_t* g);
// (a·b wrapped to 32 bits) / gcd(a, b); 0 when b = 0. Return 0.
K_API int32_t K_UnsignedLCM(uint32_t a, uint32_t b, uint32_t* l);
// (a·b wrapped to 32 bits, signed) / gcd(|a|, |b|), so *l carries the sign of the wrapped
// product; 0 when b = 0. The quotient is wrapped to 32 bits. Return 0.
K_API int32_t K_SignedLCM(int32_t a, int32_t b, int32_t* l);

// The floating remainder of x / y, with the sign of x.
K_API double K_fmod(double x, double y);

// ---------------------------------------------------------------------------------------------
// Fixed point (16.16 and 8.24).
// Every failure returns 0x80000000 (K_FixedFailure), which is also the legitimate value -32768.0
// in 16.16 and -128.0 in 8.24.

// a·b in 16.16, 32-bit arithmetic only. Exact when the trailing zero bits of |a| exceed 16, or
// those of |a| and |b| together do; otherwise both operands lose their low 8 bits first
// (0x00010001² gives 0x00010000). Overflow is caught only when the wrapped product has the wrong
// sign: 256.0 · 256.0 wraps to 0 and returns 0. Never reports and keeps no state.
K_API K_VALUE_ONLY K_Fixed K_FixMul(K_Fixed a, K_Fixed b);
// a/b in 16.16, truncated, 32-bit arithmetic only. When |a| has fewer than 16 leading zeros
// the low bits of the divisor are dropped, so the quotient is approximate. b = 0 and a quotient
// outside the 32-bit range give 0x80000000. b = -2^31 counts with its true magnitude 2^31.
// Never reports and keeps no state.
K_API K_VALUE_ONLY K_Fixed K_FixDiv(K_Fixed a, K_Fixed b);
// a·b in 8.24, computed in double and rounded to nearest, halves away from zero. A product of
// 128 or more, or of -129 or less, reports 4354 ("in fix24 multiply") and returns 0x80000000;
// one in (-129, -128) that rounds below -2^31 returns 0x80000000 without a report.
K_API K_Fix24 K_Fix24Mul(K_Fix24 a, K_Fix24 b);
// The integer quotient a/b as an 8.24 value, rounded as K_Fix24Mul. b = 0 reports 4356 and a
// quotient outside [-129, 128) reports 4354 (both "in fix24 divide"); both return 0x80000000.
K_API K_Fix24 K_Fix24Ratio(int32_t a, int32_t b);

// ---------------------------------------------------------------------------------------------
// Best rational approximation.

// The ratio nearest to x, rounded to single precision first, with |num| and den both at most
// 2^30, by continued fractions and semiconvergents; of two equally near ratios the one with the
// smaller denominator. A single-precision value that fits the bound comes back exactly, so 0.1
// gives 13421773/134217728. |x| of 2^30 up to 2^31 saturates at ±2^30/1; |x| below 2^-32 gives
// 0/1. |x| of 2^31 or more, an infinity or NaN set *overflow to 1 and give 0/0; otherwise
// *overflow is 0. out and overflow are required. Never reports; returns 0.
K_API int32_t K_FpLong2Ratio(double x, K_Ratio* out, unsigned char* overflow);

// ---------------------------------------------------------------------------------------------
// Rational numbers.
// Every operation reads its inputs before it writes, so an output may be the same record as an
// input. Results are not brought to lowest terms unless stated (1/2 + 1/2 is 2/2). A failed
// operation leaves the cleared ratio 0/0 in its output. An operand with a zero denominator is
// reported (4358) in every mode.
//
// The status argument of K_AddRatio, K_SubRatio, K_MulRatio and K_DivRatio:
//   null                        an overflow is reported (4354) and returned;
//   K_RatioApproximateStatus()  an overflow is replaced by K_FpLong2Ratio of the double result;
//                               only when that overflows too is it reported and returned;
//   any other pointer           bit value 2 of the byte on entry allows the approximation; the
//                               byte then receives 0 (exact), 1 (overflow, out cleared) or
//                               2 (approximated), and an overflow returns 0 without a report.
// On overflow the operands are first cancelled by their common divisors and the exact
// arithmetic is retried; only then is it an overflow.

// The all-ones pointer value that selects "approximate, report only what cannot be". Called the
// same way, K_RatioApproximateStatus(), from C and from C++.
#ifdef __cplusplus
inline unsigned char* K_RatioApproximateStatus() {
    return reinterpret_cast<unsigned char*>(~uintptr_t{0});
}
#else
static inline unsigned char* K_RatioApproximateStatus(void) {
    return (unsigned char*)~(uintptr_t)0;
}
#endif

// out = a + b, a - b. Reports 4358 or 4354 "in ratio addition" / "in ratio subtraction".
// Subtracting a numerator of -2^31 counts as an overflow (its negation has no 32-bit value).
K_API int32_t K_AddRatio(const K_Ratio* a, const K_Ratio* b, K_Ratio* out, unsigned char* status);
K_API int32_t K_SubRatio(const K_Ratio* a, const K_Ratio* b, K_Ratio* out, unsigned char* status);
// out = a · b, cancelling within and across the operands once before it overflows. Reports
// 4358 or 4354 "in ratio multiply".
K_API int32_t K_MulRatio(const K_Ratio* a, const K_Ratio* b, K_Ratio* out, unsigned char* status);
// out = a · (1/b). A divisor denominator of 2^31 or more cannot become a numerator: with the
// all-ones status, or a status byte with bit value 1 set on entry, both terms of the reciprocal
// are halved and, with a byte, bit value 2 is ORed into the outcome K_MulRatio stored (an
// overflow then reads 3); otherwise out is cleared and a null status reports 4354 "in ratio
// divide" while a byte gets bit value 1 ORed in, its other bits kept (0x02 becomes 0x03, 0xFC
// becomes 0xFD). Test the bits, not the value. The product follows K_MulRatio, so a zero divisor
// (and a divisor of ±1/den with den >= 2^31 once halved) reports 4358 "in ratio multiply".
K_API int32_t K_DivRatio(const K_Ratio* a, const K_Ratio* b, K_Ratio* out, unsigned char* status);
// out = 1/a, the sign kept in the numerator; a zero numerator gives a zero denominator without
// an error. A denominator of 2^31 or more is reduced, or, when nothing cancels, both terms are
// halved (1/0xFFFFFFFF gives 0x7FFFFFFF/0). *exact (may be null) is 1, or 0 after halving.
// Returns 0.
K_API int32_t K_RecipRatio(const K_Ratio* a, K_Ratio* out, unsigned char* exact);
// out = a in lowest terms; a common divisor of 2^31 or more is left in place. *reduced (may be
// null) is 1 when out differs from a. Returns 0.
K_API int32_t K_ReduceRatio(const K_Ratio* a, K_Ratio* out, unsigned char* reduced);
// *order < 0, 0 or > 0 as a < b, a = b, a > b (its magnitude means nothing), exact for every
// denominator. A zero denominator reports 4358 "comparing ratios" and gives order 0.
K_API int32_t K_CompareRatio(const K_Ratio* a, const K_Ratio* b, int32_t* order);
// The smaller (larger) of a and b, a when they are equal; errors as K_CompareRatio.
K_API int32_t K_MinRatio(const K_Ratio* a, const K_Ratio* b, K_Ratio* out);
K_API int32_t K_MaxRatio(const K_Ratio* a, const K_Ratio* b, K_Ratio* out);
// x clamped into [lo, hi]. lo > hi makes the legacy report "invalid rational range" (legacy
// code 3) and returns the reporter's result; out is then not written, nor when comparing lo with
// hi fails. Errors comparing x clear out.
K_API int32_t K_ClipRatio(const K_Ratio* x, const K_Ratio* lo, const K_Ratio* hi, K_Ratio* out);
// x clamped into [start, start + length]; the end is summed "in ratio span", null status.
K_API int32_t K_ClipRatioToSpan(const K_Ratio* x, const K_Ratio* start, const K_Ratio* length,
                                K_Ratio* out);
// The part of the span (start, length) inside (spanStart, spanLength): outStart is start clipped
// to the second span, outLength the clipped end minus outStart, denominators as the arithmetic
// gives them. Any error clears both outputs.
K_API int32_t K_ClipSpanToSpan(const K_Ratio* start, const K_Ratio* length,
                               const K_Ratio* spanStart, const K_Ratio* spanLength,
                               K_Ratio* outStart, K_Ratio* outLength);
// out = a over newDen, the numerator (newDen / a.den) · a.num rounded by K_RoundDouble.
// *exact (may be null) is 1 when out equals a exactly, else 0 (also after an overflow). A
// numerator outside 32 bits clears out and sets *overflow (may be null) to 1, or, with no
// overflow pointer, reports 4354 and returns it. A zero denominator reports 4358 and clears out.
// Both report "converting ratio denominators".
K_API int32_t K_ConvRatio(const K_Ratio* a, uint32_t newDen, K_Ratio* out, unsigned char* exact,
                          unsigned char* overflow);
// The bare numerator num / oldDen over newDen, rules and reports as K_ConvRatio; *newNum is 0
// after a failure.
K_API int32_t K_ShortConvRatio(int32_t num, uint32_t oldDen, uint32_t newDen, int32_t* newNum,
                               unsigned char* overflow);
