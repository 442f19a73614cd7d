// Random inputs with fixed seeds, and the exact helpers every family shares.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>

#include "K/matrix.h"
#include "mp.h"

namespace accuracy {

// std::mt19937_64 is defined bit for bit by the C++ standard; the distributions are spelled out
// here because the standard library's are not, so the inputs are the same on every platform.
class Random {
public:
    explicit Random(uint64_t seed) : engine_(seed) {}
    // Uniform in [0, 1), 53 random bits.
    double Unit() { return static_cast<double>(engine_() >> 11) * 0x1p-53; }
    double Uniform(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    // Sign uniform, |x| = 10^u with u uniform in [lo, hi).
    double LogUniform(double lo, double hi) {
        double magnitude = std::pow(10.0, Uniform(lo, hi));
        return engine_() & 1 ? -magnitude : magnitude;
    }
    uint64_t Bits() { return engine_(); }

private:
    std::mt19937_64 engine_;
};

// Exact 256-bit copies of K's matrices.
struct Mp3 {
    Mp m[3][3];
};
struct Mp4 {
    Mp m[4][4];
};
Mp3 ToMp(const K_Matrix3& a);
Mp4 ToMp(const K_Matrix4& a);

// Inverse by Gauss-Jordan elimination with partial pivoting at 256 bits; false when a pivot is
// exactly zero. Rounding at 256 bits leaves a relative error of about cond · 2^-256.
template <int N>
bool InverseMp(const Mp (&a)[N][N], Mp (&inverse)[N][N]);
// Infinity-norm condition number ||A|| · ||A^-1||, from the 256-bit inverse.
template <int N>
Mp ConditionNumber(const Mp (&a)[N][N], const Mp (&inverse)[N][N]);
// Determinant by the Leibniz sum; with it the sum of the magnitudes of its terms, the scale
// against which a determinant near zero is measured. Exact for double inputs: every term is a
// product of at most four doubles (212 bits).
template <int N>
void DeterminantMp(const Mp (&a)[N][N], Mp* determinant, Mp* scale);

// N x N orthogonal matrix from Gram-Schmidt of uniform vectors, rows as unit vectors, in double.
void RandomOrthogonal(Random& random, int n, double* rows);
// U · diag(sqrt(kappa), ..., 1/sqrt(kappa), geometrically) · V with U, V random orthogonal: a
// matrix with 2-norm condition number close to kappa and determinant close to ±1 (the rounding
// to double moves both; the tables use the condition number measured exactly).
void ConditionedMatrix(Random& random, int n, double kappa, double* rows);

}  // namespace accuracy
