#include "view.h"

#include <cmath>

namespace kscene {
namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

K_Vector3d Vector(const std::array<double, 3>& v) {
    return {v[0], v[1], v[2]};
}

// Layer pixels (y down, origin at the top-left corner) to world (y up, the layer's centre at its
// position): centre, flip y, scale, turn, move.
K_Matrix4 LayerToWorld(const Layer& layer) {
    K_Matrix4 m(true);
    K_TranslateMatrix4(-layer.width / 2, -layer.height / 2, 0, &m);
    K_ScaleMatrix4(layer.scale[0], -layer.scale[1], 1, &m);
    K_RotateMatrix4XYZ(layer.rotation[0] * kRadiansPerDegree, layer.rotation[1] * kRadiansPerDegree,
                       layer.rotation[2] * kRadiansPerDegree, &m);
    K_TranslateMatrix4(layer.position[0], layer.position[1], layer.position[2], &m);
    return m;
}

// World to eye space: x right, y up and z the depth in front of the eye, so the near plane
// z = 0.1 lies just in front of it. K_LookAtMatrix's rows are the camera's side, up and forward
// axes and carry no position: for row vectors that maps eye directions to the world, so the
// eye is moved to the origin first and the rotation applied transposed (its inverse).
K_Matrix4 WorldToEye(const Camera& camera) {
    K_Matrix4 m(true);
    K_TranslateMatrix4(-camera.eye[0], -camera.eye[1], -camera.eye[2], &m);
    K_Matrix4 look = K_LookAtMatrix(Vector(camera.eye), Vector(camera.target), Vector(camera.up));
    K_TransposeMatrix4(&look, &look);
    K_ConcatMatrix4(&m, &look, &m);
    return m;
}

// Eye space to screen pixels: the perspective divide by z / focalLength, y flipped to grow down,
// the view axis at the screen's centre.
K_Matrix4 EyeToScreen(const Scene& scene) {
    K_Matrix4 m(true);
    m.Project(scene.camera.focalLength);
    m.Scale(1, -1, 1);
    m.Translate(scene.screenWidth / 2, scene.screenHeight / 2, 0);
    return m;
}

std::array<K_Vector2d, 4> Corners(const Layer& layer) {
    return {{{0, 0}, {layer.width, 0}, {layer.width, layer.height}, {0, layer.height}}};
}

template <class Poly>
void Query(const Scene& scene, const ViewOptions& options, const Poly& poly, LayerView* view) {
    for (const TestPoint& point : scene.points) {
        const K_Vector2d at{point.at[0], point.at[1]};
        view->hits.push_back(
            {poly.IsPointInside(&at, options.tolerance), poly.GetMinimumEdgeDistance(&at)});
    }
}

LayerView View3D(const Scene& scene, const ViewOptions& options, const Layer& layer,
                 const K_Matrix4& worldToEye, const K_Matrix4& eyeToScreen) {
    LayerView view{&layer, false, false, {}, {}, {}, {}, 0, {}};
    K_Matrix4 layerToEye = LayerToWorld(layer);
    K_ConcatMatrix4(&layerToEye, &worldToEye, &layerToEye);

    K_TransformPoly3D poly;
    const auto corners = Corners(layer);
    double quad[12];
    for (int i = 0; i < 4; ++i) {
        poly.SetLayerPoint(i, corners[i]);
        quad[3 * i] = corners[i].x;
        quad[3 * i + 1] = corners[i].y;
        quad[3 * i + 2] = 0;
    }
    unsigned char edgeOn = 0;
    K_IsQuadEdgeOn(&layerToEye.m[0][0], quad, options.edgeOnCosine, 0, &edgeOn);
    view.edgeOn = edgeOn != 0;

    poly.TransformPointsToEye(layerToEye);
    poly.TransformPointsToScreen(eyeToScreen);
    poly.InitPolyPoints();

    view.visible = poly.IsVisible();
    for (int i = 0; i < 4; ++i)
        view.behind[i] = !poly.GetPoint(i, &view.corners[i]);
    for (int i = 0; i < 4; ++i) {
        std::pair<K_Vector2d, K_Vector2d> edge;
        const bool startBehind = view.behind[i], endBehind = view.behind[(i + 1) % 4];
        if (startBehind != endBehind && poly.GetEdge(i, &edge))
            view.crossings.push_back({i, startBehind ? edge.first : edge.second});
    }
    const K_Vector2d* outline = poly.GetPolyPoints();
    view.outline.assign(outline, outline + poly.NumPolyPoints());
    Query(scene, options, poly, &view);
    return view;
}

LayerView View2D(const Scene& scene, const ViewOptions& options, const Layer& layer) {
    LayerView view{&layer, false, false, {}, {}, {}, {}, 0, {}};
    K_Matrix3 layerToScreen;
    K_SetIdentityMatrix(&layerToScreen);
    K_TranslateMatrix(&layerToScreen, -layer.width / 2, -layer.height / 2);
    K_ScaleMatrix(&layerToScreen, layer.scale[0], layer.scale[1], 0, 0);
    K_RotateMatrix(&layerToScreen, layer.rotation[2], 0, 0);
    K_TranslateMatrix(&layerToScreen, layer.position[0], layer.position[1]);

    K_TransformPoly2D poly;
    const auto corners = Corners(layer);
    for (int i = 0; i < 4; ++i)
        poly.SetLayerPoint(i, corners[i]);
    poly.TransformPoints(layerToScreen);

    view.visible = poly.IsVisible();
    for (int i = 0; i < 4; ++i)
        view.behind[i] = !poly.GetPoint(i, &view.corners[i]);
    poly.InitPolyPoints();
    const K_Vector2d* outline = poly.GetPolyPoints();
    view.outline.assign(outline, outline + poly.NumPolyPoints());
    Query(scene, options, poly, &view);
    return view;
}

}  // namespace

std::vector<LayerView> ViewScene(const Scene& scene, const ViewOptions& options) {
    const K_Matrix4 worldToEye = WorldToEye(scene.camera);
    const K_Matrix4 eyeToScreen = EyeToScreen(scene);
    std::vector<LayerView> views;
    for (const Layer& layer : scene.layers) {
        views.push_back(layer.flat ? View2D(scene, options, layer)
                                   : View3D(scene, options, layer, worldToEye, eyeToScreen));
        LayerView& view = views.back();
        view.area =
            K_SignedPolygonArea2D(view.outline.data(), static_cast<int32_t>(view.outline.size()));
    }
    return views;
}

}  // namespace kscene
