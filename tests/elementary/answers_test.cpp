// The elementary functions' answers on the seeded sample, as one SHA-256 per function: correctly
// rounded results are the same on every processor, compiler and C library, so every platform's
// digests equal these (recorded on x86-64, where the MPFR test checks each answer of the same
// sample). Needs no MPFR, so cross builds run it too.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "arguments.h"
#include "frame/bit_cast.h"
#include "scalar/elementary.h"
#include "sha256.h"

namespace {

void add(kdigest::Sha256& digest, double result) {
    const uint64_t bits = K::BitCast<uint64_t>(result);
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    digest.update(bytes, sizeof bytes);
}

struct Expected {
    const char* name;
    double (*k)(double);
    bool unitDomain;
    const char* digest;
};

// In the order and with the seeds of the MPFR test's sample.
const Expected kUnary[] = {
    {"sin", K::Sine, false, "b747a562bd9f09bf7a6e5780886d07b38f13d50d241e3f8cdfdb7f3c982eb390"},
    {"cos", K::Cosine, false, "6f9ae1b8958c73de9e87add2eac399090c3f34a90f7c7ceda5a4f4a12d9204f3"},
    {"tan", K::Tangent, false, "aeed36efe47fc2e2ae33a5bacad0f0fdf5f0e7a458017fb816d55148b5403240"},
    {"asin", K::Arcsine, true, "46a85fbcf169000fa1ea895ab0d88194d303a85817d89e78dd5b7f52cdb930cc"},
    {"acos", K::Arccosine, true,
     "2bc87f58b3d477b0674e2b26059be1b4e4740456ecc9d13818015e70b31e24fb"},
    {"atan", K::Arctangent, false,
     "a023bd216ebabb0e451098b59247af74148b170de171ab7a3326402c630a6cb3"},
};
const char* const kArctangent2Digest =
    "29e27a3198a786db0ba87f699d6c24c285648c092ac822eb90a1dd1661f5a9ec";

TEST(ElementaryAnswers, AreTheSameOnEveryPlatform) {
    uint64_t seed = ktest::kSampleSeed;
    for (const Expected& f : kUnary) {
        ktest::ElementarySample sample(seed++);
        kdigest::Sha256 digest;
        for (int i = 0; i < ktest::kSampleSize; ++i)
            add(digest, f.k(sample.Unary(i, f.unitDomain)));
        EXPECT_EQ(digest.finishHex(), f.digest) << f.name;
    }
    ktest::ElementarySample sample(seed);
    kdigest::Sha256 digest;
    for (int i = 0; i < ktest::kSampleSize; ++i) {
        const auto [y, x] = sample.Binary(i);
        add(digest, K::Arctangent2(y, x));
    }
    EXPECT_EQ(digest.finishHex(), kArctangent2Digest) << "atan2";
}

}  // namespace
