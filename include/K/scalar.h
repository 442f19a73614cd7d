// Scalar arithmetic: integer helpers, fixed point, rational numbers and their best approximation,
// and the fast lookup tables. None of these keeps state between calls unless stated.
#pragma once

#include <cstdint>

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

// Nearest integer, halves toward +infinity: 2.5 -> 3, -2.5 -> -2, -0.5 -> 0. A result outside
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

// ---------------------------------------------------------------------------------------------
// Best rational approximation.

// ---------------------------------------------------------------------------------------------
// Rational numbers.

// ---------------------------------------------------------------------------------------------
// Fast lookup tables.
