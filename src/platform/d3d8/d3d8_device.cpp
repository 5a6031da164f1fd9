// The device core: state tables with Direct3D's defaults, bindings with references, the Reset
// contract and every argument check; a back end fills the hooks that draw and present. Each call
// of the device's interface first has draws a client holds back sent (d3d8held.h), so that they
// reach the back end in call order and the call sees their effects.
#include "d3d8/d3d8_core.h"

#include "d3d8/d3d8test.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace d3d8impl {

// The cast fails for a device of another implementation and for null, and both give null. The test
// functions at the end of the file rely on that and then do nothing.
DeviceBase* AsDevice(IDirect3DDevice8* device) { return dynamic_cast<DeviceBase*>(device); }

// Bit for bit: a value set again unchanged changes nothing a draw reads.
template <typename T>
static bool Same(const T& a, const T& b) {
    // Comparing bits means 0.0f and -0.0f count as different, while a NaN equals the same NaN. The
    // worst outcome is a needless dirty mark, not a missed change.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

static D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// The parameters as the device keeps them, at creation and at every Reset: no back buffer
// count means one.
static D3DPRESENT_PARAMETERS Kept(D3DPRESENT_PARAMETERS p) {
    // p is a copy, so the caller's struct keeps its 0 while the device stores 1; a count of 2
    // stays 2.
    if (p.BackBufferCount == 0) p.BackBufferCount = 1;
    return p;
}

// Records state only. The hooks of the derived class cannot be reached from here, so its
// constructor must go on to call BackendReset, MakeDeviceSurfaces and BackendTargetChanged, as
// GLDevice does.
DeviceBase::DeviceBase(ObjectBase* object, HWND window, DWORD behavior, const D3DPRESENT_PARAMETERS& params)
    : st_(new DeviceState) {
    st_->object = object;
    // The window named in the parameters wins over the one passed at creation. Reset does not
    // choose again.
    st_->window = params.hDeviceWindow ? params.hDeviceWindow : window;
    st_->behavior = behavior;
    st_->params = Kept(params);
    st_->object->AddRef();
    // Must follow the stored parameters: the depth test default and the viewport are derived from
    // them.
    SetDefaultStates();
}

// Pairs with the AddRef in the constructor. Bindings and surfaces must be gone by now, because
// letting them go needs the back end; the derived destructor calls ReleaseAll for that.
DeviceBase::~DeviceBase() { st_->object->Release(); }

ULONG DeviceBase::Release() {
    // The new count is kept in a local because refs_ cannot be read once the object has deleted
    // itself.
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT DeviceBase::TestCooperativeLevel() {
    SendHeldDraws();
    return st_->coop;
}

// Present and Reset read this level. D3DERR_DEVICELOST makes both fail until another level is set
// here, while D3DERR_DEVICENOTRESET is cleared by a Reset that succeeds.
void DeviceBase::SetCooperativeLevel(HRESULT level) {
    SendHeldDraws();
    st_->coop = level;
}

void DeviceBase::HoldDraws(ID3D8HeldDraws* holder) {
    // Draws of the previous holder go out before another takes its place, which keeps call order.
    // The same holder registering again sends nothing, and null sends and leaves no holder.
    if (st_->held != holder) SendHeldDraws();
    st_->held = holder;
}

// Forgets the holder without sending its draws. The comparison keeps an earlier holder from
// removing the one that replaced it.
void DeviceBase::DropHeldDraws(ID3D8HeldDraws* holder) {
    if (st_->held == holder) st_->held = nullptr;
}

// The holder is dropped before it sends, so that its own calls reach the device directly.
void DeviceBase::SendHeldDraws() {
    // Sending also ends the registration, so a client that wants to hold later draws has to call
    // HoldDraws again.
    if (ID3D8HeldDraws* h = std::exchange(st_->held, nullptr)) h->SendHeldDraws();
}

// Gives up the device's own references first, then cuts the ties of whatever is still tracked. It
// calls back-end hooks, so it has to run while the back end still works.
void DeviceBase::ReleaseAll() {
    ReleaseBindings();
    if (st_->target) st_->target->Release();
    if (st_->depth) st_->depth->Release();
    st_->target = st_->depth = nullptr;
    // Resources the application still holds live on as plain memory.
    for (ResourceCore* r : st_->live) {
        // The back end hears of the resource before it is detached. The set is emptied after the
        // loop, since erasing an entry inside it would break the iteration.
        OnResourceDestroyed(r);
        r->Detach();
    }
    st_->live.clear();
    // The state's pointers are cleared before the releases, so code that runs during a release
    // finds no dying surface there.
    Surface* bb = st_->backBuffer;
    Surface* ad = st_->autoDepth;
    st_->backBuffer = st_->autoDepth = nullptr;
    if (bb) bb->Release();
    if (ad) ad->Release();
    // These surfaces outlive the device, so their pointer back to it is cleared; otherwise it
    // would dangle.
    for (Surface* s : st_->liveSurfaces) {
        OnSurfaceDestroyed(s);
        s->Dev = nullptr;
    }
    st_->liveSurfaces.clear();
}

// The set holds a bare pointer and takes no reference. An entry must leave through Untrack before
// its object dies, or ReleaseAll would touch freed memory.
void DeviceBase::Track(ResourceCore* r) { st_->live.insert(r); }

void DeviceBase::TrackSurface(Surface* s) { st_->liveSurfaces.insert(s); }

// The back end is told while the surface is still tracked. Erasing a pointer the set does not hold
// has no effect.
void DeviceBase::UntrackSurface(Surface* s) {
    OnSurfaceDestroyed(s);
    st_->liveSurfaces.erase(s);
}

// Lends the pointer without adding a reference, unlike GetTexture, and does not send held draws. A
// stage out of range gives null, the same as an empty one.
IDirect3DBaseTexture8* DeviceBase::BoundTexture(DWORD stage) const {
    return stage < D3DTSS_STAGES ? st_->textures[stage] : nullptr;
}

// Also a loan: the caller must not release it, and held draws stay held.
IDirect3DSurface8* DeviceBase::BoundTarget() const { return st_->target; }

void DeviceBase::Untrack(ResourceCore* r) {
    OnResourceDestroyed(r);
    st_->live.erase(r);
}

// Reset refuses to go on while this is above zero. Only tracked resources are counted, so Reset
// looks at the references of the back buffer and automatic depth surface itself.
UINT DeviceBase::LiveDefaultPool() const {
    UINT n = 0;
    for (ResourceCore* r : st_->live)
        if (r->CountsForReset()) ++n;
    return n;
}

// Runs at creation and in Reset, each time after st_->params is stored. The tables are filled with
// zero first, so only the defaults that differ from zero, or matter for reading, are listed.
void DeviceBase::SetDefaultStates() {
    std::fill(std::begin(st_->rs), std::end(st_->rs), 0u);
    // Depth testing starts on only when the device makes its own depth surface.
    st_->rs[D3DRS_ZENABLE] = st_->params.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    st_->rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    st_->rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    st_->rs[D3DRS_ZWRITEENABLE] = 1;
    st_->rs[D3DRS_LASTPIXEL] = 1;
    st_->rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    st_->rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    st_->rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    st_->rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    st_->rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    // Float states live in the DWORD table as their bits, so 1.0f is stored as 0x3F800000 and not
    // as 1.
    st_->rs[D3DRS_FOGEND] = D3DFloatBits(1.0f);
    st_->rs[D3DRS_FOGDENSITY] = D3DFloatBits(1.0f);
    st_->rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    st_->rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    st_->rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    st_->rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    st_->rs[D3DRS_STENCILMASK] = 0xFFFFFFFFu;
    st_->rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    st_->rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    st_->rs[D3DRS_CLIPPING] = 1;
    st_->rs[D3DRS_LIGHTING] = 1;
    st_->rs[D3DRS_COLORVERTEX] = 1;
    st_->rs[D3DRS_LOCALVIEWER] = 1;
    st_->rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    st_->rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    st_->rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    st_->rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    // One bit for each of red, green, blue and alpha, so all four channels are written.
    st_->rs[D3DRS_COLORWRITEENABLE] = 0xF;
    st_->rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    for (DWORD s = 0; s < D3DTSS_STAGES; ++s) {
        DWORD* t = st_->tss[s];
        std::fill(t, t + D3DTSS_COUNT, 0u);
        // Only stage 0 is active: it multiplies the texture by the current colour. D3DTOP_DISABLE
        // at stage 1 ends the chain, so later stages have no effect until it is changed.
        t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage starts with the coordinate set of its own number: stage 2 reads set 2.
        t[D3DTSS_TEXCOORDINDEX] = s;
        t[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        t[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        t[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        t[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        t[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        t[D3DTSS_MAXANISOTROPY] = 1;
        t[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        st_->textureMatrix[s] = Identity();
    }
    st_->world = st_->view = st_->projection = Identity();
    st_->material = {};
    // With the table empty, GetLight fails for each index until SetLight or LightEnable fills its
    // slot again.
    st_->lights.clear();
    // The viewport covers the whole back buffer with depth 0 to 1: for 640 by 480 it is {0, 0,
    // 640, 480, 0, 1}.
    st_->viewport = {0, 0, st_->params.BackBufferWidth, st_->params.BackBufferHeight, 0.0f, 1.0f};
    st_->fvf = 0;
    // Marks every group, so the next draw does not rely on anything sent before the defaults came
    // back.
    st_->dirty = DirtyAll;
}

// Each pointer is cleared after its release, so a second call finds nothing to release. The render
// target and depth surface are left to the caller.
void DeviceBase::ReleaseBindings() {
    for (Texture*& t : st_->textures) {
        if (t) t->Release();
        t = nullptr;
    }
    if (st_->stream) st_->stream->Release();
    st_->stream = nullptr;
    st_->streamStride = 0;
    if (st_->indices) st_->indices->Release();
    st_->indices = nullptr;
    st_->baseVertex = 0;
}

// Overwrites the pointers without releasing, so the old surfaces must be gone already. The back
// buffer ends with two references, one for backBuffer and one for target; the depth surface
// likewise when there is one.
void DeviceBase::MakeDeviceSurfaces() {
    st_->backBuffer = new Surface(this, SurfaceKind::BackBuffer, st_->params.BackBufferWidth, st_->params.BackBufferHeight,
                              st_->params.BackBufferFormat, st_->params.MultiSampleType);
    // Without automatic depth the pointer keeps the null it had, and the device starts with no
    // depth surface bound.
    if (st_->params.EnableAutoDepthStencil)
        st_->autoDepth = new Surface(this, SurfaceKind::AutoDepth, st_->params.BackBufferWidth, st_->params.BackBufferHeight,
                                 st_->params.AutoDepthStencilFormat, st_->params.MultiSampleType);
    st_->target = st_->backBuffer;
    st_->target->AddRef();
    st_->depth = st_->autoDepth;
    if (st_->depth) st_->depth->AddRef();
}

HRESULT DeviceBase::GetDirect3D(IDirect3D8** d3d) {
    SendHeldDraws();
    if (!d3d) return D3DERR_INVALIDCALL;
    *d3d = st_->object;
    // The reference belongs to the caller, who has to release it.
    st_->object->AddRef();
    return D3D_OK;
}

HRESULT DeviceBase::GetDeviceCaps(D3DCAPS8* caps) {
    SendHeldDraws();
    return st_->object->GetDeviceCaps(0, D3DDEVTYPE_HAL, caps);
}

HRESULT DeviceBase::GetDisplayMode(D3DDISPLAYMODE* mode) {
    SendHeldDraws();
    if (!mode) return D3DERR_INVALIDCALL;
    // In a window the desktop's mode is the answer. In full screen the mode is built from the back
    // buffer, with a fixed refresh rate of 60.
    if (st_->params.Windowed) return st_->object->GetAdapterDisplayMode(0, mode);
    *mode = {st_->params.BackBufferWidth, st_->params.BackBufferHeight, 60, st_->params.BackBufferFormat};
    return D3D_OK;
}

// A null pointer or a lost device is refused before anything changes. A refusal further down comes
// after textures, buffers and the chosen render target have been unbound, so the caller must bind
// them again.
HRESULT DeviceBase::Reset(D3DPRESENT_PARAMETERS* params) {
    SendHeldDraws();
    if (!params) return D3DERR_INVALIDCALL;
    if (st_->coop == D3DERR_DEVICELOST) return D3DERR_DEVICELOST;
    // Everything the device holds goes back to its defaults first, as in Direct3D.
    ReleaseBindings();
    if (st_->target) st_->target->Release();
    if (st_->depth) st_->depth->Release();
    st_->target = st_->depth = nullptr;
    // Must follow the releases above, which leave one reference of the device's own on each
    // surface. The back buffer starts at 2 and falls to 1; a GetBackBuffer result still held makes
    // it 2 and blocks the Reset.
    bool backBufferHeld = (st_->backBuffer && st_->backBuffer->Refs() > 1) || (st_->autoDepth && st_->autoDepth->Refs() > 1);
    if (LiveDefaultPool() > 0 || backBufferHeld || !st_->object->ValidPresentParameters(*params)) {
        // The device stays unusable until a Reset succeeds.
        st_->target = st_->backBuffer;
        // The old surfaces are bound again with fresh references, so that later releases balance.
        // A texture that was the target before is not restored.
        if (st_->target) st_->target->AddRef();
        st_->depth = st_->autoDepth;
        if (st_->depth) st_->depth->AddRef();
        st_->coop = D3DERR_DEVICENOTRESET;
        return D3DERR_INVALIDCALL;
    }
    // The check above proved that the device holds the last reference, so these releases end the
    // old surfaces before the back end replaces its storage.
    Surface* bb = st_->backBuffer;
    Surface* ad = st_->autoDepth;
    st_->backBuffer = st_->autoDepth = nullptr;
    if (bb) bb->Release();
    if (ad) ad->Release();
    // Stored before the calls below, because MakeDeviceSurfaces and SetDefaultStates read the
    // sizes and formats from st_->params.
    st_->params = Kept(*params);
    // A failure is reported only after the surfaces and defaults are in place, so the state holds
    // a valid target even when the back end could not build its storage.
    HRESULT hr = BackendReset(st_->params);
    MakeDeviceSurfaces();
    SetDefaultStates();
    BackendTargetChanged();
    if (FAILED(hr)) {
        st_->coop = D3DERR_DEVICENOTRESET;
        return hr;
    }
    st_->coop = D3D_OK;
    // A scene left open ends here, so BeginScene works right after a Reset.
    st_->inScene = false;
    return D3D_OK;
}

// The rectangles, the window override and the dirty region are ignored: the whole back buffer goes
// to the device's window.
HRESULT DeviceBase::Present(const RECT*, const RECT*, HWND, const void*) {
    SendHeldDraws();
    // Any level but D3D_OK reads as lost here, D3DERR_DEVICENOTRESET too; TestCooperativeLevel
    // tells the two apart.
    if (st_->coop != D3D_OK) return D3DERR_DEVICELOST;
    if (st_->inScene) return D3DERR_INVALIDCALL;
    return BackendPresent();
}

HRESULT DeviceBase::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface8** surface) {
    SendHeldDraws();
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // Only buffer 0 can be fetched, even when the parameters ask for more. On failure the caller's
    // pointer is already null.
    if (index != 0 || !st_->backBuffer) return D3DERR_INVALIDCALL;
    st_->backBuffer->AddRef();
    *surface = st_->backBuffer;
    return D3D_OK;
}

// The output is set to null before the arguments are checked, so a failed call leaves no stale
// pointer. The new texture's first reference is the caller's.
HRESULT DeviceBase::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture8** texture) {
    SendHeldDraws();
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (width == 0 || height == 0 || width > 4096 || height > 4096 || !IsTextureFormat(format))
        return D3DERR_INVALIDCALL;
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
    // Drawing into a texture needs the default pool and a colour format, so a managed or
    // depth-format target is refused.
    if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !IsColourFormat(format)))
        return D3DERR_INVALIDCALL;
    *texture = new Texture(this, width, height, levels, usage, format, pool);
    return D3D_OK;
}

HRESULT DeviceBase::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer8** buffer) {
    SendHeldDraws();
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // The limit is 256 MiB, or 268435456 bytes; exactly that length still passes.
    if (length == 0 || length > (256u << 20)) return D3DERR_INVALIDCALL;
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
    *buffer = new VertexBuffer(this, length, usage, fvf, pool);
    return D3D_OK;
}

HRESULT DeviceBase::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer8** buffer) {
    SendHeldDraws();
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
    SendHeldDraws();
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || width > 8192 || height > 8192 || !IsDepthFormat(format))
        return D3DERR_INVALIDCALL;
    // With MaxSamples at 4, the values 2 to 4 pass, while 1 and 5 are refused. D3DMULTISAMPLE_NONE
    // passes whatever the limit is.
    if (ms != D3DMULTISAMPLE_NONE && (ms < 2 || ms > st_->object->MaxSamples)) return D3DERR_INVALIDCALL;
    *surface = new Surface(this, SurfaceKind::DepthStencil, width, height, format, ms);
    return D3D_OK;
}

// A null target keeps the present one, but a null depthStencil unbinds the depth surface. All
// checks come before the first change, so a refused call leaves the bindings as they were.
HRESULT DeviceBase::SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depthStencil) {
    SendHeldDraws();
    Surface* t = target ? dynamic_cast<Surface*>(target) : st_->target;
    Surface* d = depthStencil ? dynamic_cast<Surface*>(depthStencil) : nullptr;
    if (!t || (depthStencil && !d)) return D3DERR_INVALIDCALL;
    // This also turns away a surface that outlived its device, because ReleaseAll set its Dev to
    // null.
    if (t->Dev != this || (d && d->Dev != this)) return D3DERR_INVALIDCALL;
    // A texture level qualifies only if its texture was created with D3DUSAGE_RENDERTARGET.
    bool colourOk = t->Kind == SurfaceKind::BackBuffer ||
                    (t->Kind == SurfaceKind::TextureLevel && (t->Owner->Usage() & D3DUSAGE_RENDERTARGET));
    if (!colourOk) return D3DERR_INVALIDCALL;
    if (d && (d->Kind != SurfaceKind::AutoDepth && d->Kind != SurfaceKind::DepthStencil)) return D3DERR_INVALIDCALL;
    // The depth surface must cover the target both ways: 1024 by 1024 serves a 640 by 480 target,
    // while 512 by 512 fails because 512 is less than 640.
    if (d && (d->Width < t->Width || d->Height < t->Height)) return D3DERR_INVALIDCALL;
    // References are taken before the old ones are released. Setting the same surface again could
    // otherwise drop its last reference in between.
    t->AddRef();
    if (d) d->AddRef();
    if (st_->target) st_->target->Release();
    if (st_->depth) st_->depth->Release();
    st_->target = t;
    st_->depth = d;
    // A change of target resets the viewport to all of it, so a caller's own viewport has to be
    // set after this call.
    st_->viewport = {0, 0, t->Width, t->Height, 0.0f, 1.0f};
    st_->dirty |= DirtyViewport | DirtyTransforms;
    BackendTargetChanged();
    return D3D_OK;
}

