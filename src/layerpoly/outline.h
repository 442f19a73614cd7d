// Queries shared by the 2D and 3D layer outlines.
#pragma once

#include <cstdint>

#include "K/records.h"
#include "frame/typed_face.h"
#include "geometry/point_in_poly.h"

namespace K {

// A layer has four corners; edge i runs from corner i to the next one, corner 3 joining corner 0.
inline constexpr int32_t kCorners = 4;

inline bool IsCorner(int32_t index) {
    return index >= 0 && index < kCorners;
}

inline int32_t NextCorner(int32_t index) {
    return (index + 1) % kCorners;
}

// Distance from the point to the segment a-b as the outlines measure it: to the line through
// a and b where the point lies alongside the segment, else to the nearer end. Throws a nonzero
// code of the distance function.
double EdgeDistance(const K_Vector2d& point, const K_Vector2d& a, const K_Vector2d& b);

// Keeps the smallest distance seen; best starts at -1.0, "none yet".
inline void KeepNearest(double& best, double d) {
    if (best < 0.0 || best > d) best = d;
}

// Whether the point is inside the outline of `count` points or within |tolerance| of it. Throws
// the nonzero code of the point-in-polygon test. Inline: a host hit-tests on every mouse move.
inline bool IsInsideOutline(const K_Vector2d& point, const K_Vector2d* outline, int32_t count,
                            double tolerance) {
    unsigned char inside = 0;
    ThrowIfError(IsPointInPolygon(point, outline, count, tolerance, &inside));
    return inside != 0;
}

}  // namespace K
