/*
 * Runs one set of rectangle rules over four records: the 16-bit K_Rect, stored top, left, bottom,
 * right, with points stored v, h; the 32-bit K_LRect and raw 16.16 K_FixedRect, stored left, top,
 * right, bottom; and the double K_FloatRect, which has only intersection. A traits struct per
 * width gives the typed suites common names for the record, its point, a builder and each flat
 * function, and Box<W> lets every case table list edges as left, top, right, bottom. Integer
 * results are expected to wrap in the field width, and several tests compare outputs that alias
 * their inputs with outputs written to a separate record.
 */
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>

#include "K/rect.h"
#include "support.h"

namespace {

// Each width as the tests see it: the record, its point, and its flat functions. Rectangles are
// built here field by field, independently of the setters under test.
struct W16 {
    using Rect = K_Rect;
    using Point = K_Point;
    using Value = int16_t;
    // box takes edges as left, top, right, bottom and reorders them into K_Rect's top, left,
    // bottom, right fields; pt likewise puts (h, v) into the point's v, h order.
    static Rect box(Value l, Value t, Value r, Value b) { return Rect{t, l, b, r}; }
    static Point pt(Value h, Value v) { return Point{v, h}; }
    // The library's flat functions are held as constants, so typed tests call W::set and the rest
    // whatever the width.
    static constexpr auto set = K_SetRect;
    static constexpr auto copy = K_CopyRect;
    static constexpr auto equal = K_EqualRect;
    static constexpr auto empty = K_EmptyRect;
    static constexpr auto offset = K_OffsetRect;
    static constexpr auto inset = K_InsetRect;
    static constexpr auto center = K_CenterRect;
    static constexpr auto sect = K_SectRect;
    static constexpr auto unite = K_UnionRect;
    static constexpr auto compare = K_RectCompare;
    static constexpr auto setPt = K_SetPt;
    static constexpr auto copyPt = K_CopyPt;
    static constexpr auto equalPt = K_EqualPt;
    static constexpr auto ptIn = K_PtInRect;
    static constexpr auto pt2Rect = K_Pt2Rect;
    // Each returns a reference to half of the rectangle itself, so writes through it change r.
    static Point& topLeft(Rect& r) { return K_TopLeft(r); }
    static Point& bottomRight(Rect& r) { return K_BottomRight(r); }
};

// The other widths keep (left, top) and (right, bottom) in the order of their points' (x, y), so
// a host can hand their halves to the point functions too.
template <class Rect, class Point>
struct Halves {
    // These offsets place left and top where a point's first coordinate and y lie, and right and
    // bottom one point further on, which is what lets the casts below view each half as a point.
    static_assert(offsetof(Rect, left) == 0 && offsetof(Rect, top) == offsetof(Point, y) &&
                  offsetof(Rect, right) == sizeof(Point) && sizeof(Rect) == 2 * sizeof(Point));
    static Point& topLeft(Rect& r) { return *reinterpret_cast<Point*>(&r.left); }
    static Point& bottomRight(Rect& r) { return *reinterpret_cast<Point*>(&r.right); }
};

struct W32 : Halves<K_LRect, K_LPoint> {
    using Rect = K_LRect;
    using Point = K_LPoint;
    using Value = int32_t;
    // K_LRect already stores left, top, right, bottom, so box passes the edges straight through.
    static Rect box(Value l, Value t, Value r, Value b) { return Rect{l, t, r, b}; }
    static Point pt(Value h, Value v) { return Point{h, v}; }
    static constexpr auto set = K_SetLRect;
    static constexpr auto copy = K_CopyLRect;
    static constexpr auto equal = K_EqualLRect;
    static constexpr auto empty = K_EmptyLRect;
    static constexpr auto offset = K_OffsetLRect;
    static constexpr auto inset = K_InsetLRect;
    static constexpr auto center = K_CenterLRect;
    static constexpr auto sect = K_SectLRect;
    static constexpr auto unite = K_UnionLRect;
    static constexpr auto compare = K_LRectCompare;
    static constexpr auto setPt = K_SetLPt;
    static constexpr auto copyPt = K_CopyLPt;
    static constexpr auto equalPt = K_EqualLPt;
    static constexpr auto ptIn = K_LPtInRect;
    static constexpr auto pt2Rect = K_LPt2Rect;
};

// Raw 16.16 values: the rules see the integers.
struct WFixed : Halves<K_FixedRect, K_FixedPoint> {
    using Rect = K_FixedRect;
    using Point = K_FixedPoint;
    using Value = K_Fixed;
    // Edges are raw integers, so {0, 0, 10, 10} is ten units of 1/65536 wide and the integer
    // expectations apply unchanged.
    static Rect box(Value l, Value t, Value r, Value b) { return Rect{l, t, r, b}; }
    static Point pt(Value h, Value v) { return Point{h, v}; }
    static constexpr auto set = K_SetFixedRect;
    static constexpr auto copy = K_CopyFixedRect;
    static constexpr auto equal = K_EqualFixedRect;
    static constexpr auto empty = K_EmptyFixedRect;
    static constexpr auto offset = K_OffsetFixedRect;
    static constexpr auto inset = K_InsetFixedRect;
    static constexpr auto center = K_CenterFixedRect;
    static constexpr auto sect = K_SectFixedRect;
    static constexpr auto unite = K_UnionFixedRect;
    static constexpr auto compare = K_FixedRectCompare;
    static constexpr auto setPt = K_SetFixedPt;
    static constexpr auto copyPt = K_CopyFixedPt;
    static constexpr auto equalPt = K_EqualFixedPt;
    static constexpr auto ptIn = K_FixedPtInRect;
    static constexpr auto pt2Rect = K_FixedPt2Rect;
};

// Only intersection exists in double.
struct WFloat {
    using Rect = K_FloatRect;
    using Value = double;
    // WFloat has no point type and no other functions, so it can only join AllRects, whose tests
    // use just box and sect.
    static Rect box(Value l, Value t, Value r, Value b) { return Rect{l, t, r, b}; }
    static constexpr auto sect = K_SectFloatRect;
};

// Edges as left, top, right, bottom.
template <class Rect>
std::string show(const Rect& r) {
    std::ostringstream text;
    // Unary plus promotes each edge to at least int before streaming, so the values print as
    // numbers.
    text << "(" << +r.left << ", " << +r.top << ", " << +r.right << ", " << +r.bottom << ")";
    return text.str();
}

// Edges in the order left, top, right, bottom, whatever the record's field order.
template <class W>
struct Box {
    // Case tables list edges in this order, and rect() hands them to W::box, which places them in
    // the record's own field order.
    typename W::Value l, t, r, b;
    typename W::Rect rect() const { return W::box(l, t, r, b); }
};

// Compares bytes, so for doubles +0.0 and −0.0 differ; the message prints both rectangles as left,
// top, right, bottom.
#define EXPECT_RECT(expected, actual) \
    EXPECT_TRUE(ktest::sameBytes(expected, actual)) << show(expected) << " vs " << show(actual)

// IntegerRects runs each test on the three integer widths; AllRects adds the double record.
template <class W>
class IntegerRects : public ::testing::Test {};
using IntegerWidths = ::testing::Types<W16, W32, WFixed>;
TYPED_TEST_SUITE(IntegerRects, IntegerWidths);

template <class W>
class AllRects : public ::testing::Test {};
using AllWidths = ::testing::Types<W16, W32, WFixed, WFloat>;
TYPED_TEST_SUITE(AllRects, AllWidths);

// For the integer types used here, min() is the most negative value, so kMin and kMax bound the
// whole signed range.
template <class V>
constexpr V kMax = std::numeric_limits<V>::max();
template <class V>
constexpr V kMin = std::numeric_limits<V>::min();

// ---------------------------------------------------------------------------------------------
// Rules shared by every integer width.

TYPED_TEST(IntegerRects, SettersTakeLeftTopRightBottomAndCopiesAreExact) {
    using W = TypeParam;
    typename W::Rect r, copy;
    // copy is filled with 0x5A first, so a match shows every byte was written; set takes left,
    // top, right, bottom for every width, and the point setter takes h, then v.
    std::memset(&copy, 0x5A, sizeof copy);
    EXPECT_EQ(W::set(&r, 1, 2, 3, 4), 0);
    EXPECT_RECT(W::box(1, 2, 3, 4), r);
    EXPECT_EQ(W::copy(&r, &copy), 0);
    EXPECT_RECT(r, copy);

    typename W::Point p, q;
    std::memset(&q, 0x5A, sizeof q);
    EXPECT_EQ(W::setPt(&p, 7, -8), 0);
    EXPECT_TRUE(ktest::sameBytes(W::pt(7, -8), p));
    EXPECT_EQ(W::copyPt(&p, &q), 0);
    EXPECT_TRUE(ktest::sameBytes(p, q));
}

TYPED_TEST(IntegerRects, PointsAreEqualOnlyWhenBothCoordinatesMatch) {
    using W = TypeParam;
    // Both coordinates must match, and the swapped pair shows that h is never compared with v.
    const struct {
        typename W::Value h1, v1, h2, v2;
        bool equal;
    } cases[] = {
        {1, 2, 1, 2, true},
        {1, 2, 2, 1, false},  // swapped coordinates
        {1, 2, 1, 3, false},
        {kMin<typename W::Value>, -1, kMin<typename W::Value>, -1, true},
    };
    for (const auto& c : cases) {
        const auto a = W::pt(c.h1, c.v1), b = W::pt(c.h2, c.v2);
        EXPECT_EQ(W::equalPt(&a, &b), c.equal) << c.h1 << "," << c.v1 << " " << c.h2 << "," << c.v2;
    }
}

TYPED_TEST(IntegerRects, EmptinessComparesSignedEdges) {
    using W = TypeParam;
    using V = typename W::Value;
    // A rectangle is empty when right ≤ left or bottom ≤ top as signed values, so a zero size
    // counts as empty and the extreme rows decide by sign, not by a wrapped width.
    const struct {
        Box<W> r;
        bool empty;
    } cases[] = {
        {{0, 0, 1, 1}, false},
        {{0, 0, 0, 1}, true},  // zero width
        {{0, 0, 1, 0}, true},  // zero height
        {{5, 0, 4, 1}, true},  // inverted
        {{0, 5, 1, 4}, true},
        {{kMin<V>, kMin<V>, kMax<V>, kMax<V>}, false},  // the whole range, width wraps
        {{kMax<V>, 0, kMin<V>, 1}, true},               // would be wide as unsigned values
        {{-3, -3, -1, -1}, false},
    };
    for (const auto& c : cases) {
        const auto r = c.r.rect();
        EXPECT_EQ(W::empty(&r), c.empty) << show(r);
    }
}

TYPED_TEST(IntegerRects, EqualRectanglesMatchFieldsOrAreBothEmpty) {
    using W = TypeParam;
    // Rectangles are equal when all four edges match or when both are empty, whatever their edges;
    // each pair is checked in both orders.
    const struct {
        Box<W> a, b;
        bool equal;
    } cases[] = {
        {{0, 0, 10, 10}, {0, 0, 10, 10}, true},
        {{0, 0, 10, 10}, {0, 0, 10, 11}, false},
        {{0, 0, 10, 10}, {1, 0, 10, 10}, false},
        {{5, 5, 5, 9}, {20, 1, -3, 0}, true},  // two different empty rectangles
        {{5, 5, 5, 9}, {0, 0, 10, 10}, false},
    };
    for (const auto& c : cases) {
        const auto a = c.a.rect(), b = c.b.rect();
        EXPECT_EQ(W::equal(&a, &b), c.equal) << show(a) << " " << show(b);
        EXPECT_EQ(W::equal(&b, &a), c.equal) << show(b) << " " << show(a);
    }
}

TYPED_TEST(IntegerRects, OffsetAndInsetWrapInTheFieldWidth) {
    using W = TypeParam;
    using V = typename W::Value;
    const V M = kMax<V>, N = kMin<V>;
    // Offset adds dh to left and right and dv to top and bottom; inset adds them to left and top
    // and subtracts them from right and bottom, wrapping in the field width: insetting {max, min,
    // max, min} by (1, −1) gives left max + 1 = min, top min − 1 = max, right max − 1 and bottom
    // min + 1.
    const struct {
        Box<W> r;
        V dh, dv;
        Box<W> offset, inset;
    } cases[] = {
        {{0, 0, 10, 20}, 3, -4, {3, -4, 13, 16}, {3, -4, 7, 24}},
        {{0, 0, 10, 20}, -2, 0, {-2, 0, 8, 20}, {-2, 0, 12, 20}},  // negative inset grows
        {{0, 0, 10, 10}, 6, 6, {6, 6, 16, 16}, {6, 6, 4, 4}},      // inverted, not repaired
        {{M, N, M, N}, 1, -1, {N, M, N, M}, {N, M, V(M - 1), V(N + 1)}},
        {{N, 0, M, 0}, N, N, {0, N, -1, N}, {0, N, -1, N}},  // 0 - N wraps to N
    };
    for (const auto& c : cases) {
        auto moved = c.r.rect(), shrunk = c.r.rect();
        EXPECT_EQ(W::offset(&moved, c.dh, c.dv), 0);
        EXPECT_EQ(W::inset(&shrunk, c.dh, c.dv), 0);
        EXPECT_RECT(c.offset.rect(), moved);
        EXPECT_RECT(c.inset.rect(), shrunk);
    }
}

TYPED_TEST(IntegerRects, CenteringKeepsTheSizeAndTruncatesTheHalfTowardZero) {
    using W = TypeParam;
    using V = typename W::Value;
    const V M = kMax<V>, N = kMin<V>;
    // The inner rectangle keeps its size and its left becomes outer.left + (outer width − inner
    // width) / 2, with C++ division truncating toward zero, and likewise vertically. In the third
    // case (10 − 5) / 2 = 2 puts the left at 102, and (60 − 1) / 2 = 29 puts the top at 229.
    const struct {
        Box<W> outer, inner, centred;
    } cases[] = {
        {{0, 0, 11, 11}, {0, 0, 4, 4}, {3, 3, 7, 7}},
        {{0, 0, 1, 1}, {0, 0, 4, 4}, {-1, -1, 3, 3}},  // larger inner sticks out
        {{100, 200, 110, 260}, {-7, 9, -2, 10}, {102, 229, 107, 230}},
        {{0, 0, 1, 0}, {0, 0, 4, 0}, {-1, 0, 3, 0}},        // -3 / 2 is -1, not -2
        {{10, 10, 0, 0}, {0, 0, 2, 2}, {4, 4, 6, 6}},       // inverted outer: (-10 - 2) / 2 = -6
        {{M, 0, M, 0}, {0, 0, 2, 0}, {V(M - 1), 0, N, 0}},  // the right edge wraps
    };
    for (const auto& c : cases) {
        const auto outer = c.outer.rect();
        auto inner = c.inner.rect();
        EXPECT_EQ(W::center(&outer, &inner), 0);
        EXPECT_RECT(c.centred.rect(), inner) << " in " << show(outer);
        // Centering a rectangle on itself through one pointer must leave it unchanged.
        auto same = outer;
        EXPECT_EQ(W::center(&same, &same), 0);
        EXPECT_RECT(outer, same);
    }
}

TYPED_TEST(IntegerRects, UnionIgnoresEmptyInputs) {
    using W = TypeParam;
    using V = typename W::Value;
    const V M = kMax<V>, N = kMin<V>;
    // Union takes the smaller left and top and the larger right and bottom, skipping an empty
    // input; with both empty, out gets a. out is prefilled so every field must be written.
    const struct {
        Box<W> a, b, united;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 8}, {0, 0, 20, 10}},
        {{0, 0, 10, 10}, {5, 5, 5, 9}, {0, 0, 10, 10}},  // empty b ignored
        {{5, 5, 5, 9}, {0, 0, 10, 10}, {0, 0, 10, 10}},  // empty a ignored
        {{5, 5, 5, 9}, {7, 7, 1, 1}, {5, 5, 5, 9}},      // both empty: a
        {{N, 0, 0, 1}, {0, 0, M, 1}, {N, 0, M, 1}},
        {{-4, -4, -2, -2}, {2, 2, 4, 4}, {-4, -4, 4, 4}},
    };
    for (const auto& c : cases) {
        const auto a = c.a.rect(), b = c.b.rect();
        typename W::Rect out;
        std::memset(&out, 0x5A, sizeof out);
        EXPECT_EQ(W::unite(&a, &b, &out), 0);
        EXPECT_RECT(c.united.rect(), out) << " from " << show(a) << " " << show(b);
    }
}

