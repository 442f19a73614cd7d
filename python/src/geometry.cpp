// Polygons and planes: signed area, point in polygon for many points, convex hull, convexity,
// polygon and segment clipping, distances, planes and rays.
#include <cstring>
#include <vector>

#include "common.h"

namespace kgeom {
namespace {

// Narrows the row count to the int32_t that the K_ routines take. A polygon with more than
// INT32_MAX rows raises ValueError instead of wrapping to a negative count.
int32_t VertexCount(const DoubleArray& polygon) {
    if (Rows(polygon) > INT32_MAX) throw py::value_error("polygon has more than 2^31 - 1 vertices");
    return static_cast<int32_t>(Rows(polygon));
}

// The cast reads each row of two doubles as one K_Vector2d, so it needs the rows packed back to
// back in `p`'s buffer. `p` keeps that buffer alive until the function returns.
double SignedArea(py::handle polygon) {
    const DoubleArray p = PointRowsView(polygon, {2}, "polygon");
    const auto* points = reinterpret_cast<const K_Vector2d*>(p.data());
    const int32_t count = VertexCount(p);
    // The GIL is released only after the view and the count are built, which is all the
    // Python-object work. The area call itself reads only the raw vertex buffer.
    py::gil_scoped_release release;
    return K_SignedPolygonArea2D(points, count);
}

// The polygon view and its vertex count are built once, outside the per-point lambda, so every
// point is tested against the same vertex buffer.
py::object PointsInPolygon(py::handle points, py::handle polygon, double tolerance) {
    const DoubleArray p = PointRowsView(polygon, {2}, "polygon");
    const auto* vertices = reinterpret_cast<const K_Vector2d*>(p.data());
    const int32_t count = VertexCount(p);
    // The lambda captures `vertices`, `count` and `tolerance` by reference. They stay valid
    // because `p` and the arguments outlive the PerPoint call.
    return PerPoint<bool>(points, [&](const K_Vector2d& point) {
        // Starts at 0, so a point reads as outside unless the call sets the flag.
        unsigned char inside = 0;
        K_IsFloatPointInConcavePoly(&point, vertices, count, tolerance, &inside);
        return inside != 0;
    });
}

// `Point` is the vector type whose size matches the row width (2, 3 or 4 doubles). The buffer is
// read as Rows(points) such vectors, and the hull is written back as rows of the same width.
template <class Point>
DoubleArray HullOf(const DoubleArray& points) {
    const auto* first = reinterpret_cast<const Point*>(points.data());
    std::vector<Point> hull;
    {
        // Only the hull computation runs without the GIL. `points` is owned by the caller and
        // `hull` is local, so neither is touched by Python meanwhile.
        py::gil_scoped_release release;
        K_ComputeConvexHull(first, first + Rows(points), hull);
    }
    // The result has as many rows as the hull has vertices and the input's column count. For
    // example, ten (10, 3) points whose hull keeps five of them give a (5, 3) array.
    DoubleArray out({static_cast<py::ssize_t>(hull.size()), Columns(points)});
    // The copy is skipped for an empty hull because hull.data() may then be null, and memcpy with
    // a null pointer is undefined even for zero bytes. The result is then shape (0, k).
    if (!hull.empty()) std::memcpy(out.mutable_data(), hull.data(), hull.size() * sizeof(Point));
    return out;
}

DoubleArray ConvexHull(py::handle input) {
    const DoubleArray points = PointRowsView(input, {2, 3, 4}, "points");
    // The widths listed to PointRowsView are 2, 3 and 4, so `default` stands for the 4-column
    // case.
    switch (Columns(points)) {
        case 2:
            return HullOf<K_Vector2d>(points);
        case 3:
            return HullOf<K_Vector3d>(points);
        default:
            return HullOf<K_Vector4d>(points);
    }
}

template <class Point>
bool ConvexOf(const DoubleArray& polygon) {
    const auto* first = reinterpret_cast<const Point*>(polygon.data());
    // The rows are copied into a std::vector of the matching vector type while the GIL is still
    // held, because K_IsConvex takes an iterator range.
    const std::vector<Point> points(first, first + Rows(polygon));
    py::gil_scoped_release release;
    return K_IsConvex(points.cbegin(), points.cend());
}

bool IsConvex(py::handle input) {
    const DoubleArray polygon = PointRowsView(input, {2, 3, 4}, "polygon");
    switch (Columns(polygon)) {
        case 2:
            return ConvexOf<K_Vector2d>(polygon);
        case 3:
            return ConvexOf<K_Vector3d>(polygon);
        default:
            return ConvexOf<K_Vector4d>(polygon);
    }
}

// (n, 2) or (n, 4) rows as the (x, y, z, w) vertices the clipper takes; z = 0 and w = 1 for 2D.
std::vector<K_Vector4d> Vertices4(const DoubleArray& rows) {
    std::vector<K_Vector4d> vertices(static_cast<size_t>(Rows(rows)));
    const double* r = rows.data();
    const py::ssize_t k = Columns(rows);
    // `r` steps by `k` doubles per row, so the same loop reads 2-wide and 4-wide rows. For
    // example, row (3, 5) becomes the vertex (3, 5, 0, 1).
    for (size_t i = 0; i < vertices.size(); ++i, r += k)
        vertices[i] = k == 4 ? K_Vector4d{r[0], r[1], r[2], r[3]} : K_Vector4d{r[0], r[1], 0, 1};
    return vertices;
}

DoubleArray ClipPolygon(py::handle subjectInput, py::handle clipInput) {
    const DoubleArray subjectRows = PointRowsView(subjectInput, {2, 4}, "subject");
    const DoubleArray clipRows = PointRowsView(clipInput, {2, 4}, "clip");
    // Both inputs are widened to 4D vectors so the clipper sees one vertex type. Subject and clip
    // may have different widths.
    const std::vector<K_Vector4d> subject = Vertices4(subjectRows), clip = Vertices4(clipRows);
    std::vector<K_Vector4d> result;
    {
        py::gil_scoped_release release;
        // The clip polygon is passed first and the subject second.
        K_PolyPolyClip2D(&clip, &subject, &result);
    }
    // The output takes the subject's width, not the clip's. For k = 2, only x and y of each 4D
    // result vertex are kept, and z and w are dropped.
    const py::ssize_t k = Columns(subjectRows);
    DoubleArray out({static_cast<py::ssize_t>(result.size()), k});
    double* o = out.mutable_data();
    for (const K_Vector4d& v : result) {
        // Copying through a local array of four doubles makes the first k doubles x, y, z, w in
        // that order, without relying on K_Vector4d's memory layout.
        const double row[4] = {v.x, v.y, v.z, v.w};
        std::memcpy(o, row, static_cast<size_t>(k) * sizeof(double));
        o += k;
    }
    return out;
}

py::object ClipSegment(py::handle rectInput, py::handle p0Input, py::handle p1Input) {
    const DoubleArray rect = Point(rectInput, 4, "rect");
    const DoubleArray a = Point(p0Input, 2, "p0"), b = Point(p1Input, 2, "p1");
    // The endpoints go into writable locals because the clipped endpoints are read back from `p0`
    // and `p1` after the call.
    double p0[2] = {a.data()[0], a.data()[1]}, p1[2] = {b.data()[0], b.data()[1]};
    unsigned char visible = 0;
    K_ClipLine2Rect(rect.data(), p0, p1, &visible);
    if (visible == 0) return py::none();
    return py::make_tuple(py::make_tuple(p0[0], p0[1]), py::make_tuple(p1[0], p1[1]));
}

py::tuple DistanceToLine(py::handle pointInput, py::handle aInput, py::handle bInput) {
    const DoubleArray point = Point(pointInput, 2, "point");
    const DoubleArray a = Point(aInput, 2, "a"), b = Point(bInput, 2, "b");
    unsigned char alongside = 0;
    double distance = 0;
    // The two out-parameters start at 0 and false before the call fills them.
    K_PerpDistTo2DLine(point.data(), a.data(), b.data(), &alongside, &distance);
    return py::make_tuple(distance, alongside != 0);
}

py::tuple PlaneOf(py::handle input) {
    const DoubleArray points = PointRowsView(input, {3}, "points");
    K_PlaneEq plane;
    K_Vector3d centroid;
    // The point count goes through VertexCount, so more than INT32_MAX points raise ValueError
    // before the plane is computed.
    K_GetPlaneEquation(reinterpret_cast<const K_Vector3d*>(points.data()), VertexCount(points),
                       &plane, &centroid);
    return py::make_tuple(py::make_tuple(plane.a, plane.b, plane.c, plane.d),
                          py::make_tuple(centroid.x, centroid.y, centroid.z));
}

py::object RayHit(py::handle planeInput, py::handle originInput, py::handle directionInput,
                  bool forwardOnly) {
    const DoubleArray plane = Point(planeInput, 4, "plane");
    const DoubleArray origin = Point(originInput, 3, "origin");
    const DoubleArray direction = Point(directionInput, 3, "direction");
    K_PlaneEq eq;
    std::memcpy(&eq, plane.data(), sizeof eq);
    // The ray is packed as eight doubles: the origin with w = 1, as a point, then the direction
    // with w = 0, as a vector.
    const double ray[8] = {origin.data()[0],    origin.data()[1],    origin.data()[2],    1,
                           direction.data()[0], direction.data()[1], direction.data()[2], 0};
    double where[3];
    unsigned char hit = 0;
    // `forwardOnly` is passed as 1 or 0. The hit point lands in `where` and is returned only when
    // `hit` is nonzero.
    K_RayIntersectPlane(&eq, forwardOnly ? 1 : 0, ray, where, nullptr, &hit);
    if (hit == 0) return py::none();
    return py::make_tuple(where[0], where[1], where[2]);
}

bool IsQuadEdgeOn(py::handle matrixInput, py::handle quadInput, double tolerance,
                  bool parallelView) {
    const K_Matrix4 matrix = Matrix4Of(matrixInput);
    // The quad is copied with its shape checked as (4, 3), so the call gets four x, y, z rows in
    // one contiguous block.
    const DoubleArray quad = DoublesCopy(quadInput, {4, 3}, "quad");
    unsigned char edgeOn = 0;
    // The 4x4 matrix is passed as a pointer to its first element, m[0][0].
    K_IsQuadEdgeOn(&matrix.m[0][0], quad.data(), tolerance, parallelView ? 1 : 0, &edgeOn);
    return edgeOn != 0;
}

}  // namespace

void DefineGeometry(py::module_& m) {
    using py::arg;
    m.def("signed_area", &SignedArea, arg("polygon"),
          "The signed area of an (n, 2) polygon: positive when it runs counter-clockwise with y\n"
          "up (clockwise on a y-down screen). Fewer than 3 vertices give 0.");
    m.def("points_in_polygon", &PointsInPolygon, arg("points"), arg("polygon"),
          arg("tolerance") = 0.0,
          "Whether each point lies inside the (m, 2) polygon (closed implicitly, any\n"
          "orientation) or on its outline, or with a tolerance within |tolerance| of it: a bool\n"
          "for one point of shape (2,), a bool array for (n, 2) points. A NaN point is never\n"
          "inside.");
    m.def("convex_hull", &ConvexHull, arg("points"),
          "The convex hull in the x-y plane of (n, 2), (n, 3) or (n, 4) points: counter-clockwise\n"
          "with y up from the lowest point, no collinear or repeated vertex, snapped to a grid\n"
          "of 2^29 steps across the points' box (up to 3 points come back as they are). Points\n"
          "with a NaN or infinite x or y are left out; z and w come from the input points.");
    m.def("is_convex", &IsConvex, arg("polygon"),
          "Whether the closed polygon turns the same way at every vertex (collinear and\n"
          "repeated points skipped; fewer than 3 points are convex).");
    m.def("clip_polygon", &ClipPolygon, arg("subject"), arg("clip"),
          "The part of the (n, 2) or (n, 4) subject inside the convex (m, 2) or (m, 4) clip\n"
          "polygon (Sutherland-Hodgman), with the subject's columns; z and w of new vertices\n"
          "are interpolated. An empty result has shape (0, k).");
    m.def("clip_segment", &ClipSegment, arg("rect"), arg("p0"), arg("p1"),
          "The segment p0-p1 clipped to the closed rectangle (left, top, right, bottom), as\n"
          "((x0, y0), (x1, y1)), or None when no part of it is visible.");
    m.def("distance_to_line", &DistanceToLine, arg("point"), arg("a"), arg("b"),
          "(distance, alongside): the distance from `point` to the line through a and b, and\n"
          "whether the point lies alongside the segment a-b.");
    m.def("plane_of", &PlaneOf, arg("points"),
          "((a, b, c, d), centroid) of the plane a·x + b·y + c·z + d = 0 of the (n, 3) points\n"
          "by Newell's method, the normal unit length unless it is shorter than 1e-12.");
    m.def("is_quad_edge_on", &IsQuadEdgeOn, arg("matrix"), arg("quad"), arg("tolerance"),
          arg("parallel_view") = false,
          "Whether the (4, 3) quad mapped through the 4x4 matrix is seen edge-on: the cosine\n"
          "between its plane's normal and the view direction (from the eye to its centroid, or\n"
          "(0, 0, 1) with parallel_view) lies strictly inside (-tolerance, tolerance).");
    m.def("ray_hit", &RayHit, arg("plane"), arg("origin"), arg("direction"),
          arg("forward_only") = true,
          "Where the ray meets the plane (a, b, c, d), as (x, y, z), or None: parallel rays,\n"
          "and with forward_only hits behind the origin, miss.");
}

}  // namespace kgeom
