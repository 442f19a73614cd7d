// The 2D affine map takes two points per register, (x0, y0, x1, y1), against the matrix columns
// repeated: lanes compute x * m[0][j] + y * m[1][j] + m[2][j] in the scalar order.
// The homogeneous maps take one point per register: lane j holds output component j, so with x, y,
// z (and w) broadcast, lane j computes x * m[0][j] + y * m[1][j] + z * m[2][j] + m[3][j] in exactly
// the scalar order. The w' of four points are gathered into one register for a single 4-wide
// division; a w' in the zero band takes 1.0 as its multiplier, which leaves x', y', z' unchanged
// bit for bit. Built for AVX2 without FMA: products and sums round one at a time.
#include "frame/wide_forms.h"

#if K_AVX2_FORMS  // x86-64 only

#include "transform/points_wide.h"

#include <immintrin.h>

#include "matrix/wide_rows.h"
#include "scalar/zero_band.h"

namespace K {

namespace {

// (w'0, w'1, w'2, w'3) from lane 3 of four results.
K_WIDE inline __m256d GatherW(const __m256d (&v)[4]) {
    const __m256d w01 = _mm256_unpackhi_pd(v[0], v[1]);
    const __m256d w23 = _mm256_unpackhi_pd(v[2], v[3]);
    return _mm256_permute2f128_pd(w01, w23, 0x31);
}

// All ones in the lanes whose w is inside the zero band (bounds exclusive, NaN outside).
K_WIDE inline __m256d InsideBand(__m256d w) {
    const __m256d above = _mm256_cmp_pd(w, _mm256_set1_pd(-kZeroBand), _CMP_GT_OQ);
    const __m256d below = _mm256_cmp_pd(w, _mm256_set1_pd(kZeroBand), _CMP_LT_OQ);
    return _mm256_and_pd(above, below);
}

// Lane `k` of `v` in every lane.
template <int k>
K_WIDE inline __m256d Spread(__m256d v) {
    return _mm256_permute4x64_pd(v, k * 0x55);
}

K_WIDE inline void Store3(K_Vector3T<double>& p, __m256d v) {
    _mm_storeu_pd(&p.x, _mm256_castpd256_pd128(v));
    _mm_store_sd(&p.z, _mm256_extractf128_pd(v, 1));
}

}  // namespace

K_WIDE int32_t TransformFloatPointsWide(const K_Matrix3& matrix, int32_t count,
                                        K_Vector2T<double>* points) {
    const auto& m = matrix.m;
    const __m256d c0 = _mm256_setr_pd(m[0][0], m[0][1], m[0][0], m[0][1]);
    const __m256d c1 = _mm256_setr_pd(m[1][0], m[1][1], m[1][0], m[1][1]);
    const __m256d t = _mm256_setr_pd(m[2][0], m[2][1], m[2][0], m[2][1]);
    int32_t i = 0;
    for (; count - i >= 4; i += 4) {
        for (int k = 0; k < 4; k += 2) {
            double* p = &points[i + k].x;
            const __m256d v = _mm256_loadu_pd(p);
            const __m256d x = _mm256_unpacklo_pd(v, v);
            const __m256d y = _mm256_unpackhi_pd(v, v);
            _mm256_storeu_pd(
                p, _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x, c0), _mm256_mul_pd(y, c1)), t));
        }
    }
    return i;
}

K_WIDE int32_t Transform3DPointsWide(const K_Matrix4& matrix, int32_t count,
                                     K_Vector3T<double>* points) {
    const WideRows m = LoadWideRows(matrix);
    const __m256d one = _mm256_set1_pd(1.0);
    int32_t i = 0;
    for (; count - i >= 4; i += 4) {
        K_Vector3T<double>* p = points + i;
        __m256d v[4];
        for (int k = 0; k < 4; ++k) {
            v[k] = PointTimesRows(p[k].x, p[k].y, p[k].z, m);
        }
        const __m256d w = GatherW(v);
        const __m256d r = _mm256_blendv_pd(_mm256_div_pd(one, w), one, InsideBand(w));
        Store3(p[0], _mm256_mul_pd(v[0], Spread<0>(r)));
        Store3(p[1], _mm256_mul_pd(v[1], Spread<1>(r)));
        Store3(p[2], _mm256_mul_pd(v[2], Spread<2>(r)));
        Store3(p[3], _mm256_mul_pd(v[3], Spread<3>(r)));
    }
    return i;
}