// Differential: writing over an input gives what a separate output gets, except that with two
// empty inputs an out that is b stays b.
TYPED_TEST(IntegerRects, UnionIntoAnInputEqualsUnionIntoAFreshRecord) {
    using W = TypeParam;
    // Two non-empty and two empty rectangles, so each pairing of empty and non-empty inputs is
    // tried in both roles.
    const Box<W> boxes[] = {{0, 0, 10, 10}, {5, 5, 20, 8}, {5, 5, 5, 9}, {7, 7, 1, 1}};
    for (const auto& ba : boxes) {
        for (const auto& bb : boxes) {
            const auto a = ba.rect(), b = bb.rect();
            typename W::Rect fresh, intoA = a, intoB = b;
            W::unite(&a, &b, &fresh);
            W::unite(&intoA, &b, &intoA);
            W::unite(&a, &intoB, &intoB);
            EXPECT_RECT(fresh, intoA);
            const bool bothEmpty = W::empty(&a) && W::empty(&b);
            EXPECT_RECT(bothEmpty ? b : fresh, intoB) << show(a) << " " << show(b);
        }
    }
}

TYPED_TEST(IntegerRects, CompareOperations) {
    using W = TypeParam;
    using V = typename W::Value;
    const V M = kMax<V>, N = kMin<V>;
    // Expected answers of ops 1 to 8 in order.
    const struct {
        Box<W> a, b;
        bool ops[8];
    } cases[] = {
        {{0, 0, 10, 10}, {2, 2, 5, 5}, {true, true, false, false, true, true, true, true}},
        {{2, 2, 5, 5}, {0, 0, 10, 10}, {false, false, true, true, false, false, true, true}},
        {{0, 0, 10, 10}, {0, 0, 10, 10}, {false, true, false, true, false, true, true, true}},
        // Shared edge: contained but not strictly.
        {{0, 0, 10, 10}, {0, 2, 5, 8}, {true, true, false, false, false, true, true, true}},
        // Touching edges meet but do not overlap.
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {false, true, false, true, false, false, false, true}},
        // Touching corners only.
        {{0, 0, 10, 10}, {10, 10, 20, 20}, {false, true, false, true, false, false, false, true}},
        // A gap of one; a is wider but not taller.
        {{0, 0, 10, 10}, {11, 0, 20, 10}, {false, true, false, false, false, false, false, false}},
        // Wider but lower.
        {{0, 0, 20, 5}, {0, 0, 10, 10}, {false, false, false, false, false, false, true, true}},
        // The whole range has width -1 (wrapped): narrower than a unit square.
        {{N, N, M, M}, {0, 0, 1, 1}, {false, false, true, true, true, true, true, true}},
        // An empty b inside a is still contained; it overlaps nothing.
        {{0, 0, 10, 10}, {5, 5, 5, 5}, {true, true, false, false, true, true, false, true}},
    };
    for (const auto& c : cases) {
        const auto a = c.a.rect(), b = c.b.rect();
        // op counts from 1, so op − 1 picks its column from the expected row.
        for (int16_t op = 1; op <= 8; ++op) {
            EXPECT_EQ(W::compare(op, &a, &b), c.ops[op - 1])
                << "op " << op << " " << show(a) << " " << show(b);
        }
        // Codes outside 1 to 8, including −1, 9 and the int16 extremes, must answer false for
        // every pair; op 0 is tested on its own below.
        for (const int16_t op : {int16_t{-1}, int16_t{9}, kMin<int16_t>, kMax<int16_t>})
            EXPECT_FALSE(W::compare(op, &a, &b)) << "op " << op;
    }
}

