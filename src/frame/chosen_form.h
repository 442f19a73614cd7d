// The one way the library chooses between the AVX2 and the baseline form of a function, which
// give the same bits: by the function's first call (K::UseAvx2), after which every call is one
// load and one indirect call, with no test and nothing held across a second call. Threads that
// race on the first call store the same choice.
#pragma once

#include <atomic>
#include <cstdint>

#include "frame/use_avx2.h"

namespace K {

template <class Fn, Fn kWide, Fn kBaseline>
struct ChosenForm;

template <class R, class... Args, R (*kWide)(Args...), R (*kBaseline)(Args...)>
struct ChosenForm<R (*)(Args...), kWide, kBaseline> {
    using Fn = R (*)(Args...);

    static R Call(Args... args) { return chosen.load(std::memory_order_relaxed)(args...); }

private:
    static R First(Args... args) {
        const Fn form = UseAvx2() ? kWide : kBaseline;
        chosen.store(form, std::memory_order_relaxed);
        return form(args...);
    }

    static inline std::atomic<Fn> chosen{First};
};

// The two forms of a point loop whose wide kernel maps whole groups from the start of the array
// and returns how many it mapped: the wide form hands the rest to the baseline loop `kFrom`, which
// maps the points from a given index on; the baseline form maps them all.
template <class Matrix, class Point, int32_t (*kWide)(const Matrix&, int32_t, Point*),
          void (*kFrom)(const Matrix&, int32_t, Point*, int32_t)>
struct ChosenPointLoop {
    static void Call(const Matrix& matrix, int32_t count, Point* points) {
        Form::Call(matrix, count, points);
    }

private:
    static void Wide(const Matrix& matrix, int32_t count, Point* points) {
        kFrom(matrix, count, points, kWide(matrix, count, points));
    }
    static void Baseline(const Matrix& matrix, int32_t count, Point* points) {
        kFrom(matrix, count, points, 0);
    }
    using Form = ChosenForm<void (*)(const Matrix&, int32_t, Point*), Wide, Baseline>;
};

}  // namespace K
