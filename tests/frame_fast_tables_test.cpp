/*
 * Tests the two table services of the K library, fast char math (a multiply and a divide table of
 * 256 by 256 bytes) and fast trig (a quarter sine wave of 256 floats), by running one set of rules
 * over both. A Service row holds everything that differs between them: the K_Birth flag, the
 * report numbers and texts, pointers to members that pick its prepare count and table handles out
 * of Kp_G, the table sizes, and wrappers around its prepare and unprepare entry points. The
 * wrappers seed every output with a poison address, so a test can tell whether the library wrote
 * an output, cleared it or left it alone. The helpers read the current handles, blocks and table
 * bytes from Kp_G to compare with what a call handed out. Most tests start the service, run
 * prepare and unprepare, check the count, the allocations and the journal, and unload before the
 * next service.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include "K/K.h"
#include "lifecycle_support.h"

namespace {

using ktest::errReport;
using ktest::expectJournal;
using ktest::stringReport;

// A non-null address that no table has, to see outputs cleared.
unsigned char gPoison;

// What one prepare call gave back.
struct Outcome {
    int32_t result;
    // The wrappers seed this with 0xEE, so a 0 or 1 here was written by the call.
    unsigned char available;
    // Output pointers in the same order as Service::handles, so the list compares directly with
    // blocksOf and nulls.
    std::vector<const void*> tables;
};

// Both table outputs start at gPoison: afterwards null means the call cleared the output, gPoison
// means the call never wrote it, and anything else is a table.
Outcome prepareCharMath(unsigned char report, unsigned char noRebuild) {
    Outcome out{0, 0xEE, {}};
    unsigned char* multiply = &gPoison;
    unsigned char* divide = &gPoison;
    out.result = K_PrepareFCMD(report, noRebuild, &out.available, &multiply, &divide);
    out.tables = {multiply, divide};
    return out;
}

Outcome prepareTrig(unsigned char report, unsigned char noRebuild) {
    Outcome out{0, 0xEE, {}};
    // The cast only makes the poison address fit the float** output; it is compared, never read as
    // a float.
    auto* trig = reinterpret_cast<float*>(&gPoison);
    out.result = K_PrepareFTrig(report, noRebuild, &out.available, &trig);
    out.tables = {trig};
    return out;
}

// The two services share every rule; each test runs over both.
struct Service {
    const char* name;
    // The K_Birth bit that starts only this service: 0x4 for char math and 0x2 for trig in
    // kServices.
    int32_t flag;
    // The report numbers expected in the journal from prepare and from unprepare; fast trig uses
    // the same number for both.
    uint32_t prepareReport;
    uint32_t unprepareReport;
    const char* unrequestedText;
    const char* unavailableText;
    const char* unbalancedText;
    // Selects this service's prepare count inside a K_Globals, read as Kp_G.*count.
    uint16_t K_Globals::*count;
    // Members of K_Globals that hold the service's table handles, listed in the same order in
    // which the prepare wrapper lists its outputs.
    std::vector<void* * K_Globals::*> handles;
    // Byte size of each table, in handle order: 65536 is 256 by 256 one-byte entries, and 1024
    // holds 256 four-byte floats.
    std::vector<size_t> bytes;
    Outcome (*prepare)(unsigned char report, unsigned char noRebuild);
    int32_t (*unprepare)();
};

// For char math the handle order is multiply, then divide, which matches the output order of
// prepareCharMath.
const Service kServices[] = {
    {"fast char math",
     0x4,
     0x11001F,
     0x110020,
     "attempt to use unrequested math service (fast char math).",
     "fast character math will be unavailable.",
     "FCMD unprepare without prepare.",
     &K_Globals::charMathPrepareCount,
     {&K_Globals::multiplyTable, &K_Globals::divideTable},
     {65536, 65536},
     prepareCharMath,
     K_UnprepareFCMD},
    {"fast trig",
     0x2,
     0x11002A,
     0x11002A,
     "attempt to use unrequested math service (fast trig).",
     "fast trig will be unavailable.",
     "Fast Trig unprepare without prepare.",
     &K_Globals::trigPrepareCount,
     {&K_Globals::trigTable},
     {1024},
     prepareTrig,
     K_UnprepareFTrig},
};

// The handles themselves, not their blocks; tests compare them before and after a prepare to see
// whether it replaced them.
std::vector<void**> handlesOf(const Service& s) {
    std::vector<void**> result;
    for (auto member : s.handles)
        result.push_back(Kp_G.*member);
    return result;
}

// The block behind each handle, the address that a successful prepare should hand out; a discarded
// block shows here as null, but the handle itself must not be null, because it is dereferenced
// unchecked.
std::vector<const void*> blocksOf(const Service& s) {
    std::vector<const void*> result;
    for (auto member : s.handles)
        result.push_back(*(Kp_G.*member));
    return result;
}

// A byte copy of every table, so that the contents can be compared across a rebuild; every block
// must be present.
std::vector<std::vector<unsigned char>> contentsOf(const Service& s) {
    std::vector<std::vector<unsigned char>> result;
    for (size_t i = 0; i < s.handles.size(); ++i) {
        const auto* block = static_cast<const unsigned char*>(*(Kp_G.*s.handles[i]));
        result.emplace_back(block, block + s.bytes[i]);
    }
    return result;
}

// What the outputs hold after a prepare that cleared all of them.
std::vector<const void*> nulls(const Service& s) {
    return std::vector<const void*>(s.handles.size(), nullptr);
}

class FastTables : public ktest::LibraryTest {
protected:
    // Starts the service and clears what starting it left in the journal and the counters.
    void start(const Service& s) {
        // A null mask pointer is accepted by K_Birth, which BirthWithANullMaskPointer checks.
        ASSERT_EQ(K_Birth(s.flag, nullptr), 0);
        WTest_ClearReports();
    }
};

// ---------------------------------------------------------------------------------------------
// Contents

class FastTableContents : public FastTables {
protected:
    void SetUp() override {
        FastTables::SetUp();
        // 0x6 is 0x4 | 0x2, which starts both table services at once.
        ASSERT_EQ(K_Birth(0x6, nullptr), 0);
        // With report set, a prepare that succeeds writes every table pointer; the null available
        // output is accepted.
        ASSERT_EQ(K_PrepareFCMD(1, 0, nullptr, &multiply_, &divide_), 0);
        ASSERT_EQ(K_PrepareFTrig(1, 0, nullptr, &trig_), 0);
    }

    unsigned char* multiply_ = nullptr;
    unsigned char* divide_ = nullptr;
    float* trig_ = nullptr;
};

// Row i, column j holds round(i·j / 255): 128·128 = 16384, divided by 255 is 64.25, giving 64;
// 1·127 / 255 ≈ 0.498 gives 0, while 1·128 ≈ 0.502 gives 1.
TEST_F(FastTableContents, MultiplyIsTheProductScaledTo255Rounded) {
    const struct {
        int i, j, entry;
    } cases[] = {
        {255, 255, 255}, {128, 128, 64}, {1, 127, 0}, {1, 128, 1}, {0, 200, 0}, {255, 7, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(multiply_[c.i * 256 + c.j], c.entry) << c.i << " * " << c.j;
    // i·j / 255 is never a tie (255 is odd), so rounding the exact quotient is the oracle.
    for (int i = 0; i < 256; ++i) {
        for (int j = 0; j < 256; ++j) {
            ASSERT_EQ(multiply_[i * 256 + j], std::lround(i * j / 255.0)) << i << " * " << j;
        }
    }
}

// Row i, column j holds j / i scaled to 255 and held at 255 once j ≥ i, 0 / 0 included; 9 / 10
// gives 229.5, rounded up to 230, and 1 / 2 gives 127.5, rounded up to 128.
TEST_F(FastTableContents, DivideIsTheQuotientScaledTo255Rounded) {
    const struct {
        int i, j, entry;
    } cases[] = {
        {0, 0, 255}, {0, 255, 255}, {255, 128, 128}, {2, 1, 128},
        {3, 1, 85},  {10, 10, 255}, {10, 9, 230},    {255, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(divide_[c.i * 256 + c.j], c.entry) << c.j << " / " << c.i;
    for (int i = 0; i < 256; ++i) {
        for (int j = 0; j < 256; ++j) {
            // 255·j / i rounded half up, in exact integers: floor((510·j + i) / 2i).
            const int expected = j >= i ? 255 : (510 * j + i) / (2 * i);
            ASSERT_EQ(divide_[i * 256 + j], expected) << j << " / " << i;
        }
    }
}

// Entry i is sin(i·π / 510), so entry 255 is sin(π/2) = 1 and entry 85 is sin(π/6) = 0.5.
TEST_F(FastTableContents, TrigIsAQuarterSineWave) {
    // Comparing the bytes tells +0.0 from −0.0, which would compare equal as floats.
    EXPECT_EQ(std::memcmp(&trig_[0], "\0\0\0\0", 4), 0) << "+0.0 at the start";
    EXPECT_EQ(trig_[255], 1.0f);
    EXPECT_NEAR(trig_[85], 0.5f, 1e-7);
    const long double pi = 3.141592653589793238462643383279502884L;
    for (int i = 0; i < 256; ++i) {
        // Computed in long double so that the reference is more exact than the table being
        // checked.
        const long double exact = std::sin(i * pi / 510.0L);
        const float nearest = static_cast<float>(exact);
        // The tolerance is the gap from the nearest float to the next float above it.
        const float ulp = std::nextafter(nearest, 2.0f) - nearest;
        // Rounded once to double, then to float: within one step of the exact sine.
        EXPECT_LE(std::fabs(trig_[i] - exact), ulp) << i;
        if (i > 0) {
            // Strictly increasing over the whole quarter wave.
            EXPECT_GT(trig_[i], trig_[i - 1]) << i;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Prepare and unprepare

TEST_F(FastTables, PrepareHandsOutTheTablesAndCounts) {
    for (const Service& s : kServices) {
        SCOPED_TRACE(s.name);
        start(s);
        // The first prepare makes the count 1; the second prepare, with report 0, still hands out
        // the same blocks and makes it 2.
        const Outcome first = s.prepare(1, 0);
        EXPECT_EQ(first.result, 0);
        EXPECT_EQ(first.available, 1);
        EXPECT_EQ(first.tables, blocksOf(s));
        EXPECT_EQ(Kp_G.*s.count, 1);
        EXPECT_EQ(s.prepare(0, 0).tables, blocksOf(s));
        EXPECT_EQ(Kp_G.*s.count, 2);
        EXPECT_EQ(s.unprepare(), 0);
        // Two unprepares balance the two prepares, bringing the count back to 0.
        EXPECT_EQ(s.unprepare(), 0);
        EXPECT_EQ(Kp_G.*s.count, 0);
        // Balanced use leaves nothing in the journal.
        expectJournal({});
        unload();
    }
}

TEST_F(FastTables, EveryOutputMayBeNull) {
    ASSERT_EQ(K_Birth(0x6, nullptr), 0);
    EXPECT_EQ(K_PrepareFCMD(1, 0, nullptr, nullptr, nullptr), 0);
    // Even with every output null the call is counted.
    EXPECT_EQ(K_PrepareFTrig(1, 0, nullptr, nullptr), 0);
    EXPECT_EQ(Kp_G.charMathPrepareCount, 1);
    EXPECT_EQ(Kp_G.trigPrepareCount, 1);
    unsigned char* divide = nullptr;
    // Each output is filled on its own: divide is written while multiply stays null.
    EXPECT_EQ(K_PrepareFCMD(1, 0, nullptr, nullptr, &divide), 0);
    EXPECT_EQ(divide, *Kp_G.divideTable);
}

// A block taken out with K_GetGlobals, installed again at the end of the test that took it.
K_Globals gParked;

TEST_F(FastTables, ServiceNotRunningIsReportedAndNotCounted) {
    const struct {
        const char* name;
        void (*setUp)(const Service&);
    } situations[] = {
        {"never born", [](const Service&) {}},
        {"the other services only",
         [](const Service& s) { ASSERT_EQ(K_Birth(0x7 & ~s.flag, nullptr), 0); }},
        {"after K_Death",
         [](const Service& s) {
             ASSERT_EQ(K_Birth(s.flag, nullptr), 0);
             ASSERT_EQ(s.prepare(0, 0).result, 0);  // the count survives K_Death
             ASSERT_EQ(K_Death(), 0);
         }},
        {"after K_GetGlobals",
         [](const Service& s) {
             ASSERT_EQ(K_Birth(s.flag, nullptr), 0);
             // Exporting moves the block out and leaves this instance unborn.
             ASSERT_EQ(K_GetGlobals(&gParked), 0);
         }},
    };
    for (const Service& s : kServices) {
        for (const auto& situation : situations) {
            SCOPED_TRACE(testing::Message() << s.name << ", " << situation.name);
            // Cleared on each pass, so the born-mark check below only finds a block that this
            // situation parked.
            gParked = K_Globals{};
            situation.setUp(s);
            // Kept because the "after K_Death" situation leaves the count at 1, and a refused call
            // must not change it.
            const uint16_t count = Kp_G.*s.count;
            WTest_ClearReports();
            const Outcome out = s.prepare(1, 0);
            EXPECT_EQ(out.result, K_ErrUnrequestedService);
            EXPECT_EQ(out.available, 0);
            // A refused prepare clears every output, poison included.
            EXPECT_EQ(out.tables, nulls(s));
            EXPECT_EQ(s.unprepare(), K_ErrUnrequestedService);
            EXPECT_EQ(Kp_G.*s.count, count);
            expectJournal({errReport(s.prepareReport, s.unrequestedText),
                           errReport(s.unprepareReport, s.unrequestedText)});
            // Only the "after K_GetGlobals" situation leaves a born mark in gParked.
            if (gParked.bornMark1 == K_BornMark) {
                EXPECT_EQ(K_SetGlobals(&gParked), 0);
            }
            unload();
            HostTest::reset();
        }
    }
}

TEST_F(FastTables, DiscardedTableIsRebuiltWhenNobodyUsesIt) {
    for (const Service& s : kServices) {
        for (size_t discarded = 0; discarded < s.handles.size(); ++discarded) {
            SCOPED_TRACE(testing::Message() << s.name << ", table " << discarded);
            start(s);
            // Prepare then unprepare brings the count back to 0, so the discarded table has no
            // reader and can be rebuilt.
            ASSERT_EQ(s.prepare(0, 0).result, 0);
            ASSERT_EQ(s.unprepare(), 0);
            const auto contents = contentsOf(s);
            const auto oldHandles = handlesOf(s);
            const size_t live = WTest_LiveHandles();
            const uint64_t allocations = WTest_AllocationCount();
            // The handle stays in Kp_G while its block is gone, which is what a later prepare has
            // to notice.
            ASSERT_TRUE(WTest_DiscardBlock(oldHandles[discarded]));

            const Outcome out = s.prepare(1, 0);
            EXPECT_EQ(out.result, 0);
            EXPECT_EQ(out.available, 1);
            EXPECT_EQ(out.tables, blocksOf(s));
            EXPECT_EQ(contentsOf(s), contents);
            EXPECT_EQ(Kp_G.*s.count, 1);
            // Every table of the service is replaced, the old handles freed.
            EXPECT_EQ(WTest_AllocationCount(), allocations + s.handles.size());
            EXPECT_EQ(WTest_LiveHandles(), live);
            for (void** old : oldHandles)
                EXPECT_FALSE(WTest_DiscardBlock(old)) << "an old handle is still allocated";
            expectJournal({});
            unload();
        }
    }
}

TEST_F(FastTables, NoRebuildLeavesADiscardedTableUnavailable) {
    for (const Service& s : kServices) {
        for (unsigned char report : {1, 0}) {
            SCOPED_TRACE(testing::Message() << s.name << (report ? ", reported" : ", quiet"));
            start(s);
            // Discards the first table: multiply for char math, the only table for trig.
            ASSERT_TRUE(WTest_DiscardBlock(handlesOf(s)[0]));
            const uint64_t allocations = WTest_AllocationCount();
            // noRebuild = 1 forbids allocating, so the table stays gone.
            const Outcome out = s.prepare(report, 1);
            EXPECT_EQ(out.available, 0);
            // The call is counted even though nothing is available, so the unprepare below is
            // still needed.
            EXPECT_EQ(Kp_G.*s.count, 1) << "counted although unavailable";
            EXPECT_EQ(WTest_AllocationCount(), allocations);
            if (report != 0) {
                // With report set, the call returns 4, clears all outputs and logs the string
                // report.
                EXPECT_EQ(out.result, 4);
                EXPECT_EQ(out.tables, nulls(s));
                expectJournal({stringReport(s.prepareReport, s.unavailableText)});
            } else {
                // Quiet: each output gets what its table has, null for the discarded one.
                EXPECT_EQ(out.result, 0);
                EXPECT_EQ(out.tables, blocksOf(s));
                EXPECT_EQ(out.tables[0], nullptr);
                expectJournal({});
            }
            EXPECT_EQ(s.unprepare(), 0);
            unload();
            HostTest::reset();
        }
    }
}

TEST_F(FastTables, TableDiscardedWhileCountedIsNotRebuiltUnderItsReaders) {
    for (const Service& s : kServices) {
        SCOPED_TRACE(s.name);
        start(s);
        // One reader holds the tables from here on.
        ASSERT_EQ(s.prepare(0, 0).result, 0);
        const auto handles = handlesOf(s);
        // Discards the last table: divide for char math, trig for trig.
        ASSERT_TRUE(WTest_DiscardBlock(handles.back()));
        const uint64_t allocations = WTest_AllocationCount();

        // Rebuilding is allowed, but the count is 1, so nothing is replaced under that reader;
        // this call is counted too, bringing the count to 2.
        const Outcome out = s.prepare(1, 0);
        EXPECT_EQ(out.result, 4);
        EXPECT_EQ(out.available, 0) << "a null table is not an available one";
        EXPECT_EQ(out.tables, nulls(s));
        EXPECT_EQ(handlesOf(s), handles);
        EXPECT_EQ(WTest_AllocationCount(), allocations);
        EXPECT_EQ(Kp_G.*s.count, 2);
        expectJournal({stringReport(s.prepareReport, s.unavailableText)});

        // Once every reader is gone the next prepare rebuilds.
        EXPECT_EQ(s.unprepare(), 0);
        EXPECT_EQ(s.unprepare(), 0);
        const Outcome again = s.prepare(1, 0);
        EXPECT_EQ(again.result, 0);
        EXPECT_EQ(again.available, 1);
        EXPECT_NE(again.tables.back(), nullptr);
        unload();
        HostTest::reset();
    }
}

TEST_F(FastTables, FailedRebuildKeepsTheServiceAndCanBeRetried) {
    for (const Service& s : kServices) {
        for (size_t failing = 0; failing < s.handles.size(); ++failing) {
            SCOPED_TRACE(testing::Message() << s.name << ", allocation " << failing);
            start(s);
            const auto handles = handlesOf(s);
            const size_t live = WTest_LiveHandles();
            ASSERT_TRUE(WTest_DiscardBlock(handles[0]));
            // The argument is the index of the allocation to fail, counted from the current total,
            // so failing = 1 lets the multiply table through and fails the divide table.
            WTest_FailAllocation(static_cast<int64_t>(WTest_AllocationCount() + failing));

            const Outcome out = s.prepare(1, 0);
            EXPECT_EQ(out.result, 4);
            EXPECT_EQ(out.available, 0);
            EXPECT_EQ(out.tables, nulls(s));
            EXPECT_EQ(Kp_G.*s.count, 1);
            EXPECT_EQ(handlesOf(s), handles) << "the service keeps its handles";
            // A table allocated before the failure is freed again.
            EXPECT_EQ(WTest_LiveHandles(), live) << "a half-made rebuild leaks nothing";
            expectJournal({stringReport(s.prepareReport, s.unavailableText)});

            // The failed prepare was counted, so it is balanced before the retry.
            EXPECT_EQ(s.unprepare(), 0);
            // -1 turns failure injection off.
            WTest_FailAllocation(-1);
            const Outcome retry = s.prepare(1, 0);
            EXPECT_EQ(retry.result, 0);
            EXPECT_EQ(retry.available, 1);
            EXPECT_EQ(retry.tables, blocksOf(s));
            EXPECT_EQ(s.unprepare(), 0);
            unload();
            HostTest::reset();
        }
    }
}

TEST_F(FastTables, UnprepareWithoutPrepareIsReportedAndLeavesTheCountAtZero) {
    for (const Service& s : kServices) {
        SCOPED_TRACE(s.name);
        start(s);
        // Returns 0 but reports it; the count would otherwise wrap to 65535.
        EXPECT_EQ(s.unprepare(), 0);
        EXPECT_EQ(Kp_G.*s.count, 0) << "a wrapped count would leave the tables unprotected";
        expectJournal({stringReport(s.unprepareReport, s.unbalancedText)});
        // Balanced use afterwards is untouched.
        EXPECT_EQ(s.prepare(1, 0).available, 1);
        EXPECT_EQ(Kp_G.*s.count, 1);
        EXPECT_EQ(s.unprepare(), 0);
        EXPECT_EQ(Kp_G.*s.count, 0);
        unload();
        HostTest::reset();
    }
}

TEST_F(FastTables, CountStaysAt65535AndPinsTheTables) {
    for (const Service& s : kServices) {
        SCOPED_TRACE(s.name);
        start(s);
        // Brings the count to its 16-bit maximum.
        for (int n = 0; n < 65535; ++n)
            ASSERT_EQ(s.prepare(0, 0).result, 0) << n;
        ASSERT_EQ(Kp_G.*s.count, 65535);
        EXPECT_EQ(s.prepare(0, 0).available, 1);
        EXPECT_EQ(Kp_G.*s.count, 65535) << "wrapping to 0 would expose the tables to a rebuild";
        // At 65535 an unprepare leaves the count where it is, so the count never reaches 0 again.
        EXPECT_EQ(s.unprepare(), 0);
        EXPECT_EQ(Kp_G.*s.count, 65535);

        const uint64_t allocations = WTest_AllocationCount();
        ASSERT_TRUE(WTest_DiscardBlock(handlesOf(s)[0]));
        // Rebuilding is allowed here, but a count that is not 0 keeps the discarded table
        // unavailable and allocates nothing.
        EXPECT_EQ(s.prepare(0, 0).available, 0);
        EXPECT_EQ(WTest_AllocationCount(), allocations) << "pinned tables are never rebuilt";
        // Quiet prepares leave no report even when a table is unavailable.
        expectJournal({});
        unload();
    }
}

}  // namespace