HRESULT DeviceBase::GetRenderTarget(IDirect3DSurface8** target) {
    SendHeldDraws();
    if (!target) return D3DERR_INVALIDCALL;
    *target = st_->target;
    // The null has been written out by now, so the caller gets a clear pointer along with
    // D3DERR_NOTFOUND.
    if (!st_->target) return D3DERR_NOTFOUND;
    st_->target->AddRef();
    return D3D_OK;
}

HRESULT DeviceBase::GetDepthStencilSurface(IDirect3DSurface8** depthStencil) {
    SendHeldDraws();
    if (!depthStencil) return D3DERR_INVALIDCALL;
    *depthStencil = st_->depth;
    // Having no depth surface is an ordinary state, after SetRenderTarget with a null one for
    // instance.
    if (!st_->depth) return D3DERR_NOTFOUND;
    st_->depth->AddRef();
    return D3D_OK;
}

// Scenes do not nest. The flag matters to Present, which refuses to run inside a scene; the draw
// calls and Clear do not look at it.
HRESULT DeviceBase::BeginScene() {
    SendHeldDraws();
    if (st_->inScene) return D3DERR_INVALIDCALL;
    st_->inScene = true;
    return D3D_OK;
}

HRESULT DeviceBase::EndScene() {
    SendHeldDraws();
    if (!st_->inScene) return D3DERR_INVALIDCALL;
    st_->inScene = false;
    return D3D_OK;
}

