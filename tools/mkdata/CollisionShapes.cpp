// The demo's collision shapes: the ground, the default socket and one shape per stone kind.
#include "CollisionShapes.h"

#include "Generators.h"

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

ColPrimitive ColPrimitive::MakeUpright(Type type, float radius, float height, float y) {
    ColPrimitive p;
    p.type = type;
    p.size = {radius, height, 0};
    // Rows: X axis -> (0, 1, 0), Y axis -> (-1, 0, 0), Z stays.
    p.offset = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, y, 0, 1};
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
// An upright prism of the given sides around the Y axis, centred on the origin.
ColPrimitive Prism(int sides, float radius, float height) {
    std::vector<std::array<float, 3>> points;
    for (int i = 0; i < sides; ++i) {
        const double a = 6.283185307179586 * i / sides;
        const float x = static_cast<float>(radius * std::cos(a)), z = static_cast<float>(radius * std::sin(a));
        points.push_back({x, -height / 2, z});
        points.push_back({x, height / 2, z});
    }
    return ColPrimitive::MakeHull(std::move(points));
}
} // namespace

const std::vector<DemoStoneShape>& DemoStoneShapes() {
    using P = ColPrimitive;
    static const std::vector<DemoStoneShape> shapes = {
        {1, "BOX", {P::MakeBox(1.0f, 0.5f, 1.0f)}},
        {2, "SLAB", {P::MakeBox(2.0f, 0.25f, 1.0f)}},
        {3, "BEAM", {P::MakeBox(3.0f, 0.5f, 0.5f)}},
        // Round stones are many-sided prisms: flat faces stack better than round primitives.
        {4, "CYLINDER", {Prism(16, 0.5f, 1.0f)}},
        {5, "WEDGE",
         {P::MakeHull({{-0.5f, -0.25f, -0.5f}, {0.5f, -0.25f, -0.5f}, {-0.5f, 0.25f, -0.5f},
                       {-0.5f, -0.25f, 0.5f}, {0.5f, -0.25f, 0.5f}, {-0.5f, 0.25f, 0.5f}})}},
        // Two legs under a lintel, 2 wide, 1 high.
        {6, "ARCH",
         {P::MakeBox(0.5f, 0.75f, 1.0f, -0.75f, -0.125f, 0), P::MakeBox(0.5f, 0.75f, 1.0f, 0.75f, -0.125f, 0),
          P::MakeBox(2.0f, 0.25f, 1.0f, 0, 0.375f, 0)}},
        // An upright 0.5 x 1.5 post with a 1 x 0.5 foot to one side.
        {7, "LPIECE", {P::MakeBox(0.5f, 1.5f, 1.0f, -0.25f, 0, 0), P::MakeBox(0.5f, 0.5f, 1.0f, 0.25f, -0.5f, 0)}},
        {8, "CUBE", {P::MakeBox(1.0f, 1.0f, 1.0f)}},
        {9, "PLANK", {P::MakeBox(2.0f, 0.25f, 0.5f)}},
        // A 1.5 wide bar on a centred 0.5 stem, 1 high.
        {10, "TPIECE", {P::MakeBox(1.5f, 0.5f, 1.0f, 0, 0.25f, 0), P::MakeBox(0.5f, 0.5f, 1.0f, 0, -0.25f, 0)}},
        {11, "PYRAMID",
         {P::MakeHull({{-0.5f, -0.35f, -0.5f}, {0.5f, -0.35f, -0.5f}, {0.5f, -0.35f, 0.5f}, {-0.5f, -0.35f, 0.5f},
                       {0.0f, 0.35f, 0.0f}})}},
        {12, "DISC", {Prism(16, 0.6f, 0.3f)}},
    };
    return shapes;
}

void AddCollisionShapes(DataSet& set, const std::string& /*contentDir*/) {
    // The ground: a slab whose top is y = 0, larger than anything a level builds on.
    set.Add("COLS\\G.COL", KeyKind::Plain, WriteCollisionShape({ColPrimitive::MakeBox(200.0f, 1.0f, 200.0f, 0, -0.5f, 0)}));
    // The default socket: 4 x 1 x 4 standing on the ground.
    set.Add("COLS\\SOCKLE\\DEFAULT.COL", KeyKind::Plain,
            WriteCollisionShape({ColPrimitive::MakeBox(4.0f, 1.0f, 4.0f, 0, 0.5f, 0)}));
    for (const DemoStoneShape& s : DemoStoneShapes())
        set.Add("COLS\\STONES\\" + std::to_string(s.number) + ".COL", KeyKind::Plain,
                WriteCollisionShape(s.primitives));
}

} // namespace mkdata
