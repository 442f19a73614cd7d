// Points, vectors and rectangles through matrices, one at a time and in arrays long enough for
// the wide forms and their tails; screen projection.

#include "sink.h"

namespace kdigest {
namespace {

constexpr int kCounts[] = {0, 1, 3, 4, 5, 8, 13, 37};

struct Points {
    std::vector<K_Point> shorts;
    std::vector<K_FixedPoint> fixed;
    std::vector<K_Vector2d> p2;
    std::vector<K_Vector3d> p3;
    std::vector<K_Vector4d> p4;
};

Points points(Sequence& s, const std::vector<double>& d) {
    Points p;
    for (int i = 0; i < 37; ++i) {
        const double x = d[(3 * i) % d.size()], y = d[(3 * i + 1) % d.size()];
        const double z = i % 4 == 0 ? d[(3 * i + 2) % d.size()] : s.uniform(-100, 100);
        p.shorts.push_back({static_cast<int16_t>(s.next()), static_cast<int16_t>(s.next())});
        p.fixed.push_back({static_cast<K_Fixed>(s.next()), s.integer(-0x1000000, 0x1000000)});
        p.p2.push_back({x, y});
        p.p3.push_back({x, y, z});
        p.p4.push_back({x, y, z, i % 5 == 0 ? 0.0 : s.uniform(-2, 2)});
    }
    return p;
}

template <class T, class F>
void mapArrays(Sink& out, const std::vector<T>& source, F&& map) {
    for (int count : kCounts) {
        std::vector<T> work(source.begin(), source.begin() + count);
        out.put(map(count, work.data())), out.put(work);
    }
}

template <class T, class F>
void mapEach(Sink& out, const std::vector<T>& source, F&& map) {
    for (const T& point : source) {
        T work = point;
        out.put(caught([&] { map(&work); })), out.put(work);
    }
}

void flat(Sink& out, const K_Matrix3& m3, const K_Matrix4& m4, const Points& p) {
    mapArrays(out, p.shorts, [&](int n, K_Point* a) { return K_TransformPoints(&m3, n, a); });
    mapArrays(out, p.fixed,
              [&](int n, K_FixedPoint* a) { return K_TransformFixPoints(&m3, n, a); });
    mapArrays(out, p.p2, [&](int n, K_Vector2d* a) { return K_TransformFloatPoints(&m3, n, a); });
    mapArrays(out, p.p3, [&](int n, K_Vector3d* a) { return K_TransformVector3(&m3, n, a); });
    mapArrays(out, p.p3, [&](int n, K_Vector3d* a) { return K_Transform3DFloatPoints(&m4, n, a); });
    mapArrays(out, p.p4, [&](int n, K_Vector4d* a) { return K_TransformVector4(&m4, n, a); });
    mapArrays(out, p.p4,
              [&](int n, K_Vector4d* a) { return K_TransformVector4NoDivide(&m4, n, a); });
    mapArrays(out, p.shorts, [&](int n, K_Point* a) { return K_3DTransform2DPoints(&m4, n, a); });
}

void rects(Sink& out, const K_Matrix3& m, const Points& p) {
    for (size_t i = 0; i + 1 < p.shorts.size(); i += 3) {
        const K_Point a = p.shorts[i], b = p.shorts[i + 1];
        K_Rect r{a.v, a.h, b.v, b.h};
        K_Vector2d corners[4] = {};
        unsigned char rotated = 0xA5;
        out.put(K_TransformRect(&m, &r, corners, &rotated)), out.put(r), out.put(rotated);
        for (const auto& c : corners)
            out.put(c);
        K_FixedRect f{p.fixed[i].x, p.fixed[i].y, p.fixed[i + 1].x, p.fixed[i + 1].y};
        K_FixedPoint fixedCorners[4] = {};
        out.put(K_TransformFixRect(&m, &f, fixedCorners, &rotated)), out.put(f), out.put(rotated);
        for (const auto& c : fixedCorners)
            out.put(c);
        K_FloatRect d{p.p2[i].x, p.p2[i].y, p.p2[i + 1].x, p.p2[i + 1].y};
        out.put(K_TransformFloatRect(&m, &d, corners, &rotated)), out.put(d), out.put(rotated);
        for (const auto& c : corners)
            out.put(c);
        const K_LRect l{p.fixed[i].x >> 8, p.fixed[i].y >> 8, p.fixed[i + 1].x >> 8,
                        p.fixed[i + 1].y >> 8};
        K_LRect bounds{7, 7, 7, 7};
        out.put(caught([&] { bounds = K_TransformBounds(m, l); })), out.put(bounds);
        // The class forms.
        r = {a.v, a.h, b.v, b.h};
        out.put(caught([&] { m.TransformRect(&r, corners, &rotated); })), out.put(r);
        out.put(rotated);
        f = {p.fixed[i].x, p.fixed[i].y, p.fixed[i + 1].x, p.fixed[i + 1].y};
        out.put(caught([&] { m.TransformRect(&f, fixedCorners, &rotated); })), out.put(f);
        out.put(rotated);
    }
}

void classMaps(Sink& out, const K_Matrix3& m3, const K_Matrix4& m4, const Points& p) {
    mapEach(out, p.p2, [&](K_Vector2d* v) { m3.TransformPoint(v); });
    mapEach(out, p.p3, [&](K_Vector3d* v) { m3.TransformPoint(v); });
    mapEach(out, p.p2, [&](K_Vector2d* v) { m3.TransformPointAndDivide(v); });
    mapEach(out, p.p3, [&](K_Vector3d* v) { m3.TransformPointAndDivide(v); });
    mapEach(out, p.p3, [&](K_Vector3d* v) { m3.TransformPointAndDivideFast(v); });
    mapEach(out, p.p3, [&](K_Vector3d* v) { m4.TransformPoint(v); });
    mapEach(out, p.p4, [&](K_Vector4d* v) { m4.TransformPoint(v); });
    mapEach(out, p.p3, [&](K_Vector3d* v) { m4.TransformPointAndDivide(v); });
    mapEach(out, p.p4, [&](K_Vector4d* v) { m4.TransformPointAndDivide(v); });
    mapEach(out, p.p4, [&](K_Vector4d* v) { m4.TransformPointAndDivideFast(v); });
    const auto arrays = [&](auto& source, auto&& map) {
        mapArrays(out, source, [&](int n, auto* a) { return caught([&] { map(n, a); }); });
    };
    arrays(p.fixed, [&](int n, K_FixedPoint* a) { m3.TransformPoints(n, a); });
    arrays(p.shorts, [&](int n, K_Point* a) { m3.TransformPoints(n, a); });
    arrays(p.p2, [&](int n, K_Vector2d* a) { m3.TransformPoints(n, a); });
    arrays(p.p3, [&](int n, K_Vector3d* a) { m3.TransformPoints(n, a); });
    arrays(p.p2, [&](int n, K_Vector2d* a) { m3.TransformPointsAndDivide(n, a); });
    arrays(p.p3, [&](int n, K_Vector3d* a) { m3.TransformPointsAndDivide(n, a); });
    arrays(p.p3, [&](int n, K_Vector3d* a) { m3.TransformPointsAndDivideFast(n, a); });
    arrays(p.p3, [&](int n, K_Vector3d* a) { m4.TransformPoints(n, a); });
    arrays(p.p4, [&](int n, K_Vector4d* a) { m4.TransformPoints(n, a); });
    arrays(p.p3, [&](int n, K_Vector3d* a) { m4.TransformPointsAndDivide(n, a); });
    arrays(p.p4, [&](int n, K_Vector4d* a) { m4.TransformPointsAndDivide(n, a); });
    arrays(p.p4, [&](int n, K_Vector4d* a) { m4.TransformPointsAndDivideFast(n, a); });
}

void screen(Sink& out, const K_Matrix3& m3, const K_Matrix4& m4, const K_Matrix4& other,
            const Points& p) {
    const K_Matrix3 second{{{2, 0, 0}, {0, 2, 0}, {5, 5, 1}}};
    for (size_t i = 0; i < p.p2.size(); ++i) {
        bool seen = false;
        K_Vector2d a = p.p2[i];
        out.put(caught([&] { seen = K_TransformPoint2DtoScreen(m3, second, &a); }));
        out.put(seen), out.put(a);
        K_Vector3d b = p.p3[i];
        out.put(caught([&] { seen = K_TransformPoint3DtoScreen(m4, other, m3, &b); }));
        out.put(seen), out.put(b);
        a = p.p2[i];
        out.put(caught([&] { seen = K_TransformPoint3DtoScreen(m4, other, m3, &a); }));
        out.put(seen), out.put(a);
    }
}

}  // namespace

void transformBattery(Family& family) {
    Sequence s(0x7247);
    const auto pool3 = matrix3Pool(s);
    const auto pool4 = matrix4Pool(s);
    const Points p = points(s, doublePool(s, 40));
    for (size_t i = 0; i < pool3.size(); ++i) {
        const K_Matrix3& m3 = pool3[i];
        const K_Matrix4& m4 = pool4[i % pool4.size()];
        flat(family.exact, m3, m4, p);
        rects(family.exact, m3, p);
        classMaps(family.exact, m3, m4, p);
        screen(family.exact, m3, m4, pool4[(i + 3) % pool4.size()], p);
        family.exact.putHostRecords();
    }
}

}  // namespace kdigest