HRESULT DeviceBase::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    SendHeldDraws();
    // A count of 0 is valid and clears the whole viewport; the rects pointer is then not read.
    if (count > 0 && !rects) return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !st_->depth) return D3DERR_INVALIDCALL;
    if (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) return D3DERR_INVALIDCALL;
    // Depth is clamped to 0 to 1: 1.5 becomes 1.0 and -0.2 becomes 0.0.
    BackendClear(count, rects, flags, color, std::min(1.0f, std::max(0.0f, z)), stencil);
    return D3D_OK;
}

// Guards the index into textureMatrix: a state that passes and is not world, view or projection
// lies in the eight texture slots. Further world matrices are refused.
static bool TransformSlot(D3DTRANSFORMSTATETYPE s) {
    return s == D3DTS_WORLD || s == D3DTS_VIEW || s == D3DTS_PROJECTION || (s >= D3DTS_TEXTURE0 && s <= D3DTS_TEXTURE7);
}

HRESULT DeviceBase::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) {
    SendHeldDraws();
    if (!m || !TransformSlot(state)) return D3DERR_INVALIDCALL;
    // The last branch is valid only because TransformSlot accepted the state: D3DTS_TEXTURE2 picks
    // textureMatrix[2].
    D3DMATRIX* slot = state == D3DTS_WORLD        ? &st_->world
                      : state == D3DTS_VIEW       ? &st_->view
                      : state == D3DTS_PROJECTION ? &st_->projection
                                                  : &st_->textureMatrix[state - D3DTS_TEXTURE0];
    if (Same(*slot, *m)) return D3D_OK;
    *slot = *m;
    // Lights are placed in world space, so their camera-space positions and directions change with
    // the view.
    if (state == D3DTS_VIEW) st_->dirty |= DirtyLights;
    if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) st_->dirty |= DirtyStages;  // applied with the stage's coordinates
    st_->dirty |= DirtyTransforms;
    return D3D_OK;
}

