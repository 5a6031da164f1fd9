// The demo meshes: the stone kinds (drawn stone, hull and comic outline each), the socket, the
// ground, the silhouette cell, the goal and limit markers and one animated add-on object, all
// written as 3DS scenes and enciphered as .K7M files under the paths the game spells.
#include "Generators.h"
#include "ModelsStones.h"
#include "ThreeDSWriter.h"

#include <cmath>
#include <string>

namespace mkdata {

const std::vector<StoneShape>& StoneShapes() {
    static const std::vector<StoneShape> shapes = {
        {1, "BOX", {{-0.5f, -0.25f}, {0.5f, -0.25f}, {0.5f, 0.25f}, {-0.5f, 0.25f}}, 0.0f, 1.0f},
        {2, "SLAB", {{-1.0f, -0.125f}, {1.0f, -0.125f}, {1.0f, 0.125f}, {-1.0f, 0.125f}}, 0.0f, 1.0f},
        {3, "BEAM", {{-1.5f, -0.25f}, {1.5f, -0.25f}, {1.5f, 0.25f}, {-1.5f, 0.25f}}, 0.0f, 0.5f},
        {4, "CYLINDER", {}, 0.25f, 1.0f},
        {5, "WEDGE", {{-0.5f, -0.25f}, {0.5f, -0.25f}, {0.5f, 0.25f}}, 0.0f, 1.0f},
        {6, "ARCH",
         {{-1.0f, -0.5f}, {-0.5f, -0.5f}, {-0.5f, 0.0f}, {0.5f, 0.0f}, {0.5f, -0.5f}, {1.0f, -0.5f},
          {1.0f, 0.5f}, {-1.0f, 0.5f}},
         0.0f, 1.0f},
        {7, "LPIECE",
         {{-0.25f, 0.0f}, {-0.25f, 0.5f}, {-0.75f, 0.5f}, {-0.75f, -0.5f}, {0.75f, -0.5f}, {0.75f, 0.0f}},
         0.0f, 1.0f},
        {8, "CUBE", {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}, 0.0f, 1.0f},
        {9, "PILLAR", {{-0.25f, -0.75f}, {0.25f, -0.75f}, {0.25f, 0.75f}, {-0.25f, 0.75f}}, 0.0f, 0.5f},
        {10, "ROOF", {{-0.75f, -0.25f}, {0.75f, -0.25f}, {0.0f, 0.25f}}, 0.0f, 1.0f},
        // The first level's wide stones: the box and the cube twice as wide, so that a tower
        // of them stands wherever within half a unit the next stone comes.
        {11, "WIDEBOX", {{-1.0f, -0.25f}, {1.0f, -0.25f}, {1.0f, 0.25f}, {-1.0f, 0.25f}}, 0.0f, 1.0f},
        {12, "BLOCK", {{-1.0f, -0.5f}, {1.0f, -0.5f}, {1.0f, 0.5f}, {-1.0f, 0.5f}}, 0.0f, 1.0f},
    };
    return shapes;
}

namespace {

using Tri = std::array<std::uint16_t, 3>;

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Builds one mesh object; triangles are turned so that the game's face normal
// (c - b) x (a - b) points along the given outward direction.
struct MeshBuilder {
    SceneObject object;

