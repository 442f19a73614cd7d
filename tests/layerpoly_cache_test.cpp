// The cached outline of K_TransformPoly3D: its states, its storage from the host's tracked
// allocator, and copying that loses nothing when the allocator fails.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "K/layerpoly.h"
#include "support.h"

// Every allocation of the test process through the global operator new, counted so that a frame
// can be shown to allocate nothing at all, not only nothing from the host. Not inlined, so that
// the compiler pairs each delete with this new rather than with malloc.
namespace {
std::atomic<uint64_t> globalNews{0};
}  // namespace

__attribute__((noinline)) void* operator new(std::size_t size) {
    globalNews.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

__attribute__((noinline)) void operator delete(void* p) noexcept {
    std::free(p);
}

__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using Point = K_Vector2T<double>;
using Edge = std::pair<Point, Point>;

// Eye depth from the layer y (see layerpoly_test.cpp); identity screen.
const K_Matrix4 kZFromY{{{1, 0, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
const K_Matrix4 kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
constexpr double kCornerX[4] = {0, 4, 4, 0};

using Depths = std::array<double, 4>;
const Depths kNoneBehind{1, 1, 3, 3};     // 4 outline points
const Depths kOneBehind{1, -1, 1, 3};     // 5
const Depths kTwoOpposite{1, -1, 1, -1};  // 6, the most there can be

void SetCorners(K_TransformPoly3D& poly, const Depths& depth) {
    for (int32_t i = 0; i < 4; ++i)
        poly.SetLayerPoint(i, Point(kCornerX[i], depth[i]));
}

// One frame of the host: place, clip, build, hit-test.
bool Frame(K_TransformPoly3D& poly, const Depths& depth, const Point& mouse) {
    SetCorners(poly, depth);
    poly.TransformPointsToEye(kZFromY);
    poly.TransformPointsToScreen(kIdentity);
    poly.InitPolyPoints();
    return poly.IsPointInside(&mouse, 0.5);
}

// Everything a caller can observe of an object, compared bit for bit.
struct Observed {
    bool visible;
    bool cacheValid;
    std::vector<Point> outline;
    std::array<bool, 4> cornerShown;
    std::array<Point, 4> corners;
    std::array<bool, 4> edgeShown;
    std::array<Edge, 4> edges;

    bool operator==(const Observed& o) const {
        return visible == o.visible && cacheValid == o.cacheValid &&
               outline.size() == o.outline.size() &&
               (outline.empty() || std::memcmp(outline.data(), o.outline.data(),
                                               outline.size() * sizeof(Point)) == 0) &&
               cornerShown == o.cornerShown && ktest::sameBytes(corners, o.corners) &&
               edgeShown == o.edgeShown && ktest::sameBytes(edges, o.edges);
    }
};

// After the observation the object is rebuilt to show the corners under it; the observation
// itself changes nothing.
Observed Observe(K_TransformPoly3D& poly) {
    Observed o{};
    o.visible = poly.IsVisible();
    o.cacheValid = poly.PolyPointsInit();
    for (int32_t k = 0; k < poly.NumPolyPoints(); ++k) {
        Point p;
        poly.GetPolyPoint(k, &p);
        o.outline.push_back(p);
    }
    for (int32_t i = 0; i < 4; ++i) {
        const size_t s = static_cast<size_t>(i);
        o.corners[s] = Point(0, 0);
        o.edges[s] = Edge{{0, 0}, {0, 0}};
        o.cornerShown[s] = poly.GetPoint(i, &o.corners[s]);
        o.edgeShown[s] = poly.GetEdge(i, &o.edges[s]);
    }
    return o;
}

// Layer corners go into the object unclipped; after a screen transform, what was clipped shows.
// Comparing the observations after the same further steps tells the hidden corners apart too.
Observed ObserveAfterRebuild(K_TransformPoly3D poly) {
    poly.TransformPointsToScreen(kIdentity);
    poly.InitPolyPoints();
    return Observe(poly);
}

class TransformPoly3DCache : public ktest::HostTest {};

TEST_F(TransformPoly3DCache, NewObjectHasAnEmptyInvalidCacheWithoutStorage) {
    K_TransformPoly3D poly;
    EXPECT_TRUE(poly.IsVisible());
    EXPECT_EQ(poly.NumPolyPoints(), 0);
    EXPECT_FALSE(poly.PolyPointsInit());
    EXPECT_EQ(poly.GetPolyPoints(), nullptr);
    const Point origin{0, 0};
    EXPECT_FALSE(poly.IsPointInside(&origin, 1.0));
    EXPECT_EQ(WTest_AllocationCount(), 0u);
}

TEST_F(TransformPoly3DCache, QueriesReadTheCacheAndNeverBuildIt) {
    K_TransformPoly3D poly;
    SetCorners(poly, kNoneBehind);
    poly.TransformPointsToEye(kZFromY);
    poly.TransformPointsToScreen(kIdentity);
    const Point inside{2, 2};
    EXPECT_FALSE(poly.IsPointInside(&inside, 0.0)) << "not built yet";
    EXPECT_EQ(poly.NumPolyPoints(), 0);
    EXPECT_FALSE(poly.PolyPointsInit());
    poly.InitPolyPoints();
    EXPECT_TRUE(poly.PolyPointsInit());
    EXPECT_TRUE(poly.IsPointInside(&inside, 0.0));
}

TEST_F(TransformPoly3DCache, BuildsOncePerScreenTransformIntoStorageReservedOnce) {
    K_TransformPoly3D poly;
    SetCorners(poly, kOneBehind);
    poly.TransformPointsToEye(kZFromY);
    poly.TransformPointsToScreen(kIdentity);
    poly.InitPolyPoints();
    poly.InitPolyPoints();
    EXPECT_EQ(poly.NumPolyPoints(), 5) << "a second build would have appended";
    EXPECT_EQ(WTest_AllocationCount(), 1u);
    const Point* storage = poly.GetPolyPoints();

    // Neither new corners nor a new eye transform invalidate.
    SetCorners(poly, kNoneBehind);
    poly.TransformPointsToEye(kZFromY);
    EXPECT_TRUE(poly.PolyPointsInit());
    EXPECT_EQ(poly.NumPolyPoints(), 5);

    poly.InvalidatePolyPoints();
    EXPECT_FALSE(poly.PolyPointsInit());
    EXPECT_EQ(poly.NumPolyPoints(), 0);
    EXPECT_EQ(poly.GetPolyPoints(), storage) << "invalidation keeps the storage";

    poly.TransformPointsToScreen(kIdentity);
    poly.InitPolyPoints();
    EXPECT_EQ(poly.NumPolyPoints(), 4);
    EXPECT_EQ(poly.GetPolyPoints(), storage);
    EXPECT_EQ(WTest_AllocationCount(), 1u);
    EXPECT_EQ(WTest_LiveTrackedBlocks(), 1u);
}

TEST_F(TransformPoly3DCache, FramesAfterTheFirstAllocateNothing) {
    const size_t liveBefore = WTest_LiveTrackedBlocks();
    {
        K_TransformPoly3D poly;
        Frame(poly, kNoneBehind, Point(1, 2));
        ASSERT_EQ(WTest_AllocationCount(), 1u);
        const uint64_t probe = globalNews.load();
        // A call of the operator, not a new-expression, which a compiler may leave out.
        ::operator delete(::operator new(1));
        ASSERT_GT(globalNews.load(), probe) << "the counter counts";
        const uint64_t newsBefore = globalNews.load();
        const Depths scenes[] = {
            kNoneBehind, kOneBehind, kTwoOpposite, {-1, -1, -1, -1}, {-1, -1, 1, 1}};
        for (int frame = 0; frame < 200; ++frame) {
            const Depths& depth = scenes[frame % 5];
            Frame(poly, depth, Point(0.5 * (frame % 9), 0.25 * (frame % 13)));
            const Point mouse{2, 0.5};
            poly.GetMinimumEdgeDistance(&mouse);
        }
        EXPECT_EQ(WTest_AllocationCount(), 1u);
        EXPECT_EQ(globalNews.load(), newsBefore) << "nor from the standard allocator";
        EXPECT_EQ(WTest_LiveTrackedBlocks(), liveBefore + 1);
    }
    EXPECT_EQ(WTest_LiveTrackedBlocks(), liveBefore) << "the destructor frees the storage";
}

TEST_F(TransformPoly3DCache, CollapsingScreenMatrixKeepsTheValidCache) {
    K_TransformPoly3D poly;
    Frame(poly, kOneBehind, Point(0, 0));
    const K_Matrix4 collapsing{{{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    poly.TransformPointsToScreen(collapsing);
    EXPECT_TRUE(poly.PolyPointsInit());
    EXPECT_EQ(poly.NumPolyPoints(), 5);
}

TEST_F(TransformPoly3DCache, FailedBuildLeavesTheCacheEmptyAndInvalid) {
    K_TransformPoly3D poly;
    SetCorners(poly, kOneBehind);
    poly.TransformPointsToEye(kZFromY);
    poly.TransformPointsToScreen(kIdentity);
    WTest_FailAllocation(0);
    EXPECT_THROW(poly.InitPolyPoints(), std::bad_alloc);
    EXPECT_FALSE(poly.PolyPointsInit());
    EXPECT_EQ(poly.NumPolyPoints(), 0);
    WTest_FailAllocation(-1);
    poly.InitPolyPoints();
    EXPECT_EQ(poly.NumPolyPoints(), 5);
}

TEST_F(TransformPoly3DCache, CopiesOwnStorageOfTheirOwn) {
    auto original = std::make_unique<K_TransformPoly3D>();
    Frame(*original, kOneBehind, Point(0, 0));
    const Observed seen = Observe(*original);

    K_TransformPoly3D copy(*original);
    K_TransformPoly3D assigned;
    assigned = *original;
    EXPECT_NE(copy.GetPolyPoints(), original->GetPolyPoints());
    EXPECT_NE(assigned.GetPolyPoints(), original->GetPolyPoints());
    EXPECT_EQ(WTest_AllocationCount(), 3u);

    // Rebuilding and then destroying the original leaves the copies whole.
    Frame(*original, kTwoOpposite, Point(0, 0));
    original.reset();
    EXPECT_TRUE(Observe(copy) == seen);
    EXPECT_TRUE(Observe(assigned) == seen);

    // A copy's next frames allocate nothing either.
    const uint64_t before = WTest_AllocationCount();
    Frame(copy, kTwoOpposite, Point(0, 0));
    Frame(assigned, kTwoOpposite, Point(0, 0));
    EXPECT_EQ(WTest_AllocationCount(), before);
}

TEST_F(TransformPoly3DCache, CopyCarriesCornersFlagsCrossingsAndCacheState) {
    K_TransformPoly3D original;
    Frame(original, kOneBehind, Point(0, 0));
    original.InvalidatePolyPoints();  // valid or not, the state travels
    K_TransformPoly3D copy(original);
    EXPECT_TRUE(Observe(copy) == Observe(original));
    EXPECT_TRUE(ObserveAfterRebuild(copy) == ObserveAfterRebuild(original));
    EXPECT_EQ(copy.GetPolyPoints(), nullptr) << "an empty cache is copied without storage";
}

TEST_F(TransformPoly3DCache, AssignmentIntoRoomyStorageReusesIt) {
    K_TransformPoly3D source;
    Frame(source, kOneBehind, Point(0, 0));
    K_TransformPoly3D target;
    Frame(target, kTwoOpposite, Point(0, 0));
    const Point* storage = target.GetPolyPoints();
    const uint64_t before = WTest_AllocationCount();
    target = source;
    EXPECT_EQ(WTest_AllocationCount(), before);
    EXPECT_EQ(target.GetPolyPoints(), storage);
    EXPECT_TRUE(Observe(target) == Observe(source));
}

TEST_F(TransformPoly3DCache, SelfAssignmentChangesNothing) {
    K_TransformPoly3D poly;
    Frame(poly, kTwoOpposite, Point(0, 0));
    const Observed seen = Observe(poly);
    K_TransformPoly3D& alias = poly;
    poly = alias;
    EXPECT_TRUE(Observe(poly) == seen);
}

TEST_F(TransformPoly3DCache, FailedCopyConstructionLeaksNothingAndThrows) {
    K_TransformPoly3D source;
    Frame(source, kOneBehind, Point(0, 0));
    const Observed seen = Observe(source);
    const size_t live = WTest_LiveTrackedBlocks();
    WTest_FailAllocation(static_cast<int64_t>(WTest_AllocationCount()));
    EXPECT_THROW(static_cast<void>(K_TransformPoly3D{source}), std::bad_alloc);
    EXPECT_EQ(WTest_LiveTrackedBlocks(), live);
    EXPECT_TRUE(Observe(source) == seen);
}

TEST_F(TransformPoly3DCache, FailedAssignmentLeavesTheTargetAsItWasAndThrows) {
    K_TransformPoly3D source;
    Frame(source, kTwoOpposite, Point(0, 0));
    // The target has no storage yet and a different state in every field.
    K_TransformPoly3D target;
    SetCorners(target, kOneBehind);
    target.TransformPointsToEye(kZFromY);
    target.TransformPointsToScreen(kIdentity);
    const Observed before = Observe(target);
    const Observed beforeRebuild = ObserveAfterRebuild(target);
    const Observed sourceSeen = Observe(source);
    const size_t live = WTest_LiveTrackedBlocks();

    WTest_FailAllocation(static_cast<int64_t>(WTest_AllocationCount()));
    EXPECT_THROW(target = source, std::bad_alloc);
    WTest_FailAllocation(-1);

    EXPECT_EQ(WTest_LiveTrackedBlocks(), live);
    EXPECT_EQ(target.GetPolyPoints(), nullptr);
    EXPECT_TRUE(Observe(target) == before);
    EXPECT_TRUE(ObserveAfterRebuild(target) == beforeRebuild);
    EXPECT_TRUE(Observe(source) == sourceSeen);
}

}  // namespace
