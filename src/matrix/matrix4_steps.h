// Steps of the flat 4x4 operations that other parts of the library take inline: the 3x3 matrix
// widened to 4x4 and the 4x4 product.
#pragma once

#include "K/matrix.h"

namespace K {

// The 2D affine part acts on x and y, z passes through; the projective column is dropped.
inline K_Matrix4 WidenedMatrix3(const K_Matrix3& m3) {
    const auto& m = m3.m;
    return K_Matrix4{{{m[0][0], m[0][1], 0.0, 0.0},
                      {m[1][0], m[1][1], 0.0, 0.0},
                      {0.0, 0.0, 1.0, 0.0},
                      {m[2][0], m[2][1], 0.0, 1.0}}};
}

// a·b, element (i, j) summed over k = 0 to 3 in order. The baseline form of the product; the
// AVX2 form is RowsTimesRows (matrix/wide_rows.h).
inline K_Matrix4 Matrix4Product(const K_Matrix4& a, const K_Matrix4& b) {
    K_Matrix4 p;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            p.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        a.m[i][3] * b.m[3][j];
        }
    }
    return p;
}

}  // namespace K