TYPED_TEST(IntegerRects, OpZeroMatchesOnTheTopLeftCorner) {
    using W = TypeParam;
    // cornerOnly shares only the top-left corner with a, while otherCorner differs from a in top
    // alone.
    const auto a = W::box(1, 2, 3, 4), same = W::box(1, 2, 3, 4), cornerOnly = W::box(1, 2, 9, 9),
               otherCorner = W::box(1, 3, 3, 4);
    EXPECT_TRUE(W::compare(K_RectCompareSame, &a, &same));
    EXPECT_FALSE(W::compare(K_RectCompareSame, &a, &otherCorner));
    // The one real difference between the widths.
    const bool allFields = std::is_same_v<W, W16>;
    // W16 compares all four edges for op 0, so cornerOnly fails there, while the 32-bit widths
    // accept it on the matching top-left corner.
    EXPECT_EQ(W::compare(K_RectCompareSame, &a, &cornerOnly), !allFields);
}

TYPED_TEST(IntegerRects, PointsInsideIncludeTopLeftButNotRightOrBottomEdges) {
    using W = TypeParam;
    using V = typename W::Value;
    const V M = kMax<V>, N = kMin<V>;
    // A point is inside when left ≤ h < right and top ≤ v < bottom, so an inverted rectangle holds
    // no point and the full range excludes h = max, which equals its right edge.
    const struct {
        Box<W> r;
        V h, v;
        bool inside;
    } cases[] = {
        {{0, 0, 10, 10}, 0, 0, true},    {{0, 0, 10, 10}, 9, 9, true},
        {{0, 0, 10, 10}, 10, 10, false}, {{0, 0, 10, 10}, 10, 5, false},
        {{0, 0, 10, 10}, 5, 10, false},  {{0, 0, 10, 10}, -1, 5, false},
        {{0, 0, 10, 10}, 5, -1, false},  {{10, 10, 0, 0}, 5, 5, false},  // inverted holds nothing
        {{N, N, M, M}, N, N, true},      {{N, N, M, M}, M, 0, false},
    };
    for (const auto& c : cases) {
        const auto r = c.r.rect();
        const auto p = W::pt(c.h, c.v);
        EXPECT_EQ(W::ptIn(&p, &r), c.inside) << c.h << "," << c.v << " in " << show(r);
    }
}

