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

#include <stddef.h>
#include <stdint.h>

#ifndef __cplusplus
#include <assert.h>  // static_assert
#endif

#include "K/export.h"
#include "K/frame.h"
#include "K/records.h"

#ifdef __cplusplus
#include <type_traits>
#include <utility>

struct K_Matrix4;
struct K_Matrix4Decomp;
#endif

// The records are rows of doubles and nothing else. In C++ they are also the classes K_Matrix3
// and K_Matrix4: their members add no data, so a record is still copied as a plain value.
// Members that wrap a flat function call it with this in the matrix position and throw its
// nonzero code as `long`, after the report the function makes; the others never throw. Point
// members work in place and read a point whole before writing it.
//
// Checked homogeneous divides (TransformPointAndDivide and TransformPointsAndDivide): the full
// product is formed, and a w' strictly inside (-1e-12, 1e-12) is reported ("homogeneous point has
// W=0") and K_ErrHomogeneousWZero thrown, with that point and the ones after it untouched and the
// ones before it transformed. A NaN w' is not in the band: the point becomes NaN. The Fast forms
// do the same arithmetic without the test (a w' of 0 gives infinities or NaN), four points per
// step in the array forms, each point bit for bit the single-point form's result (where two NaNs
// meet in a product, which of them comes out is not fixed).
typedef struct K_Matrix3 {
    double m[3][3];

#ifdef __cplusplus
    // Elements unset, so that arrays of matrices cost nothing; K_Matrix3{} is all zeros.
    K_Matrix3() = default;
    // The identity when `identity` is true; elements unset when false.
    explicit K_Matrix3(bool identity);
    // From rows: K_Matrix3{{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}}}.
    K_Matrix3(const double (&rows)[3][3]) {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                m[r][c] = rows[r][c];
        }
    }
    // Copied as plain values.
    K_Matrix3(const K_Matrix3&) = default;
    K_Matrix3& operator=(const K_Matrix3&) = default;

    // Byte for byte: +0 and -0 differ, a NaN equals the same NaN. K_EqualMatrix compares values.
    K_CPP_API bool operator==(const K_Matrix3& other) const;
    K_CPP_API bool operator!=(const K_Matrix3& other) const;
    // this := this·other (other applied after this), as K_ConcatMatrix(other, this).
    K_CPP_API K_Matrix3& operator*=(const K_Matrix3& other);
    // Element by element in storage order.
    K_CPP_API K_Matrix3& operator+=(const K_Matrix3& other);
    K_CPP_API K_Matrix3& operator-=(const K_Matrix3& other);

    // this := adjugate (the transposed cofactors), so that M·adj(M) = det(M)·I.
    K_CPP_API void Adjoint();
    // this := m4 without row `row` and column `column`, the kept rows and columns in order. An
    // index outside 0 to 3 leaves this unchanged (there is no such row or column to drop).
    K_CPP_API void AssignFromByDroppingIndices(const K_Matrix4& m4, int32_t row, int32_t column);
    // Row 2 and column 2 dropped: the 2D homogeneous transform of a 3D one that leaves z alone.
    K_CPP_API void AssignFromByDroppingZ(const K_Matrix4& m4);
    // ((m12·m20 - m10·m22)·m01 + (m11·m22 - m21·m12)·m00) + (m21·m10 - m11·m20)·m02.
    K_CPP_API double Determinant() const;
    // Lengths of rows 0 and 1 over all three elements (the projective column included); the
    // squared form skips the square roots.
    K_CPP_API K_Vector2T<double> GetScale() const;
    K_CPP_API K_Vector2T<double> GetScaleSquared() const;
    // The K_MatrixType code of K_GetMatrixType.
    K_CPP_API int32_t GetType() const;
    // this := inverse by K_InverseMatrix. A singular matrix is reported and K_ErrCannotInvert
    // thrown with this unchanged.
    K_CPP_API void Invert();
    // The inverse without a report or a throw: true when singular (this unchanged), false when
    // this now holds the inverse.
    K_CPP_API bool InvertQuiet();
    // False at the first element, in storage order, farther than epsilon from the identity's (or
    // from 0); a NaN element or epsilon never fails. The plain forms take epsilon 0.
    K_CPP_API bool IsIdentity() const;
    K_CPP_API bool IsIdentityWithinEpsilon(double epsilon) const;
    K_CPP_API bool IsZero() const;
    K_CPP_API bool IsZeroWithinEpsilon(double epsilon) const;
    // K_RotateMatrix (degrees) about the origin or about (cx, cy).
    K_CPP_API void Rotate(double degrees);
    K_CPP_API void Rotate(double degrees, double cx, double cy);
    // K_ScaleMatrix about the origin or about (cx, cy).
    K_CPP_API void Scale(double sx, double sy);
    K_CPP_API void Scale(double sx, double sy, double cx, double cy);
    K_CPP_API void SetIdentity();
    K_CPP_API void SetZero();
    // Appends the shear x := x - y·tan(skew) along the direction at `axis` (both in degrees):
    // rotate by axis, shear, rotate back. A skew of exactly 0 does nothing.
    K_CPP_API void Skew(double skewDegrees, double axisDegrees);
    // K_TranslateMatrix.
    K_CPP_API void Translate(double tx, double ty);
    K_CPP_API void Transpose();

    // 2D: the affine map of K_TransformFloatPoints. 3D: the full product (x, y, w)·M, each
    // component (x·m0c + y·m1c) + w·m2c, no divide.
    K_CPP_API void TransformPoint(K_Vector2T<double>* point) const;
    K_CPP_API void TransformPoint(K_Vector3T<double>* point) const;
    // Checked divide (above): x'/w', y'/w', w := 1. The 2D form runs it on (x, y, 1).
    K_CPP_API void TransformPointAndDivide(K_Vector2T<double>* point) const;
    K_CPP_API void TransformPointAndDivide(K_Vector3T<double>* point) const;
    K_CPP_API void TransformPointAndDivideFast(K_Vector3T<double>* point) const;
    // Arrays; a count below 1 does nothing. K_TransformFixPoints and K_TransformPoints throw their
    // reported K_ErrOverflow with the partial result they document; the double forms are
    // K_TransformFloatPoints and K_TransformVector3 and never throw.
    K_CPP_API void TransformPoints(int32_t count, K_FixedPoint* points) const;
    K_CPP_API void TransformPoints(int32_t count, K_Point* points) const;
    K_CPP_API void TransformPoints(int32_t count, K_Vector2T<double>* points) const;
    K_CPP_API void TransformPoints(int32_t count, K_Vector3T<double>* points) const;
    K_CPP_API void TransformPointsAndDivide(int32_t count, K_Vector2T<double>* points) const;
    K_CPP_API void TransformPointsAndDivide(int32_t count, K_Vector3T<double>* points) const;
    K_CPP_API void TransformPointsAndDivideFast(int32_t count, K_Vector3T<double>* points) const;
    // K_TransformFixRect (throws its reported K_ErrOverflow) and K_TransformRect.
    K_CPP_API void TransformRect(K_FixedRect* rect, K_FixedPoint* corners,
                                 unsigned char* rotated) const;
    K_CPP_API void TransformRect(K_Rect* rect, K_Vector2T<double>* corners,
                                 unsigned char* rotated) const;
