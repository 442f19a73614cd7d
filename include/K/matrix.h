// 3x3 and 4x4 matrices.
//
// Convention, for every matrix and transform of the library: a point is a row vector on the left
// of the matrix, p' = p·M. A 2D point (x, y) is taken as (x, y, 1):
//
//                              | m00 m01 m02 |
//   (x', y', w') = (x, y, 1) · | m10 m11 m12 |
//                              | m20 m21 m22 |
//
//   x' = x·m00 + y·m10 + m20,   y' = x·m01 + y·m11 + m21,   w' = x·m02 + y·m12 + m22
//
// Row 0 is the image of the x axis, row 1 of the y axis, row 2 the translation; column 2 is the
// projective column (0, 0, 1 in an affine matrix). Storage is row-major: m[r][c].
// The transform that applies A first and B after it is A·B, so appending T to M gives M·T.
// Example: translating by (5, 0) and then scaling by 2 maps (1, 1) to (12, 2).
//
// A 3D point (x, y, z) is (x, y, z, 1)·M with the translation in row 3.
// All arithmetic is IEEE double with each product and sum rounded on its own; results are
// reproducible bit for bit. 3x3 builders take degrees, 4x4 operations radians.
#pragma once

#include <stdint.h>

#ifndef __cplusplus
#include <assert.h>  // static_assert
#endif

#include "K/export.h"
#include "K/frame.h"
#include "K/records.h"

typedef struct K_Matrix3 {
    double m[3][3];
} K_Matrix3;

typedef struct K_Matrix4 {
    double m[4][4];
} K_Matrix4;

static_assert(sizeof(K_Matrix3) == 72, "K_Matrix3 is nine doubles and nothing else");
static_assert(sizeof(K_Matrix4) == 128, "K_Matrix4 is sixteen doubles and nothing else");

// Type codes of K_GetMatrixType.
#define K_MatrixTypeIdentity 0
#define K_MatrixTypeTranslate 1
#define K_MatrixTypeScale 2
#define K_MatrixTypeScaleTranslate 3
#define K_MatrixTypeAffine 4  // rotation or skew present
#define K_MatrixTypePerspective 5

// None of these functions checks its pointers; all return 0 unless stated.

// matrix := identity.
K_API int32_t K_SetIdentityMatrix(K_Matrix3* matrix);

// b := b·a, formed in a temporary: a and b may be the same record.
K_API int32_t K_ConcatMatrix(const K_Matrix3* a, K_Matrix3* b);

// result := inverse of matrix by Gauss-Jordan elimination with partial pivoting (ties go to the
// later row). Returns K_ErrCannotInvert, without a report, when a pivot's magnitude is below
// 1e-20; then stores 1 in *singular (if given) and leaves intermediate values in result, not an
// inverse. matrix and result may be the same record.
K_API int32_t K_InverseMatrixQuiet(const K_Matrix3* matrix, K_Matrix3* result,
                                   unsigned char* singular);

// As K_InverseMatrixQuiet, and a singular matrix is reported ("unable to invert matrix.").
K_API int32_t K_InverseMatrix(const K_Matrix3* matrix, K_Matrix3* result);

// *type := one of the K_MatrixType codes, by exact comparisons (a NaN element differs from
// everything).
K_API int32_t K_GetMatrixType(const K_Matrix3* matrix, int32_t* type);

// *equal := 1 when all nine elements compare equal as doubles (+0 == -0, NaN != NaN), else 0.
K_API int32_t K_EqualMatrix(const K_Matrix3* a, const K_Matrix3* b, unsigned char* equal);

// Appends a rotation by `degrees` about (cx, cy). Angles that are 0 modulo 360 leave the matrix
// untouched. A positive angle turns the x axis toward the y axis.
K_API int32_t K_RotateMatrix(K_Matrix3* matrix, double degrees, double cx, double cy);

// Appends a scale about (cx, cy); sx = sy = 1 leaves the matrix untouched.
K_API int32_t K_ScaleMatrix(K_Matrix3* matrix, double sx, double sy, double cx, double cy);

// Appends a translation (always, even by zero).
K_API int32_t K_TranslateMatrix(K_Matrix3* matrix, double tx, double ty);

// Embeds the 2D transform in 3D: the 2x2 part and the translation carry over, z is kept, the
// projective column of m3 is dropped.
K_API int32_t K_Matrix3ToMatrix4(const K_Matrix3* m3, K_Matrix4* m4);

// As K_Matrix3ToMatrix4, and when the first two columns of the 2x2 part are nearly equal in
// length (a similarity), that length becomes the z scale.
K_API int32_t K_Matrix3ToMatrix4Uniform(const K_Matrix3* m3, K_Matrix4* m4);

#ifdef __cplusplus
// False at the first element (in storage order) where |a - b| > epsilon; a NaN difference or
// epsilon never fails.
K_CPP_API bool K_EqualMatrixWithinEpsilon(const K_Matrix3& a, const K_Matrix3& b, double epsilon);
#endif

