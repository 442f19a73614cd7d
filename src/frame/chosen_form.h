// The one way the library chooses between the wide form of a function and its portable form,
// which give the same bits: K::UseWideForms() (frame/wide_forms.h), decided once per process at
// its first call; after that every call is one load, one predicted branch and a jump to the
// chosen form. The wide kernels chosen here are the AVX2 ones; the one NEON form (the block
// masks of point in polygon) tests K::UseNeon(), the same choice.
#pragma once

#include <cstdint>

#include "frame/wide_forms.h"

namespace K {

template <class Fn, Fn kWide, Fn kBaseline>
struct ChosenForm;

template <class R, class... Args, R (*kWide)(Args...), R (*kBaseline)(Args...)>
struct ChosenForm<R (*)(Args...), kWide, kBaseline> {
    static R Call(Args... args) {
#if K_AVX2_FORMS
        if (UseAvx2()) return kWide(args...);
#endif
        return Baseline(args...);
    }

private:
    // Out of line, so that Call stays a test and a jump to either form, with nothing to save.
    [[gnu::noinline]] static R Baseline(Args... args) {
        return kBaseline(args...);
    }
};

// A point loop whose wide kernel maps whole groups from the start of the array and returns how
// many it mapped: the wide kernel runs first where it is chosen, then the baseline loop `kFrom`
// maps the points from there on.
template <class Matrix, class Point, int32_t (*kWide)(const Matrix&, int32_t, Point*),
          void (*kFrom)(const Matrix&, int32_t, Point*, int32_t)>
struct ChosenPointLoop {
    static void Call(const Matrix& matrix, int32_t count, Point* points) {
#if K_AVX2_FORMS
        kFrom(matrix, count, points, UseAvx2() ? kWide(matrix, count, points) : 0);
#else
        kFrom(matrix, count, points, 0);
#endif
    }
};

}  // namespace K
