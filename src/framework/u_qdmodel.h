// Mesh models: a 3DS scene turned into one vertex and index buffer per mesh object, arranged in
// the scene's keyframer hierarchy, posed from the objects' key tracks, placed by a model matrix,
// measured and drawn as indexed triangle lists.
#pragma once

#include "u_qd3dsloader.h"
#include "u_texture.h"

#include "d3d8/d3d8.h"
#include "d3dx/d3dx8math.h"

#include "vcl/Streams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The vertex of every model buffer: XYZ | NORMAL | DIFFUSE | TEX1.
struct TMeshVertex {
    float x, y, z;
    float nx, ny, nz;
    DWORD Diffuse;  // always opaque white
    float tu, tv;
};
static_assert(sizeof(TMeshVertex) == 36, "the mesh vertex is 36 bytes");
constexpr DWORD kMeshVertexFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x152

// What the models and shadow volumes read of the engine object `Engine`: its device, the frame
// clock, the world matrix it remembers and the back-buffer size; nullptr or 0 while there is no
// engine.
IDirect3DDevice8* ModelDevice();
float ModelElapsedTime();
float ModelAppTime();
D3DMATRIX* ModelWorldMatrix();
UINT ModelBackBufferWidth();
UINT ModelBackBufferHeight();

class TQDSingleObject {
public:
    TQDSingleObject();
    ~TQDSingleObject();
    TQDSingleObject(TQDSingleObject&& o) noexcept;
    TQDSingleObject& operator=(TQDSingleObject&&) = delete;
    TQDSingleObject(const TQDSingleObject&) = delete;
    TQDSingleObject& operator=(const TQDSingleObject&) = delete;

    // Draws the object's buffers with its world matrix; nothing when it has no buffers.
    void Render(bool UseTexture, bool UseMaterial, bool Blend);
    void ReleaseBuffers();

    std::string Name;
    std::int32_t VertexCount = 0;
    std::vector<TMeshVertex> Vertices;  // object space
    std::int32_t IndexCount = 0;
    std::vector<std::uint16_t> Indices;
    IDirect3DVertexBuffer8* VertexBuffer = nullptr;
    IDirect3DIndexBuffer8* IndexBuffer = nullptr;
    D3DMATERIAL8 Material{};
    TQDTexture Texture;  // assigned by the game; a copy shares the texture
    D3DXVECTOR3 Position{0, 0, 0};
    D3DXVECTOR3 Scale{1, 1, 1};
    D3DXQUATERNION Rotation{0, 0, 0, 1};
    D3DXMATRIX LocalMatrix;
    D3DXMATRIX WorldMatrix;
    D3DXVECTOR3 Corners[8];
    std::uint16_t PositionKeyCount = 0;
    std::vector<T3DVectorKey> PositionKeys;
    std::uint16_t RotationKeyCount = 0;
    std::vector<T3DRotationKey> RotationKeys;
    std::uint16_t ScaleKeyCount = 0;
    std::vector<T3DVectorKey> ScaleKeys;
    std::int32_t Index = -1;
    std::int32_t Parent = -1;
};

struct TObjectTree {
    TQDSingleObject* Obj = nullptr;  // none for the root
    std::int32_t Index = -1;
    std::int32_t ChildCount = 0;
    std::vector<std::unique_ptr<TObjectTree>> Children;
    TObjectTree* Parent = nullptr;
};

class TQDModel {
public:
    TQDModel();
    ~TQDModel();
    TQDModel(const TQDModel&) = delete;
    TQDModel& operator=(const TQDModel&) = delete;

    void Destroy();

    // Reads an enciphered model file; vcl::EFOpenError when it cannot be read. The game passes
    // Direction 1, FileCipherKey, TableMode false, UseKeyFromName true and FlipU false.
    HRESULT LoadFromFile(const std::string& FileName, int Direction, std::int32_t Key, bool TableMode,
                         bool UseKeyFromName, bool FlipU);
    HRESULT LoadFromStream(const vcl::TMemoryStream& Stream, bool FlipU);
    // E_FAIL when already loaded or when the reader refuses the scene.
    HRESULT Load3DS(const std::string& FileName, const vcl::TMemoryStream* Stream, bool FlipU);
    HRESULT BuildFromScene(const T3DModel& Scene, bool FlipU);
    void BuildNodeTree();
    HRESULT CreateBuffers();
    void UpdateNodeMatrices();

    void SetMatrix(const D3DXMATRIX& M);
    void Render(bool UseTexture, bool UseMaterial, bool Blend);

    // Keyframe animation over AnimStart..AnimEnd at 25 frames per second.
    void SetAnimStart(float Frame) { AnimStart = Frame; }
    void SetAnimEnd(float Frame) { AnimEnd = Frame; }
    void SetFrame(float Frame);
    void Animate(bool Force, float Speed);
    void EvaluateKeys(float Frame);

    D3DXVECTOR3 Size{0, 0, 0};
    bool Loaded = false;
    std::int32_t ObjectCount = 0;
    std::vector<TQDSingleObject> Objects;
    std::unique_ptr<TObjectTree> Root;
    D3DXMATRIX Matrix;
    D3DXVECTOR3 Position{0, 0, 0};
    D3DXVECTOR3 ScaledSize{0, 0, 0};
    D3DXVECTOR3 ColumnZ{0, 0, 1};
    D3DXVECTOR3 ColumnY{0, 1, 0};
    D3DXVECTOR3 ColumnX{1, 0, 0};
    D3DXVECTOR3 Corners[8];
    float Radius = 0;
    D3DXVECTOR3 Centre{0, 0, 0};
    float StartFrame = 0;
    float EndFrame = 0;
    float AnimStart = 0;
    float AnimEnd = 0;
    float AnimPos = 0;
    float LastEvalTime = 0;

private:
    void BuildObjectGeometry(TObjectTree& node, const T3DModel& scene, bool flipU);
    void UpdateNode(TObjectTree& node, const D3DXMATRIX& incoming);
};

// The normalised (c - b) x (a - b); (0, 0, 0) for a degenerate triangle.
D3DXVECTOR3 FaceNormal(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c);
