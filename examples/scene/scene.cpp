#include "scene.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <nlohmann/json.hpp>

namespace kscene {
namespace {

using nlohmann::json;

// Picked to show what K does with layers: a card seen straight on, a floor that runs under the
// camera (one corner behind the eye, so its outline has five points), a card turned almost
// edge-on, and a 2D label on top. The points land inside, outside and exactly on an edge.
const char kDefaultScene[] = R"({
  "screen": {"width": 800, "height": 600},
  "camera": {"eye": [0, 0, -800], "target": [0, 0, 0], "up": [0, 1, 0], "focalLength": 800},
  "layers": [
    {"name": "card", "width": 240, "height": 160, "position": [-200, 100, 0],
     "rotation": [0, 0, 0], "scale": [1, 1]},
    {"name": "floor", "width": 600, "height": 1400, "position": [100, -200, -200],
     "rotation": [90, 0, 30], "scale": [1, 1]},
    {"name": "edge-on", "width": 200, "height": 150, "position": [200, 100, 100],
     "rotation": [0, -76, 0], "scale": [1, 1]},
    {"name": "label", "2d": true, "width": 160, "height": 56, "position": [650, 60, 0],
     "rotation": [0, 0, 8], "scale": [1, 1]}
  ],
  "points": [
    {"name": "on the card", "at": [200, 200]},
    {"name": "card's top edge", "at": [200, 120]},
    {"name": "empty sky", "at": [460, 200]},
    {"name": "on the floor", "at": [300, 520]},
    {"name": "beside the edge-on card", "at": [585, 200]},
    {"name": "on the label", "at": [650, 60]}
  ]
}
)";

// Far beyond any screen, small enough that no product of the pipeline overflows.
constexpr double kMaxMagnitude = 1e6;

const char* TypeName(const json& value) {
    return value.is_number() ? "a number" : value.type_name();
}

// Reads one JSON object and names every field it complains about by its path.
class Reader {
public:
    explicit Reader(const std::string& source) : source_(source) {}

    [[noreturn]] void Fail(const std::string& field, const std::string& problem) const {
        throw SceneError(source_ + ": " + field + ": " + problem);
    }

    // The object at `path`, with no keys but `allowed`, so a misspelt field is not ignored.
    const json& Object(const json& value, const std::string& path,
                       std::initializer_list<const char*> allowed) const {
        if (!value.is_object())
            Fail(path, std::string("expected an object, got ") + TypeName(value));
        for (const auto& item : value.items()) {
            bool known = false;
            for (const char* key : allowed)
                known = known || item.key() == key;
            if (!known) Fail(Join(path, item.key()), "unknown field");
        }
        return value;
    }

    const json& Member(const json& object, const std::string& path, const char* key) const {
        const auto it = object.find(key);
        if (it == object.end()) Fail(Join(path, key), "missing");
        return *it;
    }

    double Number(const json& value, const std::string& field) const {
        if (!value.is_number())
            Fail(field, std::string("expected a number, got ") + TypeName(value));
        const double number = value.get<double>();
        if (!std::isfinite(number) || std::fabs(number) > kMaxMagnitude)
            Fail(field, "out of range: at most 1e6 in magnitude");
        return number;
    }

    double Positive(const json& value, const std::string& field) const {
        const double number = Number(value, field);
        if (!(number > 0)) Fail(field, "must be greater than 0");
        return number;
    }

    template <size_t N>
    std::array<double, N> Numbers(const json& value, const std::string& field) const {
        if (!value.is_array() || value.size() != N)
            Fail(field, "expected an array of " + std::to_string(N) + " numbers");
        std::array<double, N> numbers;
        for (size_t i = 0; i < N; ++i)
            numbers[i] = Number(value[i], field + "[" + std::to_string(i) + "]");
        return numbers;
    }

