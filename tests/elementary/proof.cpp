// The one-off proof by measurement of the elementary functions: N random arguments of one
// function against MPFR, over the whole domain (uniform in sign, exponent and significand) or
// the ranges K uses. Not a test of the suite (10^8 arguments take hours); run by hand:
//   elementary_proof FUNCTION whole|k COUNT SEED
// prints the mismatches and a summary line.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "arguments.h"
#include "frame/bit_cast.h"
#include "reference.h"
#include "scalar/elementary.h"

namespace {

struct Function {
    const char* name;
    double (*k)(double);
    ktest::MpfrFunction mpfr;
    bool unitDomain;
};

const Function kFunctions[] = {
    {"sin", K::Sine, mpfr_sin, false},       {"cos", K::Cosine, mpfr_cos, false},
    {"tan", K::Tangent, mpfr_tan, false},    {"asin", K::Arcsine, mpfr_asin, true},
    {"acos", K::Arccosine, mpfr_acos, true}, {"atan", K::Arctangent, mpfr_atan, false},
};

double uniform(std::mt19937_64& random, double low, double high) {
    return low + (high - low) * std::ldexp(static_cast<double>(random() >> 11), -53);
}

double anyDouble(std::mt19937_64& random, bool unit) {
    // Every finite double with equal weight per exponent; within [-1, 1] for asin and acos.
    const double x = ktest::RandomOfExponent(random, 0, unit ? 1022 : 2046);
    return random() % 2 == 0 ? x : -x;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s sin|cos|tan|asin|acos|atan|atan2 whole|k COUNT SEED\n",
                     argv[0]);
        return 2;
    }
    const bool whole = std::strcmp(argv[2], "whole") == 0;
    const long long count = std::atoll(argv[3]);
    std::mt19937_64 random(std::strtoull(argv[4], nullptr, 10));
    long long mismatches = 0;
    if (std::strcmp(argv[1], "atan2") == 0) {
        for (long long i = 0; i < count; ++i) {
            double y, x;
            if (whole) {
                y = anyDouble(random, false);
                x = anyDouble(random, false);
            } else {  // near the axes: one coordinate up to 2^63 times the other
                x = uniform(random, -100, 100);
                const double fraction = uniform(random, -1, 1);  // drawn before the exponent
                y = x * std::ldexp(fraction, -static_cast<int>(random() % 64));
                if (i % 2 == 1) std::swap(x, y);
            }
            const double k = K::Arctangent2(y, x), m = ktest::mpfrArctangent2(y, x);
            if (K::BitCast<uint64_t>(k) != K::BitCast<uint64_t>(m) && ++mismatches <= 20)
                std::printf("atan2(%a, %a): K %a, MPFR %a\n", y, x, k, m);
        }
    } else {
        const Function* f = nullptr;
        for (const Function& candidate : kFunctions)
            if (std::strcmp(argv[1], candidate.name) == 0) f = &candidate;
        if (f == nullptr) return 2;
        for (long long i = 0; i < count; ++i) {
            const double x = whole ? anyDouble(random, f->unitDomain)
                                   : (f->unitDomain ? uniform(random, -1, 1)
                                                    : uniform(random, -8 * M_PI, 8 * M_PI));
            const double k = f->k(x), m = ktest::mpfrRounded(f->mpfr, x);
            if (K::BitCast<uint64_t>(k) != K::BitCast<uint64_t>(m) && ++mismatches <= 20)
                std::printf("%s(%a): K %a, MPFR %a\n", f->name, x, k, m);
        }
    }
    std::printf("%s %s %lld arguments, seed %s: %lld mismatches\n", argv[1], argv[2], count,
                argv[4], mismatches);
    return mismatches == 0 ? 0 : 1;
}
