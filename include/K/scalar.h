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
//
// Two optional services started by K_Birth build tables that callers read directly:
// - fast character math (K_ServiceFastCharMath): two tables of 65536 bytes indexed by
//   i·256 + j for bytes i and j: multiply[i·256 + j] = (i·j + 127) / 255, the product scaled to
//   255 and rounded; divide[i·256 + j] = 255 when j >= i, else (255·j + i/2) / i, the quotient
//   j / i scaled to 255 and rounded (so the whole row i = 0 is 255);
// - fast trig (K_ServiceFastTrig): 256 floats, entry i = sin(i / 255 · π/2) computed in double,
//   0 at i = 0 up to 1 at i = 255.
// Any index built from two bytes is in range; the library itself never reads the tables.
//
// Bracket every use with a prepare and an unprepare of the same service. While a service's
// prepare count is above 0 its tables stay where they are; at 0 the utility library may discard
// their memory, and the next prepare rebuilds them. The tables are read-only once built, so any
// number of threads may read them between a prepare and its unprepare; prepare and unprepare
// themselves change the globals block and are serialised by the host like K_Birth.
//
// Counts: each prepare on a started service counts once, also when it cannot provide the
// tables, and must be matched by one unprepare. A count that reaches 65535 stays there: the
// tables are then pinned, never tested or rebuilt, rather than wrapping to 0 under their
// readers. An unprepare that finds the count at 0 leaves it at 0 and reports "unprepare without
// prepare" (result 0), so an unbalanced call cannot leave the tables unprotected. K_Death keeps
// the counts, and the next K_Birth starts from them.

// Hands out the fast character math tables.
// - Service not started (or stopped): error 4357 reported, outputs null, *available = 0, the
//   count unchanged.
// - Otherwise counts the call. At count 0 a discarded table is rebuilt (both tables are
//   replaced) unless `noRebuild`. When the tables cannot be provided (`noRebuild`, no memory,
//   or a table discarded while counted), *available = 0 and, with `reportIfUnavailable`, "fast
//   character math will be unavailable." is reported, the outputs stay null and the result is
//   4; without it the result is 0 and each output gets its table's address, null where the table
//   has none.
// `available`, `multiplyTable` and `divideTable` may each be null.
K_API int32_t K_PrepareFCMD(unsigned char reportIfUnavailable, unsigned char noRebuild,
                            unsigned char* available, unsigned char** multiplyTable,
                            unsigned char** divideTable);
// The same for the fast trig table; reports "fast trig will be unavailable.".
K_API int32_t K_PrepareFTrig(unsigned char reportIfUnavailable, unsigned char noRebuild,
                             unsigned char* available, float** trigTable);

// Releases one prepare: 0, or error 4357 reported when the service is not running.
K_API int32_t K_UnprepareFCMD(void);
K_API int32_t K_UnprepareFTrig(void);
