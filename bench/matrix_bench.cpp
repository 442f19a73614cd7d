// Matrix workloads: K against Eigen, GLM and a plain loop on the same matrices.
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

BENCHMARK(inverse3K)->Name("inverse3/K");
BENCHMARK(inverse3Eigen)->Name("inverse3/Eigen");
BENCHMARK(inverse3Glm)->Name("inverse3/GLM");
BENCHMARK(inverse3Loop)->Name("inverse3/loop");

}  // namespace
