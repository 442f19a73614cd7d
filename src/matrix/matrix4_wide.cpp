// One matrix row per register. The 3x3 minors of one removed row are computed for the four
// removed columns at once: lane c holds the minor of column c, its operands gathered from the
// other rows by fixed blends, so every lane runs the rule of Sarrus in the scalar order.
// Built for AVX2 without FMA: products and sums round one at a time.
#include "frame/wide_forms.h"

#if K_AVX2_FORMS  // x86-64 only

#include "matrix/matrix4_wide.h"

#include <immintrin.h>

#include <cmath>

#include "matrix/wide_rows.h"

namespace K {

namespace {

K_WIDE inline void StoreRows(const WideRows& v, K_Matrix4* m) {
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        _mm256_storeu_pd(m->m[i], v.r[i]);
}

// Column j of the minor that removes column c is column kOthers[c][j] of the matrix; Pick
// gathers, lane c, that element of one row for j = 0, 1, 2: lanes (1, 0, 0, 0), (2, 2, 1, 1) and
// (3, 3, 3, 2). Blends of broadcast elements: cheaper than lane permutations.
struct Picked {
    __m256d e[3];  // e[j]: the minors' column j, per lane c
};

K_WIDE inline Picked Pick(const double (&row)[4]) {
    const __m256d b0 = _mm256_broadcast_sd(&row[0]), b1 = _mm256_broadcast_sd(&row[1]);
    const __m256d b2 = _mm256_broadcast_sd(&row[2]), b3 = _mm256_broadcast_sd(&row[3]);
    return {
        {_mm256_blend_pd(b0, b1, 0x1), _mm256_blend_pd(b2, b1, 0xC), _mm256_blend_pd(b3, b2, 0x8)}};
}

K_WIDE inline __m256d Mul3(__m256d a, __m256d b, __m256d c) {
    return _mm256_mul_pd(_mm256_mul_pd(a, b), c);
}

// Sarrus over the rows a, b, c left after removing one row: the three positive triple products
// in turn, then the three negative ones subtracted.
K_WIDE inline __m256d Sarrus(const Picked& a, const Picked& b, const Picked& c) {
    __m256d s = _mm256_add_pd(Mul3(a.e[0], b.e[1], c.e[2]), Mul3(a.e[1], b.e[2], c.e[0]));
    s = _mm256_add_pd(s, Mul3(a.e[2], b.e[0], c.e[1]));
    s = _mm256_sub_pd(s, Mul3(a.e[2], b.e[1], c.e[0]));
    s = _mm256_sub_pd(s, Mul3(a.e[1], b.e[0], c.e[2]));
    return _mm256_sub_pd(s, Mul3(a.e[0], b.e[2], c.e[1]));
}

// m[0][0]·M0 − m[0][1]·M1 + m[0][2]·M2 − m[0][3]·M3, left to right.
K_WIDE inline double ExpandRow0(__m256d row0, __m256d minors0) {
    const __m256d t = _mm256_mul_pd(row0, minors0);
    const __m128d t01 = _mm256_castpd256_pd128(t);
    const __m128d t23 = _mm256_extractf128_pd(t, 1);
    const double t0 = _mm_cvtsd_f64(t01), t1 = _mm_cvtsd_f64(_mm_unpackhi_pd(t01, t01));
    const double t2 = _mm_cvtsd_f64(t23), t3 = _mm_cvtsd_f64(_mm_unpackhi_pd(t23, t23));
    return t0 - t1 + t2 - t3;
}

K_WIDE inline WideRows Transpose(const WideRows& v) {
    const __m256d t0 = _mm256_unpacklo_pd(v.r[0], v.r[1]);
    const __m256d t1 = _mm256_unpackhi_pd(v.r[0], v.r[1]);
    const __m256d t2 = _mm256_unpacklo_pd(v.r[2], v.r[3]);
    const __m256d t3 = _mm256_unpackhi_pd(v.r[2], v.r[3]);
    return {{_mm256_permute2f128_pd(t0, t2, 0x20), _mm256_permute2f128_pd(t1, t3, 0x20),
             _mm256_permute2f128_pd(t0, t2, 0x31), _mm256_permute2f128_pd(t1, t3, 0x31)}};
}

}  // namespace

K_WIDE void ConcatMatrix4Wide(const K_Matrix4& a, const K_Matrix4& b, K_Matrix4* result) {
    // Stored only after both are read: the result may be a or b.
    StoreRows(RowsTimesRows(a, LoadWideRows(b)), result);
}

K_WIDE int32_t GetMatrix4DeterminantWide(const K_Matrix4* matrix, double* det) {
    const auto& m = matrix->m;
    const __m256d minors0 = Sarrus(Pick(m[1]), Pick(m[2]), Pick(m[3]));
    *det = ExpandRow0(_mm256_loadu_pd(m[0]), minors0);
    return 0;
}

K_WIDE bool InverseMatrix4Wide(const K_Matrix4& matrix, double singularBound, K_Matrix4* result) {
    const auto& m = matrix.m;
    const Picked p0 = Pick(m[0]), p1 = Pick(m[1]), p2 = Pick(m[2]), p3 = Pick(m[3]);
    // minors.r[r]: the minors that remove row r, lane c removing column c.
    const WideRows minors = {
        {Sarrus(p1, p2, p3), Sarrus(p0, p2, p3), Sarrus(p0, p1, p3), Sarrus(p0, p1, p2)}};
    const double det = ExpandRow0(_mm256_loadu_pd(m[0]), minors.r[0]);
    // The adjugate is the transposed cofactor matrix: element (i, j) is (-1)^(i+j)·M[j][i].
    WideRows adjugate = Transpose(minors);
    const __m256d even = _mm256_setr_pd(0.0, -0.0, 0.0, -0.0);
    const __m256d odd = _mm256_setr_pd(-0.0, 0.0, -0.0, 0.0);
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        adjugate.r[i] = _mm256_xor_pd(adjugate.r[i], i % 2 == 0 ? even : odd);
    if (std::fabs(det) < singularBound) {
        StoreRows(adjugate, result);
        return false;
    }
    const __m256d d = _mm256_set1_pd(det);
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        adjugate.r[i] = _mm256_div_pd(adjugate.r[i], d);
    StoreRows(adjugate, result);
    return true;
}

}  // namespace K

#endif  // K_AVX2_FORMS
