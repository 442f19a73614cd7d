// A K_Matrix4 held one row per AVX2 register, for the AVX2 variants of the matrix and point
// loops. Only code that UseAvx2() has cleared for AVX2 may call these.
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

}  // namespace K
