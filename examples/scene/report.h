// The scene's answers as text and as an SVG picture of the screen.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "scene.h"
#include "view.h"

namespace kscene {

void PrintReport(std::FILE* out, const Scene& scene, const std::vector<LayerView>& views,
                 const ViewOptions& options);

// The SVG document: the screen frame, the outlines clipped to the picture, near-plane crossings,
// corner labels, the test points and a legend.
std::string RenderSvg(const Scene& scene, const std::vector<LayerView>& views);

// Writes `content` to a temporary file beside `path` and renames it over `path`, so a failure
// leaves no partial file. Throws SceneError naming `path`.
void WriteFileAtomically(const std::string& path, const std::string& content);

}  // namespace kscene