HRESULT DeviceBase::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m) {
    SendHeldDraws();
    if (!m || !TransformSlot(state)) return D3DERR_INVALIDCALL;
    if (state == D3DTS_WORLD) *m = st_->world;
    else if (state == D3DTS_VIEW) *m = st_->view;
    else if (state == D3DTS_PROJECTION) *m = st_->projection;
    else *m = st_->textureMatrix[state - D3DTS_TEXTURE0];
    return D3D_OK;
}

HRESULT DeviceBase::SetViewport(const D3DVIEWPORT8* vp) {
    SendHeldDraws();
    if (!vp || !st_->target) return D3DERR_INVALIDCALL;
    // Subtracting avoids the overflow that X + Width could have, and the tests on X and Y come
    // first so the difference cannot wrap. On a 640 wide target, X 600 with Width 100 fails
    // because 100 exceeds 40.
    if (vp->Width == 0 || vp->Height == 0 || vp->X > st_->target->Width || vp->Y > st_->target->Height ||
        vp->Width > st_->target->Width - vp->X || vp->Height > st_->target->Height - vp->Y)
        return D3DERR_INVALIDCALL;
    if (Same(st_->viewport, *vp)) return D3D_OK;
    st_->viewport = *vp;
    st_->dirty |= DirtyViewport | DirtyTransforms;
    return D3D_OK;
}

