/*
 * Prints the text report for a scene and the views computed for it. A header describes the screen
 * and camera. Each layer then gets its visibility, corners, near-plane crossings, clipped outline
 * and signed area. Each test point gets one line naming the layers it is inside and outside, with
 * distances. `view.hits[p]` is indexed by the point's position in `scene.points`, so every view
 * must hold one hit per scene point.
 */
#include "report.h"

namespace kscene {
namespace {

void PrintPoint(std::FILE* out, const K_Vector2d& p) {
    std::fprintf(out, "(%.2f, %.2f)", p.x, p.y);
}

// A positive area means the layer's front faces the camera, matching the sign convention kscene
// uses for outlines.
const char* Facing(double area) {
    if (area > 0) return "front towards the camera";
    if (area < 0) return "back towards the camera";
    return "no area";
}

}  // namespace

void PrintReport(std::FILE* out, const Scene& scene, const std::vector<LayerView>& views,
                 const ViewOptions& options) {
    const Camera& c = scene.camera;
    // The near-plane depth is a literal in this text, not read from the scene or the options.
    std::fprintf(out,
                 "screen %g x %g; camera at (%g, %g, %g) looking at (%g, %g, %g), focal length %g;"
                 " near plane at eye z = 0.1\n",
                 scene.screenWidth, scene.screenHeight, c.eye[0], c.eye[1], c.eye[2], c.target[0],
                 c.target[1], c.target[2], c.focalLength);

    for (const LayerView& view : views) {
        const Layer& layer = *view.layer;
        std::fprintf(out, "\nlayer \"%s\" (%s, %g x %g): %s\n", layer.name.c_str(),
                     layer.flat ? "2D" : "3D", layer.width, layer.height,
                     view.visible ? "visible" : "not visible");
        if (!layer.flat) std::fprintf(out, "  edge-on: %s\n", view.edgeOn ? "yes" : "no");
        std::fprintf(out, "  corners:");
        for (int i = 0; i < 4; ++i) {
            std::fprintf(out, " %d ", i);
            // A corner behind the near plane has no screen position, so text stands in for its
            // coordinates.
            if (view.behind[i])
                std::fprintf(out, "behind the near plane");
            else
                PrintPoint(out, view.corners[i]);
        }
        std::fprintf(out, "\n");
        for (const Crossing& crossing : view.crossings) {
            // Edge k joins corner k to corner (k+1) % 4, so edge 3 prints as 3-0.
            std::fprintf(out, "  edge %d-%d crosses the near plane at ", crossing.edge,
                         (crossing.edge + 1) % 4);
            PrintPoint(out, crossing.at);
            std::fprintf(out, "\n");
        }
        std::fprintf(out, "  outline: %zu points", view.outline.size());
        for (const K_Vector2d& p : view.outline) {
            std::fprintf(out, " ");
            PrintPoint(out, p);
        }
        std::fprintf(out, "\n  signed area: %.2f (%s)\n", view.area, Facing(view.area));
    }

    std::fprintf(out, "\nhit tests (tolerance %g; distance to each outline in brackets):\n",
                 options.tolerance);
    for (size_t p = 0; p < scene.points.size(); ++p) {
        const TestPoint& point = scene.points[p];
        std::fprintf(out, "  \"%s\" at (%g, %g):", point.name.c_str(), point.at[0], point.at[1]);
        // Two passes over the views, inside first and then outside, give a line such as `inside
        // "card" [0.00]; outside "floor" [12.30]`; `first` decides whether the lead or a comma
        // comes before each name.
        for (const bool inside : {true, false}) {
            const char* lead = inside ? " inside " : "; outside ";
            bool first = true;
            for (const LayerView& view : views) {
                const Hit& hit = view.hits[p];
                if (hit.inside != inside) continue;
                std::fprintf(out, "%s\"%s\" [", first ? lead : ", ", view.layer->name.c_str());
                // A negative distance marks an outline with no visible edge to measure to.
                if (hit.distance < 0)
                    std::fprintf(out, "no visible edge]");
                else
                    std::fprintf(out, "%.2f]", hit.distance);
                first = false;
            }
            // When no layer holds the point this still prints, and the outside pass then opens
            // with "; outside ".
            if (inside && first) std::fprintf(out, " inside no layer");
        }
        std::fprintf(out, "\n");
    }
}

}  // namespace kscene
