// Every allocation the library makes fails in turn: each call answers with its documented code,
// nothing stays allocated, and the library starts again cleanly afterwards.
#include <iterator>
#include <vector>

#include "K/K.h"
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

}  // namespace
