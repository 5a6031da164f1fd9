// The device core: state tables with Direct3D's defaults, bindings with references, the Reset
// contract and every argument check; a back end fills the hooks that draw and present.
#include "d3d8/d3d8_core.h"

#include "d3d8/d3d8test.h"

#include <algorithm>
#include <cstdint>

namespace d3d8impl {

DeviceBase* AsDevice(IDirect3DDevice8* device) { return dynamic_cast<DeviceBase*>(device); }

static D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

DeviceBase::DeviceBase(ObjectBase* object, HWND window, DWORD behavior, const D3DPRESENT_PARAMETERS& params)
    : object_(object), window_(params.hDeviceWindow ? params.hDeviceWindow : window), behavior_(behavior),
      params_(params) {
    object_->AddRef();
    if (params_.BackBufferCount == 0) params_.BackBufferCount = 1;
    SetDefaultStates();
}

DeviceBase::~DeviceBase() { object_->Release(); }

ULONG DeviceBase::Release() {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

void DeviceBase::ReleaseAll() {
    ReleaseBindings();
    if (target_) target_->Release();
    if (depth_) depth_->Release();
    target_ = depth_ = nullptr;
    // Resources the application still holds live on as plain memory.
    for (ResourceCore* r : live_) {
        OnResourceDestroyed(r);
        r->Detach();
    }
    live_.clear();
    Surface* bb = backBuffer_;
    Surface* ad = autoDepth_;
    backBuffer_ = autoDepth_ = nullptr;
    if (bb) bb->Release();
    if (ad) ad->Release();
    for (Surface* s : liveSurfaces_) {
        OnSurfaceDestroyed(s);
        s->Dev = nullptr;
    }
    liveSurfaces_.clear();
}

void DeviceBase::Untrack(ResourceCore* r) {
    OnResourceDestroyed(r);
    live_.erase(r);
}

UINT DeviceBase::LiveDefaultPool() const {
    UINT n = 0;
    for (ResourceCore* r : live_)
        if (r->CountsForReset()) ++n;
    return n;
}

void DeviceBase::SetDefaultStates() {
    std::fill(std::begin(rs_), std::end(rs_), 0u);
    rs_[D3DRS_ZENABLE] = params_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs_[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs_[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs_[D3DRS_ZWRITEENABLE] = 1;
    rs_[D3DRS_LASTPIXEL] = 1;
    rs_[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs_[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs_[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs_[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs_[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs_[D3DRS_FOGEND] = D3DFloatBits(1.0f);
    rs_[D3DRS_FOGDENSITY] = D3DFloatBits(1.0f);
    rs_[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    rs_[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    rs_[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs_[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs_[D3DRS_STENCILMASK] = 0xFFFFFFFFu;
    rs_[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    rs_[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs_[D3DRS_CLIPPING] = 1;
    rs_[D3DRS_LIGHTING] = 1;
    rs_[D3DRS_COLORVERTEX] = 1;
    rs_[D3DRS_LOCALVIEWER] = 1;
    rs_[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs_[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs_[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs_[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs_[D3DRS_COLORWRITEENABLE] = 0xF;
    rs_[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    for (DWORD s = 0; s < D3DTSS_STAGES; ++s) {
        DWORD* t = tss_[s];
        std::fill(t, t + D3DTSS_COUNT, 0u);
        t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        t[D3DTSS_TEXCOORDINDEX] = s;
        t[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        t[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        t[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        t[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        t[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        t[D3DTSS_MAXANISOTROPY] = 1;
        t[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        textureMatrix_[s] = Identity();
    }
    world_ = view_ = projection_ = Identity();
    material_ = {};
    lights_.clear();
    viewport_ = {0, 0, params_.BackBufferWidth, params_.BackBufferHeight, 0.0f, 1.0f};
    fvf_ = 0;
    dirty_ = DirtyAll;
    rsDirty_.fill(true);
}

void DeviceBase::ReleaseBindings() {
    for (Texture*& t : textures_) {
        if (t) t->Release();
        t = nullptr;
    }
    if (stream_) stream_->Release();
    stream_ = nullptr;
    streamStride_ = 0;
    if (indices_) indices_->Release();
    indices_ = nullptr;
    baseVertex_ = 0;
}

void DeviceBase::MakeDeviceSurfaces() {
    backBuffer_ = new Surface(this, SurfaceKind::BackBuffer, params_.BackBufferWidth, params_.BackBufferHeight,
                              params_.BackBufferFormat, params_.MultiSampleType);
    if (params_.EnableAutoDepthStencil)
        autoDepth_ = new Surface(this, SurfaceKind::AutoDepth, params_.BackBufferWidth, params_.BackBufferHeight,
                                 params_.AutoDepthStencilFormat, params_.MultiSampleType);
    target_ = backBuffer_;
    target_->AddRef();
    depth_ = autoDepth_;
    if (depth_) depth_->AddRef();
}

HRESULT DeviceBase::GetDirect3D(IDirect3D8** d3d) {
    if (!d3d) return D3DERR_INVALIDCALL;
    *d3d = object_;
    object_->AddRef();
    return D3D_OK;
}

HRESULT DeviceBase::GetDeviceCaps(D3DCAPS8* caps) { return object_->GetDeviceCaps(0, D3DDEVTYPE_HAL, caps); }

HRESULT DeviceBase::GetDisplayMode(D3DDISPLAYMODE* mode) {
    if (!mode) return D3DERR_INVALIDCALL;
    if (params_.Windowed) return object_->GetAdapterDisplayMode(0, mode);
    *mode = {params_.BackBufferWidth, params_.BackBufferHeight, 60, params_.BackBufferFormat};
    return D3D_OK;
}

HRESULT DeviceBase::Reset(D3DPRESENT_PARAMETERS* params) {
    if (!params) return D3DERR_INVALIDCALL;
    if (coop_ == D3DERR_DEVICELOST) return D3DERR_DEVICELOST;
    // Everything the device holds goes back to its defaults first, as in Direct3D.
    ReleaseBindings();
    if (target_) target_->Release();
    if (depth_) depth_->Release();
    target_ = depth_ = nullptr;
    bool backBufferHeld = (backBuffer_ && backBuffer_->Refs() > 1) || (autoDepth_ && autoDepth_->Refs() > 1);
    if (LiveDefaultPool() > 0 || backBufferHeld || !object_->ValidPresentParameters(*params)) {
        // The device stays unusable until a Reset succeeds.
        target_ = backBuffer_;
        if (target_) target_->AddRef();
        depth_ = autoDepth_;
        if (depth_) depth_->AddRef();
        coop_ = D3DERR_DEVICENOTRESET;
        return D3DERR_INVALIDCALL;
    }
    Surface* bb = backBuffer_;
    Surface* ad = autoDepth_;
    backBuffer_ = autoDepth_ = nullptr;
    if (bb) bb->Release();
    if (ad) ad->Release();
    params_ = *params;
    if (params_.BackBufferCount == 0) params_.BackBufferCount = 1;
    HRESULT hr = BackendReset(params_);
    MakeDeviceSurfaces();
    SetDefaultStates();
    BackendTargetChanged();
    if (FAILED(hr)) {
        coop_ = D3DERR_DEVICENOTRESET;
        return hr;
    }
    coop_ = D3D_OK;
    inScene_ = false;
    return D3D_OK;
}

HRESULT DeviceBase::Present(const RECT*, const RECT*, HWND, const void*) {
    if (coop_ != D3D_OK) return D3DERR_DEVICELOST;
    if (inScene_) return D3DERR_INVALIDCALL;
    return BackendPresent();
}

HRESULT DeviceBase::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface8** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (index != 0 || !backBuffer_) return D3DERR_INVALIDCALL;
    backBuffer_->AddRef();
    *surface = backBuffer_;
    return D3D_OK;
}

HRESULT DeviceBase::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture8** texture) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (width == 0 || height == 0 || width > 4096 || height > 4096 || !IsTextureFormat(format))
        return D3DERR_INVALIDCALL;
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !IsColourFormat(format)))
        return D3DERR_INVALIDCALL;
    *texture = new Texture(this, width, height, levels, usage, format, pool);
    return D3D_OK;
}

HRESULT DeviceBase::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer8** buffer) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0 || length > (256u << 20)) return D3DERR_INVALIDCALL;
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
    *buffer = new VertexBuffer(this, length, usage, fvf, pool);
    return D3D_OK;
}

HRESULT DeviceBase::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer8** buffer) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0 || length > (256u << 20)) return D3DERR_INVALIDCALL;
    if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
    *buffer = new IndexBuffer(this, length, usage, format, pool);
    return D3D_OK;
}

HRESULT DeviceBase::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                              IDirect3DSurface8** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || width > 8192 || height > 8192 || !IsDepthFormat(format))
        return D3DERR_INVALIDCALL;
    if (ms != D3DMULTISAMPLE_NONE && (ms < 2 || ms > object_->MaxSamples)) return D3DERR_INVALIDCALL;
    *surface = new Surface(this, SurfaceKind::DepthStencil, width, height, format, ms);
    return D3D_OK;
}

HRESULT DeviceBase::SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depthStencil) {
    Surface* t = target ? dynamic_cast<Surface*>(target) : target_;
    Surface* d = depthStencil ? dynamic_cast<Surface*>(depthStencil) : nullptr;
    if (!t || (depthStencil && !d)) return D3DERR_INVALIDCALL;
    if (t->Dev != this || (d && d->Dev != this)) return D3DERR_INVALIDCALL;
    bool colourOk = t->Kind == SurfaceKind::BackBuffer ||
                    (t->Kind == SurfaceKind::TextureLevel && (t->Owner->Usage() & D3DUSAGE_RENDERTARGET));
    if (!colourOk) return D3DERR_INVALIDCALL;
    if (d && (d->Kind != SurfaceKind::AutoDepth && d->Kind != SurfaceKind::DepthStencil)) return D3DERR_INVALIDCALL;
    if (d && (d->Width < t->Width || d->Height < t->Height)) return D3DERR_INVALIDCALL;
    t->AddRef();
    if (d) d->AddRef();
    if (target_) target_->Release();
    if (depth_) depth_->Release();
    target_ = t;
    depth_ = d;
    viewport_ = {0, 0, t->Width, t->Height, 0.0f, 1.0f};
    dirty_ |= DirtyViewport | DirtyTransforms;
    BackendTargetChanged();
    return D3D_OK;
}

HRESULT DeviceBase::GetRenderTarget(IDirect3DSurface8** target) {
    if (!target) return D3DERR_INVALIDCALL;
    *target = target_;
    if (!target_) return D3DERR_NOTFOUND;
    target_->AddRef();
    return D3D_OK;
}

HRESULT DeviceBase::GetDepthStencilSurface(IDirect3DSurface8** depthStencil) {
    if (!depthStencil) return D3DERR_INVALIDCALL;
    *depthStencil = depth_;
    if (!depth_) return D3DERR_NOTFOUND;
    depth_->AddRef();
    return D3D_OK;
}

HRESULT DeviceBase::BeginScene() {
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT DeviceBase::EndScene() {
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

HRESULT DeviceBase::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    if (count > 0 && !rects) return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth_) return D3DERR_INVALIDCALL;
    if (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) return D3DERR_INVALIDCALL;
    BackendClear(count, rects, flags, color, std::min(1.0f, std::max(0.0f, z)), stencil);
    return D3D_OK;
}

static bool TransformSlot(D3DTRANSFORMSTATETYPE s) {
    return s == D3DTS_WORLD || s == D3DTS_VIEW || s == D3DTS_PROJECTION || (s >= D3DTS_TEXTURE0 && s <= D3DTS_TEXTURE7);
}

HRESULT DeviceBase::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) {
    if (!m || !TransformSlot(state)) return D3DERR_INVALIDCALL;
    if (state == D3DTS_WORLD) world_ = *m;
    else if (state == D3DTS_VIEW) {
        view_ = *m;
        dirty_ |= DirtyLights;
    } else if (state == D3DTS_PROJECTION) projection_ = *m;
    else {
        textureMatrix_[state - D3DTS_TEXTURE0] = *m;
        dirty_ |= DirtyStages;  // applied with the stage's coordinates
    }
    dirty_ |= DirtyTransforms;
    return D3D_OK;
}

HRESULT DeviceBase::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m) {
    if (!m || !TransformSlot(state)) return D3DERR_INVALIDCALL;
    if (state == D3DTS_WORLD) *m = world_;
    else if (state == D3DTS_VIEW) *m = view_;
    else if (state == D3DTS_PROJECTION) *m = projection_;
    else *m = textureMatrix_[state - D3DTS_TEXTURE0];
    return D3D_OK;
}

HRESULT DeviceBase::SetViewport(const D3DVIEWPORT8* vp) {
    if (!vp || !target_) return D3DERR_INVALIDCALL;
    if (vp->Width == 0 || vp->Height == 0 || vp->X > target_->Width || vp->Y > target_->Height ||
        vp->Width > target_->Width - vp->X || vp->Height > target_->Height - vp->Y)
        return D3DERR_INVALIDCALL;
    viewport_ = *vp;
    dirty_ |= DirtyViewport | DirtyTransforms;
    return D3D_OK;
}

HRESULT DeviceBase::GetViewport(D3DVIEWPORT8* vp) {
    if (!vp) return D3DERR_INVALIDCALL;
    *vp = viewport_;
    return D3D_OK;
}

HRESULT DeviceBase::SetMaterial(const D3DMATERIAL8* m) {
    if (!m) return D3DERR_INVALIDCALL;
    material_ = *m;
    dirty_ |= DirtyMaterial;
    return D3D_OK;
}

HRESULT DeviceBase::GetMaterial(D3DMATERIAL8* m) {
    if (!m) return D3DERR_INVALIDCALL;
    *m = material_;
    return D3D_OK;
}

constexpr DWORD kMaxLightIndex = 1024;

HRESULT DeviceBase::SetLight(DWORD index, const D3DLIGHT8* light) {
    if (!light || index >= kMaxLightIndex) return D3DERR_INVALIDCALL;
    if (light->Type != D3DLIGHT_POINT && light->Type != D3DLIGHT_SPOT && light->Type != D3DLIGHT_DIRECTIONAL)
        return D3DERR_INVALIDCALL;
    if (lights_.size() <= index) lights_.resize(index + 1);
    lights_[index].Light = *light;
    lights_[index].Set = true;
    dirty_ |= DirtyLights;
    return D3D_OK;
}

HRESULT DeviceBase::GetLight(DWORD index, D3DLIGHT8* light) {
    if (!light || index >= lights_.size() || !lights_[index].Set) return D3DERR_INVALIDCALL;
    *light = lights_[index].Light;
    return D3D_OK;
}

HRESULT DeviceBase::LightEnable(DWORD index, BOOL enable) {
    if (index >= kMaxLightIndex) return D3DERR_INVALIDCALL;
    if (lights_.size() <= index) lights_.resize(index + 1);
    LightSlot& slot = lights_[index];
    if (!slot.Set) {
        // Enabling a light never set gives the default light: white, directional along +z.
        slot.Light = {};
        slot.Light.Type = D3DLIGHT_DIRECTIONAL;
        slot.Light.Diffuse = {1, 1, 1, 0};
        slot.Light.Direction = {0, 0, 1};
        slot.Set = true;
    }
    slot.Enabled = enable != 0;
    dirty_ |= DirtyLights;
    return D3D_OK;
}

HRESULT DeviceBase::GetLightEnable(DWORD index, BOOL* enable) {
    if (!enable || index >= lights_.size() || !lights_[index].Set) return D3DERR_INVALIDCALL;
    *enable = lights_[index].Enabled ? 1 : 0;
    return D3D_OK;
}

HRESULT DeviceBase::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (state >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
    if (rs_[state] != value) {
        rs_[state] = value;
        rsDirty_[state] = true;
        dirty_ |= DirtyRender;
        if (state == D3DRS_TEXTUREFACTOR) dirty_ |= DirtyStages;
        if (state == D3DRS_LIGHTING || state == D3DRS_SPECULARENABLE || state == D3DRS_AMBIENT)
            dirty_ |= DirtyLights | DirtyMaterial;
    }
    return D3D_OK;
}

HRESULT DeviceBase::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (!value || state >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
    *value = rs_[state];
    return D3D_OK;
}

HRESULT DeviceBase::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    if (stage >= D3DTSS_STAGES) return D3DERR_INVALIDCALL;
    Texture* t = nullptr;
    if (texture) {
        t = dynamic_cast<Texture*>(texture);
        if (!t || t->Device() != this) return D3DERR_INVALIDCALL;
        t->AddRef();
    }
    if (textures_[stage]) textures_[stage]->Release();
    textures_[stage] = t;
    dirty_ |= DirtyTextures | DirtyStages;
    return D3D_OK;
}

HRESULT DeviceBase::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
    if (!texture || stage >= D3DTSS_STAGES) return D3DERR_INVALIDCALL;
    *texture = textures_[stage];
    if (textures_[stage]) textures_[stage]->AddRef();
    return D3D_OK;
}

HRESULT DeviceBase::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage >= D3DTSS_STAGES || type >= D3DTSS_COUNT) return D3DERR_INVALIDCALL;
    if (tss_[stage][type] != value) {
        tss_[stage][type] = value;
        dirty_ |= DirtyStages | DirtyTextures;
        if (type == D3DTSS_TEXCOORDINDEX || type == D3DTSS_TEXTURETRANSFORMFLAGS) dirty_ |= DirtyTransforms;
    }
    return D3D_OK;
}

HRESULT DeviceBase::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    if (!value || stage >= D3DTSS_STAGES || type >= D3DTSS_COUNT) return D3DERR_INVALIDCALL;
    *value = tss_[stage][type];
    return D3D_OK;
}

HRESULT DeviceBase::SetVertexShader(DWORD fvf) {
    if (D3DFVFSize(fvf) == 0) return D3DERR_INVALIDCALL;
    if ((fvf_ & D3DFVF_XYZRHW) != (fvf & D3DFVF_XYZRHW)) dirty_ |= DirtyTransforms | DirtyLights;
    fvf_ = fvf;
    return D3D_OK;
}

HRESULT DeviceBase::GetVertexShader(DWORD* fvf) {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = fvf_;
    return D3D_OK;
}

HRESULT DeviceBase::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
    if (stream != 0) return D3DERR_INVALIDCALL;
    VertexBuffer* b = nullptr;
    if (buffer) {
        b = dynamic_cast<VertexBuffer*>(buffer);
        if (!b || b->Device() != this) return D3DERR_INVALIDCALL;
        b->AddRef();
    }
    if (stream_) stream_->Release();
    stream_ = b;
    streamStride_ = stride;
    return D3D_OK;
}

HRESULT DeviceBase::SetIndices(IDirect3DIndexBuffer8* indices, UINT baseVertexIndex) {
    IndexBuffer* b = nullptr;
    if (indices) {
        b = dynamic_cast<IndexBuffer*>(indices);
        if (!b || b->Device() != this) return D3DERR_INVALIDCALL;
        b->AddRef();
    }
    if (indices_) indices_->Release();
    indices_ = b;
    baseVertex_ = baseVertexIndex;
    return D3D_OK;
}

HRESULT DeviceBase::CheckDraw(const DrawSource& d) {
    UINT size = D3DFVFSize(d.FVF);
    if (size == 0 || d.Stride < size) return D3DERR_INVALIDCALL;
    if (VertexCountOf(d.Type, d.PrimitiveCount) == 0) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT DeviceBase::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    if (!stream_ || stream_->Locked) return D3DERR_INVALIDCALL;
    DrawSource d{type, primitiveCount, fvf_, streamStride_, stream_->Data.data(), stream_, startVertex,
                 VertexCountOf(type, primitiveCount), nullptr, 0, 0, 0};
    if (FAILED(CheckDraw(d))) return D3DERR_INVALIDCALL;
    UINT capacity = static_cast<UINT>(stream_->Data.size() / d.Stride);
    if (startVertex > capacity || d.VertexCount > capacity - startVertex) return D3DERR_INVALIDCALL;
    BackendDraw(d);
    return D3D_OK;
}

HRESULT DeviceBase::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                         UINT primitiveCount) {
    if (!stream_ || !indices_ || stream_->Locked || indices_->Locked) return D3DERR_INVALIDCALL;
    UINT count = VertexCountOf(type, primitiveCount);
    DrawSource d{type, primitiveCount, fvf_, streamStride_, stream_->Data.data(), stream_, 0, 0, indices_,
                 startIndex, count, static_cast<INT>(baseVertex_)};
    if (FAILED(CheckDraw(d))) return D3DERR_INVALIDCALL;
    UINT capacity = static_cast<UINT>(stream_->Data.size() / d.Stride);
    d.VertexCount = capacity;
    UINT indexCapacity = indices_->IndexCount();
    if (startIndex > indexCapacity || count > indexCapacity - startIndex) return D3DERR_INVALIDCALL;
    // Every index the draw reads must name a vertex the buffer holds.
    std::uint64_t last = static_cast<std::uint64_t>(baseVertex_) + indices_->MaxIndex(startIndex, count);
    if (last >= capacity) return D3DERR_INVALIDCALL;
    (void)minIndex;
    (void)numVertices;
    BackendDraw(d);
    return D3D_OK;
}

HRESULT DeviceBase::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride) {
    if (!data) return D3DERR_INVALIDCALL;
    DrawSource d{type, primitiveCount, fvf_, stride, static_cast<const BYTE*>(data), nullptr, 0,
                 VertexCountOf(type, primitiveCount), nullptr, 0, 0, 0};
    if (FAILED(CheckDraw(d))) return D3DERR_INVALIDCALL;
    // The device's stream source is unset afterwards, as in Direct3D.
    if (stream_) stream_->Release();
    stream_ = nullptr;
    streamStride_ = 0;
    BackendDraw(d);
    return D3D_OK;
}

}  // namespace d3d8impl

// ---- test seams shared by both back ends -------------------------------------------------------

void D3D8SetCooperativeLevelForTests(IDirect3DDevice8* device, HRESULT level) {
    if (auto* d = d3d8impl::AsDevice(device)) d->SetCooperativeLevel(level);
}

UINT D3D8LiveDefaultPoolObjects(IDirect3DDevice8* device) {
    auto* d = d3d8impl::AsDevice(device);
    return d ? d->LiveDefaultPool() : 0;
}
