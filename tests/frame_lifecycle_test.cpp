/*
 * Tests the lifecycle of the K library's globals block Kp_G. K_Birth starts the services named by
 * the low four flag bits, K_Death frees their tables, and K_GetGlobals and K_SetGlobals move the
 * block, born marks and table handles included, out of an instance and into one. Wrong-state calls
 * are checked to report and to return whatever the reporter answers (set with
 * WTest_SetVexoResult), leaving Kp_G byte for byte as it was. Allocation failures are injected at
 * each step of birth, and the journal, the log and the live handle count show what was kept.
 * SecondInstance loads a renamed copy of the library, so a block can move between two Kp_G
 * instances; on Windows the loader's module record is read directly.
 */
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "K/K.h"
#include "lifecycle_support.h"
#include "loaded_library.h"

#if defined(_WIN32)
#include <winternl.h>
#endif

namespace {

using ktest::allocationReport;
using ktest::expectJournal;
using ktest::isBorn;
using ktest::vexoReport;

// Report numbers expected in the journal from each entry point and from the table and Gaussian
// steps.
constexpr uint32_t kBirthReport = 0x110014;
constexpr uint32_t kDeathReport = 0x110015;
constexpr uint32_t kGetGlobalsReport = 0x110016;
constexpr uint32_t kSetGlobalsReport = 0x110017;
constexpr uint32_t kTrigAllocReport = 0x110019;
constexpr uint32_t kCharMathAllocReport = 0x11001B;
constexpr uint32_t kGaussianStartReport = 0x11001D;
constexpr uint32_t kGaussianStopReport = 0x11001E;
constexpr const char* kGaussianText = "Gaussian table initialization.";

// Seeded into a mask output so a test can see whether the call wrote it.
constexpr uint32_t kUnwritten = 0xA5A5A5A5;

// The log must hold exactly these events, each with number 10, module "K" and the text "K "
// followed by the event name.
void expectLog(const std::vector<const char*>& events) {
    const auto entries = JRNLTest_Entries();
    ASSERT_EQ(entries.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(entries[i].number, 10);
        EXPECT_EQ(entries[i].module, "K");
        EXPECT_EQ(entries[i].event, events[i]);
        EXPECT_EQ(entries[i].text, std::string("K ") + events[i]);
    }
}

bool hasTrig() {
    // A table is present only if both the handle and the block behind it are non-null.
    return Kp_G.trigTable != nullptr && *Kp_G.trigTable != nullptr;
}

bool hasCharMath() {
    return Kp_G.multiplyTable != nullptr && *Kp_G.multiplyTable != nullptr &&
           Kp_G.divideTable != nullptr && *Kp_G.divideTable != nullptr;
}

class Lifecycle : public ktest::LibraryTest {};

TEST_F(Lifecycle, BirthStartsTheRequestedServicesInOrder) {
    const struct {
        int32_t flags;
        // Starting the Gaussian bit (0x8) goes through the reporter and always makes one report; a
        // nonzero answer fails the birth and becomes its result.
        int32_t gaussianResult;  // what the reporter answers for the Gaussian table
        int32_t result;
        uint32_t mask;
        bool trig, charMath;
        size_t gaussianReports;
    } cases[] = {
        {0, 0, 0, 0, false, false, 0},
        {0x1, 0, 0, 0x1, false, false, 0},
        {0x7, 0, 0, 0x7, true, true, 0},
        {0x6, 0, 0, 0x6, true, true, 0},
        {static_cast<int32_t>(0xFFFFFFF0), 0, 0, 0, false, false, 0},  // only the low four bits
        {0x8, 0, 0, 0x8, false, false, 1},                             // the reporter let it pass
        {0xF, 0, 0, 0xF, true, true, 1},
        {0x8, 5, 5, 0, false, false, 1},
        {0xF, -3, -3, 0x7, false, false, 1},  // a failure releases the tables already started
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << std::hex << c.flags);
        WTest_SetVexoResult(c.gaussianResult);
        uint32_t mask = kUnwritten;
        EXPECT_EQ(K_Birth(c.flags, &mask), c.result);
        EXPECT_EQ(mask, c.mask);
        // Kp_G.services matches the mask even after a failed birth.
        EXPECT_EQ(Kp_G.services, c.mask);
        EXPECT_EQ(isBorn(), c.result == 0);
        EXPECT_EQ(hasTrig(), c.trig);
        EXPECT_EQ(hasCharMath(), c.charMath);
        // Every birth logs "Birth", failed ones included.
        expectLog({"Birth"});
        std::vector<ktest::Report> reports(c.gaussianReports,
                                           vexoReport(kGaussianStartReport, 5, kGaussianText));
        expectJournal(reports);
        if (c.result != 0) {
            // A failed birth leaves no handle allocated.
            EXPECT_EQ(WTest_LiveHandles(), 0u);
        }
        unload();
        HostTest::reset();
    }
}