HRESULT DeviceBase::GetViewport(D3DVIEWPORT8* vp) {
    SendHeldDraws();
    if (!vp) return D3DERR_INVALIDCALL;
    *vp = st_->viewport;
    return D3D_OK;
}

HRESULT DeviceBase::SetMaterial(const D3DMATERIAL8* m) {
    SendHeldDraws();
    if (!m) return D3DERR_INVALIDCALL;
    if (Same(st_->material, *m)) return D3D_OK;
    st_->material = *m;
    st_->dirty |= DirtyMaterial;
    return D3D_OK;
}

HRESULT DeviceBase::GetMaterial(D3DMATERIAL8* m) {
    SendHeldDraws();
    if (!m) return D3DERR_INVALIDCALL;
    *m = st_->material;
    return D3D_OK;
}

// Caps the light table, which grows to the highest index used; without a limit one call with a
// huge index would allocate a huge table.
constexpr DWORD kMaxLightIndex = 1024;

HRESULT DeviceBase::SetLight(DWORD index, const D3DLIGHT8* light) {
    SendHeldDraws();
    if (!light || index >= kMaxLightIndex) return D3DERR_INVALIDCALL;
    if (light->Type != D3DLIGHT_POINT && light->Type != D3DLIGHT_SPOT && light->Type != D3DLIGHT_DIRECTIONAL)
        return D3DERR_INVALIDCALL;
    // Index 5 on an empty table makes six slots. The slots passed over hold no light of the
    // application's, which is why the readers test Set.
    if (st_->lights.size() <= index) st_->lights.resize(index + 1);
    // Taken after the resize, because growing the table can move its slots.
    LightSlot& slot = st_->lights[index];
    if (slot.Set && Same(slot.Light, *light)) return D3D_OK;
    slot.Light = *light;
    slot.Set = true;
    // A disabled light does not affect a draw; LightEnable marks the lights when it is turned on.
    if (slot.Enabled) st_->dirty |= DirtyLights;
    return D3D_OK;
}

