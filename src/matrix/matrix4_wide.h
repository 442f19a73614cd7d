// AVX2 variants of the 4x4 product, determinant and inverse. They give the bits of the scalar
// code in src/matrix/matrix4.cpp and are reached only through K::ChosenForm.
#pragma once

#include <cstdint>

#include "K/matrix.h"

namespace K {

void ConcatMatrix4Wide(const K_Matrix4& a, const K_Matrix4& b, K_Matrix4* result);

// K_GetMatrix4Determinant: the determinant, expanded along row 0, into *det; returns 0.
int32_t GetMatrix4DeterminantWide(const K_Matrix4* matrix, double* det);

// The adjugate divided by the determinant into *result, or, when |determinant| < singularBound,
// the adjugate itself; returns whether it divided.
bool InverseMatrix4Wide(const K_Matrix4& matrix, double singularBound, K_Matrix4* result);

}  // namespace K
