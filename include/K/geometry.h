// Plane and polygon geometry: segment clipping and distances, planes, rays, the look-at matrix,
// screen angles, point in polygon and quad, convex hull and convexity.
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

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

#include "K/export.h"
#include "K/matrix.h"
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
//   passes a corner outside: the points then hold the partly clipped ends). A visible segment
//   lies in the closed rectangle: an end that rounding left outside it is clamped onto its edge.
//   A clip whose arithmetic overflows (coordinates near the largest double) leaves a NaN in the
//   written points and gives *visible = 0.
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

// ---------------------------------------------------------------------------------------------
// Planes and rays.

// The plane of the points (x, y, z) with a·x + b·y + c·z + d = 0; (a, b, c) is its normal.
typedef struct K_PlaneEq {
    double a;
    double b;
    double c;
    double d;
} K_PlaneEq;

static_assert(sizeof(K_PlaneEq) == 32 && offsetof(K_PlaneEq, b) == 8 &&
                  offsetof(K_PlaneEq, c) == 16 && offsetof(K_PlaneEq, d) == 24,
              "K_PlaneEq is a, b, c, d: a plane read with another layout is another plane");

// The plane of the closed polygon points[0 .. count-1] by Newell's method: the normal sums, for
// each edge i -> j = (i + 1) mod count, (yi - yj)(zi + zj), (zi - zj)(xi + xj), (xi - xj)(yi + yj)
// in this order, so a polygon running counterclockwise seen from +z has its normal toward +z.
// The normal is scaled to unit length when its length sqrt(ny² + nx² + nz²) exceeds 1e-12 and
// kept as it is otherwise (collinear or repeated points give a zero or tiny normal, not an
// error). The centroid is the mean of the points (sums times 1.0 / count) and
// d = -((cy·ny + cx·nx) + cz·nz). A count below 1 gives the normal (0, 0, 0) and a centroid and
// d that are NaN: no points have no centroid. `centroid` (may be null) receives the centroid.
// plane and centroid may overlap the points. Returns 0.
K_API int32_t K_GetPlaneEquation(const K_Vector3d* points, int32_t count, K_PlaneEq* plane,
                                 K_Vector3d* centroid);

// The plane through `point` (x, y, z) with the normal `normal` (x, y, z) as given, not
// normalized: d = -((py·ny + px·nx) + pz·nz). plane may overlap the inputs. Returns 0.
K_API int32_t K_GetPlaneEquation2(const double* point, const double* normal, K_PlaneEq* plane);

// Intersects a ray with a plane. `ray` is laid out as two K_Vector4d, origin then direction; the
// w components (ray[3], ray[7]) are not read. With denom = (a·dx + b·dy) + c·dz:
// - |denom| < 1e-12 (the ray runs parallel to the plane): no hit, *where = the origin.
// - Otherwise t = -(((a·ox + d) + b·oy) + c·oz) / denom and *where = origin + t·direction. It is
//   a hit when t is finite and, with `forwardOnly` nonzero, positive (an origin on the plane is
//   no forward hit). A NaN or infinite t (NaN or infinite input) is no hit.
// *behind (may be null) := 1 when t < 0, else 0. `where` (three doubles) is always written, also
// for a miss: then it holds the origin or the point behind the origin.
// *hit (may be null) := 1 for a hit, else 0, and the result is 0. With a null `hit`, a miss is
// reported ("unable to intersect plane.") and K_ErrCannotIntersectPlane is returned.
// where may overlap plane and ray (everything is read first).
K_API int32_t K_RayIntersectPlane(const K_PlaneEq* plane, unsigned char forwardOnly,
                                  const double* ray, double* where, unsigned char* behind,
                                  unsigned char* hit);

// ---------------------------------------------------------------------------------------------
// Screen angles, in degrees clockwise from straight up on a y-down screen: up (negative y) is
// 360, right (positive x) 90, down 180, left 270. Results lie in (0, 360]; up gives 360, never 0.

// *angle := the direction of `point` (read only) from the centre of `rect`, with the centre
// ((right + left)·0.5, (bottom + top)·0.5). The centre itself gives 90; a NaN gives NaN. angle
// may overlap the inputs. Returns 0.
K_API int32_t K_Pt2Angle(const K_FloatRect* rect, const K_Vector2d* point, double* angle);