    std::uint16_t Vertex(const Vec3& p, float u, float v) {
        object.vertices.push_back(p);
        object.texCoords.push_back({u, v});
        return static_cast<std::uint16_t>(object.vertices.size() - 1);
    }
    void Triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c, const Vec3& outward) {
        const auto& p = object.vertices;
        const Vec3 n = Cross(Sub(p[c], p[b]), Sub(p[a], p[b]));
        if (Dot(n, outward) >= 0)
            object.faces.push_back({a, b, c});
        else
            object.faces.push_back({c, b, a});
    }
};

// The cross-section of a stone as a polygon (counter-clockwise) with its cap triangles.
struct Section {
    std::vector<std::array<float, 2>> points;
    std::vector<Tri> caps;
    bool round = false;
};

Section SectionOf(const StoneShape& s) {
    Section sec;
    if (s.radius > 0) {
        const int n = 24;
        for (int i = 0; i < n; ++i) {
            const float a = 6.2831853f * float(i) / float(n);
            sec.points.push_back({s.radius * std::cos(a), s.radius * std::sin(a)});
        }
        for (int i = 1; i + 1 < n; ++i)
            sec.caps.push_back({0, std::uint16_t(i), std::uint16_t(i + 1)});
        sec.round = true;
        return sec;
    }
    sec.points = s.outline;
    if (std::string(s.name) == "ARCH") {
        sec.caps = {{0, 1, 2}, {0, 2, 7}, {7, 2, 3}, {7, 3, 6}, {3, 4, 5}, {3, 5, 6}};
    } else {
        // Convex, or star-shaped around its first point (the L-piece's inner corner).
        for (std::size_t i = 1; i + 1 < sec.points.size(); ++i)
            sec.caps.push_back({0, std::uint16_t(i), std::uint16_t(i + 1)});
    }
    return sec;
}

struct Bounds2 {
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
};

Bounds2 BoundsOf(const Section& sec) {
    Bounds2 b;
    for (const auto& p : sec.points) {
        b.minX = std::fmin(b.minX, p[0]);
        b.maxX = std::fmax(b.maxX, p[0]);
        b.minY = std::fmin(b.minY, p[1]);
        b.maxY = std::fmax(b.maxY, p[1]);
    }
    return b;
}

// A prism along Z. Flat: every face has its own vertices (sharp edges; round sides stay smooth)
// and planar texture coordinates. Hull: one vertex per corner shared by all faces, a closed
// surface whose silhouette edges the shadow volumes find.
SceneObject Prism(const std::string& name, const Section& sec, float depth, bool flat, float scale = 1.0f) {
    MeshBuilder m;
    m.object.name = name;
    const Bounds2 b = BoundsOf(sec);
    const float w = b.maxX - b.minX, h = b.maxY - b.minY;
    const float z0 = -depth / 2 * scale, z1 = depth / 2 * scale;
    const std::size_t n = sec.points.size();
    auto at = [&](std::size_t i, float z) {
        return Vec3{sec.points[i][0] * scale, sec.points[i][1] * scale, z};
    };
    auto capU = [&](std::size_t i) { return (sec.points[i][0] - b.minX) / w; };
    auto capV = [&](std::size_t i) { return (sec.points[i][1] - b.minY) / h; };

    std::vector<std::uint16_t> front(n), back(n);
    for (std::size_t i = 0; i < n; ++i) {
        front[i] = m.Vertex(at(i, z0), capU(i), capV(i));
        back[i] = m.Vertex(at(i, z1), 1.0f - capU(i), capV(i));
    }
    for (const Tri& t : sec.caps) {
        m.Triangle(front[t[0]], front[t[1]], front[t[2]], {0, 0, -1});
        m.Triangle(back[t[0]], back[t[1]], back[t[2]], {0, 0, 1});
    }
    float perimeter = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& p = sec.points[i];
        const auto& q = sec.points[(i + 1) % n];
        perimeter += std::hypot(q[0] - p[0], q[1] - p[1]);
    }
    float along = 0;
    std::vector<std::uint16_t> ringF, ringB;
    if (flat && sec.round) {
        for (std::size_t i = 0; i <= n; ++i) {
            const float u = float(i) / float(n);
            ringF.push_back(m.Vertex(at(i % n, z0), u, 0.0f));
            ringB.push_back(m.Vertex(at(i % n, z1), u, 1.0f));
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const auto& p = sec.points[i];
        const auto& q = sec.points[j];
        const Vec3 out{q[1] - p[1], p[0] - q[0], 0};  // right of the edge: outward for CCW
        std::uint16_t a, bb, c, d;
        if (!flat) {
            a = front[i];
            bb = front[j];
            c = back[j];
            d = back[i];
        } else if (sec.round) {
            a = ringF[i];
            bb = ringF[i + 1];
            c = ringB[i + 1];
            d = ringB[i];
        } else {
            const float len = std::hypot(q[0] - p[0], q[1] - p[1]);
            const float u0 = along / perimeter, u1 = (along + len) / perimeter;
            a = m.Vertex(at(i, z0), u0, 0.0f);
            bb = m.Vertex(at(j, z0), u1, 0.0f);
            c = m.Vertex(at(j, z1), u1, 1.0f);
            d = m.Vertex(at(i, z1), u0, 1.0f);
            along += len;
        }
        m.Triangle(a, bb, c, out);
        m.Triangle(a, c, d, out);
    }
    return m.object;
}

Section Rect(float w, float h) {
    Section s;
    s.points = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
    s.caps = {{0, 1, 2}, {0, 2, 3}};
    return s;
}

// Moves every vertex and the first position key of an object by d.
void Translate(SceneObject& o, const Vec3& d) {
    for (Vec3& v : o.vertices)
        v = {v[0] + d[0], v[1] + d[1], v[2] + d[2]};
    o.positionKeys.front().value = d;
}

// The comic outline: the hull grown a little with its faces turned inside out, so that only
// the rim behind the stone shows.
SceneObject Outline(SceneObject hull, const std::string& name) {
    hull.name = name;
    for (Vec3& v : hull.vertices)
        v = {v[0] * 1.06f, v[1] * 1.06f, v[2] * 1.06f};
    for (auto& f : hull.faces)
        std::swap(f[0], f[2]);
    return hull;
}

Scene OneObject(SceneObject o, const std::string& material, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Scene s;
    s.materials.push_back({material, r, g, b});
    o.material = material;
    s.objects.push_back(std::move(o));
    return s;
}

void AddModel(DataSet& set, const std::string& spelled, const Scene& scene) {
    set.Add(spelled, KeyKind::File, Write3DS(scene));
}

// A flat square grid in the X-Z plane at height y, facing up, tiled `tiles` times.
SceneObject Ground(const std::string& name, float size, float y, int cells, float tiles) {
    MeshBuilder m;
    m.object.name = name;
    std::vector<std::uint16_t> idx;
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) {
            const float fx = float(i) / float(cells), fz = float(j) / float(cells);
            idx.push_back(m.Vertex({-size / 2 + size * fx, y, -size / 2 + size * fz}, fx * tiles, fz * tiles));
        }
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            const auto a = idx[j * (cells + 1) + i], b = idx[j * (cells + 1) + i + 1];
            const auto c = idx[(j + 1) * (cells + 1) + i + 1], d = idx[(j + 1) * (cells + 1) + i];
            m.Triangle(a, b, c, {0, 1, 0});
            m.Triangle(a, c, d, {0, 1, 0});
        }
    return m.object;
}

