#include "scene.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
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
    {"name": "on the label", "at": [610, 60]}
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

// Hits are told apart by name, so no two layers (or two points) may share one.
class Names {
public:
    void Claim(const Reader& in, const json& object, const std::string& path,
               const std::string& name) {
        const auto [first, fresh] = places_.emplace(name, path);
        if (!fresh)
            in.Fail(object.contains("name") ? path + ".name" : path,
                    "\"" + name + "\" is also the name of " + first->second);
    }

private:
    std::map<std::string, std::string> places_;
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

// The length of the well-formed UTF-8 sequence at `text[i]` (Unicode's table of well-formed byte
// sequences: no overlong forms, no surrogates, nothing above U+10FFFF), or 0.
size_t Utf8Length(const std::string& text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    if (length == 0 || i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    }
    return length;
}

}  // namespace

std::string Printable(const std::string& text) {
    std::string printable;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x20 || c == 0x7F ? 0 : Utf8Length(text, i);
        if (length == 0) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            printable += escaped;
            ++i;
        } else {
            printable.append(text, i, length);
            i += length;
        }
    }
    return printable;
}

const char* DefaultSceneJson() {
    return kDefaultScene;
}

// Walks the text again after the parser failed, keeping the path of the field being read, so
// that a value the parser refuses (a number too large for a double) can be named. The parse
// itself takes no callback: with one, the parser rescans each finished container, which is
// quadratic in the length of an array of objects.
class Locator : public nlohmann::json_sax<json> {
public:
    bool null() override { return Element(); }
    bool boolean(bool) override { return Element(); }
    bool number_integer(number_integer_t) override { return Element(); }
    bool number_unsigned(number_unsigned_t) override { return Element(); }
    bool number_float(number_float_t, const string_t&) override { return Element(); }
    bool string(string_t&) override { return Element(); }
    bool binary(binary_t&) override { return Element(); }
    bool start_object(std::size_t) override { return Open(false); }
    bool start_array(std::size_t) override { return Open(true); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }
    bool key(string_t& key) override {
        frames_.back().key = key;
        return true;
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) override {
        position_ = position;
        what_ = error.what();
        return false;
    }

    // A syntax error is placed by the line and column where the parser stopped: the field read
    // last need not be the one at fault. A value refused on its own is named by its field.
    std::string Message(const std::string& text) const {
        // "[json.exception.parse_error.101] parse error at line 2, column 3: ..." without the tag.
        std::string what = what_;
        const size_t tagEnd = what.find("] ");
        if (tagEnd != std::string::npos) what.erase(0, tagEnd + 2);
        for (char& c : what) {
            if (c == '\n' || c == '\r') c = ' ';
        }
        if (what.rfind("parse error", 0) == 0) return what;
        return Path() + ": " + what + " (" + Place(text) + ")";
    }

private:
    struct Frame {
        bool isArray;
        std::string key;
        int count;  // elements begun, in an array
    };

    bool Element() {
        if (!frames_.empty() && frames_.back().isArray) ++frames_.back().count;
        return true;
    }
    bool Open(bool isArray) {
        Element();
        frames_.push_back({isArray, "", 0});
        return true;
    }
    bool Close() {
        frames_.pop_back();
        return true;
    }

    // The value refused was not begun: in the innermost array it is the one after those counted.
    std::string Path() const {
        std::string path;
        for (const Frame& frame : frames_) {
            if (frame.isArray) {
                const int index = &frame == &frames_.back() ? frame.count : frame.count - 1;
                path += '[' + std::to_string(index) + ']';
            } else if (!frame.key.empty()) {
                if (!path.empty()) path += '.';
                path += frame.key;
            }
        }
        return path;
    }

    // The parser counts the characters it read; lines and columns count from 1.
    std::string Place(const std::string& text) const {
        const size_t end = std::min(position_, text.size());
        size_t line = 1, lineStart = 0;
        for (size_t i = 0; i < end; ++i) {
            if (text[i] == '\n') {
                ++line;
                lineStart = i + 1;
            }
        }
        return "line " + std::to_string(line) + ", column " + std::to_string(end - lineStart);
    }

    std::vector<Frame> frames_;
    size_t position_ = 0;
    std::string what_;
};

Scene ParseScene(const std::string& text, const std::string& source) {
    json document;
    try {
        document = json::parse(text);
    } catch (const json::exception&) {
        Locator locator;
        json::sax_parse(text, &locator);
        throw SceneError(source + ": " + locator.Message(text));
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
    Names layerNames;
    for (size_t i = 0; i < layers.size(); ++i) {
        const std::string path = "layers[" + std::to_string(i) + "]";
        scene.layers.push_back(ReadLayer(in, layers[i], path, i));
        layerNames.Claim(in, layers[i], path, scene.layers.back().name);
    }

    const json& points = in.Member(top, "", "points");
    if (!points.is_array())
        in.Fail("points", std::string("expected an array, got ") + TypeName(points));
    Names pointNames;
    for (size_t i = 0; i < points.size(); ++i) {
        const std::string path = "points[" + std::to_string(i) + "]";
        const json& object = in.Object(points[i], path, {"name", "at"});
        scene.points.push_back({in.Name(object, path, "point " + std::to_string(i)),
                                in.Numbers<2>(in.Member(object, path, "at"), path + ".at")});
        pointNames.Claim(in, object, path, scene.points.back().name);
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
