// Plane equations, ray-plane intersection, the look-at matrix and screen angles.
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "K/geometry.h"
#include "K/matrix.h"
#include "frame/bit_cast.h"
#include "scalar/elementary.h"
#include "support.h"

namespace {

using ktest::HostTest;

// Quiet NaN and infinity go into inputs whose results must come out NaN or be rejected, and into
// the unused fourth slots of each ray.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// A look straight along the up vector turns by the cosine of fl(pi/2), correctly rounded.
constexpr double kCosHalfPi = 6.123233995736766e-17;

// ---------------------------------------------------------------------------------------------
// Plane equations.

struct PlaneCase {
    // Label passed to SCOPED_TRACE so that a failing row names itself.
    const char* what;
    std::vector<K_Vector3d> points;
    // Expected coefficients, compared with ==, so a zero of either sign passes.
    K_PlaneEq plane;
    K_Vector3d centroid;
};

// Expected values follow Newell's sums. For the counterclockwise unit square only the edge from
// (1,0,0) to (1,1,0) adds to nz, (1 - 0) * (1 + 1) = 2, which normalizes to c = 1. For x = 3, only
// the edge from (3,2,0) to (3,2,2) adds to nx, (2 - 0) * (2 + 2) = 8, giving a = 1 and d = -(3 *
// 1) = -3. Collinear and repeated points sum to a zero normal, which stays unnormalized.
const PlaneCase kPlaneCases[] = {
    {"unit square, counterclockwise from +z",
     {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
     {0, 0, 1, 0},
     {0.5, 0.5, 0}},
    {"clockwise turns the normal",
     {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}},
     {0, 0, -1, 0},
     {0.5, 0.5, 0}},
    {"lifted to z = 2", {{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}}, {0, 0, 1, -2}, {0.5, 0.5, 2}},
    {"in the plane x = 3", {{3, 0, 0}, {3, 2, 0}, {3, 2, 2}, {3, 0, 2}}, {1, 0, 0, -3}, {3, 1, 1}},
    {"collinear keeps the zero normal", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {0, 0, 0, 0}, {1, 1, 1}},
    {"repeated point", {{4, 5, 6}, {4, 5, 6}, {4, 5, 6}, {4, 5, 6}}, {0, 0, 0, 0}, {4, 5, 6}},
    {"one point", {{4, 5, 6}}, {0, 0, 0, 0}, {4, 5, 6}},
};

TEST(GetPlaneEquation, Cases) {
    for (const auto& c : kPlaneCases) {
        SCOPED_TRACE(c.what);
        // Every output is prefilled with 9 so that a field the call leaves unwritten fails the
        // comparison.
        K_PlaneEq plane{9, 9, 9, 9};
        K_Vector3d centroid{9, 9, 9};
        const auto count = static_cast<int32_t>(c.points.size());
        EXPECT_EQ(K_GetPlaneEquation(c.points.data(), count, &plane, &centroid), 0);
        EXPECT_EQ(plane.a, c.plane.a);
        EXPECT_EQ(plane.b, c.plane.b);
        EXPECT_EQ(plane.c, c.plane.c);
        EXPECT_EQ(plane.d, c.plane.d);
        EXPECT_EQ(centroid.x, c.centroid.x);
        EXPECT_EQ(centroid.y, c.centroid.y);
        EXPECT_EQ(centroid.z, c.centroid.z);

        // Leaving out the centroid must not change the plane. Comparing bytes also catches a
        // change in the sign of a zero.
        K_PlaneEq withoutCentroid;
        EXPECT_EQ(K_GetPlaneEquation(c.points.data(), count, &withoutCentroid, nullptr), 0);
        EXPECT_TRUE(ktest::sameBytes(plane, withoutCentroid));
    }
}

// A count of 0 or below leaves the normal at zero and gives NaN for d and the centroid. Traced
// through the reference below with n = 0, r = 1 / 0 = inf and 0 * inf = NaN.
TEST(GetPlaneEquation, CountBelowOneHasNoCentroid) {
    const K_Vector3d point{1, 2, 3};
    for (int32_t count : {0, -1, INT32_MIN}) {
        SCOPED_TRACE(count);
        K_PlaneEq plane{9, 9, 9, 9};
        K_Vector3d centroid{9, 9, 9};
        // Even with no usable points the call returns 0 and writes its outputs.
        EXPECT_EQ(K_GetPlaneEquation(&point, count, &plane, &centroid), 0);
        EXPECT_EQ(plane.a, 0.0);
        EXPECT_EQ(plane.b, 0.0);
        EXPECT_EQ(plane.c, 0.0);
        EXPECT_TRUE(std::isnan(plane.d));
        EXPECT_TRUE(std::isnan(centroid.x) && std::isnan(centroid.y) && std::isnan(centroid.z));
    }
}

// Newell's sums edge by edge, the length summed y first, the centroid as sums times 1 / count.
K_PlaneEq newellPlane(const std::vector<K_Vector3d>& p, K_Vector3d& c) {
    // nx, ny and nz accumulate the normal, and sx, sy and sz accumulate the coordinate sums for
    // the centroid.
    double nx = 0, ny = 0, nz = 0, sx = 0, sy = 0, sz = 0;
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i) {
        const K_Vector3d& a = p[i];
        // The modulo closes the outline with the edge from the last point back to the first.
        const K_Vector3d& b = p[(i + 1) % n];
        nx += (a.y - b.y) * (a.z + b.z);
        ny += (a.z - b.z) * (a.x + b.x);
        nz += (a.x - b.x) * (a.y + b.y);
        sx += a.x;
        sy += a.y;
        sz += a.z;
    }
    // The y term is summed first, as in the code under test. Any other order can change the last
    // bit and fail the byte comparison.
    const double len = std::sqrt(ny * ny + nx * nx + nz * nz);
    // Normals no longer than 1e-12 stay as summed, so collinear or repeated points keep their zero
    // normal instead of being divided by zero.
    if (len > 1e-12) {
        const double k = 1.0 / len;
        nx *= k;
        ny *= k;
        nz *= k;
    }
    // Multiplying by the reciprocal rather than dividing can round differently. For n = 3, sx *
    // fl(1/3) need not equal sx / 3, and the bytes must match.
    const double r = 1.0 / static_cast<double>(n);
    c = {sx * r, sy * r, sz * r};
    // d is minus the dot product of the normal with the centroid, summed in the order y, x, z.
    return {nx, ny, nz, -((c.y * ny + c.x * nx) + c.z * nz)};
}

