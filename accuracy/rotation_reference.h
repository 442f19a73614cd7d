// Exact references for decomposition, Euler angles, quaternions and slerp: the defining formulas
// evaluated at 256 bits, with every branch decided on exact values.
#pragma once

#include "K/matrix.h"
#include "mp.h"

namespace accuracy {

struct Decomposition {
    Mp translation[3], scale[3], shear[3];  // shear xy, xz, yz
    Mp rotation[3];                         // XYZ order
    bool gimbalLock = false;                // |cos(rotation y)| < 1e-5
};

// The decomposition of an affine matrix (m33 != 0, projective column 0): rows orthogonalized
// in order, scales negated for a left-handed frame, XYZ angles of the rotation. False when the
// matrix is not decomposable.
bool DecomposeMp(const K_Matrix4& m, Decomposition* d);
// The quaternion (x, y, z, w) of the upper-left 3x3: from the trace when it is positive, else
// from the largest diagonal element (ties to the lower index).
void MatrixToQuatMp(const K_Matrix4& m, Mp (&q)[4]);
// The rotation matrix of a quaternion, not normalized first: ((x² - y²) - z²) + w² and so on.
void QuatToMatrixMp(const double (&q)[4], Mp (&m)[3][3]);
// Slerp on the true arc along the shorter way, and slerp as K defines it (linear weights within
// 1e-5 of |q0·q1| = 1, q0 itself for nearly equal quaternions). Returns true when the two
// definitions differ (the linear band or the nearly equal case).
bool SlerpMp(const double (&q0)[4], const double (&q1)[4], double t, Mp (&arc)[4],
             Mp (&defined)[4]);

}  // namespace accuracy
