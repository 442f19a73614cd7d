// Point-array workloads: K against Eigen, GLM, a plain loop and memcpy of the same buffer, on
// 1,000,000 points (memory bound) and on 64 points (in cache); and one point to the screen
// through an eye and a perspective screen matrix against GLM's project. Each timed iteration maps
// the array in place, alternately through a matrix and its inverse, so that the points stay where
// they started and never drift into infinities or subnormals.
#include <Eigen/Dense>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <immintrin.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "K/matrix.h"
#include "K/transform.h"
#include "inputs.h"

namespace {

using Point2 = K_Vector2T<double>;
using Point3 = K_Vector3T<double>;
using Point4 = K_Vector4T<double>;

constexpr double kZeroBand = 1e-12;

template <class Point>
std::vector<Point> randomPoints(size_t n, uint64_t seed) {
    constexpr size_t kComponents = sizeof(Point) / sizeof(double);
    const auto v = kbench::uniformDoubles(n * kComponents, -100.0, 100.0, seed);
    std::vector<Point> points(n);
    std::memcpy(points.data(), v.data(), n * sizeof(Point));
    if constexpr (kComponents == 4) {
        for (size_t i = 0; i < n; ++i)
            points[i].w = 1.0;
    }
    return points;
}

// A rotation by 0.3 radians with a translation, and its inverse.
struct Affine2 {
    K_Matrix3 m[2];
    Affine2() {
        K_SetIdentityMatrix(&m[0]);
        K_RotateMatrix(&m[0], 17.0, 3.0, -2.0);
        K_TranslateMatrix(&m[0], 5.0, 7.0);
        K_InverseMatrixQuiet(&m[0], &m[1], nullptr);
    }
};

// Rotation, translation and a perspective column that keeps w' within [0.4, 1.6] over the
// points, and its inverse: every point takes the divide.
struct Projective {
    K_Matrix4 m[2];
    Projective() {
        K_IdentityMatrix4(&m[0]);
        K_RotateMatrix4XYZ(0.3, -0.2, 0.5, &m[0]);
        K_TranslateMatrix4(4.0, -3.0, 2.0, &m[0]);
        m[0].m[0][3] = 0.001;
        m[0].m[1][3] = -0.002;
        m[0].m[2][3] = 0.0015;
        K_InverseMatrix4Quiet(&m[0], &m[1], nullptr);
    }
};

template <class Point, class Op>
void timeInPlace(benchmark::State& state, uint64_t seed, Op op) {
    const size_t n = static_cast<size_t>(state.range(0));
    auto points = randomPoints<Point>(n, seed);
    size_t k = 0;
    for (auto _ : state) {
        op(points.data(), n, k++ & 1);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(points.data());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

// The floor: the same number of bytes read and written by the fastest copy there is.
template <class Point>
void timeCopy(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const auto source = randomPoints<Point>(n, 1);
    std::vector<Point> target(n);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), n * sizeof(Point));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

// ---- 2D affine map

void affine2K(benchmark::State& state) {
    static const Affine2 t;
    timeInPlace<Point2>(state, 1, [&](Point2* p, size_t n, size_t k) {
        K_TransformFloatPoints(&t.m[k], static_cast<int32_t>(n), p);
    });
}

void affine2Loop(benchmark::State& state) {
    static const Affine2 t;
    timeInPlace<Point2>(state, 1, [&](Point2* p, size_t n, size_t k) {
        const auto& m = t.m[k].m;
        for (size_t i = 0; i < n; ++i) {
            const double x = p[i].x, y = p[i].y;
            p[i].x = x * m[0][0] + y * m[1][0] + m[2][0];
            p[i].y = x * m[0][1] + y * m[1][1] + m[2][1];
        }
    });
}

void affine2Eigen(benchmark::State& state) {
    static const Affine2 t;
    Eigen::Transform<double, 2, Eigen::Affine> e[2];
    for (int k = 0; k < 2; ++k) {
        const auto& m = t.m[k].m;
        e[k].linear() << m[0][0], m[1][0], m[0][1], m[1][1];
        e[k].translation() << m[2][0], m[2][1];
    }
    timeInPlace<Point2>(state, 1, [&](Point2* p, size_t n, size_t k) {
        for (size_t i = 0; i < n; ++i) {
            Eigen::Map<Eigen::Vector2d> v(&p[i].x);
            v = e[k] * v;
        }
    });
}

void affine2Glm(benchmark::State& state) {
    static const Affine2 t;
    const glm::dmat3 g[2] = {glm::make_mat3(&t.m[0].m[0][0]), glm::make_mat3(&t.m[1].m[0][0])};
    timeInPlace<Point2>(state, 1, [&](Point2* p, size_t n, size_t k) {
        for (size_t i = 0; i < n; ++i) {
            const glm::dvec3 r = g[k] * glm::dvec3(p[i].x, p[i].y, 1.0);
            p[i].x = r.x;
            p[i].y = r.y;
        }
    });
}

// ---- 3D points through a 4x4 matrix with the homogeneous divide

void points3K(benchmark::State& state) {
    static const Projective t;
    timeInPlace<Point3>(state, 2, [&](Point3* p, size_t n, size_t k) {
        K_Transform3DFloatPoints(&t.m[k], static_cast<int32_t>(n), p);
    });
}

void points3Loop(benchmark::State& state) {
    static const Projective t;
    timeInPlace<Point3>(state, 2, [&](Point3* p, size_t n, size_t k) {
        const auto& m = t.m[k].m;
        for (size_t i = 0; i < n; ++i) {
            const double x = p[i].x, y = p[i].y, z = p[i].z;
            double nx = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
            double ny = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
            double nz = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
            const double w = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
            if (std::fabs(w) >= kZeroBand) {
                const double r = 1.0 / w;
                nx *= r, ny *= r, nz *= r;
            }
            p[i].x = nx, p[i].y = ny, p[i].z = nz;
        }
    });
}

void points3Eigen(benchmark::State& state) {
    static const Projective t;
    Eigen::Matrix4d e[2];
    for (int k = 0; k < 2; ++k)
        e[k] = Eigen::Map<const Eigen::Matrix4d>(&t.m[k].m[0][0]);  // column-major: transposed
    timeInPlace<Point3>(state, 2, [&](Point3* p, size_t n, size_t k) {
        for (size_t i = 0; i < n; ++i) {
            Eigen::Map<Eigen::Vector3d> v(&p[i].x);
            const Eigen::Vector4d h = e[k] * v.homogeneous();
            if (std::fabs(h.w()) >= kZeroBand) {
                v = h.hnormalized();
            } else {
                v = h.head<3>();
            }
        }
    });
}

void points3Glm(benchmark::State& state) {
    static const Projective t;
    const glm::dmat4 g[2] = {glm::make_mat4(&t.m[0].m[0][0]), glm::make_mat4(&t.m[1].m[0][0])};
    timeInPlace<Point3>(state, 2, [&](Point3* p, size_t n, size_t k) {
        for (size_t i = 0; i < n; ++i) {
            const glm::dvec4 h = g[k] * glm::dvec4(p[i].x, p[i].y, p[i].z, 1.0);
            const glm::dvec3 r = std::fabs(h.w) >= kZeroBand ? glm::dvec3(h) / h.w : glm::dvec3(h);
            p[i].x = r.x, p[i].y = r.y, p[i].z = r.z;
        }
    });
}

// ---- 4-vectors through a 4x4 matrix with the homogeneous divide

void vectors4K(benchmark::State& state) {
    static const Projective t;
    timeInPlace<Point4>(state, 3, [&](Point4* p, size_t n, size_t k) {
        K_TransformVector4(&t.m[k], static_cast<int32_t>(n), p);
    });
}

// The peers of the homogeneous maps. kBand leaves a w' in the zero band undivided, as
// K_TransformVector4 does; without it every point is divided and w set to 1, as the matrix
// classes' fast divide does.
template <bool kBand>
void homogeneousLoop(benchmark::State& state) {
    static const Projective t;
    timeInPlace<Point4>(state, 3, [&](Point4* p, size_t n, size_t k) {
        const auto& m = t.m[k].m;
        for (size_t i = 0; i < n; ++i) {
            const double x = p[i].x, y = p[i].y, z = p[i].z, w = p[i].w;
            double nx = x * m[0][0] + y * m[1][0] + z * m[2][0] + w * m[3][0];
            double ny = x * m[0][1] + y * m[1][1] + z * m[2][1] + w * m[3][1];
            double nz = x * m[0][2] + y * m[1][2] + z * m[2][2] + w * m[3][2];
            double nw = x * m[0][3] + y * m[1][3] + z * m[2][3] + w * m[3][3];
            if (!kBand || std::fabs(nw) >= kZeroBand) {
                const double r = 1.0 / nw;
                nx *= r, ny *= r, nz *= r, nw = 1.0;
            }
            p[i].x = nx, p[i].y = ny, p[i].z = nz, p[i].w = nw;
        }
    });
}

template <bool kBand>
void homogeneousEigen(benchmark::State& state) {
    static const Projective t;
    Eigen::Matrix4d e[2];
    for (int k = 0; k < 2; ++k)
        e[k] = Eigen::Map<const Eigen::Matrix4d>(&t.m[k].m[0][0]);
    timeInPlace<Point4>(state, 3, [&](Point4* p, size_t n, size_t k) {
        for (size_t i = 0; i < n; ++i) {
            Eigen::Map<Eigen::Vector4d> v(&p[i].x);
            v = e[k] * v;
            if (!kBand || std::fabs(v.w()) >= kZeroBand) {
                v.head<3>() *= 1.0 / v.w();
                v.w() = 1.0;
            }
        }
    });
}

template <bool kBand>
void homogeneousGlm(benchmark::State& state) {
    static const Projective t;
    const glm::dmat4 g[2] = {glm::make_mat4(&t.m[0].m[0][0]), glm::make_mat4(&t.m[1].m[0][0])};
    timeInPlace<Point4>(state, 3, [&](Point4* p, size_t n, size_t k) {
        for (size_t i = 0; i < n; ++i) {
            glm::dvec4 h = g[k] * glm::dvec4(p[i].x, p[i].y, p[i].z, p[i].w);
            if (!kBand || std::fabs(h.w) >= kZeroBand)
                h = glm::dvec4(glm::dvec3(h) * (1.0 / h.w), 1.0);
            p[i].x = h.x, p[i].y = h.y, p[i].z = h.z, p[i].w = h.w;
        }
    });
}

void vectors4Loop(benchmark::State& state) {
    homogeneousLoop<true>(state);
}

void vectors4Eigen(benchmark::State& state) {
    homogeneousEigen<true>(state);
}

void vectors4Glm(benchmark::State& state) {
    homogeneousGlm<true>(state);
}

// ---- 4-vectors through a 4x4 matrix, always divided by w' (the matrix classes' fast arrays)

void divide4K(benchmark::State& state) {
    static const Projective t;
    timeInPlace<Point4>(state, 3, [&](Point4* p, size_t n, size_t k) {
        t.m[k].TransformPointsAndDivideFast(static_cast<int32_t>(n), p);
    });
}

// The same with the test of w' and its exception, which no point here takes.
void divide4CheckedK(benchmark::State& state) {
    static const Projective t;
    timeInPlace<Point4>(state, 3, [&](Point4* p, size_t n, size_t k) {
        t.m[k].TransformPointsAndDivide(static_cast<int32_t>(n), p);
    });
}

void divide4Loop(benchmark::State& state) {
    homogeneousLoop<false>(state);
}

void divide4Eigen(benchmark::State& state) {
    homogeneousEigen<false>(state);
}

void divide4Glm(benchmark::State& state) {
    homogeneousGlm<false>(state);
}

// A camera 600 units in front of points spread over [-100, 100]³ (all well ahead of the near
// plane), a screen matrix that projects with w' = z, and an identity final matrix.
struct Projection {
    K_Matrix4 eye;
    K_Matrix4 screen{{{500, 0, 0, 0}, {0, 500, 0, 0}, {320, 240, 1, 1}, {0, 0, 0, 0}}};
    K_Matrix3 final{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    std::vector<Point3> points = randomPoints<Point3>(kbench::kBatch, 31);
    Projection() {
        K_IdentityMatrix4(&eye);
        K_RotateMatrix4XYZ(0.3, 0.2, 0.1, &eye);
        K_TranslateMatrix4(0.0, 0.0, 600.0, &eye);
    }
};

void projectK(benchmark::State& state) {
    const Projection p;
    std::vector<Point3> out(p.points.size());
    kbench::timeBatch(state, p.points.size(), [&](size_t i) {
        out[i] = p.points[i];
        K_TransformPoint3DtoScreen(p.eye, p.screen, p.final, &out[i]);
    });
}

// GLM's column vectors are K's rows, so the records read as GLM matrices of the same maps; the
// viewport maps GLM's [-1, 1] back onto the screen units unchanged.
void projectGlm(benchmark::State& state) {
    const Projection p;
    const glm::dmat4 model = glm::make_mat4(&p.eye.m[0][0]);
    const glm::dmat4 projection = glm::make_mat4(&p.screen.m[0][0]);
    const glm::dvec4 viewport(-1.0, -1.0, 2.0, 2.0);
    std::vector<glm::dvec3> out(p.points.size());
    kbench::timeBatch(state, p.points.size(), [&](size_t i) {
        const Point3& q = p.points[i];
        out[i] = glm::project(glm::dvec3(q.x, q.y, q.z), model, projection, viewport);
    });
}

// The floor: only the steps the order requires, inlined, one point at a time, AVX2 with a matrix
// row per register (no FMA): (x, y, z, 1)·eye, its zero-band test and one reciprocal for x, y,
// z; the near-plane test; screen·(final widened) formed in full, its zeros and ones multiplied
// as the product defines (an infinite or NaN screen element times 0 is NaN); (e, 1)·S, its
// test and reciprocal. No call, no dispatch, no report. The memory barrier per point makes the
// compiler re-read the matrices and form S again, as every call must.
#define KBENCH_AVX2 __attribute__((target("avx2")))

template <int k>
KBENCH_AVX2 inline double lane(__m256d v) {
    const __m128d half = k < 2 ? _mm256_castpd256_pd128(v) : _mm256_extractf128_pd(v, 1);
    return _mm_cvtsd_f64(k % 2 == 0 ? half : _mm_unpackhi_pd(half, half));
}

KBENCH_AVX2 inline __m256d pointTimes(double x, double y, double z, const __m256d (&m)[4]) {
    const __m256d xy = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(x), m[0]),
                                     _mm256_mul_pd(_mm256_set1_pd(y), m[1]));
    return _mm256_add_pd(_mm256_add_pd(xy, _mm256_mul_pd(_mm256_set1_pd(z), m[2])), m[3]);
}

inline bool insideBand(double w) {
    return -kZeroBand < w && w < kZeroBand;
}

KBENCH_AVX2 int projectFloorBatch(const Projection& p, Point3* out) {
    int failed = 0;
    for (size_t i = 0; i < p.points.size(); ++i) {
        benchmark::ClobberMemory();
        const Point3& in = p.points[i];
        const __m256d eye[4] = {_mm256_loadu_pd(p.eye.m[0]), _mm256_loadu_pd(p.eye.m[1]),
                                _mm256_loadu_pd(p.eye.m[2]), _mm256_loadu_pd(p.eye.m[3])};
        const __m256d q = pointTimes(in.x, in.y, in.z, eye);
        const double w = lane<3>(q);
        if (insideBand(w)) {
            ++failed;
            continue;
        }
        const __m256d e = _mm256_mul_pd(q, _mm256_set1_pd(1.0 / w));
        if (lane<2>(e) < 0.1) {
            out[i] = in;
            continue;
        }
        const auto& f = p.final.m;
        const __m256d widened[4] = {
            _mm256_setr_pd(f[0][0], f[0][1], 0.0, 0.0), _mm256_setr_pd(f[1][0], f[1][1], 0.0, 0.0),
            _mm256_setr_pd(0.0, 0.0, 1.0, 0.0), _mm256_setr_pd(f[2][0], f[2][1], 0.0, 1.0)};
        __m256d s[4];
        for (int r = 0; r < 4; ++r) {
            const double* a = p.screen.m[r];
            const __m256d ab = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(a[0]), widened[0]),
                                             _mm256_mul_pd(_mm256_set1_pd(a[1]), widened[1]));
            s[r] = _mm256_add_pd(_mm256_add_pd(ab, _mm256_mul_pd(_mm256_set1_pd(a[2]), widened[2])),
                                 _mm256_mul_pd(_mm256_set1_pd(a[3]), widened[3]));
        }
        const __m256d g = pointTimes(lane<0>(e), lane<1>(e), lane<2>(e), s);
        const double gw = lane<3>(g);
        if (insideBand(gw)) {
            ++failed;
            continue;
        }
        const __m256d h = _mm256_mul_pd(g, _mm256_set1_pd(1.0 / gw));
        _mm_storeu_pd(&out[i].x, _mm256_castpd256_pd128(h));
        _mm_store_sd(&out[i].z, _mm256_extractf128_pd(h, 1));
    }
    return failed;
}

