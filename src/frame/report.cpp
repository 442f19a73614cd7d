#include <cstdio>
#include <cstring>

#include "K/frame.h"
#include "frame/messages.h"
#include "frame/sites.h"
#include "host/host.h"

namespace {

using K::Message;

// The format message of each code that takes a context phrase.
bool ContextFormat(int32_t code, Message* format) {
    switch (code) {
        case K_ErrOverflow:
            *format = K::kMsgOverflow;
            return true;
        case K_ErrUnderflow:
            *format = K::kMsgUnderflow;
            return true;
        case K_ErrDivideByZero:
            *format = K::kMsgDivideByZero;
            return true;
        case K_ErrUnrequestedService:
            *format = K::kMsgUnrequestedService;
            return true;
        case K_ErrZeroDenominator:
            *format = K::kMsgZeroDenominator;
            return true;
        default:
            return false;
    }
}

// The complete sentence of each code that has one.
bool FixedText(int32_t code, Message* text) {
    switch (code) {
        case K_ErrCannotInvert:
            *text = K::kMsgCannotInvert;
            return true;
        case K_ErrCannotDecompose:
            *text = K::kMsgCannotDecompose;
            return true;
        case K_ErrCannotCalcNormal:
            *text = K::kMsgCannotCalcNormal;
            return true;
        case K_ErrCannotIntersectPlane:
            *text = K::kMsgCannotIntersectPlane;
            return true;
        default:
            return false;
    }
}

const char* LookupOrEmpty(int32_t index) {
    if (index < 0 || index >= K::kMessageCount) return "";
    const char* text = K::host::Lookup(static_cast<Message>(index));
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

void ComposeReport(int32_t code, int16_t context) {
    ReportWriter writer(K::host::LoggingBuffer(), K::host::kLoggingBufferSize);
    Message message;
    if (ContextFormat(code, &message)) {
        writer.Format(LookupOrEmpty(message), LookupOrEmpty(context), 0);
    } else if (FixedText(code, &message)) {
        writer.Format(LookupOrEmpty(message), "", 0);
    } else {
        writer.Format(LookupOrEmpty(K::kMsgUnknownError), "", code);
    }
}

}  // namespace

K_API int32_t Kp_ReportErr(uint16_t site, int32_t code, int16_t context) {
    if (code == K_ErrNone) return K_ErrNone;
    K::host::SetThreadLastError(0);
    ComposeReport(code, context);
    const int32_t level = code == K_ErrUnderflow ? K::kLevelUnderflow : K::kLevelError;
    K::host::ReportError(K::kReportBase + site, level);
    return code;
}