// A fixed seed makes the 1000 polygons of 3 to 12 random vertices reproducible. A single differing
// bit in any coefficient or centroid fails.
TEST(GetPlaneEquation, RandomPolygonsFollowTheirSumsBitForBit) {
    std::mt19937_64 rng(64);
    std::uniform_real_distribution<double> coord(-50, 50);
    std::uniform_int_distribution<int> size(3, 12);
    for (int i = 0; i < 1000; ++i) {
        std::vector<K_Vector3d> points(static_cast<size_t>(size(rng)));
        for (auto& p : points)
            p = {coord(rng), coord(rng), coord(rng)};
        K_Vector3d expectedCentroid;
        const K_PlaneEq expected = newellPlane(points, expectedCentroid);
        K_PlaneEq plane;
        K_Vector3d centroid;
        ASSERT_EQ(K_GetPlaneEquation(points.data(), static_cast<int32_t>(points.size()), &plane,
                                     &centroid),
                  0);
        EXPECT_TRUE(ktest::sameBytes(expected, plane));
        EXPECT_TRUE(ktest::sameBytes(expectedCentroid, centroid));
    }
}

TEST(GetPlaneEquation, CentroidMayOverwriteThePolygon) {
    std::vector<K_Vector3d> points = {{0, 0, 2}, {4, 0, 2}, {4, 2, 3}, {0, 2, 3}};
    K_Vector3d expectedCentroid;
    const K_PlaneEq expected = newellPlane(points, expectedCentroid);
    K_PlaneEq plane;
    // The centroid is written over the first vertex. The plane and centroid must still match sums
    // taken over the unmodified outline.
    ASSERT_EQ(K_GetPlaneEquation(points.data(), 4, &plane, &points[0]), 0);
    EXPECT_TRUE(ktest::sameBytes(expected, plane));
    EXPECT_TRUE(ktest::sameBytes(expectedCentroid, points[0]));
}

