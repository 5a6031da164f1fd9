/*
 * Turns a scene into one byte buffer of nested chunks, each a 16-bit id and a 32-bit length
 * followed by its content. Write3DS opens the outermost chunk, puts the materials and then the
 * mesh objects into one part, and adds a keyframer part with one node per object. The helpers
 * append to the same ChunkWriter, so bytes land in call order and each Begin must have met its End
 * before the buffer is returned. Node ids are object indices, so parent links depend on both parts
 * keeping the order of scene.objects.
 */
#include "ThreeDSWriter.h"

#include <cstring>
#include <stdexcept>

namespace mkdata {

// The length is unknown until the content is written, so the start offset is stacked and a zero
// holds the place until End.
void ChunkWriter::Begin(std::uint16_t id) {
    open_.push_back(bytes_.size());
    U16(id);
    U32(0);
}

void ChunkWriter::End() {
    // Closes the innermost open chunk, so there must be one. The length runs from the id, and so
    // takes in the six header bytes and any nested chunks: a chunk holding one float has length
    // 10.
    const std::size_t at = open_.back();
    open_.pop_back();
    const auto length = static_cast<std::uint32_t>(bytes_.size() - at);
    // The length field starts two bytes in, after the id, and is stored low byte first like U32.
    for (int i = 0; i < 4; ++i)
        bytes_[at + 2 + i] = static_cast<std::uint8_t>(length >> (8 * i));
}

void ChunkWriter::U16(std::uint16_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void ChunkWriter::U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ChunkWriter::F32(float v) {
    // Copying the bytes keeps the float's exact bit pattern without reading it through a pointer
    // of another type.
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    U32(bits);
}

void ChunkWriter::Name(const std::string& s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    bytes_.push_back(0);
}

namespace {

// Game axes to file axes: Y and Z swap.
void FileVec(ChunkWriter& w, const Vec3& v) {
    w.F32(v[0]);
    w.F32(v[2]);
    w.F32(v[1]);
}

void TrackHeader(ChunkWriter& w, std::size_t keys) {
    for (int i = 0; i < 5; ++i)
        w.U16(0);  // flags and two unused words
    w.U32(static_cast<std::uint32_t>(keys));
}

void KeyHeader(ChunkWriter& w, std::uint16_t frame) {
    w.U32(frame);
    w.U16(0);  // no spline parameters
}

void VectorTrack(ChunkWriter& w, std::uint16_t id, const std::vector<SceneVectorKey>& keys) {
    w.Begin(id);
    TrackHeader(w, keys.size());
    for (const SceneVectorKey& k : keys) {
        KeyHeader(w, k.frame);
        FileVec(w, k.value);
    }
    w.End();
}

void ObjectChunk(ChunkWriter& w, const SceneObject& o) {
    // The counts are written as 16-bit words, so 65535 is the most that fits; 65536 would be
    // stored as 0.
    if (o.vertices.size() > 0xFFFF || o.faces.size() > 0xFFFF || o.texCoords.size() > 0xFFFF)
        throw std::runtime_error("3DS object " + o.name + " is too large");
    w.Begin(0x4000);
    w.Name(o.name);
    w.Begin(0x4100);
    w.Begin(0x4110);
    w.U16(static_cast<std::uint16_t>(o.vertices.size()));
    for (const Vec3& v : o.vertices)
        FileVec(w, v);
    w.End();
    if (!o.texCoords.empty()) {
        w.Begin(0x4140);
        w.U16(static_cast<std::uint16_t>(o.texCoords.size()));
        for (const auto& t : o.texCoords) {
            w.F32(t[0]);
            w.F32(t[1]);
        }
        w.End();
    }
    w.Begin(0x4120);
    w.U16(static_cast<std::uint16_t>(o.faces.size()));
    for (const auto& f : o.faces) {
        // The reader turns (a, b, c) into (c, b, a).
        w.U16(f[2]);
        w.U16(f[1]);
        w.U16(f[0]);
        w.U16(7);
    }
    // The group sits inside the still open face chunk and lists each face index, so the whole
    // object gets the one material.
    if (!o.material.empty()) {
        w.Begin(0x4130);
        w.Name(o.material);
        w.U16(static_cast<std::uint16_t>(o.faces.size()));
        for (std::size_t i = 0; i < o.faces.size(); ++i)
            w.U16(static_cast<std::uint16_t>(i));
        w.End();
    }
    w.End();
    w.End();
    w.End();
}

void NodeChunk(ChunkWriter& w, const SceneObject& o, std::uint16_t id) {
    w.Begin(0xB002);
    w.Begin(0xB030);  // node id
    w.U16(id);
    w.End();
    w.Begin(0xB010);
    w.Name(o.name);
    w.U16(0);
    w.U16(0);
    // A parent is named by its node id, which is its index in scene.objects; 0xFFFF marks a root.
    w.U16(o.parent < 0 ? 0xFFFF : static_cast<std::uint16_t>(o.parent));
    w.End();
    w.Begin(0xB013);
    FileVec(w, o.pivot);
    w.End();
    VectorTrack(w, 0xB020, o.positionKeys);
    w.Begin(0xB021);
    TrackHeader(w, o.rotationKeys.size());
    for (const SceneRotationKey& k : o.rotationKeys) {
        KeyHeader(w, k.frame);
        w.F32(k.angle);
        FileVec(w, k.axis);
    }
    w.End();
    VectorTrack(w, 0xB022, o.scaleKeys);
    w.End();
}

} // namespace

vcl::Bytes Write3DS(const Scene& scene) {
    ChunkWriter w;
    w.Begin(0x4D4D);
    w.Begin(0x0002);
    w.U32(3);
    w.End();
    w.Begin(0x3D3D);
    w.Begin(0x3D3E);
    w.U32(3);
    w.End();
    for (const SceneMaterial& m : scene.materials) {
        w.Begin(0xAFFF);
        w.Begin(0xA000);
        w.Name(m.name);
        w.End();
        w.Begin(0xA020);
        w.Begin(0x0011);
        w.U8(m.r);
        w.U8(m.g);
        w.U8(m.b);
        w.End();
        w.End();
        w.End();
    }
    w.Begin(0x0100);  // master scale
    w.F32(1.0f);
    w.End();
    for (const SceneObject& o : scene.objects)
        ObjectChunk(w, o);
    w.End();
    w.Begin(0xB000);
    w.Begin(0xB008);
    w.U32(scene.startFrame);
    w.U32(scene.endFrame);
    w.End();
    for (std::size_t i = 0; i < scene.objects.size(); ++i)
        NodeChunk(w, scene.objects[i], static_cast<std::uint16_t>(i));
    w.End();
    // The outermost chunk closes last, so that its length covers the whole file.
    w.End();
    return w.Bytes();
}

} // namespace mkdata
