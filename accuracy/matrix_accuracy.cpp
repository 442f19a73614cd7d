// Products, inverses and determinants of 3x3 and 4x4 matrices.
#include <algorithm>
#include <cmath>
#include <string>

#include "K/matrix.h"
#include "families.h"
#include "inputs.h"
#include "peers.h"

namespace accuracy {
namespace {

constexpr int kRandomCount = 20000;
constexpr int kPerDecade = 200;  // conditioned matrices per power of ten, 10^0 to 10^16

// What differs between the two sizes: K's calls and the record types.
template <int N>
struct Size;

template <>
struct Size<3> {
    using KMatrix = K_Matrix3;
    static constexpr const char* kName = "3x3";
    static KMatrix Product(const KMatrix& a, const KMatrix& b) {
        KMatrix r = a;
        K_ConcatMatrix(&b, &r);  // r := r·b
        return r;
    }
    static bool Inverse(const KMatrix& a, KMatrix* r) {
        return K_InverseMatrixQuiet(&a, r, nullptr) == 0;
    }
    static double Determinant(const KMatrix& a) { return a.Determinant(); }
};

template <>
struct Size<4> {
    using KMatrix = K_Matrix4;
    static constexpr const char* kName = "4x4";
    static KMatrix Product(const KMatrix& a, const KMatrix& b) {
        KMatrix r;
        K_ConcatMatrix4(&a, &b, &r);
        return r;
    }
    static bool Inverse(const KMatrix& a, KMatrix* r) {
        return K_InverseMatrix4Quiet(&a, r, nullptr) == 0;
    }
    static double Determinant(const KMatrix& a) {
        double d;
        K_GetMatrix4Determinant(&a, &d);
        return d;
    }
};

template <int N>
typename Size<N>::KMatrix FromRows(const double* rows) {
    typename Size<N>::KMatrix m;
    for (int i = 0; i < N * N; ++i)
        (&m.m[0][0])[i] = rows[i];
    return m;
}

template <int N>
typename Size<N>::KMatrix RandomMatrix(Random& random, bool logUniform) {
    double rows[N * N];
    for (double& x : rows)
        x = logUniform ? random.LogUniform(-8, 8) : random.Uniform(-1, 1);
    return FromRows<N>(rows);
}

// Every element of a computed matrix against the exact one; returns the largest error in ulps of
// the largest exact element (the normwise error of the plots).
template <int N, class KMatrix>
double AddMatrix(Report& report, const Row& row, Library library, const KMatrix& computed,
                 const Mp (&exact)[N][N], const Mp (&scale)[N][N]) {
    Mp largest;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            largest = Max(largest, Abs(exact[i][j]));
    double normwise = 0;
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j) {
            report.Add(row, library, computed.m[i][j], exact[i][j], scale[i][j]);
            normwise = std::max(normwise, ScaleError(computed.m[i][j], exact[i][j], largest));
        }
    }
    return normwise;
}

template <int N>
void MeasureProducts(Report& report, const char* inputs, uint64_t seed, bool logUniform) {
    using KMatrix = typename Size<N>::KMatrix;
    Random random(seed);
    Row row{"Matrices", std::string("product ") + Size<N>::kName, inputs, "elements"};
    for (int sample = 0; sample < kRandomCount; ++sample) {
        KMatrix a = RandomMatrix<N>(random, logUniform), b = RandomMatrix<N>(random, logUniform);
        Mp exact[N][N], scale[N][N];
        for (int i = 0; i < N; ++i) {
            for (int j = 0; j < N; ++j) {
                for (int k = 0; k < N; ++k) {
                    Mp term = Mp(a.m[i][k]) * Mp(b.m[k][j]);
                    exact[i][j] += term;
                    scale[i][j] += Abs(term);
                }
            }
        }
        AddMatrix<N>(report, row, Library::kK, Size<N>::Product(a, b), exact, scale);
        AddMatrix<N>(report, row, Library::kEigen, FromEigen(EigenRow<N>(ToEigen(a) * ToEigen(b))),
                     exact, scale);
        // GLM holds the transposes: (A·B)^T = B^T·A^T.
        AddMatrix<N>(report, row, Library::kGlm, FromGlm(ToGlm(b) * ToGlm(a)), exact, scale);
    }
}

// Four decades to a row of the table, by the condition number measured exactly.
std::string ConditionBin(double cond) {
    static const char* const kBins[] = {"cond 1 to 1e4", "cond 1e4 to 1e8", "cond 1e8 to 1e12",
                                        "cond 1e12 to 1e16", "cond 1e16 and more"};
    int decade = static_cast<int>(std::floor(std::log10(cond)));
    return kBins[std::clamp(decade / 4, 0, 4)];
}

