// Rectangles and points: set, copy, compare, move, shrink, intersect, unite, centre, convert and
// hit-test the point and rectangle records of K/records.h.
//
// Widths: Rect/Pt are 16-bit (K_Rect, K_Point), LRect/LPt 32-bit, FixedRect/FixedPt 16.16,
// FloatRect double. Setters always take left, top, right, bottom and store them in the record's
// own field order (K_Rect and K_Point keep the vertical coordinate first).
//
// Rules shared by every function here:
// - A rectangle is empty when right <= left or bottom <= top, compared as signed values. A
//   K_FloatRect is empty unless left < right and top < bottom, so a NaN edge makes it empty.
// - Right and bottom edges are exclusive.
// - Integer arithmetic on fields wraps in the field's width (16 bits for K_Rect and K_Point,
//   32 bits otherwise): no saturation, no repair of inverted rectangles.
// - Nothing reports, allocates or keeps state; pointers are not checked (only the `out` of the
//   Sect functions may be null). Functions returning int32_t return 0 unless stated.
// - An output may be an input, or overlap one, the K_Point halves of a K_Rect (K_TopLeft,
//   K_BottomRight) included: every function reads all its inputs before it writes, so the answer
//   is the one a separate output would get. The only difference is the documented one of the
//   Union functions, where an out that is b and two empty inputs leave b as it was.
#pragma once

#include <stdint.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "K/export.h"
#include "K/records.h"

// Returned by K_LRect2Rect when the rectangle does not fit 16 bits.
#define K_LRect2RectOutOfRange 10

// ---------------------------------------------------------------------------------------------
// Set, copy, equal, empty.

// Store the given coordinates in the fields of the same names.
K_API int32_t K_SetPt(K_Point* p, int16_t h, int16_t v);
K_API int32_t K_SetLPt(K_LPoint* p, int32_t x, int32_t y);
K_API int32_t K_SetFixedPt(K_FixedPoint* p, K_Fixed x, K_Fixed y);
K_API int32_t K_SetRect(K_Rect* r, int16_t left, int16_t top, int16_t right, int16_t bottom);
K_API int32_t K_SetLRect(K_LRect* r, int32_t left, int32_t top, int32_t right, int32_t bottom);
K_API int32_t K_SetFixedRect(K_FixedRect* r, K_Fixed left, K_Fixed top, K_Fixed right,
                             K_Fixed bottom);
// Stores a, b, c, d in field order.
K_API int32_t K_SetWHRect(K_WHRect* r, int16_t a, int16_t b, int16_t c, int16_t d);

// dst := src.
K_API int32_t K_CopyPt(const K_Point* src, K_Point* dst);
K_API int32_t K_CopyLPt(const K_LPoint* src, K_LPoint* dst);
K_API int32_t K_CopyFixedPt(const K_FixedPoint* src, K_FixedPoint* dst);
K_API int32_t K_CopyRect(const K_Rect* src, K_Rect* dst);
K_API int32_t K_CopyLRect(const K_LRect* src, K_LRect* dst);
K_API int32_t K_CopyFixedRect(const K_FixedRect* src, K_FixedRect* dst);
K_API int32_t K_CopyWHRect(const K_WHRect* src, K_WHRect* dst);

// Both coordinates equal.
K_API bool K_EqualPt(const K_Point* a, const K_Point* b);
K_API bool K_EqualLPt(const K_LPoint* a, const K_LPoint* b);
K_API bool K_EqualFixedPt(const K_FixedPoint* a, const K_FixedPoint* b);

// True when both rectangles are empty (whatever their fields), otherwise when all four fields
// are equal.
K_API bool K_EqualRect(const K_Rect* a, const K_Rect* b);
K_API bool K_EqualLRect(const K_LRect* a, const K_LRect* b);
K_API bool K_EqualFixedRect(const K_FixedRect* a, const K_FixedRect* b);
// All four values equal; no emptiness rule.
K_API bool K_EqualWHRect(const K_WHRect* a, const K_WHRect* b);

