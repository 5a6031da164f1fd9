// Inside the graphics layer: what both back ends share. The object's mode table and checks,
// the device's state tables, resource bookkeeping and Reset contract, and the resources
// themselves (each keeps a CPU copy; a back end mirrors it in its own objects).
#pragma once

#include "d3d8/d3d8.h"

#include <array>
#include <set>
#include <string>
#include <vector>

namespace d3d8impl {

class DeviceBase;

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

// The Direct3D object: one adapter, a display-mode table built from the desktop.
class ObjectBase : public IDirect3D8 {
public:
    ObjectBase(UINT desktopWidth, UINT desktopHeight, D3DFORMAT desktopFormat, std::string description);
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    UINT GetAdapterCount() override { return 1; }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* id) override;
    UINT GetAdapterModeCount(UINT adapter) override;
    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSample) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override;

    // Checks CreateDevice's arguments; the back end makes the device.
    HRESULT ValidateCreate(UINT adapter, D3DDEVTYPE type, HWND window, const D3DPRESENT_PARAMETERS* params);
    bool ValidPresentParameters(const D3DPRESENT_PARAMETERS& params);

    UINT MaxSamples = 0;  // multisample types 2..MaxSamples can be made (known once a device exists)
    const std::vector<D3DDISPLAYMODE>& Modes() const { return modes_; }

protected:
    ~ObjectBase() override = default;
    ULONG refs_ = 1;
    D3DDISPLAYMODE desktop_;
    std::string description_;
    std::vector<D3DDISPLAYMODE> modes_;
};

struct LightSlot {
    D3DLIGHT8 Light;
    bool Enabled = false;
    bool Set = false;
};

// What a draw reads, validated by the device before the back end sees it.
struct DrawSource {
    D3DPRIMITIVETYPE Type;
    UINT PrimitiveCount;
    DWORD FVF;
    UINT Stride;
    const BYTE* Vertices;     // vertex 0 of the source (user memory or the buffer's copy)
    VertexBuffer* Buffer;     // nullptr for user memory
    UINT FirstVertex;         // non-indexed: first vertex drawn
    UINT VertexCount;         // non-indexed: vertices drawn; indexed: vertices the source holds
    IndexBuffer* Indices;     // indexed draws
    UINT StartIndex;
    UINT IndexCount;
    INT BaseVertex;
};

// Device-independent part of a device: state tables with Direct3D's defaults, bindings with
// references, the Reset contract, and argument checks. The back end draws.
class DeviceBase : public IDirect3DDevice8 {
public:
    DeviceBase(ObjectBase* object, HWND window, DWORD behavior, const D3DPRESENT_PARAMETERS& params);
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;

    HRESULT TestCooperativeLevel() override { return coop_; }
    HRESULT GetDirect3D(IDirect3D8** d3d) override;
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirty) override;
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      IDirect3DSurface8** surface) override;
    HRESULT SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depthStencil) override;
    HRESULT GetRenderTarget(IDirect3DSurface8** target) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** depthStencil) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT8* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL8* material) override;
    HRESULT GetMaterial(D3DMATERIAL8* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT8* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetVertexShader(DWORD fvf) override;
    HRESULT GetVertexShader(DWORD* fvf) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer8* indices, UINT baseVertexIndex) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                 UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride) override;

    // Bookkeeping the resources call.
    void Track(ResourceCore* r) { live_.insert(r); }
    void Untrack(ResourceCore* r);
    UINT LiveDefaultPool() const;
    void SetCooperativeLevel(HRESULT level) { coop_ = level; }

    // Back-end hooks.
    virtual void OnBufferUnlocked(ResourceCore* buffer, UINT offset, UINT size, DWORD flags) {}
    virtual void OnTextureUnlocked(Texture* texture, UINT level) {}
    virtual void OnResourceDestroyed(ResourceCore* r) {}
    virtual void OnSurfaceDestroyed(Surface* s) {}

    const D3DPRESENT_PARAMETERS& Params() const { return params_; }
    Surface* BackBufferSurface() const { return backBuffer_; }
    Surface* CurrentTarget() const { return target_; }
    Surface* CurrentDepth() const { return depth_; }

protected:
    ~DeviceBase() override;
    virtual HRESULT BackendReset(const D3DPRESENT_PARAMETERS& params) = 0;  // make the back buffer
    virtual HRESULT BackendPresent() = 0;
    virtual void BackendClear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                              DWORD stencil) = 0;
    virtual void BackendDraw(const DrawSource& draw) = 0;
    virtual void BackendTargetChanged() {}
    // Called once by the back end's destructor before the state goes away.
    void ReleaseAll();

    void SetDefaultStates();
    void ReleaseBindings();
    void MakeDeviceSurfaces();
    HRESULT CheckDraw(const DrawSource& d);

    ULONG refs_ = 1;
    ObjectBase* object_;
    HWND window_;
    DWORD behavior_;
    D3DPRESENT_PARAMETERS params_;
    HRESULT coop_ = D3D_OK;
    bool inScene_ = false;

    DWORD rs_[D3DRS_COUNT];
    DWORD tss_[D3DTSS_STAGES][D3DTSS_COUNT];
    D3DMATRIX world_, view_, projection_, textureMatrix_[D3DTSS_STAGES];
    D3DMATERIAL8 material_;
    std::vector<LightSlot> lights_;
    D3DVIEWPORT8 viewport_;
    Texture* textures_[D3DTSS_STAGES] = {};
    VertexBuffer* stream_ = nullptr;
    UINT streamStride_ = 0;
    IndexBuffer* indices_ = nullptr;
    UINT baseVertex_ = 0;
    DWORD fvf_ = 0;
    Surface* backBuffer_ = nullptr;
    Surface* autoDepth_ = nullptr;
    Surface* target_ = nullptr;
    Surface* depth_ = nullptr;

    // Changes since the back end last applied them.
    enum Dirty : unsigned {
        DirtyRender = 1,
        DirtyStages = 2,
        DirtyTransforms = 4,
        DirtyLights = 8,
        DirtyMaterial = 16,
        DirtyTextures = 32,
        DirtyViewport = 64,
        DirtyAll = 0xFFFF,
    };
    unsigned dirty_ = DirtyAll;
    std::array<bool, D3DRS_COUNT> rsDirty_{};

    std::set<ResourceCore*> live_;
    std::set<Surface*> liveSurfaces_;
    friend class Surface;
};

DeviceBase* AsDevice(IDirect3DDevice8* device);

}  // namespace d3d8impl