// Inverse and determinant of one matrix, with the condition number for the plots. A matrix that
// K refuses as singular is counted in a row of its own (Eigen and GLM always answer).
template <int N>
void MeasureInverse(Report& report, const typename Size<N>::KMatrix& a, std::string inputs,
                    bool plot) {
    using KMatrix = typename Size<N>::KMatrix;
    Mp exactA[N][N], exact[N][N];
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            exactA[i][j] = Mp(a.m[i][j]);
    if (!InverseMp<N>(exactA, exact)) return;
    double cond = ConditionNumber<N>(exactA, exact).ToDouble();
    if (plot) inputs = ConditionBin(cond) + ", " + inputs;
    Mp largest, scale[N][N];
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            largest = Max(largest, Abs(exact[i][j]));
    for (auto& r : scale)
        for (Mp& s : r)
            s = largest;

    const std::string size = Size<N>::kName;
    Row row{"Matrices", "inverse " + size, inputs, "elements"};
    const std::string title = "inverse " + size;
    const char* xLabel = "condition number (infinity norm)";
    const char* yLabel = "largest error, ulps of the largest element";
    KMatrix k;
    if (Size<N>::Inverse(a, &k)) {
        double e = AddMatrix<N>(report, row, Library::kK, k, exact, scale);
        if (plot) report.Plot("Matrices", title, xLabel, yLabel, "K", cond, e);
    } else {
        report.AddValue(Row{"Matrices", "inverse " + size, inputs, "refused as singular", "count"},
                        Library::kK, 1);
    }
    double e = AddMatrix<N>(report, row, Library::kEigen,
                            FromEigen(EigenRow<N>(ToEigen(a).inverse())), exact, scale);
    if (plot) report.Plot("Matrices", title, xLabel, yLabel, "Eigen", cond, e);
    e = AddMatrix<N>(report, row, Library::kGlm, FromGlm(glm::inverse(ToGlm(a))), exact, scale);
    if (plot) report.Plot("Matrices", title, xLabel, yLabel, "GLM", cond, e);

    Mp det, detScale;
    DeterminantMp<N>(exactA, &det, &detScale);
    Row detRow{"Matrices", "determinant " + size, inputs, "value"};
    const std::string detTitle = "determinant " + size;
    const char* detY = "error, ulps of the sum of |terms|";
    double dk = report.Add(detRow, Library::kK, Size<N>::Determinant(a), det, detScale);
    double de = report.Add(detRow, Library::kEigen, ToEigen(a).determinant(), det, detScale);
    double dg = report.Add(detRow, Library::kGlm, glm::determinant(ToGlm(a)), det, detScale);
    if (plot) {
        report.Plot("Matrices", detTitle, xLabel, detY, "K", cond, dk);
        report.Plot("Matrices", detTitle, xLabel, detY, "Eigen", cond, de);
        report.Plot("Matrices", detTitle, xLabel, detY, "GLM", cond, dg);
    }
}

template <int N>
void MeasureInverses(Report& report, uint64_t seed) {
    Random random(seed);
    for (int sample = 0; sample < kRandomCount; ++sample)
        MeasureInverse<N>(report, RandomMatrix<N>(random, false),
                          "uniform [-1, 1], seed " + std::to_string(seed), false);
    // Singular values from sqrt(kappa) down to 1/sqrt(kappa), so that the determinant stays near
    // 1 and neither K's singularity bound (on a pivot or on the determinant) interferes.
    for (int decade = 0; decade <= 16; ++decade) {
        for (int sample = 0; sample < kPerDecade; ++sample) {
            double rows[N * N];
            ConditionedMatrix(random, N, std::pow(10.0, decade), rows);
            MeasureInverse<N>(report, FromRows<N>(rows), "seed " + std::to_string(seed), true);
        }
    }
}

void MeasureExamples(Report& report) {
    const char* inputs = "examples";
    // The row swap is its own inverse; the 4x4 scale (2, 4, 8) inverts to (0.5, 0.25, 0.125).
    K_Matrix3 swap{{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}};
    MeasureInverse<3>(report, swap, inputs, false);
    K_Matrix4 scale{{{2, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 8, 0}, {0, 0, 0, 1}}};
    MeasureInverse<4>(report, scale, inputs, false);
}

}  // namespace

void MeasureMatrices(Report& report) {
    MeasureProducts<3>(report, "uniform [-1, 1], seed 11", 11, false);
    MeasureProducts<4>(report, "uniform [-1, 1], seed 11", 11, false);
    MeasureProducts<3>(report, "log-uniform 1e-8 to 1e8, seed 12", 12, true);
    MeasureProducts<4>(report, "log-uniform 1e-8 to 1e8, seed 12", 12, true);
    MeasureInverses<3>(report, 13);
    MeasureInverses<4>(report, 14);
    MeasureExamples(report);
}

}  // namespace accuracy