// The add-on object: a mast with a four-bladed rotor (a child node) that turns once over the
// frames 0..100.
Scene Windmill() {
    Scene s;
    s.materials.push_back({"MAST", 200, 180, 150});
    s.materials.push_back({"ROTOR", 230, 230, 230});
    s.startFrame = 0;
    s.endFrame = 100;
    // It stands on the ground behind the socket, to the left, clear of the tower.
    const Vec3 foot{-7.0f, -1.0f, 6.0f};
    SceneObject mast = Prism("MAST", Rect(0.4f, 4.0f), 0.4f, true);
    Translate(mast, {foot[0], foot[1] + 2.0f, foot[2]});
    mast.material = "MAST";
    SceneObject rotor;
    rotor.name = "ROTOR";
    {
        MeshBuilder m;
        m.object.name = "ROTOR";
        for (int k = 0; k < 4; ++k) {
            const float a = 1.5707963f * float(k);
            const float c = std::cos(a), sn = std::sin(a);
            auto rot = [&](float x, float y) { return Vec3{x * c - y * sn, x * sn + y * c, -0.3f}; };
            const auto p0 = m.Vertex(rot(0.1f, -0.15f), 0, 0), p1 = m.Vertex(rot(1.6f, -0.15f), 1, 0);
            const auto p2 = m.Vertex(rot(1.6f, 0.15f), 1, 1), p3 = m.Vertex(rot(0.1f, 0.15f), 0, 1);
            m.Triangle(p0, p1, p2, {0, 0, -1});
            m.Triangle(p0, p2, p3, {0, 0, -1});
            // The back side has vertices of its own so that its normals face the other way.
            const auto b0 = m.Vertex(rot(0.1f, -0.15f), 0, 0), b1 = m.Vertex(rot(1.6f, -0.15f), 1, 0);
            const auto b2 = m.Vertex(rot(1.6f, 0.15f), 1, 1), b3 = m.Vertex(rot(0.1f, 0.15f), 0, 1);
            m.Triangle(b0, b1, b2, {0, 0, 1});
            m.Triangle(b0, b2, b3, {0, 0, 1});
        }
        rotor = m.object;
    }
    rotor.material = "ROTOR";
    rotor.parent = 0;
    // The rotor hangs at the top of the mast; its keys are relative to the mast's node.
    for (Vec3& v : rotor.vertices)
        v = {v[0] + foot[0], v[1] + foot[1] + 4.0f, v[2] + foot[2]};
    rotor.positionKeys = {{0, {0, 2.0f, 0}}};
    rotor.rotationKeys = {{0, 0.0f, {0, 0, 1}}, {25, 1.5707963f, {0, 0, 1}}, {50, 1.5707963f, {0, 0, 1}},
                          {75, 1.5707963f, {0, 0, 1}}, {100, 1.5707963f, {0, 0, 1}}};
    s.objects.push_back(std::move(mast));
    s.objects.push_back(std::move(rotor));
    return s;
}

} // namespace