#endif
} K_Matrix3;

// A 4x4 matrix: sixteen doubles, row-major, m[r][c]; in C++ also the class of the members below.
typedef struct K_Matrix4 {
    double m[4][4];

#ifdef __cplusplus
    // Elements unset; K_Matrix4{} is all zeros.
    K_Matrix4() = default;
    // The identity when `identity` is true; elements unset when false.
    explicit K_Matrix4(bool identity);
    // From rows: K_Matrix4{{{m00, m01, m02, m03}, ..., {m30, m31, m32, m33}}}.
    K_Matrix4(const double (&rows)[4][4]) {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c)
                m[r][c] = rows[r][c];
        }
    }
    // Copied as plain values.
    K_Matrix4(const K_Matrix4&) = default;
    K_Matrix4& operator=(const K_Matrix4&) = default;
    // K_Matrix3ToMatrix4(other, this).
    K_CPP_API K_Matrix4& operator=(const K_Matrix3& other);

    // Byte for byte, as for K_Matrix3.
    K_CPP_API bool operator==(const K_Matrix4& other) const;
    K_CPP_API bool operator!=(const K_Matrix4& other) const;
    // this := this·other; the K_Matrix3 is first widened by K_Matrix3ToMatrix4.
    K_CPP_API K_Matrix4& operator*=(const K_Matrix4& other);
    K_CPP_API K_Matrix4& operator*=(const K_Matrix3& other);
    // Element by element in storage order.
    K_CPP_API K_Matrix4& operator+=(const K_Matrix4& other);
    K_CPP_API K_Matrix4& operator-=(const K_Matrix4& other);

    // K_DecomposeMatrix4 and K_DecomposeMatrix4ZYX without a flag: a matrix that cannot be
    // decomposed is reported and K_ErrCannotDecompose thrown, with *decomp all zeros.
    K_CPP_API void Decompose(K_Matrix4Decomp* decomp) const;
    K_CPP_API void DecomposeZYX(K_Matrix4Decomp* decomp) const;
    // K_GetMatrix4Determinant.
    K_CPP_API double Determinant() const;
    // Lengths of rows 0, 1 and 2 over all four elements (the projective column included); the
    // squared form skips the square roots.
    K_CPP_API K_Vector3T<double> GetScale() const;
    K_CPP_API K_Vector3T<double> GetScaleSquared() const;
    // As for K_Matrix3, through K_InverseMatrix4 and K_InverseMatrix4Quiet.
    K_CPP_API void Invert();
    K_CPP_API bool InvertQuiet();
    // True when no element is infinite or NaN.
    K_CPP_API bool IsFinite() const;
    K_CPP_API bool IsIdentity() const;
    K_CPP_API bool IsIdentityWithinEpsilon(double epsilon) const;
    K_CPP_API bool IsZero() const;
    K_CPP_API bool IsZeroWithinEpsilon(double epsilon) const;
    // Appends the perspective projection with rows (1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 1/d),
    // (0, 0, -1, 0): (x, y, z, 1) maps to (x, y, z - 1, z/d). d = 0 is not checked (1/d is
    // infinite).
    K_CPP_API void Project(double distance);
    // K_RotateMatrix4 (radians): an axis shorter than 1e-12 is reported and
    // K_RotateMatrix4ZeroAxis thrown with this unchanged.
    K_CPP_API void RotateAxis(double x, double y, double z, double radians);
    // K_RotateMatrix4XYZ, K_ScaleMatrix4, K_SetMatrix4CoB, K_IdentityMatrix4, K_ZeroMatrix4,
    // K_TranslateMatrix4, K_TransposeMatrix4.
    K_CPP_API void RotateXYZ(double ax, double ay, double az);
    K_CPP_API void Scale(double sx, double sy, double sz);
    K_CPP_API void SetCOB(const K_Vector4T<double>& a, const K_Vector4T<double>& b,
                          const K_Vector4T<double>& c);
    K_CPP_API void SetIdentity();
    K_CPP_API void SetZero();
    K_CPP_API void Translate(double tx, double ty, double tz);
    K_CPP_API void Transpose();

    // 3D: (x, y, z, 1)·M keeping x', y', z'. 4D: the full product (x, y, z, w)·M. Each component
    // ((x·m0c + y·m1c) + z·m2c) + w·m3c, no divide.
    K_CPP_API void TransformPoint(K_Vector3T<double>* point) const;
    K_CPP_API void TransformPoint(K_Vector4T<double>* point) const;
    // Checked divide (above) through r = 1/w': x'·r, y'·r, z'·r, w := 1. The 3D form runs it on
    // (x, y, z, 1).
    K_CPP_API void TransformPointAndDivide(K_Vector3T<double>* point) const;
    K_CPP_API void TransformPointAndDivide(K_Vector4T<double>* point) const;
    K_CPP_API void TransformPointAndDivideFast(K_Vector4T<double>* point) const;
    // Arrays; a count below 1 does nothing. TransformPoints is TransformPoint of each point (the
    // 4D form is K_TransformVector4NoDivide) and never throws.
    K_CPP_API void TransformPoints(int32_t count, K_Vector3T<double>* points) const;
    K_CPP_API void TransformPoints(int32_t count, K_Vector4T<double>* points) const;
    K_CPP_API void TransformPointsAndDivide(int32_t count, K_Vector3T<double>* points) const;
    K_CPP_API void TransformPointsAndDivide(int32_t count, K_Vector4T<double>* points) const;
    K_CPP_API void TransformPointsAndDivideFast(int32_t count, K_Vector4T<double>* points) const;
