// The module's functions for JavaScript, through embind: matrices as arrays of 9 or 16 numbers
// (rows one after another), point maps over doubles in the module's memory, and each failure as
// its code, which web/k.js turns into a KError with the host's report.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "K/frame.h"
#include "K/geometry.h"
#include "K/layerpoly.h"
#include "K/matrix.h"
#include "K/transform.h"
#include "WTest.h"

namespace {

using Matrix3 = std::array<double, 9>;
using Matrix4 = std::array<double, 16>;
using Quaternion = std::array<double, 4>;
using Triple = std::array<double, 3>;

// Copies the nine numbers straight into the matrix's storage with memcpy, so the JavaScript order
// (rows one after another) is the order of m.m in memory and nothing is transposed; the byte count
// comes from m.m, not from the array.
K_Matrix3 FromArray(const Matrix3& a) {
    K_Matrix3 m;
    std::memcpy(m.m, a.data(), sizeof m.m);
    return m;
}

K_Matrix4 FromArray(const Matrix4& a) {
    K_Matrix4 m;
    std::memcpy(m.m, a.data(), sizeof m.m);
    return m;
}

// The reverse copy, again byte for byte over sizeof m.m, used for every matrix a call hands back
// to JavaScript.
Matrix3 ToArray(const K_Matrix3& m) {
    Matrix3 a;
    std::memcpy(a.data(), m.m, sizeof m.m);
    return a;
}

Matrix4 ToArray(const K_Matrix4& m) {
    Matrix4 a;
    std::memcpy(a.data(), m.m, sizeof m.m);
    return a;
}

// A result and the code of the call that made it (0: success).
template <class T>
struct Outcome {
    // Zero for success, otherwise the library's code or kNoMemory; value is filled in either way,
    // from whatever the call left behind, so JavaScript should read it only when code is 0.
    int32_t code;
    T value;
};

// The code of a typed-face call: what it threw, or the allocator's failure.
constexpr int32_t kNoMemory = -1;

// Runs build and turns how it ended into a code: normal return gives 0, a thrown long gives that
// number narrowed to 32 bits, bad_alloc gives kNoMemory; any other exception passes through
// untouched.
template <class Build>
int32_t CodeOf(Build&& build) {
    try {
        build();
        return 0;
    } catch (long code) {
        return static_cast<int32_t>(code);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
}

// Marks points and corners behind the near plane, in ToScreen and Layer::Corners.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Outcome<Matrix3> Identity3() {
    K_Matrix3 m;
    // Members of a braced list are evaluated left to right, so ToArray(m) reads the matrix only
    // after K_SetIdentityMatrix has filled it; the same holds in every return below that pairs a
    // call with its output.
    return {K_SetIdentityMatrix(&m), ToArray(m)};
}

Outcome<Matrix4> Identity4() {
    K_Matrix4 m;
    return {K_IdentityMatrix4(&m), ToArray(m)};
}

// a·b, a applied first (K_ConcatMatrix appends its first operand to its second).
Outcome<Matrix3> Concat3(const Matrix3& a, const Matrix3& b) {
    // b goes in as the operand to append and a as the matrix it is appended to, which the call
    // overwrites with the product.
    const K_Matrix3 second = FromArray(b);
    K_Matrix3 result = FromArray(a);
    return {K_ConcatMatrix(&second, &result), ToArray(result)};
}

Outcome<Matrix4> Concat4(const Matrix4& a, const Matrix4& b) {
    // Unlike the 3x3 call, K_ConcatMatrix4 takes both inputs in argument order and writes a
    // separate third matrix, so neither copy changes.
    const K_Matrix4 first = FromArray(a), second = FromArray(b);
    K_Matrix4 result;
    return {K_ConcatMatrix4(&first, &second, &result), ToArray(result)};
}

Outcome<Matrix3> Invert3(const Matrix3& a) {
    K_Matrix3 m = FromArray(a);
    // Source and destination are the same matrix, so the inverse is computed in place; on a
    // nonzero code the value is whatever the call left in m.
    const int32_t code = K_InverseMatrix(&m, &m);
    return {code, ToArray(m)};
}

Outcome<Matrix4> Invert4(const Matrix4& a) {
    K_Matrix4 m = FromArray(a);
    const int32_t code = K_InverseMatrix4(&m, &m);
    return {code, ToArray(m)};
}

Outcome<double> Determinant4(const Matrix4& a) {
    const K_Matrix4 m = FromArray(a);
    // Starts at 0 so the outcome carries a defined number even if a failing call never writes it.
    double determinant = 0;
    const int32_t code = K_GetMatrix4Determinant(&m, &determinant);
    return {code, determinant};
}

// A copy of `a` (3x3 or 4x4) with `append` applied to it.
template <size_t N, class Append>
Outcome<std::array<double, N>> Appended(const std::array<double, N>& a, Append&& append) {
    // The overloads of FromArray and ToArray pick K_Matrix3 or K_Matrix4 from N, so the same
    // template serves every translate, rotate and scale wrapper; append receives the copy by
    // pointer and returns the code.
    auto m = FromArray(a);
    const int32_t code = append(&m);
    return {code, ToArray(m)};
}

Outcome<Matrix3> Translate3(const Matrix3& a, double tx, double ty) {
    // The 3x3 library calls take the matrix first; the 4x4 ones below take it last.
    return Appended(a, [&](K_Matrix3* m) { return K_TranslateMatrix(m, tx, ty); });
}

Outcome<Matrix3> Rotate3(const Matrix3& a, double degrees, double cx, double cy) {
    return Appended(a, [&](K_Matrix3* m) { return K_RotateMatrix(m, degrees, cx, cy); });
}

Outcome<Matrix3> Scale3(const Matrix3& a, double sx, double sy, double cx, double cy) {
    return Appended(a, [&](K_Matrix3* m) { return K_ScaleMatrix(m, sx, sy, cx, cy); });
}

Outcome<Matrix4> Translate4(const Matrix4& a, double tx, double ty, double tz) {
    return Appended(a, [&](K_Matrix4* m) { return K_TranslateMatrix4(tx, ty, tz, m); });
}

Outcome<Matrix4> Scale4(const Matrix4& a, double sx, double sy, double sz) {
    return Appended(a, [&](K_Matrix4* m) { return K_ScaleMatrix4(sx, sy, sz, m); });
}

Outcome<Matrix4> Rotate4(const Matrix4& a, double x, double y, double z, double radians) {
    return Appended(a, [&](K_Matrix4* m) { return K_RotateMatrix4(x, y, z, radians, m); });
}

Outcome<Matrix4> RotateXYZ4(const Matrix4& a, double ax, double ay, double az) {
    return Appended(a, [&](K_Matrix4* m) { return K_RotateMatrix4XYZ(ax, ay, az, m); });
}

struct Decomposition {
    Triple translation, scale, shear, rotation;
};

Outcome<Decomposition> Decompose(const Matrix4& a, bool zyx) {
    const K_Matrix4 m = FromArray(a);
    // Zero-initialised so the fields a failing call leaves untouched come back as 0; the third
    // argument is always null here.
    K_Matrix4Decomp d{};
    // zyx picks the ZYX variant; otherwise the plain decomposition runs.
    const int32_t code =
        zyx ? K_DecomposeMatrix4ZYX(&m, &d, nullptr) : K_DecomposeMatrix4(&m, &d, nullptr);
    // Shear comes back in XY, XZ, YZ order; each triple is laid out as the value array Triple.
    return {code,
            {{d.translationX, d.translationY, d.translationZ},
             {d.scaleX, d.scaleY, d.scaleZ},
             {d.shearXY, d.shearXZ, d.shearYZ},
             {d.rotationX, d.rotationY, d.rotationZ}}};
}

Outcome<Triple> EulerXYZ(const Matrix4& a) {
    const K_Matrix4 m = FromArray(a);
    Triple angles{};
    // The three angles are written straight into the triple, x first.
    const int32_t code = K_GetOrderedXYZRotationFromMatrix(&m, &angles[0], &angles[1], &angles[2]);
    return {code, angles};
}

Outcome<Quaternion> MatrixToQuaternion(const Matrix4& a) {
    const K_Matrix4 m = FromArray(a);
    Quaternion q{};
    return {K_Matrix4ToQuat(&m, q.data()), q};
}

Outcome<Matrix4> QuaternionToMatrix(const Quaternion& q) {
    K_Matrix4 m;
    return {K_QuatToMatrix4(q.data(), &m), ToArray(m)};
}

Outcome<Quaternion> Slerp(const Quaternion& q0, const Quaternion& q1, double t) {
    Quaternion q{};
    return {K_Slerp(q0.data(), q1.data(), t, q.data()), q};
}

Outcome<Matrix4> Transpose4(const Matrix4& a) {
    const K_Matrix4 m = FromArray(a);
    K_Matrix4 t;
    return {K_TransposeMatrix4(&m, &t), ToArray(t)};
}

Outcome<bool> IsQuadEdgeOn(const Matrix4& a, const std::array<double, 12>& quad, double tolerance,
                           bool parallelView) {
    const K_Matrix4 m = FromArray(a);
    unsigned char edgeOn = 0;
    // The matrix goes in as a flat pointer to its first element; parallelView becomes 1 or 0 and
    // the byte the call writes becomes the boolean.
    const int32_t code =
        K_IsQuadEdgeOn(&m.m[0][0], quad.data(), tolerance, parallelView ? 1 : 0, &edgeOn);
    return {code, edgeOn != 0};
}

// Point maps in place over `count` points of doubles at byte `address` of the module's memory:
// (x, y) pairs through a 3x3 matrix, (x, y, z) triples through a 4x4 one (with the divide by w).
int32_t MapPoints3(const Matrix3& a, uintptr_t address, int32_t count) {
    // address is a byte offset into the module's memory, read as count (x, y) pairs; JavaScript
    // must have placed 2·count doubles there, and the library's code is returned as is.
    const K_Matrix3 m = FromArray(a);
    return K_TransformFloatPoints(&m, count, reinterpret_cast<K_Vector2d*>(address));
}

int32_t MapPoints4(const Matrix4& a, uintptr_t address, int32_t count) {
    const K_Matrix4 m = FromArray(a);
    return K_Transform3DFloatPoints(&m, count, reinterpret_cast<K_Vector3d*>(address));
}

// ---- Polygons: vertices as (x, y) pairs at a byte address of the module's memory ------------

const K_Vector2d* PointsAt(uintptr_t address) {
    // No copy: the address is simply reinterpreted as a pointer to pairs.
    return reinterpret_cast<const K_Vector2d*>(address);
}

// A copy of `count` doubles as a JavaScript Float64Array.
emscripten::val DoublesOf(const double* values, size_t count) {
    // typed_memory_view is only a view onto module memory; slice copies it into a new
    // Float64Array, so the result stays valid after values goes away or the memory grows.
    return emscripten::val::global("Float64Array")
        .new_(emscripten::typed_memory_view(count, values))
        .call<emscripten::val>("slice");
}

// Flattens the points into x0, y0, x1, y1 ... before the copy to JavaScript.
emscripten::val PairsOf(const std::vector<K_Vector2d>& points) {
    std::vector<double> flat;
    flat.reserve(2 * points.size());
    for (const K_Vector2d& p : points) {
        flat.push_back(p.x);
        flat.push_back(p.y);
    }
    return DoublesOf(flat.data(), flat.size());
}

double SignedArea(uintptr_t address, int32_t count) {
    // The area is returned directly; this call has no code.
    return K_SignedPolygonArea2D(PointsAt(address), count);
}

// Whether each of `count` query points is inside the polygon (or within |tolerance| of it): one
// byte per point at `result`.
int32_t PointsInPolygon(uintptr_t queries, int32_t count, uintptr_t polygon, int32_t vertices,
                        double tolerance, uintptr_t result) {
    // The loop stops at the first nonzero code, leaving the bytes of that point and every later
    // one unwritten while earlier answers stay in place.
    auto* inside = reinterpret_cast<unsigned char*>(result);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t code = K_IsFloatPointInConcavePoly(PointsAt(queries) + i, PointsAt(polygon),
                                                         vertices, tolerance, inside + i);
        if (code != 0) return code;
    }
    return 0;
}

