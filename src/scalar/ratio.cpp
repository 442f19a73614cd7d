#include <cstdint>
#include <utility>

#include "K/scalar.h"
#include "frame/messages.h"
#include "frame/reports.h"
#include "frame/sites.h"
#include "scalar/wrap.h"

namespace {

constexpr uint32_t kTopBit = uint32_t{1} << 31;
constexpr K_Ratio kCleared = {0, 0};

// Bits of the status byte on entry, and the outcomes stored in it.
constexpr unsigned char kMayHalveDivisor = 1;
constexpr unsigned char kMayApproximate = 2;
enum Outcome : unsigned char { kExact = 0, kOverflowed = 1, kApproximated = 2 };

// Legacy code of the invalid-range report.
constexpr int32_t kLegacyInvalidRange = 3;

bool IsAllOnes(const unsigned char* status) {
    return reinterpret_cast<uintptr_t>(status) == UINTPTR_MAX;
}

// The three status modes: null reports every overflow; all ones approximates and reports only
// what it cannot approximate; a byte pointer says on entry whether to approximate and receives
// the outcome instead of any overflow report.
struct Mode {
    unsigned char* byte;
    bool approximate;
};

Mode Enter(unsigned char* status) {
    if (status == nullptr) return {nullptr, false};
    if (IsAllOnes(status)) return {nullptr, true};
    const bool approximate = (*status & kMayApproximate) != 0;
    *status = kExact;
    return {status, approximate};
}

double Value(const K_Ratio& r) {
    return static_cast<double>(r.num) / static_cast<double>(r.den);
}

int32_t WithSign(uint32_t magnitude, bool negative) {
    // magnitude < 2^31 at every caller.
    const auto m = static_cast<int32_t>(magnitude);
    return negative ? -m : m;
}

// Divides out the common divisor of |num| and den. A divisor of 2^31 or more is left alone: it
// has no signed 32-bit value to divide the numerator by.
bool Reduce(K_Ratio* r) {
    uint32_t g = 1;
    K_UnsignedGCD(K::Magnitude(r->num), r->den, &g);
    if (g == 1 || g >= kTopBit) return false;
    r->num /= static_cast<int32_t>(g);
    r->den /= g;
    return true;
}

int32_t ZeroDenominator(K_Ratio* out, K::Site site, int16_t context) {
    *out = kCleared;
    return Kp_ReportErr(site, K_ErrZeroDenominator, context);
}

// The end of every overflow: approximate when allowed, then report or record by mode.
int32_t FinishOverflow(const Mode& mode, double exactValue, K_Ratio* out, K::Site site,
                       int16_t context) {
    Outcome outcome = kOverflowed;
    if (mode.approximate) {
        unsigned char tooLarge = 0;
        K_FpLong2Ratio(exactValue, out, &tooLarge);
        if (tooLarge == 0) outcome = kApproximated;
    }
    if (outcome == kOverflowed) *out = kCleared;
    if (mode.byte != nullptr) {
        *mode.byte = outcome;
        return K_ErrNone;
    }
    return outcome == kOverflowed ? Kp_ReportErr(site, K_ErrOverflow, context) : K_ErrNone;
}

// a ± b in 32 bits, false on overflow. The negation of b's numerator counts as one: -(-2^31)
// has no 32-bit value.
bool TryAdd(const K_Ratio& a, const K_Ratio& b, bool subtract, K_Ratio* sum) {
    if (subtract && b.num == INT32_MIN) return false;
    const int32_t bNum = subtract ? -b.num : b.num;
    if (a.num == 0) {
        *sum = {bNum, b.den};
        return true;
    }
    if (b.num == 0) {
        *sum = a;
        return true;
    }
    if (a.den == b.den) {
        if (K_AddWouldOverflow(a.num, bNum)) return false;
        *sum = {K::WrapAdd(a.num, bNum), a.den};
        return true;
    }
    uint32_t g = 1;
    K_UnsignedGCD(a.den, b.den, &g);
    const uint32_t mb = b.den / g, ma = a.den / g;
    if (K_UMulWouldOverflow(mb, a.den)) return false;
    // Past that test mb and a.den, hence ma, are below 2^31.
    const auto smb = static_cast<int32_t>(mb), sma = static_cast<int32_t>(ma);
    if (K_MulWouldOverflow(smb, a.num) || K_MulWouldOverflow(sma, bNum)) return false;
    const int32_t left = K::WrapMul(smb, a.num), right = K::WrapMul(sma, bNum);
    if (K_AddWouldOverflow(left, right)) return false;
    *sum = {K::WrapAdd(left, right), mb * a.den};
    return true;
}

// The addition core shared by addition, subtraction, comparison and the clamps. Inputs are read
// once, so out may be either of them.
int32_t AddCore(const K_Ratio* aIn, const K_Ratio* bIn, bool subtract, K_Ratio* out,
                unsigned char* status, int16_t context) {
    const K_Ratio a0 = *aIn, b0 = *bIn;
    const Mode mode = Enter(status);
    if (a0.den == 0 || b0.den == 0) return ZeroDenominator(out, K::kSiteRatioAddSub, context);
    K_Ratio a = a0, b = b0, sum;
    while (!TryAdd(a, b, subtract, &sum)) {
        const bool reducedA = Reduce(&a);
        const bool reducedB = Reduce(&b);
        if (!reducedA && !reducedB) {
            const double x = subtract ? Value(a0) - Value(b0) : Value(a0) + Value(b0);
            return FinishOverflow(mode, x, out, K::kSiteRatioAddSub, context);
        }
    }
    *out = sum;
    return K_ErrNone;
}

bool TryMul(const K_Ratio& a, const K_Ratio& b, K_Ratio* product) {
    if (K_UMulWouldOverflow(a.den, b.den) || K_MulWouldOverflow(a.num, b.num)) return false;
    *product = {K::WrapMul(a.num, b.num), a.den * b.den};
    return true;
}

// The order of a against b: the sign of the exact difference when it fits, otherwise of the
// exact cross-products (each below 2^63 in magnitude, so 64 bits hold them for every
// denominator).
int32_t Compare(const K_Ratio& a, const K_Ratio& b, int32_t* order) {
    unsigned char outcome = 0;  // byte mode, no approximation
    K_Ratio difference;
    const int32_t code = AddCore(&a, &b, true, &difference, &outcome, K::kCtxComparingRatios);
    if (code != K_ErrNone) {
        *order = 0;
        return code;
    }
    if (outcome == kExact) {
        *order = difference.num;
        return K_ErrNone;
    }
    const int64_t left = int64_t{a.num} * int64_t{b.den};
    const int64_t right = int64_t{b.num} * int64_t{a.den};
    *order = (left > right) - (left < right);
    return K_ErrNone;
}

int32_t ClipToSpan(const K_Ratio& x, const K_Ratio& start, const K_Ratio& length, K_Ratio* out) {
    int32_t order = 0;
    int32_t code = Compare(x, start, &order);
    if (code == K_ErrNone && order <= 0) {
        *out = start;
        return K_ErrNone;
    }
    K_Ratio end;
    if (code == K_ErrNone) code = AddCore(&start, &length, false, &end, nullptr, K::kCtxRatioSpan);
    if (code == K_ErrNone) code = Compare(x, end, &order);
    if (code != K_ErrNone) {
        *out = kCleared;
        return code;
    }
    *out = order < 0 ? x : end;
    return K_ErrNone;
}

}  // namespace