TEST_F(Lifecycle, BirthWithANullMaskPointer) {
    EXPECT_EQ(K_Birth(0x7, nullptr), 0);
    EXPECT_TRUE(isBorn());
    EXPECT_EQ(Kp_G.services, 0x7u);
}

// Allocations of K_Birth(0x6): 0 trig, 1 multiply, 2 divide.
TEST_F(Lifecycle, BirthFailingAtEachAllocationLeavesNothingAllocated) {
    const struct {
        int64_t failAt;
        uint32_t mask;  // recorded before the failure
        uint32_t reportNumber;
        // Allocations attempted in the failed birth: failing the trig table at 0 still makes both
        // char math tables (3), while failing multiply at 1 never tries divide (2).
        uint64_t allocations;
    } cases[] = {
        {0, 0x0, kTrigAllocReport, 3},      // the table service after it still starts, unrecorded
        {1, 0x2, kCharMathAllocReport, 2},  // no divide table without a multiply table
        {2, 0x2, kCharMathAllocReport, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "allocation " << c.failAt);
        WTest_FailAllocation(c.failAt);
        uint32_t mask = kUnwritten;
        // 4 is the result for an allocation failure during birth.
        EXPECT_EQ(K_Birth(0x6, &mask), 4);
        // Only services that started before the failure are recorded; failing at 0 records
        // nothing, although char math goes on to allocate.
        EXPECT_EQ(mask, c.mask);
        EXPECT_FALSE(isBorn());
        EXPECT_EQ(WTest_AllocationCount(), c.allocations);
        EXPECT_EQ(WTest_LiveHandles(), 0u);
        EXPECT_EQ(Kp_G.trigTable, nullptr);
        EXPECT_EQ(Kp_G.multiplyTable, nullptr);
        EXPECT_EQ(Kp_G.divideTable, nullptr);
        expectJournal({allocationReport(c.reportNumber)});

        // Nothing of the failed start is in the way of the next one.
        WTest_ResetAllocations();
        EXPECT_EQ(K_Birth(0x6, &mask), 0);
        EXPECT_EQ(mask, 0x6u);
        EXPECT_TRUE(hasTrig() && hasCharMath());
        unload();
        HostTest::reset();
    }
}

TEST_F(Lifecycle, SecondBirthIsReportedAndChangesNothing) {
    ASSERT_EQ(K_Birth(0x6, nullptr), 0);
    const K_Globals before = Kp_G;
    WTest_SetVexoResult(-77);
    uint32_t mask = kUnwritten;
    EXPECT_EQ(K_Birth(0x1, &mask), -77) << "the reporter's result comes back unchanged";
    EXPECT_EQ(mask, kUnwritten);
    // sameBytes compares the raw bytes of the two blocks.
    EXPECT_TRUE(ktest::sameBytes(before, Kp_G));
    // The 3 allocations are the first birth's tables; the refused second birth allocates nothing.
    EXPECT_EQ(WTest_AllocationCount(), 3u);
    expectJournal({vexoReport(kBirthReport, 12)});
    // The refused birth still logs its event.
    expectLog({"Birth", "Birth"});
}

