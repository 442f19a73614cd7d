// Many threads at once, each on its own records: the reentrant functions give every thread the
// answer they give one thread alone, and each report carries its own thread's text. The test
// command also runs this suite under ThreadSanitizer.
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "K/K.h"
#include "K/layerpoly.h"
#include "support.h"

namespace {

using ktest::HostTest;
using ktest::sameBytes;

// Must equal the number of entries in the reports test's table, which the static_assert there
// checks. Each thread index t also varies that thread's inputs.
constexpr int kThreads = 8;
constexpr int kRounds = 200;

// Runs work(thread index) on kThreads threads at once.
template <class Work>
void onManyThreads(Work work) {
    // Each thread receives its index t as work's argument.
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(work, t);
    for (auto& thread : threads)
        thread.join();
}

// job(t) returns a checksum of thread t's results: computed once alone, then `rounds` times on
// every thread at once, it must not change.
template <class Job>
void expectEachThreadsAnswerAlone(Job job, int rounds) {
    // The references are computed one after another on the calling thread before any worker
    // starts, so they are single-threaded answers.
    std::vector<uint64_t> expected(kThreads);
    for (int t = 0; t < kThreads; ++t)
        expected[t] = job(t);
    // One counter per thread, each written only by its own thread and read only after join, so the
    // counters need no lock.
    std::vector<int> mismatches(kThreads, 0);
    onManyThreads([&](int t) {
        for (int round = 0; round < rounds; ++round) {
            // Mismatches are counted rather than stopping the loop, and the per-thread totals are
            // checked after every thread has joined.
            if (job(t) != expected[t]) ++mismatches[t];
        }
    });
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

K_Matrix3 randomMatrix(std::mt19937_64& rng) {
    std::uniform_real_distribution<double> d(-4.0, 4.0);
    K_Matrix3 m;
    for (auto& row : m.m) {
        for (double& e : row)
            e = d(rng);
    }
    return m;
}

class Concurrency : public HostTest {};

TEST_F(Concurrency, MatrixWorkGivesEachThreadTheSingleThreadedAnswer) {
    K_SKIP_WITHOUT_THREADS();
    // Fixed seed, so each run builds the same inputs. The engine is used only here on the main
    // thread, never by the workers.
    std::mt19937_64 rng(42);
    std::vector<K_Matrix3> inputs(kThreads);
    std::vector<K_Matrix3> expected(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        inputs[t] = randomMatrix(rng);
        K_Matrix3 m = inputs[t];
        // Each thread rotates by its own angle, 10·t, about (1, 2). For example, thread 3 rotates
        // by 30.
        K_RotateMatrix(&m, 10.0 * t, 1.0, 2.0);
        K_InverseMatrixQuiet(&m, &m, nullptr);
        K_ConcatMatrix(&inputs[t], &m);
        expected[t] = m;
    }
    std::vector<int> mismatches(kThreads, 0);
    onManyThreads([&](int t) {
        for (int round = 0; round < kRounds; ++round) {
            // Each round starts again from a copy of inputs[t] and repeats the same three calls,
            // so every round should give the same bits as expected[t].
            K_Matrix3 m = inputs[t];
            K_RotateMatrix(&m, 10.0 * t, 1.0, 2.0);
            K_InverseMatrixQuiet(&m, &m, nullptr);
            K_ConcatMatrix(&inputs[t], &m);
            if (!sameBytes(m, expected[t])) ++mismatches[t];
        }
    });
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

TEST_F(Concurrency, ScalarRectAndTransformWorkGivesEachThreadTheSingleThreadedAnswer) {
    K_SKIP_WITHOUT_THREADS();
    // One mixed job per thread, on the thread's own records; its outcome is a checksum of every
    // result, computed once alone and then many times at once.
    auto job = [](int t) {
        uint64_t sum = 0;
        // Order-sensitive checksum that wraps modulo 2^64. Starting from 0, mix(1) then mix(2)
        // gives 1, then 1·1000003 + 2 = 1000005. Swapping the two calls gives a different sum.
        auto mix = [&sum](uint64_t v) { sum = sum * 1000003u + v; };
        // For t = 0, a is 1/3 and b is -5/11. Every thread gets different operands.
        K_Ratio a{t * 7 + 1, 3u + t}, b{-(t + 5), 11u}, out;
        unsigned char status = 2;
        K_AddRatio(&a, &b, &out, &status);
        // The numerator is cut to its 32 bits and the denominator is shifted above them, so both
        // fit in one 64-bit word.
        mix(static_cast<uint32_t>(out.num) ^ (uint64_t{out.den} << 32));
        K_DivRatio(&a, &b, &out, K_RatioApproximateStatus());
        mix(static_cast<uint32_t>(out.num) ^ (uint64_t{out.den} << 32));
        unsigned char overflow = 0;
        K_FpLong2Ratio(1.0 / (t + 3), &out, &overflow);
        mix(static_cast<uint32_t>(out.num) ^ (uint64_t{out.den} << 32));
        mix(static_cast<uint32_t>(K_FixMul(0x18000 * (t + 1), 0x28000)));
        mix(static_cast<uint32_t>(K_FixDiv(0x30000, 0x10000 + t)));

        // For t = 0, r1 is {0, 0, 100, 50} and r2 is {10, 10, 40, 90}.
        K_LRect r1{t, 2 * t, 100 + t, 50}, r2{10, 10, 40 + t, 90}, sect;
        mix(K_SectLRect(&r1, &r2, &sect) ? 1u : 0u);
        mix(static_cast<uint32_t>(sect.left ^ sect.top ^ sect.right ^ sect.bottom));

        K_Matrix3 m;
        K_SetIdentityMatrix(&m);
        K_RotateMatrix(&m, 15.0 * t, 3.0, 4.0);
        K_Vector2T<double> points[16];
        for (int i = 0; i < 16; ++i)
            points[i] = {i * 1.5, t - i * 0.25};
        K_TransformFloatPoints(&m, 16, points);
        for (const auto& p : points)
            mix(ktest::bits(p.x) ^ ktest::bits(p.y));
        K_Matrix4 m4, inverse;
        K_IdentityMatrix4(&m4);
        K_RotateMatrix4XYZ(0.1 * t, 0.2, 0.3, &m4);
        K_InverseMatrix4Quiet(&m4, &inverse, nullptr);
        for (const auto& row : inverse.m) {
            for (double e : row)
                mix(ktest::bits(e));
        }
        return sum;
    };
    expectEachThreadsAnswerAlone(job, kRounds);
}

TEST_F(Concurrency, GeometryAndDecompositionGiveEachThreadTheSingleThreadedAnswer) {
    K_SKIP_WITHOUT_THREADS();
    // Each thread its own random points: the hull (which allocates its working memory), point in
    // polygon of every point against the first twelve, segment clipping and both decompositions.
    auto job = [](int t) {
        // The engine is local to the job and seeded by t. Every call, alone or concurrent,
        // regenerates the same 64 points, and no engine is shared between threads.
        std::mt19937_64 rng(9000 + t);
        std::uniform_real_distribution<double> d(-50.0, 50.0);
        std::vector<K_Vector2d> points(64);
        for (auto& p : points)
            p = {d(rng), d(rng)};
        uint64_t sum = 0;
        auto mix = [&sum](uint64_t v) { sum = sum * 1000003u + v; };

        std::vector<K_Vector2d> hull;
        K_ComputeConvexHull(points.cbegin(), points.cend(), hull);
        for (const auto& p : hull)
            mix(ktest::bits(p.x) ^ ktest::bits(p.y));
        mix(K_IsConvex(hull.cbegin(), hull.cend()) ? 1u : 0u);

        for (const auto& p : points) {
            unsigned char inside = 2;
            // Tests each point against the polygon formed by the first twelve points, with
            // tolerance 0.5.
            K_IsFloatPointInConcavePoly(&p, points.data(), 12, 0.5, &inside);
            mix(inside);
        }

        const K_FloatRect rect{-20.0 + t, -10.0, 25.0, 30.0 - t};
        // Consecutive pairs (0,1), (2,3) … (62,63): 32 segments, each clipped in place.
        for (size_t i = 0; i + 1 < points.size(); i += 2) {
            double p0[2] = {points[i].x, points[i].y}, p1[2] = {points[i + 1].x, points[i + 1].y};
            unsigned char visible = 2;
            // Passes &rect.left as the rect's four doubles, which relies on left, top, right and
            // bottom being adjacent in that order.
            K_ClipLine2Rect(&rect.left, p0, p1, &visible);
            mix(visible ^ ktest::bits(p0[0]) ^ ktest::bits(p0[1]) ^ ktest::bits(p1[1]));
        }

        K_Matrix4 m;
        K_IdentityMatrix4(&m);
        K_RotateMatrix4XYZ(0.1 * t, 0.3, -0.2, &m);
        K_ScaleMatrix4(1.5, 0.5 + t, 2.0, &m);
        K_TranslateMatrix4(t, 2.0, -3.0, &m);
        for (auto decompose : {K_DecomposeMatrix4, K_DecomposeMatrix4ZYX}) {
            K_Matrix4Decomp parts;
            unsigned char failed = 0;
            decompose(&m, &parts, &failed);
            // Reads the doubles from translationX to rotationZ as one contiguous run.
            for (const double* f = &parts.translationX; f <= &parts.rotationZ; ++f)
                mix(ktest::bits(*f));
        }
        return sum;
    };
    // These jobs are heavier, so they run kRounds / 4 = 50 rounds.
    expectEachThreadsAnswerAlone(job, kRounds / 4);
}

TEST_F(Concurrency, ConstQueriesOnOneBuiltOutlineAgreeOnEveryThread) {
    K_SKIP_WITHOUT_THREADS();
    // One layer with a corner behind the near plane, built once; then every thread asks every
    // const question of it (and of a 2D layer) at points of its own.
    const K_Matrix4 zFromY{{{1, 0, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    const K_Matrix4 identity(true);
    K_TransformPoly3D poly3;
    K_TransformPoly2D poly2;
    const K_Vector2d corners[4] = {{0, 1}, {4, -1}, {4, 1}, {0, 3}};
    for (int32_t i = 0; i < 4; ++i) {
        poly3.SetLayerPoint(i, corners[i]);
        poly2.SetLayerPoint(i, corners[i]);
    }
    // Everything that mutates the outlines happens here on the main thread, before any worker
    // starts. The workers only call const queries on the shared objects.
    poly3.TransformPointsToEye(zFromY);
    poly3.TransformPointsToScreen(identity);
    poly3.InitPolyPoints();
    K_Matrix3 turn(true);
    turn.Rotate(30.0, 2.0, 1.0);
    poly2.TransformPoints(turn);
    // Stops the test if the outline was not clipped to five points, since the queries below assume
    // that outline.
    ASSERT_EQ(poly3.NumPolyPoints(), 5);

    // Captures poly3 and poly2 by reference, so every thread reads the same two objects.
    auto job = [&](int t) {
        uint64_t sum = 0;
        auto mix = [&sum](uint64_t v) { sum = sum * 1000003u + v; };
        for (int i = 0; i < 40; ++i) {
            const K_Vector2d p(-1.0 + 0.15 * i, -1.5 + 0.1 * (i + t));
            mix(poly3.IsPointInside(&p, 0.0) ? 1u : 0u);
            mix(poly3.IsPointInside(&p, 0.3) ? 1u : 0u);
            mix(ktest::bits(poly3.GetMinimumEdgeDistance(&p)));
            mix(poly2.IsPointInside(&p, 0.0) ? 1u : 0u);
            mix(ktest::bits(poly2.GetMinimumEdgeDistance(&p)));
        }
        mix(static_cast<uint64_t>(poly3.NumPolyPoints()));
        mix(poly3.IsVisible() ? 1u : 0u);
        for (int32_t k = 0; k < poly3.NumPolyPoints(); ++k) {
            K_Vector2d q;
            poly3.GetPolyPoint(k, &q);
            mix(ktest::bits(q.x) ^ ktest::bits(poly3.GetPolyPoints()[k].y));
        }
        for (int32_t i = 0; i < 4; ++i) {
            std::pair<K_Vector2d, K_Vector2d> edge;
            K_Vector2d q;
            // A failed lookup mixes a fixed value (1 or 2) instead of coordinates, so success and
            // failure still give different sums.
            mix(poly3.GetEdge(i, &edge) ? ktest::bits(edge.second.y) : 1u);
            mix(poly3.GetPoint(i, &q) ? ktest::bits(q.x) : 2u);
        }
        return sum;
    };
    expectEachThreadsAnswerAlone(job, kRounds / 4);
}

TEST_F(Concurrency, ReportsAreComposedInEachThreadsOwnBuffer) {
    K_SKIP_WITHOUT_THREADS();
    // Each thread reports a code whose text names it, through its own logging buffer.
    static const struct {
        int32_t code;
        int16_t context;
        const char* text;
    } kinds[] = {
        {K_ErrOverflow, 11, "overflow in ratio addition."},
        {K_ErrUnderflow, 22, "underflow in fix24 divide."},
        {K_ErrDivideByZero, 21, "divide by zero in fix24 multiply."},
        {K_ErrZeroDenominator, 14, "zero denominator converting ratio denominators."},
        {K_ErrCannotInvert, 0, "unable to invert matrix."},
        {K_ErrUnrequestedService, 18, "attempt to use unrequested math service (fast char math)."},
        {-7, 0, "unknown error (-7)."},
        {K_ErrCannotIntersectPlane, 0, "unable to intersect plane."},
    };
    static_assert(sizeof kinds / sizeof kinds[0] == kThreads);
    onManyThreads([](int t) {
        for (int round = 0; round < kRounds; ++round) {
            // Each thread reports only its own kind, tagged with its index.
            Kp_ReportErr(static_cast<uint16_t>(t), kinds[t].code, kinds[t].context);
        }
    });
    const auto reports = WTest_Reports();
    // 8 threads × 200 rounds = 1600 reports, none lost or duplicated.
    ASSERT_EQ(reports.size(), size_t{kThreads} * kRounds);
    for (const auto& r : reports) {
        // Recovers the thread from the report number. For example, 0x110003 maps back to thread 3.
        const int t = static_cast<int>(r.reportNumber - 0x110000u);
        ASSERT_GE(t, 0);
        ASSERT_LT(t, kThreads);
        // A text composed in another thread's buffer would name the wrong kind here and fail.
        EXPECT_EQ(r.text, kinds[t].text);
    }
}

}  // namespace