TYPED_TEST(IntegerRects, TwoCornersSpanARectangleWhicheverComesFirst) {
    using W = TypeParam;
    using V = typename W::Value;
    const V M = kMax<V>, N = kMin<V>;
    // Each result takes the smaller h and v as left and top and the larger as right and bottom, so
    // both argument orders agree and equal corners give a zero-size rectangle.
    const struct {
        V h1, v1, h2, v2;
        Box<W> r;
    } cases[] = {
        {1, 2, 3, 4, {1, 2, 3, 4}},
        {3, 2, 1, 4, {1, 2, 3, 4}},
        {5, 5, 5, 5, {5, 5, 5, 5}},
        {M, N, N, M, {N, N, M, M}},
    };
    for (const auto& c : cases) {
        const auto a = W::pt(c.h1, c.v1), b = W::pt(c.h2, c.v2);
        typename W::Rect ab, ba;
        EXPECT_EQ(W::pt2Rect(&a, &b, &ab), 0);
        EXPECT_EQ(W::pt2Rect(&b, &a, &ba), 0);
        EXPECT_RECT(c.r.rect(), ab);
        EXPECT_RECT(c.r.rect(), ba);
    }
}

// A host hands a rectangle's own halves back in: every output that is, or overlaps, an input gets
// what a separate output gets. Fresh answers come from copies of the inputs.
TYPED_TEST(IntegerRects, OutputsOverlappingTheirInputsGetTheAnswerOfASeparateOutput) {
    using W = TypeParam;
    using V = typename W::Value;
    const V M = kMax<V>, N = kMin<V>;
    // An inverted rectangle, an ordinary one, one spanning the whole width with an inverted
    // height, and a zero-size one.
    const Box<W> boxes[] = {{9, 5, 2, 1}, {0, 0, 10, 10}, {N, 7, M, -7}, {3, 3, 3, 3}};
    using Half = typename W::Point& (*)(typename W::Rect&);
    const Half halves[] = {W::topLeft, W::bottomRight};
    for (const auto& br : boxes) {
        for (const auto& bs : boxes) {
            const auto r0 = br.rect(), s0 = bs.rect();
            // Two corners into the rectangle that holds one or both of them.
            for (const Half ha : halves) {
                for (const Half hb : halves) {
                    // a comes from r or from the second rectangle s, b always from r, and r is
                    // also the output, so the output overlaps one or both corners being read; fr
                    // and fs are untouched copies that give the fresh answer.
                    for (const bool aFromS : {false, true}) {
                        auto r = r0, s = s0, fr = r0, fs = s0;
                        const auto a = ha(aFromS ? fs : fr), b = hb(fr);
                        typename W::Rect fresh;
                        W::pt2Rect(&a, &b, &fresh);
                        // The pointers go straight into r and s, so pt2Rect must read both corners
                        // before it writes r.
                        EXPECT_EQ(W::pt2Rect(&ha(aFromS ? s : r), &hb(r), &r), 0);
                        EXPECT_RECT(fresh, r) << " from " << show(r0) << " " << show(s0);
                    }
                }
            }
            // A corner copied onto the other corner, or onto itself.
            for (const Half from : halves) {
                for (const Half to : halves) {
                    // expected is r with one corner copied over the other by plain assignment;
                    // copying a half onto itself must change nothing.
                    auto r = r0, expected = r0;
                    const auto corner = from(expected);
                    to(expected) = corner;
                    EXPECT_EQ(W::copyPt(&from(r), &to(r)), 0);
                    EXPECT_RECT(expected, r);
                }
            }
            auto r = r0;
            EXPECT_EQ(W::copy(&r, &r), 0);
            EXPECT_RECT(r0, r);
            // The point passed is r's own top-left half, and the answer must match testing the
            // same point against the untouched r0.
            EXPECT_EQ(W::ptIn(&W::topLeft(r), &r), W::ptIn(&W::topLeft(r), &r0));
        }
    }
}

