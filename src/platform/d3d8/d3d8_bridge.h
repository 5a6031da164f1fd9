// What a back end builds on: the Direct3D object and the device of the shared core, the hooks a
// back end fills, and each draw as the core hands it over once checked. The state tables and
// the resource classes stay inside the core (d3d8_core.h); a back end that draws nothing, like
// the recording one, needs no more than this.
#pragma once

#include "d3d8/d3d8.h"
#include "d3d8/d3d8held.h"

#include <memory>
#include <string>
#include <vector>

namespace d3d8impl {

class ResourceCore;
class VertexBuffer;
class IndexBuffer;
class Texture;
class Surface;
struct DeviceState;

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

    // Indexed draws: the i-th index the draw reads, and the largest of them (base vertex not
    // applied).
    DWORD IndexAt(UINT i) const;
    DWORD MaxIndex() const;
};

// Device-independent part of a device: state tables with Direct3D's defaults, bindings with
// references, the Reset contract, and argument checks. The back end draws.
class DeviceBase : public IDirect3DDevice8 {
public:
    DeviceBase(ObjectBase* object, HWND window, DWORD behavior, const D3DPRESENT_PARAMETERS& params);
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;

    HRESULT TestCooperativeLevel() override;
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
    void Track(ResourceCore* r);
    void Untrack(ResourceCore* r);
    void TrackSurface(Surface* s);
    void UntrackSurface(Surface* s);
    UINT LiveDefaultPool() const;
    void SetCooperativeLevel(HRESULT level);

    // Draws a client holds back (d3d8held.h). Every call of the device's interface, every lock
    // of its resources and every read-back sends them first.
    void HoldDraws(ID3D8HeldDraws* holder);
    void DropHeldDraws(ID3D8HeldDraws* holder);
    void SendHeldDraws();

    // Back-end hooks.
    virtual void OnBufferUnlocked(ResourceCore* buffer, UINT offset, UINT size, DWORD flags) {}
    virtual void OnTextureUnlocked(Texture* texture, UINT level) {}
    virtual void OnResourceDestroyed(ResourceCore* r) {}
    virtual void OnSurfaceDestroyed(Surface* s) {}

protected:
    ~DeviceBase() override;
    virtual HRESULT BackendReset(const D3DPRESENT_PARAMETERS& params) = 0;  // make the back buffer
    virtual HRESULT BackendPresent() = 0;
    virtual void BackendClear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                              DWORD stencil) = 0;
    virtual void BackendDraw(const DrawSource& draw) = 0;
    virtual void BackendTargetChanged() {}
    // Called once by the back end's constructor, after its own set-up.
    void MakeDeviceSurfaces();
    // Called once by the back end's destructor before the state goes away.
    void ReleaseAll();

    // What is bound while a draw is handed over (not referenced).
    IDirect3DBaseTexture8* BoundTexture(DWORD stage) const;
    IDirect3DSurface8* BoundTarget() const;

    ULONG refs_ = 1;
    // The state tables and bindings (d3d8_core.h).
    std::unique_ptr<DeviceState> st_;

private:
    void SetDefaultStates();
    void ReleaseBindings();
    HRESULT CheckDraw(const DrawSource& d);
};

DeviceBase* AsDevice(IDirect3DDevice8* device);

}  // namespace d3d8impl
