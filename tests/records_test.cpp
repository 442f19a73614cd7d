/*
 * Pins the in-memory form of the small records: a K_Point read as one 32-bit word, the components
 * stored by the vector templates, and the explicit conversions that append a homogeneous 1.
 */
#include <cmath>
#include <limits>

#include "K/records.h"
#include "frame/bit_cast.h"
#include "support.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Each word holds h in its high 16 bits and v in its low 16 bits: v = INT16_MIN and h = INT16_MAX
// give 0x7FFF8000, and casting the word back yields the same pair.
TEST(Records, PointByValueIsOneWordWithVerticalLow) {
    const struct {
        int16_t v, h;
        uint32_t word;
    } cases[] = {
        {1, 2, 0x00020001},
        {-1, 0, 0x0000FFFF},
        {0, -1, 0xFFFF0000},
        {INT16_MIN, INT16_MAX, 0x7FFF8000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(K::BitCast<uint32_t>(K_Point{c.v, c.h}), c.word) << c.v << ", " << c.h;
        const K_Point back = K::BitCast<K_Point>(c.word);
        EXPECT_EQ(back.v, c.v);
        EXPECT_EQ(back.h, c.h);
    }
}

// EXPECT_BITS_EQ compares bit patterns, so −0.0, NaN and the smallest denormal must arrive
// unchanged; v3 and v4 take the arguments in a mixed order so that a swapped field shows.
TEST(Records, VectorConstructorsKeepEveryComponentBitForBit) {
    const double values[] = {0.0,   -0.0, 1.5,
                             -kInf, kNaN, std::numeric_limits<double>::denorm_min()};
    for (double a : values) {
        for (double b : values) {
            const K_Vector2T<double> v2(a, b);
            EXPECT_BITS_EQ(a, v2.x);
            EXPECT_BITS_EQ(b, v2.y);
            const K_Vector3T<double> v3(b, a, b);
            EXPECT_BITS_EQ(b, v3.x);
            EXPECT_BITS_EQ(a, v3.y);
            EXPECT_BITS_EQ(b, v3.z);
            const K_Vector4T<double> v4(a, b, b, a);
            EXPECT_BITS_EQ(a, v4.x);
            EXPECT_BITS_EQ(b, v4.y);
            EXPECT_BITS_EQ(b, v4.z);
            EXPECT_BITS_EQ(a, v4.w);
        }
    }
    const K_Vector2T<float> f(-0.0f, 2.5f);
    EXPECT_TRUE(std::signbit(f.x));
    EXPECT_EQ(f.y, 2.5f);
}

TEST(Records, HomogeneousFormsAppendOne) {
    const struct {
        double x, y, z;
    } cases[] = {
        {1, 2, 3},
        {-0.0, kInf, kNaN},
        {0, 0, 0},
    };
    for (const auto& c : cases) {
        // Constructing from the lower vector appends 1.0 as the last component, even when the
        // others are NaN or infinite.
        const K_Vector3T<double> from2D(K_Vector2T<double>(c.x, c.y));
        EXPECT_TRUE(ktest::sameBytes(from2D, K_Vector3T<double>(c.x, c.y, 1.0)));
        const K_Vector4T<double> from3D(K_Vector3T<double>(c.x, c.y, c.z));
        EXPECT_TRUE(ktest::sameBytes(from3D, K_Vector4T<double>(c.x, c.y, c.z, 1.0)));
    }
    // The conversions are spelled out: a 2D point never turns into a 3D one by accident.
    static_assert(!std::is_convertible_v<K_Vector2T<double>, K_Vector3T<double>>);
    static_assert(!std::is_convertible_v<K_Vector3T<double>, K_Vector4T<double>>);
}

}  // namespace
