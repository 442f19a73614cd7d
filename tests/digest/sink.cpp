#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "JRNLTest.h"
#include "WTest.h"
#include "frame/bit_cast.h"
#include "sink.h"

namespace kdigest {

void Sink::put(double value) {
    items_.push_back(
        {Kind::Double, std::isnan(value) ? 0x7FF8000000000000u : K::BitCast<uint64_t>(value)});
}

void Sink::put(float value) {
    items_.push_back({Kind::Float, std::isnan(value) ? 0x7FC00000u : K::BitCast<uint32_t>(value)});
}

// Eight bytes to an item, the length first.
void Sink::put(const std::string& text) {
    put(text.size());
    for (size_t i = 0; i < text.size(); i += 8) {
        uint64_t chunk = 0;
        std::memcpy(&chunk, text.data() + i, std::min<size_t>(8, text.size() - i));
        items_.push_back({Kind::Text, chunk});
    }
}

void Sink::put(const K_Matrix3& m) {
    for (const auto& row : m.m)
        for (double e : row)
            put(e);
}

void Sink::put(const K_Matrix4& m) {
    for (const auto& row : m.m)
        for (double e : row)
            put(e);
}

void Sink::put(const K_Matrix4Decomp& d) {
    for (double v : {d.translationX, d.translationY, d.translationZ, d.scaleX, d.scaleY, d.scaleZ,
                     d.shearXY, d.shearXZ, d.shearYZ, d.rotationX, d.rotationY, d.rotationZ})
        put(v);
}

void Sink::putHostRecords() {
    const auto reports = WTest_Reports();
    put(reports.size());
    for (const auto& r : reports) {
        put(r.reporter), put(r.reportNumber), put(r.level), put(r.legacyCode), put(r.hasText);
        put(r.text);
    }
    const auto entries = JRNLTest_Entries();
    put(entries.size());
    for (const auto& e : entries) {
        put(e.number), put(e.module), put(e.event), put(e.text);
    }
    WTest_ClearReports();
    JRNLTest_Clear();
}

uint64_t Sequence::next() {
    state_ += 0x9E3779B97F4A7C15u;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

double Sequence::uniform(double lo, double hi) {
    const double unit = static_cast<double>(next() >> 11) * 0x1p-53;
    return lo + (hi - lo) * unit;
}

double Sequence::anyBits() {
    return K::BitCast<double>(next());
}

int32_t Sequence::integer(int32_t lo, int32_t hi) {
    const uint64_t span = static_cast<uint64_t>(int64_t{hi} - lo) + 1;
    return static_cast<int32_t>(lo + static_cast<int64_t>(next() % span));
}

const std::vector<double>& awkwardDoubles() {
    using limits = std::numeric_limits<double>;
    static const std::vector<double> values = {0.0,
                                               -0.0,
                                               1.0,
                                               -1.0,
                                               0.5,
                                               -2.5,
                                               3.0,
                                               0.1,
                                               1.0 / 3.0,
                                               -7.25,
                                               1e-12,
                                               -1e-12,
                                               1.0000000000001e-12,
                                               9.999999999999e-13,  // the zero band's edges
                                               limits::denorm_min(),
                                               -limits::denorm_min(),
                                               limits::min(),
                                               -limits::min(),
                                               1e-300,
                                               1e12,
                                               -1e12,
                                               1e300,
                                               -1e300,
                                               limits::max(),
                                               -limits::max(),
                                               limits::infinity(),
                                               -limits::infinity(),
                                               limits::quiet_NaN(),
                                               -limits::quiet_NaN(),
                                               32767.0,
                                               -32768.0,
                                               32767.5,
                                               -32768.5,
                                               65535.5,
                                               2147483647.0,
                                               -2147483648.0,
                                               2147483647.5,
                                               -2147483648.5,
                                               0x1p52 + 0.5,
                                               0x1p53 + 2,
                                               0.49999999999999994,
                                               90.0,
                                               180.0,
                                               270.0,
                                               360.0,
                                               3.141592653589793,
                                               1.5707963267948966,
                                               -1.5707963267948966};
    return values;
}

std::vector<double> doublePool(Sequence& sequence, int count) {
    std::vector<double> pool = awkwardDoubles();
    for (int i = 0; i < count; ++i)
        pool.push_back(i % 2 == 0 ? sequence.uniform(-1000, 1000) : sequence.anyBits());
    return pool;
}

namespace {

K_Matrix3 randomMatrix3(Sequence& s, bool perspective) {
    K_Matrix3 m{};
    for (auto& row : m.m)
        for (double& e : row)
            e = s.uniform(-4, 4);
    if (!perspective) m.m[0][2] = 0, m.m[1][2] = 0, m.m[2][2] = 1;
    return m;
}

K_Matrix4 randomMatrix4(Sequence& s, bool perspective) {
    K_Matrix4 m{};
    for (auto& row : m.m)
        for (double& e : row)
            e = s.uniform(-4, 4);
    if (!perspective) m.m[0][3] = 0, m.m[1][3] = 0, m.m[2][3] = 0, m.m[3][3] = 1;
    return m;
}

}  // namespace

std::vector<K_Matrix3> matrix3Pool(Sequence& s) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<K_Matrix3> pool = {
        K_Matrix3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        K_Matrix3{},
        K_Matrix3{{{2, 0, 0}, {0, 3, 0}, {10, -20, 1}}},
        K_Matrix3{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
        K_Matrix3{{{1, 2, 0}, {2, 4, 0}, {5, 6, 1}}},            // singular
        K_Matrix3{{{1, 2, 0}, {1, 2 + 1e-13, 0}, {0, 0, 1}}},    // near singular
        K_Matrix3{{{1e-300, 0, 0}, {0, 1e-300, 0}, {0, 0, 1}}},  // tiny
        K_Matrix3{{{1e300, 0, 0}, {0, 1e300, 0}, {0, 0, 1}}},    // huge
        K_Matrix3{{{nan, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        K_Matrix3{{{1, 0, 0}, {0, inf, 0}, {0, 0, 1}}},
        K_Matrix3{{{1, 0, 0.001}, {0, 1, 0.002}, {3, 4, 1}}},  // perspective
        K_Matrix3{{{-0.0, 0, 0}, {0, -0.0, 0}, {0, 0, -0.0}}},
    };
    for (int i = 0; i < 8; ++i)
        pool.push_back(randomMatrix3(s, i % 2 == 1));
    return pool;
}

std::vector<K_Matrix4> matrix4Pool(Sequence& s) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<K_Matrix4> pool = {
        K_Matrix4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
        K_Matrix4{},
        K_Matrix4{{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {10, -20, 30, 1}}},
        K_Matrix4{{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
        K_Matrix4{{{1, 2, 3, 0}, {2, 4, 6, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},  // singular
        K_Matrix4{{{1, 2, 0, 0}, {1, 2 + 1e-13, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
        K_Matrix4{{{1e-300, 0, 0, 0}, {0, 1e-300, 0, 0}, {0, 0, 1e-300, 0}, {0, 0, 0, 1}}},
        K_Matrix4{{{1e300, 0, 0, 0}, {0, 1e300, 0, 0}, {0, 0, 1e300, 0}, {0, 0, 0, 1}}},
        K_Matrix4{{{nan, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
        K_Matrix4{{{1, 0, 0, 0}, {0, inf, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},
        K_Matrix4{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0.01}, {0, 0, 0, 1}}},  // perspective
        K_Matrix4{{{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},    // left-handed
        K_Matrix4{{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}}},    // gimbal
    };
    for (int i = 0; i < 8; ++i)
        pool.push_back(randomMatrix4(s, i % 2 == 1));
    return pool;
}

}  // namespace kdigest