// The normal is used as given: (0, 0, 4) through z = 2 gives d = -(4 * 2) = -8, not -2.
TEST(GetPlaneEquation2, KeepsTheNormalAsGiven) {
    const double point[3] = {0, 0, 2};
    const double normal[3] = {0, 0, 4};
    K_PlaneEq plane;
    EXPECT_EQ(K_GetPlaneEquation2(point, normal, &plane), 0);
    EXPECT_EQ(plane.a, 0.0);
    EXPECT_EQ(plane.b, 0.0);
    EXPECT_EQ(plane.c, 4.0);
    EXPECT_EQ(plane.d, -8.0);

    const double p[3] = {0.1, 0.2, 0.3};
    const double n[3] = {0.7, -1.3, 2.9};
    EXPECT_EQ(K_GetPlaneEquation2(p, n, &plane), 0);
    // d follows the same order as the polygon form: y term, then x, then z, and then negated.
    EXPECT_BITS_EQ(-((0.2 * -1.3 + 0.1 * 0.7) + 0.3 * 2.9), plane.d);
}

// The point is read through plane.a, which relies on a, b and c lying next to each other. The
// result must match a point of (0, 0, 2), so the 99 in d is overwritten.
TEST(GetPlaneEquation2, PlaneMayBeBuiltOverItsOwnPoint) {
    K_PlaneEq plane{0, 0, 2, 99};
    const double normal[3] = {0, 0, 4};
    EXPECT_EQ(K_GetPlaneEquation2(&plane.a, normal, &plane), 0);
    EXPECT_EQ(plane.c, 4.0);
    EXPECT_EQ(plane.d, -8.0);
}

// ---------------------------------------------------------------------------------------------
// Rays.

struct RayCase {
    const char* what;
    K_PlaneEq plane;
    double origin[3];
    double direction[3];
    // Nonzero means a hit behind the origin counts as no hit.
    unsigned char forwardOnly;
    // Expected intersection. A NaN entry means only NaN is accepted there.
    double where[3];
    // Expected flag for an intersection behind the origin.
    unsigned char behind;
    unsigned char hit;
};

// The plane z = 5: 0x + 0y + 1z - 5 = 0.
constexpr K_PlaneEq kZ5{0, 0, 1, -5};

// In the slanted case the plane is y = 2. The denominator is 0 * 1 + 1 * 4 + 0 * -2 = 4 and t =
// -(0 - 2) / 4 = 0.5, so the hit is (1 + 0.5, 0 + 2, 1 - 1) = (1.5, 2, 0). A backward ray gives t
// = -5, which sets behind. The point is still written, though forwardOnly clears hit. A parallel
// or zero direction leaves the origin in where.
const RayCase kRayCases[] = {
    {"forward hit", kZ5, {0, 0, 0}, {0, 0, 1}, 1, {0, 0, 5}, 0, 1},
    {"backward, forward only", kZ5, {0, 0, 0}, {0, 0, -1}, 1, {0, 0, 5}, 1, 0},
    {"backward, either way", kZ5, {0, 0, 0}, {0, 0, -1}, 0, {0, 0, 5}, 1, 1},
    {"parallel", kZ5, {1, 2, 3}, {1, 0, 0}, 0, {1, 2, 3}, 0, 0},
    {"zero direction", kZ5, {1, 2, 3}, {0, 0, 0}, 0, {1, 2, 3}, 0, 0},
    {"origin on the plane is no forward hit", kZ5, {1, 2, 5}, {0, 0, 1}, 1, {1, 2, 5}, 0, 0},
    {"origin on the plane hits either way", kZ5, {1, 2, 5}, {0, 0, 1}, 0, {1, 2, 5}, 0, 1},
    {"slanted", {0, 1, 0, -2}, {1, 0, 1}, {1, 4, -2}, 1, {1.5, 2, 0}, 0, 1},
    {"NaN direction is no hit", kZ5, {0, 0, 0}, {kNaN, 0, 1}, 0, {kNaN, kNaN, kNaN}, 0, 0},
    {"infinite origin is no hit", kZ5, {0, 0, kInf}, {0, 0, 1}, 0, {kNaN, kNaN, kNaN}, 1, 0},
};

