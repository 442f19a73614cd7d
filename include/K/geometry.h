// Plane and polygon geometry: segment clipping and distances.
//
// Points are row vectors as everywhere in K (see K/matrix.h). All arithmetic is IEEE double with
// each product and sum rounded on its own, in the order the comments give where it matters, so
// results are reproducible bit for bit. The vertical axis of screen coordinates grows downward.
//
// Every function here is reentrant: nothing keeps state, allocates or reports unless its comment
// says so. None of them checks its pointers; a null pointer that is not said to be allowed is the
// caller's error. Degenerate input (zero lengths, empty rectangles, NaN) gets the defined answer
// given per function, never a failure.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "K/export.h"
#include "K/records.h"

// ---------------------------------------------------------------------------------------------
// Segment clipping and distances.

// Clips the segment p0-p1 (two doubles x, y each) to the closed rectangle `rect` (a K_FloatRect:
// left, top, right, bottom; left <= x <= right, top <= y <= bottom, all four edges inside).
// - Both ends inside: *visible = 1, the points stay as they are.
// - Otherwise the segment must cross the rectangle with an overlap of positive area between its
//   bounding box and the rectangle: a horizontal or vertical segment that is not wholly inside,
//   a zero-length one, one whose box only touches the rectangle, an empty or inverted rectangle,
//   and any NaN or infinite coordinate give *visible = 0 with the points unchanged.
// - Else each outside end is moved onto the rectangle's edge line, first in x then in y, and
//   written back; *visible = 1 unless both written points are still outside (a segment that
//   passes a corner outside: the points then hold the partly clipped ends).
// p0, p1 and rect may overlap each other (everything is read before anything is written).
// Returns 0.
K_API int32_t K_ClipLine2Rect(const double* rect, double* p0, double* p1, unsigned char* visible);

// Clips the 3D segment p0-p1 (three doubles x, y, z each, read only) against the near plane of
// eye space, z = 0.1: a point with z >= 0.1 is in front, one with z < 0.1 behind. A NaN z is not
// behind.
// - Neither end behind: both flags 0, *clipped = (0, 0, 0).
// - Both behind: both flags 1, *clipped = (0, 0, 0).
// - One end behind: its flag is 1 and *clipped receives the point where the segment crosses
//   z = 0.1 (z exact up to rounding), which the caller puts in place of that end. With a NaN or
//   infinite coordinate involved the crossing may be NaN.
// `clipped` may be p0 or p1. No pointer may be null. Returns 0.
K_API int32_t K_Clip3DLine(const double* p0, const double* p1, unsigned char* p0Clipped,
                           unsigned char* p1Clipped, double* clipped);

// *distance := the distance from `point` to the infinite line through a and b (two doubles x, y
// each), never negative. *alongside (may be null) := 1 when the projection of point - a onto the
// direction of b - a is not negative and the point is not farther from a than b is, else 0 (a
// point far to the side of the segment's middle is not alongside).
// A zero-length (|b - a| <= 1e-12), NaN or extremely long (|b - a| > 1e12) segment gives the
// distance from point to a and *alongside = 0; a NaN point is never alongside.
// The outputs may overlap the inputs. Returns 0.
K_API int32_t K_PerpDistTo2DLine(const double* point, const double* a, const double* b,
                                 unsigned char* alongside, double* distance);
