/*
 * Turns K's failures into kgeom.KError and checks and converts the NumPy input that every binding
 * receives. RaiseKError takes the newest report from the host journal, puts its text on the
 * exception as `report` and its code as `code`, and so needs DefineErrors to have run first.
 * Incoming arrays pass through NumbersOf, which checks the dtype kind, then through RequireShape
 * or RequireRows, which treat a negative size as any length. They are then copied to C-ordered
 * float64 or, when they already are that, used without a copy. Matrices move between (N, N) arrays
 * and K's records by a plain byte copy.
 */
#include "common.h"

#include <cstring>
#include <string>

#include "WTest.h"

namespace kgeom {
namespace {

// Null until DefineErrors sets it; RaiseKError calls it as a class, so no failure can be raised
// before the module has been initialised.
PyObject* gKError = nullptr;

// K composes its reports in the host's 256-byte logging buffer; a text passed whole still fits.
constexpr size_t kReportTextSize = 1024;

// The newest report in the host's journal, which is then emptied: every report K makes in this
// process goes to the journal of the stand-in W, and kgeom hands each failure's report to the
// exception it raises.
std::string TakeReport() {
    const size_t count = WTest_ReportCount();
    if (count == 0) return {};
    char text[kReportTextSize];
    std::string report;
    // The journal is cleared even when the copy fails, so an old report can never be attached to a
    // later, unrelated error.
    if (WTest_CopyReport(count - 1, nullptr, nullptr, text, sizeof text)) report = text;
    WTest_ClearReports();
    return report;
}

void RequireNumbers(const py::array& a, const char* what) {
    const char kind = a.dtype().kind();
    if (kind != 'f' && kind != 'i' && kind != 'u')
        throw py::type_error(std::string(what) + " must hold real numbers, not dtype " +
                             std::string(py::str(a.dtype())));
}

// Any negative size prints as "n" and a single size gets Python's tuple comma: {-1, 2} gives "(n,
// 2)" and {3} gives "(3,)".
std::string ShapeText(std::initializer_list<py::ssize_t> shape) {
    std::string text = "(";
    bool first = true;
    for (const py::ssize_t n : shape) {
        if (!first) text += ", ";
        text += n < 0 ? std::string("n") : std::to_string(n);
        first = false;
    }
    return text + (shape.size() == 1 ? ",)" : ")");
}

std::string ShapeText(const py::array& a) {
    std::string text = "(";
    for (py::ssize_t i = 0; i < a.ndim(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(a.shape(i));
    }
    return text + (a.ndim() == 1 ? ",)" : ")");
}

// The number of dimensions must match exactly, while a negative entry accepts any length, so {-1,
// 2} accepts an empty (0, 2) array but rejects a (2,) array.
bool HasShape(const py::array& a, std::initializer_list<py::ssize_t> shape) {
    if (a.ndim() != static_cast<py::ssize_t>(shape.size())) return false;
    py::ssize_t i = 0;
    for (const py::ssize_t n : shape) {
        if (n >= 0 && a.shape(i) != n) return false;
        ++i;
    }
    return true;
}

// A NumPy array of numbers from any array-like, without a copy when it already is one.
py::array NumbersOf(py::handle input, const char* what) {
    py::array a = py::array::ensure(input);
    if (!a) {
        // A failed ensure leaves a Python error pending; it is cleared so that only the TypeError
        // below reaches the caller.
        PyErr_Clear();
        throw py::type_error(std::string(what) + " must be an array of numbers");
    }
    RequireNumbers(a, what);
    return a;
}

void RequireShape(const py::array& a, std::initializer_list<py::ssize_t> shape, const char* what) {
    if (!HasShape(a, shape))
        throw py::value_error(std::string(what) + " must have shape " + ShapeText(shape) +
                              ", not " + ShapeText(a));
}

// The number of columns of an (n, k) array with k one of `widths`, else a ValueError.
void RequireRows(const py::array& a, std::initializer_list<py::ssize_t> widths, const char* what) {
    // The first width that fits ends the search; otherwise the message lists every allowed shape,
    // as in "(n, 2) or (n, 3)".
    for (const py::ssize_t k : widths)
        if (HasShape(a, {-1, k})) return;
    std::string allowed;
    for (const py::ssize_t k : widths)
        allowed += (allowed.empty() ? "" : " or ") + ShapeText({-1, k});
    throw py::value_error(std::string(what) + " must have shape " + allowed + ", not " +
                          ShapeText(a));
}

DoubleArray Doubles(const py::array& a) {
    // An array that is already float64 and C-contiguous is borrowed as it is; any other array goes
    // through ensure, which converts it to a new array.
    if (DoubleArray::check_(a)) return py::reinterpret_borrow<DoubleArray>(a);
    return DoubleArray::ensure(a);
}

}  // namespace

void DefineErrors(py::module_& m) {
    gKError = PyErr_NewExceptionWithDoc(
        "kgeom.KError",
        "A failure of K: `code` is K's error code (4359 for a matrix that cannot be inverted, "
        "...), `report` the text of the report K made for it (empty when it made none).",
        PyExc_Exception, nullptr);
    // On a null result the Python error is already set, and error_already_set carries it out of
    // the module's initialisation.
    if (gKError == nullptr) throw py::error_already_set();
    m.add_object("KError", py::handle(gKError));
}

void RaiseKError(int32_t code) {
    const std::string report = TakeReport();
    const std::string message =
        "K error " + std::to_string(code) + (report.empty() ? std::string() : ": " + report);
    // The instance is made by calling the class with the message, so that `code` and `report` can
    // be set on it; PyErr_SetObject followed by error_already_set hands that same instance to
    // Python.
    py::object error = py::reinterpret_borrow<py::object>(gKError)(message);
    error.attr("code") = code;
    error.attr("report") = report;
    PyErr_SetObject(gKError, error.ptr());
    throw py::error_already_set();
}

DoubleArray DoublesCopy(py::handle input, std::initializer_list<py::ssize_t> shape,
                        const char* what) {
    const py::array a = NumbersOf(input, what);
    RequireShape(a, shape, what);
    // numpy.array copies by default, so the result never shares memory with the caller's array.
    return py::module_::import("numpy").attr("array")(a, py::arg("dtype") = "float64",
                                                      py::arg("order") = "C");
}

DoubleArray PointRows(py::handle input, std::initializer_list<py::ssize_t> widths, bool inplace,
                      const char* what) {
    const py::array a = NumbersOf(input, what);
    RequireRows(a, widths, what);
    if (!inplace)
        return py::module_::import("numpy").attr("array")(a, py::arg("dtype") = "float64",
                                                          py::arg("order") = "C");
    // In place, no conversion is allowed because every write has to land in the caller's buffer;
    // check_ demands float64 and C order.
    if (!DoubleArray::check_(a))
        throw py::type_error(std::string(what) +
                             " must be a C-contiguous float64 array to be changed in place");
    if (!a.writeable()) throw py::value_error(std::string(what) + " is read-only");
    return py::reinterpret_borrow<DoubleArray>(a);
}

DoubleArray PointRowsView(py::handle input, std::initializer_list<py::ssize_t> widths,
                          const char* what) {
    const py::array a = NumbersOf(input, what);
    RequireRows(a, widths, what);
    return Doubles(a);
}

DoubleArray Point(py::handle input, py::ssize_t width, const char* what) {
    const py::array a = NumbersOf(input, what);
    RequireShape(a, {width}, what);
    return Doubles(a);
}

namespace {

// A matrix record of N x N doubles from an (N, N) array of numbers, and back.
template <class Matrix, py::ssize_t N>
Matrix MatrixOf(py::handle input, const char* what) {
    // Type errors name the argument "matrix", while shape errors use `what`.
    const py::array a = NumbersOf(input, "matrix");
    RequireShape(a, {N, N}, what);
    const DoubleArray d = Doubles(a);
    Matrix m;
    // The copy relies on m.m holding N x N contiguous doubles in row order, which matches the
    // C-ordered array.
    std::memcpy(&m.m[0][0], d.data(), sizeof m.m);
    return m;
}

template <class Matrix, py::ssize_t N>
DoubleArray ArrayOfMatrix(const Matrix& m) {
    DoubleArray a({N, N});
    std::memcpy(a.mutable_data(), &m.m[0][0], sizeof m.m);
    return a;
}

}  // namespace

bool IsMatrix3(py::handle input) {
    // The pending error is cleared, so input that is not array-like answers false here and is
    // reported later by the 4x4 reader.
    const py::array a = py::array::ensure(input);
    if (!a) PyErr_Clear();
    return a && a.ndim() == 2 && a.shape(0) == 3 && a.shape(1) == 3;
}

K_Matrix3 Matrix3Of(py::handle input) {
    return MatrixOf<K_Matrix3, 3>(input, "a 3x3 matrix");
}

K_Matrix4 Matrix4Of(py::handle input) {
    return MatrixOf<K_Matrix4, 4>(input, "a 4x4 matrix");
}

DoubleArray ArrayOf(const K_Matrix3& m) {
    return ArrayOfMatrix<K_Matrix3, 3>(m);
}

DoubleArray ArrayOf(const K_Matrix4& m) {
    return ArrayOfMatrix<K_Matrix4, 4>(m);
}

}  // namespace kgeom

PYBIND11_MODULE(_kgeom, m) {
    m.doc() = "K's geometry for NumPy arrays; see the package kgeom.";
    // DefineErrors comes first, so gKError is set before any later definition can need it.
    kgeom::DefineErrors(m);
    kgeom::DefineMatrices(m);
    kgeom::DefinePoints(m);
    kgeom::DefineGeometry(m);
    kgeom::DefineLayers(m);
    kgeom::DefineNumbers(m);
}
