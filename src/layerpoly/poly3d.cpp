#include <algorithm>

#include "K/geometry.h"
#include "K/layerpoly.h"
#include "K/transform.h"
#include "frame/typed_face.h"
#include "host/host.h"
#include "layerpoly/outline.h"
#include "scalar/zero_band.h"
#include "transform/near_plane.h"

// With 4-byte pointers (WebAssembly) the table pointer still takes 8 bytes before the doubles,
// the cache (a pointer and two counts) 12, and the flags share the cache's alignment.
static_assert(sizeof(K_TransformPoly3D) == (sizeof(void*) == 8
                                                ? 8 + 8 * sizeof(K_Vector3T<double>) + 8 + 8 + 8 + 8
                                                : 8 + 8 * sizeof(K_Vector3T<double>) + 4 + 12 + 8),
              "K_TransformPoly3D is the table pointer, corners, crossings, flags, cache, valid");

namespace {

using K::IsCorner;
using K::kCorners;
using K::NextCorner;

// The outline has at most 6 points (4 corners, one of them replaced by two crossings twice
// over); room for 8 is what the cache reserves once and then keeps.
constexpr int32_t kCacheRoom = 8;

double SquaredRowLength(const K_Matrix4& m, int row) {
    const double* r = m.m[row];
    return ((r[0] * r[0] + r[1] * r[1]) + r[2] * r[2]) + r[3] * r[3];
}

// A zero first or second row maps the layer onto a line or a point.
bool Collapses(const K_Matrix4& m) {
    return K::IsInsideZeroBand(SquaredRowLength(m, 0)) ||
           K::IsInsideZeroBand(SquaredRowLength(m, 1));
}

K_Vector2T<double>* AllocatePoints(int32_t count) {
    return static_cast<K_Vector2T<double>*>(
        K::host::TrackedNew(static_cast<size_t>(count) * sizeof(K_Vector2T<double>)));
}

void FreePoints(K_Vector2T<double>* points) {
    if (points != nullptr) K::host::TrackedDelete(points);
}

bool AllClipped(const bool* clipped) {
    return std::all_of(clipped, clipped + kCorners, [](bool c) { return c; });
}

const double* Coordinates(const K_Vector3T<double>& p) {
    return reinterpret_cast<const double*>(&p);
}

}  // namespace

K_TransformPoly3D::K_TransformPoly3D()
    : points{},
      clipPoints{},
      clipped{false, false, false, false},
      polyPoints{nullptr, 0, 0},
      polyPointsInit(false) {}

K_TransformPoly3D::K_TransformPoly3D(const K_TransformPoly3D& other)
    : polyPoints{nullptr, 0, 0}, polyPointsInit(other.polyPointsInit) {
    // A throw here runs no destructor, and nothing has been allocated before it.
    if (other.polyPoints.size > 0) {
        const int32_t room = std::max(kCacheRoom, other.polyPoints.size);
        polyPoints.data = AllocatePoints(room);
        polyPoints.capacity = room;
        std::copy_n(other.polyPoints.data, other.polyPoints.size, polyPoints.data);
        polyPoints.size = other.polyPoints.size;
    }
    std::copy_n(other.points, kCorners, points);
    std::copy_n(other.clipPoints, kCorners, clipPoints);
    std::copy_n(other.clipped, kCorners, clipped);
}

K_TransformPoly3D& K_TransformPoly3D::operator=(const K_TransformPoly3D& other) {
    if (this == &other) return *this;
    // The only step that can fail comes first, so a failure leaves the object as it was.
    if (other.polyPoints.size > polyPoints.capacity) {
        const int32_t room = std::max(kCacheRoom, other.polyPoints.size);
        K_Vector2T<double>* fresh = AllocatePoints(room);
        FreePoints(polyPoints.data);
        polyPoints.data = fresh;
        polyPoints.capacity = room;
    }
    if (other.polyPoints.size > 0) {
        std::copy_n(other.polyPoints.data, other.polyPoints.size, polyPoints.data);
    }
    polyPoints.size = other.polyPoints.size;
    polyPointsInit = other.polyPointsInit;
    std::copy_n(other.points, kCorners, points);
    std::copy_n(other.clipPoints, kCorners, clipPoints);
    std::copy_n(other.clipped, kCorners, clipped);
    return *this;
}

K_TransformPoly3D::~K_TransformPoly3D() {
    FreePoints(polyPoints.data);
}

void K_TransformPoly3D::SetLayerPoint(int32_t index, const K_Vector2T<double>& point) {
    if (IsCorner(index)) points[index] = K_Vector3T<double>(point.x, point.y, 0.0);
}