TEST(Corners, Pt2RectFromARectanglesOwnCornersKeepsBothCorners) {
    // The corners are (v 5, h 9) and (v 1, h 2), so spanning them gives top 1, left 2, bottom 5,
    // right 9, which needs both corners read before r is overwritten.
    K_Rect r{5, 9, 1, 2};  // top, left, bottom, right
    EXPECT_EQ(K_Pt2Rect(&K_TopLeft(r), &K_BottomRight(r), &r), 0);
    EXPECT_TRUE(ktest::sameBytes(K_Rect{1, 2, 5, 9}, r)) << show(r);
}

TEST(Corners, AddPtAndAngleIntoTheRectanglesOwnFields) {
    const K_Rect r0{5, 9, 1, 2};
    K_Rect r = r0;
    // The top-left (v 5, h 9) is added into the bottom-right half (v 1, h 2), giving bottom 6 and
    // right 11 while top and left stay.
    EXPECT_EQ(K_AddPt(K_TopLeft(r), &K_BottomRight(r)), 0);
    EXPECT_TRUE(ktest::sameBytes(K_Rect{5, 9, 6, 11}, r)) << show(r);

    // The angle is written into each of r's own fields in turn, including those of the point
    // passed in; the answer must equal fresh, computed for the untouched r0.
    for (int16_t K_Rect::*field : {&K_Rect::top, &K_Rect::left, &K_Rect::bottom, &K_Rect::right}) {
        int16_t fresh = 0;
        K_PtToAngle(&r0, K_BottomRight(r0), &fresh);
        r = r0;
        EXPECT_EQ(K_PtToAngle(&r, K_BottomRight(r), &(r.*field)), 0);
        EXPECT_EQ(r.*field, fresh);
    }
}

// A conversion whose output shares bytes with its input, at every aligned offset where the two
// overlap, writes what it writes into a separate record.
template <class Src, class Dst>
void ExpectOverlappingConversionsMatch(int32_t (*convert)(const Src*, Dst*), const Src& src,
                                       const char* name) {
    // fresh is the answer written into a separate record, prefilled with 0x5A.
    Dst fresh;
    std::memset(&fresh, 0x5A, sizeof fresh);
    const int32_t code = convert(&src, &fresh);
    // src sits at byte sizeof(Dst) of a buffer with room for a Dst on each side, and dst steps by
    // the larger alignment through every offset at which it overlaps src. For LRect to Rect, a
    // 16-byte source and an 8-byte destination, at runs 4, 8, …, 20.
    constexpr int kAlign = static_cast<int>(std::max(alignof(Src), alignof(Dst)));
    constexpr int kSrcAt = static_cast<int>(sizeof(Dst));
    for (int at = kSrcAt - static_cast<int>(sizeof(Dst)) + kAlign;
         at < kSrcAt + static_cast<int>(sizeof(Src)); at += kAlign) {
        alignas(16) unsigned char buffer[sizeof(Src) + 2 * sizeof(Dst)];
        std::memset(buffer, 0x5A, sizeof buffer);
        std::memcpy(buffer + kSrcAt, &src, sizeof src);
        Dst* dst = reinterpret_cast<Dst*>(buffer + at);
        Dst expected;
        // On success the expected bytes are the fresh answer; on failure they are dst's bytes
        // before the call, so a refused conversion must leave even its overlapping output
        // unchanged.
        std::memcpy(&expected, code == 0 ? static_cast<void*>(&fresh) : dst, sizeof expected);
        EXPECT_EQ(convert(reinterpret_cast<const Src*>(buffer + kSrcAt), dst), code) << name;
        EXPECT_EQ(std::memcmp(dst, &expected, sizeof expected), 0) << name << " at " << at;
    }
}

TEST(Conversions, OutputsOverlappingTheInputGetTheAnswerOfASeparateOutput) {
    // In 16.16 the edges are −1.5, 2.5, 32767.5 and 0.25, so each edge has a fraction to round.
    const K_FixedRect fixed{-0x18000, 0x28000, 0x7FFF8000, 0x4000};
    ExpectOverlappingConversionsMatch(K_FixedRect2LRect, fixed, "FixedRect2LRect");
    ExpectOverlappingConversionsMatch(K_FixedRect2LRectIn, fixed, "FixedRect2LRectIn");
    ExpectOverlappingConversionsMatch(K_FixedRect2LRectOut, fixed, "FixedRect2LRectOut");
    ExpectOverlappingConversionsMatch(K_FixedRect2Rect, fixed, "FixedRect2Rect");
    ExpectOverlappingConversionsMatch(K_FixedRect2RectIn, fixed, "FixedRect2RectIn");
    ExpectOverlappingConversionsMatch(K_FixedRect2RectOut, fixed, "FixedRect2RectOut");
    ExpectOverlappingConversionsMatch(K_Rect2FixedRect, K_Rect{1, -2, 3, 4}, "Rect2FixedRect");
    ExpectOverlappingConversionsMatch(K_LRect2FixedRect, K_LRect{1, -2, 3, 4}, "LRect2FixedRect");
    ExpectOverlappingConversionsMatch(K_LRect2Rect, K_LRect{1, -2, 3, 4}, "LRect2Rect");
    // 40000 does not fit 16 bits, so this call takes the refusal path.
    ExpectOverlappingConversionsMatch(K_LRect2Rect, K_LRect{0, 0, 40000, 0}, "LRect2Rect refused");
}

// ---------------------------------------------------------------------------------------------
// Intersection, in every width including double.

