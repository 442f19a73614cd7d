// A host that brings its own framework point includes K's headers after its own and uses the
// hull instances with its type.
#include <cstdint>
#include <vector>

namespace framekit::geom {
template <class T>
struct PointT {
    T x;
    T y;
    PointT() = default;
    constexpr PointT(T x_, T y_) : x(x_), y(y_) {}
};
}  // namespace framekit::geom

#define K_HOST_PROVIDES_FRAMEKIT_POINT
#include "K/K.h"

#include <gtest/gtest.h>

namespace {

TEST(HostFramePoint, HullTakesTheHostsOwnPoint) {
    const std::vector<framekit::geom::PointT<float>> input = {
        {10, 10}, {0, 0}, {5, 5}, {10, 0}, {0, 10}};
    std::vector<framekit::geom::PointT<float>> hull;
    K_ComputeConvexHull(input.cbegin(), input.cend(), hull);
    ASSERT_EQ(hull.size(), 4u);
    const float expected[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(hull[i].x, expected[i][0]);
        EXPECT_EQ(hull[i].y, expected[i][1]);
    }
    std::vector<framekit::geom::PointT<float>> again;
    K_ComputeConvexHull(input.data(), input.data() + input.size(), again);
    EXPECT_EQ(again.size(), 4u);
}

}  // namespace