emscripten::val ConvexHull(uintptr_t address, int32_t count) {
    std::vector<K_Vector2d> hull;
    const K_Vector2d* first = PointsAt(address);
    // The hull is built from the iterator range [first, first + count) into the vector.
    K_ComputeConvexHull(first, first + count, hull);
    return PairsOf(hull);
}

emscripten::val ClipPolygon(uintptr_t subject, int32_t subjectCount, uintptr_t clip,
                            int32_t clipCount) {
    // Each (x, y) is lifted to (x, y, 0, 1) for the clipper, which works on four-component
    // vertices.
    auto vertices = [](uintptr_t address, int32_t count) {
        std::vector<K_Vector4d> v(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            v[static_cast<size_t>(i)] = {PointsAt(address)[i].x, PointsAt(address)[i].y, 0, 1};
        return v;
    };
    const std::vector<K_Vector4d> s = vertices(subject, subjectCount);
    const std::vector<K_Vector4d> c = vertices(clip, clipCount);
    std::vector<K_Vector4d> result;
    // The clip polygon goes first and the subject second; the resulting vertices are then cut back
    // to x and y.
    K_PolyPolyClip2D(&c, &s, &result);
    std::vector<K_Vector2d> flat;
    for (const K_Vector4d& v : result)
        flat.push_back({v.x, v.y});
    return PairsOf(flat);
}

// ---- The camera --------------------------------------------------------------------------

Outcome<Matrix4> LookAt(const Triple& eye, const Triple& target, const Triple& up) {
    // Zeroed so a thrown failure hands back a zero matrix with its code; K_LookAtMatrix returns
    // its matrix by value and reports failure only by throwing.
    K_Matrix4 m{};
    const int32_t code = CodeOf([&] {
        m = K_LookAtMatrix({eye[0], eye[1], eye[2]}, {target[0], target[1], target[2]},
                           {up[0], up[1], up[2]});
    });
    return {code, ToArray(m)};
}

Outcome<Matrix4> Perspective4(const Matrix4& a, double focalLength) {
    K_Matrix4 m = FromArray(a);
    // Project changes m in place; a long it throws becomes the outcome's code.
    const int32_t code = CodeOf([&] { m.Project(focalLength); });
    return {code, ToArray(m)};
}

// Each of `count` (x, y, z) points at `address` carried into eye space and, in front of the
// near plane, onto the screen (in place); NaN where a point is behind. One byte per point at
// `inFront`: 1 in front.
int32_t ToScreen(const Matrix4& toEye, const Matrix4& toScreen, uintptr_t address, int32_t count,
                 uintptr_t inFront) {
    // final stays the identity: it is passed as the 3x3 stage of every point's trip to the screen.
    const K_Matrix4 eye = FromArray(toEye), screen = FromArray(toScreen);
    K_Matrix3 final;
    K_SetIdentityMatrix(&final);
    auto* points = reinterpret_cast<K_Vector3d*>(address);
    auto* front = reinterpret_cast<unsigned char*>(inFront);
    return CodeOf([&] {
        for (int32_t i = 0; i < count; ++i) {
            // A true return means the point is in front; the point itself is changed in place.
            front[i] = K_TransformPoint3DtoScreen(eye, screen, final, &points[i]) ? 1 : 0;
            // Points behind are overwritten with NaN so JavaScript cannot mistake the partly
            // transformed values for screen positions; if a call throws, the points and bytes from
            // that one on are left untouched.
            if (front[i] == 0) points[i] = {kNaN, kNaN, kNaN};
        }
    });
}

// ---- Layers: placed from the module's memory, corners (four pairs, layer pixels) and matrices
// at byte addresses, so that a frame's placement converts no array element by element. --------

// The queries both layers answer, on the screen.
template <class Poly>
class Layer {
public:
    // Shared by the 2D and 3D layers; poly_ is protected so that each subclass's BuildAt fills it
    // before any of these queries are asked.
    bool Visible() const { return poly_.IsVisible(); }

    // x0, y0 ... x3, y3; NaN for a corner behind the near plane.
    emscripten::val Corners() const {
        std::array<double, 8> xy;
        for (int32_t i = 0; i < 4; ++i) {
            K_Vector2d corner;
            // GetPoint fails for a corner behind the near plane; NaN keeps the array at eight
            // numbers so corner i is always at 2i and 2i + 1.
            if (!poly_.GetPoint(i, &corner)) corner = {kNaN, kNaN};
            xy[2 * i] = corner.x;
            xy[2 * i + 1] = corner.y;
        }
        return DoublesOf(xy.data(), xy.size());
    }

    emscripten::val Outline() const {
        const K_Vector2d* points = poly_.GetPolyPoints();
        // Views NumPolyPoints pairs starting at the first point's x, so each point's x and y must
        // lie next to each other; DoublesOf copies them out.
        return DoublesOf(&points->x, 2 * static_cast<size_t>(poly_.NumPolyPoints()));
    }

    // x0, y0, x1, y1 of the visible part of edge `index`, or null.
    emscripten::val Edge(int32_t index) const {
        std::pair<K_Vector2d, K_Vector2d> edge;
        // A failed GetEdge gives JavaScript null rather than an array.
        if (!poly_.GetEdge(index, &edge)) return emscripten::val::null();
        const double xy[4] = {edge.first.x, edge.first.y, edge.second.x, edge.second.y};
        return DoublesOf(xy, 4);
    }

    // Whether each of `count` points (pairs at `points`) is inside, one byte each at `result`.
    void ContainsAll(uintptr_t points, int32_t count, double tolerance, uintptr_t result) const {
        // No code here: each point's byte is 1 when IsPointInside says so, else 0.
        auto* inside = reinterpret_cast<unsigned char*>(result);
        for (int32_t i = 0; i < count; ++i)
            inside[i] = poly_.IsPointInside(PointsAt(points) + i, tolerance) ? 1 : 0;
    }

    bool Contains(double x, double y, double tolerance) const {
        const K_Vector2d point{x, y};
        return poly_.IsPointInside(&point, tolerance);
    }

    double EdgeDistance(double x, double y) const {
        const K_Vector2d point{x, y};
        return poly_.GetMinimumEdgeDistance(&point);
    }

protected:
    // Reads four (x, y) pairs from the address and hands them to the polygon as its corners in
    // layer pixels.
    void SetCornersAt(uintptr_t corners) {
        for (int32_t i = 0; i < 4; ++i)
            poly_.SetLayerPoint(i, PointsAt(corners)[i]);
    }

    Poly poly_;
};

template <class Matrix>
Matrix MatrixAt(uintptr_t address) {
    Matrix m;
    std::memcpy(m.m, reinterpret_cast<const void*>(address), sizeof m.m);
    return m;
}

class Layer2D : public Layer<K_TransformPoly2D> {
public:
    // Corners are set before the 3x3 transform that maps them; a long thrown by either step
    // becomes the returned code.
    int32_t BuildAt(uintptr_t corners, uintptr_t matrix) {
        return CodeOf([&] {
            SetCornersAt(corners);
            poly_.TransformPoints(MatrixAt<K_Matrix3>(matrix));
        });
    }
};

class Layer3D : public Layer<K_TransformPoly3D> {
public:
    // Order matters: corners, then eye space, then screen, and InitPolyPoints only after both
    // transforms have placed the corners.
    int32_t BuildAt(uintptr_t corners, uintptr_t toEye, uintptr_t toScreen) {
        return CodeOf([&] {
            SetCornersAt(corners);
            poly_.TransformPointsToEye(MatrixAt<K_Matrix4>(toEye));
            poly_.TransformPointsToScreen(MatrixAt<K_Matrix4>(toScreen));
            poly_.InitPolyPoints();
        });
    }

    // [edge, x, y, ...]: where edges cross the near plane, on the screen.
    emscripten::val Crossings() const {
        // Edge i runs from corner i to corner (i + 1) % 4, so edge 3 closes back to corner 0. Only
        // an edge with exactly one end behind yields a crossing, taken as the visible edge's end
        // on the behind side. Example: corner 1 behind, 0 and 2 in front gives [0, edge.second x,
        // y, 1, edge.first x, y].
        std::vector<double> found;
        K_Vector2d corner;
        for (int32_t i = 0; i < 4; ++i) {
            const bool startBehind = !poly_.GetPoint(i, &corner);
            const bool endBehind = !poly_.GetPoint((i + 1) % 4, &corner);
            std::pair<K_Vector2d, K_Vector2d> edge;
            if (startBehind == endBehind || !poly_.GetEdge(i, &edge)) continue;
            const K_Vector2d& at = startBehind ? edge.first : edge.second;
            found.insert(found.end(), {static_cast<double>(i), at.x, at.y});
        }
        return DoublesOf(found.data(), found.size());
    }
};

template <class L>
void RegisterQueries(emscripten::class_<L>& c) {
    // Registered on the base classes, so Layer2D and Layer3D both reach these methods through
    // embind's base<>.
    c.function("visible", &L::Visible)
        .function("corners", &L::Corners)
        .function("outline", &L::Outline)
        .function("edge", &L::Edge)
        .function("contains", &L::Contains)
        .function("containsAll", &L::ContainsAll)
        .function("edgeDistance", &L::EdgeDistance);
}

// The newest report the library made to the host, which is then forgotten with the others.
std::string TakeReport() {
    // An empty string when the library has made no report.
    const size_t count = WTest_ReportCount();
    if (count == 0) return {};
    char text[1024];
    std::string report;
    // Copies the last report (index count - 1) into a fixed buffer; the two null arguments request
    // nothing else, and the text is kept only if the copy succeeds.
    if (WTest_CopyReport(count - 1, nullptr, nullptr, text, sizeof text)) report = text;
    // All reports are cleared whether or not the copy succeeded, so each call starts from nothing.
    WTest_ClearReports();
    return report;
}

template <class T>
void RegisterOutcome(const char* name) {
    // JavaScript sees every outcome as a plain object with code and value.
    emscripten::value_object<Outcome<T>>(name)
        .field("code", &Outcome<T>::code)
        .field("value", &Outcome<T>::value);
}

template <class Array, size_t... i>
void RegisterArray(const char* name, std::index_sequence<i...>) {
    // The fold expression registers elements 0 through N-1, so JavaScript passes and receives each
    // array as a plain list of N numbers.
    auto array = emscripten::value_array<Array>(name);
    (array.element(emscripten::index<i>()), ...);
}

}  // namespace