TYPED_TEST(AllRects, IntersectionNeedsPositiveArea) {
    using W = TypeParam;
    // The expected output whenever the rectangles do not overlap: sect clears out to all zeros.
    const Box<W> zero{0, 0, 0, 0};
    // sect returns whether the overlap has positive area, writes the overlap or zeros into out,
    // and also accepts a null out; touching edges, an empty b and an inverted a all count as no
    // overlap.
    const struct {
        Box<W> a, b;
        bool overlaps;
        Box<W> out;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 2, 20, 8}, true, {5, 2, 10, 8}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, false, zero},  // touching edges
        {{0, 0, 10, 10}, {0, 10, 10, 20}, false, zero},
        {{0, 0, 10, 10}, {2, 2, 3, 3}, true, {2, 2, 3, 3}},
        {{0, 0, 10, 10}, {5, 5, 5, 9}, false, zero},    // empty b inside a
        {{10, 10, 0, 0}, {0, 0, 10, 10}, false, zero},  // inverted a over b
        {{-5, -5, 1, 1}, {-2, -8, 3, 0}, true, {-2, -5, 1, 0}},
    };
    for (const auto& c : cases) {
        const auto a = c.a.rect(), b = c.b.rect();
        typename W::Rect out;
        std::memset(&out, 0x5A, sizeof out);
        EXPECT_EQ(W::sect(&a, &b, &out), c.overlaps) << show(a) << " " << show(b);
        EXPECT_RECT(c.out.rect(), out);
        EXPECT_EQ(W::sect(&b, &a, nullptr), c.overlaps);

        // Writing over either input gives the same record.
        auto intoA = a, intoB = b;
        // Writing the result into either input must give the same bytes as the separate out.
        EXPECT_EQ(W::sect(&intoA, &b, &intoA), c.overlaps);
        EXPECT_EQ(W::sect(&a, &intoB, &intoB), c.overlaps);
        EXPECT_RECT(out, intoA);
        EXPECT_RECT(out, intoB);
    }
}

TYPED_TEST(IntegerRects, IntersectionAtTheEndsOfTheRange) {
    using W = TypeParam;
    using V = typename W::Value;
    const V M = kMax<V>, N = kMin<V>;
    // corner spans max − 1 to max and min to min + 1, so intersecting it with the full range must
    // return it exactly, with no edge wrapping.
    const auto all = W::box(N, N, M, M), corner = W::box(M - 1, N, M, N + 1),
               unit = W::box(0, 0, 1, 1);
    typename W::Rect out;
    EXPECT_TRUE(W::sect(&all, &corner, &out));
    EXPECT_RECT(corner, out);
    EXPECT_TRUE(W::sect(&all, &unit, &out));
    EXPECT_RECT(unit, out);
    EXPECT_TRUE(W::compare(K_RectCompareOverlaps, &all, &unit));
}

// ---------------------------------------------------------------------------------------------
// Width-specific rules.

TEST(RectLayout, SettersStoreEachRecordsOwnFieldOrder) {
    K_Rect r;
    K_LRect lr;
    K_FixedRect fr;
    K_WHRect wh;
    K_Point p;
    K_SetRect(&r, 1, 2, 3, 4);
    K_SetLRect(&lr, 1, 2, 3, 4);
    K_SetFixedRect(&fr, 1, 2, 3, 4);
    K_SetWHRect(&wh, 1, 2, 3, 4);
    K_SetPt(&p, 1, 2);
    // K_Rect stores top, left, bottom, right, so (1, 2, 3, 4) lands as {2, 1, 4, 3}; K_SetPt takes
    // h 1 and v 2 and stores v first; K_WHRect and the 32-bit records store the arguments as
    // given.
    const int16_t rect16[] = {2, 1, 4, 3}, wh16[] = {1, 2, 3, 4}, point16[] = {2, 1};
    const int32_t rect32[] = {1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(&r, rect16, sizeof r), 0);
    EXPECT_EQ(std::memcmp(&wh, wh16, sizeof wh), 0);
    EXPECT_EQ(std::memcmp(&p, point16, sizeof p), 0);
    EXPECT_EQ(std::memcmp(&lr, rect32, sizeof lr), 0);
    EXPECT_EQ(std::memcmp(&fr, rect32, sizeof fr), 0);
}

TEST(WHRect, EqualMeansEveryValueWithoutAnEmptinessRule) {
    const struct {
        K_WHRect a, b;
        bool equal;
    } cases[] = {
        {{1, 2, 3, 4}, {1, 2, 3, 4}, true},
        {{0, 0, 0, 0}, {5, 5, 5, 5}, false},  // both would be empty as rectangles
        {{1, 2, 3, 4}, {1, 2, 3, 5}, false},
        {{1, 2, 3, 4}, {2, 1, 3, 4}, false},
    };
    for (const auto& c : cases) {
        // Unlike K_EqualRect, two degenerate values compare unequal unless every value matches;
        // K_CopyWHRect copies all four exactly.
        EXPECT_EQ(K_EqualWHRect(&c.a, &c.b), c.equal);
        K_WHRect copy{9, 9, 9, 9};
        EXPECT_EQ(K_CopyWHRect(&c.a, &copy), 0);
        EXPECT_TRUE(ktest::sameBytes(c.a, copy));
    }
}

TEST(FloatRect, NaNEdgesOverlapNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const K_FloatRect unit{0, 0, 1, 1};
    const K_FloatRect withNaN[] = {
        {nan, 0, 1, 1}, {0, nan, 1, 1}, {0, 0, nan, 1}, {0, 0, 1, nan}, {nan, nan, nan, nan}};
    // With a NaN in any edge the answer is false in both orders and out is cleared to +0.0 in all
    // four fields; infinite edges, by contrast, intersect normally, and the whole plane meets the
    // unit square in the unit square.
    for (const auto& r : withNaN) {
        K_FloatRect out{7, 7, 7, 7};
        EXPECT_FALSE(K_SectFloatRect(&r, &unit, &out)) << show(r);
        EXPECT_TRUE(ktest::sameBytes(K_FloatRect{0, 0, 0, 0}, out)) << show(out);
        EXPECT_FALSE(K_SectFloatRect(&unit, &r, nullptr)) << show(r);
    }
    const K_FloatRect everything{-inf, -inf, inf, inf};
    K_FloatRect out;
    EXPECT_TRUE(K_SectFloatRect(&everything, &unit, &out));
    EXPECT_TRUE(ktest::sameBytes(unit, out));
}