HRESULT DeviceBase::GetLight(DWORD index, D3DLIGHT8* light) {
    SendHeldDraws();
    // A slot that exists only because a higher index was used still counts as never set.
    if (!light || index >= st_->lights.size() || !st_->lights[index].Set) return D3DERR_INVALIDCALL;
    *light = st_->lights[index].Light;
    return D3D_OK;
}

HRESULT DeviceBase::LightEnable(DWORD index, BOOL enable) {
    SendHeldDraws();
    if (index >= kMaxLightIndex) return D3DERR_INVALIDCALL;
    if (st_->lights.size() <= index) st_->lights.resize(index + 1);
    LightSlot& slot = st_->lights[index];
    if (!slot.Set) {
        // Enabling a light never set gives the default light: white, directional along +z.
        slot.Light = {};
        slot.Light.Type = D3DLIGHT_DIRECTIONAL;
        slot.Light.Diffuse = {1, 1, 1, 0};
        slot.Light.Direction = {0, 0, 1};
        slot.Set = true;
    }
    // Any nonzero enable counts as on. Even LightEnable(3, FALSE) on an unset light has stored the
    // default light by now, so GetLight(3) succeeds afterwards.
    if (slot.Enabled == (enable != 0)) return D3D_OK;
    slot.Enabled = enable != 0;
    st_->dirty |= DirtyLights;
    return D3D_OK;
}

HRESULT DeviceBase::GetLightEnable(DWORD index, BOOL* enable) {
    SendHeldDraws();
    if (!enable || index >= st_->lights.size() || !st_->lights[index].Set) return D3DERR_INVALIDCALL;
    *enable = st_->lights[index].Enabled ? 1 : 0;
    return D3D_OK;
}

HRESULT DeviceBase::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    SendHeldDraws();
    if (state >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
    // The same value again marks nothing. A few states feed other groups as well: the texture
    // factor is read by the texture stages, and lighting, specular and ambient affect lights and
    // material.
    if (st_->rs[state] != value) {
        st_->rs[state] = value;
        st_->dirty |= DirtyRender;
        if (state == D3DRS_TEXTUREFACTOR) st_->dirty |= DirtyStages;
        if (state == D3DRS_LIGHTING || state == D3DRS_SPECULARENABLE || state == D3DRS_AMBIENT)
            st_->dirty |= DirtyLights | DirtyMaterial;
    }
    return D3D_OK;
}

// A state never set returns its default, and float states come back as their bits.
HRESULT DeviceBase::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    SendHeldDraws();
    if (!value || state >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
    *value = st_->rs[state];
    return D3D_OK;
}