#endif
} K_Matrix4;

static_assert(sizeof(K_Matrix3) == 72, "K_Matrix3 is nine doubles and nothing else");
static_assert(sizeof(K_Matrix4) == 128, "K_Matrix4 is sixteen doubles and nothing else");
#ifdef __cplusplus
static_assert(std::is_standard_layout_v<K_Matrix3> && std::is_standard_layout_v<K_Matrix4>,
              "the classes must stay the C records, readable through a pointer to the rows");
static_assert(std::is_trivially_copyable_v<K_Matrix3> && std::is_trivially_copyable_v<K_Matrix4>,
              "matrices are copied as plain bytes by callers and by the flat functions");
static_assert(std::is_trivially_default_constructible_v<K_Matrix3> &&
                  std::is_trivially_default_constructible_v<K_Matrix4>,
              "an array of matrices must cost nothing to create");
#endif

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

// ---------------------------------------------------------------------------------------------
// Decomposition, Euler angles and quaternions. Angles are radians.
//
// Two rotation orders, with Rx, Ry, Rz the rotations of K_RotateMatrix4 about the axes:
// XYZ is M = Rz·Ry·Rx, the matrix K_RotateMatrix4XYZ appends (a point turns about z, then y,
// then x); ZYX is M = Rx·Ry·Rz (about x, then y, then z). Rotation y comes out in [-pi/2, pi/2],
// x and z in [-pi, pi]. Where |cos(y)| < 1e-5 (gimbal lock) x and z turn about the same
// axis: XYZ puts the whole turn in z, ZYX in x.
//
// A quaternion is four consecutive doubles x, y, z, w (w last), passed as a pointer to the
// first: a double[4] or four doubles of a record of the caller's. The unit quaternion
// (v·sin(a/2), cos(a/2)) is the rotation by a about the unit axis v, in the sense of
// K_RotateMatrix4.

