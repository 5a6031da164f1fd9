// Inside the device core: the resources (each keeps a CPU copy; a back end mirrors it in its
// own objects), the formats the device takes, and the device's state tables and bindings. The
// core's own files and the OpenGL back end read these; the classes a back end derives from are
// in d3d8_bridge.h.
#pragma once

#include "d3d8/d3d8_bridge.h"

#include <array>
#include <set>
#include <string>
#include <vector>

namespace d3d8impl {

// Reference counting and pool bookkeeping shared by every resource.
class ResourceCore {
public:
    ResourceCore(DeviceBase* device, D3DPOOL pool, DWORD usage);
    virtual ~ResourceCore();
    ResourceCore(const ResourceCore&) = delete;
    ResourceCore& operator=(const ResourceCore&) = delete;

    DeviceBase* Device() const { return device_; }
    void Detach() { device_ = nullptr; }
    D3DPOOL Pool() const { return pool_; }
    DWORD Usage() const { return usage_; }
    bool CountsForReset() const { return pool_ == D3DPOOL_DEFAULT; }

    // Names of the back end's objects (GL names); 0 when none made yet.
    unsigned Name = 0;
    unsigned Name2 = 0;
    bool Dirty = true;
    char Kind = 0;  // 'V'ertex buffer, 'I'ndex buffer, 'T'exture, 'D'epth surface

protected:
    ULONG refs_ = 1;
    DeviceBase* device_;
    D3DPOOL pool_;
    DWORD usage_;
};

#define D3D8IMPL_REFCOUNT                        \
    ULONG AddRef() override { return ++refs_; } \
    ULONG Release() override {                   \
        ULONG left = --refs_;                    \
        if (left == 0) delete this;              \
        return left;                             \
    }

class VertexBuffer final : public IDirect3DVertexBuffer8, public ResourceCore {
public:
    VertexBuffer(DeviceBase* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
    D3D8IMPL_REFCOUNT
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT GetDevice(IDirect3DDevice8** device) override;
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

    std::vector<BYTE> Data;
    DWORD FVF;
    bool Locked = false;
    UINT LockOffset = 0, LockSize = 0;
    DWORD LockFlags = 0;
};

class IndexBuffer final : public IDirect3DIndexBuffer8, public ResourceCore {
public:
    IndexBuffer(DeviceBase* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    D3D8IMPL_REFCOUNT
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT GetDevice(IDirect3DDevice8** device) override;
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

    UINT IndexSize() const { return Format == D3DFMT_INDEX32 ? 4 : 2; }
    UINT IndexCount() const { return static_cast<UINT>(Data.size()) / IndexSize(); }
    DWORD IndexAt(UINT i) const;
    // Largest index in [start, start + count); the last answer is kept until the next lock.
    DWORD MaxIndex(UINT start, UINT count);

    std::vector<BYTE> Data;
    D3DFORMAT Format;
    bool Locked = false;
    UINT LockOffset = 0, LockSize = 0;
    DWORD LockFlags = 0;

private:
    UINT cachedStart_ = 0, cachedCount_ = 0;
    DWORD cachedMax_ = 0;
    bool cacheValid_ = false;
};

class Texture final : public IDirect3DTexture8, public ResourceCore {
public:
    Texture(DeviceBase* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
            D3DPOOL pool);
    D3D8IMPL_REFCOUNT
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    HRESULT GetDevice(IDirect3DDevice8** device) override;
    DWORD GetLevelCount() override { return static_cast<DWORD>(Levels.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    struct Level {
        UINT Width, Height;
        std::vector<BYTE> Bits;  // rows top to bottom, Pitch bytes each
        bool Locked = false;
        bool Dirty = true;
    };
    UINT Pitch(UINT level) const { return Levels[level].Width * BytesPerPixel; }
    std::vector<Level> Levels;
    D3DFORMAT Format;
    UINT BytesPerPixel;
};

enum class SurfaceKind { BackBuffer, AutoDepth, DepthStencil, TextureLevel };

class Surface final : public IDirect3DSurface8 {
public:
    // Device-owned surfaces (back buffer, automatic depth buffer) and created depth surfaces.
    Surface(DeviceBase* device, SurfaceKind kind, UINT width, UINT height, D3DFORMAT format,
            D3DMULTISAMPLE_TYPE samples);
    // Level of a texture: holds a reference on the texture.
    Surface(Texture* texture, UINT level);
    ~Surface() override;
    D3D8IMPL_REFCOUNT
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT GetDevice(IDirect3DDevice8** device) override;

    SurfaceKind Kind;
    UINT Width, Height;
    D3DFORMAT Format;
    D3DMULTISAMPLE_TYPE Samples;
    Texture* Owner = nullptr;  // TextureLevel
    UINT Level = 0;
    DeviceBase* Dev;
    ResourceCore* Core = nullptr;  // DepthStencil: its bookkeeping (pool default)
    ULONG Refs() const { return refs_; }

private:
    ULONG refs_ = 1;
};

// A depth surface the application created is a default-pool resource.
class DepthCore final : public ResourceCore {
public:
    DepthCore(DeviceBase* device, Surface* surface)
        : ResourceCore(device, D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL), Owner(surface) {
        Kind = 'D';
    }
    Surface* Owner;
};

UINT BytesPerPixel(D3DFORMAT format);
bool IsColourFormat(D3DFORMAT format);
bool IsTextureFormat(D3DFORMAT format);
bool IsDepthFormat(D3DFORMAT format);
bool IsDisplayFormat(D3DFORMAT format);
UINT VertexCountOf(D3DPRIMITIVETYPE type, UINT primitiveCount);  // 0 for an unknown type

struct LightSlot {
    D3DLIGHT8 Light;
    bool Enabled = false;
    bool Set = false;
};

// Changes since the back end last applied them.
enum DirtyBits : unsigned {
    DirtyRender = 1,
    DirtyStages = 2,
    DirtyTransforms = 4,
    DirtyLights = 8,
    DirtyMaterial = 16,
    DirtyTextures = 32,
    DirtyViewport = 64,
    DirtyAll = 0xFFFF,
};

// Everything a device holds: what it was made with, its states with Direct3D's defaults, its
// bindings (each holds a reference), its surfaces and the resources made on it.
struct DeviceState {
    ObjectBase* object;
    HWND window;
    DWORD behavior;
    D3DPRESENT_PARAMETERS params;
    HRESULT coop = D3D_OK;
    bool inScene = false;

    DWORD rs[D3DRS_COUNT];
    DWORD tss[D3DTSS_STAGES][D3DTSS_COUNT];
    D3DMATRIX world, view, projection, textureMatrix[D3DTSS_STAGES];
    D3DMATERIAL8 material;
    std::vector<LightSlot> lights;
    D3DVIEWPORT8 viewport;
    Texture* textures[D3DTSS_STAGES] = {};
    VertexBuffer* stream = nullptr;
    UINT streamStride = 0;
    IndexBuffer* indices = nullptr;
    UINT baseVertex = 0;
    DWORD fvf = 0;
    Surface* backBuffer = nullptr;
    Surface* autoDepth = nullptr;
    Surface* target = nullptr;
    Surface* depth = nullptr;

    unsigned dirty = DirtyAll;
    ID3D8HeldDraws* held = nullptr;  // d3d8held.h

    std::set<ResourceCore*> live;
    std::set<Surface*> liveSurfaces;
};

}  // namespace d3d8impl