K_API int32_t K_AddRatio(const K_Ratio* a, const K_Ratio* b, K_Ratio* out, unsigned char* status) {
    return AddCore(a, b, false, out, status, K::kCtxRatioAddition);
}

K_API int32_t K_SubRatio(const K_Ratio* a, const K_Ratio* b, K_Ratio* out, unsigned char* status) {
    return AddCore(a, b, true, out, status, K::kCtxRatioSubtraction);
}

K_API int32_t K_MulRatio(const K_Ratio* a, const K_Ratio* b, K_Ratio* out, unsigned char* status) {
    const K_Ratio a0 = *a, b0 = *b;
    const Mode mode = Enter(status);
    if (a0.den == 0 || b0.den == 0) {
        return ZeroDenominator(out, K::kSiteRatioMulDiv, K::kCtxRatioMultiply);
    }
    K_Ratio x = a0, y = b0, product;
    if (!TryMul(x, y, &product)) {
        // Cancel within each operand, then across them: exchanging the numerators keeps the
        // product and lets each numerator meet the other denominator.
        bool changed = Reduce(&x);
        changed = Reduce(&y) || changed;
        std::swap(x.num, y.num);
        changed = Reduce(&x) || changed;
        changed = Reduce(&y) || changed;
        if (!changed || !TryMul(x, y, &product)) {
            return FinishOverflow(mode, Value(a0) * Value(b0), out, K::kSiteRatioMulDiv,
                                  K::kCtxRatioMultiply);
        }
    }
    *out = product;
    return K_ErrNone;
}

