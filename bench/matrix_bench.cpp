// Matrix workloads: K against Eigen, GLM and a plain loop on the same matrices, a batch of
// different matrices per timed iteration.
#include <Eigen/Dense>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cstring>

#include "K/matrix.h"
#include "inputs.h"

namespace {

using kbench::kBatch;

const std::vector<K_Matrix3>& inputs3() {
    static const auto v = kbench::randomMatrices<K_Matrix3, 3>(kBatch, 3);
    return v;
}

void inverse3K(benchmark::State& state) {
    const auto& in = inputs3();
    std::vector<K_Matrix3> out(kBatch);
    kbench::timeBatch(state, kBatch,
                      [&](size_t i) { K_InverseMatrixQuiet(&in[i], &out[i], nullptr); });
}

void inverse3Eigen(benchmark::State& state) {
    using M = Eigen::Matrix<double, 3, 3, Eigen::RowMajor>;
    const auto& in = inputs3();
    std::vector<M> out(kBatch);
    kbench::timeBatch(state, kBatch,
                      [&](size_t i) { out[i] = Eigen::Map<const M>(&in[i].m[0][0]).inverse(); });
}

void inverse3Glm(benchmark::State& state) {
    const auto& in = inputs3();
    std::vector<glm::dmat3> out(kBatch);
    kbench::timeBatch(state, kBatch,
                      [&](size_t i) { out[i] = glm::inverse(glm::make_mat3(&in[i].m[0][0])); });
}

// The textbook closed form: cofactors over the determinant, no pivoting.
void inverse3Loop(benchmark::State& state) {
    const auto& in = inputs3();
    std::vector<K_Matrix3> out(kBatch);
    kbench::timeBatch(state, kBatch, [&](size_t k) {
        const auto& a = in[k].m;
        auto& r = out[k].m;
        const double c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
        const double c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
        const double c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
        const double inv = 1.0 / (a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02);
        r[0][0] = c00 * inv;
        r[1][0] = c01 * inv;
        r[2][0] = c02 * inv;
        r[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * inv;
        r[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * inv;
        r[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * inv;
        r[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * inv;
        r[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * inv;
        r[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * inv;
    });
}

const std::vector<K_Matrix4>& inputs4(uint64_t seed) {
    static const auto a = kbench::randomMatrices<K_Matrix4, 4>(kBatch, 4);
    static const auto b = kbench::randomMatrices<K_Matrix4, 4>(kBatch, 5);
    return seed == 0 ? a : b;
}

using EigenM4 = Eigen::Matrix<double, 4, 4, Eigen::RowMajor>;

const double* data(const K_Matrix4& m) {
    return &m.m[0][0];
}

// The six-product rule for one 3x3 minor, rows r0 < r1 < r2 and columns c0 < c1 < c2.
double minor3(const double (&a)[4][4], int r0, int r1, int r2, int c0, int c1, int c2) {
    return a[r0][c0] * (a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1]) -
           a[r0][c1] * (a[r1][c0] * a[r2][c2] - a[r1][c2] * a[r2][c0]) +
           a[r0][c2] * (a[r1][c0] * a[r2][c1] - a[r1][c1] * a[r2][c0]);
}

void inverse4K(benchmark::State& state) {
    const auto& in = inputs4(0);
    std::vector<K_Matrix4> out(kBatch);
    kbench::timeBatch(state, kBatch,
                      [&](size_t i) { K_InverseMatrix4Quiet(&in[i], &out[i], nullptr); });
}

void inverse4Eigen(benchmark::State& state) {
    const auto& in = inputs4(0);
    std::vector<EigenM4> out(kBatch);
    kbench::timeBatch(state, kBatch,
                      [&](size_t i) { out[i] = Eigen::Map<const EigenM4>(data(in[i])).inverse(); });
}

void inverse4Glm(benchmark::State& state) {
    const auto& in = inputs4(0);
    std::vector<glm::dmat4> out(kBatch);
    kbench::timeBatch(state, kBatch,
                      [&](size_t i) { out[i] = glm::inverse(glm::make_mat4(data(in[i]))); });
}

// The textbook closed form: sixteen cofactors over the determinant, shared 2x2 products left to
// the compiler, one reciprocal.
void inverse4Loop(benchmark::State& state) {
    const auto& in = inputs4(0);
    std::vector<K_Matrix4> out(kBatch);
    kbench::timeBatch(state, kBatch, [&](size_t k) {
        const auto& a = in[k].m;
        static constexpr int others[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
        double cof[4][4];
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                const auto& R = others[r];
                const auto& C = others[c];
                const double m = minor3(a, R[0], R[1], R[2], C[0], C[1], C[2]);
                cof[r][c] = (r + c) % 2 == 0 ? m : -m;
            }
        }
        const double inv = 1.0 / (a[0][0] * cof[0][0] + a[0][1] * cof[0][1] + a[0][2] * cof[0][2] +
                                  a[0][3] * cof[0][3]);
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j)
                out[k].m[i][j] = cof[j][i] * inv;
        }
    });
}

void product4K(benchmark::State& state) {
    const auto& a = inputs4(0);
    const auto& b = inputs4(1);
    std::vector<K_Matrix4> out(kBatch);
    kbench::timeBatch(state, kBatch, [&](size_t i) { K_ConcatMatrix4(&a[i], &b[i], &out[i]); });
}

void product4Eigen(benchmark::State& state) {
    const auto& a = inputs4(0);
    const auto& b = inputs4(1);
    std::vector<EigenM4> out(kBatch);
    kbench::timeBatch(state, kBatch, [&](size_t i) {
        out[i].noalias() =
            Eigen::Map<const EigenM4>(data(a[i])) * Eigen::Map<const EigenM4>(data(b[i]));
    });
}

void product4Glm(benchmark::State& state) {
    const auto& a = inputs4(0);
    const auto& b = inputs4(1);
    std::vector<glm::dmat4> out(kBatch);
    // Column-major storage of the row-major records: the transposes, multiplied in turn.
    kbench::timeBatch(state, kBatch, [&](size_t i) {
        out[i] = glm::make_mat4(data(b[i])) * glm::make_mat4(data(a[i]));
    });
}

void product4Loop(benchmark::State& state) {
    const auto& a = inputs4(0);
    const auto& b = inputs4(1);
    std::vector<K_Matrix4> out(kBatch);
    kbench::timeBatch(state, kBatch, [&](size_t k) {
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                out[k].m[i][j] = a[k].m[i][0] * b[k].m[0][j] + a[k].m[i][1] * b[k].m[1][j] +
                                 a[k].m[i][2] * b[k].m[2][j] + a[k].m[i][3] * b[k].m[3][j];
            }
        }
    });
}

void determinant4K(benchmark::State& state) {
    const auto& in = inputs4(0);
    std::vector<double> out(kBatch);
    kbench::timeBatch(state, kBatch, [&](size_t i) { K_GetMatrix4Determinant(&in[i], &out[i]); });
}

void determinant4Eigen(benchmark::State& state) {
    const auto& in = inputs4(0);
    std::vector<double> out(kBatch);
    kbench::timeBatch(state, kBatch, [&](size_t i) {
        out[i] = Eigen::Map<const EigenM4>(data(in[i])).determinant();
    });
}

void determinant4Glm(benchmark::State& state) {
    const auto& in = inputs4(0);
    std::vector<double> out(kBatch);
    kbench::timeBatch(state, kBatch,
                      [&](size_t i) { out[i] = glm::determinant(glm::make_mat4(data(in[i]))); });
}

void determinant4Loop(benchmark::State& state) {
    const auto& in = inputs4(0);
    std::vector<double> out(kBatch);
    kbench::timeBatch(state, kBatch, [&](size_t k) {
        const auto& a = in[k].m;
        out[k] = a[0][0] * minor3(a, 1, 2, 3, 1, 2, 3) - a[0][1] * minor3(a, 1, 2, 3, 0, 2, 3) +
                 a[0][2] * minor3(a, 1, 2, 3, 0, 1, 3) - a[0][3] * minor3(a, 1, 2, 3, 0, 1, 2);
    });
}

BENCHMARK(inverse3K)->Name("inverse3/K");
BENCHMARK(inverse3Eigen)->Name("inverse3/Eigen");
BENCHMARK(inverse3Glm)->Name("inverse3/GLM");
BENCHMARK(inverse3Loop)->Name("inverse3/loop");
BENCHMARK(inverse4K)->Name("inverse4/K");
BENCHMARK(inverse4Eigen)->Name("inverse4/Eigen");
BENCHMARK(inverse4Glm)->Name("inverse4/GLM");
BENCHMARK(inverse4Loop)->Name("inverse4/loop");
BENCHMARK(product4K)->Name("product4/K");
BENCHMARK(product4Eigen)->Name("product4/Eigen");
BENCHMARK(product4Glm)->Name("product4/GLM");
BENCHMARK(product4Loop)->Name("product4/loop");
BENCHMARK(determinant4K)->Name("determinant4/K");
BENCHMARK(determinant4Eigen)->Name("determinant4/Eigen");
BENCHMARK(determinant4Glm)->Name("determinant4/GLM");
BENCHMARK(determinant4Loop)->Name("determinant4/loop");

}  // namespace
