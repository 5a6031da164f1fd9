// The stone kinds of the demo data: shape number (it names the meshes MESHES\STONES\DUMMY<n>,
// D<n>, Comix<n> and the collision shape COLS\STONES\<n>.COL), name and size. Every stone is a
// prism: its cross-section lies in the X-Y plane (Y up) and it is extruded along Z over `depth`,
// centred on the origin of its bounding box.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace mkdata {

struct StoneShape {
    int number;
    const char* name;
    // Cross-section, counter-clockwise in X-Y; for a round stone the circle's radius instead.
    std::vector<std::array<float, 2>> outline;
    float radius;   // > 0: a cylinder of this radius along Z, 24 sides
    float depth;    // extent along Z
};

// The kinds in shape-number order (1..).
const std::vector<StoneShape>& StoneShapes();

// Socket and ground of the demo data: the socket is a box whose top face lies at y = 0 (towers
// are measured from there), the ground a square plane at y = kGroundY.
constexpr float kSocketWidth = 3.0f;   // x
constexpr float kSocketHeight = 1.0f;  // y, from -1 to 0
constexpr float kSocketDepth = 1.5f;   // z
constexpr float kGroundY = -1.0f;
constexpr float kGroundSize = 40.0f;

} // namespace mkdata