class RayIntersectPlane : public HostTest {};

TEST_F(RayIntersectPlane, Cases) {
    for (const auto& c : kRayCases) {
        SCOPED_TRACE(c.what);
        // The eight doubles are an origin and a direction, each followed by a fourth slot. Those
        // slots hold NaN here, and the expected finite results show they play no part.
        const double ray[8] = {c.origin[0],    c.origin[1],    c.origin[2],    kNaN,
                               c.direction[0], c.direction[1], c.direction[2], kNaN};
        // Outputs are prefilled with 7 so that a flag left unwritten fails.
        double where[3] = {7, 7, 7};
        unsigned char behind = 7, hit = 7;
        EXPECT_EQ(K_RayIntersectPlane(&c.plane, c.forwardOnly, ray, where, &behind, &hit), 0);
        for (int i = 0; i < 3; ++i) {
            if (std::isnan(c.where[i])) {
                EXPECT_TRUE(std::isnan(where[i]));
            } else {
                EXPECT_EQ(where[i], c.where[i]);
            }
        }
        EXPECT_EQ(behind, c.behind);
        EXPECT_EQ(hit, c.hit);
        // When a hit flag is supplied, a miss must neither be returned as an error nor reported.
        EXPECT_TRUE(WTest_Reports().empty()) << "a hit flag keeps a miss quiet";

        // Without the optional flags a miss is reported; `where` is written all the same.
        double again[3];
        const int32_t code =
            K_RayIntersectPlane(&c.plane, c.forwardOnly, ray, again, nullptr, nullptr);
        // where must be identical, byte for byte, to the call that had flags.
        EXPECT_TRUE(ktest::sameBytes(where, again));
        const auto reports = WTest_Reports();
        if (c.hit) {
            EXPECT_EQ(code, 0);
            EXPECT_TRUE(reports.empty());
        } else {
            EXPECT_EQ(code, K_ErrCannotIntersectPlane);
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].reporter, WTest_Reporter::ReportError);
            // The report's number, level and text are pinned exactly.
            EXPECT_EQ(reports[0].reportNumber, 0x110000u + 47);
            EXPECT_EQ(reports[0].level, 8);
            EXPECT_EQ(reports[0].text, "unable to intersect plane.");
        }
        // Reports are cleared so that the next row starts with none.
        WTest_ClearReports();
    }
}

TEST_F(RayIntersectPlane, IntersectionFollowsItsSumsBitForBit) {
    const K_PlaneEq plane{0.3, -0.7, 0.2, 1.9};
    // Finite fourth slots, 1 and 0, must not change the result either.
    const double ray[8] = {0.1, 2.3, -4.1, 1, 0.9, 0.4, 1.7, 0};
    double where[3];
    unsigned char hit = 0;
    ASSERT_EQ(K_RayIntersectPlane(&plane, 0, ray, where, nullptr, &hit), 0);
    EXPECT_EQ(hit, 1);
    // Denominator order: a and b terms first, then c. The numerator starts from a times the
    // origin's x plus d, then adds the b and c terms.
    const double denom = (0.3 * 0.9 + -0.7 * 0.4) + 0.2 * 1.7;
    const double t = -(((0.3 * 0.1 + 1.9) + -0.7 * 2.3) + 0.2 * -4.1) / denom;
    EXPECT_BITS_EQ(0.1 + t * 0.9, where[0]);
    EXPECT_BITS_EQ(2.3 + t * 0.4, where[1]);
    EXPECT_BITS_EQ(-4.1 + t * 1.7, where[2]);
}