// True when the rectangle holds no point: right <= left or bottom <= top.
K_API bool K_EmptyRect(const K_Rect* r);
K_API bool K_EmptyLRect(const K_LRect* r);
K_API bool K_EmptyFixedRect(const K_FixedRect* r);

// ---------------------------------------------------------------------------------------------
// Moving and resizing. Each sum wraps in the field's width.

// left, right += horizontal; top, bottom += vertical.
K_API int32_t K_OffsetRect(K_Rect* r, int16_t dh, int16_t dv);
K_API int32_t K_OffsetLRect(K_LRect* r, int32_t dx, int32_t dy);
K_API int32_t K_OffsetFixedRect(K_FixedRect* r, K_Fixed dx, K_Fixed dy);

// left += horizontal, right -= horizontal, top += vertical, bottom -= vertical: positive values
// shrink, negative values grow. A large inset inverts the rectangle; it is not repaired.
K_API int32_t K_InsetRect(K_Rect* r, int16_t dh, int16_t dv);
K_API int32_t K_InsetLRect(K_LRect* r, int32_t dx, int32_t dy);
K_API int32_t K_InsetFixedRect(K_FixedRect* r, K_Fixed dx, K_Fixed dy);

// Moves inner, keeping its width and height, so that
//   left = outer.left + (outer width - inner width) / 2, right = left + inner width,
// and the same vertically, the quotient truncated toward zero. Widths and heights wrap in the
// field's width; for K_Rect their difference is exact, for the 32-bit records it wraps.
// An inner rectangle larger than outer ends up sticking out on both sides.
K_API int32_t K_CenterRect(const K_Rect* outer, K_Rect* inner);
K_API int32_t K_CenterLRect(const K_LRect* outer, K_LRect* inner);
K_API int32_t K_CenterFixedRect(const K_FixedRect* outer, K_FixedRect* inner);

// dst.v += src.v, dst.h += src.h, wrapping in 16 bits.
K_API int32_t K_AddPt(K_Point src, K_Point* dst);

// ---------------------------------------------------------------------------------------------
// Intersection, union, comparison.

// True when both rectangles are non-empty and overlap with positive area: touching edges do not
// count. When out is not null it receives the overlap (largest top and left, smallest bottom
// and right) or, without overlap, all zeros.
K_API bool K_SectRect(const K_Rect* a, const K_Rect* b, K_Rect* out);
K_API bool K_SectLRect(const K_LRect* a, const K_LRect* b, K_LRect* out);
K_API bool K_SectFixedRect(const K_FixedRect* a, const K_FixedRect* b, K_FixedRect* out);
// A NaN edge makes a rectangle empty, so it overlaps nothing.
K_API bool K_SectFloatRect(const K_FloatRect* a, const K_FloatRect* b, K_FloatRect* out);

// out := the smallest rectangle holding a and b (smallest top and left, largest bottom and
// right). An empty input is ignored; when both are empty out is a, except that out = b is left
// unchanged.
K_API int32_t K_UnionRect(const K_Rect* a, const K_Rect* b, K_Rect* out);
K_API int32_t K_UnionLRect(const K_LRect* a, const K_LRect* b, K_LRect* out);
K_API int32_t K_UnionFixedRect(const K_FixedRect* a, const K_FixedRect* b, K_FixedRect* out);

// Compare codes, with width = right - left and height = bottom - top (wrapped in the field's
// width). Any other op answers false.
#define K_RectCompareSame 0              // see below
#define K_RectCompareLarger 1            // a wider and taller than b
#define K_RectCompareLargerOrEqual 2     // a at least as wide and as tall
#define K_RectCompareSmaller 3           // b wider and taller than a
#define K_RectCompareSmallerOrEqual 4    // b at least as wide and as tall
#define K_RectCompareStrictlyContains 5  // every edge of b strictly inside a
#define K_RectCompareContains 6          // every edge of b inside a or on it
#define K_RectCompareOverlaps 7          // as K_SectRect
#define K_RectCompareTouches 8           // closed rectangles meet or overlap
// Op 0 compares all four fields of a K_Rect but only left and top of a K_LRect or K_FixedRect.
// Ops 5 and 6 look at the edges only, not at emptiness.
K_API bool K_RectCompare(int16_t op, const K_Rect* a, const K_Rect* b);
K_API bool K_LRectCompare(int16_t op, const K_LRect* a, const K_LRect* b);
K_API bool K_FixedRectCompare(int16_t op, const K_FixedRect* a, const K_FixedRect* b);

