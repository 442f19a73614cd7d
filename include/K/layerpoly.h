// Layer outlines in two and three dimensions, polygon clipping and signed area.
//
// Polygons are vertex lists closed implicitly: the last vertex joins the first. The vertical axis
// of screen and layer coordinates grows downward, so "counter-clockwise with y up" reads as
// clockwise on the screen.
#pragma once

#include <stdint.h>

#include "K/export.h"
#include "K/records.h"

#ifdef __cplusplus
#include <utility>
#include <vector>

#include "K/matrix.h"
#endif

// ---------------------------------------------------------------------------------------------
// Signed area.

// Area of the polygon points[0 .. count-1], positive when the vertices run counter-clockwise with
// y pointing up (clockwise on a screen), negative the other way; a self-crossing polygon gives
// the difference of its oppositely wound parts. Summed as a fan of quadrilaterals from points[0],
// each twice-area the cross product of its diagonals, plus a closing triangle when count is odd,
// in index order, then halved; the result is reproducible bit for bit. A count below 3 returns
// 0.0 without reading the array. Allocation-free; `points` is not checked for null. NaN and
// infinite coordinates propagate.
K_API double K_SignedPolygonArea2D(const K_Vector2d* points, int32_t count);

#ifdef __cplusplus

// ---------------------------------------------------------------------------------------------
// Polygon clipping.

// Replaces *result with the part of *subject inside the convex polygon *clip (Sutherland-Hodgman:
// one half-plane per clip edge, starting with the closing edge from the last clip vertex to the
// first). Only x and y take part.
//
// - Either winding of the clip polygon works: it is reversed first when its centroid is not
//   strictly inside its first edge. A vertex counts as inside an edge only when the edge's
//   unnormalised cross product is below -1e-6; a subject vertex on a clip line is outside and is
//   replaced by a new crossing vertex at the same place.
// - Subject vertices that survive are copied whole (z and w included). A new crossing vertex of
//   subject vertices p (before) and q (after) gets the x and y where the line from p to q meets
//   the clip line, and z and w interpolated from p to q with the parameter
//   t = L(p) / (L(p) - L(q)), L being the clip edge's cross product: z = p.z + (q.z - p.z)·t,
//   likewise w. Where the two lines are parallel within 1e-12 the crossing's x and y are the
//   undivided numerators (a defined but meaningless point).
// - The result keeps the subject's vertex order and starts with the first kept or new vertex met
//   from the subject's first vertex; equal consecutive vertices are not merged.
// - Empty result: a subject of fewer than three vertices; a subject wholly outside; a clip
//   polygon of fewer than three vertices (none or one bounds no region, two bound opposite
//   half-planes); a clip polygon with two equal consecutive vertices, the last and the first
//   included (the zero-length edge has every point outside). A non-convex clip polygon gives the
//   intersection of its edges' half-planes.
//
// The inputs are copied first, so *result may be the same vector as *clip or *subject. On an
// allocation failure std::bad_alloc propagates and *result is unchanged. The pointers are not
// checked for null.
K_CPP_API void K_PolyPolyClip2D(const std::vector<K_Vector4T<double>>* clip,
                                const std::vector<K_Vector4T<double>>* subject,
                                std::vector<K_Vector4T<double>>* result);

#endif  // __cplusplus
