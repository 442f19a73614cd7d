/*
 * Gives the distance from a point to a layer edge: the perpendicular distance from
 * K_PerpDistTo2DLine when that call flags the point as alongside the segment, otherwise the
 * straight-line distance to whichever endpoint is nearer.
 */
#include "layerpoly/outline.h"

#include <algorithm>
#include <cmath>

#include "K/geometry.h"
#include "frame/typed_face.h"

namespace K {

namespace {

double Distance(const K_Vector2d& p, const K_Vector2d& q) {
    const double dx = p.x - q.x;
    const double dy = p.y - q.y;
    return std::sqrt(dx * dx + dy * dy);
}

const double* Coordinates(const K_Vector2d& p) {
    return reinterpret_cast<const double*>(&p);
}

}  // namespace

double EdgeDistance(const K_Vector2d& point, const K_Vector2d& a, const K_Vector2d& b) {
    unsigned char alongside = 0;
    double distance = 0.0;
    ThrowIfError(K_PerpDistTo2DLine(Coordinates(point), Coordinates(a), Coordinates(b), &alongside,
                                    &distance));
    if (alongside != 0) return distance;
    return std::min(Distance(point, a), Distance(point, b));
}

}  // namespace K
