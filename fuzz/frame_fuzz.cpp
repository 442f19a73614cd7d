// The reporter: any site, code and context gives back the code, one report for a nonzero code
// and none for 0, and a text that fits the logging buffer.
#include <cstring>

#include "K/frame.h"
#include "WTest.h"
#include "input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kfuzz::Input in(data, size);
    while (!in.empty()) {
        const auto site = static_cast<uint16_t>(in.i16());
        const int32_t code = in.byte() < 128 ? 4354 + in.byte() % 12 : in.edgyI32();
        const int16_t context = in.byte() < 200 ? static_cast<int16_t>(in.byte() % 45) : in.i16();
        WTest_ClearReports();
        FUZZ_CHECK(Kp_ReportErr(site, code, context) == code);
        const auto reports = WTest_Reports();
        FUZZ_CHECK(reports.size() == (code == 0 ? 0u : 1u));
        if (code == 0) continue;
        FUZZ_CHECK(reports[0].reportNumber == 0x110000u + site);
        FUZZ_CHECK(reports[0].level == (code == K_ErrUnderflow ? 4 : 8));
        FUZZ_CHECK(!reports[0].text.empty() && reports[0].text.size() < W_LoggingBufferSize);
    }
    return 0;
}
