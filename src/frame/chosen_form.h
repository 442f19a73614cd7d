// A function with an AVX2 and a baseline form that give the same bits, chosen by its first call
// (K::UseAvx2): every later call is one load and one indirect call, with no test and nothing
// held across a second call. Threads that race on the first call store the same choice.
#pragma once

#include <atomic>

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

}  // namespace K
