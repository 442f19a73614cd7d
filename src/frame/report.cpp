#include <cstdio>
#include <cstring>

#include "K/frame.h"
#include "frame/messages.h"
#include "frame/reports.h"
#include "frame/sites.h"
#include "host/host.h"

namespace {

using K::Message;

// How each code is reported: its message, what fills the message's one placeholder, and the
// level. A format takes the context message (%s) or, for an unknown code, the code (%d); a
// complete sentence takes nothing.
enum class Argument { kNone, kContext, kCode };

struct CodeReport {
    int32_t code;
    Message message;
    Argument argument;
    int32_t level;
};

// The table's rows in order, so that a message's row is at its index.
constexpr CodeReport kReports[] = {
#define K_CODE_REPORT(name, number, code, argument, level, text) \
    {code, K::name, Argument::argument, K::level},
    K_MESSAGE_TABLE(K_CODE_REPORT)
#undef K_CODE_REPORT
};

// The row that formats `code` (never K_ErrNone); row 0 formats every code without one, 4363
// and 4364 included.
const CodeReport& ReportOf(int32_t code) {
    for (const CodeReport& entry : kReports) {
        if (entry.code == code) return entry;
    }
    return kReports[K::kMsgUnknownError];
}

const char* LookupOrEmpty(int32_t index) {
    if (index < 0 || index >= K::kMessageCount) return "";
    const char* text = K::MessageText(static_cast<Message>(index));
    return text != nullptr ? text : "";
}

// Formats by printf's rules for the one argument the library's formats take (%s or %d, and %%).
// The format comes from the host's localization, so it is not trusted: any other conversion is
// copied as it stands rather than read as a request for an argument that does not exist.
class ReportWriter {
public:
    ReportWriter(char* buffer, size_t size) : out_(buffer), end_(buffer + size - 1) {}
    ~ReportWriter() { *out_ = '\0'; }

    void Format(const char* format, const char* text, int32_t number) {
        for (const char* p = format; *p != '\0'; ++p) {
            if (p[0] == '%' && p[1] == '%') {
                Put('%');
                ++p;
            } else if (p[0] == '%' && p[1] == 's') {
                Append(text);
                ++p;
            } else if (p[0] == '%' && p[1] == 'd') {
                char digits[16];
                std::snprintf(digits, sizeof digits, "%d", static_cast<int>(number));
                Append(digits);
                ++p;
            } else {
                Put(*p);
            }
        }
    }

private:
    void Put(char c) {
        if (out_ < end_) *out_++ = c;
    }
    void Append(const char* s) {
        while (*s != '\0')
            Put(*s++);
    }

    char* out_;
    char* const end_;
};

void ComposeReport(const CodeReport& report, int32_t code, int16_t context) {
    ReportWriter writer(K::host::LoggingBuffer(), K::host::kLoggingBufferSize);
    const char* text = report.argument == Argument::kContext ? LookupOrEmpty(context) : "";
    writer.Format(LookupOrEmpty(report.message), text,
                  report.argument == Argument::kCode ? code : 0);
}

}  // namespace

K_API int32_t Kp_ReportErr(uint16_t site, int32_t code, int16_t context) {
    if (code == K_ErrNone) return K_ErrNone;
    const CodeReport& report = ReportOf(code);
    K::host::SetThreadLastError(0);
    ComposeReport(report, code, context);
    K::host::ReportError(K::kReportBase + site, report.level);
    return code;
}

namespace K {

const char* MessageText(Message message) {
    return host::LookupString(K_G_zref, message);
}

void ReportMessage(Site site, Message message) {
    host::ReportErrString(ReportNumber(site), kLevelError, MessageText(message));
}

int32_t ReportLegacy(Site site, int32_t legacyCode, const char* text) {
    return host::ReportVexoErrString(ReportNumber(site), kLevelError, legacyCode, text);
}

}  // namespace K
