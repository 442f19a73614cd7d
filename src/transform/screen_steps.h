// The steps of K_TransformPoint3DtoScreen, taken inline: eye.TransformPointAndDivide, the near
// plane, screen·(final widened) and its TransformPointAndDivide, in a baseline and an AVX2 form
// that give the same bits. Both return false, *out untouched, for an eye point behind the near
// plane, and report and throw as TransformPointAndDivide does when either w' is in the zero band.
#pragma once

#include "K/matrix.h"

namespace K {

bool PointToScreen(const K_Matrix4& eye, const K_Matrix4& screen, const K_Matrix3& finalMatrix,
                   double x, double y, double z, K_Vector3T<double>* out);

// Reached only through K::ChosenForm, which calls it when K::UseAvx2() is true.
bool PointToScreenWide(const K_Matrix4& eye, const K_Matrix4& screen, const K_Matrix3& finalMatrix,
                       double x, double y, double z, K_Vector3T<double>* out);

// Both divides are K_Matrix4::TransformPointAndDivide of a 3D point: its report, its throw.
[[noreturn]] void ThrowScreenWZero();

}  // namespace K
