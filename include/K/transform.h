// Mapping arrays of points and vectors, and single rectangles, through 3x3 and 4x4 matrices.
//
// Every point is a row vector on the left of the matrix (see K/matrix.h). The 2D members apply
// the affine part of a K_Matrix3 only: x' = x·m00 + y·m10 + m20, y' = x·m01 + y·m11 + m21; the
// projective column is ignored. For a K_Point, x is h and y is v. Every sum is formed left to
// right in double, so results are reproducible bit for bit.
//
// The array members take (matrix, count, array), work in place and walk the array once; a count
// below 1 returns 0 without touching the array. Each point is read whole before it is written.
// Nothing here allocates, keeps state or checks its pointers (a null matrix or array is the
// caller's error). Concurrent calls on disjoint arrays are safe.
#pragma once

#include <cstdint>

#include "K/export.h"
#include "K/frame.h"
#include "K/matrix.h"
#include "K/records.h"

// ---------------------------------------------------------------------------------------------
// Point arrays.

// Affine map of 16-bit points, each coordinate rounded by K_RoundDouble. A result outside the
// open interval (-32768, 32767), or NaN, stops the walk with K_ErrOverflow, reported ("overflow in
// point transformation."): earlier points stay transformed, later ones untouched, and the
// failing point has h already replaced when it was v that failed.
K_API int32_t K_TransformPoints(const K_Matrix3* matrix, int32_t count, K_Point* points);

// Affine map of raw 16.16 values; the translation is taken times 65536 and results are rounded by
// K_RoundDouble. A result outside (-2147483648, 2147483647), or NaN, fails as K_TransformPoints
// does ("overflow in fixed point transformation."), with x in place of h.
K_API int32_t K_TransformFixPoints(const K_Matrix3* matrix, int32_t count, K_FixedPoint* points);

// Affine map of double points. Never fails.
K_API int32_t K_TransformFloatPoints(const K_Matrix3* matrix, int32_t count,
                                     K_Vector2T<double>* points);

// Full 3x3 product (x, y, z)·M, no divide. Never fails.
K_API int32_t K_TransformVector3(const K_Matrix3* matrix, int32_t count,
                                 K_Vector3T<double>* vectors);

// (x, y, z, 1)·M, then x', y', z' divided by w' unless w' is strictly inside (-1e-12, 1e-12),
// where they are stored undivided. Never fails.
K_API int32_t K_Transform3DFloatPoints(const K_Matrix4* matrix, int32_t count,
                                       K_Vector3T<double>* points);

// (x, y, z, w)·M with the divide of K_Transform3DFloatPoints; w becomes 1 after a divide and w'
// otherwise. Never fails.
K_API int32_t K_TransformVector4(const K_Matrix4* matrix, int32_t count,
                                 K_Vector4T<double>* vectors);

// (x, y, z, w)·M, no divide. Never fails.
K_API int32_t K_TransformVector4NoDivide(const K_Matrix4* matrix, int32_t count,
                                         K_Vector4T<double>* vectors);

// Maps each 16-bit point as (h, v, 0) through K_Transform3DFloatPoints, clamps x' and y' to
// [-32767, 32766] and truncates toward zero; z' is dropped. A NaN coordinate becomes -32767, the
// lower bound. Never fails.
K_API int32_t K_3DTransform2DPoints(const K_Matrix4* matrix, int32_t count, K_Point* points);

// ---------------------------------------------------------------------------------------------
// Rectangles. The four corners, in the order (left, top), (right, top), (right, bottom),
// (left, bottom), are mapped by the affine part of the matrix and the rect is replaced by their
// bounding box. `corners`, when not null, receives the four mapped corners; `rotated`, when not
// null, receives 1 when K_GetMatrixType classifies the matrix as K_MatrixTypeAffine or
// K_MatrixTypePerspective (the box may hold a figure that is not an axis-aligned rect), else 0.
// A NaN corner coordinate makes both bounds of its axis NaN before any conversion.

// Bounds clamped to [-32767, 32766] and then rounded by K_RoundDouble; a NaN bound becomes
// -32767. The corners are the unclamped doubles. Never fails.
K_API int32_t K_TransformRect(const K_Matrix3* matrix, K_Rect* rect, K_Vector2T<double>* corners,
                              unsigned char* rotated);

// Corners mapped by K_TransformFixPoints (built in `corners` when given). On its K_ErrOverflow
// (already reported) the rect and `rotated` are left alone and `corners` may hold partly mapped
// corners.
K_API int32_t K_TransformFixRect(const K_Matrix3* matrix, K_FixedRect* rect, K_FixedPoint* corners,
                                 unsigned char* rotated);

// Bounds as computed. Never fails.
K_API int32_t K_TransformFloatRect(const K_Matrix3* matrix, K_FloatRect* rect,
                                   K_Vector2T<double>* corners, unsigned char* rotated);

// The smallest integer rect that holds the mapped rect: minima floored, maxima ceiled. An empty
// rect (right <= left or bottom <= top) gives all zeros, and so does a mapping that produces a
// NaN. Bounds beyond the 32-bit range saturate to INT32_MIN or INT32_MAX. Never throws.
K_CPP_API K_LRect K_TransformBounds(const K_Matrix3& matrix, const K_LRect& rect);

#ifdef __cplusplus
// ---------------------------------------------------------------------------------------------
// Single points onto the screen. Of two matrices the first named acts first. Eye space is the
// space after the eye matrix; its z is the depth in front of the eye, and a point is in front of
// the near plane when its eye z is 0.1 or more.

// point := the affine map of first·second (K_ConcatMatrix), the projective column unused and no
// divide. Always true.
K_CPP_API bool K_TransformPoint2DtoScreen(const K_Matrix3& first, const K_Matrix3& second,
                                          K_Vector2T<double>* point);

// Carries (x, y, z, 1) into eye space by eye.TransformPointAndDivide. Behind the near plane
// (eye z below 0.1) it returns false with the point unchanged. Otherwise the eye point goes
// through screen·(finalMatrix widened by K_Matrix3ToMatrix4, its projective column dropped) with
// TransformPointAndDivide, x, y and z are stored and the result is true. A w' within 1e-12 of 0
// at either divide is reported ("homogeneous point has W=0") and K_ErrHomogeneousWZero thrown
// with the point unchanged. A NaN eye z is not behind the plane: the point becomes NaN, true.
K_CPP_API bool K_TransformPoint3DtoScreen(const K_Matrix4& eye, const K_Matrix4& screen,
                                          const K_Matrix3& finalMatrix, K_Vector3T<double>* point);

// The same for the point (x, y, 0), writing back x and y. With an eye matrix that keeps z, every
// point is behind the near plane.
K_CPP_API bool K_TransformPoint3DtoScreen(const K_Matrix4& eye, const K_Matrix4& screen,
                                          const K_Matrix3& finalMatrix, K_Vector2T<double>* point);
#endif
