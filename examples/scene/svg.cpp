/*
 * Draws a scene's layer views as one SVG picture: the screen with a grey margin, each visible
 * layer's clipped outline, diamonds where edges cross the near plane, test points as circles, and
 * a legend. RenderSvg first gives one LabelPlacer everything a label must keep clear of: the
 * screen frame, the drawn outlines, the point markers and the crossing diamonds. It then places
 * corner, crossing and point labels in that order, so each label also avoids those placed before
 * it. Labels are gathered in their own string and appended after every shape, so they are drawn on
 * top. Box supplies the geometry: containment, overlap, segment and polygon clipping.
 */
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <iterator>

#include "report.h"

namespace kscene {
namespace {

constexpr double kMargin = 60;      // room around the screen frame for what lies just off it
constexpr double kLegendLine = 20;  // height of one legend line
constexpr double kLabelSize = 11;   // font size of the labels in the picture
constexpr double kPointRadius = 5;  // a test point's marker, unless an outline is nearer
constexpr double kOutlineStroke = 2;
constexpr double kMarkerStroke = 1;
const char* const kLayerColours[] = {"#3b6fd4", "#f08c00", "#8e44ad",
                                     "#16a3a3", "#b5651d", "#5c5c5c"};
const char kInsideColour[] = "#10a040";
const char kOutsideColour[] = "#e02020";

void Append(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats into a 512-byte buffer, so one call appends at most 511 characters; a 600-character
// result is cut to 511, and a formatting error appends nothing. The polygon's points are therefore
// appended one call each.
void Append(std::string* out, const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    out->append(buffer, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}

// Replaces the four characters that matter in element text and in double-quoted attributes; every
// attribute written here uses double quotes, so apostrophes are left as they are.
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

// Picture coordinates with y growing down, so top <= bottom. Contains counts the edges as inside,
// while Overlaps is strict: boxes that only touch do not overlap.
struct Box {
    double left, top, right, bottom;

    bool Contains(const K_Vector2d& p) const {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }

    bool Overlaps(const Box& other) const {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }

    Box Grown(double by) const { return {left - by, top - by, right + by, bottom + by}; }

    // The part of the segment a-b inside the box, as parameters t0 <= t1 along it (Liang and
    // Barsky's clip); false when the segment misses the box.
    bool Clip(const K_Vector2d& a, const K_Vector2d& b, double* t0, double* t1) const {
        // For example, a box from 0 to 10 and a = (-5, 5), b = (5, 5) give d = (10, 0). The x axis
        // enters at t = 0.5 and leaves at 1.5, and the y axis is parallel but within the slab. The
        // result is t0 = 0.5 and t1 = 1.
        const double d[2] = {b.x - a.x, b.y - a.y};
        const double low[2] = {left - a.x, top - a.y}, high[2] = {right - a.x, bottom - a.y};
        *t0 = 0;
        *t1 = 1;
        for (int axis = 0; axis < 2; ++axis) {
            // A segment parallel to this axis is either inside the slab all along or misses the
            // box entirely; low > 0 means a lies before the low side, and high < 0 means it lies
            // past the high side.
            if (d[axis] == 0) {
                if (low[axis] > 0 || high[axis] < 0) return false;
                continue;
            }
            double enter = low[axis] / d[axis], leave = high[axis] / d[axis];
            // A negative direction meets the high side first, hence the swap.
            if (enter > leave) std::swap(enter, leave);
            *t0 = std::max(*t0, enter);
            *t1 = std::min(*t1, leave);
        }
        return *t0 <= *t1;
    }

    bool Crosses(const K_Vector2d& a, const K_Vector2d& b) const {
        double t0, t1;
        return Clip(a, b, &t0, &t1);
    }

    // The picture shows the screen and a margin; coordinates far outside (an outline running
    // towards the near plane reaches millions of pixels) are cut off with K's own polygon clip.
    std::vector<K_Vector2d> ClipPolygon(const std::vector<K_Vector2d>& outline) const {
        // The points become four-component points with z 0 and w 1 for K_PolyPolyClip2D and come
        // back as their x and y.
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

    // Where the way from `from` (inside) to `p` (beyond) leaves the box.
    K_Vector2d Border(const K_Vector2d& from, const K_Vector2d& p) const {
        // `from` must lie inside, so a coordinate of p beyond a side makes that coordinate's
        // difference nonzero and the division defined. For example, with right = 100, from (50,
        // 50) and p (250, 50), t = 50 / 200 = 0.25, which gives (100, 50).
        double t = 1;
        const double dx = p.x - from.x, dy = p.y - from.y;
        if (p.x > right) t = std::min(t, (right - from.x) / dx);
        if (p.x < left) t = std::min(t, (left - from.x) / dx);
        if (p.y > bottom) t = std::min(t, (bottom - from.y) / dy);
        if (p.y < top) t = std::min(t, (top - from.y) / dy);
        return {from.x + dx * t, from.y + dy * t};
    }
};

struct Segment {
    K_Vector2d a, b;
};

double DistanceToSegment(const K_Vector2d& p, const Segment& s) {
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (s.a.x + t * dx), p.y - (s.a.y + t * dy));
}

struct Label {
    K_Vector2d at;  // the baseline's anchor point
    const char* anchor;
    std::string text;
};

// Puts each label near its point where it covers no other label, marker or line of the picture,
// trying the directions nearest the one asked for first, then further out. Text extents are
// estimated (0.6 em per character, 1 em high), which holds for the usual sans-serif faces.
class LabelPlacer {
public:
    explicit LabelPlacer(const Box& picture) : picture_(picture) {}

    void AvoidLine(const K_Vector2d& a, const K_Vector2d& b) { lines_.push_back({a, b}); }
    void AvoidPolygon(const std::vector<K_Vector2d>& points) {
        for (size_t i = 0; i < points.size(); ++i)
            AvoidLine(points[i], points[(i + 1) % points.size()]);
    }
    void AvoidBox(const Box& box) { boxes_.push_back(box); }

    Label Place(const K_Vector2d& at, const std::string& text, double towardsX, double towardsY) {
        const double wanted = std::atan2(towardsY, towardsX);
        double directions[8];
        for (int i = 0; i < 8; ++i)
            directions[i] = wanted + (i % 2 ? 1 : -1) * ((i + 1) / 2) * (3.14159265358979 / 4);
        // Clear of everything if it can be, else at least of other labels and markers.
        for (const bool clearOfLines : {true, false}) {
            // All eight directions are tried at each distance before moving further out, so a near
            // label in a poorer direction wins over a far one in the wanted direction.
            for (const double distance : {6.0, 10.0, 16.0, 24.0, 34.0}) {
                for (const double angle : directions) {
                    Box box;
                    const Label label = Candidate(at, text, std::cos(angle) * distance,
                                                  std::sin(angle) * distance, &box);
                    if (Free(box, clearOfLines)) {
                        // Recorded so that later labels keep clear of this one.
                        boxes_.push_back(box);
                        return label;
                    }
                }
            }
        }
        // Nothing fits, so the label goes 6 px in the wanted direction, may overlap, and is not
        // recorded.
        Box box;
        return Candidate(at, text, std::cos(wanted) * 6, std::sin(wanted) * 6, &box);
    }

private:
    // The label `offset` away from `at`, on the side the offset points to.
    static Label Candidate(const K_Vector2d& at, const std::string& text, double dx, double dy,
                           Box* box) {
        size_t characters = 0;
        // Counts UTF-8 code points by skipping continuation bytes (10xxxxxx), so "é", two bytes,
        // counts once.
        for (const char c : text)
            characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        // For example, 5 characters at 11 px give 0.6 * 11 * 5 = 33 px.
        const double width = 0.6 * kLabelSize * static_cast<double>(characters);
        const double x = at.x + dx, y = at.y + dy;
        const double slack = 0.38;  // |cos| or |sin| beyond which the label sits to one side
        Label label{{x, 0}, "middle", text};
        box->left = x - width / 2;
        // The label goes to one side only when the offset is further than about 22 degrees from
        // vertical. An offset of (6, 0) anchors at the start with the box from x to x + width,
        // while (0, 6) stays centred with the box's top at y.
        if (dx > slack * std::hypot(dx, dy)) {
            label.anchor = "start";
            box->left = x;
        } else if (dx < -slack * std::hypot(dx, dy)) {
            label.anchor = "end";
            box->left = x - width;
        }
        box->right = box->left + width;
        box->top = y - kLabelSize / 2;
        if (dy > slack * std::hypot(dx, dy)) box->top = y;
        if (dy < -slack * std::hypot(dx, dy)) box->top = y - kLabelSize;
        box->bottom = box->top + kLabelSize;
        // The baseline sits 0.8 em below the box's top, inside the estimated 1-em box.
        label.at.y = box->top + 0.8 * kLabelSize;
        return label;
    }

    // The box must lie wholly within the picture. Padded by the outline's stroke width, it must
    // not overlap any recorded box, and on the first pass it must not cross any line either.
    bool Free(const Box& box, bool clearOfLines) const {
        if (box.left < picture_.left || box.right > picture_.right || box.top < picture_.top ||
            box.bottom > picture_.bottom)
            return false;
        const Box padded = box.Grown(kOutlineStroke);
        for (const Box& other : boxes_) {
            if (padded.Overlaps(other)) return false;
        }
        for (const Segment& line : lines_) {
            if (clearOfLines && padded.Crosses(line.a, line.b)) return false;
        }
        return true;
    }

    Box picture_;
    std::vector<Segment> lines_;
    std::vector<Box> boxes_;
};

// The diamond has a 7 px half-diagonal; DiamondBox below uses 8 so the 1.5 px stroke is covered.
void Diamond(std::string* svg, const K_Vector2d& p, const char* fill) {
    Append(svg,
           "<polygon class=\"crossing\" points=\"%.2f,%.2f %.2f,%.2f %.2f,%.2f %.2f,%.2f\" "
           "fill=\"%s\" stroke=\"black\" stroke-width=\"1.5\"/>\n",
           p.x, p.y - 7, p.x + 7, p.y, p.x, p.y + 7, p.x - 7, p.y, fill);
}

Box DiamondBox(const K_Vector2d& p) {
    return {p.x - 8, p.y - 8, p.x + 8, p.y + 8};
}

void Text(std::string* svg, const Label& label, const char* colour) {
    Append(svg,
           "<text class=\"label\" x=\"%.2f\" y=\"%.2f\" fill=\"%s\" font-size=\"%g\" "
           "text-anchor=\"%s\">%s</text>\n",
           label.at.x, label.at.y, colour, kLabelSize, label.anchor, Escape(label.text).c_str());
}

// A crossing beyond the picture is drawn where its edge leaves the picture, when the edge runs
// through it, or else where the way from the screen's centre to it does; it is hollow then.
K_Vector2d CrossingMark(const Box& markers, const K_Vector2d& centre, const K_Vector2d& from,
                        const K_Vector2d& crossing) {
    // `from` is the edge's corner in front of the near plane. The mark goes where the edge leaves
    // `markers` (t1); an edge that misses the box falls back to the ray from the centre.
    double t0, t1;
    if (markers.Clip(from, crossing, &t0, &t1))
        return {from.x + (crossing.x - from.x) * t1, from.y + (crossing.y - from.y) * t1};
    return markers.Border(centre, crossing);
}

}  // namespace

// Each view must have one hit per test point, since hits is indexed by the point's index. A view's
// colour comes from its index and is shared by its outline, labels, crossings and legend line.
std::string RenderSvg(const Scene& scene, const std::vector<LayerView>& views) {
    const double width = scene.screenWidth, height = scene.screenHeight;
    const Box frame{-kMargin, -kMargin, width + kMargin, height + kMargin};
    // Shrinking by DiamondBox's half-size keeps a diamond moved to this border inside the frame.
    const Box markerFrame = frame.Grown(-8);
    const K_Vector2d centre{width / 2, height / 2};
    // One legend line per view plus four fixed ones. For example, two layers on a 600 px high
    // screen give 600 + 120 + 6 * 20 + 10 = 850.
    const size_t legendLines = views.size() + 4;
    const double pictureHeight = height + 2 * kMargin + legendLines * kLegendLine + 10;

    // Without a width and height the picture scales to its window, the whole legend included.
    std::string svg;
    Append(&svg,
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"%.2f %.2f %.2f %.2f\" "
           "font-family=\"sans-serif\" font-size=\"13\">\n",
           -kMargin, -kMargin, width + 2 * kMargin, pictureHeight);
    Append(&svg, "<title>kscene: layers on a %g x %g screen</title>\n", width, height);
    Append(&svg,
           "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"#f4f4f4\"/>\n"
           "<rect class=\"screen\" x=\"0\" y=\"0\" width=\"%.2f\" height=\"%.2f\" fill=\"white\" "
           "stroke=\"black\" stroke-width=\"2\"/>\n",
           -kMargin, -kMargin, width + 2 * kMargin, pictureHeight, width, height);

    LabelPlacer placer(frame);
    // The screen's border counts as lines labels should not cross.
    placer.AvoidPolygon({{0, 0}, {width, 0}, {width, height}, {0, height}});
    std::vector<std::vector<K_Vector2d>> drawn(views.size());
    for (size_t i = 0; i < views.size(); ++i) {
        if (!views[i].visible) continue;
        // Views that are not visible keep an empty entry, so nothing is drawn or avoided for them.
        drawn[i] = frame.ClipPolygon(views[i].outline);
        placer.AvoidPolygon(drawn[i]);
    }

    // A test point's marker shrinks so that it stays clear of every outline it is outside of.
    std::vector<double> radius(scene.points.size(), kPointRadius);
    for (size_t p = 0; p < scene.points.size(); ++p) {
        const K_Vector2d at{scene.points[p].at[0], scene.points[p].at[1]};
        for (size_t i = 0; i < views.size(); ++i) {
            // Only outlines the point lies outside of shrink its marker; a marker may overlap the
            // outline of a layer it is inside.
            if (views[i].hits[p].inside) continue;
            for (size_t k = 0; k < drawn[i].size(); ++k) {
                const Segment edge{drawn[i][k], drawn[i][(k + 1) % drawn[i].size()]};
                const double clear = DistanceToSegment(at, edge) - kOutlineStroke / 2;
                radius[p] = std::min(radius[p], clear - kMarkerStroke / 2 - 0.5);
            }
        }
        radius[p] = std::max(radius[p], 1.5);
        placer.AvoidBox(Box{at.x, at.y, at.x, at.y}.Grown(radius[p]));
    }

    struct Mark {
        K_Vector2d at;
        bool inPicture;
        std::string name;
        const char* colour;
    };
    std::vector<Mark> marks;
    for (size_t i = 0; i < views.size(); ++i) {
        const LayerView& view = views[i];
        if (!view.visible) continue;
        const char* colour = kLayerColours[i % std::size(kLayerColours)];
        for (const Crossing& crossing : view.crossings) {
            const int start = crossing.edge, end = (crossing.edge + 1) % 4;
            // Exactly one end of a crossing edge is behind, so the other end supplies the corner's
            // screen point.
            const K_Vector2d from = view.behind[start] ? view.corners[end] : view.corners[start];
            // A crossing within the frame is drawn where it is and filled. Otherwise it is moved
            // to the border and drawn white.
            const bool inPicture = frame.Contains(crossing.at);
            const K_Vector2d at =
                inPicture ? crossing.at : CrossingMark(markerFrame, centre, from, crossing.at);
            // Named by its corners, in the layer's colour, as the corner labels are.
            marks.push_back(
                {at, inPicture, std::to_string(start) + "-" + std::to_string(end), colour});
            placer.AvoidBox(DiamondBox(at));
        }
    }

    std::string labels;
    for (size_t i = 0; i < views.size(); ++i) {
        const LayerView& view = views[i];
        if (!view.visible) continue;
        const char* colour = kLayerColours[i % std::size(kLayerColours)];
        Append(&svg,
               "<polygon class=\"layer\" fill=\"%s\" fill-opacity=\"0.35\" stroke=\"%s\" "
               "stroke-width=\"%g\" points=\"",
               colour, colour, kOutlineStroke);
        for (size_t k = 0; k < drawn[i].size(); ++k)
            Append(&svg, "%s%.2f,%.2f", k ? " " : "", drawn[i][k].x, drawn[i][k].y);
        Append(&svg, "\"><title>%s</title></polygon>\n", Escape(view.layer->name).c_str());
        // The plain mean of the outline's points; corner labels are pushed away from it.
        K_Vector2d middle{0, 0};
        for (const K_Vector2d& p : view.outline) {
            middle.x += p.x / static_cast<double>(view.outline.size());
            middle.y += p.y / static_cast<double>(view.outline.size());
        }
        for (int c = 0; c < 4; ++c) {
            // Corners behind the near plane or off the picture get no label; corner 0's label also
            // carries the layer's name.
            if (view.behind[c] || !frame.Contains(view.corners[c])) continue;
            // Away from the outline's middle first, so the label sits outside the layer.
            const K_Vector2d at = view.corners[c];
            const std::string text = (c == 0 ? view.layer->name + " " : "") + std::to_string(c);
            Text(&labels, placer.Place(at, text, at.x - middle.x, at.y - middle.y), colour);
        }
    }
    for (const Mark& mark : marks) {
        Diamond(&svg, mark.at, mark.inPicture ? mark.colour : "white");
        // Crossing labels prefer the direction towards the screen's centre, so a mark moved to the
        // border is labelled inwards.
        const double dx = mark.at.x - centre.x, dy = mark.at.y - centre.y;
        Text(&labels, placer.Place(mark.at, mark.name, -dx, -dy), mark.colour);
    }

    for (size_t p = 0; p < scene.points.size(); ++p) {
        const TestPoint& point = scene.points[p];
        std::string hits;
        for (const LayerView& view : views) {
            // Joins the names of every layer whose hit for this point is inside; an empty list
            // colours the marker red.
            if (view.hits[p].inside) hits += (hits.empty() ? "" : ", ") + view.layer->name;
        }
        Append(&svg,
               "<circle class=\"point\" cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\" fill=\"%s\" "
               "stroke=\"black\" stroke-width=\"%g\"><title>%s: %s</title></circle>\n",
               point.at[0], point.at[1], radius[p], hits.empty() ? kOutsideColour : kInsideColour,
               kMarkerStroke, Escape(point.name).c_str(),
               hits.empty() ? "outside every layer" : Escape("inside " + hits).c_str());
        // Point labels prefer the right-hand side.
        Text(&labels, placer.Place({point.at[0], point.at[1]}, point.name, 1, 0), "black");
    }
    // Labels go after every shape so they are drawn above them.
    svg += labels;

    // The legend starts one line below the bottom margin. Each swatch is centred on y, and its
    // text baseline sits 4 px lower.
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
        // The number of this layer's corners behind the near plane.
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
         "where the edge between two corners crosses the near plane, named by them (hollow: "
         "beyond the picture, drawn at its border)");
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

}  // namespace kscene
