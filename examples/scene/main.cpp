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

#include "output.h"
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
    const auto inRange = [](double low, double high, const char* description) {
        return CLI::Validator(
            [=](const std::string& text) -> std::string {
                const double value = std::strtod(text.c_str(), nullptr);
                return value >= low && value <= high ? ""
                                                     : std::string("must be in ") + description;
            },
            description);
    };
    const auto notEmpty = CLI::Validator(
        [](const std::string& text) -> std::string {
            return text.empty() ? "must name a file" : "";
        },
        "FILE");
    app.add_option("--scene", sceneFile, "Scene file (JSON, as --print-default-scene writes)");
    app.add_option("--svg", svgFile,
                   "Also write a picture of the screen to this SVG file: a new file or a regular "
                   "file (through a symbolic link, the file it leads to), never the scene file")
        ->check(notEmpty);
    app.add_option("--tolerance", options.tolerance,
                   "A point this many pixels from an outline counts as inside (default 0)")
        ->check(inRange(0, 1e6, "[0, 1e6]"));
    app.add_option("--edge-on", options.edgeOnCosine,
                   "A 3D layer is edge-on when the cosine between its normal and the view is "
                   "below this (default 0.05)")
        ->check(inRange(0, 1, "[0, 1]"));
    app.add_flag("--print-default-scene", printDefault,
                 "Print the built-in scene as JSON and exit");
    CLI11_PARSE(app, argc, argv);

    try {
        if (printDefault) {
            std::fputs(kscene::DefaultSceneJson(), stdout);
            kscene::FinishStandardOutput();
            return 0;
        }
        const kscene::Scene scene =
            sceneFile.empty() ? kscene::ParseScene(kscene::DefaultSceneJson(), "(default scene)")
                              : kscene::ReadSceneFile(sceneFile);
        const std::string picture =
            svgFile.empty() ? "" : kscene::PictureTarget(svgFile, sceneFile);
        const std::vector<kscene::LayerView> views = kscene::ViewScene(scene, options);
        if (!picture.empty()) kscene::WriteFileAtomically(picture, kscene::RenderSvg(scene, views));
        kscene::PrintReport(stdout, scene, views, options);
        kscene::FinishStandardOutput();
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
