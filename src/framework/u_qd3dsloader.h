// The 3DS scene reader: walks the chunk tree of a model file once and fills a T3DModel with the
// mesh objects, materials, frame range and keyframe tracks. The scene is turned from the 3DS
// axes into ours while reading: Y and Z swap in every vertex, pivot and key, and every
// triangle's winding is reversed.
#pragma once

#include "d3dx/d3dx8math.h"

#include "vcl/Streams.h"

#include <cstdint>
#include <string>
#include <vector>

// Names hold at most this many characters (the file's text fields are 255 bytes with the NUL).
constexpr std::size_t k3DSNameMax = 254;
// A key track holds at most this many keys (its count is 16 bits).
constexpr std::size_t k3DSTrackMax = 65535;

struct T3DVectorKey {
    std::uint16_t Frame = 0;
    float x = 0, y = 0, z = 0;
};

struct T3DRotationKey {
    std::uint16_t Frame = 0;
    D3DXQUATERNION Relative{0, 0, 0, 1};  // this key's rotation
    D3DXQUATERNION Absolute{0, 0, 0, 1};  // the rotations of all keys up to this one combined
};

struct T3DMaterial {
    std::string Name;
    std::uint8_t Colour[3] = {0, 0, 0};  // diffuse R, G, B
};

struct T3DFace {
    std::int32_t a = 0, b = 0, c = 0;
};

struct T3DTexCoord {
    float u = 0, v = 0;
};

struct T3DObject {
    std::string Name;
    std::int32_t Parent = 0;  // keyframer parent index, -1 for none (0 until a node names the object)
    std::uint16_t PositionKeyCount = 0;
    std::vector<T3DVectorKey> PositionKeys;
    std::uint16_t RotationKeyCount = 0;
    std::vector<T3DRotationKey> RotationKeys;
    std::uint16_t ScaleKeyCount = 0;
    std::vector<T3DVectorKey> ScaleKeys;
    std::int32_t VertexCount = 0;
    std::int32_t FaceCount = 0;
    std::int32_t TexCoordCount = 0;
    std::int32_t MaterialIndex = 0;  // -1 when the named material is unknown, 0 when none is named
    std::vector<D3DXVECTOR3> Vertices;
    std::vector<T3DFace> Faces;
    std::vector<T3DTexCoord> TexCoords;
    D3DXVECTOR3 Pivot{0, 0, 0};
};

struct T3DModel {
    std::int32_t ObjectCount = 0;
    std::vector<T3DObject> Objects;
    std::int32_t MaterialCount = 0;
    std::vector<T3DMaterial> Materials;
    float StartFrame = 0;
    float EndFrame = 0;
};

struct T3DSChunk {
    std::uint16_t Id = 0;
    std::uint32_t Length = 0;     // declared, header included
    std::uint32_t BytesRead = 0;  // consumed so far, header included
};

class T3DSLoader {
public:
    T3DSLoader();

    // Reads a scene from Stream (its whole content from the beginning) or, without a stream, from
    // the data file FileName. False when the file cannot be read, does not start with the main
    // chunk or is damaged (a chunk, count or index that does not fit its data); Model is then
    // left empty. A name longer than 254 characters, or one that runs past its data, raises
    // vcl::Exception.
    bool Load(T3DModel& Model, const std::string& FileName, const vcl::TMemoryStream* Stream);

    void FreeStreams();

private:
    void ParseSceneChunks(T3DModel& model, T3DSChunk& parent);
    void ParseObjectChunks(T3DModel& model, T3DObject& object, T3DSChunk& parent);
    void ParseMaterialChunks(T3DModel& model, T3DSChunk& parent);
    void ParseKeyframerChunks(T3DModel& model, T3DSChunk& parent);
    void ParseNodeChunks(T3DModel& model, T3DSChunk& parent);

    void ReadChunkHeader(T3DSChunk& chunk);
    std::uint32_t ReadName(std::string& name, const T3DSChunk& chunk);
    void ReadDiffuseColour(T3DMaterial& material, T3DSChunk& chunk);
    void ReadVertexList(T3DObject& object, T3DSChunk& chunk);
    void ReadFaceList(T3DObject& object, T3DSChunk& chunk);
    void ReadTexCoordList(T3DObject& object, T3DSChunk& chunk);
    void ReadFaceMaterial(const T3DModel& model, T3DObject& object, T3DSChunk& chunk);
    void ReadNodeHeader(T3DModel& model, T3DSChunk& chunk);
    void ReadPositionTrack(T3DObject& object, T3DSChunk& chunk);
    void ReadRotationTrack(T3DObject& object, T3DSChunk& chunk);
    void ReadScaleTrack(T3DObject& object, T3DSChunk& chunk);
    void ReadVectorTrack(std::vector<T3DVectorKey>& keys, std::uint16_t& count, T3DSChunk& chunk);

    void SkipRest(T3DSChunk& chunk);
    void AddChild(T3DSChunk& parent, const T3DSChunk& child);
    std::uint32_t Remaining(const T3DSChunk& chunk) const;
    void ReadBytes(void* dst, std::uint32_t n, T3DSChunk& chunk);
    std::uint16_t ReadU16(T3DSChunk& chunk);
    std::uint32_t ReadU32(T3DSChunk& chunk);
    float ReadF32(T3DSChunk& chunk);
    std::uint16_t ReadKeyHeader(T3DSChunk& chunk);
    void ReadChild(T3DSChunk& parent, T3DSChunk& child);

    vcl::TMemoryStream data_;
    T3DSChunk chunk_;   // the main chunk
    T3DSChunk ahead_;   // a header read ahead (the first sub-chunk of 0x3D3D and of 0xA020)
    T3DObject* nodeObject_ = nullptr;  // the object of the keyframer node being read
    int depth_ = 0;
};
