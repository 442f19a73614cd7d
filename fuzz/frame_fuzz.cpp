// The frame: any site, code and context given to the reporter comes back with one report (none
// for 0) whose text fits the logging buffer; any sequence of lifecycle and table calls, with
// allocations failing and blocks discarded at random, keeps the block consistent, hands out only
// tables that exist, and leaves nothing allocated once the library is stopped.
#include <cstring>
#include <optional>

#include "K/frame.h"
#include "K/scalar.h"
#include "WTest.h"
#include "input.h"

namespace {

// Half the byte values draw the code from the twelve codes starting at 4354 and the rest from edgy
// 32-bit values; most context draws fall in 0 to 44. The report number is the site offset by
// 0x110000 (site 5 gives 0x110005), and the level is 4 for underflow and 8 for every other nonzero
// code.
void checkReport(kfuzz::Input& in) {
    const auto site = static_cast<uint16_t>(in.i16());
    const int32_t code = in.byte() < 128 ? 4354 + in.byte() % 12 : in.edgyI32();
    const int16_t context = in.byte() < 200 ? static_cast<int16_t>(in.byte() % 45) : in.i16();
    // Clearing first means the count below covers only this one call.
    WTest_ClearReports();
    FUZZ_CHECK(Kp_ReportErr(site, code, context) == code);
    const auto reports = WTest_Reports();
    FUZZ_CHECK(reports.size() == (code == 0 ? 0u : 1u));
    if (code == 0) return;
    FUZZ_CHECK(reports[0].reportNumber == 0x110000u + site);
    FUZZ_CHECK(reports[0].level == (code == K_ErrUnderflow ? 4 : 8));
    FUZZ_CHECK(!reports[0].text.empty() && reports[0].text.size() < W_LoggingBufferSize);
}

// Both marks must match, so a block reset to K_Globals{} reads as not born.
bool isBorn() {
    return Kp_G.bornMark1 == K_BornMark && Kp_G.bornMark2 == K_BornMark;
}

// Spot checks entries at row·256 + column; tables that are reported unavailable are not looked at.
void checkCharMathTables(unsigned char available, const unsigned char* multiply,
                         const unsigned char* divide) {
    if (available != 1) return;
    FUZZ_CHECK(multiply != nullptr && divide != nullptr);
    FUZZ_CHECK(multiply[255 * 256 + 255] == 255 && multiply[128 * 256 + 128] == 64);
    FUZZ_CHECK(divide[0] == 255 && divide[3 * 256 + 1] == 85);
}

// One lifetime of random calls. A block taken out with K_GetGlobals is held until it goes back
// in, since its holder owns its tables.
void runSequence(kfuzz::Input& in) {
    // The starting count lets the final check prove that this sequence freed everything it
    // allocated.
    const size_t liveBefore = WTest_LiveHandles();
    std::optional<K_Globals> held;
    // These counts let case 6 unprepare only as often as a prepare was called, so the library's
    // prepare counts never go below zero.
    int charMathPrepared = 0, trigPrepared = 0;
    while (!in.empty()) {
        const uint8_t op = in.byte();
        if (in.byte() < 16) WTest_FailAllocation(static_cast<int64_t>(WTest_AllocationCount()));
        switch (op % 9) {
            case 0: {
                const bool wasBorn = isBorn();
                // The sentinel shows whether K_Birth wrote services: on a block that is already
                // born it must stay 0xDEAD and the block must stay born.
                uint32_t services = 0xDEAD;
                const int32_t code = K_Birth(in.i32(), &services);
                if (wasBorn) FUZZ_CHECK(services == 0xDEAD && isBorn());
                if (!wasBorn) FUZZ_CHECK(isBorn() == (code == 0));
                break;
            }
            case 1:
                K_Death();
                FUZZ_CHECK(!isBorn());
                break;
            case 2:
                // Only one block is held at a time; taking it out must leave the library not born
                // until K_SetGlobals puts it back.
                if (!held && isBorn()) {
                    K_Globals block;
                    FUZZ_CHECK(K_GetGlobals(&block) == 0 && !isBorn());
                    held = block;
                }
                break;
            case 3:
                if (held && !isBorn()) {
                    FUZZ_CHECK(K_SetGlobals(&*held) == 0 && isBorn());
                    held.reset();
                }
                break;
            case 4: {
                // Starting at 9 proves the call wrote available, since it must come out as 0 or 1.
                unsigned char available = 9;
                unsigned char *multiply = nullptr, *divide = nullptr;
                K_PrepareFCMD(in.byte() & 1, in.byte() & 1, &available, &multiply, &divide);
                FUZZ_CHECK(available <= 1);
                checkCharMathTables(available, multiply, divide);
                ++charMathPrepared;
                break;
            }
            case 5: {
                unsigned char available = 9;
                float* trig = nullptr;
                K_PrepareFTrig(in.byte() & 1, in.byte() & 1, &available, &trig);
                FUZZ_CHECK(available <= 1);
                if (available == 1) FUZZ_CHECK(trig != nullptr && trig[255] == 1.0f);
                ++trigPrepared;
                break;
            }
            case 6:
                if (charMathPrepared > 0) {
                    --charMathPrepared;
                    K_UnprepareFCMD();
                }
                if (trigPrepared > 0) {
                    --trigPrepared;
                    K_UnprepareFTrig();
                }
                break;
            case 7:
                // The utility library reclaims whatever nobody holds.
                if (Kp_G.charMathPrepareCount == 0) {
                    if (Kp_G.multiplyTable != nullptr) WTest_DiscardBlock(Kp_G.multiplyTable);
                    if (Kp_G.divideTable != nullptr) WTest_DiscardBlock(Kp_G.divideTable);
                }
                if (Kp_G.trigPrepareCount == 0 && Kp_G.trigTable != nullptr) {
                    WTest_DiscardBlock(Kp_G.trigTable);
                }
                break;
            default:
                checkReport(in);
        }
        WTest_FailAllocation(-1);
    }
    // The current block dies first; the held block is then reinstalled so that K_Death frees its
    // tables too. Only after both can the live handle count match the start.
    if (isBorn()) K_Death();
    if (held) {
        FUZZ_CHECK(K_SetGlobals(&*held) == 0);
        K_Death();
    }
    FUZZ_CHECK(WTest_LiveHandles() == liveBefore);
    // Zeroing the globals and the test counters makes each input start from a fresh state.
    Kp_G = K_Globals{};
    WTest_ResetAllocations();
    WTest_ClearReports();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kfuzz::Input in(data, size);
    runSequence(in);
    return 0;
}
