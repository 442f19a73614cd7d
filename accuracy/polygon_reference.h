// Exact references for the signed area and polygon clipping.
#pragma once

#include <vector>

#include "K/records.h"
#include "mp.h"

namespace accuracy {

using Polygon = std::vector<K_Vector4T<double>>;

// A vertex of the exact clipping: its position, and whether it is a crossing.
struct ExactVertex {
    Mp x, y;
    bool crossing;
};
using ExactPolygon = std::vector<ExactVertex>;

// The signed area by the shoelace formula, exact, and the sum of the magnitudes of the fan terms
// K adds (the scale of an area that cancels).
void AreaMp(const std::vector<K_Vector2d>& p, Mp* area, Mp* scale);

// Sutherland-Hodgman clipping at 256 bits with K's decisions (inside: L < -1e-6, the clip
// polygon reversed unless its centroid is inside its first edge): every crossing is the exact
// meeting point of the exact edges. False when a crossing has nearly parallel lines (|det| below
// 1e-12), where the clipping leaves a meaningless point.
bool ClipMp(const Polygon& clip, const Polygon& subject, ExactPolygon* result);

}  // namespace accuracy