HRESULT DeviceBase::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    SendHeldDraws();
    if (stage >= D3DTSS_STAGES) return D3DERR_INVALIDCALL;
    Texture* t = nullptr;
    if (texture) {
        t = dynamic_cast<Texture*>(texture);
        // Refuses a texture of another device as well as an object that is not this library's
        // Texture.
        if (!t || t->Device() != this) return D3DERR_INVALIDCALL;
    }
    if (t == st_->textures[stage]) return D3D_OK;
    // The new texture gains its reference before the old one loses its own; an unchanged binding
    // has already returned above without touching either count.
    if (t) t->AddRef();
    if (st_->textures[stage]) st_->textures[stage]->Release();
    st_->textures[stage] = t;
    st_->dirty |= DirtyTextures | DirtyStages;
    return D3D_OK;
}

HRESULT DeviceBase::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
    SendHeldDraws();
    if (!texture || stage >= D3DTSS_STAGES) return D3DERR_INVALIDCALL;
    *texture = st_->textures[stage];
    // An empty stage is a success with a null pointer, unlike GetRenderTarget, which reports
    // D3DERR_NOTFOUND.
    if (st_->textures[stage]) st_->textures[stage]->AddRef();
    return D3D_OK;
}

HRESULT DeviceBase::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    SendHeldDraws();
    if (stage >= D3DTSS_STAGES || type >= D3DTSS_COUNT) return D3DERR_INVALIDCALL;
    if (st_->tss[stage][type] != value) {
        st_->tss[stage][type] = value;
        st_->dirty |= DirtyStages | DirtyTextures;
        // These two choose which coordinates a stage reads and how its matrix is applied, so the
        // transforms must be sent again too.
        if (type == D3DTSS_TEXCOORDINDEX || type == D3DTSS_TEXTURETRANSFORMFLAGS) st_->dirty |= DirtyTransforms;
    }
    return D3D_OK;
}

HRESULT DeviceBase::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    SendHeldDraws();
    if (!value || stage >= D3DTSS_STAGES || type >= D3DTSS_COUNT) return D3DERR_INVALIDCALL;
    *value = st_->tss[stage][type];
    return D3D_OK;
}

// Takes a vertex format code; one for which D3DFVFSize gives 0 is refused and the old format
// stays.
HRESULT DeviceBase::SetVertexShader(DWORD fvf) {
    SendHeldDraws();
    if (D3DFVFSize(fvf) == 0) return D3DERR_INVALIDCALL;
    // XYZRHW vertices arrive already transformed, so crossing between them and ordinary ones
    // changes transforms and lighting. Other changes need no mark, because each draw carries the
    // format in its DrawSource.
    if ((st_->fvf & D3DFVF_XYZRHW) != (fvf & D3DFVF_XYZRHW)) st_->dirty |= DirtyTransforms | DirtyLights;
    st_->fvf = fvf;
    return D3D_OK;
}

HRESULT DeviceBase::GetVertexShader(DWORD* fvf) {
    SendHeldDraws();
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = st_->fvf;
    return D3D_OK;
}

HRESULT DeviceBase::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
    SendHeldDraws();
    // Only stream 0 exists here.
    if (stream != 0) return D3DERR_INVALIDCALL;
    VertexBuffer* b = nullptr;
    if (buffer) {
        b = dynamic_cast<VertexBuffer*>(buffer);
        if (!b || b->Device() != this) return D3DERR_INVALIDCALL;
        // Taken before the old buffer's release, so that setting the same buffer again cannot
        // destroy it.
        b->AddRef();
    }
    if (st_->stream) st_->stream->Release();
    st_->stream = b;
    // Stored unchecked, since the format may still change; CheckDraw compares the stride with the
    // vertex size at the draw.
    st_->streamStride = stride;
    return D3D_OK;
}

HRESULT DeviceBase::SetIndices(IDirect3DIndexBuffer8* indices, UINT baseVertexIndex) {
    SendHeldDraws();
    IndexBuffer* b = nullptr;
    if (indices) {
        b = dynamic_cast<IndexBuffer*>(indices);
        if (!b || b->Device() != this) return D3DERR_INVALIDCALL;
        b->AddRef();
    }
    if (st_->indices) st_->indices->Release();
    st_->indices = b;
    // The base is kept with the buffer and added to each index at the draw, so changing it takes
    // another SetIndices call.
    st_->baseVertex = baseVertexIndex;
    return D3D_OK;
}

// Counts from the start of the draw: with StartIndex 6, i 2 reads entry 8 of the buffer. Valid
// only for indexed draws, where Indices is not null.
DWORD DrawSource::IndexAt(UINT i) const { return Indices->IndexAt(StartIndex + i); }

// The largest raw index of this draw's range; the base vertex is not included.
DWORD DrawSource::MaxIndex() const { return Indices->MaxIndex(StartIndex, IndexCount); }