// ---------------------------------------------------------------------------------------------
// 4x4 matrices.
//
// Every 4x4 builder takes its numbers first and the matrix last, and appends its transform:
// matrix := matrix·T. Angles are radians. Products are summed over k = 0 to 3 in order.

// Returned by K_RotateMatrix4 for an axis of zero length, after its report. A plain code, not
// one of the K_Err codes.
#define K_RotateMatrix4ZeroAxis 3

// matrix := identity; matrix := all zeros.
K_API int32_t K_IdentityMatrix4(K_Matrix4* matrix);
K_API int32_t K_ZeroMatrix4(K_Matrix4* matrix);

// result := a·b (a applied first), formed in a temporary: result may be a or b. Note the
// operand order differs from K_ConcatMatrix.
K_API int32_t K_ConcatMatrix4(const K_Matrix4* a, const K_Matrix4* b, K_Matrix4* result);

// *determinant := expansion along row 0 of the 3x3 minors, each by the rule of Sarrus.
K_API int32_t K_GetMatrix4Determinant(const K_Matrix4* matrix, double* determinant);

// result := adjugate / determinant, each element divided by the determinant. When
// |determinant| < 1e-16 returns K_ErrCannotInvert without a report, stores 1 in *singular (if
// given) and leaves the undivided adjugate in result. matrix and result may be the same record.
// A NaN determinant is not singular: NaN elements and 0 come back.
K_API int32_t K_InverseMatrix4Quiet(const K_Matrix4* matrix, K_Matrix4* result,
                                    unsigned char* singular);

// As K_InverseMatrix4Quiet, and a singular matrix is reported ("unable to invert matrix.").
K_API int32_t K_InverseMatrix4(const K_Matrix4* matrix, K_Matrix4* result);

// result := transpose; matrix and result may be the same record.
K_API int32_t K_TransposeMatrix4(const K_Matrix4* matrix, K_Matrix4* result);

// result := transpose of the inverse, the matrix that maps normals. A singular matrix is
// reported and returns K_ErrCannotInvert with the untransposed adjugate in result.
K_API int32_t K_CalcNormalMatrix4(const K_Matrix4* matrix, K_Matrix4* result);

// As K_CalcNormalMatrix4 without a report; a singular matrix leaves the transposed adjugate (the
// cofactor matrix, which still maps normals up to scale) and sets *singular (if given).
K_API int32_t K_CalcNormalMatrix4Quiet(const K_Matrix4* matrix, K_Matrix4* result,
                                       unsigned char* singular);

// Appends the right-handed rotation by `radians` about the axis (x, y, z) through the origin:
// about (0, 0, 1) by pi/2, (1, 0, 0) goes to (0, 1, 0). The axis need not be unit length. An
// axis shorter than 1e-12 is reported ("unable to build rotation matrix.") and returns
// K_RotateMatrix4ZeroAxis with the matrix unchanged.
K_API int32_t K_RotateMatrix4(double x, double y, double z, double radians, K_Matrix4* matrix);

// Appends Rz·Ry·Rx, the rotations about the fixed axes: a point is rotated about z, then y, then
// x. Each rotation turns about the image of its coordinate axis under the ones gathered before.
K_API int32_t K_RotateMatrix4XYZ(double ax, double ay, double az, K_Matrix4* matrix);

// `append` nonzero: K_RotateMatrix4XYZ. `append` 0: the matrix's own images of the coordinate
// axes are the axes, so a pure rotation Q becomes Rz·Ry·Rx·Q (a translation in Q is rotated
// too). Returns the first nonzero code met.
K_API int32_t K_RotateMatrix4XYZPlus(double ax, double ay, double az, unsigned char append,
                                     K_Matrix4* matrix);

// Append a scale about the origin (always, even by 1) and a translation.
K_API int32_t K_ScaleMatrix4(double sx, double sy, double sz, K_Matrix4* matrix);
K_API int32_t K_TranslateMatrix4(double tx, double ty, double tz, K_Matrix4* matrix);

// matrix := change of basis with a, b, c as its first three columns, so p maps to
// (p·a, p·b, p·c). The w components are ignored.
K_API int32_t K_SetMatrix4CoB(const K_Vector4d* a, const K_Vector4d* b, const K_Vector4d* c,
                              K_Matrix4* matrix);

// *equal := 1 when all sixteen elements compare equal as doubles (+0 == -0, NaN != NaN), else 0.
K_API int32_t K_EqualMatrix4(const K_Matrix4* a, const K_Matrix4* b, unsigned char* equal);

#ifdef __cplusplus
// False at the first element (in storage order) where |a - b| > epsilon; a NaN difference or
// epsilon never fails, as in the 3x3 overload.
K_CPP_API bool K_EqualMatrixWithinEpsilon(const K_Matrix4& a, const K_Matrix4& b, double epsilon);
#endif