// Turns `point` in place about `center` (read only) by `angle` degrees, clockwise on a y-down
// screen (90 turns right into down). The offset from the centre is taken and added back in
// single precision, the rotation runs in double with the angle shifted by -90, so 0 is the
// identity only up to rounding. A result beyond the float range becomes infinite. center may be
// point (nothing moves then). Returns 0.
K_API int32_t K_TransformPtF(const K_Vector2f* center, double angle, K_Vector2f* point);

// ---------------------------------------------------------------------------------------------
// Point in polygon and quad.

// *inside := 1 when `point` (two doubles x, y) lies inside the quad (four such points, closed
// implicitly) or on its outline, else 0: K_IsFloatPointInConcavePoly on doubles with count 4 and
// tolerance 0. Allocates nothing. Returns 0.
K_API int32_t K_IsFloatPointInQuad(const double* point, const double* quad, unsigned char* inside);

// *edgeOn := 1 when the quad `quad` (four points of three doubles x, y, z), mapped through the 4x4
// `matrix` (a K_Matrix4's sixteen doubles) by K_TransformVector4 as (x, y, z, 1), is seen
// edge-on, else 0. Edge-on means -tolerance < view · normal < tolerance, with the unit normal of
// the mapped points' plane (K_GetPlaneEquation, count 4) and the unit view direction: (0, 0, 1)
// when `parallelView` is nonzero, else the direction from the origin to the mapped points'
// centroid (sums times 0.25). `tolerance` is thus a cosine limit: 0 or less (or NaN) never
// answers 1. A normal or view vector of length 1e-12 or less (collinear corners, a centroid at
// the eye) answers 0; so does any NaN on the way. Returns 0.
K_API int32_t K_IsQuadEdgeOn(const double* matrix, const double* quad, double tolerance,
                             unsigned char parallelView, unsigned char* edgeOn);

#ifdef __cplusplus

#include <type_traits>
#include <vector>

// *inside := 1 when `point` lies inside the polygon poly[0 .. count-1] (closed implicitly, any
// orientation, self-touching outlines taken edge by edge) or, with a tolerance, within
// |tolerance| of its outline; else 0. Exported for T = K_Vector2f and T = K_Vector2d; the float
// form widens every coordinate to double before any edge arithmetic.
// - Consecutive vertices with the same bytes count once (+0 and -0 differ); a last vertex equal
//   to the first gives a zero-length closing edge, which changes nothing.
// - Inside is decided by crossings of the ray from the point toward increasing y: an edge from a
//   to b is crossed when a.x < px <= b.x or b.x < px <= a.x (vertical edges never are) at the
//   height (px - b.x) / (a.x - b.x) × (a.y - b.y) + b.y; an odd count is inside. A crossing
//   height nearly equal to py (the library's near-equality of doubles: relative 1e-12, absolute
//   floor 1.000088900582341e-12) puts the point on the outline, also with tolerance 0. A point
//   on a vertical edge is decided by the other edges only.
// - With a tolerance (tolerance² > 0: not 0, not NaN, and not so small that its square is 0),
//   the point is on the outline when, for some edge, it lies alongside the edge within the
//   tolerance by K_PerpDistTo2DLine, or within the tolerance of one of its ends (inclusive). An
//   infinite tolerance holds every point that is not NaN.
// - One distinct vertex q: with a tolerance the point is inside when its squared distance to q
//   (in the vertex type's precision) is at most tolerance²; otherwise only when it equals q.
// - count < 1: 0. A NaN point is never inside.
// Nothing is allocated and nothing can throw. Returns its code rather than throwing it: 0 (a
// nonzero code of K_PerpDistTo2DLine would be returned with *inside = 0; it has none). `inside`
// is set to 0 first.
template <class T>
int32_t K_IsFloatPointInConcavePoly(const T* point, const T* poly, int32_t count, double tolerance,
                                    unsigned char* inside);