EMSCRIPTEN_BINDINGS(k) {
    using emscripten::function;
    RegisterArray<Matrix3>("Matrix3", std::make_index_sequence<9>());
    RegisterArray<Matrix4>("Matrix4", std::make_index_sequence<16>());
    RegisterArray<Quaternion>("Quaternion", std::make_index_sequence<4>());
    RegisterArray<Triple>("Triple", std::make_index_sequence<3>());
    emscripten::value_object<Decomposition>("Decomposition")
        .field("translation", &Decomposition::translation)
        .field("scale", &Decomposition::scale)
        .field("shear", &Decomposition::shear)
        .field("rotation", &Decomposition::rotation);
    RegisterOutcome<Matrix3>("Matrix3Outcome");
    RegisterOutcome<Matrix4>("Matrix4Outcome");
    RegisterOutcome<Quaternion>("QuaternionOutcome");
    RegisterOutcome<Triple>("TripleOutcome");
    RegisterOutcome<double>("NumberOutcome");
    RegisterOutcome<bool>("BooleanOutcome");
    // The twelve numbers isQuadEdgeOn takes as its quad.
    RegisterArray<std::array<double, 12>>("Quad", std::make_index_sequence<12>());
    RegisterOutcome<Decomposition>("DecompositionOutcome");

    function("identity3", &Identity3);
    function("identity4", &Identity4);
    function("concat3", &Concat3);
    function("concat4", &Concat4);
    function("invert3", &Invert3);
    function("invert4", &Invert4);
    function("determinant4", &Determinant4);
    function("translate3", &Translate3);
    function("rotate3", &Rotate3);
    function("scale3", &Scale3);
    function("translate4", &Translate4);
    function("scale4", &Scale4);
    function("rotate4", &Rotate4);
    function("rotateXYZ4", &RotateXYZ4);
    function("decompose", &Decompose);
    function("eulerXYZ", &EulerXYZ);
    function("matrixToQuaternion", &MatrixToQuaternion);
    function("quaternionToMatrix", &QuaternionToMatrix);
    function("slerp", &Slerp);
    function("mapPoints3", &MapPoints3);
    function("mapPoints4", &MapPoints4);
    function("transpose4", &Transpose4);
    function("lookAt", &LookAt);
    function("perspective4", &Perspective4);
    function("isQuadEdgeOn", &IsQuadEdgeOn);
    function("toScreen", &ToScreen);
    function("signedArea", &SignedArea);
    function("pointsInPolygon", &PointsInPolygon);
    function("convexHull", &ConvexHull);
    function("clipPolygon", &ClipPolygon);
    function("takeReport", &TakeReport);

    // The bases are registered without constructors, so JavaScript creates only Layer2D and
    // Layer3D, whose default constructors leave the polygon empty until buildAt is called.
    emscripten::class_<Layer<K_TransformPoly2D>> base2d("LayerBase2D");
    RegisterQueries(base2d);
    emscripten::class_<Layer2D, emscripten::base<Layer<K_TransformPoly2D>>>("Layer2D")
        .constructor<>()
        .function("buildAt", &Layer2D::BuildAt);
    emscripten::class_<Layer<K_TransformPoly3D>> base3d("LayerBase3D");
    RegisterQueries(base3d);
    emscripten::class_<Layer3D, emscripten::base<Layer<K_TransformPoly3D>>>("Layer3D")
        .constructor<>()
        .function("buildAt", &Layer3D::BuildAt)
        .function("crossings", &Layer3D::Crossings);
}
