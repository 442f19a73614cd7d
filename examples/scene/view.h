// What K makes of a scene: each layer's matrices, clipped outline and hit tests.
#pragma once

#include <array>
#include <vector>

#include "K/K.h"
#include "scene.h"

namespace kscene {

struct Crossing {
    int edge;  // from corner `edge` to corner (edge + 1) % 4
    K_Vector2d at;
};

struct Hit {
    bool inside;
    double distance;  // to the nearest visible edge; -1 when none is visible
};

struct LayerView {
    const Layer* layer;
    bool visible;
    bool edgeOn;                        // 3D layers only
    std::array<bool, 4> behind;         // corner i is behind the near plane
    std::array<K_Vector2d, 4> corners;  // screen points of the corners not behind
    std::vector<Crossing> crossings;    // where edges cross the near plane, on the screen
    std::vector<K_Vector2d> outline;    // the clipped outline, screen points in corner order
    double area;                        // K_SignedPolygonArea2D of the outline
    std::vector<Hit> hits;              // one per test point
};

struct ViewOptions {
    double tolerance;     // hit-test distance, pixels
    double edgeOnCosine;  // K_IsQuadEdgeOn's limit on the cosine of the viewing angle
};

// Runs every layer of `scene` through K. Throws what K throws (a long code).
std::vector<LayerView> ViewScene(const Scene& scene, const ViewOptions& options);

}  // namespace kscene