K_API int32_t K_DivRatio(const K_Ratio* a, const K_Ratio* b, K_Ratio* out, unsigned char* status) {
    const K_Ratio divisor = *b;
    const bool byteMode = status != nullptr && !IsAllOnes(status);
    const bool mayHalve = IsAllOnes(status) || (byteMode && (*status & kMayHalveDivisor) != 0);
    const bool negative = divisor.num < 0;
    const uint32_t magnitude = K::Magnitude(divisor.num);
    K_Ratio reciprocal;
    bool halved = false;
    if (divisor.den < kTopBit) {
        reciprocal = {WithSign(divisor.den, negative), magnitude};
    } else if (mayHalve) {
        // A denominator of 2^31 or more cannot become a numerator; halving both terms keeps
        // the value roughly.
        reciprocal = {WithSign(divisor.den >> 1, negative), magnitude >> 1};
        halved = true;
    } else {
        *out = kCleared;
        if (!byteMode) {
            return Kp_ReportErr(K::kSiteRatioMulDiv, K_ErrOverflow, K::kCtxRatioDivide);
        }
        // Bits, not a stored outcome: the caller's other bits of the byte stay as they were.
        *status |= kOverflowed;
        return K_ErrNone;
    }
    const int32_t code = K_MulRatio(a, &reciprocal, out, status);
    if (halved && byteMode) *status |= kApproximated;
    return code;
}

K_API int32_t K_RecipRatio(const K_Ratio* a, K_Ratio* out, unsigned char* exact) {
    K_Ratio r = *a;
    const bool negative = r.num < 0;
    bool isExact = true;
    if (r.den >= kTopBit && !Reduce(&r)) {
        r = {static_cast<int32_t>(K::Magnitude(r.num) >> 1), r.den >> 1};
        isExact = false;
    }
    *out = {WithSign(r.den, negative), K::Magnitude(r.num)};
    if (exact != nullptr) *exact = isExact ? 1 : 0;
    return K_ErrNone;
}

K_API int32_t K_ReduceRatio(const K_Ratio* a, K_Ratio* out, unsigned char* reduced) {
    if (reduced != nullptr) *reduced = 0;
    K_Ratio r = *a;
    const bool changed = Reduce(&r);
    *out = r;
    if (reduced != nullptr) *reduced = changed ? 1 : 0;
    return K_ErrNone;
}

K_API int32_t K_CompareRatio(const K_Ratio* a, const K_Ratio* b, int32_t* order) {
    return Compare(*a, *b, order);
}

K_API int32_t K_MinRatio(const K_Ratio* a, const K_Ratio* b, K_Ratio* out) {
    const K_Ratio x = *a, y = *b;
    int32_t order = 0;
    if (const int32_t code = Compare(x, y, &order)) {
        *out = kCleared;
        return code;
    }
    *out = order > 0 ? y : x;
    return K_ErrNone;
}

K_API int32_t K_MaxRatio(const K_Ratio* a, const K_Ratio* b, K_Ratio* out) {
    const K_Ratio x = *a, y = *b;
    int32_t order = 0;
    if (const int32_t code = Compare(x, y, &order)) {
        *out = kCleared;
        return code;
    }
    *out = order < 0 ? y : x;
    return K_ErrNone;
}

