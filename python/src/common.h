// What every part of the module shares: K's failures as kgeom.KError, and NumPy arrays checked
// and seen as K's records.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <initializer_list>

#include "K/K.h"

namespace kgeom {

namespace py = pybind11;

using DoubleArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Makes kgeom.KError, the class every failure of K raises.
void DefineErrors(py::module_& m);

// Raises kgeom.KError for K's code, with the text of the report K made for it.
[[noreturn]] void RaiseKError(int32_t code);

inline void Check(int32_t code) {
    if (code != 0) RaiseKError(code);
}

// Runs a call of K's typed face, which throws its code as a long, raising kgeom.KError instead.
template <class Call>
auto Typed(Call&& call) {
    try {
        return call();
    } catch (long code) {
        RaiseKError(static_cast<int32_t>(code));
    }
}

// A copy of `input` as float64, C-contiguous, of the given shape (-1: any length). A NumPy array
// of another kind than integers or floats is a TypeError, a wrong shape a ValueError; `what`
// names the argument in the message.
DoubleArray DoublesCopy(py::handle input, std::initializer_list<py::ssize_t> shape,
                        const char* what);

// Rows of points: an (n, k) float64 array with k one of `widths`. In place, the caller's own
// array, which must then be float64, C-contiguous and writable; else a copy.
DoubleArray PointRows(py::handle input, std::initializer_list<py::ssize_t> widths, bool inplace,
                      const char* what);

// The same rows, read only: the caller's array when it is float64 and C-contiguous (no copy),
// else a converted copy.
DoubleArray PointRowsView(py::handle input, std::initializer_list<py::ssize_t> widths,
                          const char* what);

// One point of `width` doubles.
DoubleArray Point(py::handle input, py::ssize_t width, const char* what);

// Whether `input` reads as a 3x3 array: the functions that take either size choose by it, and
// a 4x4 reader then names what is wrong with anything else.
bool IsMatrix3(py::handle input);

K_Matrix3 Matrix3Of(py::handle input);
K_Matrix4 Matrix4Of(py::handle input);
DoubleArray ArrayOf(const K_Matrix3& m);
DoubleArray ArrayOf(const K_Matrix4& m);

// The queries over points: one answer for a point of shape (2,), an array of answers for (n, 2)
// points, computed without the GIL. `each` takes a const K_Vector2d&.
template <class Answer, class Each>
py::object PerPoint(py::handle input, Each&& each) {
    const py::array a = py::array::ensure(input);
    if (!a) PyErr_Clear();
    if (a && a.ndim() == 1) {
        const DoubleArray p = Point(input, 2, "point");
        return py::cast(each(*reinterpret_cast<const K_Vector2d*>(p.data())));
    }
    const DoubleArray points = PointRowsView(input, {2}, "points");
    const py::ssize_t n = points.shape(0);
    py::array_t<Answer> answers(n);
    const auto* records = reinterpret_cast<const K_Vector2d*>(points.data());
    Answer* out = answers.mutable_data();
    {
        py::gil_scoped_release release;
        for (py::ssize_t i = 0; i < n; ++i)
            out[i] = each(records[i]);
    }
    return answers;
}

// The number of rows and the number of columns of a two-dimensional array.
inline py::ssize_t Rows(const DoubleArray& a) {
    return a.shape(0);
}
inline py::ssize_t Columns(const DoubleArray& a) {
    return a.shape(1);
}

// K counts points in int32_t: longer arrays go in slices of this many.
constexpr py::ssize_t kSlice = INT32_MAX;

// Calls `each(first, count)` for consecutive slices of n items, count within int32_t.
template <class Each>
void InSlices(py::ssize_t n, Each&& each) {
    for (py::ssize_t first = 0; first < n; first += kSlice) {
        const py::ssize_t rest = n - first;
        each(first, static_cast<int32_t>(rest < kSlice ? rest : kSlice));
    }
}

void DefineMatrices(py::module_& m);
void DefinePoints(py::module_& m);
void DefineGeometry(py::module_& m);
void DefineLayers(py::module_& m);
void DefineNumbers(py::module_& m);

}  // namespace kgeom
