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
//   replaced by a new crossing vertex at the same place. Next to a vertex inside, a vertex that is
//   outside but not beyond the line (a cross product from -1e-6 to 0) is itself that crossing,
//   copied whole: the lines would meet beyond it, arbitrarily far outside the clip polygon.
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
// The inputs are only read, and *result is written last, so it may be the same vector as *clip
// or *subject. On an allocation failure std::bad_alloc propagates and *result is unchanged. The
// pointers are not checked for null.
K_CPP_API void K_PolyPolyClip2D(const std::vector<K_Vector4T<double>>* clip,
                                const std::vector<K_Vector4T<double>>* subject,
                                std::vector<K_Vector4T<double>>* result);

// ---------------------------------------------------------------------------------------------
// Layer outlines. A layer is a rectangle held as four corners used in index order 0, 1, 2, 3;
// edge i runs from corner i to corner (i + 1) mod 4. No orientation is required.
//
// The classes are the typed face: a member that meets a nonzero code of a function it calls
// throws it as a `long` (none of those functions fails today). Corner and edge indices outside
// 0-3 are answered, never followed: setters do nothing, GetPoint and GetEdge return false without
// writing. Out pointers and point pointers are not checked for null. NaN and infinite corners or
// matrices give NaN or infinite results, never a fault.
//
// No internal locking: concurrent const calls on one object are safe, except that
// K_TransformPoly3D::InitPolyPoints writes its cache (build it first, from one thread).

// A layer placed in a composition through a 3x3 matrix. There is no clipping: the outline is
// always the four corners.
class K_CPP_API K_TransformPoly2D {
public:
    // Visible, corners at (0, 0); set all four with SetLayerPoint before use.
    K_TransformPoly2D();
    K_TransformPoly2D(const K_TransformPoly2D& other);
    K_TransformPoly2D& operator=(const K_TransformPoly2D& other);
    virtual ~K_TransformPoly2D();

    // Corner `index` := point; nothing else changes. Does nothing for an index outside 0-3.
    void SetLayerPoint(int32_t index, const K_Vector2T<double>& point);

    // Maps the corners in place by the affine part of the matrix (x' = x·m00 + y·m10 + m20,
    // y' = x·m01 + y·m11 + m21; the projective column takes no part), and makes the layer
    // visible. A matrix that collapses the layer, one whose first or second row has a squared
    // length (m00² + m01²) + m02² or (m11² + m10²) + m12² strictly inside (-1e-12, 1e-12), leaves
    // the corners alone and hides the layer. Mapping twice maps twice: to place the layer again,
    // set the corners again first.
    void TransformPoints(const K_Matrix3& matrix);

    // False after a collapsing TransformPoints, true otherwise. Only IsPointInside looks at it.
    bool IsVisible() const;

    // The outline is the four corners: always 4, InitPolyPoints does nothing, GetPolyPoints is
    // the address of corner 0 (valid while the object lives).
    int32_t NumPolyPoints() const;
    void InitPolyPoints() const;
    const K_Vector2T<double>* GetPolyPoints() const;
    // *point := corner `index`; does nothing for an index outside 0-3.
    void GetPolyPoint(int32_t index, K_Vector2T<double>* point) const;

    // *point := corner `index`, true; false (nothing written) for an index outside 0-3.
    bool GetPoint(int32_t index, K_Vector2T<double>* point) const;
    // *edge := (corner index, corner (index + 1) mod 4), true; false (nothing written) for an
    // index outside 0-3.
    bool GetEdge(int32_t index, std::pair<K_Vector2T<double>, K_Vector2T<double>>* edge) const;

    // Distance from *point to the nearest edge: to the edge's line where the point lies alongside
    // the edge (K_PerpDistTo2DLine), else to the edge's nearer end. Never negative; NaN for a
    // NaN point.
    double GetMinimumEdgeDistance(const K_Vector2T<double>* point) const;

    // False while hidden; otherwise whether *point is inside the outline or, with a nonzero
    // tolerance, within |tolerance| of it (K_IsFloatPointInConcavePoly with count 4). A point
    // exactly on an edge is inside even with tolerance 0.
    bool IsPointInside(const K_Vector2T<double>* point, double tolerance) const;

private:
    K_Vector2T<double> points[4];
    bool visible;
};