// The homogeneous 4-vector loop; kBand leaves the points whose w' is in the zero band undivided
// with w', the others take every divide and w := 1.
template <bool kBand>
K_WIDE inline int32_t Vector4Wide(const K_Matrix4& matrix, int32_t count,
                                  K_Vector4T<double>* vectors) {
    const WideRows m = LoadWideRows(matrix);
    const __m256d one = _mm256_set1_pd(1.0);
    int32_t i = 0;
    for (; count - i >= 4; i += 4) {
        K_Vector4T<double>* p = vectors + i;
        __m256d v[4];
        for (int k = 0; k < 4; ++k) {
            const __m256d xy = _mm256_add_pd(TimesRow(p[k].x, m.r[0]), TimesRow(p[k].y, m.r[1]));
            v[k] = _mm256_add_pd(_mm256_add_pd(xy, TimesRow(p[k].z, m.r[2])),
                                 TimesRow(p[k].w, m.r[3]));
        }
        const __m256d w = GatherW(v);
        __m256d r = _mm256_div_pd(one, w);
        __m256d ow = one;
        if constexpr (kBand) {
            const __m256d inside = InsideBand(w);
            r = _mm256_blendv_pd(r, one, inside);
            // The stored w: 1.0 after a divide, w' itself in the zero band.
            ow = _mm256_blendv_pd(one, w, inside);
        }
        constexpr int kLaneW = 0x8;
        _mm256_storeu_pd(&p[0].x,
                         _mm256_blend_pd(_mm256_mul_pd(v[0], Spread<0>(r)), Spread<0>(ow), kLaneW));
        _mm256_storeu_pd(&p[1].x,
                         _mm256_blend_pd(_mm256_mul_pd(v[1], Spread<1>(r)), Spread<1>(ow), kLaneW));
        _mm256_storeu_pd(&p[2].x,
                         _mm256_blend_pd(_mm256_mul_pd(v[2], Spread<2>(r)), Spread<2>(ow), kLaneW));
        _mm256_storeu_pd(&p[3].x,
                         _mm256_blend_pd(_mm256_mul_pd(v[3], Spread<3>(r)), Spread<3>(ow), kLaneW));
    }
    return i;
}

K_WIDE int32_t TransformVector4Wide(const K_Matrix4& matrix, int32_t count,
                                    K_Vector4T<double>* vectors) {
    return Vector4Wide<true>(matrix, count, vectors);
}

K_WIDE int32_t DivideVector4Wide(const K_Matrix4& matrix, int32_t count,
                                 K_Vector4T<double>* vectors) {
    return Vector4Wide<false>(matrix, count, vectors);
}

// Four points per register: x, y, w of four points gathered, each column of the 3x3 applied in
// the scalar order, x' and y' divided by w'.
K_WIDE int32_t DivideVector3Wide(const K_Matrix3& matrix, int32_t count,
                                 K_Vector3T<double>* points) {
    const auto& m = matrix.m;
    __m256d c[3][3];
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 3; ++j)
            c[k][j] = _mm256_set1_pd(m[k][j]);
    }
    const __m128d one = _mm_set_sd(1.0);
    int32_t i = 0;
    for (; count - i >= 4; i += 4) {
        K_Vector3T<double>* p = points + i;
        const __m256d x = _mm256_setr_pd(p[0].x, p[1].x, p[2].x, p[3].x);
        const __m256d y = _mm256_setr_pd(p[0].y, p[1].y, p[2].y, p[3].y);
        const __m256d w = _mm256_setr_pd(p[0].z, p[1].z, p[2].z, p[3].z);
        __m256d out[3];
        for (int j = 0; j < 3; ++j) {
            const __m256d xy = _mm256_add_pd(_mm256_mul_pd(x, c[0][j]), _mm256_mul_pd(y, c[1][j]));
            out[j] = _mm256_add_pd(xy, _mm256_mul_pd(w, c[2][j]));
        }
        const __m256d dx = _mm256_div_pd(out[0], out[2]);
        const __m256d dy = _mm256_div_pd(out[1], out[2]);
        const __m256d even = _mm256_unpacklo_pd(dx, dy);  // points 0 and 2
        const __m256d odd = _mm256_unpackhi_pd(dx, dy);   // points 1 and 3
        _mm_storeu_pd(&p[0].x, _mm256_castpd256_pd128(even));
        _mm_storeu_pd(&p[1].x, _mm256_castpd256_pd128(odd));
        _mm_storeu_pd(&p[2].x, _mm256_extractf128_pd(even, 1));
        _mm_storeu_pd(&p[3].x, _mm256_extractf128_pd(odd, 1));
        for (int k = 0; k < 4; ++k)
            _mm_store_sd(&p[k].z, one);
    }
    return i;
}

}  // namespace K

#endif  // K_AVX2_FORMS