// An affine 4x4 matrix taken apart. With u0, u1, u2 the unit rows of the rotation, the upper 3x3
// of the matrix (divided by m33) has the rows scaleX·u0, shearXY·u0 + scaleY·u1 and
// shearXZ·u0 + shearYZ·u1 + scaleZ·u2: the shears are plain dot products, not divided by a scale.
// When those rows form a left-handed frame (a mirror), the three scales and the rotation's rows
// come out negated while the shears keep their signs, so the rows are then scaleX·u0,
// -shearXY·u0 + scaleY·u1 and -shearXZ·u0 - shearYZ·u1 + scaleZ·u2.
typedef struct K_Matrix4Decomp {
    double translationX, translationY, translationZ;  // row 3 divided by m33
    double scaleX, scaleY, scaleZ;                    // all three negative for a left-handed frame
    double shearXY, shearXZ, shearYZ;
    double rotationX, rotationY, rotationZ;
} K_Matrix4Decomp;

static_assert(sizeof(K_Matrix4Decomp) == 96, "K_Matrix4Decomp is twelve doubles");
static_assert(offsetof(K_Matrix4Decomp, scaleX) == 24 && offsetof(K_Matrix4Decomp, shearXY) == 48 &&
                  offsetof(K_Matrix4Decomp, rotationX) == 72 &&
                  offsetof(K_Matrix4Decomp, rotationZ) == 88,
              "callers read the decomposition as translation, scale, shear, rotation, x to z");

// Decomposes `matrix` (XYZ order, or ZYX) into *decomp. Every field is set to 0 first; then
// the matrix fails with K_ErrCannotDecompose, leaving the zeros, when m33 is exactly 0 or when
// m03, m13 or m23 divided by m33 is not exactly 0 (projective matrices, and any NaN there). A
// row of length 0 leaves its scale 0 and still succeeds. Other non-finite elements are not
// checked: they give non-finite fields and 0.
// `failed` may be null. Given, a failure writes 1 to *failed without a report, and success
// leaves it as it was (set it to 0 first); null, a failure is reported ("unable to decompose
// matrix.").
K_API int32_t K_DecomposeMatrix4(const K_Matrix4* matrix, K_Matrix4Decomp* decomp,
                                 unsigned char* failed);
