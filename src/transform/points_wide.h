// AVX2 variants of the point loops. Each maps whole groups of four from the start of the array
// and returns how many elements it mapped (a multiple of four); K::ChosenPointLoop maps the rest.
// Reached only through K::ChosenPointLoop, which calls them when K::UseAvx2() is true.
#pragma once

#include <cstdint>

#include "K/matrix.h"
#include "K/records.h"

namespace K {

int32_t TransformFloatPointsWide(const K_Matrix3& matrix, int32_t count,
                                 K_Vector2T<double>* points);
int32_t Transform3DPointsWide(const K_Matrix4& matrix, int32_t count, K_Vector3T<double>* points);
int32_t TransformVector4Wide(const K_Matrix4& matrix, int32_t count, K_Vector4T<double>* vectors);

// The matrix classes' unchecked divides: every point divided, w := 1, whatever w' is.
int32_t DivideVector4Wide(const K_Matrix4& matrix, int32_t count, K_Vector4T<double>* vectors);
int32_t DivideVector3Wide(const K_Matrix3& matrix, int32_t count, K_Vector3T<double>* points);

}  // namespace K
