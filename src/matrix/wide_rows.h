// A K_Matrix4 held one row per AVX2 register, for the AVX2 variants of the matrix and point
// loops, and the row-vector products in that form. Only code that UseAvx2() has cleared for
// AVX2 may call these.
#pragma once

#include <immintrin.h>

#include "K/matrix.h"

// Compiled for AVX2 without FMA: products and sums still round one at a time.
#define K_WIDE __attribute__((target("avx2")))

namespace K {

struct WideRows {
    __m256d r[4];
};

K_WIDE inline WideRows LoadWideRows(const K_Matrix4& m) {
    return {{_mm256_loadu_pd(m.m[0]), _mm256_loadu_pd(m.m[1]), _mm256_loadu_pd(m.m[2]),
             _mm256_loadu_pd(m.m[3])}};
}

K_WIDE inline __m256d TimesRow(double s, __m256d row) {
    return _mm256_mul_pd(_mm256_set1_pd(s), row);
}

// (x, y, z, 1)·M: lane c is ((x·m[0][c] + y·m[1][c]) + z·m[2][c]) + m[3][c], the scalar order
// (1·m[3][c] is m[3][c]).
K_WIDE inline __m256d PointTimesRows(double x, double y, double z, const WideRows& m) {
    const __m256d xy = _mm256_add_pd(TimesRow(x, m.r[0]), TimesRow(y, m.r[1]));
    return _mm256_add_pd(_mm256_add_pd(xy, TimesRow(z, m.r[2])), m.r[3]);
}

// a·b: row i is ((a[i][0]·b0 + a[i][1]·b1) + a[i][2]·b2) + a[i][3]·b3, each lane in the scalar
// order of the product.
K_WIDE inline WideRows RowsTimesRows(const K_Matrix4& a, const WideRows& b) {
    WideRows p;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        const double* ai = a.m[i];
        const __m256d s = _mm256_add_pd(TimesRow(ai[0], b.r[0]), TimesRow(ai[1], b.r[1]));
        p.r[i] = _mm256_add_pd(_mm256_add_pd(s, TimesRow(ai[2], b.r[2])), TimesRow(ai[3], b.r[3]));
    }
    return p;
}

}  // namespace K