    std::string Name(const json& object, const std::string& path, std::string fallback) const {
        const auto it = object.find("name");
        if (it == object.end()) return fallback;
        if (!it->is_string())
            Fail(Join(path, "name"), "expected a string, got " + std::string(TypeName(*it)));
        std::string name = it->get<std::string>();
        // XML has no way to write these, even escaped, and the picture must stay well-formed.
        for (size_t i = 0; i < name.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(name[i]);
            const bool nonCharacter = name.compare(i, 2, "\xEF\xBF") == 0 && i + 2 < name.size() &&
                                      (name[i + 2] == '\xBE' || name[i + 2] == '\xBF');
            if (c < 0x20 || c == 0x7F || nonCharacter)
                Fail(Join(path, "name"), "control characters are not allowed");
        }
        return name;
    }

    static std::string Join(const std::string& path, const std::string& key) {
        return path.empty() ? key : path + "." + key;
    }

private:
    const std::string& source_;
};

double Dot(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Camera ReadCamera(const Reader& in, const json& value) {
    const std::string path = "camera";
    const json& object = in.Object(value, path, {"eye", "target", "up", "focalLength"});
    Camera camera;
    camera.eye = in.Numbers<3>(in.Member(object, path, "eye"), "camera.eye");
    camera.target = in.Numbers<3>(in.Member(object, path, "target"), "camera.target");
    camera.up = in.Numbers<3>(in.Member(object, path, "up"), "camera.up");
    camera.focalLength = in.Positive(in.Member(object, path, "focalLength"), "camera.focalLength");

    // The look-at matrix answers these with a fallback orientation; a scene file means a mistake.
    const std::array<double, 3> view = {camera.target[0] - camera.eye[0],
                                        camera.target[1] - camera.eye[1],
                                        camera.target[2] - camera.eye[2]};
    if (view == std::array<double, 3>{0, 0, 0})
        in.Fail("camera.target", "equals camera.eye: the camera looks nowhere");
    const std::array<double, 3> side = {camera.up[1] * view[2] - camera.up[2] * view[1],
                                        camera.up[2] * view[0] - camera.up[0] * view[2],
                                        camera.up[0] * view[1] - camera.up[1] * view[0]};
    if (Dot(side, side) <= 1e-18 * Dot(camera.up, camera.up) * Dot(view, view))
        in.Fail("camera.up", "zero or parallel to the view direction");
    return camera;
}

Layer ReadLayer(const Reader& in, const json& value, const std::string& path, size_t index) {
    const json& object =
        in.Object(value, path, {"name", "width", "height", "position", "rotation", "scale", "2d"});
    Layer layer;
    layer.name = in.Name(object, path, "layer " + std::to_string(index));
    layer.width = in.Positive(in.Member(object, path, "width"), path + ".width");
    layer.height = in.Positive(in.Member(object, path, "height"), path + ".height");
    layer.position = in.Numbers<3>(in.Member(object, path, "position"), path + ".position");
    layer.rotation = in.Numbers<3>(in.Member(object, path, "rotation"), path + ".rotation");
    layer.scale = in.Numbers<2>(in.Member(object, path, "scale"), path + ".scale");
    for (size_t i = 0; i < 2; ++i) {
        if (layer.scale[i] == 0)
            in.Fail(path + ".scale[" + std::to_string(i) + "]",
                    "must not be 0: the layer would have no size");
    }
    layer.flat = false;
    if (const auto it = object.find("2d"); it != object.end()) {
        if (!it->is_boolean())
            in.Fail(path + ".2d", std::string("expected true or false, got ") + TypeName(*it));
        layer.flat = it->get<bool>();
    }
    if (layer.flat && layer.position[2] != 0)
        in.Fail(path + ".position[2]", "must be 0 for a 2D layer");
    if (layer.flat && (layer.rotation[0] != 0 || layer.rotation[1] != 0))
        in.Fail(path + ".rotation", "a 2D layer turns about z only");
    return layer;
}

}  // namespace