TEST_F(Lifecycle, DeathFreesTheTablesAndKeepsMaskAndCounts) {
    ASSERT_EQ(K_Birth(0x6, nullptr), 0);
    ASSERT_EQ(K_PrepareFTrig(0, 0, nullptr, nullptr), 0);
    ASSERT_EQ(K_PrepareFCMD(0, 0, nullptr, nullptr, nullptr), 0);
    // Two char math prepares with no unprepare leave that count at 2, which death keeps.
    ASSERT_EQ(K_PrepareFCMD(0, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(K_Death(), 0);
    EXPECT_EQ(Kp_G.bornMark1, 0u);
    EXPECT_EQ(Kp_G.bornMark2, 0u);
    EXPECT_EQ(Kp_G.services, 0x6u);
    EXPECT_EQ(Kp_G.trigTable, nullptr);
    EXPECT_EQ(Kp_G.multiplyTable, nullptr);
    EXPECT_EQ(Kp_G.divideTable, nullptr);
    EXPECT_EQ(Kp_G.trigPrepareCount, 1);
    EXPECT_EQ(Kp_G.charMathPrepareCount, 2);
    EXPECT_EQ(WTest_LiveHandles(), 0u);
    expectJournal({});
    expectLog({"Birth", "Death"});
}

TEST_F(Lifecycle, DeathGivesTheResultOfTheLastServiceStopped) {
    WTest_SetVexoResult(0);
    ASSERT_EQ(K_Birth(0xF, nullptr), 0);
    WTest_ClearReports();
    WTest_SetVexoResult(31);
    // The Gaussian stop is the last step, so the reporter's answer to it, 31, becomes death's
    // result.
    EXPECT_EQ(K_Death(), 31);
    EXPECT_FALSE(isBorn());
    EXPECT_EQ(WTest_LiveHandles(), 0u);
    expectJournal({vexoReport(kGaussianStopReport, 5, kGaussianText)});
}

TEST_F(Lifecycle, EveryCallInTheWrongStateIsReportedWithTheReportersResult) {
    // One spare byte lets the calls use the unaligned address block + 1; every byte of the block
    // is checked afterwards.
    unsigned char block[sizeof(K_Globals) + 1];
    const struct {
        const char* name;
        bool bornFirst;
        std::function<int32_t()> call;
        uint32_t reportNumber;
        // The second value the report carries: 12 for a call that needs an unborn block and found
        // a born one, 11 for the reverse.
        int32_t legacyCode;
    } cases[] = {
        {"birth when born", true, [] { return K_Birth(0x1, nullptr); }, kBirthReport, 12},
        {"death when unborn", false, [] { return K_Death(); }, kDeathReport, 11},
        {"export when unborn", false, [&] { return K_GetGlobals(block + 1); }, kGetGlobalsReport,
         11},
        {"import when born", true, [&] { return K_SetGlobals(block + 1); }, kSetGlobalsReport, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bornFirst) {
            ASSERT_EQ(K_Birth(0x6, nullptr), 0);
        }
        std::memset(block, 0x5A, sizeof block);
        const K_Globals before = Kp_G;
        const size_t live = WTest_LiveHandles();
        WTest_ClearReports();
        // The answer every wrong-state call must pass back unchanged.
        WTest_SetVexoResult(1234);
        EXPECT_EQ(c.call(), 1234);
        expectJournal({vexoReport(c.reportNumber, c.legacyCode)});
        EXPECT_TRUE(ktest::sameBytes(before, Kp_G));
        EXPECT_EQ(WTest_LiveHandles(), live);
        for (unsigned char b : block)
            EXPECT_EQ(b, 0x5A) << "the caller's block is not written";
        unload();
        HostTest::reset();
    }
}

// A block whose two marks are not both K_BornMark is refused with the reporter's answer and a
// report carrying 2, yet it is still copied into Kp_G, which then stays unborn.
TEST_F(Lifecycle, ImportOfAnUnbornBlockStaysInPlaceUnborn) {
    const struct {
        const char* name;
        uint32_t mark1, mark2;
    } cases[] = {
        {"zero", 0, 0},
        {"first mark only", K_BornMark, 0},
        {"second mark only", 0, K_BornMark},
        {"marks off by one", K_BornMark + 1, K_BornMark + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        K_Globals block{};
        block.bornMark1 = c.mark1;
        block.bornMark2 = c.mark2;
        block.services = 0x1;
        // A distinct pattern in a reserved field shows that every byte is copied.
        block.reserved1 = 0x0123456789ABCDEF;
        WTest_ClearReports();
        WTest_SetVexoResult(-9);
        EXPECT_EQ(K_SetGlobals(&block), -9);
        expectJournal({vexoReport(kSetGlobalsReport, 2)});
        EXPECT_TRUE(ktest::sameBytes(block, Kp_G));
        EXPECT_FALSE(isBorn());
        unload();
    }
}

TEST_F(Lifecycle, ExportAndImportInTheSameInstance) {
    ASSERT_EQ(K_Birth(0x6, nullptr), 0);
    ASSERT_EQ(K_PrepareFTrig(0, 0, nullptr, nullptr), 0);
    const K_Globals started = Kp_G;

    // Any alignment: the block is copied byte for byte.
    unsigned char block[sizeof(K_Globals) + 3];
    EXPECT_EQ(K_GetGlobals(block + 3), 0);
    // The exported copy keeps both born marks, while Kp_G loses them.
    EXPECT_EQ(std::memcmp(block + 3, &started, sizeof started), 0) << "the copy keeps its marks";
    EXPECT_FALSE(isBorn());
    EXPECT_EQ(Kp_G.services, 0x6u);
    EXPECT_EQ(Kp_G.trigTable, nullptr) << "the copy owns the tables now";
    EXPECT_EQ(Kp_G.multiplyTable, nullptr);
    EXPECT_EQ(Kp_G.divideTable, nullptr);
    // Trig, multiply and divide stay allocated, now owned only by the exported copy.
    EXPECT_EQ(WTest_LiveHandles(), 3u);

    EXPECT_EQ(K_SetGlobals(block + 3), 0);
    EXPECT_TRUE(isBorn());
    // Importing restores everything, the trig prepare count of 1 included.
    EXPECT_TRUE(ktest::sameBytes(started, Kp_G));
    // Balances the prepare above before death frees the tables.
    EXPECT_EQ(K_UnprepareFTrig(), 0);
    EXPECT_EQ(K_Death(), 0);
    EXPECT_EQ(WTest_LiveHandles(), 0u);
    expectJournal({});
}

// A second loaded instance: a copy of the library under another name has its own globals block
// and shares the utility library with the first, as two instances in one host would. It must bind
// its own symbols first, or its code would use the first instance's Kp_G.
class SecondInstance {
public:
    SecondInstance() {
        // A per-process name in the temporary directory; overwrite_existing replaces any copy left
        // from an earlier run.
        path_ = std::filesystem::temp_directory_path() /
                ("K-second-" + ktest::processId() + ktest::kSharedLibrarySuffix);
        std::filesystem::copy_file(K_LIBRARY_PATH, path_,
                                   std::filesystem::copy_options::overwrite_existing);
        library_.emplace(path_.string());
    }
    ~SecondInstance() {
        // The library is unloaded before its file is removed; the error code is ignored, so the
        // destructor does not throw.
        library_.reset();
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    // Copying is disabled, because two owners would unload the library and remove the file twice.
    SecondInstance(const SecondInstance&) = delete;
    SecondInstance& operator=(const SecondInstance&) = delete;

    // The constructor always emplaces library_, so dereferencing it here is fine.
    bool loaded() const { return library_->loaded(); }
    std::string error() const { return library_->error(); }

    template <class F>
    F* get(const char* name) const {
        return library_->get<F>(name);
    }
    const ktest::LoadedLibrary& library() const { return *library_; }

private:
    std::filesystem::path path_;
    std::optional<ktest::LoadedLibrary> library_;
};

TEST_F(Lifecycle, GlobalsMoveToASecondInstanceWithTheirTables) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer cannot load a library with RTLD_DEEPBIND";
#elif defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "WebAssembly links K in: there is no second instance to load";
#endif
    SecondInstance second;
    ASSERT_TRUE(second.loaded()) << second.error();
    auto* globals = second.get<K_Globals>("Kp_G");
    auto* setGlobals = second.get<int32_t(const void*)>("K_SetGlobals");
    auto* death = second.get<int32_t()>("K_Death");
    auto* prepareTrig = second.get<int32_t(unsigned char, unsigned char, unsigned char*, float**)>(
        "K_PrepareFTrig");
    auto* unprepareTrig = second.get<int32_t()>("K_UnprepareFTrig");
    ASSERT_TRUE(globals && setGlobals && death && prepareTrig && unprepareTrig);
    // Both instances share one address space, so a separate Kp_G shows that the second copy bound
    // its own symbols.
    ASSERT_NE(globals, &Kp_G) << "the copy must be a separate instance";

    ASSERT_EQ(K_Birth(0x6, nullptr), 0);
    float* trig = nullptr;
    // Prepare and unprepare record the trig block's address and leave the count at 0.
    ASSERT_EQ(K_PrepareFTrig(0, 0, nullptr, &trig), 0);
    ASSERT_EQ(K_UnprepareFTrig(), 0);
    const K_Globals started = Kp_G;
    K_Globals block;
    // Exporting leaves the first instance unborn, with null handles.
    ASSERT_EQ(K_GetGlobals(&block), 0);

    EXPECT_EQ(setGlobals(&block), 0);
    EXPECT_TRUE(ktest::sameBytes(started, *globals));
    float* trigThere = nullptr;
    unsigned char available = 0;
    // The second instance hands out the moved table without rebuilding it.
    EXPECT_EQ(prepareTrig(0, 0, &available, &trigThere), 0);
    EXPECT_EQ(available, 1);
    EXPECT_EQ(trigThere, trig) << "the tables moved, they were not built again";
    // Still only the three tables from the first birth.
    EXPECT_EQ(WTest_AllocationCount(), 3u);
    EXPECT_EQ(unprepareTrig(), 0);
    expectJournal({});

    // The first instance no longer hands out what the second one is about to free.
    float* trigHere = trig;
    // The output starts out holding the old table, and the refused call clears it.
    EXPECT_EQ(K_PrepareFTrig(0, 0, nullptr, &trigHere), K_ErrUnrequestedService);
    EXPECT_EQ(trigHere, nullptr);

    // Death in the second instance frees every table that the block carried.
    EXPECT_EQ(death(), 0);
    EXPECT_EQ(WTest_LiveHandles(), 0u);
    EXPECT_EQ(globals->trigTable, nullptr);
    EXPECT_EQ(globals->multiplyTable, nullptr);
    EXPECT_EQ(globals->divideTable, nullptr);
}

TEST_F(Lifecycle, FullCycleWithEveryServiceLeavesNoHandle) {
    // The comment on this line already covers it; the mask output must then record all four bits.
    WTest_SetVexoResult(0);  // let the Gaussian table through, so all four bits are recorded
    uint32_t mask = 0;
    ASSERT_EQ(K_Birth(0xF, &mask), 0);
    ASSERT_EQ(mask, 0xFu);
    for (int round = 0; round < 2; ++round) {
        unsigned char* multiply = nullptr;
        float* trig = nullptr;
        EXPECT_EQ(K_PrepareFCMD(1, 0, nullptr, &multiply, nullptr), 0);
        EXPECT_EQ(K_PrepareFTrig(1, 0, nullptr, &trig), 0);
        EXPECT_NE(multiply, nullptr);
        EXPECT_NE(trig, nullptr);
        EXPECT_EQ(K_UnprepareFCMD(), 0);
        EXPECT_EQ(K_UnprepareFTrig(), 0);
        // Discarded while unused: the next round rebuilds them.
        EXPECT_TRUE(WTest_DiscardBlock(Kp_G.divideTable));
        EXPECT_TRUE(WTest_DiscardBlock(Kp_G.trigTable));
    }
    K_Globals block;
    ASSERT_EQ(K_GetGlobals(&block), 0);
    // A round trip through an exported block, done between the rounds and death.
    ASSERT_EQ(K_SetGlobals(&block), 0);
    EXPECT_EQ(K_Death(), 0);
    EXPECT_EQ(WTest_LiveHandles(), 0u);
    expectLog({"Birth", "Death"});
    expectJournal({vexoReport(kGaussianStartReport, 5, kGaussianText),
                   vexoReport(kGaussianStopReport, 5, kGaussianText)});
}

#if defined(_WIN32)
// The loader's record of a loaded module (LDR_DATA_TABLE_ENTRY, reached from the process block):
// offsets on x64 and the flag that DisableThreadLibraryCalls sets, as published in
// https://www.geoffchappell.com/studies/windows/km/ntoskrnl/inc/api/ntldr/ldr_data_table_entry.htm
constexpr size_t kInMemoryOrderLinksOffset = 0x10;
constexpr size_t kDllBaseOffset = 0x30;
constexpr size_t kFlagsOffset = 0x68;
constexpr uint32_t kNoThreadCallsFlag = 0x40000;

// Walks the loader's module list from the process environment block and returns the flags of the
// entry whose base address is the module, or 0 with a test failure.
uint32_t loaderFlags(HMODULE module) {
    PROCESS_BASIC_INFORMATION process{};
    if (NtQueryInformationProcess(::GetCurrentProcess(), ProcessBasicInformation, &process,
                                  sizeof process, nullptr) != 0) {
        ADD_FAILURE() << "no process information";
        return 0;
    }
    // The list is circular, and its head is a sentinel, so the loop stops when it reaches the head
    // again.
    const LIST_ENTRY* head = &process.PebBaseAddress->Ldr->InMemoryOrderModuleList;
    for (const LIST_ENTRY* link = head->Flink; link != head; link = link->Flink) {
        // Each link sits at a fixed offset inside its entry, so subtracting that offset gives the
        // start of the entry.
        const auto* entry =
            reinterpret_cast<const unsigned char*>(link) - kInMemoryOrderLinksOffset;
        void* base = nullptr;
        // memcpy reads each field at its byte offset, without a struct that declares the layout.
        std::memcpy(&base, entry + kDllBaseOffset, sizeof base);
        if (base != module) continue;
        uint32_t flags = 0;
        std::memcpy(&flags, entry + kFlagsOffset, sizeof flags);
        return flags;
    }
    ADD_FAILURE() << "the module is not in the loader's list";
    return 0;
}

// The host starts and ends threads all the time: K.dll asks the loader not to call it for them,
// and its loading and unloading run nothing of the library (no report, log entry or allocation,
// a globals block of zeros).
TEST_F(Lifecycle, TheLoaderEntryTurnsOffThreadCallsAndDoesNothingElse) {
    // K.dll is already loaded in this process, so its flag can be read directly.
    EXPECT_NE(loaderFlags(::GetModuleHandleA("K.dll")) & kNoThreadCallsFlag, 0u);

    // Counters and records are cleared first, so that anything the second load or unload does
    // would show.
    const uint64_t callsBefore = WTest_CallCount();
    WTest_ClearReports();
    JRNLTest_Clear();
    WTest_ResetAllocations();
    {
        // Loading and unloading both happen inside this scope, before the checks below.
        SecondInstance second;
        ASSERT_TRUE(second.loaded()) << second.error();
        EXPECT_NE(loaderFlags(second.library().module()) & kNoThreadCallsFlag, 0u);
        const auto* globals = second.get<K_Globals>("Kp_G");
        ASSERT_NE(globals, nullptr);
        // A block of all zeros shows that loading ran nothing of the library.
        EXPECT_TRUE(ktest::sameBytes(*globals, K_Globals{}));
    }
    // The call count of the utility library must not change across the load and unload.
    EXPECT_EQ(WTest_CallCount(), callsBefore);
    EXPECT_EQ(WTest_ReportCount(), 0u);
    EXPECT_TRUE(JRNLTest_Entries().empty());
    EXPECT_EQ(WTest_AllocationCount(), 0u);
}
#endif

}  // namespace
