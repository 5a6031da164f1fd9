// Writes 3DS scenes: the chunk builder and a scene writer that lays out materials, mesh objects
// and one keyframer node per object, in object order. Scenes are given in the game's axes (Y up);
// the writer swaps Y and Z and reverses the winding as the file's axes need.
#pragma once

#include "vcl/Streams.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

// Nested chunks: Begin writes a header whose length End fills in.
class ChunkWriter {
public:
    void Begin(std::uint16_t id);
    void End();
    void U8(std::uint8_t v) { bytes_.push_back(v); }
    void U16(std::uint16_t v);
    void U32(std::uint32_t v);
    void F32(float v);
    void Name(const std::string& s);  // the characters and a NUL
    void Raw(const vcl::Bytes& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
    const vcl::Bytes& Bytes() const { return bytes_; }

private:
    vcl::Bytes bytes_;
    std::vector<std::size_t> open_;
};

using Vec3 = std::array<float, 3>;

struct SceneVectorKey {
    std::uint16_t frame = 0;
    Vec3 value{0, 0, 0};
};

struct SceneRotationKey {
    std::uint16_t frame = 0;
    float angle = 0;       // radians, relative to the previous key
    Vec3 axis{0, 1, 0};
};

struct SceneMaterial {
    std::string name;
    std::uint8_t r = 255, g = 255, b = 255;
};

struct SceneObject {
    std::string name;
    std::vector<Vec3> vertices;                      // world space at the first keys
    std::vector<std::array<std::uint16_t, 3>> faces;  // clockwise seen from outside
    std::vector<std::array<float, 2>> texCoords;     // u, v as the file stores them
    std::string material;                            // empty: no face-material group
    int parent = -1;                                 // object index, -1 for none
    Vec3 pivot{0, 0, 0};
    std::vector<SceneVectorKey> positionKeys{SceneVectorKey{}};
    std::vector<SceneRotationKey> rotationKeys{SceneRotationKey{0, 0.0f, {0, 1, 0}}};
    std::vector<SceneVectorKey> scaleKeys{SceneVectorKey{0, {1, 1, 1}}};
};

struct Scene {
    std::vector<SceneMaterial> materials;
    std::vector<SceneObject> objects;
    std::uint32_t startFrame = 0;
    std::uint32_t endFrame = 0;
};

vcl::Bytes Write3DS(const Scene& scene);

} // namespace mkdata