// For 16-bit records the difference of the two widths is exact; the 32-bit records wrap it.
TEST(Center, DifferenceOfWidthsIsExactIn16BitsAndWrapsIn32) {
    // Widths are right − left: 32767 and −32768. In 16 bits the difference 65535 halves to 32767,
    // so inner moves to left 32767 and right 32767 − 32768 = −1; in 32 bits INT32_MAX − INT32_MIN
    // wraps to −1, which halves to 0, so linner keeps left 0 and right INT32_MIN.
    K_Rect outer{0, 0, 0, 32767}, inner{0, 0, 0, -32768};  // widths 32767 and -32768
    K_CenterRect(&outer, &inner);
    EXPECT_TRUE(ktest::sameBytes(K_Rect{0, 32767, 0, -1}, inner)) << show(inner);

    K_LRect louter{0, 0, INT32_MAX, 0}, linner{0, 0, INT32_MIN, 0};
    K_CenterLRect(&louter, &linner);
    EXPECT_TRUE(ktest::sameBytes(K_LRect{0, 0, INT32_MIN, 0}, linner)) << show(linner);
}

TEST(Corners, ReferencesAreTheHalvesOfTheRectangle) {
    K_Rect r{10, 20, 30, 40};  // top, left, bottom, right
    // The references alias the rectangle: their addresses are those of top and bottom, and writes
    // through them land in left and bottom.
    EXPECT_EQ(&K_TopLeft(r), static_cast<void*>(&r.top));
    EXPECT_EQ(&K_BottomRight(r), static_cast<void*>(&r.bottom));
    EXPECT_EQ(K_TopLeft(r).v, 10);
    EXPECT_EQ(K_TopLeft(r).h, 20);
    EXPECT_EQ(K_BottomRight(r).v, 30);
    EXPECT_EQ(K_BottomRight(r).h, 40);

    K_TopLeft(r).h = -5;
    K_BottomRight(r).v = 99;
    EXPECT_EQ(r.left, -5);
    EXPECT_EQ(r.bottom, 99);

    // The const overloads return the same addresses as the mutable ones.
    const K_Rect& constant = r;
    EXPECT_EQ(&K_TopLeft(constant), &K_TopLeft(r));
    EXPECT_EQ(&K_BottomRight(constant), &K_BottomRight(r));
}

TEST(Points, AddAndDeltaWrapIn16Bits) {
    // K_AddPt adds each coordinate in 16 bits with wrap, so v 32767 + 1 gives −32768. K_DeltaPoint
    // packs a − b with the vertical difference in the high 16 bits and the horizontal in the low,
    // each wrapped: {v 5, h 0} − {v 0, h 1} gives v 5, h −1, hence 0x0005FFFF.
    const struct {
        K_Point a, b;  // v, h
        K_Point sum;
        uint32_t delta;
    } cases[] = {
        {{5, 0}, {0, 1}, {5, 1}, 0x0005FFFFu},
        {{0, 0}, {0, 0}, {0, 0}, 0},
        {{32767, -32768}, {1, -1}, {-32768, 32767}, 0x7FFE8001u},
        {{-32768, 32767}, {1, -1}, {-32767, 32766}, 0x7FFF8000u},
        {{32767, 0}, {-1, 0}, {32766, 0}, 0x80000000u},  // the difference 32768 sets the sign
        {{-1, -1}, {1, 1}, {0, 0}, 0xFFFEFFFEu},
    };
    for (const auto& c : cases) {
        K_Point dst = c.b;
        EXPECT_EQ(K_AddPt(c.a, &dst), 0);
        EXPECT_TRUE(ktest::sameBytes(c.sum, dst)) << dst.v << "," << dst.h;
        EXPECT_EQ(static_cast<uint32_t>(K_DeltaPoint(c.a, c.b)), c.delta);
    }
}

TEST(Angle, WholeDegreesClockwiseFromUpWithTheFourDigitConstants) {
    const K_Rect box{0, 0, 10, 10};  // top, left, bottom, right
    // The angle is in whole degrees clockwise from straight up about the centre of r, with up
    // reported as 360 rather than 0; the centre itself gives 90, and an inverted rectangle still
    // has a centre, here (v 10, h 5).
    const struct {
        K_Rect r;
        K_Point pt;  // v, h
        int16_t angle;
    } cases[] = {
        {box, {0, 5}, 360},  // straight up
        {box, {5, 10}, 90},
        {box, {10, 5}, 180},
        {box, {5, 0}, 270},  // level with the centre: +0, not -0, goes into atan2
        {box, {5, -20000}, 270},
        {box, {5, 5}, 90},  // the centre itself
        {box, {0, 10}, 45},
        // 3.1416 for pi leaves these just under the exact 135 and 225 degrees.
        {box, {10, 10}, 134},
        {box, {10, 0}, 224},
        {box, {0, 0}, 315},
        {{-32768, -32768, 32767, 32767}, {-32768, 32767}, 45},
        {{-32768, -32768, 32767, 32767}, {0, -32768}, 269},  // centre at -0.5, point below it
        {{20, 10, 0, 0}, {10, 5}, 90},                       // inverted: only the centre matters
    };
    for (const auto& c : cases) {
        int16_t angle = -1;
        EXPECT_EQ(K_PtToAngle(&c.r, c.pt, &angle), 0);
        EXPECT_EQ(angle, c.angle) << "v " << c.pt.v << " h " << c.pt.h << " around " << show(c.r);
    }
}

// ---------------------------------------------------------------------------------------------
// Conversions.

