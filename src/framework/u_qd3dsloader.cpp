/*
 * Reads a 3DS file, a tree of nested chunks, into a T3DModel. Load takes the bytes from a stream
 * or a file and walks down from the main chunk: scene chunks lead to objects, materials and the
 * keyframer, and those to the readers of single chunks. Each T3DSChunk counts the bytes consumed
 * from it and AddChild passes that count up, so the counts and the shared position in data_ must
 * advance together. Materials must come before the meshes that name them, and objects before their
 * animation nodes, because names are looked up among what has been read so far.
 */
#include "u_qd3dsloader.h"

#include "vcl/Cp1252.h"
#include "vcl/Exceptions.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

namespace {

// A chunk, count or index that does not fit the data: the file is damaged and the load fails as
// it does for an unreadable file.
struct EDamaged {};

constexpr std::uint16_t kMain = 0x4D4D;
constexpr std::uint16_t kEditor = 0x3D3D;
constexpr std::uint16_t kObject = 0x4000;
constexpr std::uint16_t kMesh = 0x4100;
constexpr std::uint16_t kVertexList = 0x4110;
constexpr std::uint16_t kFaceList = 0x4120;
constexpr std::uint16_t kFaceMaterial = 0x4130;
constexpr std::uint16_t kTexCoords = 0x4140;
constexpr std::uint16_t kMaterial = 0xAFFF;
constexpr std::uint16_t kMaterialName = 0xA000;
constexpr std::uint16_t kDiffuse = 0xA020;
constexpr std::uint16_t kKeyframer = 0xB000;
constexpr std::uint16_t kNode = 0xB002;
constexpr std::uint16_t kFrames = 0xB008;
constexpr std::uint16_t kNodeHeader = 0xB010;
constexpr std::uint16_t kPivot = 0xB013;
constexpr std::uint16_t kPositionTrack = 0xB020;
constexpr std::uint16_t kRotationTrack = 0xB021;
constexpr std::uint16_t kScaleTrack = 0xB022;

constexpr std::uint16_t kColourFloat = 0x0010;
constexpr std::uint16_t kColour24 = 0x0011;
constexpr std::uint16_t kColour24Gamma = 0x0012;
constexpr std::uint16_t kColourFloatGamma = 0x0013;

// Two bytes of id and four of length. The length counts the header too, so 6 is the smallest valid
// one.
constexpr std::uint32_t kHeaderSize = 6;
// Mesh chunks may nest inside mesh chunks; real files go two levels deep.
constexpr int kMaxDepth = 64;

std::uint8_t ColourByte(float f) {
    // Written as a negation so that NaN also gives 0.
    if (!(f > 0.0f))
        return 0;
    if (f >= 1.0f)
        return 255;
    return static_cast<std::uint8_t>(std::lround(f * 255.0f));
}

} // namespace

T3DSLoader::T3DSLoader() = default;

void T3DSLoader::FreeStreams() {
    data_.Clear();
    chunk_ = T3DSChunk{};
    ahead_ = T3DSChunk{};
    nodeObject_ = nullptr;
    // A load that threw leaves depth_ raised, so it is reset here for the next one.
    depth_ = 0;
}

bool T3DSLoader::Load(T3DModel& Model, const std::string& FileName, const vcl::TMemoryStream* Stream) {
    FreeStreams();
    if (Stream) {
        data_ = vcl::TMemoryStream(Stream->Data());
    } else {
        try {
            data_.LoadFromFile(FileName);
        } catch (const vcl::Exception&) {
            return false;
        }
    }
    // The model is built aside and moved out only after the face check, so a failed load leaves
    // Model as it was.
    T3DModel scene;
    try {
        ReadChunkHeader(chunk_);
        if (chunk_.Id != kMain || chunk_.Length > data_.Size())
            throw EDamaged{};
        ParseSceneChunks(scene, chunk_);
        // Faces name vertices of their own object; the model indexes its vertex arrays with them.
        for (const T3DObject& o : scene.Objects)
            for (const T3DFace& f : o.Faces)
                if (f.a < 0 || f.b < 0 || f.c < 0 || f.a >= o.VertexCount || f.b >= o.VertexCount ||
                    f.c >= o.VertexCount)
                    throw EDamaged{};
    } catch (const EDamaged&) {
        FreeStreams();
        return false;
    } catch (...) {
        // The name errors of ReadName arrive here and go on to the caller as exceptions, not as a
        // false result.
        FreeStreams();
        throw;
    }
    Model = std::move(scene);
    FreeStreams();
    return true;
}

// --- bounded reading -------------------------------------------------------------------------

