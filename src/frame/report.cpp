#include <cstdio>
#include <cstring>

#include "K/frame.h"
#include "frame/messages.h"
#include "frame/sites.h"
#include "host/host.h"

namespace {

using K::Message;

// The format message of each code that takes a context phrase.
bool contextFormat(int32_t code, Message* format) {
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
bool fixedText(int32_t code, Message* text) {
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

const char* lookupOrEmpty(int32_t index) {
    if (index < 0 || index >= K::kMessageCount) return "";
    const char* text = K::host::lookup(static_cast<Message>(index));
    return text != nullptr ? text : "";
}

// Formats by printf's rules for the one argument the library's formats take (%s or %d, and %%).
// The format comes from the host's localization, so it is not trusted: any other conversion is
// copied as it stands rather than read as a request for an argument that does not exist.
class ReportWriter {
public:
    ReportWriter(char* buffer, size_t size) : out_(buffer), end_(buffer + size - 1) {}
    ~ReportWriter() { *out_ = '\0'; }

    void format(const char* format, const char* text, int32_t number) {
        for (const char* p = format; *p != '\0'; ++p) {
            if (p[0] == '%' && p[1] == '%') {
                put('%');
                ++p;
            } else if (p[0] == '%' && p[1] == 's') {
                append(text);
                ++p;
            } else if (p[0] == '%' && p[1] == 'd') {
                char digits[16];
                std::snprintf(digits, sizeof digits, "%d", static_cast<int>(number));
                append(digits);
                ++p;
            } else {
                put(*p);
            }
        }
    }

private:
    void put(char c) {
        if (out_ < end_) *out_++ = c;
    }
    void append(const char* s) {
        while (*s != '\0')
            put(*s++);
    }

    char* out_;
    char* const end_;
};

void composeReport(int32_t code, int16_t context) {
    ReportWriter writer(K::host::loggingBuffer(), K::host::kLoggingBufferSize);
    Message message;
    if (contextFormat(code, &message)) {
        writer.format(lookupOrEmpty(message), lookupOrEmpty(context), 0);
    } else if (fixedText(code, &message)) {
        writer.format(lookupOrEmpty(message), "", 0);
    } else {
        writer.format(lookupOrEmpty(K::kMsgUnknownError), "", code);
    }
}

}  // namespace

K_API int32_t Kp_ReportErr(uint16_t site, int32_t code, int16_t context) {
    if (code == K_ErrNone) return K_ErrNone;
    K::host::setThreadLastError(0);
    composeReport(code, context);
    const int32_t level = code == K_ErrUnderflow ? K::kLevelUnderflow : K::kLevelError;
    K::host::reportError(K::kReportBase + site, level);
    return code;
}