const char* DefaultSceneJson() {
    return kDefaultScene;
}

// The field being read, kept up to date while the parser runs, so that an error the parser
// raises itself (a number too large for a double) can name the field too.
class FieldTracker {
public:
    bool Track(int depth, json::parse_event_t event, const json& parsed) {
        using Event = json::parse_event_t;
        if (event == Event::object_start || event == Event::array_start) {
            if (depth > 0) Element();
            frames.push_back({event == Event::array_start, "", 0});
        } else if (event == Event::object_end || event == Event::array_end) {
            frames.pop_back();
        } else if (event == Event::key) {
            frames.back().key = parsed.get<std::string>();
        } else if (event == Event::value && !frames.empty()) {
            Element();
        }
        return true;
    }

    // Inside an array, the element being read is the one after those counted.
    std::string Path() const {
        std::string path;
        for (size_t i = 0; i < frames.size(); ++i) {
            const Frame& frame = frames[i];
            if (frame.isArray) {
                const int index = i + 1 == frames.size() ? frame.count : frame.count - 1;
                path += '[';
                path += std::to_string(index);
                path += ']';
            } else if (!frame.key.empty()) {
                if (!path.empty()) path += '.';
                path += frame.key;
            }
        }
        return path;
    }

private:
    struct Frame {
        bool isArray;
        std::string key;
        int count;
    };

    void Element() {
        if (!frames.empty() && frames.back().isArray) ++frames.back().count;
    }

    std::vector<Frame> frames;
};

Scene ParseScene(const std::string& text, const std::string& source) {
    json document;
    FieldTracker tracker;
    try {
        document =
            json::parse(text, [&tracker](int depth, json::parse_event_t event, json& parsed) {
                return tracker.Track(depth, event, parsed);
            });
    } catch (const json::exception& e) {
        // "[json.exception.parse_error.101] parse error at line 2, column 3: ..." without the tag.
        std::string what = e.what();
        const size_t tagEnd = what.find("] ");
        if (tagEnd != std::string::npos) what.erase(0, tagEnd + 2);
        for (char& c : what) {
            if (c == '\n' || c == '\r') c = ' ';
        }
        const std::string field = tracker.Path();
        throw SceneError(source + ": " + (field.empty() ? "" : field + ": ") + what);
    }

    const Reader in(source);
    const json& top = in.Object(document, "(top level)", {"screen", "camera", "layers", "points"});
    Scene scene;
    const json& screen = in.Object(in.Member(top, "", "screen"), "screen", {"width", "height"});
    scene.screenWidth = in.Positive(in.Member(screen, "screen", "width"), "screen.width");
    scene.screenHeight = in.Positive(in.Member(screen, "screen", "height"), "screen.height");
    scene.camera = ReadCamera(in, in.Member(top, "", "camera"));

    const json& layers = in.Member(top, "", "layers");
    if (!layers.is_array())
        in.Fail("layers", std::string("expected an array, got ") + TypeName(layers));
    for (size_t i = 0; i < layers.size(); ++i)
        scene.layers.push_back(ReadLayer(in, layers[i], "layers[" + std::to_string(i) + "]", i));

    const json& points = in.Member(top, "", "points");
    if (!points.is_array())
        in.Fail("points", std::string("expected an array, got ") + TypeName(points));
    for (size_t i = 0; i < points.size(); ++i) {
        const std::string path = "points[" + std::to_string(i) + "]";
        const json& object = in.Object(points[i], path, {"name", "at"});
        scene.points.push_back({in.Name(object, path, "point " + std::to_string(i)),
                                in.Numbers<2>(in.Member(object, path, "at"), path + ".at")});
    }
    return scene;
}

Scene ReadSceneFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw SceneError(path + ": cannot open: " + std::strerror(errno));
    std::string text;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    const int error = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (error) throw SceneError(path + ": cannot read: " + std::strerror(error));
    return ParseScene(text, path);
}

}  // namespace kscene
