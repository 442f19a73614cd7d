// One row of a matrix per register: the eye point and the screen point are each one register,
// lane c computing component c in the scalar order, and screen·(final widened) is the AVX2
// product of the library. Each divide multiplies the whole register by 1/w'; lanes 0 to 2 are
// x'·r, y'·r, z'·r as in the scalar divide and lane 3 is never read. Built for AVX2 without FMA.
#include "frame/wide_forms.h"

#if K_AVX2_FORMS  // x86-64 only

#include <immintrin.h>

#include "matrix/wide_rows.h"
#include "scalar/zero_band.h"
#include "transform/near_plane.h"
#include "transform/screen_steps.h"

namespace K {

namespace {

template <int k>
K_WIDE inline double Lane(__m256d v) {
    const __m128d half = k < 2 ? _mm256_castpd256_pd128(v) : _mm256_extractf128_pd(v, 1);
    return _mm_cvtsd_f64(k % 2 == 0 ? half : _mm_unpackhi_pd(half, half));
}

// The rows of WidenedMatrix3 (matrix/matrix4_steps.h) straight into registers: (m00, m01, 0, 0),
// (m10, m11, 0, 0), (0, 0, 1, 0), (m20, m21, 0, 1).
K_WIDE inline WideRows WidenedRows(const K_Matrix3& m3) {
    const auto& m = m3.m;
    return {{_mm256_zextpd128_pd256(_mm_loadu_pd(m[0])), _mm256_zextpd128_pd256(_mm_loadu_pd(m[1])),
             _mm256_setr_pd(0.0, 0.0, 1.0, 0.0),
             _mm256_insertf128_pd(_mm256_zextpd128_pd256(_mm_loadu_pd(m[2])), _mm_setr_pd(0.0, 1.0),
                                  1)}};
}

}  // namespace

K_WIDE bool PointToScreenWide(const K_Matrix4& eye, const K_Matrix4& screen,
                              const K_Matrix3& finalMatrix, double x, double y, double z,
                              K_Vector3T<double>* out) {
    const __m256d q = PointTimesRows(x, y, z, LoadWideRows(eye));
    const double w = Lane<3>(q);
    if (IsInsideZeroBand(w)) ThrowScreenWZero();
    const __m256d e = _mm256_mul_pd(q, _mm256_set1_pd(1.0 / w));
    const double ez = Lane<2>(e);
    if (IsBehindNearPlane(ez)) return false;
    const WideRows s = RowsTimesRows(screen, WidenedRows(finalMatrix));
    const __m256d f = PointTimesRows(Lane<0>(e), Lane<1>(e), ez, s);
    const double fw = Lane<3>(f);
    if (IsInsideZeroBand(fw)) ThrowScreenWZero();
    const __m256d g = _mm256_mul_pd(f, _mm256_set1_pd(1.0 / fw));
    _mm_storeu_pd(&out->x, _mm256_castpd256_pd128(g));
    _mm_store_sd(&out->z, _mm256_extractf128_pd(g, 1));
    return true;
}

}  // namespace K

#endif  // K_AVX2_FORMS