extern template K_CPP_API int32_t K_IsFloatPointInConcavePoly<K_Vector2f>(const K_Vector2f* point,
                                                                          const K_Vector2f* poly,
                                                                          int32_t count,
                                                                          double tolerance,
                                                                          unsigned char* inside);
extern template K_CPP_API int32_t K_IsFloatPointInConcavePoly<K_Vector2d>(const K_Vector2d* point,
                                                                          const K_Vector2d* poly,
                                                                          int32_t count,
                                                                          double tolerance,
                                                                          unsigned char* inside);

// The orientation of a viewer at `eye` looking at `target`: rows 0 to 2 are the unit side
// s = up × f, the unit up u = f × s (taken before s is normalized) and the unit forward
// f = target - eye; row 3 is (0, 0, 0, 1), the eye's position is not in the matrix. A zero length
// is left unnormalized. Degenerate cases: eye == target gives the identity; `up` parallel to the
// view (or zero) gives the identity turned by K_RotateMatrix4 about (1, 0, 0) by +pi/2 when f.y < 0
// and by -pi/2 otherwise. Never fails, never throws; NaN input gives NaN elements.
K_CPP_API K_Matrix4 K_LookAtMatrix(const K_Vector3d& eye, const K_Vector3d& target,
                                   const K_Vector3d& up);

// The screen angle of the direction v (as K_Pt2Angle, with one multiplication by 180/pi and a
// single wrap). (0, 0) gives 90; a NaN gives NaN. Never throws.
K_CPP_API double K_VecToAngle(const K_Vector2d& v);

// ---------------------------------------------------------------------------------------------
// Convex hull and convexity of 2D outlines. Only x and y are read, whatever the point type; 3D and
// 4D points are projected onto the x-y plane.

// hull := the convex hull of the points [first, last) in the x-y plane.
// - Points with a NaN or infinite x or y are left out, as if they were not in the range. No
//   points left (an empty range, last before first, or only non-finite points): hull is empty.
// - One, two or three points left: hull is exactly those points, all components, in input order
//   (even collinear, repeated or clockwise).
// - Four or more: the points are snapped to a grid of 2^29 steps across their bounding box, so
//   that every turn test is exact in 64-bit integers: with step sx = (xmax - xmin)·2^-29, the grid
//   x is the truncation of (x - xmin) / sx + 0.5 and the output x is gx·sx + xmin, and likewise
//   for y. An axis without extent, or whose step underflows to 0, snaps onto its minimum. A box
//   wider than the largest double is snapped at half scale and its outputs kept inside the box.
//   The hull starts at the lowest grid point (then leftmost, then earliest), runs counterclockwise
//   with y upward, holds no collinear or repeated vertex and does not repeat its first vertex;
//   points on one line give the two ends, identical points the point twice. Output x and y are
//   the grid positions (within half a step of the input, up to rounding; narrowed to float for
//   the framework point); the other components (z, w) are those of the input point the vertex
//   came from, the earliest in input order among those on the same grid position.
// Points strictly inside the polygon of a few extreme input points cannot be vertices and are
// dropped first; the rest are sorted by grid position in linear time. Working memory from the
// standard allocator: 32 bytes per point left while sorting, none per dropped point;
// std::bad_alloc and std::length_error pass to the caller with hull in a valid but unspecified
// state. The range may lie in hull itself. Nothing is reported.
template <class Range, class Out>
void K_ComputeConvexHull(Range first, Range last, Out& hull);

// True when the closed polygon [first, last) turns the same way at every vertex: no two
// significant turns have opposite signs. The turn at b of the triple (a, b, c), with d1 = b - a
// and d2 = c - b, is d2.y·d1.x - d2.x·d1.y; it is significant when its magnitude exceeds the
// rounding bound of those two products (2^-52 relative), so collinear and repeated points, and
// any turn with a NaN or infinite coordinate, are skipped. Fewer than three points (or last
// before first): true. A star drawn through every second vertex is convex by this test.
template <class Iter>
bool K_IsConvex(Iter first, Iter last);