// ---------------------------------------------------------------------------------------------
// Points and rectangles.

// left <= horizontal < right and top <= vertical < bottom.
K_API bool K_PtInRect(const K_Point* pt, const K_Rect* r);
K_API bool K_LPtInRect(const K_LPoint* pt, const K_LRect* r);
K_API bool K_FixedPtInRect(const K_FixedPoint* pt, const K_FixedRect* r);

// The rectangle spanned by two corners: smaller and larger coordinate on each axis.
K_API int32_t K_Pt2Rect(const K_Point* a, const K_Point* b, K_Rect* out);
K_API int32_t K_LPt2Rect(const K_LPoint* a, const K_LPoint* b, K_LRect* out);
K_API int32_t K_FixedPt2Rect(const K_FixedPoint* a, const K_FixedPoint* b, K_FixedRect* out);

#ifdef __cplusplus
// The corners of a K_Rect as the K_Points embedded in it: (top, left) and (bottom, right).
// Writing through the reference writes the rectangle.
K_CPP_API K_Point& K_TopLeft(K_Rect& r);
K_CPP_API const K_Point& K_TopLeft(const K_Rect& r);
K_CPP_API K_Point& K_BottomRight(K_Rect& r);
K_CPP_API const K_Point& K_BottomRight(const K_Rect& r);

// (a.v - b.v) in the high 16 bits, (a.h - b.h) in the low 16 bits, each modulo 2^16.
K_CPP_API int32_t K_DeltaPoint(const K_Point& a, const K_Point& b);
#endif

// *angle := the direction of pt seen from the centre of r, in whole degrees (truncated)
// clockwise from straight up, for a vertical axis that grows downward: up is 360, right 90,
// down 180, left 270, and the centre itself 90. The arithmetic uses 1.5708 for a right angle and
// 3.1416 for pi, so results near the four axes may differ by one degree from exact ones.
K_API int32_t K_PtToAngle(const K_Rect* r, K_Point pt, int16_t* angle);

// ---------------------------------------------------------------------------------------------
// Conversions. 16.16 to integer rounds each edge: plain forms to the nearest integer, halves up;
// In forms inward (left and top up, right and bottom down: the largest integer rectangle
// inside); Out forms outward (the smallest one around it). The roundings wrap in 32 bits, so an
// edge at 0x7FFF8000 or above rounds to -32768 (and a ceiling above 0x7FFF0000 is -32768).

// dst := src with each edge rounded to an integer (plain: nearest, halves up; In: inward; Out:
// outward), in 32 or 16 bits.
K_API int32_t K_FixedRect2LRect(const K_FixedRect* src, K_LRect* dst);
K_API int32_t K_FixedRect2LRectIn(const K_FixedRect* src, K_LRect* dst);
K_API int32_t K_FixedRect2LRectOut(const K_FixedRect* src, K_LRect* dst);
K_API int32_t K_FixedRect2Rect(const K_FixedRect* src, K_Rect* dst);
K_API int32_t K_FixedRect2RectIn(const K_FixedRect* src, K_Rect* dst);
K_API int32_t K_FixedRect2RectOut(const K_FixedRect* src, K_Rect* dst);

// Each edge times 65536. From a K_LRect, edges outside -32768 .. 32767 wrap in 32 bits.
K_API int32_t K_Rect2FixedRect(const K_Rect* src, K_FixedRect* dst);
K_API int32_t K_LRect2FixedRect(const K_LRect* src, K_FixedRect* dst);

// The low 16 bits of each edge. Returns K_LRect2RectOutOfRange (10), without a report and
// leaving dst unchanged, when left or top is below -32768 or right or bottom is above 32767;
// the other two bounds are not tested, so left 40000 converts (wrapped to -25536).
K_API int32_t K_LRect2Rect(const K_LRect* src, K_Rect* dst);