TEST_F(RayIntersectPlane, WhereMayOverwriteTheRay) {
    // where overlaps the origin at offset 0, the origin's z and the fourth slot at 2, and the
    // direction at 4. The hit must still be z = 5, so the inputs have to be taken before the
    // output is written.
    for (int offset : {0, 2, 4}) {
        SCOPED_TRACE(offset);
        double ray[8] = {0, 0, 0, 1, 0, 0, 1, 0};
        unsigned char behind = 7, hit = 7;
        ASSERT_EQ(K_RayIntersectPlane(&kZ5, 1, ray, ray + offset, &behind, &hit), 0);
        EXPECT_EQ(hit, 1);
        EXPECT_EQ(behind, 0);
        EXPECT_EQ(ray[offset + 2], 5.0);
    }
}

// ---------------------------------------------------------------------------------------------
// Look-at.

struct LookAtCase {
    const char* what;
    K_Vector3d eye, target, up;
    // Element i is m.m[i / 4][i % 4].
    double m[16];  // storage order; compared with ==, so the sign of a zero does not count
};

// The rows are side, up and forward. Looking along +x gives side (0, 0, -1), up (0, 1, 0) and
// forward (1, 0, 0). With a zero up vector, f = (0, 0, 1) has f.y = 0, and the result equals the
// looking-up case, so a zero f.y tips the same way as a positive one.
const LookAtCase kLookAtCases[] = {
    {"looking along +z",
     {0, 0, 0},
     {0, 0, 1},
     {0, 1, 0},
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    {"looking along +x",
     {0, 0, 0},
     {5, 0, 0},
     {0, 1, 0},
     {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
    {"eye on target",
     {2, 3, 4},
     {2, 3, 4},
     {0, 1, 0},
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    {"looking down along up",
     {0, 0, 0},
     {0, -3, 0},
     {0, 1, 0},
     {1, 0, 0, 0, 0, kCosHalfPi, 1, 0, 0, -1, kCosHalfPi, 0, 0, 0, 0, 1}},
    {"looking up along up",
     {0, 0, 0},
     {0, 3, 0},
     {0, 1, 0},
     {1, 0, 0, 0, 0, kCosHalfPi, -1, 0, 0, 1, kCosHalfPi, 0, 0, 0, 0, 1}},
    {"zero up vector tips by the sign of f.y",
     {0, 0, 0},
     {0, 0, 1},
     {0, 0, 0},
     {1, 0, 0, 0, 0, kCosHalfPi, -1, 0, 0, 1, kCosHalfPi, 0, 0, 0, 0, 1}},
};

TEST(LookAtMatrix, Cases) {
    for (const auto& c : kLookAtCases) {
        SCOPED_TRACE(c.what);
        const K_Matrix4 m = K_LookAtMatrix(c.eye, c.target, c.up);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(m.m[i / 4][i % 4], c.m[i]) << "element " << i;
    }
}

// When forward lies along up, the matrix must equal, byte for byte, the identity passed through
// K_RotateMatrix4 about the x axis. The angle's sign is opposite to the sign of the look
// direction's y.
TEST(LookAtMatrix, DegenerateTurnIsTheFourByFourRotation) {
    for (double direction : {-3.0, 3.0}) {
        K_Matrix4 expected;
        K_IdentityMatrix4(&expected);
        ASSERT_EQ(K_RotateMatrix4(1, 0, 0, direction < 0 ? 1.5707963267948966 : -1.5707963267948966,
                                  &expected),
                  0);
        const K_Matrix4 m = K_LookAtMatrix({0, 0, 0}, {0, direction, 0}, {0, 1, 0});
        EXPECT_TRUE(ktest::sameBytes(expected, m));
    }
}

// Even with a usable up vector, a zero forward vector yields the identity exactly.
TEST(LookAtMatrix, EyeOnTargetIsTheIdentityBitForBit) {
    K_Matrix4 identity;
    K_IdentityMatrix4(&identity);
    const K_Matrix4 m = K_LookAtMatrix({1, -2, 3}, {1, -2, 3}, {0.3, 0.2, 0.1});
    EXPECT_TRUE(ktest::sameBytes(identity, m));
}

// Rows are the unit side, up and forward vectors: orthonormal, the last one toward the target,
// the same for any common offset of eye and target.
TEST(LookAtMatrix, RowsAreAnOrthonormalFrameFacingTheTarget) {
    // Integer coordinates within ±40 keep the forward vector, the cross product and the skip test
    // exact.
    std::mt19937_64 rng(65);
    std::uniform_int_distribution<int> coord(-40, 40);
    const auto v = [&] {
        return K_Vector3d{double(coord(rng)), double(coord(rng)), double(coord(rng))};
    };
    for (int i = 0; i < 500; ++i) {
        const K_Vector3d eye = v(), target = v(), up = v(), offset = v();
        const K_Vector3d f{target.x - eye.x, target.y - eye.y, target.z - eye.z};
        const double flen = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
        const double ux = up.y * f.z - up.z * f.y, uy = up.z * f.x - up.x * f.z,
                     uz = up.x * f.y - up.y * f.x;
        // Zero forward vectors and up vectors parallel to forward are the degenerate cases tested
        // above, so they are skipped here.
        if (flen == 0 || (ux == 0 && uy == 0 && uz == 0)) continue;
        const K_Matrix4 m = K_LookAtMatrix(eye, target, up);
        for (int r = 0; r < 3; ++r) {
            for (int s = 0; s < 3; ++s) {
                const double dot =
                    m.m[r][0] * m.m[s][0] + m.m[r][1] * m.m[s][1] + m.m[r][2] * m.m[s][2];
                EXPECT_NEAR(dot, r == s ? 1.0 : 0.0, 1e-14);
            }
        }
        EXPECT_NEAR(m.m[2][0], f.x / flen, 1e-15);
        EXPECT_NEAR(m.m[2][1], f.y / flen, 1e-15);
        EXPECT_NEAR(m.m[2][2], f.z / flen, 1e-15);
        // Shifting eye and target by one integer offset leaves the differences exact. The matrix
        // must therefore come out byte-identical, which shows only target minus eye is used.
        const K_Matrix4 moved =
            K_LookAtMatrix({eye.x + offset.x, eye.y + offset.y, eye.z + offset.z},
                           {target.x + offset.x, target.y + offset.y, target.z + offset.z}, up);
        EXPECT_TRUE(ktest::sameBytes(m, moved));
    }
}

TEST(LookAtMatrix, NaNGivesNaN) {
    const K_Matrix4 m = K_LookAtMatrix({0, 0, 0}, {kNaN, 0, 1}, {0, 1, 0});
    // A NaN in the target reaches at least the forward row.
    EXPECT_TRUE(std::isnan(m.m[2][0]));
}

// ---------------------------------------------------------------------------------------------
// Screen angles.

struct AngleCase {
    // Expected compass reading. Straight up reads 360 rather than 0.
    double dx, dy;  // offset from the centre, y downward
    double degrees;
};

// By the formula in the bit-for-bit test below, (0, 0) gives phi = 0 and (360 - 0 + 90) - 360 =
// 90. Straight up has phi at a quarter turn, giving 360 - 90 + 90 = 360, which is not wrapped. So
// results fall in (0, 360]. Extreme offsets such as 1e300 keep their direction.
const AngleCase kAngleCases[] = {
    {1, 0, 90},  {0, -1, 360},      {0, 1, 180},     {-1, 0, 270},
    {1, 1, 135}, {1, -1, 45},       {-1, 1, 225},    {-1, -1, 315},
    {0, 0, 90},  {0, -1e-300, 360}, {-5, -0.0, 270}, {1e300, -1e300, 45},
};

TEST(ScreenAngles, VecToAngleAndPt2AngleAgreeOnTheCompass) {
    // Fields are read as x pairs (10, 30) and y pairs (20, 60): (10 + 30) / 2 = 20 and (20 + 60) /
    // 2 = 40.
    const K_FloatRect rect{10, 20, 30, 60};  // centre (20, 40)
    for (const auto& c : kAngleCases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        EXPECT_EQ(K_VecToAngle({c.dx, c.dy}), c.degrees);
        // Offsets lost in adding the centre are skipped. 40 + -1e-300 rounds back to 40, so
        // K_Pt2Angle would see a zero offset and read 90 instead of 360.
        if ((20 + c.dx) - 20 == c.dx && (40 + c.dy) - 40 == c.dy) {  // offset survives
            const K_Vector2d point{20 + c.dx, 40 + c.dy};
            double angle = -1;
            EXPECT_EQ(K_Pt2Angle(&rect, &point, &angle), 0);
            EXPECT_EQ(angle, c.degrees);
        }
    }
}

TEST(ScreenAngles, ResultsLieInTheHalfOpenTurn) {
    std::mt19937_64 rng(66);
    std::uniform_real_distribution<double> coord(-1000, 1000);
    // A rectangle whose second y field is smaller than the first still has a centre, and the range
    // must hold.
    const K_FloatRect rect{-3, 7, 11, 2};
    for (int i = 0; i < 5000; ++i) {
        const K_Vector2d p{coord(rng), coord(rng)};
        double angle = -1;
        ASSERT_EQ(K_Pt2Angle(&rect, &p, &angle), 0);
        EXPECT_GT(angle, 0.0);
        EXPECT_LE(angle, 360.0);
        const double v = K_VecToAngle(p);
        EXPECT_GT(v, 0.0);
        EXPECT_LE(v, 360.0);
    }
}

// Degrees by a product and a quotient in K_Pt2Angle, by one product in K_VecToAngle; the point is
// down and left of the centre, so both wrap once.
TEST(ScreenAngles, DegreesFollowTheirOrderBitForBit) {
    const K_FloatRect rect{0.1, 0.7, 3.3, 2.9};
    const K_Vector2d point{-4.4, 9.3};
    // The centre is taken as (right + left) * 0.5 in this order, and y is negated so that up is
    // positive.
    const double dx = -4.4 - (3.3 + 0.1) * 0.5;
    const double dy = -(9.3 - (2.9 + 0.7) * 0.5);
    // K::Arctangent2 is used so that the angle has the same bits as the one the code under test
    // works from.
    const double phi = K::Arctangent2(dy, dx);
    double angle = 0;
    ASSERT_EQ(K_Pt2Angle(&rect, &point, &angle), 0);
    EXPECT_BITS_EQ(((360 - phi * 180.0 / 3.141592653589793) + 90) - 360, angle);
    EXPECT_BITS_EQ(((360 - phi * 57.29577951308232) + 90) - 360, K_VecToAngle({dx, -dy}));
}

TEST(ScreenAngles, NaNGivesNaN) {
    const K_FloatRect rect{0, 0, 10, 10};
    // A NaN in either coordinate must come out as NaN, with no wrap turning it into a number.
    for (const K_Vector2d& p : {K_Vector2d{kNaN, 5}, K_Vector2d{5, kNaN}}) {
        double angle = 0;
        ASSERT_EQ(K_Pt2Angle(&rect, &p, &angle), 0);
        EXPECT_TRUE(std::isnan(angle));
        EXPECT_TRUE(std::isnan(K_VecToAngle({p.x - 5, p.y - 5})));
    }
}

struct TurnCase {
    K_Vector2f center, point;
    double degrees;
    K_Vector2f expected;
};

// Each turn is clockwise on a y-down screen. For center (10, 20) and point (10, 25), the offset
// (0, 5) with y flipped is -5. At 90 degrees theta is 0, which gives x = -5 and y = 0, so the
// result is (5, 20).
const TurnCase kTurnCases[] = {
    {{0, 0}, {1, 0}, 90, {0, 1}},    {{0, 0}, {1, 0}, 180, {-1, 0}},
    {{0, 0}, {1, 0}, 270, {0, -1}},  {{0, 0}, {1, 0}, 0, {1, 0}},
    {{1, 1}, {3, 4}, 0, {3, 4}},     {{10, 20}, {10, 25}, 90, {5, 20}},
    {{-2, 3}, {-2, 3}, 37, {-2, 3}},
};

TEST(TransformPtF, TurnsClockwiseOnAYDownScreen) {
    for (const auto& c : kTurnCases) {
        SCOPED_TRACE(c.degrees);
        K_Vector2f p = c.point;
        EXPECT_EQ(K_TransformPtF(&c.center, c.degrees, &p), 0);
        EXPECT_NEAR(p.x, c.expected.x, 1e-6);
        EXPECT_NEAR(p.y, c.expected.y, 1e-6);
    }
    // At 90 degrees theta is exactly 0, so the cosine is 1 and the sine 0, and the result must be
    // exact, not merely near.
    const K_Vector2f origin{0, 0};
    K_Vector2f p{1, 0};
    ASSERT_EQ(K_TransformPtF(&origin, 90, &p), 0);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 1.0f);
}

// The offset taken and added back in single precision, the turn in double.
TEST(TransformPtF, FollowsItsOrderBitForBit) {
    std::mt19937_64 rng(67);
    std::uniform_real_distribution<float> coord(-3000, 3000);
    std::uniform_real_distribution<double> degrees(-720, 720);
    for (int i = 0; i < 2000; ++i) {
        const K_Vector2f center{coord(rng), coord(rng)};
        const K_Vector2f point{coord(rng), coord(rng)};
        const double angle = degrees(rng);
        // The turn is measured from 90 degrees, converted to radians by one product.
        const double theta = (angle - 90) * 0.017453292519943295;
        const float fx = point.x - center.x;
        const float fy = point.y - center.y;
        // The offset is widened from float and its y is negated so that up is positive.
        const double dx = fx, ny = -double(fy);
        const double x = ny * K::Cosine(theta) - dx * K::Sine(theta);
        const double y = ny * K::Sine(theta) + dx * K::Cosine(theta);
        // Each coordinate is rounded to float before the centre is added back. Adding in double
        // first could round differently.
        const float ex = static_cast<float>(x) + center.x;
        const float ey = static_cast<float>(y) + center.y;
        K_Vector2f p = point;
        ASSERT_EQ(K_TransformPtF(&center, angle, &p), 0);
        EXPECT_EQ(K::BitCast<uint32_t>(ex), K::BitCast<uint32_t>(p.x));
        EXPECT_EQ(K::BitCast<uint32_t>(ey), K::BitCast<uint32_t>(p.y));
    }
}

TEST(TransformPtF, CenterMayBeThePoint) {
    K_Vector2f p{3.5f, -7.25f};
    // The centre and the point are the same object, so the offset is zero and every angle must
    // leave the point unchanged.
    ASSERT_EQ(K_TransformPtF(&p, 123.0, &p), 0);
    EXPECT_EQ(p.x, 3.5f);
    EXPECT_EQ(p.y, -7.25f);
}

}  // namespace