void projectFloor(benchmark::State& state) {
    const Projection p;
    std::vector<Point3> out(p.points.size()), expected = p.points;
    if (!__builtin_cpu_supports("avx2")) {
        state.SkipWithError("the floor is written for AVX2");
        return;
    }
    for (auto& q : expected)
        K_TransformPoint3DtoScreen(p.eye, p.screen, p.final, &q);
    if (projectFloorBatch(p, out.data()) != 0 ||
        std::memcmp(out.data(), expected.data(), out.size() * sizeof(Point3)) != 0) {
        std::fprintf(stderr, "project3d/floor: the floor's points differ from K's\n");
        std::abort();
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(projectFloorBatch(p, out.data()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * p.points.size()));
}

// One row per workload and size; the names end in the number of points.
#define K_POINT_WORKLOAD(name, fn, point, size)           \
    BENCHMARK(fn##K)->Name(name "/K")->Arg(size);         \
    BENCHMARK(fn##Eigen)->Name(name "/Eigen")->Arg(size); \
    BENCHMARK(fn##Glm)->Name(name "/GLM")->Arg(size);     \
    BENCHMARK(fn##Loop)->Name(name "/loop")->Arg(size);   \
    BENCHMARK(timeCopy<point>)->Name(name "/memcpy")->Arg(size);

K_POINT_WORKLOAD("affine2_1M", affine2, Point2, 1000000)
K_POINT_WORKLOAD("points3_1M", points3, Point3, 1000000)
K_POINT_WORKLOAD("vectors4_1M", vectors4, Point4, 1000000)
K_POINT_WORKLOAD("affine2_64", affine2, Point2, 64)
K_POINT_WORKLOAD("points3_64", points3, Point3, 64)
K_POINT_WORKLOAD("vectors4_64", vectors4, Point4, 64)
K_POINT_WORKLOAD("divide4_1M", divide4, Point4, 1000000)
K_POINT_WORKLOAD("divide4_64", divide4, Point4, 64)
BENCHMARK(divide4CheckedK)->Name("divide4checked_1M/K")->Arg(1000000);
BENCHMARK(divide4CheckedK)->Name("divide4checked_64/K")->Arg(64);
BENCHMARK(projectK)->Name("project3d/K");
BENCHMARK(projectGlm)->Name("project3d/GLM");
BENCHMARK(projectFloor)->Name("project3d/floor");

}  // namespace