// The checks shared by all three draw calls. A stride above the vertex size is fine and leaves
// unused bytes between vertices; a smaller one would make vertices overlap.
HRESULT DeviceBase::CheckDraw(const DrawSource& d) {
    UINT size = D3DFVFSize(d.FVF);
    if (size == 0 || d.Stride < size) return D3DERR_INVALIDCALL;
    if (VertexCountOf(d.Type, d.PrimitiveCount) == 0) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT DeviceBase::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    SendHeldDraws();
    // A locked buffer may still be being written by the application, so drawing from it is
    // refused.
    if (!st_->stream || st_->stream->Locked) return D3DERR_INVALIDCALL;
    DrawSource d{type, primitiveCount, st_->fvf, st_->streamStride, st_->stream->Data.data(), st_->stream, startVertex,
                 VertexCountOf(type, primitiveCount), nullptr, 0, 0, 0};
    if (FAILED(CheckDraw(d))) return D3DERR_INVALIDCALL;
    // CheckDraw has ensured that the stride is at least the vertex size and so not zero, which
    // makes the division valid. 1000 bytes at stride 32 hold 31 vertices.
    UINT capacity = static_cast<UINT>(st_->stream->Data.size() / d.Stride);
    // With 31 vertices, a start of 30 leaves room for 1, so a triangle's 3 are refused.
    // Subtracting keeps huge arguments from wrapping past the test.
    if (startVertex > capacity || d.VertexCount > capacity - startVertex) return D3DERR_INVALIDCALL;
    BackendDraw(d);
    return D3D_OK;
}

// The caller's minIndex and numVertices are ignored; the range is checked against the indices
// actually stored.
HRESULT DeviceBase::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                         UINT primitiveCount) {
    SendHeldDraws();
    if (!st_->stream || !st_->indices || st_->stream->Locked || st_->indices->Locked) return D3DERR_INVALIDCALL;
    UINT count = VertexCountOf(type, primitiveCount);
    DrawSource d{type, primitiveCount, st_->fvf, st_->streamStride, st_->stream->Data.data(), st_->stream, 0, 0, st_->indices,
                 startIndex, count, static_cast<INT>(st_->baseVertex)};
    if (FAILED(CheckDraw(d))) return D3DERR_INVALIDCALL;
    UINT capacity = static_cast<UINT>(st_->stream->Data.size() / d.Stride);
    // The whole buffer is offered to the back end, because the indices may name any vertex in it.
    d.VertexCount = capacity;
    UINT indexCapacity = st_->indices->IndexCount();
    if (startIndex > indexCapacity || count > indexCapacity - startIndex) return D3DERR_INVALIDCALL;
    // Every index the draw reads must name a vertex the buffer holds.
    std::uint64_t last = static_cast<std::uint64_t>(st_->baseVertex) + st_->indices->MaxIndex(startIndex, count);
    // The sum is 64 bits wide, so a large base cannot wrap round to a small number. With 100
    // vertices and base 90, a largest index of 9 gives 99 and passes, while 10 gives 100 and
    // fails.
    if (last >= capacity) return D3DERR_INVALIDCALL;
    (void)minIndex;
    (void)numVertices;
    BackendDraw(d);
    return D3D_OK;
}

// Draws from the caller's memory, whose size cannot be checked. It must hold every vertex: two
// triangles of a list at stride 32 read 192 bytes.
HRESULT DeviceBase::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride) {
    SendHeldDraws();
    if (!data) return D3DERR_INVALIDCALL;
    DrawSource d{type, primitiveCount, st_->fvf, stride, static_cast<const BYTE*>(data), nullptr, 0,
                 VertexCountOf(type, primitiveCount), nullptr, 0, 0, 0};
    // Checked before the stream is unset, so a refused draw leaves the stream source bound.
    if (FAILED(CheckDraw(d))) return D3DERR_INVALIDCALL;
    // The device's stream source is unset afterwards, as in Direct3D.
    if (st_->stream) st_->stream->Release();
    st_->stream = nullptr;
    st_->streamStride = 0;
    BackendDraw(d);
    return D3D_OK;
}

}  // namespace d3d8impl

// ---- test seams shared by both back ends -------------------------------------------------------

void D3D8SetCooperativeLevelForTests(IDirect3DDevice8* device, HRESULT level) {
    if (auto* d = d3d8impl::AsDevice(device)) d->SetCooperativeLevel(level);
}

// The device keeps a bare pointer, so a holder still registered must be dropped before it is
// destroyed.
void D3D8HoldDraws(IDirect3DDevice8* device, ID3D8HeldDraws* holder) {
    if (auto* d = d3d8impl::AsDevice(device)) d->HoldDraws(holder);
}

void D3D8DropHeldDraws(IDirect3DDevice8* device, ID3D8HeldDraws* holder) {
    if (auto* d = d3d8impl::AsDevice(device)) d->DropHeldDraws(holder);
}

// A device of another implementation reports 0, which looks the same as having no such objects.
UINT D3D8LiveDefaultPoolObjects(IDirect3DDevice8* device) {
    auto* d = d3d8impl::AsDevice(device);
    return d ? d->LiveDefaultPool() : 0;
}
