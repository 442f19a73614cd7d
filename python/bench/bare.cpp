// The yardstick of kgeom's call overhead: pybind11 functions with kgeom's argument types that do
// the least work, built by bench.py beside it.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

namespace py = pybind11;

PYBIND11_MODULE(bare, m) {
    m.def("nothing", [] {});
    // The shoelace sum of an (n, 2) float64 array, as a binding without checks would take it.
    m.def("area", [](const py::array_t<double, py::array::c_style | py::array::forcecast>& p) {
        const double* v = p.data();
        const py::ssize_t n = p.shape(0);
        double twice = 0;
        for (py::ssize_t i = 0; i < n; ++i) {
            const py::ssize_t j = (i + 1) % n;
            twice += v[2 * i] * v[2 * j + 1] - v[2 * j] * v[2 * i + 1];
        }
        return twice / 2;
    });
}