void K_TransformPoly3D::TransformPointsToEye(const K_Matrix4& matrix) {
    if (Collapses(matrix)) {
        std::fill_n(clipped, kCorners, false);
        return;
    }
    K::ThrowIfError(K_Transform3DFloatPoints(&matrix, kCorners, points));
}

void K_TransformPoly3D::TransformPointsToScreen(const K_Matrix4& matrix) {
    if (Collapses(matrix)) {
        std::fill_n(clipped, kCorners, false);
        return;
    }
    for (int32_t i = 0; i < kCorners; ++i)
        ClipEdgeToScreen(i);
    K::ThrowIfError(K_Transform3DFloatPoints(&matrix, kCorners, points));
    K::ThrowIfError(K_Transform3DFloatPoints(&matrix, kCorners, clipPoints));
    InvalidatePolyPoints();
}

void K_TransformPoly3D::ClipEdgeToScreen(int32_t index) {
    if (!IsCorner(index)) return;
    const int32_t next = NextCorner(index);
    clipPoints[index] = K_Vector3T<double>(0.0, 0.0, 0.0);
    unsigned char startBehind = 0;
    unsigned char endBehind = 0;
    K::ClipToNearPlane(Coordinates(points[index]), Coordinates(points[next]), &startBehind,
                       &endBehind, reinterpret_cast<double*>(&clipPoints[index]));
    clipped[index] = startBehind != 0;
    clipped[next] = endBehind != 0;
}

void K_TransformPoly3D::InitPolyPoints() const {
    if (polyPointsInit) return;
    if (polyPoints.capacity < kCacheRoom) {
        // Only an invalid cache gets here, and it is always empty: nothing to carry over.
        K_Vector2T<double>* fresh = AllocatePoints(kCacheRoom);
        FreePoints(polyPoints.data);
        polyPoints.data = fresh;
        polyPoints.capacity = kCacheRoom;
    }
    // An edge adds two points only when it runs from a visible corner to a clipped one, which
    // happens at most twice around four corners: at most 6 points, within the room reserved.
    for (int32_t i = 0; i < kCorners; ++i) {
        std::pair<K_Vector2T<double>, K_Vector2T<double>> edge;
        if (!GetEdge(i, &edge)) continue;
        polyPoints.data[polyPoints.size++] = edge.first;
        if (clipped[NextCorner(i)]) polyPoints.data[polyPoints.size++] = edge.second;
    }
    polyPointsInit = true;
}

void K_TransformPoly3D::InvalidatePolyPoints() {
    polyPoints.size = 0;
    polyPointsInit = false;
}

bool K_TransformPoly3D::PolyPointsInit() {
    return polyPointsInit;
}

int32_t K_TransformPoly3D::NumPolyPoints() const {
    return polyPoints.size;
}

const K_Vector2T<double>* K_TransformPoly3D::GetPolyPoints() const {
    return polyPoints.data;
}

void K_TransformPoly3D::GetPolyPoint(int32_t index, K_Vector2T<double>* point) const {
    if (index >= 0 && index < polyPoints.size) *point = polyPoints.data[index];
}

bool K_TransformPoly3D::GetPoint(int32_t index, K_Vector2T<double>* point) const {
    if (!IsCorner(index) || clipped[index]) return false;
    *point = K_Vector2T<double>(points[index].x, points[index].y);
    return true;
}

bool K_TransformPoly3D::GetEdge(int32_t index,
                                std::pair<K_Vector2T<double>, K_Vector2T<double>>* edge) const {
    if (!IsCorner(index)) return false;
    const int32_t next = NextCorner(index);
    if (clipped[index] && clipped[next]) return false;
    K_Vector3T<double> a = points[index];
    K_Vector3T<double> b = points[next];
    if (clipped[index]) {
        a = clipPoints[index];
    } else if (clipped[next]) {
        b = clipPoints[index];
    }
    edge->first = K_Vector2T<double>(a.x, a.y);
    edge->second = K_Vector2T<double>(b.x, b.y);
    return true;
}

double K_TransformPoly3D::GetMinimumEdgeDistance(const K_Vector2T<double>* point) const {
    double best = -1.0;
    for (int32_t i = 0; i < kCorners; ++i) {
        std::pair<K_Vector2T<double>, K_Vector2T<double>> edge;
        if (GetEdge(i, &edge))
            K::KeepNearest(best, K::EdgeDistance(*point, edge.first, edge.second));
    }
    return best;
}

bool K_TransformPoly3D::IsPointInside(const K_Vector2T<double>* point, double tolerance) const {
    if (AllClipped(clipped)) return false;
    if (polyPoints.size == 0) return false;
    return K::IsInsideOutline(*point, polyPoints.data, polyPoints.size, tolerance);
}

bool K_TransformPoly3D::IsVisible() const {
    return !AllClipped(clipped);
}