TEST(Conversions, FixedToIntegerRoundsEachEdgeItsOwnWay) {
    // The expected values are what rounding gives when half (0x8000), or 0xFFFF to round up, is
    // added in 32 bits before an arithmetic shift by 16: 0x7FFF8000 plus half reaches 0x80000000
    // and wraps to −32768, and 0x7FFF0001 plus 0xFFFF wraps the same way.
    const int32_t top32 = 0x7FFF8000, ceilWraps = 0x7FFF0001;
    // Expected edges left, top, right, bottom for nearest, In and Out.
    const struct {
        K_FixedRect src;
        int32_t nearest[4], in[4], out[4];
    } cases[] = {
        {{0x8000, 0x8000, 0x28000, 0x28000}, {1, 1, 3, 3}, {1, 1, 2, 2}, {0, 0, 3, 3}},
        {{0x10000, -0x10000, 0x20000, 0}, {1, -1, 2, 0}, {1, -1, 2, 0}, {1, -1, 2, 0}},
        // -1.5 and -0.25: nearest halves up, In rounds left/top up, right/bottom down.
        {{-0x18000, -0x4000, -0x18000, -0x4000}, {-1, 0, -1, 0}, {-1, 0, -2, -1}, {-2, -1, -1, 0}},
        // The additions wrap at the top of the range.
        {{top32, ceilWraps, top32 - 1, 0x7FFF0000},
         {-32768, 32767, 32767, 32767},
         {-32768, -32768, 32767, 32767},
         {32767, 32767, -32768, 32767}},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
         {-32768, -32768, -32768, -32768},
         {-32768, -32768, 32767, 32767},
         {-32768, -32768, -32768, -32768}},
    };
    for (const auto& c : cases) {
        K_LRect l;
        K_Rect s;
        // check runs the 32-bit and 16-bit converters for one mode; the 16-bit expectation is the
        // same four values reordered to top, left, bottom, right.
        const auto check = [&](auto convert32, auto convert16, const int32_t(&e)[4]) {
            EXPECT_EQ(convert32(&c.src, &l), 0);
            EXPECT_TRUE(ktest::sameBytes(K_LRect{e[0], e[1], e[2], e[3]}, l)) << show(l);
            EXPECT_EQ(convert16(&c.src, &s), 0);
            const K_Rect s16{static_cast<int16_t>(e[1]), static_cast<int16_t>(e[0]),
                             static_cast<int16_t>(e[3]), static_cast<int16_t>(e[2])};
            EXPECT_TRUE(ktest::sameBytes(s16, s)) << show(s);
        };
        check(K_FixedRect2LRect, K_FixedRect2Rect, c.nearest);
        check(K_FixedRect2LRectIn, K_FixedRect2RectIn, c.in);
        check(K_FixedRect2LRectOut, K_FixedRect2RectOut, c.out);
    }
}

TEST(Conversions, IntegerToFixedShiftsAndWrapsOutside16Bits) {
    const struct {
        K_LRect src;
        K_FixedRect fixed;
    } cases[] = {
        {{1, -1, 32767, -32768}, {0x10000, -0x10000, 0x7FFF0000, INT32_MIN}},
        {{32768, -32769, 65536, 0x12345}, {INT32_MIN, 0x7FFF0000, 0, 0x23450000}},
    };
    // Each edge is shifted left by 16 within 32 bits, so higher bits fall off: 32768 becomes
    // INT32_MIN, −32769 becomes 0x7FFF0000, 65536 becomes 0, and 0x12345 keeps only 0x2345.
    for (const auto& c : cases) {
        K_FixedRect f;
        EXPECT_EQ(K_LRect2FixedRect(&c.src, &f), 0);
        EXPECT_TRUE(ktest::sameBytes(c.fixed, f)) << show(f);
    }
    // With top −32768, left 32767, bottom 1 and right −1, the fixed rectangle is left 0x7FFF0000,
    // top INT32_MIN, right −0x10000 and bottom 0x10000.
    const K_Rect r{-32768, 32767, 1, -1};  // top, left, bottom, right
    K_FixedRect f;
    EXPECT_EQ(K_Rect2FixedRect(&r, &f), 0);
    EXPECT_TRUE(ktest::sameBytes(K_FixedRect{0x7FFF0000, INT32_MIN, -0x10000, 0x10000}, f));
}

TEST(Conversions, LongToShortKeepsLowBitsOrRefusesWithTen) {
    const K_Rect untouched{11, 22, 33, 44};
    const struct {
        K_LRect src;
        int32_t result;
        K_Rect out;  // top, left, bottom, right
    } cases[] = {
        {{1, 2, 3, 4}, 0, {2, 1, 4, 3}},
        {{-32768, -32768, 32767, 32767}, 0, {-32768, -32768, 32767, 32767}},
        {{0, 0, 40000, 10}, 10, untouched},
        {{0, 0, 10, 32768}, 10, untouched},
        {{-32769, 0, 10, 10}, 10, untouched},
        {{0, -32769, 10, 10}, 10, untouched},
        // Only one bound per edge is tested; the others keep their low 16 bits.
        {{40000, 40000, -40000, -40000}, 0, {-25536, -25536, 25536, 25536}},
        {{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}, 0, {-1, -1, 0, 0}},
    };
    // An edge beyond its bound makes K_LRect2Rect return 10 and leave out as it was; accepted
    // edges keep their low 16 bits, so 40000 stores as 40000 − 65536 = −25536.
    for (const auto& c : cases) {
        K_Rect out = untouched;
        EXPECT_EQ(K_LRect2Rect(&c.src, &out), c.result) << show(c.src);
        EXPECT_TRUE(ktest::sameBytes(c.out, out)) << show(out);
    }
}

// Rounding In never leaves the fixed rectangle and Out never falls inside it; both differ from
// the exact edges by less than one.
TEST(Conversions, InsideAndAroundBracketTheFixedRectangle) {
    std::mt19937 rng(7);
    // Edges stay within ±0x7FFE0000, so the checks, which add or subtract 65536 in 32 bits, cannot
    // overflow; the int64 products turn each integer edge back into 16.16.
    std::uniform_int_distribution<int32_t> edge(-0x7FFE0000, 0x7FFE0000);
    for (int n = 0; n < 10000; ++n) {
        const K_FixedRect f{edge(rng), edge(rng), edge(rng), edge(rng)};
        K_LRect in, out;
        K_FixedRect2LRectIn(&f, &in);
        K_FixedRect2LRectOut(&f, &out);
        const int64_t inL = int64_t{in.left} * 65536, inR = int64_t{in.right} * 65536;
        const int64_t outL = int64_t{out.left} * 65536, outR = int64_t{out.right} * 65536;
        // For example a left edge of 0x18000, 1.5, must give In 2 and Out 1, so the exact edge
        // lies between 0x10000 and 0x20000.
        EXPECT_TRUE(f.left <= inL && inL < f.left + 65536) << f.left;
        EXPECT_TRUE(f.right - 65536 < inR && inR <= f.right) << f.right;
        EXPECT_TRUE(f.left - 65536 < outL && outL <= f.left) << f.left;
        EXPECT_TRUE(f.right <= outR && outR < f.right + 65536) << f.right;
    }
}

}  // namespace
