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

}  // namespace kscene