void AddModels(DataSet& set, const std::string& /*contentDir*/) {
    static const std::uint8_t kStoneGrey = 235;
    for (const StoneShape& shape : StoneShapes()) {
        const std::string n = std::to_string(shape.number);
        const Section sec = SectionOf(shape);
        AddModel(set, "MESHES\\STONES\\D" + n + ".K7M",
                 OneObject(Prism(shape.name, sec, shape.depth, true), "STONE", kStoneGrey, kStoneGrey, kStoneGrey));
        AddModel(set, "MESHES\\STONES\\DUMMY" + n + ".K7M",
                 OneObject(Prism(shape.name, sec, shape.depth, false), "STONE", kStoneGrey, kStoneGrey, kStoneGrey));
        AddModel(set, "MESHES\\STONES\\Comix" + n + ".K7M",
                 OneObject(Outline(Prism(shape.name, sec, shape.depth, false), shape.name), "OUTLINE", 0, 0, 0));
    }

    SceneObject socket = Prism("SOCKLE", Rect(kSocketWidth, kSocketHeight), kSocketDepth, true);
    Translate(socket, {0, -kSocketHeight / 2, 0});
    AddModel(set, "Meshes\\Sockle\\DEFAULT.K7M", OneObject(socket, "SOCKLE", 255, 255, 255));
    // The comic look's rim of the socket "DEFAULT", for the levels that name it.
    AddModel(set, "Meshes\\Sockle\\DEFAULTS.K7M", OneObject(Outline(socket, "SOCKLE"), "OUTLINE", 0, 0, 0));

    AddModel(set, "Meshes\\G.K7M", OneObject(Ground("GROUND", kGroundSize, kGroundY, 8, 8.0f), "GROUND", 255, 255, 255));
    AddModel(set, "Meshes\\GComix.K7M",
             OneObject(Ground("GROUND", kGroundSize, kGroundY, 8, 8.0f), "GROUND", 255, 255, 255));
    AddModel(set, "Meshes\\GComixS.K7M",
             OneObject(Outline(Ground("GROUND", kGroundSize, kGroundY, 1, 1.0f), "GROUND"), "OUTLINE", 0, 0, 0));

    // One cell of a tangram silhouette: a unit cube, shared-corner so it stays one closed box.
    AddModel(set, "Meshes\\TGRStone.K7M", OneObject(Prism("CELL", Rect(1, 1), 1, false), "CELL", 255, 255, 255));

    // Goal and limit markers: a wide thin bar for heights, tall thin bars for the reach.
    AddModel(set, "Meshes\\GoalT.K7M", OneObject(Prism("GOALT", Rect(4.0f, 0.05f), 0.05f, true), "MARK", 255, 255, 255));
    AddModel(set, "Meshes\\GoalL.K7M", OneObject(Prism("GOALL", Rect(0.05f, 4.0f), 0.05f, true), "MARK", 255, 255, 255));
    AddModel(set, "Meshes\\GoalR.K7M", OneObject(Prism("GOALR", Rect(0.05f, 4.0f), 0.05f, true), "MARK", 255, 255, 255));

    AddModel(set, "Meshes\\DEMO.ADD\\1.K7M", Windmill());
}

} // namespace mkdata