std::uint32_t T3DSLoader::Remaining(const T3DSChunk& chunk) const {
    // Gives 0 instead of wrapping around when more was counted than the chunk holds.
    return chunk.BytesRead < chunk.Length ? chunk.Length - chunk.BytesRead : 0;
}

void T3DSLoader::ReadBytes(void* dst, std::uint32_t n, T3DSChunk& chunk) {
    // Tested against the chunk first, so a wrong count cannot read on into the next chunk.
    if (n > Remaining(chunk) || data_.Read(dst, n) != n)
        throw EDamaged{};
    chunk.BytesRead += n;
}

std::uint16_t T3DSLoader::ReadU16(T3DSChunk& chunk) {
    std::uint8_t b[2];
    ReadBytes(b, 2, chunk);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t T3DSLoader::ReadU32(T3DSChunk& chunk) {
    std::uint8_t b[4];
    ReadBytes(b, 4, chunk);
    return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
           (std::uint32_t(b[3]) << 24);
}

float T3DSLoader::ReadF32(T3DSChunk& chunk) {
    const std::uint32_t bits = ReadU32(chunk);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void T3DSLoader::SkipRest(T3DSChunk& chunk) {
    const std::uint32_t n = Remaining(chunk);
    // Nothing is read here, so a chunk that claims more bytes than the data holds has to be caught
    // before the seek.
    if (data_.Position() + n > data_.Size())
        throw EDamaged{};
    data_.Seek(data_.Position() + n);
    chunk.BytesRead += n;
}

void T3DSLoader::AddChild(T3DSChunk& parent, const T3DSChunk& child) {
    // BytesRead includes the child's own header. What a reader left unread is not counted, so the
    // parent's loop takes it as further children: a face list of 60 bytes with 2 faces is left
    // after 6 + 2 + 16 = 24 bytes, and the other 36 are parsed as children of the mesh.
    parent.BytesRead += child.BytesRead;
}

void T3DSLoader::ReadChunkHeader(T3DSChunk& chunk) {
    std::uint8_t b[kHeaderSize];
    if (data_.Read(b, kHeaderSize) != kHeaderSize)
        throw EDamaged{};
    chunk.Id = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    chunk.Length = std::uint32_t(b[2]) | (std::uint32_t(b[3]) << 8) | (std::uint32_t(b[4]) << 16) |
                   (std::uint32_t(b[5]) << 24);
    chunk.BytesRead = kHeaderSize;
    if (chunk.Length < kHeaderSize)
        throw EDamaged{};
}

// Reads the next child header of parent; the child must lie inside what is left of the parent.
void T3DSLoader::ReadChild(T3DSChunk& parent, T3DSChunk& child) {
    // Taken before the header is read; the parent is charged later, by AddChild. child.Length
    // includes the header, so it is compared with the whole room.
    const std::uint32_t room = Remaining(parent);
    if (room < kHeaderSize)
        throw EDamaged{};
    ReadChunkHeader(child);
    if (child.Length > room)
        throw EDamaged{};
}

// Returns the bytes consumed including the terminator, 4 for "Box"; the chunk itself is not
// changed, so callers add the result to BytesRead.
std::uint32_t T3DSLoader::ReadName(std::string& name, const T3DSChunk& chunk) {
    name.clear();
    const std::uint32_t room = Remaining(chunk);
    const std::uint8_t* p = data_.Memory() + data_.Position();
    for (std::uint32_t i = 0;; ++i) {
        if (i >= room)
            throw vcl::Exception("3DS name runs past the end of its data");
        // The terminator is tested before the length limit, so a name of exactly k3DSNameMax
        // characters passes.
        if (p[i] == 0) {
            data_.Seek(data_.Position() + i + 1);
            return i + 1;
        }
        if (i >= k3DSNameMax)
            throw vcl::Exception("3DS name longer than 254 characters");
        name.push_back(static_cast<char>(p[i]));
    }
}

// --- the chunk levels ------------------------------------------------------------------------

void T3DSLoader::ParseSceneChunks(T3DModel& model, T3DSChunk& parent) {
    // depth_ is shared with ParseObjectChunks and bounds the recursion, so a file of deeply nested
    // chunks fails instead of exhausting the stack.
    if (++depth_ > kMaxDepth)
        throw EDamaged{};
    while (parent.BytesRead < parent.Length) {
        T3DSChunk child;
        ReadChild(parent, child);
        switch (child.Id) {
        case kEditor:
            // The first sub-chunk (the mesh version in real files) is skipped whatever it is.
            if (Remaining(child) > 0) {
                ReadChild(child, ahead_);
                SkipRest(ahead_);
                AddChild(child, ahead_);
            }
            ParseSceneChunks(model, child);
            break;
        case kObject: {
            model.Objects.emplace_back();
            model.ObjectCount += 1;
            const std::size_t index = model.Objects.size() - 1;
            child.BytesRead += ReadName(model.Objects[index].Name, child);
            // The reference into Objects holds during this call because nothing below it adds an
            // object.
            ParseObjectChunks(model, model.Objects[index], child);
            break;
        }
        case kMaterial:
            model.Materials.emplace_back();
            model.MaterialCount += 1;
            ParseMaterialChunks(model, child);
            break;
        case kKeyframer:
            ParseKeyframerChunks(model, child);
            break;
        default:
            SkipRest(child);
            break;
        }
        AddChild(parent, child);
    }
    --depth_;
}

// Handles the object and mesh levels alike: a nested mesh chunk recurses with the same object, so
// a second vertex or face list replaces the first.
void T3DSLoader::ParseObjectChunks(T3DModel& model, T3DObject& object, T3DSChunk& parent) {
    if (++depth_ > kMaxDepth)
        throw EDamaged{};
    while (parent.BytesRead < parent.Length) {
        T3DSChunk child;
        ReadChild(parent, child);
        switch (child.Id) {
        case kMesh:
            ParseObjectChunks(model, object, child);
            break;
        case kVertexList:
            ReadVertexList(object, child);
            break;
        case kFaceList:
            ReadFaceList(object, child);
            break;
        case kFaceMaterial:
            ReadFaceMaterial(model, object, child);
            break;
        case kTexCoords:
            ReadTexCoordList(object, child);
            break;
        default:
            SkipRest(child);
            break;
        }
        AddChild(parent, child);
    }
    --depth_;
}

void T3DSLoader::ParseMaterialChunks(T3DModel& model, T3DSChunk& parent) {
    T3DMaterial& material = model.Materials.back();
    while (parent.BytesRead < parent.Length) {
        T3DSChunk child;
        ReadChild(parent, child);
        switch (child.Id) {
        case kMaterialName:
            child.BytesRead += ReadName(material.Name, child);
            SkipRest(child);
            break;
        case kDiffuse:
            ReadDiffuseColour(material, child);
            break;
        default:
            SkipRest(child);
            break;
        }
        AddChild(parent, child);
    }
}

void T3DSLoader::ParseKeyframerChunks(T3DModel& model, T3DSChunk& parent) {
    while (parent.BytesRead < parent.Length) {
        T3DSChunk child;
        ReadChild(parent, child);
        switch (child.Id) {
        case kFrames:
            model.StartFrame = static_cast<float>(ReadU32(child));
            model.EndFrame = static_cast<float>(ReadU32(child));
            break;
        case kNode:
            // Cleared before and after each node, so that tracks without a matching node header
            // are skipped instead of landing on the previous node's object.
            nodeObject_ = nullptr;
            ParseNodeChunks(model, child);
            nodeObject_ = nullptr;
            break;
        default:
            SkipRest(child);
            break;
        }
        AddChild(parent, child);
    }
}

void T3DSLoader::ParseNodeChunks(T3DModel& model, T3DSChunk& parent) {
    while (parent.BytesRead < parent.Length) {
        T3DSChunk child;
        ReadChild(parent, child);
        // The header has to come first: it sets nodeObject_, and until then pivot and tracks are
        // skipped.
        if (child.Id == kNodeHeader) {
            ReadNodeHeader(model, child);
        } else if (nodeObject_ && child.Id == kPivot) {
            const float x = ReadF32(child), y = ReadF32(child), z = ReadF32(child);
            // 3DS has z up, the model y up, so y and z are swapped here and in the vertices and
            // tracks: (1, 2, 3) becomes (1, 3, 2).
            nodeObject_->Pivot = D3DXVECTOR3(x, z, y);
        } else if (nodeObject_ && child.Id == kPositionTrack) {
            ReadPositionTrack(*nodeObject_, child);
        } else if (nodeObject_ && child.Id == kRotationTrack) {
            ReadRotationTrack(*nodeObject_, child);
        } else if (nodeObject_ && child.Id == kScaleTrack) {
            ReadScaleTrack(*nodeObject_, child);
        } else {
            SkipRest(child);
        }
        AddChild(parent, child);
    }
}

// --- single chunks ---------------------------------------------------------------------------

void T3DSLoader::ReadNodeHeader(T3DModel& model, T3DSChunk& chunk) {
    std::string name;
    chunk.BytesRead += ReadName(name, chunk);
    nodeObject_ = nullptr;
    for (T3DObject& o : model.Objects)
        if (o.Name == name) {  // node names match their objects exactly, case included
            nodeObject_ = &o;
            break;
        }
    ReadU16(chunk);
    ReadU16(chunk);
    const std::uint16_t parent = ReadU16(chunk);
    // 0xFFFF marks a node without a parent, stored as -1; other numbers are kept as read.
    if (nodeObject_)
        nodeObject_->Parent = parent == 0xFFFF ? -1 : parent;
}

void T3DSLoader::ReadDiffuseColour(T3DMaterial& material, T3DSChunk& chunk) {
    if (Remaining(chunk) == 0)
        return;
    ReadChild(chunk, ahead_);
    // A colour of another type, or one too short for its type, is skipped below and the material
    // keeps the colour it had.
    if ((ahead_.Id == kColour24 || ahead_.Id == kColour24Gamma) && Remaining(ahead_) >= 3) {
        ReadBytes(material.Colour, 3, ahead_);
    } else if ((ahead_.Id == kColourFloat || ahead_.Id == kColourFloatGamma) && Remaining(ahead_) >= 12) {
        for (std::uint8_t& c : material.Colour)
            c = ColourByte(ReadF32(ahead_));
    }
    SkipRest(ahead_);
    AddChild(chunk, ahead_);
    // Further colour sub-chunks (the gamma-corrected one) follow as children of the material.
}

void T3DSLoader::ReadVertexList(T3DObject& object, T3DSChunk& chunk) {
    const std::uint16_t n = ReadU16(chunk);
    // A vertex takes three floats, 12 bytes. Checking before the resize stops a wrong count from
    // allocating room for data that is not there.
    if (std::uint32_t(n) * 12 > Remaining(chunk))
        throw EDamaged{};
    object.Vertices.resize(n);
    for (D3DXVECTOR3& v : object.Vertices) {
        const float x = ReadF32(chunk), y = ReadF32(chunk), z = ReadF32(chunk);
        v = D3DXVECTOR3(x, z, y);
    }
    object.VertexCount = n;
    SkipRest(chunk);
}

void T3DSLoader::ReadFaceList(T3DObject& object, T3DSChunk& chunk) {
    const std::uint16_t n = ReadU16(chunk);
    // Four 16-bit words per face. The indices are not checked here because the vertex list may
    // still follow; Load does it at the end.
    if (std::uint32_t(n) * 8 > Remaining(chunk))
        throw EDamaged{};
    object.Faces.resize(n);
    for (T3DFace& f : object.Faces) {
        const std::uint16_t a = ReadU16(chunk), b = ReadU16(chunk), c = ReadU16(chunk);
        ReadU16(chunk);  // edge flags
        // Swapping y and z mirrors the mesh and so reverses the winding of its triangles;
        // exchanging the first and last corner turns it back. (0, 1, 2) is stored as (2, 1, 0).
        f.a = c;
        f.b = b;
        f.c = a;
    }
    object.FaceCount = n;
    // The face list's own sub-chunks (material groups, smoothing) follow as children of the mesh.
}

void T3DSLoader::ReadTexCoordList(T3DObject& object, T3DSChunk& chunk) {
    const std::uint16_t n = ReadU16(chunk);
    if (std::uint32_t(n) * 8 > Remaining(chunk))
        throw EDamaged{};
    object.TexCoords.resize(n);
    for (T3DTexCoord& t : object.TexCoords) {
        t.u = ReadF32(chunk);
        t.v = ReadF32(chunk);
    }
    object.TexCoordCount = n;
    SkipRest(chunk);
}

void T3DSLoader::ReadFaceMaterial(const T3DModel& model, T3DObject& object, T3DSChunk& chunk) {
    std::string name;
    chunk.BytesRead += ReadName(name, chunk);
    // An object has one material: a later material group overrides an earlier one, and a name
    // without a match leaves -1. The group's face numbers are skipped.
    object.MaterialIndex = -1;
    for (std::size_t i = 0; i < model.Materials.size(); ++i)
        if (vcl::SameTextAscii(model.Materials[i].Name, name)) {
            object.MaterialIndex = static_cast<std::int32_t>(i);
            break;
        }
    SkipRest(chunk);
}

// A key starts with its 32-bit frame (the lower half is used) and its flags; each of the five
// spline flags announces one more float before the values.
std::uint16_t T3DSLoader::ReadKeyHeader(T3DSChunk& chunk) {
    const std::uint16_t frame = ReadU16(chunk);
    ReadU16(chunk);
    const std::uint16_t flags = ReadU16(chunk);
    // The spline values are read only to get past them: flags 0x0003 mean two floats, so the key's
    // values start after 6 + 8 = 14 bytes.
    for (int bit = 0; bit < 5; ++bit)
        if (flags & (1u << bit))
            ReadF32(chunk);
    return frame;
}

void T3DSLoader::ReadVectorTrack(std::vector<T3DVectorKey>& keys, std::uint16_t& count, T3DSChunk& chunk) {
    std::uint8_t header[10];
    ReadBytes(header, sizeof header, chunk);
    const std::uint16_t n = ReadU16(chunk);
    ReadU16(chunk);
    // 18 bytes is the shortest key, 6 of header and 12 of values. Keys with spline floats are
    // longer, and ReadBytes catches those that run out.
    if (std::uint32_t(n) * 18 > Remaining(chunk))
        throw EDamaged{};
    // Maps a frame to its index in keys. It is filled from the existing keys first, because a
    // second track chunk for the same object adds to the first.
    std::unordered_map<std::uint16_t, std::int32_t> slot;
    for (std::size_t i = 0; i < keys.size(); ++i)
        slot.emplace(keys[i].Frame, static_cast<std::int32_t>(i));
    for (std::uint16_t k = 0; k < n; ++k) {
        const std::uint16_t frame = ReadKeyHeader(chunk);
        const float x = ReadF32(chunk), y = ReadF32(chunk), z = ReadF32(chunk);
        // emplace leaves an existing entry alone and returns it, so a repeated frame overwrites
        // its key in place: frames 0, 10, 10 give two keys, the second with the values read last.
        // Keys stay in the order in which their frames first appear; they are not sorted.
        const auto found = slot.emplace(frame, static_cast<std::int32_t>(keys.size()));
        const std::int32_t at = found.first->second;
        if (found.second) {
            if (keys.size() >= k3DSTrackMax)
                throw EDamaged{};
            keys.emplace_back();
        }
        keys[at] = T3DVectorKey{frame, x, z, y};
    }
    count = static_cast<std::uint16_t>(keys.size());
}

void T3DSLoader::ReadPositionTrack(T3DObject& object, T3DSChunk& chunk) {
    ReadVectorTrack(object.PositionKeys, object.PositionKeyCount, chunk);
}

void T3DSLoader::ReadScaleTrack(T3DObject& object, T3DSChunk& chunk) {
    ReadVectorTrack(object.ScaleKeys, object.ScaleKeyCount, chunk);
}

void T3DSLoader::ReadRotationTrack(T3DObject& object, T3DSChunk& chunk) {
    std::uint8_t header[10];
    ReadBytes(header, sizeof header, chunk);
    const std::uint16_t n = ReadU16(chunk);
    ReadU16(chunk);
    // One float more than a vector key, the angle: 6 + 16 bytes at least.
    if (std::uint32_t(n) * 22 > Remaining(chunk))
        throw EDamaged{};
    std::vector<T3DRotationKey>& keys = object.RotationKeys;
    std::unordered_map<std::uint16_t, std::int32_t> slot;
    for (std::size_t i = 0; i < keys.size(); ++i)
        slot.emplace(keys[i].Frame, static_cast<std::int32_t>(i));
    for (std::uint16_t k = 0; k < n; ++k) {
        const std::uint16_t frame = ReadKeyHeader(chunk);
        const float angle = ReadF32(chunk);
        const float x = ReadF32(chunk), y = ReadF32(chunk), z = ReadF32(chunk);
        const auto found = slot.emplace(frame, static_cast<std::int32_t>(keys.size()));
        const std::int32_t at = found.first->second;
        if (found.second) {
            if (keys.size() >= k3DSTrackMax)
                throw EDamaged{};
            keys.emplace_back();
        }
        // Taken after emplace_back, which may move the elements.
        T3DRotationKey& key = keys[at];
        key.Frame = frame;
        const D3DXVECTOR3 axis(x, z, y);
        D3DXQuaternionRotationAxis(&key.Relative, &axis, angle);
        // Each rotation is relative to the key before it. Absolute chains them, this key's turn
        // first and then the previous Absolute: about one axis, 0, 30 and 60 degrees give 0, 30
        // and 90. Index 0 has no predecessor and is taken as it is.
        if (at == 0)
            key.Absolute = key.Relative;
        else
            D3DXQuaternionMultiply(&key.Absolute, &key.Relative, &keys[at - 1].Absolute);
    }
    object.RotationKeyCount = static_cast<std::uint16_t>(keys.size());
}