K_API int32_t K_DecomposeMatrix4ZYX(const K_Matrix4* matrix, K_Matrix4Decomp* decomp,
                                    unsigned char* failed);

// Folds the 180-degree x or y rotations that a 2D mirror decomposes into back into scale signs,
// and sets scaleZ to 1. Rotation x within 1e-12 degrees of +-180: x := 0, y := -y, z := -z,
// scaleY := -scaleY. Then, if rotation y was within 1e-12 degrees of +-180 on entry: y := 0,
// x := -x, z := -z, scaleX := -scaleX. Translation and shear are kept. Never fails.
K_API int32_t K_Correct3DDecompFor2D(K_Matrix4Decomp* decomp);

// The XYZ rotation angles of `matrix` by K_DecomposeMatrix4 with a null flag: a failure is
// reported, its code returned and the three outputs set to 0.
K_API int32_t K_GetOrderedXYZRotationFromMatrix(const K_Matrix4* matrix, double* x, double* y,
                                                double* z);

// The XYZ rotation angles of the rotation by `radians` about the axis (ax, ay, az), through
// K_RotateMatrix4 on the identity and K_GetOrderedXYZRotationFromMatrix. The outputs are set to
// 0 first; an axis shorter than 1e-12 returns K_RotateMatrix4ZeroAxis after its report.
K_API int32_t K_ConvertAxisAngleToOrderedXYZRotation(double ax, double ay, double az,
                                                     double radians, double* x, double* y,
                                                     double* z);

// The quaternion of the upper-left 3x3 of `matrix`, which must be a pure rotation: scale, shear
// and translation are not removed, so another matrix gives a quaternion of another length (and
// NaN elements NaN components). Never fails; quat may point into the matrix.
K_API int32_t K_Matrix4ToQuat(const K_Matrix4* matrix, double* quat);

// *matrix := the rotation matrix of `quat`, m33 = 1 and zeros elsewhere. The quaternion is not
// normalized: a non-unit one gives the rotation times its squared length, the zero quaternion
// the matrix with only m33 = 1. Never fails; quat may point into the matrix.
K_API int32_t K_QuatToMatrix4(const double* quat, K_Matrix4* matrix);

// Spherical interpolation from q0 (t = 0) to q1 (t = 1) along the shorter arc: q1 is taken
// negated when q0·q1 < 0, so t = 1 gives -q1 then. Quaternions within the library's near
// equality in every component give q0. Within 1e-5 of |q0·q1| = 1, and for non-unit inputs with
// |q0·q1| > 1, the weights are the linear 1 - t and t. The result is not normalized; unit inputs
// give a unit result for t in [0, 1]. t outside [0, 1] extrapolates along the same arc. A NaN t
// gives NaN components; a NaN component makes q0·q1 NaN, so the weights are the linear ones and
// the NaN stays in its component. Everything is read before `out` is written, so out may be q0
// or q1 or overlap them. Never fails.
K_API int32_t K_Slerp(const double* q0, const double* q1, double t, double* out);

#ifdef __cplusplus
// The images of the unit x and y directions under the 2D affine map of `matrix`: (1, 0), (0, 1)
// and (0, 0) are mapped as K_TransformFloatPoints maps them and the image of the origin is
// subtracted, so a large translation can swallow them (a translation by 1e16 gives (0, 0) for
// x). The projective column is ignored. Never throws.
K_CPP_API std::pair<K_Vector2T<double>, K_Vector2T<double>> K_ComputeDirectionalComponents(
    const K_Matrix3& matrix);

inline K_Matrix3::K_Matrix3(bool identity) {
    if (identity) K_SetIdentityMatrix(this);
}

inline K_Matrix4::K_Matrix4(bool identity) {
    if (identity) K_IdentityMatrix4(this);
}
#endif
