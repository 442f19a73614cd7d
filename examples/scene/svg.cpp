#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "report.h"

namespace kscene {
namespace {

constexpr double kMargin = 60;      // room around the screen frame for what lies just off it
constexpr double kLegendLine = 20;  // height of one legend line
const char* const kLayerColours[] = {"#3b6fd4", "#f08c00", "#8e44ad",
                                     "#16a3a3", "#b5651d", "#5c5c5c"};
const char kInsideColour[] = "#10a040";
const char kOutsideColour[] = "#e02020";

void Append(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string* out, const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    out->append(buffer, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}

std::string Escape(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// The picture shows the screen and a margin; coordinates far outside (an outline running towards
// the near plane reaches millions of pixels) are cut off with K's own polygon clip.
struct Frame {
    double left, top, right, bottom;

    bool Contains(const K_Vector2d& p) const {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }

    std::vector<K_Vector2d> Clip(const std::vector<K_Vector2d>& outline) const {
        const std::vector<K_Vector4T<double>> clip = {
            {left, top, 0, 1}, {right, top, 0, 1}, {right, bottom, 0, 1}, {left, bottom, 0, 1}};
        std::vector<K_Vector4T<double>> subject, result;
        for (const K_Vector2d& p : outline)
            subject.push_back({p.x, p.y, 0, 1});
        K_PolyPolyClip2D(&clip, &subject, &result);
        std::vector<K_Vector2d> clipped;
        for (const auto& p : result)
            clipped.push_back({p.x, p.y});
        return clipped;
    }

    // Where the way from the screen's centre `from` to `p` leaves the frame, for a point beyond.
    K_Vector2d Border(const K_Vector2d& from, const K_Vector2d& p) const {
        double t = 1;
        const double dx = p.x - from.x, dy = p.y - from.y;
        if (p.x > right) t = std::min(t, (right - from.x) / dx);
        if (p.x < left) t = std::min(t, (left - from.x) / dx);
        if (p.y > bottom) t = std::min(t, (bottom - from.y) / dy);
        if (p.y < top) t = std::min(t, (top - from.y) / dy);
        return {from.x + dx * t, from.y + dy * t};
    }
};

void Diamond(std::string* svg, const K_Vector2d& p, const char* fill) {
    Append(svg,
           "<polygon class=\"crossing\" points=\"%.2f,%.2f %.2f,%.2f %.2f,%.2f %.2f,%.2f\" "
           "fill=\"%s\" stroke=\"black\" stroke-width=\"1.5\"/>\n",
           p.x, p.y - 7, p.x + 7, p.y, p.x, p.y + 7, p.x - 7, p.y, fill);
}

}  // namespace

std::string RenderSvg(const Scene& scene, const std::vector<LayerView>& views) {
    const double width = scene.screenWidth, height = scene.screenHeight;
    const Frame frame{-kMargin, -kMargin, width + kMargin, height + kMargin};
    const Frame markerFrame{frame.left + 8, frame.top + 8, frame.right - 8, frame.bottom - 8};
    const K_Vector2d centre{width / 2, height / 2};
    const size_t legendLines = views.size() + 4;
    const double pictureHeight = height + 2 * kMargin + legendLines * kLegendLine + 10;

    std::string svg;
    Append(&svg,
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"%.2f %.2f %.2f %.2f\" "
           "width=\"%.0f\" height=\"%.0f\" font-family=\"sans-serif\" font-size=\"13\">\n",
           -kMargin, -kMargin, width + 2 * kMargin, pictureHeight, width + 2 * kMargin,
           pictureHeight);
    Append(&svg, "<title>kscene: layers on a %g x %g screen</title>\n", width, height);
    Append(&svg,
           "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"#f4f4f4\"/>\n"
           "<rect class=\"screen\" x=\"0\" y=\"0\" width=\"%.2f\" height=\"%.2f\" fill=\"white\" "
           "stroke=\"black\" stroke-width=\"2\"/>\n",
           -kMargin, -kMargin, width + 2 * kMargin, pictureHeight, width, height);

    for (size_t i = 0; i < views.size(); ++i) {
        const LayerView& view = views[i];
        if (!view.visible) continue;
        const char* colour = kLayerColours[i % std::size(kLayerColours)];
        Append(&svg,
               "<polygon class=\"layer\" fill=\"%s\" fill-opacity=\"0.35\" stroke=\"%s\" "
               "stroke-width=\"2\" points=\"",
               colour, colour);
        const std::vector<K_Vector2d> clipped = frame.Clip(view.outline);
        for (size_t k = 0; k < clipped.size(); ++k)
            Append(&svg, "%s%.2f,%.2f", k ? " " : "", clipped[k].x, clipped[k].y);
        Append(&svg, "\"><title>%s</title></polygon>\n", Escape(view.layer->name).c_str());
        K_Vector2d middle{0, 0};
        for (const K_Vector2d& p : view.outline) {
            middle.x += p.x / static_cast<double>(view.outline.size());
            middle.y += p.y / static_cast<double>(view.outline.size());
        }
        for (int c = 0; c < 4; ++c) {
            if (view.behind[c] || !frame.Contains(view.corners[c])) continue;
            // Away from the outline's middle, so the label sits outside the layer.
            const K_Vector2d at = view.corners[c];
            const double dx = at.x - middle.x, dy = at.y - middle.y;
            const double length = std::max(std::hypot(dx, dy), 1e-9);
            const char* anchor = dx > 0.3 * length    ? "start"
                                 : dx < -0.3 * length ? "end"
                                                      : "middle";
            Append(&svg,
                   "<text x=\"%.2f\" y=\"%.2f\" fill=\"%s\" font-size=\"11\" "
                   "text-anchor=\"%s\">%s%d</text>\n",
                   at.x + 8 * dx / length, at.y + 8 * dy / length + 4, colour, anchor,
                   c == 0 ? (Escape(view.layer->name) + " ").c_str() : "", c);
        }
        for (const Crossing& crossing : view.crossings) {
            // One beyond the picture is drawn where the way to it leaves, hollow.
            const bool inside = frame.Contains(crossing.at);
            Diamond(&svg, inside ? crossing.at : markerFrame.Border(centre, crossing.at),
                    inside ? colour : "white");
        }
    }

    for (size_t p = 0; p < scene.points.size(); ++p) {
        const TestPoint& point = scene.points[p];
        std::string hits;
        for (const LayerView& view : views) {
            if (view.hits[p].inside) hits += (hits.empty() ? "" : ", ") + view.layer->name;
        }
        Append(&svg,
               "<circle class=\"point\" cx=\"%.2f\" cy=\"%.2f\" r=\"5\" fill=\"%s\" "
               "stroke=\"black\"><title>%s: %s</title></circle>\n",
               point.at[0], point.at[1], hits.empty() ? kOutsideColour : kInsideColour,
               Escape(point.name).c_str(),
               hits.empty() ? "outside every layer" : Escape("inside " + hits).c_str());
        Append(&svg, "<text x=\"%.2f\" y=\"%.2f\" font-size=\"11\">%s</text>\n", point.at[0] + 8,
               point.at[1] + 4, Escape(point.name).c_str());
    }

    double y = height + kMargin + kLegendLine;
    auto line = [&](const std::string& swatch, const std::string& text) {
        Append(&svg, "%s<text x=\"22\" y=\"%.2f\">%s</text>\n", swatch.c_str(), y + 4,
               Escape(text).c_str());
        y += kLegendLine;
    };
    std::string swatch;
    for (size_t i = 0; i < views.size(); ++i) {
        const LayerView& view = views[i];
        const char* colour = kLayerColours[i % std::size(kLayerColours)];
        swatch.clear();
        Append(&swatch,
               "<rect x=\"0\" y=\"%.2f\" width=\"14\" height=\"10\" fill=\"%s\" "
               "fill-opacity=\"0.35\" stroke=\"%s\"/>",
               y - 5, colour, colour);
        const auto behind = std::count(view.behind.begin(), view.behind.end(), true);
        char text[160];
        std::snprintf(text, sizeof text,
                      ": %s, %s, %zu-point outline, %d corner%s behind the near plane%s",
                      view.layer->flat ? "2D" : "3D", view.visible ? "visible" : "not visible",
                      view.outline.size(), static_cast<int>(behind), behind == 1 ? "" : "s",
                      view.edgeOn ? ", edge-on" : "");
        line(swatch, view.layer->name + text);
    }
    swatch.clear();
    Diamond(&swatch, {7, y}, "#777");
    line(swatch,
         "where an edge crosses the near plane (hollow: off the picture, in that direction)");
    swatch.clear();
    Append(&swatch, "<circle cx=\"7\" cy=\"%.2f\" r=\"5\" fill=\"%s\" stroke=\"black\"/>", y,
           kInsideColour);
    line(swatch, "test point inside at least one layer");
    swatch.clear();
    Append(&swatch, "<circle cx=\"7\" cy=\"%.2f\" r=\"5\" fill=\"%s\" stroke=\"black\"/>", y,
           kOutsideColour);
    line(swatch, "test point outside every layer");
    line("", "black frame: the screen; grey: just beyond it");
    svg += "</svg>\n";
    return svg;
}

void WriteFileAtomically(const std::string& path, const std::string& content) {
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) throw SceneError(path + ": cannot write: " + std::strerror(errno));
    // mkstemp makes the file private; a picture is for everyone who may read the directory.
    const mode_t mask = umask(0);
    umask(mask);
    int error = fchmod(fd, 0666 & ~mask) == 0 ? 0 : errno;
    for (size_t done = 0; !error && done < content.size();) {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno != EINTR) error = errno;
        if (n > 0) done += static_cast<size_t>(n);
    }
    if (!error && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && !error) error = errno;
    if (!error && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error) {
        std::remove(temporary.c_str());
        throw SceneError(path + ": cannot write: " + std::strerror(error));
    }
}

}  // namespace kscene