// The exported instances: K_ComputeConvexHull over pointers to const points or vector
// const_iterators of K_Vector2d, K_Vector3d, K_Vector4d and the framework's float point, into a
// vector of the same points; K_IsConvex over vector const_iterators of the three K_ vectors.
// Mutable pointers and iterators are forwarded to them below; other point or output types name
// an instance that libK.so does not have, and do not link.
extern template K_CPP_API void K_ComputeConvexHull(const K_Vector2d*, const K_Vector2d*,
                                                   std::vector<K_Vector2d>&);
extern template K_CPP_API void K_ComputeConvexHull(const K_Vector3d*, const K_Vector3d*,
                                                   std::vector<K_Vector3d>&);
extern template K_CPP_API void K_ComputeConvexHull(const K_Vector4d*, const K_Vector4d*,
                                                   std::vector<K_Vector4d>&);
extern template K_CPP_API void K_ComputeConvexHull(const framekit::geom::PointT<float>*,
                                                   const framekit::geom::PointT<float>*,
                                                   std::vector<framekit::geom::PointT<float>>&);
extern template K_CPP_API void K_ComputeConvexHull(std::vector<K_Vector2d>::const_iterator,
                                                   std::vector<K_Vector2d>::const_iterator,
                                                   std::vector<K_Vector2d>&);
extern template K_CPP_API void K_ComputeConvexHull(std::vector<K_Vector3d>::const_iterator,
                                                   std::vector<K_Vector3d>::const_iterator,
                                                   std::vector<K_Vector3d>&);
extern template K_CPP_API void K_ComputeConvexHull(std::vector<K_Vector4d>::const_iterator,
                                                   std::vector<K_Vector4d>::const_iterator,
                                                   std::vector<K_Vector4d>&);
extern template K_CPP_API void K_ComputeConvexHull(
    std::vector<framekit::geom::PointT<float>>::const_iterator,
    std::vector<framekit::geom::PointT<float>>::const_iterator,
    std::vector<framekit::geom::PointT<float>>&);

extern template K_CPP_API bool K_IsConvex(std::vector<K_Vector2d>::const_iterator,
                                          std::vector<K_Vector2d>::const_iterator);
extern template K_CPP_API bool K_IsConvex(std::vector<K_Vector3d>::const_iterator,
                                          std::vector<K_Vector3d>::const_iterator);
extern template K_CPP_API bool K_IsConvex(std::vector<K_Vector4d>::const_iterator,
                                          std::vector<K_Vector4d>::const_iterator);

template <class Point, std::enable_if_t<!std::is_const_v<Point>, int> = 0>
inline void K_ComputeConvexHull(Point* first, Point* last, std::vector<Point>& hull) {
    K_ComputeConvexHull(static_cast<const Point*>(first), static_cast<const Point*>(last), hull);
}

template <class Point>
inline void K_ComputeConvexHull(typename std::vector<Point>::iterator first,
                                typename std::vector<Point>::iterator last,
                                std::vector<Point>& hull) {
    using ConstIterator = typename std::vector<Point>::const_iterator;
    K_ComputeConvexHull(ConstIterator(first), ConstIterator(last), hull);
}

inline bool K_IsConvex(std::vector<K_Vector2d>::iterator first,
                       std::vector<K_Vector2d>::iterator last) {
    return K_IsConvex(std::vector<K_Vector2d>::const_iterator(first),
                      std::vector<K_Vector2d>::const_iterator(last));
}
inline bool K_IsConvex(std::vector<K_Vector3d>::iterator first,
                       std::vector<K_Vector3d>::iterator last) {
    return K_IsConvex(std::vector<K_Vector3d>::const_iterator(first),
                      std::vector<K_Vector3d>::const_iterator(last));
}
inline bool K_IsConvex(std::vector<K_Vector4d>::iterator first,
                       std::vector<K_Vector4d>::iterator last) {
    return K_IsConvex(std::vector<K_Vector4d>::const_iterator(first),
                      std::vector<K_Vector4d>::const_iterator(last));
}

// No K_IsConvex over pointers is exported: refused here rather than at link time.
template <class Point>
bool K_IsConvex(Point*, Point*) {
    static_assert(sizeof(Point) == 0,
                  "K_IsConvex takes std::vector iterators of K_Vector2d, K_Vector3d or "
                  "K_Vector4d, not pointers");
    return false;
}

#endif  // __cplusplus
