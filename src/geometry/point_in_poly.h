// The point-in-polygon scan, for the library's own callers: a direct call, not through the
// exported (and so interposable) instances.
#pragma once

#include <cstdint>

#include "K/records.h"

namespace K {

// The steps of K_IsFloatPointInConcavePoly for K_Vector2f and K_Vector2d: the same answer and
// code.
int32_t IsPointInPolygon(const K_Vector2f& point, const K_Vector2f* poly, int32_t count,
                         double tolerance, unsigned char* inside);
int32_t IsPointInPolygon(const K_Vector2d& point, const K_Vector2d* poly, int32_t count,
                         double tolerance, unsigned char* inside);

}  // namespace K
