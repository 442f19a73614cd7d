// Fixed point and rationals, with Python's integers and fractions.Fraction on the outside.
#include "common.h"

namespace kgeom {
namespace {

py::object Fraction(int64_t num, int64_t den) {
    return py::module_::import("fractions").attr("Fraction")(num, den);
}

// A Fraction (or int) as K's ratio: the numerator in 32 bits, the denominator in 32 unsigned.
K_Ratio RatioOf(py::handle value, const char* what) {
    const py::object f = py::module_::import("fractions").attr("Fraction")(value);
    const py::int_ num = f.attr("numerator"), den = f.attr("denominator");
    if (num < py::int_(INT32_MIN) || num > py::int_(INT32_MAX) || den > py::int_(UINT32_MAX))
        throw py::value_error(std::string(what) +
                              " has no 32-bit ratio: its numerator must fit 32 bits and its "
                              "denominator 32 unsigned bits");
    return {num.cast<int32_t>(), den.cast<uint32_t>()};
}

using RatioOp = int32_t (*)(const K_Ratio*, const K_Ratio*, K_Ratio*, unsigned char*);

py::object Arithmetic(RatioOp op, py::handle a, py::handle b, bool approximate) {
    const K_Ratio x = RatioOf(a, "a"), y = RatioOf(b, "b");
    K_Ratio out;
    Check(op(&x, &y, &out, approximate ? K_RatioApproximateStatus() : nullptr));
    return Fraction(out.num, out.den);
}

py::object BestRatio(double x) {
    K_Ratio ratio;
    unsigned char overflow = 0;
    K_FpLong2Ratio(x, &ratio, &overflow);
    if (overflow != 0)
        throw py::value_error("no ratio approximates " + std::string(py::str(py::float_(x))) +
                              ": |x| must be below 2^31 and finite");
    return Fraction(ratio.num, ratio.den);
}

}  // namespace

void DefineNumbers(py::module_& m) {
    using py::arg;
    m.def("best_ratio", &BestRatio, arg("x"),
          "The Fraction nearest to x (rounded to single precision first) with |numerator| and\n"
          "denominator at most 2^30, by continued fractions. |x| >= 2^31, infinities and NaN\n"
          "raise ValueError.");
    const std::string arithmetic =
        " in K's 32-bit ratios, as a host computes it: Fractions (or ints) in and out. An "
        "overflow raises KError 4354, unless approximate=True, which replaces it by the best "
        "ratio of the double result; a zero denominator raises KError 4358.";
    struct Operation {
        const char* name;
        RatioOp op;
        const char* formula;
    };
    for (const Operation& o :
         {Operation{"ratio_add", K_AddRatio, "a + b"}, Operation{"ratio_sub", K_SubRatio, "a - b"},
          Operation{"ratio_mul", K_MulRatio, "a · b"},
          Operation{"ratio_div", K_DivRatio, "a / b"}}) {
        m.def(
            o.name,
            [op = o.op](py::handle a, py::handle b, bool approximate) {
                return Arithmetic(op, a, b, approximate);
            },
            arg("a"), arg("b"), arg("approximate") = false, (o.formula + arithmetic).c_str());
    }
    m.def("fixed_mul_raw", &K_FixMul, arg("a"), arg("b"),
          "a·b of two raw 16.16 values (value·65536 as a 32-bit integer), in 32-bit arithmetic.");
    m.def("fixed_div_raw", &K_FixDiv, arg("a"), arg("b"),
          "a/b of two raw 16.16 values, truncated; b = 0 gives 0x80000000 (-2^31).");
}

}  // namespace kgeom