K_API int32_t K_ClipRatio(const K_Ratio* x, const K_Ratio* lo, const K_Ratio* hi, K_Ratio* out) {
    const K_Ratio value = *x, low = *lo, high = *hi;
    int32_t order = 0;
    if (const int32_t code = Compare(low, high, &order)) return code;
    if (order > 0) {
        return K::ReportLegacy(K::kSiteClipRatio, kLegacyInvalidRange,
                               K::MessageText(K::kMsgInvalidRationalRange));
    }
    int32_t code = Compare(value, low, &order);
    if (code == K_ErrNone && order <= 0) {
        *out = low;
        return K_ErrNone;
    }
    if (code == K_ErrNone) code = Compare(value, high, &order);
    if (code != K_ErrNone) {
        *out = kCleared;
        return code;
    }
    *out = order < 0 ? value : high;
    return K_ErrNone;
}

K_API int32_t K_ClipRatioToSpan(const K_Ratio* x, const K_Ratio* start, const K_Ratio* length,
                                K_Ratio* out) {
    return ClipToSpan(*x, *start, *length, out);
}

K_API int32_t K_ClipSpanToSpan(const K_Ratio* start, const K_Ratio* length,
                               const K_Ratio* spanStart, const K_Ratio* spanLength,
                               K_Ratio* outStart, K_Ratio* outLength) {
    const K_Ratio s = *start, l = *length, ss = *spanStart, sl = *spanLength;
    K_Ratio clippedStart, end, clippedEnd, clippedLength;
    int32_t code = ClipToSpan(s, ss, sl, &clippedStart);
    if (code == K_ErrNone) code = AddCore(&s, &l, false, &end, nullptr, K::kCtxRatioAddition);
    if (code == K_ErrNone) code = ClipToSpan(end, ss, sl, &clippedEnd);
    if (code == K_ErrNone) {
        code = AddCore(&clippedEnd, &clippedStart, true, &clippedLength, nullptr,
                       K::kCtxRatioSubtraction);
    }
    if (code != K_ErrNone) {
        *outStart = kCleared;
        *outLength = kCleared;
        return code;
    }
    *outStart = clippedStart;
    *outLength = clippedLength;
    return K_ErrNone;
}

K_API int32_t K_ConvRatio(const K_Ratio* a, uint32_t newDen, K_Ratio* out, unsigned char* exact,
                          unsigned char* overflow) {
    const K_Ratio r = *a;
    if (r.den == 0 || newDen == 0) {
        *out = kCleared;
        if (overflow != nullptr) *overflow = 0;
        return Kp_ReportErr(K::kSiteConvRatio, K_ErrZeroDenominator, K::kCtxConvertingDenominators);
    }
    if (exact != nullptr) *exact = 1;
    if (overflow != nullptr) *overflow = 0;
    if (r.den == newDen) {
        *out = r;
        return K_ErrNone;
    }
    const double v = static_cast<double>(newDen) / static_cast<double>(r.den) * r.num;
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) {
        *out = kCleared;
        if (exact != nullptr) *exact = 0;
        if (overflow == nullptr) {
            return Kp_ReportErr(K::kSiteConvRatio, K_ErrOverflow, K::kCtxConvertingDenominators);
        }
        *overflow = 1;
        return K_ErrNone;
    }
    const int32_t num = K_RoundDouble(v);
    *out = {num, newDen};
    // Exact in 64 bits: both products stay below 2^63 in magnitude, where doubles would round
    // a near miss into a match.
    if (exact != nullptr && int64_t{r.num} * int64_t{newDen} != int64_t{num} * int64_t{r.den}) {
        *exact = 0;
    }
    return K_ErrNone;
}

K_API int32_t K_ShortConvRatio(int32_t num, uint32_t oldDen, uint32_t newDen, int32_t* newNum,
                               unsigned char* overflow) {
    if (overflow != nullptr) *overflow = 0;
    if (oldDen == 0 || newDen == 0) {
        *newNum = 0;
        return Kp_ReportErr(K::kSiteShortConvRatio, K_ErrZeroDenominator,
                            K::kCtxConvertingDenominators);
    }
    if (oldDen == newDen) {
        *newNum = num;
        return K_ErrNone;
    }
    const double v = static_cast<double>(newDen) / static_cast<double>(oldDen) * num;
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) {
        *newNum = 0;
        if (overflow == nullptr) {
            return Kp_ReportErr(K::kSiteShortConvRatio, K_ErrOverflow,
                                K::kCtxConvertingDenominators);
        }
        *overflow = 1;
        return K_ErrNone;
    }
    *newNum = K_RoundDouble(v);
    return K_ErrNone;
}
