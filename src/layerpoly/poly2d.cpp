/*
 * Implements the 2D layer outline: four corners are set one by one, mapped through a 3x3 matrix,
 * then read as points, edges, distances and hit tests. A collapsing matrix only clears the
 * visibility flag and leaves the corners as they were. Hit tests answer false while invisible, but
 * edge and distance queries still read the stored corners.
 */
#include "K/layerpoly.h"
#include "K/transform.h"
#include "frame/typed_face.h"
#include "layerpoly/outline.h"
#include "scalar/zero_band.h"

// The virtual table pointer, four corners and the flag: the layout hosts were built against.
static_assert(sizeof(K_TransformPoly2D) == 8 + 4 * sizeof(K_Vector2T<double>) + 8,
              "K_TransformPoly2D is the table pointer, four corners and visible");

namespace {

using K::IsCorner;
using K::kCorners;
using K::NextCorner;

// A row whose squared length is zero maps the layer onto a line or a point.
bool Collapses(const K_Matrix3& m) {
    const double r0 = (m.m[0][0] * m.m[0][0] + m.m[0][1] * m.m[0][1]) + m.m[0][2] * m.m[0][2];
    const double r1 = (m.m[1][1] * m.m[1][1] + m.m[1][0] * m.m[1][0]) + m.m[1][2] * m.m[1][2];
    // Only the first two rows are checked, so a zero third row does not count as collapsing.
    return K::IsInsideZeroBand(r0) || K::IsInsideZeroBand(r1);
}

}  // namespace

K_TransformPoly2D::K_TransformPoly2D() : points{}, visible(true) {}

K_TransformPoly2D::K_TransformPoly2D(const K_TransformPoly2D& other) = default;

K_TransformPoly2D& K_TransformPoly2D::operator=(const K_TransformPoly2D& other) = default;

K_TransformPoly2D::~K_TransformPoly2D() = default;

void K_TransformPoly2D::SetLayerPoint(int32_t index, const K_Vector2T<double>& point) {
    if (IsCorner(index)) points[index] = point;
}

void K_TransformPoly2D::TransformPoints(const K_Matrix3& matrix) {
    // The corners keep their earlier values here, so the next non-collapsing matrix maps the
    // corners from before this call.
    if (Collapses(matrix)) {
        visible = false;
        return;
    }
    visible = true;
    K::ThrowIfError(K_TransformFloatPoints(&matrix, kCorners, points));
}

bool K_TransformPoly2D::IsVisible() const {
    return visible;
}

int32_t K_TransformPoly2D::NumPolyPoints() const {
    return kCorners;
}

void K_TransformPoly2D::InitPolyPoints() const {}

const K_Vector2T<double>* K_TransformPoly2D::GetPolyPoints() const {
    return points;
}

void K_TransformPoly2D::GetPolyPoint(int32_t index, K_Vector2T<double>* point) const {
    // An index outside 0 to 3 leaves *point unchanged and reports nothing, unlike GetPoint, which
    // returns false.
    if (IsCorner(index)) *point = points[index];
}

bool K_TransformPoly2D::GetPoint(int32_t index, K_Vector2T<double>* point) const {
    if (!IsCorner(index)) return false;
    *point = points[index];
    return true;
}

bool K_TransformPoly2D::GetEdge(int32_t index,
                                std::pair<K_Vector2T<double>, K_Vector2T<double>>* edge) const {
    if (!IsCorner(index)) return false;
    edge->first = points[index];
    edge->second = points[NextCorner(index)];
    return true;
}

double K_TransformPoly2D::GetMinimumEdgeDistance(const K_Vector2T<double>* point) const {
    double best = -1.0;
    for (int32_t i = 0; i < kCorners; ++i) {
        // Edge 3 closes from corner 3 back to corner 0; best takes the first edge's distance, then
        // keeps the smaller.
        K::KeepNearest(best, K::EdgeDistance(*point, points[i], points[NextCorner(i)]));
    }
    return best;
}

bool K_TransformPoly2D::IsPointInside(const K_Vector2T<double>* point, double tolerance) const {
    if (!visible) return false;
    return K::IsInsideOutline(*point, points, kCorners, tolerance);
}
