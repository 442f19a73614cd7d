// Every allocation the library makes fails in turn: each call answers with its documented code,
// nothing stays allocated, and the library starts again cleanly afterwards.
#include <iterator>
#include <new>
#include <vector>

#include <memory>
#include <utility>

#include "K/K.h"
#include "K/layerpoly.h"
#include "lifecycle_support.h"

namespace {

using ktest::LibraryTest;

// What one step of the scenario returned.
struct Step {
    const char* name;
    int32_t code;
};

// A lifetime that reaches every allocation site: the tables at start-up, and their rebuild after
// the utility library discarded them.
std::vector<Step> runLifetime() {
    std::vector<Step> steps;
    uint32_t services = 0;
    steps.push_back({"birth", K_Birth(0x7, &services)});
    if (!ktest::isBorn()) return steps;
    for (W_Handle h : {Kp_G.multiplyTable, Kp_G.divideTable, Kp_G.trigTable}) {
        if (h != nullptr) WTest_DiscardBlock(h);
    }
    unsigned char available = 9;
    unsigned char* multiply = nullptr;
    unsigned char* divide = nullptr;
    float* trig = nullptr;
    steps.push_back({"prepare FCMD", K_PrepareFCMD(1, 0, &available, &multiply, &divide)});
    if (available == 1 && (multiply == nullptr || divide == nullptr)) {
        steps.push_back({"FCMD available without tables", -1});
    }
    steps.push_back({"unprepare FCMD", K_UnprepareFCMD()});
    steps.push_back({"prepare FTrig", K_PrepareFTrig(1, 0, &available, &trig)});
    if (available == 1 && trig == nullptr) steps.push_back({"FTrig available without table", -1});
    steps.push_back({"unprepare FTrig", K_UnprepareFTrig()});
    steps.push_back({"death", K_Death()});
    return steps;
}

class FaultInjection : public LibraryTest {};

// The codes of the lifetime's steps when one allocation fails, in the order the allocations
// happen: a table at start-up fails the birth (the rest never runs); a rebuilt table fails the
// prepare that asked to be told, and nothing else.
const struct {
    const char* allocation;
    std::vector<int32_t> codes;  // birth, prepare and unprepare FCMD, FTrig, death
} kFailures[] = {
    {"trig table at birth", {4}},
    {"multiply table at birth", {4}},
    {"divide table at birth", {4}},
    {"multiply table rebuilt", {0, 4, 0, 0, 0, 0}},
    {"divide table rebuilt", {0, 4, 0, 0, 0, 0}},
    {"trig table rebuilt", {0, 0, 0, 4, 0, 0}},
};

TEST_F(FaultInjection, EveryAllocationSiteFailsWithItsOwnCode) {
    const size_t liveBefore = WTest_LiveHandles();
    WTest_ResetAllocations();
    for (const Step& s : runLifetime())
        ASSERT_EQ(s.code, 0) << s.name;
    ASSERT_EQ(WTest_AllocationCount(), std::size(kFailures));
    Kp_G = K_Globals{};

    for (size_t failing = 0; failing < std::size(kFailures); ++failing) {
        const auto& expected = kFailures[failing];
        SCOPED_TRACE(expected.allocation);
        WTest_ResetAllocations();
        WTest_FailAllocation(static_cast<int64_t>(failing));
        const std::vector<Step> steps = runLifetime();
        ASSERT_EQ(steps.size(), expected.codes.size());
        for (size_t i = 0; i < steps.size(); ++i)
            EXPECT_EQ(steps[i].code, expected.codes[i]) << steps[i].name;
        if (ktest::isBorn()) K_Death();
        EXPECT_EQ(WTest_LiveHandles(), liveBefore);
        EXPECT_EQ(WTest_LiveTrackedBlocks(), 0u);

        WTest_ResetAllocations();
        Kp_G = K_Globals{};
        for (const Step& s : runLifetime())
            EXPECT_EQ(s.code, 0) << "restart: " << s.name;
        EXPECT_EQ(WTest_LiveHandles(), liveBefore);
        Kp_G = K_Globals{};
    }
}

TEST_F(FaultInjection, EveryAllocationFailingAtOnce) {
    const size_t liveBefore = WTest_LiveHandles();
    WTest_FailAllocation(0, true);
    uint32_t services = 9;
    EXPECT_EQ(K_Birth(0x7, &services), 4);
    EXPECT_EQ(services, 0x1u) << "only the basic service, which allocates nothing, is recorded";
    EXPECT_FALSE(ktest::isBorn());
    EXPECT_EQ(WTest_LiveHandles(), liveBefore);
    WTest_ResetAllocations();
    EXPECT_EQ(K_Birth(0x7, &services), 0);
    EXPECT_EQ(services, 0x7u);
    EXPECT_EQ(K_Death(), 0);
    EXPECT_EQ(WTest_LiveHandles(), liveBefore);
}

// ---------------------------------------------------------------------------------------------
// Layer outlines: the cache's storage is the only allocation, made at the first build of an
// object, by a copy and by an assignment into an object without room.

using Point = K_Vector2T<double>;

// One corner behind the near plane (eye depth from the layer y): an outline of five points.
void Place(K_TransformPoly3D& poly) {
    const K_Matrix4 zFromY{{{1, 0, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    const K_Matrix4 identity(true);
    const Point corners[4] = {{0, 1}, {4, -1}, {4, 1}, {0, 3}};
    for (int32_t i = 0; i < 4; ++i)
        poly.SetLayerPoint(i, corners[i]);
    poly.TransformPointsToEye(zFromY);
    poly.TransformPointsToScreen(identity);
}

// What a caller reads of an outline, bit for bit.
std::vector<double> Observe(const K_TransformPoly3D& poly) {
    std::vector<double> seen{static_cast<double>(poly.NumPolyPoints()),
                             poly.IsVisible() ? 1.0 : 0.0};
    for (int32_t k = 0; k < poly.NumPolyPoints(); ++k) {
        Point p;
        poly.GetPolyPoint(k, &p);
        seen.insert(seen.end(), {p.x, p.y});
    }
    for (int32_t i = 0; i < 4; ++i) {
        std::pair<Point, Point> edge{{-7, -7}, {-7, -7}};
        seen.push_back(poly.GetEdge(i, &edge) ? 1.0 : 0.0);
        seen.insert(seen.end(), {edge.first.x, edge.first.y, edge.second.x, edge.second.y});
    }
    return seen;
}

class LayerOutlineFaults : public ktest::HostTest {};

// A frame of a host: build an outline, copy it, assign it into a fresh object (three
// allocations), then assign into the copy, which has room (none). Each allocation fails in turn:
// its bad_alloc reaches the caller from that step alone, the object is as documented, the step
// succeeds when retried, and every block is freed with its object.
TEST_F(LayerOutlineFaults, EachAllocationFailingInTurnLeavesItsObjectAsDocumented) {
    enum LayerStep { kBuild, kCopy, kAssignFresh, kAssignRoomy, kSteps };
    const size_t liveBefore = WTest_LiveTrackedBlocks();
    for (int64_t failing = -1; failing < 3; ++failing) {
        SCOPED_TRACE(failing);
        WTest_ResetAllocations();
        WTest_FailAllocation(failing);
        bool threw[kSteps] = {};
        {
            K_TransformPoly3D original;
            Place(original);
            const std::vector<double> unbuilt = Observe(original);
            try {
                original.InitPolyPoints();
            } catch (const std::bad_alloc&) {
                threw[kBuild] = true;
                EXPECT_FALSE(original.PolyPointsInit());
                EXPECT_EQ(original.NumPolyPoints(), 0);
                EXPECT_EQ(Observe(original), unbuilt);
                original.InitPolyPoints();
            }
            ASSERT_EQ(original.NumPolyPoints(), 5);
            const std::vector<double> built = Observe(original);

            const size_t live = WTest_LiveTrackedBlocks();
            std::unique_ptr<K_TransformPoly3D> copy;
            try {
                copy = std::make_unique<K_TransformPoly3D>(original);
            } catch (const std::bad_alloc&) {
                threw[kCopy] = true;
                EXPECT_EQ(WTest_LiveTrackedBlocks(), live);
                copy = std::make_unique<K_TransformPoly3D>(original);
            }
            EXPECT_EQ(Observe(*copy), built);

            K_TransformPoly3D fresh;
            Place(fresh);
            fresh.SetLayerPoint(3, Point(2, 9));
            const std::vector<double> before = Observe(fresh);
            try {
                fresh = original;
            } catch (const std::bad_alloc&) {
                threw[kAssignFresh] = true;
                EXPECT_EQ(Observe(fresh), before);
                EXPECT_EQ(fresh.GetPolyPoints(), nullptr);
                fresh = original;
            }
            EXPECT_EQ(Observe(fresh), built);

            Place(*copy);
            copy->SetLayerPoint(0, Point(1, -3));
            copy->InitPolyPoints();
            try {
                *copy = fresh;
            } catch (const std::bad_alloc&) {
                threw[kAssignRoomy] = true;
            }
            EXPECT_EQ(Observe(*copy), built);
            EXPECT_EQ(Observe(original), built) << "a source is never touched";
        }
        for (int step = 0; step < kSteps; ++step)
            EXPECT_EQ(threw[step], step == failing) << "step " << step;
        EXPECT_EQ(WTest_LiveTrackedBlocks(), liveBefore);
        if (failing < 0) {
            EXPECT_EQ(WTest_AllocationCount(), 3u) << "one per new storage";
        }
    }
}

// The point-in-polygon test allocates nothing, so a failing allocator changes nothing.
TEST_F(LayerOutlineFaults, PointInPolygonAnswersUnderAFailingAllocator) {
    const K_Vector2d poly[] = {{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}};
    const K_Vector2d points[] = {{1, 1}, {2, 3}, {4, 2}, {-1, 0}};
    WTest_FailAllocation(0, true);
    for (const auto& p : points) {
        unsigned char inside = 7, expected = 7;
        EXPECT_EQ(K_IsFloatPointInConcavePoly(&p, poly, 5, 0.25, &inside), 0);
        WTest_FailAllocation(-1);
        K_IsFloatPointInConcavePoly(&p, poly, 5, 0.25, &expected);
        WTest_FailAllocation(0, true);
        EXPECT_EQ(inside, expected);
    }
    EXPECT_EQ(WTest_AllocationCount(), 0u);
}

}  // namespace
