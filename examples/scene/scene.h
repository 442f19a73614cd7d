// The scene kscene reads: a screen, a camera, layers and points to hit-test, read from JSON and
// checked field by field so that bad input ends in one clear message.
#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace kscene {

// The world is left-handed with y up: a camera at (0, 0, -800) looking at the origin sees x to
// the right, y up and z going away from it. Lengths are pixels at the focal distance.
struct Camera {
    std::array<double, 3> eye;
    std::array<double, 3> target;
    std::array<double, 3> up;
    double focalLength;  // pixels: a layer this far in front of the eye is drawn at its own size
};

// A rectangle of width x height layer pixels, y growing down as in an image, placed by its
// centre. A 3D layer is scaled, turned by `rotation` (degrees about x, y and z, z first) and moved
// to `position` in the world. A 2D layer is placed on the screen directly: `position` x and y
// are screen pixels and only rotation z (clockwise on the screen) counts.
struct Layer {
    std::string name;
    double width;
    double height;
    std::array<double, 3> position;
    std::array<double, 3> rotation;
    std::array<double, 2> scale;
    bool flat;  // "2d" in the file
};

struct TestPoint {
    std::string name;
    std::array<double, 2> at;  // screen pixels
};

struct Scene {
    double screenWidth;
    double screenHeight;
    Camera camera;
    std::vector<Layer> layers;
    std::vector<TestPoint> points;
};

// `text` safe to print on a terminal: bytes that are not part of well-formed UTF-8, and control
// characters, are written as \xNN.
std::string Printable(const std::string& text);

// Bad input: `what` is one line naming the source and the field, ready to print.
class SceneError : public std::runtime_error {
public:
    explicit SceneError(const std::string& what) : std::runtime_error(Printable(what)) {}
};

// The scene shown when no file is given.
const char* DefaultSceneJson();

// Parses and checks `text`; `source` names it in messages (a file name). Throws SceneError.
Scene ParseScene(const std::string& text, const std::string& source);

// Reads the file and parses it. Throws SceneError, also when the file cannot be read.
Scene ReadSceneFile(const std::string& path);

}  // namespace kscene
