// kscene: layers placed in a 3D scene, their outlines clipped at the near plane, points
// hit-tested against them; as text, and as an SVG picture of the screen with --svg.
//
// Conventions (see scene.h and view.cpp): the world is left-handed with y up, the camera looks
// along its eye-space +z, and eye z is the depth in front of the eye; screen and layer pixels
// grow down. A positive signed area means the layer's front faces the camera.
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include "report.h"
#include "scene.h"
#include "view.h"

int main(int argc, char** argv) {
    CLI::App app{
        "Places the layers of a scene in 3D with K, clips their outlines at the near plane and\n"
        "hit-tests points against them. Without --scene it shows a built-in scene."};
    std::string sceneFile, svgFile;
    bool printDefault = false;
    kscene::ViewOptions options{0.0, 0.05};
    const auto distance = CLI::Validator(
        [](const std::string& text) -> std::string {
            const double value = std::strtod(text.c_str(), nullptr);
            return std::isfinite(value) && value >= 0 && value <= 1e6 ? "" : "must be in [0, 1e6]";
        },
        "[0, 1e6]");
    app.add_option("--scene", sceneFile, "Scene file (JSON, as --print-default-scene writes)");
    app.add_option("--svg", svgFile, "Also write a picture of the screen to this SVG file");
    app.add_option("--tolerance", options.tolerance,
                   "A point this many pixels from an outline counts as inside (default 0)")
        ->check(distance);
    app.add_option("--edge-on", options.edgeOnCosine,
                   "A 3D layer is edge-on when the cosine between its normal and the view is "
                   "below this (default 0.05)")
        ->check(distance);
    app.add_flag("--print-default-scene", printDefault,
                 "Print the built-in scene as JSON and exit");
    CLI11_PARSE(app, argc, argv);

    if (printDefault) {
        std::fputs(kscene::DefaultSceneJson(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    try {
        const kscene::Scene scene =
            sceneFile.empty() ? kscene::ParseScene(kscene::DefaultSceneJson(), "(default scene)")
                              : kscene::ReadSceneFile(sceneFile);
        const std::vector<kscene::LayerView> views = kscene::ViewScene(scene, options);
        if (!svgFile.empty()) kscene::WriteFileAtomically(svgFile, kscene::RenderSvg(scene, views));
        kscene::PrintReport(stdout, scene, views, options);
        return 0;
    } catch (const kscene::SceneError& e) {
        std::fprintf(stderr, "kscene: %s\n", e.what());
    } catch (long code) {
        std::fprintf(stderr, "kscene: K failed with code %ld\n", code);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kscene: %s\n", e.what());
    }
    return 1;
}
