// The constants that scripts/elementary-tables derives from integer arithmetic, against MPFR: the
// bits of 2/pi and pi/4 word for word, and every double of the tables the nearest to its value
// (pairs: hi the nearest, lo the nearest to the rest).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include <gmp.h>
#include <mpfr.h>

#include "frame/quarter_wave.h"
#include "scalar/elementary_bounds.h"
#include "scalar/elementary_tables.h"

namespace {

constexpr mpfr_prec_t kPrecision = 2048;

// The first 64·table.size() bits after the binary point of `value` (in [0, 1)), truncated,
// compared word by word with the table.
void expectFractionWords(mpfr_t value, std::span<const uint64_t> table) {
    const size_t count = table.size();
    mpfr_mul_2ui(value, value, 64 * count, MPFR_RNDN);  // exact: a power of two
    mpz_t bits;
    mpz_init(bits);
    mpfr_get_z(bits, value, MPFR_RNDZ);
    static_assert(sizeof(mp_limb_t) == 8, "64-bit limbs");
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(mpz_getlimbn(bits, static_cast<mp_size_t>(count - 1 - i)), table[i])
            << "word " << i;
    mpz_clear(bits);
}

TEST(ElementaryTables, AreTheBitsOfTwoOverPiAndPiOverFour) {
    mpfr_t pi, value;
    mpfr_inits2(kPrecision, pi, value, static_cast<mpfr_ptr>(nullptr));
    mpfr_const_pi(pi, MPFR_RNDZ);
    mpfr_ui_div(value, 2, pi, MPFR_RNDZ);
    expectFractionWords(value, K::kTwoOverPiBits);
    mpfr_div_2ui(value, pi, 2, MPFR_RNDZ);
    expectFractionWords(value, K::kPiOverFourBits);
    mpfr_clears(pi, value, static_cast<mpfr_ptr>(nullptr));
}

// A value at kPrecision bits.
class Value {
public:
    Value() { mpfr_init2(v_, kPrecision); }
    ~Value() { mpfr_clear(v_); }
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    mpfr_ptr get() { return v_; }

private:
    mpfr_t v_;
};

// hi + lo against value: hi its nearest double, lo the nearest to value - hi.
void expectPair(Value& value, double hi, double lo, const char* what, int index) {
    EXPECT_EQ(hi, mpfr_get_d(value.get(), MPFR_RNDN)) << what << " " << index;
    Value rest;
    mpfr_sub_d(rest.get(), value.get(), hi, MPFR_RNDN);  // exact at this precision
    EXPECT_EQ(lo, mpfr_get_d(rest.get(), MPFR_RNDN)) << what << " " << index;
}

TEST(ElementaryTables, PiPairsAndPiecesAreNearest) {
    Value pi, v;
    mpfr_const_pi(pi.get(), MPFR_RNDN);
    const double fractions[4][2] = {{1, 1}, {1, 2}, {1, 4}, {3, 4}};
    for (int i = 0; i < 4; ++i) {
        mpfr_mul_d(v.get(), pi.get(), fractions[i][0] / fractions[i][1], MPFR_RNDN);
        expectPair(v, K::kPiPairs[i][0], K::kPiPairs[i][1], "pi pair", i);
    }
    // pi/2 - the pieces is below 2^-120, and the first two have 33 significant bits.
    mpfr_div_2ui(v.get(), pi.get(), 1, MPFR_RNDN);
    for (double piece : K::kHalfPiPieces)
        mpfr_sub_d(v.get(), v.get(), piece, MPFR_RNDN);
    EXPECT_LT(std::fabs(mpfr_get_d(v.get(), MPFR_RNDN)), 0x1p-120);
    for (int i = 0; i < 2; ++i) {
        int exponent;
        const double significand = std::frexp(K::kHalfPiPieces[i], &exponent);
        EXPECT_EQ(std::ldexp(significand, 33), std::trunc(std::ldexp(significand, 33)));
    }
}

TEST(ElementaryTables, SinesAndCosinesAreNearest) {
    for (int i = 0; i < 103; ++i) {
        const double* row = K::kSineCosineTable[i];
        Value x, v;
        mpfr_set_d(x.get(), i / 128.0, MPFR_RNDN);
        mpfr_sin(v.get(), x.get(), MPFR_RNDN);
        expectPair(v, row[0], row[1], "sin", i);
        mpfr_neg(v.get(), v.get(), MPFR_RNDN);
        expectPair(v, row[4], row[5], "-sin", i);
        mpfr_cos(v.get(), x.get(), MPFR_RNDN);
        expectPair(v, row[2], row[3], "cos", i);
    }
}

// The Taylor coefficients c_k = f^(k)(a)/k! at a, by the same recurrences in MPFR from MPFR's f(a)
// and f'(a); in powers of -h where `reflected` (asin near 1, whose rows run on 1 - x).
void expectTaylorRow(const double* row, double a, bool arcsine, bool reflected, const char* what,
                     int index) {
    std::vector<Value> c(10);
    Value x, w, t, u;
    mpfr_set_d(x.get(), a, MPFR_RNDN);
    if (arcsine) {
        mpfr_asin(c[0].get(), x.get(), MPFR_RNDN);
        mpfr_set_d(w.get(), 1 - a * a, MPFR_RNDN);  // exact: a has at most 13 bits
        mpfr_rec_sqrt(c[1].get(), w.get(), MPFR_RNDN);
        // (1 - a^2)(n + 2)(n + 1) c_(n+2) = (2n + 1)(n + 1) a c_(n+1) + n^2 c_n
        for (int n = 0; n < 8; ++n) {
            mpfr_mul_d(t.get(), c[n + 1].get(), (2 * n + 1) * (n + 1) * a, MPFR_RNDN);
            mpfr_mul_si(u.get(), c[n].get(), n * n, MPFR_RNDN);
            mpfr_add(t.get(), t.get(), u.get(), MPFR_RNDN);
            mpfr_div(t.get(), t.get(), w.get(), MPFR_RNDN);
            mpfr_div_si(c[n + 2].get(), t.get(), (n + 2) * (n + 1), MPFR_RNDN);
        }
    } else {
        mpfr_atan(c[0].get(), x.get(), MPFR_RNDN);
        mpfr_set_d(w.get(), 1 + a * a, MPFR_RNDN);  // exact
        mpfr_ui_div(c[1].get(), 1, w.get(), MPFR_RNDN);
        // (1 + a^2)(n + 1) c_(n+1) = -(2n a c_n + (n - 1) c_(n-1))
        for (int n = 1; n < 9; ++n) {
            mpfr_mul_d(t.get(), c[n].get(), 2 * n * a, MPFR_RNDN);
            mpfr_mul_si(u.get(), c[n - 1].get(), n - 1, MPFR_RNDN);
            mpfr_add(t.get(), t.get(), u.get(), MPFR_RNDN);
            mpfr_div(t.get(), t.get(), w.get(), MPFR_RNDN);
            mpfr_div_si(t.get(), t.get(), -(n + 1), MPFR_RNDN);
            mpfr_set(c[n + 1].get(), t.get(), MPFR_RNDN);
        }
    }
    if (reflected)
        for (int k = 1; k < 10; k += 2)
            mpfr_neg(c[k].get(), c[k].get(), MPFR_RNDN);
    expectPair(c[0], row[0], row[1], what, index);
    expectPair(c[1], row[2], row[3], what, index);
    for (int k = 2; k < 10; ++k)
        EXPECT_EQ(row[k + 2], mpfr_get_d(c[k].get(), MPFR_RNDN))
            << what << " " << index << " c" << k;
}

// The centre of row j of the cells of 1 - x near 1: (1 + (j mod 64 + 1/2)/64)·2^(j/64 - 5).
double NearOneCentre(int j) {
    return std::ldexp(1 + (j % 64 + 0.5) / 64, j / 64 - 5);
}

TEST(ElementaryTables, TaylorCoefficientsAreNearest) {
    for (int i = 0; i < 65; ++i)
        expectTaylorRow(K::kArcsineTaylor[i], i / 128.0, true, false, "asin", i);
    for (int i = 0; i < 129; ++i)
        expectTaylorRow(K::kArctangentTaylor[i], i / 128.0, false, false, "atan", i);
    for (int j = 0; j < 256; ++j)
        expectTaylorRow(K::kArcsineNearOne[j], 1 - NearOneCentre(j), true, true, "asin near 1", j);
}

// The origins of the functions built from asin and atan at their table points a: pi/2 - f(a),
// pi - 2·f(a) ... as pairs, each from MPFR's pi and f(a).
TEST(ElementaryTables, OriginsAreNearest) {
    struct Origin {
        double piMultiple, fMultiple;  // piMultiple·pi + fMultiple·f(a)
    };
    const auto expectOrigins = [](const double* row, double a, bool arcsine,
                                  std::span<const Origin> origins, const char* what, int index) {
        Value x, f, pi, v, t;
        mpfr_set_d(x.get(), a, MPFR_RNDN);
        if (arcsine)
            mpfr_asin(f.get(), x.get(), MPFR_RNDN);
        else
            mpfr_atan(f.get(), x.get(), MPFR_RNDN);
        mpfr_const_pi(pi.get(), MPFR_RNDN);
        for (size_t k = 0; k < origins.size(); ++k) {
            mpfr_mul_d(v.get(), pi.get(), origins[k].piMultiple, MPFR_RNDN);
            mpfr_mul_d(t.get(), f.get(), origins[k].fMultiple, MPFR_RNDN);
            mpfr_add(v.get(), v.get(), t.get(), MPFR_RNDN);
            expectPair(v, row[2 * k], row[2 * k + 1], what, index);
        }
    };
    const Origin arcsine[] = {{0.5, -1}, {0.5, 1}, {0.5, -2}, {1, -2}};
    for (int i = 0; i < 65; ++i)
        expectOrigins(K::kArcsineOrigins[i], i / 128.0, true, arcsine, "asin origin", i);
    const Origin nearOne[] = {{0.5, -1}, {0.5, 1}};
    for (int j = 0; j < 256; ++j)
        expectOrigins(K::kArcsineNearOneOrigins[j], 1 - NearOneCentre(j), true, nearOne,
                      "asin near 1 origin", j);
    const Origin arctangent[] = {{0.5, -1}, {1, -1}, {0.5, 1}};
    for (int i = 0; i < 129; ++i)
        expectOrigins(K::kArctangentOrigins[i], i / 128.0, false, arctangent, "atan origin", i);
}

// sin(i/255 · 2 · fl(pi/4)), the argument in doubles in that order, rounded to a double by MPFR
// and then to a float.
TEST(ElementaryTables, QuarterWaveIsTheRoundedSine) {
    const double quarterTurn = K::kPiPairs[2][0];
    for (int i = 0; i < 256; ++i) {
        const double x = static_cast<double>(i) / 255.0 * 2.0 * quarterTurn;
        mpfr_t s;
        mpfr_init2(s, 53);
        mpfr_set_d(s, x, MPFR_RNDN);
        mpfr_sin(s, s, MPFR_RNDN);
        EXPECT_EQ(K::kQuarterWave[i], static_cast<float>(mpfr_get_d(s, MPFR_RNDN))) << i;
        mpfr_clear(s);
    }
}

// Each row's bound, relative to the result, covers the series' bound of every argument of its
// cell (the fast paths' first rounding test stands on it): 1,025 values of h across each cell,
// whose half-width is 1/256 for the tables by steps of 1/128 and 1/128 of the cell's distance
// to 1 for the cells of 1 - x.
TEST(ElementaryBounds, EachRowsBoundCoversEveryArgumentOfItsCell) {
    struct Case {
        const char* name;
        const K::SeriesCells& cells;
        std::span<const double> bounds;
        bool nearOne;
    };
    const Case cases[] = {
        {"tan", K::kTangentCells, K::kTangentBounds, false},
        {"asin", K::kArcsineCells, K::kArcsineBounds, false},
        {"asin near 1", K::kArcsineNearOneCells, K::kArcsineNearOneBounds, true},
        {"asin half angle", K::kArcsineHalfAngleCells, K::kArcsineHalfAngleBounds, false},
        {"acos x >= 0", K::kArccosineCells[0], K::kArccosineBounds[0], false},
        {"acos x < 0", K::kArccosineCells[1], K::kArccosineBounds[1], false},
        {"acos near 1, x > 0", K::kArccosineNearOneCells[0], K::kArccosineNearOneBounds[0], true},
        {"acos near -1", K::kArccosineNearOneCells[1], K::kArccosineNearOneBounds[1], true},
        {"acos half angle, x > 0", K::kArccosineHalfAngleCells[0], K::kArccosineHalfAngleBounds[0],
         false},
        {"acos half angle, x < 0", K::kArccosineHalfAngleCells[1], K::kArccosineHalfAngleBounds[1],
         false},
    };
    constexpr int kSteps = 512;
    for (const Case& test : cases) {
        ASSERT_EQ(test.bounds.size(), test.cells.rows.size()) << test.name;
        int uncovered = 0;
        for (size_t row = 0; row < test.bounds.size(); ++row) {
            const double width =
                test.nearOne ? std::ldexp(1.0, static_cast<int>(row / 64) - 12) : 1.0 / 256;
            const double* c = test.cells.rows[row];
            const double origin = test.cells.origin(row);
            for (int k = -kSteps; k <= kSteps; ++k) {
                const double h = width * k / kSteps;
                long double sum = 0;  // c1·h + ... + c9·h^9
                for (int j = 11; j >= 4; --j)
                    sum = (sum + c[j]) * h;
                sum = (sum + c[2] + c[3]) * h;
                const long double result = std::fabs(origin + test.cells.m * sum);
                const double bound =
                    K::SeriesBound<false>(origin, test.cells.m, c, h, test.cells.leading);
                if (test.bounds[row] * result < bound && ++uncovered <= 5)
                    ADD_FAILURE() << test.name << " row " << row << " h " << h << ": "
                                  << test.bounds[row] << " relative, " << bound << " needed";
            }
        }
        EXPECT_EQ(uncovered, 0) << test.name;
    }
}

}  // namespace
