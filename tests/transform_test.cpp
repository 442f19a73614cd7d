/*
 * Checks the K transform functions against expectations rebuilt from plain arithmetic: arrays of
 * 16-bit, 16.16 and double points, rectangles, bounds rounded outward, and single points carried
 * onto the screen. Matrices follow the row-vector layout, so a point is a row times the matrix and
 * the translation sits in the last row. The helpers sum3, sum4 and rowTimes spell out each product
 * term by term, and wIsZero gives the band where no homogeneous divide is expected, so most
 * comparisons can be bit for bit. Fixtures derived from HostTest start and end with a cleared
 * journal, and reportsAt picks out the reports of one number so a test can count them.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "K/scalar.h"
#include "K/transform.h"
#include "support.h"

namespace {

using ktest::HostTest;
using ktest::sameBytes;

// NaN and infinity poison matrices and translations, so a test can see which range checks, clamps
// and min/max steps treat them as out of range.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Row 0 is (a, b), row 1 is (c, d), row 2 the translation, with the projective column fixed at (0,
// 0, 1); a point (x, y) maps to (a·x + c·y + tx, b·x + d·y + ty), so affine(0, 1, 1, 0, 0, 0)
// swaps the axes.
K_Matrix3 affine(double a, double b, double c, double d, double tx, double ty) {
    return K_Matrix3{{{a, b, 0.0}, {c, d, 0.0}, {tx, ty, 1.0}}};
}

K_Matrix3 translation3(double tx, double ty) {
    return affine(1, 0, 0, 1, tx, ty);
}

// Identity in the row-vector layout; tests edit single elements of it to build projective cases.
K_Matrix4 identity4() {
    return K_Matrix4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

// The translation goes in row 3, which a point lifted with w = 1 picks up whole: (1, 1, 1, 1)
// gains (tx, ty, tz).
K_Matrix4 translation4(double tx, double ty, double tz) {
    K_Matrix4 m = identity4();
    m.m[3][0] = tx;
    m.m[3][1] = ty;
    m.m[3][2] = tz;
    return m;
}

// Sums written one term at a time, left to right, as the library must form them.
double sum3(double a, double b, double c) {
    // Each partial sum is stored before the next term is added, so the rounding order is fixed at
    // ((a + b) + c) and a mismatch in the library's order shows up in the last bit.
    double s = a;
    s = s + b;
    s = s + c;
    return s;
}

// Extends sum3 with the fourth term added last, giving (((a + b) + c) + d).
double sum4(double a, double b, double c, double d) {
    double s = sum3(a, b, c);
    s = s + d;
    return s;
}

// Holds the four raw components of an expected 4D product apart from the library's vector types.
struct Oracle4 {
    double x, y, z, w;
};

// Row vector (x, y, z, w) times m: output column j is x·m[0][j] + y·m[1][j] + z·m[2][j] +
// w·m[3][j], summed in that order through sum4, with no divide.
Oracle4 rowTimes(const K_Matrix4& m, double x, double y, double z, double w) {
    Oracle4 r;
    r.x = sum4(x * m.m[0][0], y * m.m[1][0], z * m.m[2][0], w * m.m[3][0]);
    r.y = sum4(x * m.m[0][1], y * m.m[1][1], z * m.m[2][1], w * m.m[3][1]);
    r.z = sum4(x * m.m[0][2], y * m.m[1][2], z * m.m[2][2], w * m.m[3][2]);
    r.w = sum4(x * m.m[0][3], y * m.m[1][3], z * m.m[2][3], w * m.m[3][3]);
    return r;
}

// The band inside which the tests expect the divide to be skipped; a NaN fails the comparison, so
// a NaN w' counts as outside the band and is divided by.
bool wIsZero(double w) {
    return std::fabs(w) < 1e-12;
}

// Takes the array by reference so R and C are deduced from a matrix's m member; elements are
// uniform in [-10, 10).
template <int R, int C>
void fillRandom(double (&m)[R][C], std::mt19937_64& rng) {
    std::uniform_real_distribution<double> d(-10.0, 10.0);
    for (auto& row : m) {
        for (double& e : row)
            e = d(rng);
    }
}

// Keeps the journal's reports of one number in their journal order, so a test can count one kind
// of report without caring about others.
std::vector<WTest_Report> reportsAt(uint32_t reportNumber) {
    std::vector<WTest_Report> found;
    for (const auto& r : WTest_Reports()) {
        if (r.reportNumber == reportNumber) found.push_back(r);
    }
    return found;
}

// ---------------------------------------------------------------------------------------------
// Arrays

class Quiet : public HostTest {};

// Counts 0, -1 and INT32_MIN must make every array function return 0, write nothing and report
// nothing; the all-NaN matrices would change any element that was processed, so one touched
// element would break the byte comparison.
TEST_F(Quiet, CountBelowOneTouchesNothing) {
    // Matrices that would change or poison every point.
    const K_Matrix3 m3 = affine(kNaN, kNaN, kNaN, kNaN, kNaN, kNaN);
    // Left uninitialised on purpose of being overwritten: every element is set to NaN below.
    K_Matrix4 m4;
    for (auto& row : m4.m) {
        for (double& e : row)
            e = kNaN;
    }
    // The arrays are rebuilt inside the loop, so each count is checked against fresh input and not
    // against what an earlier count may have left.
    for (int32_t count : {0, -1, INT32_MIN}) {
        const K_Point points0[2] = {{1, 2}, {3, 4}};
        const K_FixedPoint fixed0[2] = {{5, 6}, {7, 8}};
        const K_Vector2T<double> v20[2] = {{1, 2}, {3, 4}};
        const K_Vector3T<double> v30[2] = {{1, 2, 3}, {4, 5, 6}};
        const K_Vector4T<double> v40[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
        K_Point points[2], lifted[2];
        K_FixedPoint fixed[2];
        K_Vector2T<double> v2[2];
        K_Vector3T<double> v3[2], p3[2];
        K_Vector4T<double> v4[2], n4[2];
        // Working copies come from const originals, so sameBytes can compare the result with input
        // the calls could not reach.
        std::memcpy(points, points0, sizeof points);
        std::memcpy(lifted, points0, sizeof lifted);
        std::memcpy(fixed, fixed0, sizeof fixed);
        std::memcpy(v2, v20, sizeof v2);
        std::memcpy(v3, v30, sizeof v3);
        std::memcpy(p3, v30, sizeof p3);
        std::memcpy(v4, v40, sizeof v4);
        std::memcpy(n4, v40, sizeof n4);
        EXPECT_EQ(K_TransformPoints(&m3, count, points), 0);
        EXPECT_EQ(K_TransformFixPoints(&m3, count, fixed), 0);
        EXPECT_EQ(K_TransformFloatPoints(&m3, count, v2), 0);
        EXPECT_EQ(K_TransformVector3(&m3, count, v3), 0);
        EXPECT_EQ(K_Transform3DFloatPoints(&m4, count, p3), 0);
        EXPECT_EQ(K_TransformVector4(&m4, count, v4), 0);
        EXPECT_EQ(K_TransformVector4NoDivide(&m4, count, n4), 0);
        EXPECT_EQ(K_3DTransform2DPoints(&m4, count, lifted), 0);
        EXPECT_TRUE(sameBytes(points, points0)) << count;
        EXPECT_TRUE(sameBytes(lifted, points0)) << count;
        EXPECT_TRUE(sameBytes(fixed, fixed0)) << count;
        EXPECT_TRUE(sameBytes(v2, v20)) << count;
        EXPECT_TRUE(sameBytes(v3, v30)) << count;
        EXPECT_TRUE(sameBytes(p3, v30)) << count;
        EXPECT_TRUE(sameBytes(v4, v40)) << count;
        EXPECT_TRUE(sameBytes(n4, v40)) << count;
    }
    // Checked once after the loop: none of the counts may leave any report.
    EXPECT_TRUE(WTest_Reports().empty());
}

// For 200 random matrices, each double-precision array transform must equal its term-by-term
// expectation bit for bit, which pins the products, the summation order and the single reciprocal
// used for the divide.
TEST(PointArrays, DoubleMembersFollowTheirSumsBitForBit) {
    // A fixed seed makes any failing matrix reproducible.
    std::mt19937_64 rng(20261211);
    std::uniform_real_distribution<double> d(-1000.0, 1000.0);
    for (int n = 0; n < 200; ++n) {
        K_Matrix3 m3;
        K_Matrix4 m4;
        fillRandom(m3.m, rng);
        fillRandom(m4.m, rng);
        // Every fourth 4×4 matrix zeroes the projective column above m[3][3]; a 3D point (w = 1)
        // then gets w' = m[3][3], which is 0 when n is a multiple of 8 and 5e-13 otherwise, both
        // inside the zero band, so the no-divide branch is exercised.
        if (n % 4 == 0) {
            // The projective column near zero: w' falls into the zero band for some points.
            m4.m[0][3] = m4.m[1][3] = m4.m[2][3] = 0.0;
            m4.m[3][3] = n % 8 == 0 ? 0.0 : 5e-13;
        }
        constexpr int kCount = 8;
        K_Vector2T<double> v2[kCount];
        K_Vector3T<double> v3[kCount], p3[kCount];
        K_Vector4T<double> v4[kCount], n4[kCount];
        for (int i = 0; i < kCount; ++i) {
            v2[i] = {d(rng), d(rng)};
            v3[i] = {d(rng), d(rng), d(rng)};
            p3[i] = {d(rng), d(rng), d(rng)};
            v4[i] = {d(rng), d(rng), d(rng), d(rng)};
            // n4 starts equal to v4 so the dividing and non-dividing 4D calls see the same input.
            n4[i] = v4[i];
        }
        // The inputs are copied before the calls overwrite the arrays in place.
        const auto v2In = std::vector(v2, v2 + kCount);
        const auto v3In = std::vector(v3, v3 + kCount);
        const auto p3In = std::vector(p3, p3 + kCount);
        const auto v4In = std::vector(v4, v4 + kCount);

        K_TransformFloatPoints(&m3, kCount, v2);
        K_TransformVector3(&m3, kCount, v3);
        K_Transform3DFloatPoints(&m4, kCount, p3);
        K_TransformVector4(&m4, kCount, v4);
        K_TransformVector4NoDivide(&m4, kCount, n4);

        const auto& a = m3.m;
        for (int i = 0; i < kCount; ++i) {
            const auto [x, y] = v2In[i];
            // 2D points take the translation row as a plain third term, with no multiply by 1: x'
            // = (x·a00 + y·a10) + a20.
            EXPECT_BITS_EQ(sum3(x * a[0][0], y * a[1][0], a[2][0]), v2[i].x);
            EXPECT_BITS_EQ(sum3(x * a[0][1], y * a[1][1], a[2][1]), v2[i].y);

            const auto q = v3In[i];
            // The 3D vector form uses all three rows as linear terms, z times row 2 included, and
            // never divides.
            EXPECT_BITS_EQ(sum3(q.x * a[0][0], q.y * a[1][0], q.z * a[2][0]), v3[i].x);
            EXPECT_BITS_EQ(sum3(q.x * a[0][1], q.y * a[1][1], q.z * a[2][1]), v3[i].y);
            EXPECT_BITS_EQ(sum3(q.x * a[0][2], q.y * a[1][2], q.z * a[2][2]), v3[i].z);

            // 3D points are lifted with w = 1; outside the band the expected values are products
            // with one reciprocal, inside the band the undivided sums are kept.
            Oracle4 o = rowTimes(m4, p3In[i].x, p3In[i].y, p3In[i].z, 1.0);
            // A reciprocal times each component differs in the last bit from a per-component
            // division, so the expectation uses the same form.
            double r = wIsZero(o.w) ? 1.0 : 1.0 / o.w;
            EXPECT_BITS_EQ(wIsZero(o.w) ? o.x : o.x * r, p3[i].x);
            EXPECT_BITS_EQ(wIsZero(o.w) ? o.y : o.y * r, p3[i].y);
            EXPECT_BITS_EQ(wIsZero(o.w) ? o.z : o.z * r, p3[i].z);

            const auto h = v4In[i];
            // The non-dividing call must return the raw four sums, w' included.
            o = rowTimes(m4, h.x, h.y, h.z, h.w);
            EXPECT_BITS_EQ(o.x, n4[i].x);
            EXPECT_BITS_EQ(o.y, n4[i].y);
            EXPECT_BITS_EQ(o.z, n4[i].z);
            EXPECT_BITS_EQ(o.w, n4[i].w);
            r = wIsZero(o.w) ? 1.0 : 1.0 / o.w;
            EXPECT_BITS_EQ(wIsZero(o.w) ? o.x : o.x * r, v4[i].x);
            EXPECT_BITS_EQ(wIsZero(o.w) ? o.y : o.y * r, v4[i].y);
            EXPECT_BITS_EQ(wIsZero(o.w) ? o.z : o.z * r, v4[i].z);
            // After a divide w becomes exactly 1.0; inside the band the raw w' is kept.
            EXPECT_BITS_EQ(wIsZero(o.w) ? o.w : 1.0, v4[i].w);
        }
    }
}

// The band is |w'| < 1e-12: 1e-12 and -1e-12 are divided by, 0.99e-12 of either sign and 0 are
// not, and a NaN w' is divided by so the point turns NaN.
TEST(PointArrays, HomogeneousDivideThreshold) {
    // w' is m[3][3] for a point with w = 1 and a zero projective column above it.
    const struct {
        double w;
        bool divides;
    } cases[] = {
        {2.0, true},       {49.0, true},       {1e-12, true}, {-1e-12, true}, {0.0, false},
        {0.99e-12, false}, {-0.99e-12, false}, {kNaN, true},  // a NaN w is not inside the band: the
                                                              // point becomes NaN
    };
    for (const auto& c : cases) {
        K_Matrix4 m = identity4();
        m.m[3][3] = c.w;
        const double x = 49.0, y = -3.0, z = 0.1;
        // One reciprocal, then products: 49·(1/49) is 0.9999999999999999, not 1.
        const double r = 1.0 / c.w;
        const double ex = c.divides ? x * r : x, ey = c.divides ? y * r : y;
        const double ez = c.divides ? z * r : z;

        K_Vector4T<double> v{x, y, z, 1.0};
        K_TransformVector4(&m, 1, &v);
        EXPECT_BITS_EQ(ex, v.x) << c.w;
        EXPECT_BITS_EQ(ey, v.y) << c.w;
        EXPECT_BITS_EQ(ez, v.z) << c.w;
        // w becomes 1.0 only when a divide happened; otherwise it keeps the w' it had.
        EXPECT_BITS_EQ(c.divides ? 1.0 : c.w, v.w) << c.w;

        // 3D points (implied w = 1) cross the same threshold, since with the identity rows above
        // w' is m[3][3].
        K_Vector3T<double> p{x, y, z};
        K_Transform3DFloatPoints(&m, 1, &p);
        EXPECT_BITS_EQ(ex, p.x) << c.w;
        EXPECT_BITS_EQ(ey, p.y) << c.w;
        EXPECT_BITS_EQ(ez, p.z) << c.w;
    }
}

// With m[3][3] = 0, w' is 0 and inside the band, so (1, 1, 1, 1) keeps its translated sums (2, 3,
// 4) and w stays 0.
TEST(PointArrays, ZeroLastColumnLeavesTheVectorHomogeneous) {
    K_Matrix4 m = translation4(1, 2, 3);
    m.m[3][3] = 0.0;
    K_Vector4T<double> v{1, 1, 1, 1};
    K_TransformVector4(&m, 1, &v);
    EXPECT_EQ(v.x, 2.0);
    EXPECT_EQ(v.y, 3.0);
    EXPECT_EQ(v.z, 4.0);
    EXPECT_EQ(v.w, 0.0);
}

// ---------------------------------------------------------------------------------------------
// 16-bit and 16.16 points: range checks before rounding

class IntegerPoints : public HostTest {};

// A coordinate produced by the translation alone, from the point (0, 0).
struct RangeCase {
    // The translation coordinate that the point (0, 0) becomes before rounding.
    double value;
    bool accepted;
    // Only read for accepted cases; a rejected coordinate must stay 0.
    int32_t stored;
};

// The unrounded value must lie strictly inside (-32768, 32767) and is then rounded half toward
// +infinity: 32766.9 passes to 32767 while 32767.0 fails, -0.5 becomes 0, -2.5 becomes -2, and
// -32767.9 is accepted and becomes -32768 though -32768.0 itself fails.
TEST_F(IntegerPoints, ShortRangeIsTheOpenIntervalAndNaNOverflows) {
    const RangeCase cases[] = {
        {0.5, true, 1},           {-0.5, true, 0},        {-2.5, true, -2},
        {32766.9, true, 32767},   {32766.5, true, 32767}, {-32767.5, true, -32767},
        {-32767.9, true, -32768}, {32767.0, false, 0},    {-32768.0, false, 0},
        {1e300, false, 0},        {kInf, false, 0},       {-kInf, false, 0},
        {kNaN, false, 0},
    };
    // K_Point is laid out {v, h}; onV puts the value in ty so it lands on v, else in tx for h.
    for (bool onV : {false, true}) {
        for (const auto& c : cases) {
            // Cleared per case so each rejection must leave exactly one report of number 0x110026.
            WTest_ClearReports();
            const K_Matrix3 m = onV ? translation3(0.0, c.value) : translation3(c.value, 0.0);
            K_Point p{0, 0};
            const int32_t code = K_TransformPoints(&m, 1, &p);
            const int16_t stored = onV ? p.v : p.h;
            if (c.accepted) {
                EXPECT_EQ(code, 0) << c.value << (onV ? " on v" : " on h");
                EXPECT_EQ(stored, c.stored) << c.value;
                EXPECT_TRUE(WTest_Reports().empty());
            } else {
                EXPECT_EQ(code, K_ErrOverflow) << c.value << (onV ? " on v" : " on h");
                EXPECT_EQ(stored, 0) << "the failing coordinate is not written";
                EXPECT_EQ(reportsAt(0x110026).size(), 1u) << c.value;
            }
        }
    }
}

// Same rule on 16.16 values: strictly inside (-2147483648, 2147483647) before rounding, so
// 2147483646.6 becomes INT32_MAX and -2147483647.6 becomes INT32_MIN while both endpoints fail.
TEST_F(IntegerPoints, FixedRangeIsTheOpenIntervalAndNaNOverflows) {
    const RangeCase cases[] = {
        {0.5, true, 1},
        {-2.5, true, -2},
        {2147483646.6, true, INT32_MAX},
        {-2147483647.5, true, -2147483647},
        {-2147483647.6, true, INT32_MIN},
        {2147483647.0, false, 0},
        {-2147483648.0, false, 0},
        {kInf, false, 0},
        {kNaN, false, 0},
    };
    for (bool onY : {false, true}) {
        for (const auto& c : cases) {
            WTest_ClearReports();
            // The translation is in whole units and is taken times 65536.
            const double t = c.value / 65536.0;
            const K_Matrix3 m = onY ? translation3(0.0, t) : translation3(t, 0.0);
            K_FixedPoint p{0, 0};
            const int32_t code = K_TransformFixPoints(&m, 1, &p);
            const K_Fixed stored = onY ? p.y : p.x;
            if (c.accepted) {
                EXPECT_EQ(code, 0) << c.value;
                EXPECT_EQ(stored, c.stored) << c.value;
            } else {
                EXPECT_EQ(code, K_ErrOverflow) << c.value << (onY ? " on y" : " on x");
                EXPECT_EQ(stored, 0);
                // Fixed points report under 0x110027, a number apart from the 16-bit points'
                // 0x110026.
                EXPECT_EQ(reportsAt(0x110027).size(), 1u) << c.value;
            }
        }
    }
}

// Expected points are written {v, h}: "half translation rounds up" maps h = -3 to -2.5, stored -2,
// and v = 2 to 2.5, stored 3; "scale and translate" gives h' = 2·4 + 10 = 18 and v' = -3·5 + 20 =
// 5.
TEST_F(IntegerPoints, AffineMapOnWholePoints) {
    const struct {
        const char* name;
        K_Matrix3 m;
        K_Point in, out;  // {v, h}
    } cases[] = {
        {"identity", translation3(0, 0), {-32767, 32766}, {-32767, 32766}},
        {"half translation rounds up", translation3(0.5, 0.5), {2, -3}, {3, -2}},
        {"swap axes", affine(0, 1, 1, 0, 0, 0), {7, -9}, {-9, 7}},
        {"scale and translate", affine(2, 0, 0, -3, 10, 20), {5, 4}, {5, 18}},
        {"perspective column is ignored",
         K_Matrix3{{{1, 0, 9}, {0, 1, 9}, {0, 0, 9}}},
         {5, 4},
         {5, 4}},
    };
    for (const auto& c : cases) {
        K_Point p = c.in;
        EXPECT_EQ(K_TransformPoints(&c.m, 1, &p), 0) << c.name;
        EXPECT_EQ(p.h, c.out.h) << c.name;
        EXPECT_EQ(p.v, c.out.v) << c.name;
    }
}

// The linear part applies to the 16.16 values as they are, while the translation is in whole
// units: 1.5 adds 0x18000 and -2.0 subtracts 0x20000.
TEST_F(IntegerPoints, FixedTranslationIsInWholeUnits) {
    const K_Matrix3 m = affine(2, 0, 0, 1, 1.5, -2.0);
    K_FixedPoint p[2] = {{0x10000, 0x8000}, {-1, 3}};
    EXPECT_EQ(K_TransformFixPoints(&m, 2, p), 0);
    EXPECT_EQ(p[0].x, 0x20000 + 0x18000);
    EXPECT_EQ(p[0].y, 0x8000 - 0x20000);
    EXPECT_EQ(p[1].x, -2 + 0x18000);
    EXPECT_EQ(p[1].y, 3 - 0x20000);
}

// Processing stops at the first failing coordinate with K_ErrOverflow; h is computed and written
// before v is checked, so the failing point keeps its new h and old v.
TEST_F(IntegerPoints, OverflowKeepsThePartialResult) {
    // y' = v + 32760 overflows for the third point only.
    const K_Matrix3 m = affine(1, 0, 0, 1, 100, 32760);
    K_Point p[4] = {{0, 1}, {1, 2}, {10, 3}, {0, 4}};
    EXPECT_EQ(K_TransformPoints(&m, 4, p), K_ErrOverflow);
    EXPECT_EQ(p[0].h, 101);
    EXPECT_EQ(p[0].v, 32760);
    EXPECT_EQ(p[1].h, 102);
    EXPECT_EQ(p[1].v, 32761);
    EXPECT_EQ(p[2].h, 103) << "h is already replaced when v fails";
    EXPECT_EQ(p[2].v, 10);
    EXPECT_EQ(p[3].h, 4) << "later points stay untouched";
    EXPECT_EQ(p[3].v, 0);

    const auto reports = WTest_Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].reporter, WTest_Reporter::ReportError);
    EXPECT_EQ(reports[0].reportNumber, 0x110026u);
    EXPECT_EQ(reports[0].level, 8);
    EXPECT_EQ(reports[0].text, "overflow in point transformation.");
}

// The translation 32767.0 adds 0x7FFF0000 to y: -0x10000 fits, but 0x10000 + 0x7FFF0000 exceeds
// INT32_MAX, so the second point fails after its x is written and the third is left alone.
TEST_F(IntegerPoints, FixedOverflowKeepsThePartialResult) {
    const K_Matrix3 m = affine(1, 0, 0, 1, 1, 32767.0);
    K_FixedPoint p[3] = {{1, -0x10000}, {2, 0x10000}, {3, 4}};
    EXPECT_EQ(K_TransformFixPoints(&m, 3, p), K_ErrOverflow);
    EXPECT_EQ(p[0].x, 1 + 0x10000);
    EXPECT_EQ(p[0].y, 0x7FFF0000 - 0x10000);
    EXPECT_EQ(p[1].x, 2 + 0x10000) << "x is already replaced when y fails";
    EXPECT_EQ(p[1].y, 0x10000);
    EXPECT_EQ(p[2].x, 3);

    const auto reports = WTest_Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].reporter, WTest_Reporter::ReportError);
    EXPECT_EQ(reports[0].reportNumber, 0x110027u);
    EXPECT_EQ(reports[0].level, 8);
    EXPECT_EQ(reports[0].text, "overflow in fixed point transformation.");
}

// With v = 0 the term 0·inf is NaN, so h' is NaN; the range check must reject it and leave h (and
// the fixed x) as it was.
TEST_F(IntegerPoints, NaNFromTheMatrixIsAnOverflowNotAZero) {
    // 0·inf is NaN: without the check it would round to INT32_MIN and store 0.
    const K_Matrix3 m = affine(1, 0, kInf, 1, 0, 0);
    K_Point p{0, 5};  // v = 0, h = 5
    EXPECT_EQ(K_TransformPoints(&m, 1, &p), K_ErrOverflow);
    EXPECT_EQ(p.h, 5);
    K_FixedPoint f{5, 0};
    EXPECT_EQ(K_TransformFixPoints(&m, 1, &f), K_ErrOverflow);
    EXPECT_EQ(f.x, 5);
}

// ---------------------------------------------------------------------------------------------
// 16-bit points through a 4x4 matrix: clamp and truncate

TEST(Lifted2DPoints, ClampThenTruncate) {
    const struct {
        double value;
        int16_t stored;
    } cases[] = {
        {40000.0, 32766}, {32766.0, 32766},   {32765.9, 32765},   {10.9, 10},         {-10.9, -10},
        {-0.9, 0},        {-32766.9, -32766}, {-32767.0, -32767}, {-40000.0, -32767}, {kInf, 32766},
        {-kInf, -32767},  {kNaN, -32767},  // NaN takes the lower bound rather than a conversion
    };
    for (const auto& c : cases) {
        for (bool onV : {false, true}) {
            // translation4 puts the value in row 3, which the lifted point's w = 1 picks up; the
            // other coordinate must stay 0.
            const K_Matrix4 m = onV ? translation4(0, c.value, 0) : translation4(c.value, 0, 0);
            K_Point p{0, 0};
            EXPECT_EQ(K_3DTransform2DPoints(&m, 1, &p), 0);
            EXPECT_EQ(onV ? p.v : p.h, c.stored) << c.value << (onV ? " on v" : " on h");
            EXPECT_EQ(onV ? p.h : p.v, 0);
        }
    }
}

// Points are lifted to (h, v, 0, 1) and divided by w' = 1 + h/100: (h = 100, v = 30) has w' = 2
// and becomes (50, 15); (h = -50, v = -7) has w' = 0.5 and becomes (-100, -14).
TEST(Lifted2DPoints, PointIsLiftedToZDepthZeroAndDivided) {
    K_Matrix4 m = identity4();
    m.m[2][0] = 1000.0;  // z feeds x': no effect at z = 0
    m.m[0][3] = 0.01;    // w' = 1 + h/100
    K_Point p[2] = {{30, 100}, {-7, -50}};
    EXPECT_EQ(K_3DTransform2DPoints(&m, 2, p), 0);
    EXPECT_EQ(p[0].h, 50);
    EXPECT_EQ(p[0].v, 15);
    EXPECT_EQ(p[1].h, -100);
    EXPECT_EQ(p[1].v, -14);
}

// ---------------------------------------------------------------------------------------------
// Rectangles

K_Matrix3 rotation45() {
    // The linear part maps (x, y) to (c·(x − y), c·(x + y)) with c = √0.5.
    const double c = std::sqrt(0.5);
    return affine(c, c, -c, c, 0, 0);
}

K_Matrix3 perspective() {
    // A nonzero projective column over the affine map x' = 2x + 1, y' = 3y + 1; the rectangle
    // functions must use only the affine part and never divide.
    return K_Matrix3{{{2, 0, 0.001}, {0, 3, 0}, {1, 1, 1}}};
}

class Rects : public HostTest {};

// Rectangles are written top, left, bottom, right; the result is the rounded box of the four
// mapped corners clamped to [-32767, 32766]. The 45-degree case gives x' in [-7.07, 7.07] and y'
// in [0, 14.14], hence {0, -7, 14, 7}. The flag is 0 for the translations, the mirror, the scale
// and the NaN case, and 1 for the rotation, the perspective matrix and the matrix with m[1][0] =
// 0.5.
TEST_F(Rects, ShortRectBoundsAndFlag) {
    const struct {
        const char* name;
        K_Matrix3 m;
        K_Rect in, out;  // top, left, bottom, right
        unsigned char rotated;
    } cases[] = {
        {"identity", translation3(0, 0), {1, 2, 3, 4}, {1, 2, 3, 4}, 0},
        {"translation", translation3(5, -6), {1, 2, 3, 4}, {-5, 7, -3, 9}, 0},
        {"half translation rounds up", translation3(0.5, -0.5), {-3, -3, 2, 2}, {-3, -2, 2, 3}, 0},
        {"mirror swaps the sides", affine(-1, 0, 0, -2, 0, 0), {1, 2, 3, 4}, {-6, -4, -2, -2}, 0},
        {"45 degrees", rotation45(), {0, 0, 10, 10}, {0, -7, 14, 7}, 1},
        {"perspective uses its affine part", perspective(), {0, 0, 10, 10}, {1, 1, 31, 21}, 1},
        {"clamped to [-32767, 32766]",
         affine(100, 0, 0, 100, 0, 0),
         {-1000, -1000, 1000, 1000},
         {-32767, -32767, 32766, 32766},
         0},
        {"bounds a hair either side of -0.5 round in order, never inverted",
         affine(1e-20, 0, 0.5, 0, 0, 0),
         {-1, -1, -1, 8191},
         {0, 0, 0, 0},
         1},
        {"NaN x collapses to the lower bound",
         affine(kNaN, 0, 0, 1, 0, 0),
         {1, 2, 3, 4},
         {1, -32767, 3, -32767},
         0},
    };
    for (const auto& c : cases) {
        K_Rect r = c.in;
        // Preset to 7 so that a flag the call fails to write is noticed.
        unsigned char rotated = 7;
        EXPECT_EQ(K_TransformRect(&c.m, &r, nullptr, &rotated), 0) << c.name;
        EXPECT_EQ(r.top, c.out.top) << c.name;
        EXPECT_EQ(r.left, c.out.left) << c.name;
        EXPECT_EQ(r.bottom, c.out.bottom) << c.name;
        EXPECT_EQ(r.right, c.out.right) << c.name;
        EXPECT_EQ(rotated, c.rotated) << c.name;
        K_Rect again = c.in;
        // Passing null for both the corners and the flag must give the same rectangle bytes.
        EXPECT_EQ(K_TransformRect(&c.m, &again, nullptr, nullptr), 0);
        EXPECT_TRUE(sameBytes(again, r)) << "the flag is optional: " << c.name;
    }
}

// Corners come out as unclamped doubles in the order (left, top), (right, top), (right, bottom),
// (left, bottom); here left = 2 maps to 20000.25 and right = 4 to 40000.25, which the rectangle
// clamps to 32766.
TEST_F(Rects, ShortRectCornersAreTheUnclampedDoublesInCornerOrder) {
    const K_Matrix3 m = affine(10000, 0, 0, 10000, 0.25, 0);
    K_Rect r{1, 2, 3, 4};
    K_Vector2T<double> corners[4];
    K_TransformRect(&m, &r, corners, nullptr);
    const double expected[4][2] = {
        {20000.25, 10000}, {40000.25, 10000}, {40000.25, 30000}, {20000.25, 30000}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(corners[i].x, expected[i][0]) << i;
        EXPECT_EQ(corners[i].y, expected[i][1]) << i;
    }
    EXPECT_EQ(r.left, 20000);
    EXPECT_EQ(r.right, 32766);
}

// The float rectangle (left, top, right, bottom) must equal the min/max box of its corners as
// K_TransformFloatPoints maps them, bit for bit; half the matrices are made affine, the rest keep
// a projective column.
TEST_F(Rects, FloatRectIsTheBoxOfTheMappedCornersBitForBit) {
    std::mt19937_64 rng(99);
    std::uniform_real_distribution<double> d(-100.0, 100.0);
    for (int n = 0; n < 200; ++n) {
        K_Matrix3 m;
        fillRandom(m.m, rng);
        if (n % 2 == 0) {
            m.m[0][2] = m.m[1][2] = 0.0;
            m.m[2][2] = 1.0;
        }
        const K_FloatRect in{d(rng), d(rng), d(rng), d(rng)};
        K_Vector2T<double> expected[4] = {
            {in.left, in.top}, {in.right, in.top}, {in.right, in.bottom}, {in.left, in.bottom}};
        K_TransformFloatPoints(&m, 4, expected);

        K_FloatRect r = in;
        K_Vector2T<double> corners[4];
        unsigned char rotated = 7;
        EXPECT_EQ(K_TransformFloatRect(&m, &r, corners, &rotated), 0);
        double left = expected[0].x, right = left, top = expected[0].y, bottom = top;
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(sameBytes(corners[i], expected[i]));
            left = std::min(left, expected[i].x);
            right = std::max(right, expected[i].x);
            top = std::min(top, expected[i].y);
            bottom = std::max(bottom, expected[i].y);
        }
        EXPECT_BITS_EQ(left, r.left);
        EXPECT_BITS_EQ(top, r.top);
        EXPECT_BITS_EQ(right, r.right);
        EXPECT_BITS_EQ(bottom, r.bottom);
        // Random matrices have nonzero off-diagonal elements, so the flag is expected to be 1 in
        // each case.
        EXPECT_EQ(rotated, 1);

        K_FloatRect without = in;
        K_TransformFloatRect(&m, &without, nullptr, nullptr);
        EXPECT_TRUE(sameBytes(without, r));
    }
}

TEST_F(Rects, FloatRectWithANaNCornerHasNaNBoundsOnThatAxis) {
    // x·inf is -inf on the left corners and NaN on the right ones (x = 0): a plain min/max chain
    // would keep -inf and drop the NaN.
    for (int column : {0, 1}) {
        // Column 0 makes x' = x·inf, NaN at x = 0; column 1 makes y' = x·inf + y, also NaN at x =
        // 0; the axis left finite must stay free of NaN.
        K_Matrix3 m = translation3(0, 0);
        m.m[0][column] = kInf;
        K_FloatRect r{-10, -10, 0, 0};
        K_TransformFloatRect(&m, &r, nullptr, nullptr);
        EXPECT_EQ(std::isnan(r.left), column == 0);
        EXPECT_EQ(std::isnan(r.right), column == 0);
        EXPECT_EQ(std::isnan(r.top), column == 1);
        EXPECT_EQ(std::isnan(r.bottom), column == 1);
    }
}

// K_FixedRect is left, top, right, bottom; the mirror x' = -x + 1.5 swaps which corner supplies
// left and right, so corner 0 carries the larger x while the rectangle is sorted.
TEST_F(Rects, FixedRectBoundsAndFlag) {
    const K_Matrix3 mirror = affine(-1, 0, 0, 1, 1.5, 0);
    K_FixedRect r{0x10000, 0x20000, 0x30000, 0x40000};
    K_FixedPoint corners[4];
    unsigned char rotated = 7;
    EXPECT_EQ(K_TransformFixRect(&mirror, &r, corners, &rotated), 0);
    EXPECT_EQ(r.left, -0x30000 + 0x18000);
    EXPECT_EQ(r.right, -0x10000 + 0x18000);
    EXPECT_EQ(r.top, 0x20000);
    EXPECT_EQ(r.bottom, 0x40000);
    EXPECT_EQ(rotated, 0);
    const K_FixedPoint expected[4] = {{-0x10000 + 0x18000, 0x20000},
                                      {-0x30000 + 0x18000, 0x20000},
                                      {-0x30000 + 0x18000, 0x40000},
                                      {-0x10000 + 0x18000, 0x40000}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(sameBytes(corners[i], expected[i])) << i;

    K_FixedRect turned{0, 0, 0x10000, 0x10000};
    const K_Matrix3 r45 = rotation45();
    EXPECT_EQ(K_TransformFixRect(&r45, &turned, nullptr, &rotated), 0);
    EXPECT_EQ(rotated, 1);
    // The corner (0, 0x10000) maps to x' = -√0.5·65536, which is rounded as K_RoundDouble rounds.
    EXPECT_EQ(turned.left, K_RoundDouble(-65536 * std::sqrt(0.5)));
    EXPECT_TRUE(WTest_Reports().empty());
}

TEST_F(Rects, FixedRectOverflowLeavesRectAndFlagAndReportsOnce) {
    // The right side overflows: corner 0 is mapped, corner 1 fails on x, 2 and 3 stay as built.
    const K_Matrix3 m = translation3(32767.0 - 2.0, 0);
    const K_FixedRect in{0x10000, 0, 0x30000, 0x10000};
    K_FixedRect r = in;
    K_FixedPoint corners[4];
    unsigned char rotated = 7;
    EXPECT_EQ(K_TransformFixRect(&m, &r, corners, &rotated), K_ErrOverflow);
    // On overflow the rectangle and the flag stay as passed; corners 1 to 3 still hold their
    // unmapped coordinates and one 0x110027 report is left.
    EXPECT_TRUE(sameBytes(r, in));
    EXPECT_EQ(rotated, 7);
    EXPECT_EQ(corners[0].x, 0x7FFF0000 - 0x10000);
    EXPECT_EQ(corners[1].x, 0x30000);
    EXPECT_EQ(corners[2].x, 0x30000);
    EXPECT_EQ(corners[3].x, 0x10000);
    const auto reports = WTest_Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].reportNumber, 0x110027u);

    K_FixedRect nanRect = in;
    // A NaN from the matrix is also an overflow and leaves the rectangle unchanged.
    const K_Matrix3 poisoned = affine(kNaN, 0, 0, 1, 0, 0);
    EXPECT_EQ(K_TransformFixRect(&poisoned, &nanRect, nullptr, nullptr), K_ErrOverflow);
    EXPECT_TRUE(sameBytes(nanRect, in));
}

// For 500 random affine maps, each side of the 16-bit result must equal the float result clamped
// to [-32767, 32766] and rounded, and both must set the same flag; the inputs need not be ordered.
TEST_F(Rects, ShortRectEqualsTheClampedRoundedFloatRect) {
    std::mt19937_64 rng(4242);
    std::uniform_int_distribution<int> coordinate(-30000, 30000);
    std::uniform_real_distribution<double> d(-3.0, 3.0);
    // Clamps before rounding, matching the bounds the 16-bit rectangle uses.
    auto clampRound = [](double v) {
        return static_cast<int16_t>(K_RoundDouble(v <= -32767 ? -32767 : v >= 32766 ? 32766 : v));
    };
    for (int n = 0; n < 500; ++n) {
        const K_Matrix3 m = affine(d(rng), d(rng), d(rng), d(rng), 1000 * d(rng), 1000 * d(rng));
        const int16_t a = static_cast<int16_t>(coordinate(rng));
        const int16_t b = static_cast<int16_t>(coordinate(rng));
        const int16_t c = static_cast<int16_t>(coordinate(rng));
        const int16_t e = static_cast<int16_t>(coordinate(rng));
        K_Rect r{a, b, c, e};
        // K_FloatRect is left, top, right, bottom while K_Rect is top, left, bottom, right, hence
        // the reordering.
        K_FloatRect f{double(b), double(a), double(e), double(c)};
        unsigned char shortFlag, floatFlag;
        K_TransformRect(&m, &r, nullptr, &shortFlag);
        K_TransformFloatRect(&m, &f, nullptr, &floatFlag);
        EXPECT_EQ(r.left, clampRound(f.left));
        EXPECT_EQ(r.top, clampRound(f.top));
        EXPECT_EQ(r.right, clampRound(f.right));
        EXPECT_EQ(r.bottom, clampRound(f.bottom));
        EXPECT_EQ(shortFlag, floatFlag);
    }
}

// ---------------------------------------------------------------------------------------------
// Bounds rounded outward

TEST(TransformBounds, OutwardRoundingAndSaturation) {
    constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
    const struct {
        const char* name;
        K_Matrix3 m;
        K_LRect in, out;  // left, top, right, bottom
    } cases[] = {
        {"right equals left", translation3(0, 0), {5, 0, 5, 10}, {0, 0, 0, 0}},
        {"bottom above top", translation3(0, 0), {0, 10, 5, 9}, {0, 0, 0, 0}},
        {"quarter translation widens", translation3(0.25, 0.25), {0, 0, 10, 10}, {0, 0, 11, 11}},
        {"negative quarter", translation3(-0.25, -0.25), {0, 0, 10, 10}, {-1, -1, 10, 10}},
        {"whole translation is exact", translation3(3, -4), {0, 0, 10, 10}, {3, -4, 13, 6}},
        {"45 degrees", rotation45(), {0, 0, 10, 10}, {-8, 0, 8, 15}},
        {"full range, identity",
         translation3(0, 0),
         {kMin, kMin, kMax, kMax},
         {kMin, kMin, kMax, kMax}},
        {"huge scale saturates outward",
         affine(1e10, 0, 0, 1e10, 0, 0),
         {-1, -1, 1, 1},
         {kMin, kMin, kMax, kMax}},
        {"whole figure above the range",
         translation3(3e9, 3e9),
         {0, 0, 1, 1},
         {kMax, kMax, kMax, kMax}},
        {"whole figure below the range",
         translation3(-3e9, -3e9),
         {0, 0, 1, 1},
         {kMin, kMin, kMin, kMin}},
        {"infinite translation", translation3(kInf, -kInf), {0, 0, 1, 1}, {kMax, kMin, kMax, kMin}},
        {"NaN gives the empty answer", translation3(kNaN, 0), {0, 0, 1, 1}, {0, 0, 0, 0}},
        {"NaN on the bottom corners only",
         affine(1, 0, 0, kInf, 0, 0),
         {0, -1, 1, 0},
         {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const K_LRect r = K_TransformBounds(c.m, c.in);
        EXPECT_EQ(r.left, c.out.left) << c.name;
        EXPECT_EQ(r.top, c.out.top) << c.name;
        EXPECT_EQ(r.right, c.out.right) << c.name;
        EXPECT_EQ(r.bottom, c.out.bottom) << c.name;
    }
}

// For 500 random affine maps the bounds must hold the float rectangle and lie within one unit of
// it on each side, i.e. floor on left and top, ceiling on right and bottom.
TEST(TransformBounds, HoldsTheMappedRectAndNothingAWholeUnitMore) {
    std::mt19937_64 rng(77);
    std::uniform_int_distribution<int32_t> coordinate(-100000, 100000);
    std::uniform_real_distribution<double> d(-4.0, 4.0);
    for (int n = 0; n < 500; ++n) {
        const K_Matrix3 m = affine(d(rng), d(rng), d(rng), d(rng), 100 * d(rng), 100 * d(rng));
        const int32_t a = coordinate(rng), b = coordinate(rng);
        const int32_t c = coordinate(rng), e = coordinate(rng);
        // The +1 keeps right > left and bottom > top, so the empty-input rule never applies here.
        const K_LRect in{std::min(a, b), std::min(c, e), std::max(a, b) + 1, std::max(c, e) + 1};
        K_FloatRect f{double(in.left), double(in.top), double(in.right), double(in.bottom)};
        K_TransformFloatRect(&m, &f, nullptr, nullptr);
        const K_LRect r = K_TransformBounds(m, in);
        EXPECT_LE(r.left, f.left);
        EXPECT_GT(r.left + 1, f.left);
        EXPECT_LE(r.top, f.top);
        EXPECT_GT(r.top + 1, f.top);
        EXPECT_GE(r.right, f.right);
        EXPECT_LT(r.right - 1, f.right);
        EXPECT_GE(r.bottom, f.bottom);
        EXPECT_LT(r.bottom - 1, f.bottom);
    }
}

// ---------------------------------------------------------------------------------------------
// Single points onto the screen

// (x, y, z, 1)·m with x, y, z multiplied by 1/w', from the flat 4D product.
K_Vector3T<double> DividedThrough(const K_Matrix4& m, const K_Vector3T<double>& p) {
    K_Vector4T<double> q{p.x, p.y, p.z, 1.0};
    K_TransformVector4NoDivide(&m, 1, &q);
    const double r = 1.0 / q.w;
    return {q.x * r, q.y * r, q.z * r};
}

// The screen chain from the flat functions: eye, then screen·(final widened).
K_Vector3T<double> OracleToScreen(const K_Matrix4& eye, const K_Matrix4& screen,
                                  const K_Matrix3& last, const K_Vector3T<double>& p) {
    // The 3×3 matrix is widened to 4×4 and concatenated with the screen matrix, so the second
    // divide happens once over the combined matrix.
    K_Matrix4 widened, both;
    K_Matrix3ToMatrix4(&last, &widened);
    K_ConcatMatrix4(&screen, &widened, &both);
    return DividedThrough(both, DividedThrough(eye, p));
}

// A camera 5 units behind the origin looking down +z, a perspective of distance 2, a 2D view
// transform.
struct Camera {
    // eye and screen are 4×4 and divided through in turn; last is the final 2D transform.
    K_Matrix4 eye, screen;
    K_Matrix3 last;
};

Camera SomeCamera() {
    // A point's eye-space depth is z + 5; eye m[0][1] = 0.25 feeds x into y', and the screen gives
    // w' = 0.5·z + 0.5, so a point at z = 0 reaches w' = 3 after the eye step.
    Camera c{translation4(0, 0, 5), identity4(), affine(2, 0, 0, 2, 320, 240)};
    c.eye.m[0][1] = 0.25;
    c.screen.m[2][3] = 0.5;
    c.screen.m[3][3] = 0.5;
    return c;
}

// The first matrix is applied first: shift then twice takes (1, 1) through (2, 1) to (4, 2), the
// reverse gives (3, 2). The random part requires the result to equal one pass through a combined
// with b by K_ConcatMatrix, with the y product added before the x product.
TEST(ToScreen, TwoDimensionalChainAppliesTheFirstMatrixFirst) {
    const K_Matrix3 shift = translation3(1, 0), twice = affine(2, 0, 0, 2, 0, 0);
    K_Vector2T<double> p{1, 1}, q{1, 1};
    EXPECT_TRUE(K_TransformPoint2DtoScreen(shift, twice, &p));
    EXPECT_TRUE(K_TransformPoint2DtoScreen(twice, shift, &q));
    EXPECT_TRUE(p.x == 4 && p.y == 2);
    EXPECT_TRUE(q.x == 3 && q.y == 2);

    std::mt19937_64 rng(52);
    for (int n = 0; n < 200; ++n) {
        K_Matrix3 a, b;
        fillRandom(a.m, rng);
        fillRandom(b.m, rng);
        K_Matrix3 m = a;
        K_ConcatMatrix(&b, &m);
        const double x = a.m[0][0], y = b.m[1][1];
        K_Vector2T<double> r{x, y};
        K_TransformPoint2DtoScreen(a, b, &r);
        EXPECT_BITS_EQ((m.m[1][0] * y + m.m[0][0] * x) + m.m[2][0], r.x);
        EXPECT_BITS_EQ((m.m[1][1] * y + m.m[0][1] * x) + m.m[2][1], r.y);
    }
}

// The near plane is on eye-space z and inclusive: z = 0.1 passes unchanged through identity
// matrices, 0.0999 returns false and leaves the point as given, and the 2D form, whose depth is 0,
// is behind it.
TEST(ToScreen, NearPlaneIsInclusiveAtZeroPointOne) {
    const K_Matrix4 i4 = identity4();
    const K_Matrix3 i3 = affine(1, 0, 0, 1, 0, 0);
    K_Vector3T<double> on{3, 4, 0.1}, behind{3, 4, 0.0999};
    EXPECT_TRUE(K_TransformPoint3DtoScreen(i4, i4, i3, &on));
    EXPECT_TRUE(on.x == 3 && on.y == 4 && on.z == 0.1);
    EXPECT_FALSE(K_TransformPoint3DtoScreen(i4, i4, i3, &behind));
    EXPECT_TRUE(behind.x == 3 && behind.y == 4 && behind.z == 0.0999);
    K_Vector2T<double> flat{3, 4};
    EXPECT_FALSE(K_TransformPoint3DtoScreen(i4, i4, i3, &flat)) << "z = 0 is behind the plane";
    EXPECT_TRUE(flat.x == 3 && flat.y == 4);
}

TEST(ToScreen, ThreeDimensionalChainBitForBit) {
    Camera c = SomeCamera();
    std::mt19937_64 rng(53);
    std::uniform_real_distribution<double> d(-10, 10);
    int inFront = 0;
    for (int n = 0; n < 500; ++n) {
        const K_Vector3T<double> p{d(rng), d(rng), d(rng)};
        K_Vector3T<double> q = p;
        // The eye translation puts depth at p.z + 5, so a point is in front when that reaches 0.1.
        const bool front = p.z + 5 >= 0.1;
        EXPECT_EQ(K_TransformPoint3DtoScreen(c.eye, c.screen, c.last, &q), front);
        // In front the point must equal the chain of divides bit for bit; behind it must be
        // unchanged.
        EXPECT_TRUE(sameBytes(q, front ? OracleToScreen(c.eye, c.screen, c.last, p) : p));
        inFront += front;

        // The 2D form must agree with a 3D point at z = 0, whose depth 5 is always in front here.
        K_Vector2T<double> flat{p.x, p.y};
        K_Vector3T<double> lifted{p.x, p.y, 0.0};
        K_TransformPoint3DtoScreen(c.eye, c.screen, c.last, &lifted);
        EXPECT_TRUE(K_TransformPoint3DtoScreen(c.eye, c.screen, c.last, &flat));
        EXPECT_TRUE(flat.x == lifted.x && flat.y == lifted.y);
    }
    // With z uniform in [-10, 10), about three quarters of the points are in front; the bound
    // keeps the bit-for-bit branch from being tested vacuously.
    EXPECT_GT(inFront, 100);
    // The final matrix's projective column is dropped when it is widened.
    K_Matrix3 projective = c.last;
    projective.m[0][2] = 5;
    projective.m[2][2] = 7;
    K_Vector3T<double> a{1, 2, 3}, b{1, 2, 3};
    K_TransformPoint3DtoScreen(c.eye, c.screen, c.last, &a);
    K_TransformPoint3DtoScreen(c.eye, c.screen, projective, &b);
    // Changing the final matrix's projective column must not change a single byte of the result.
    EXPECT_TRUE(sameBytes(a, b));
}

class ToScreenThrows : public HostTest {};

// A w' of 0 in the eye divide or the screen divide must leave one report 0x11003B and throw the
// long 4364 before the point is written. noW zeroes the only nonzero element of the eye's w
// column; flatScreen zeroes both screen terms that feed w'.
TEST_F(ToScreenThrows, AZeroWInEitherDivideThrowsWithThePointUnchanged) {
    const Camera c = SomeCamera();
    K_Matrix4 noW = c.eye;
    noW.m[3][3] = 0;  // w' = 0 for every point
    K_Matrix4 flatScreen = c.screen;
    flatScreen.m[2][3] = 0;
    flatScreen.m[3][3] = 0;
    const struct {
        const char* name;
        const K_Matrix4& eye;
        const K_Matrix4& screen;
    } cases[] = {{"eye", noW, c.screen}, {"screen", c.eye, flatScreen}};
    for (const auto& k : cases) {
        // Cleared per case so each case must add exactly one report.
        WTest_ClearReports();
        K_Vector3T<double> p{1, 2, 3};
        // Stays 0 if nothing is thrown, which fails the check on the code.
        long code = 0;
        try {
            K_TransformPoint3DtoScreen(k.eye, k.screen, c.last, &p);
        } catch (long thrown) {
            code = thrown;
        }
        EXPECT_EQ(code, 4364) << k.name;
        EXPECT_TRUE(p.x == 1 && p.y == 2 && p.z == 3) << k.name;
        const auto reports = WTest_Reports();
        ASSERT_EQ(reports.size(), 1u) << k.name;
        EXPECT_EQ(reports[0].reportNumber, 0x11003Bu);
        EXPECT_EQ(reports[0].text, "homogeneous point has W=0");
    }
}

TEST(ToScreen, ANaNDepthIsNotBehindThePlane) {
    const Camera c = SomeCamera();
    // The near-plane test must not reject a NaN depth: the call returns true and the NaN carries
    // through to the result.
    K_Vector3T<double> p{1, 2, kNaN};
    EXPECT_TRUE(K_TransformPoint3DtoScreen(c.eye, c.screen, c.last, &p));
    EXPECT_TRUE(std::isnan(p.z));
}

}  // namespace
