// The demo's collision shapes: the ground, the default socket and one shape per stone kind.
#include "CollisionShapes.h"

#include "Generators.h"
#include "ModelsStones.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mkdata {
namespace {

void PutU32(vcl::Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutF32(vcl::Bytes& out, float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(out, v);
}
void PutMatrix(vcl::Bytes& out, const std::array<float, 16>& m) {
    for (float f : m)
        PutF32(out, f);
}

} // namespace

ColPrimitive ColPrimitive::MakeBox(float dx, float dy, float dz, float x, float y, float z) {
    ColPrimitive p;
    p.type = Box;
    p.size = {dx, dy, dz};
    p.offset[12] = x;
    p.offset[13] = y;
    p.offset[14] = z;
    return p;
}

ColPrimitive ColPrimitive::MakeHull(std::vector<std::array<float, 3>> points) {
    ColPrimitive p;
    p.type = Hull;
    p.points = std::move(points);
    return p;
}

vcl::Bytes WriteCollisionShape(const std::vector<ColPrimitive>& primitives) {
    vcl::Bytes out;
    PutU32(out, static_cast<std::uint32_t>(primitives.size()));
    for (const ColPrimitive& p : primitives) {
        out.push_back(p.type);
        switch (p.type) {
        case ColPrimitive::Sphere:
        case ColPrimitive::Box:
            for (float f : p.size)
                PutF32(out, f);
            PutMatrix(out, p.offset);
            break;
        case ColPrimitive::Tree:
            PutU32(out, static_cast<std::uint32_t>(p.points.size()));
            for (const auto& v : p.points)
                for (float f : v)
                    PutF32(out, f);
            PutU32(out, static_cast<std::uint32_t>(p.triangles.size()));
            for (const auto& t : p.triangles)
                for (std::uint32_t i : t)
                    PutU32(out, i);
            break;
        case ColPrimitive::Hull:
            out.push_back(static_cast<std::uint8_t>(p.points.size() & 0xFF));
            out.push_back(static_cast<std::uint8_t>(p.points.size() >> 8));
            for (const auto& v : p.points)
                for (float f : v)
                    PutF32(out, f);
            break;
        case ColPrimitive::Cylinder:
            PutF32(out, p.size[1]);  // height first
            PutF32(out, p.size[0]);
            PutMatrix(out, p.offset);
            break;
        case ColPrimitive::Cone:
        case ColPrimitive::Capsule:
        case ColPrimitive::Chamfer:
            PutF32(out, p.size[0]);
            PutF32(out, p.size[1]);
            PutMatrix(out, p.offset);
            break;
        }
    }
    return out;
}

namespace {

using Outline = std::vector<std::array<float, 2>>;

// A convex cross-section extruded along Z over depth, as a hull of its corners.
ColPrimitive ExtrudedHull(const Outline& outline, float depth) {
    std::vector<std::array<float, 3>> points;
    for (const auto& p : outline) {
        points.push_back({p[0], p[1], -depth / 2});
        points.push_back({p[0], p[1], depth / 2});
    }
    return ColPrimitive::MakeHull(std::move(points));
}

// A box spanning [x0, x1] x [y0, y1] of the cross-section, over the stone's depth.
ColPrimitive Part(float x0, float y0, float x1, float y1, float depth) {
    return ColPrimitive::MakeBox(x1 - x0, y1 - y0, depth, (x0 + x1) / 2, (y0 + y1) / 2, 0);
}

} // namespace

std::vector<ColPrimitive> StoneCollision(const StoneShape& s) {
    if (s.radius > 0) {
        // The 24-sided prism of the model: flat faces rest better than a round primitive.
        Outline circle;
        for (int i = 0; i < 24; ++i) {
            const double a = 6.283185307179586 * i / 24;
            circle.push_back({static_cast<float>(s.radius * std::cos(a)), static_cast<float>(s.radius * std::sin(a))});
        }
        return {ExtrudedHull(circle, s.depth)};
    }
    // The two concave cross-sections are split into boxes.
    const std::string name = s.name;
    if (name == "ARCH")
        return {Part(-1.0f, -0.5f, -0.5f, 0.0f, s.depth), Part(0.5f, -0.5f, 1.0f, 0.0f, s.depth),
                Part(-1.0f, 0.0f, 1.0f, 0.5f, s.depth)};
    if (name == "LPIECE")
        return {Part(-0.75f, -0.5f, -0.25f, 0.5f, s.depth), Part(-0.25f, -0.5f, 0.75f, 0.0f, s.depth)};
    // A rectangle is a box: boxes stack steadier than hulls of the same corners.
    if (s.outline.size() == 4) {
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        for (const auto& p : s.outline) {
            x0 = std::min(x0, p[0]);
            x1 = std::max(x1, p[0]);
            y0 = std::min(y0, p[1]);
            y1 = std::max(y1, p[1]);
        }
        bool rectangle = true;
        for (const auto& p : s.outline)
            rectangle = rectangle && (p[0] == x0 || p[0] == x1) && (p[1] == y0 || p[1] == y1);
        if (rectangle)
            return {Part(x0, y0, x1, y1, s.depth)};
    }
    return {ExtrudedHull(s.outline, s.depth)};
}

void AddCollisionShapes(DataSet& set, const std::string& /*contentDir*/) {
    // The ground: a slab under the ground plane, as wide as the ground model.
    set.Add("COLS\\G.COL", KeyKind::Plain,
            WriteCollisionShape({ColPrimitive::MakeBox(kGroundSize, 1.0f, kGroundSize, 0, kGroundY - 0.5f, 0)}));
    // The default socket: the socket model's box, its top face at y = 0.
    set.Add("COLS\\SOCKLE\\DEFAULT.COL", KeyKind::Plain,
            WriteCollisionShape(
                {ColPrimitive::MakeBox(kSocketWidth, kSocketHeight, kSocketDepth, 0, -kSocketHeight / 2, 0)}));
    for (const StoneShape& s : StoneShapes())
        set.Add("COLS\\STONES\\" + std::to_string(s.number) + ".COL", KeyKind::Plain,
                WriteCollisionShape(StoneCollision(s)));
}

} // namespace mkdata
