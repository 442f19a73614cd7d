// The bits of 2/pi and pi/4 that scripts/elementary-tables derives by Machin's formula, against
// MPFR's pi: every word equal.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>

#include <gmp.h>
#include <mpfr.h>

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

}  // namespace