// A layer placed in a 3D scene: its corners go to eye space through one 4x4 matrix and to the
// screen through a second; on the way each edge is clipped at the near plane z = 0.1 of eye space
// (z = 0.1 itself is in front), so parts behind the eye never reach the screen. Typical frame:
// SetLayerPoint for corners 0-3, TransformPointsToEye, TransformPointsToScreen, InitPolyPoints,
// then the queries.
//
// The clipped outline is cached in storage from the host's tracked allocator. It is built at
// most once per TransformPointsToScreen, into room for 8 points reserved on first use; the
// outline never has more than 6, and InvalidatePolyPoints keeps the storage, so after the first
// frame an object allocates nothing. A copy owns storage of its own. When the allocator fails,
// its exception (std::bad_alloc) reaches the caller and the object is as it was: a failed copy
// constructor leaks nothing, a failed assignment leaves the target unchanged, a failed
// InitPolyPoints leaves the cache invalid and empty.
class K_CPP_API K_TransformPoly3D {
public:
    // Nothing clipped, empty invalid cache without storage; corners and crossings at (0, 0, 0).
    K_TransformPoly3D();
    K_TransformPoly3D(const K_TransformPoly3D& other);
    K_TransformPoly3D& operator=(const K_TransformPoly3D& other);
    // Frees the cache's storage.
    virtual ~K_TransformPoly3D();

    // Corner `index` := (point.x, point.y, 0); nothing else changes (the cache stays valid). Does
    // nothing for an index outside 0-3.
    void SetLayerPoint(int32_t index, const K_Vector2T<double>& point);

    // Both transforms first test whether the matrix collapses the layer: the squared length of
    // its first or second row over all four columns, summed left to right, strictly inside
    // (-1e-12, 1e-12). A collapsing matrix clears every clipped flag and changes nothing else
    // (the corners stay untransformed, the cache stays as it was), so every corner then reads as
    // visible.

    // Maps the corners in place as (x, y, z, 1)·M, divided by w unless w is strictly inside
    // (-1e-12, 1e-12) (K_Transform3DFloatPoints). Leaves the clipped flags, the crossings and the
    // cache alone.
    void TransformPointsToEye(const K_Matrix4& matrix);

    // With the corners in eye space: ClipEdgeToScreen for edges 0-3, then maps the corners and
    // the four crossings as TransformPointsToEye does, then InvalidatePolyPoints.
    void TransformPointsToScreen(const K_Matrix4& matrix);

    // Clips edge `index` against the near plane (K_Clip3DLine): its crossing := the point where
    // it crosses z = 0.1, or (0, 0, 0) when it does not cross; the clipped flags of its two
    // corners := whether each lies behind. Does nothing for an index outside 0-3.
    void ClipEdgeToScreen(int32_t index);

    // Builds the cached outline unless it is valid: for each edge whose visible part exists
    // (GetEdge), its first point, followed by its second when the edge's end corner is clipped.
    // The outline follows the corner order: 4 points when no corner is clipped, 5 with one,
    // 4 with two adjacent, 6 with two opposite, 3 with three, none with four. Allocates only the
    // first time an object's cache is built (room for 8 points).
    void InitPolyPoints() const;
    // Empties the cache (keeping its storage) and marks it invalid.
    void InvalidatePolyPoints();
    // Whether the cache is valid.
    bool PolyPointsInit();

    // The cache as it stands; none of these builds it. GetPolyPoints is the address of the first
    // cached point, null until the cache first gets storage (read only NumPolyPoints() points;
    // valid until the next assignment or destruction). GetPolyPoint copies cached point `index`
    // and does nothing for an index outside 0 .. NumPolyPoints() - 1.
    int32_t NumPolyPoints() const;
    const K_Vector2T<double>* GetPolyPoints() const;
    void GetPolyPoint(int32_t index, K_Vector2T<double>* point) const;

    // *point := x and y of corner `index`, true; false (nothing written) when the corner is
    // clipped or the index is outside 0-3.
    bool GetPoint(int32_t index, K_Vector2T<double>* point) const;
    // *edge := the visible part of edge `index` (a clipped end replaced by the edge's crossing),
    // true; false (nothing written) when both ends are clipped or the index is outside 0-3.
    bool GetEdge(int32_t index, std::pair<K_Vector2T<double>, K_Vector2T<double>>* edge) const;

    // Distance from *point to the nearest visible edge part, measured as K_TransformPoly2D does;
    // -1.0 when no edge is visible.
    double GetMinimumEdgeDistance(const K_Vector2T<double>* point) const;

    // Whether *point is inside the cached outline or within |tolerance| of it
    // (K_IsFloatPointInConcavePoly). False when every corner is clipped or the cache is empty:
    // call InitPolyPoints first.
    bool IsPointInside(const K_Vector2T<double>* point, double tolerance) const;

    // False only when all four corners are clipped.
    bool IsVisible() const;

private:
    // Storage from the host's tracked allocator; size and capacity count points.
    struct PointCache {
        K_Vector2T<double>* data;
        int32_t size;
        int32_t capacity;
    };

    K_Vector3T<double> points[4];
    // Entry i: where edge i crosses the near plane, carried along with the corners.
    K_Vector3T<double> clipPoints[4];
    // Entry i: corner i lay behind the near plane at the last clipping.
    bool clipped[4];
    mutable PointCache polyPoints;
    mutable bool polyPointsInit;
};

#endif  // __cplusplus
