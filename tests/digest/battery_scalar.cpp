// Integer helpers, rounding, fixed point and ratios.
#include <cstdint>
#include <limits>

#include "sink.h"

namespace kdigest {
namespace {

std::vector<int32_t> integerPool(Sequence& s) {
    std::vector<int32_t> pool = {0,
                                 1,
                                 -1,
                                 2,
                                 -2,
                                 3,
                                 7,
                                 255,
                                 256,
                                 32767,
                                 -32768,
                                 65535,
                                 65536,
                                 0x40000000,
                                 -0x40000000,
                                 INT32_MAX,
                                 INT32_MIN,
                                 INT32_MAX - 1,
                                 INT32_MIN + 1};
    for (int i = 0; i < 24; ++i)
        pool.push_back(i % 3 == 0 ? s.integer(-1000, 1000) : static_cast<int32_t>(s.next()));
    return pool;
}

std::vector<K_Ratio> ratioPool(Sequence& s) {
    std::vector<K_Ratio> pool = {{0, 1},
                                 {1, 1},
                                 {-1, 1},
                                 {1, 0},
                                 {0, 0},
                                 {-1, 0},
                                 {1, 3},
                                 {-2, 3},
                                 {INT32_MAX, 1},
                                 {INT32_MIN, 1},
                                 {INT32_MIN, UINT32_MAX},
                                 {INT32_MAX, UINT32_MAX},
                                 {6, 4},
                                 {65536, 65536}};
    for (int i = 0; i < 10; ++i)
        pool.push_back({s.integer(-100000, 100000), static_cast<uint32_t>(s.integer(0, 100000))});
    return pool;
}

void integers(Sink& out, const std::vector<int32_t>& ints) {
    for (int32_t a : ints) {
        const auto u = static_cast<uint32_t>(a);
        out.put(K_IsTopTwoBitsSame(a)), out.put(K_LeadingZeros(u)), out.put(K_TrailingZeros(u));
        out.put(K_BitsUsed(a)), out.put(K_RoundDownToPowerOf2(u)), out.put(K_RoundUpToPowerOf2(u));
        for (int32_t b : ints) {
            const auto v = static_cast<uint32_t>(b);
            out.put(K_AddWouldOverflow(a, b)), out.put(K_MulWouldOverflow(a, b));
            out.put(K_UMulWouldOverflow(u, v)), out.put(K_RoundToNearestMult(a, b));
            uint32_t ug = 0xA5A5A5A5, ul = 0xA5A5A5A5;
            int32_t sg = 0x5A5A5A5A, sl = 0x5A5A5A5A;
            out.put(K_UnsignedGCD(u, v, &ug)), out.put(ug);
            out.put(K_SignedGCD(a, b, &sg)), out.put(sg);
            out.put(K_UnsignedLCM(u, v, &ul)), out.put(ul);
            out.put(K_SignedLCM(a, b, &sl)), out.put(sl);
            out.put(K_FixMul(a, b)), out.put(K_FixDiv(a, b));
            out.put(K_Fix24Mul(a, b)), out.put(K_Fix24Ratio(a, b));
        }
    }
    out.putHostRecords();
}

void rounding(Sink& out, const std::vector<double>& doubles) {
    for (double x : doubles) {
        out.put(K_RoundDouble(x)), out.put(K_RoundDouble64(x)), out.put(K_RoundDoubleSafe(x));
        K_Ratio r{0x5A5A5A5A, 0xA5A5A5A5};
        unsigned char overflow = 0xA5;
        out.put(K_FpLong2Ratio(x, &r, &overflow)), out.put(r), out.put(overflow);
        for (double y :
             {1.0, -3.0, 0.5, 0.0, -0.0, 1e-300, 1e300, std::numeric_limits<double>::infinity(),
              std::numeric_limits<double>::quiet_NaN(), x})
            out.put(K_fmod(x, y));
    }
    out.putHostRecords();
}

void ratios(Sink& out, const std::vector<K_Ratio>& ratios) {
    using Binary = int32_t (*)(const K_Ratio*, const K_Ratio*, K_Ratio*, unsigned char*);
    for (const K_Ratio& a : ratios) {
        K_Ratio r{7, 7};
        unsigned char flag = 0xA5;
        out.put(K_RecipRatio(&a, &r, &flag)), out.put(r), out.put(flag);
        out.put(K_ReduceRatio(&a, &r, &flag)), out.put(r), out.put(flag);
        for (uint32_t den : {0u, 1u, 3u, 65536u, UINT32_MAX}) {
            unsigned char exact = 0xA5, overflow = 0xA5;
            out.put(K_ConvRatio(&a, den, &r, &exact, &overflow)), out.put(r), out.put(exact);
            out.put(overflow);
            int32_t num = 0x5A5A5A5A;
            out.put(K_ShortConvRatio(a.num, a.den, den, &num, &overflow)), out.put(num);
            out.put(overflow);
        }
        for (const K_Ratio& b : ratios) {
            for (Binary op :
                 {Binary{K_AddRatio}, Binary{K_SubRatio}, Binary{K_MulRatio}, Binary{K_DivRatio}}) {
                out.put(op(&a, &b, &r, &flag)), out.put(r), out.put(flag);
                K_Ratio aliased = a;  // the result over an operand
                out.put(op(&aliased, &b, &aliased, &flag)), out.put(aliased);
            }
            int32_t order = 0x5A5A5A5A;
            out.put(K_CompareRatio(&a, &b, &order)), out.put(order);
            out.put(K_MinRatio(&a, &b, &r)), out.put(r);
            out.put(K_MaxRatio(&a, &b, &r)), out.put(r);
        }
        out.putHostRecords();
    }
    // Clipping against a few spans.
    const K_Ratio spans[][2] = {{{0, 1}, {10, 1}},
                                {{-5, 2}, {5, 2}},
                                {{1, 3}, {0, 1}},
                                {{0, 1}, {-1, 1}},
                                {{INT32_MIN, 1}, {INT32_MAX, 1}}};
    for (const K_Ratio& x : ratios) {
        for (const auto& span : spans) {
            K_Ratio r{7, 7}, length{7, 7};
            out.put(K_ClipRatio(&x, &span[0], &span[1], &r)), out.put(r);
            out.put(K_ClipRatioToSpan(&x, &span[0], &span[1], &r)), out.put(r);
            out.put(K_ClipSpanToSpan(&x, &span[1], &span[0], &span[1], &r, &length)), out.put(r);
            out.put(length);
        }
    }
    out.putHostRecords();
}

}  // namespace

void scalarBattery(Family& family) {
    Sequence s(0x5CA1A8);
    integers(family.exact, integerPool(s));
    rounding(family.exact, doublePool(s, 64));
    ratios(family.exact, ratioPool(s));
}

}  // namespace kdigest
