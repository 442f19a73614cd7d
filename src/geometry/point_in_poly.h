// The point-in-polygon scan, for the library's own callers: a direct call, not through the
// exported (and so interposable) instances.
#pragma once

#include <cstdint>

#include "K/records.h"

namespace K {

// The steps of K_IsFloatPointInConcavePoly for T = K_Vector2f and K_Vector2d: the same answer
// and code.
template <class T>
int32_t IsPointInPolygon(const T& point, const T* poly, int32_t count, double tolerance,
                         unsigned char* inside);

}  // namespace K
