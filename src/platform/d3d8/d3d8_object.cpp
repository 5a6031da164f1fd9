// The Direct3D object both back ends share: one adapter, a display-mode table built from the
// desktop, the format and multisample checks, the capabilities, and CreateDevice's checks.
#include "d3d8/d3d8_core.h"

#include <cstdio>
#include <cstring>

namespace d3d8impl {


// Answers the adapter, mode, format and capability questions for a single adapter, number 0, from
// the desktop mode and mode table that the constructor fills, the format predicates and
// MaxSamples. The checks refuse another adapter with D3DERR_INVALIDCALL before they look at the
// rest, and give D3DERR_NOTAVAILABLE for a combination that is not supported. Device creation uses
// two of the methods in order: ValidateCreate refuses a null parameter pointer, then
// ValidPresentParameters reads through it and compares with MaxSamples, which must be set by then.
ObjectBase::ObjectBase(UINT w, UINT h, D3DFORMAT format, std::string description)
    : description_(std::move(description)) {
    desktop_ = {w, h, 60, format};
    // The 4:3 sizes that fit the desktop, each at 16 and 32 bits, then the desktop size.
    static const UINT sizes[][2] = {{640, 480},   {800, 600},   {1024, 768}, {1152, 864},
                                    {1280, 960},  {1400, 1050}, {1600, 1200}};
    bool desktopListed = false;
    for (const auto& s : sizes) {
        // Both sides must fit. A 1280 by 720 desktop keeps 640x480 and 800x600 but drops 1024x768
        // for its height; with the desktop's own size that makes three sizes and six modes.
        if (s[0] > w || s[1] > h) continue;
        modes_.push_back({s[0], s[1], 60, D3DFMT_R5G6B5});
        modes_.push_back({s[0], s[1], 60, D3DFMT_X8R8G8B8});
        if (s[0] == w && s[1] == h) desktopListed = true;
    }
    // A desktop equal to one of the sizes is in the table already and would be listed twice. A
    // zero side lets no size through and leaves the table empty.
    if (!desktopListed && w > 0 && h > 0) {
        modes_.push_back({w, h, 60, D3DFMT_R5G6B5});
        modes_.push_back({w, h, 60, D3DFMT_X8R8G8B8});
    }
}

HRESULT ObjectBase::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* id) {
    if (adapter != 0 || !id) return D3DERR_INVALIDCALL;
    std::memset(id, 0, sizeof *id);
    std::snprintf(id->Driver, sizeof id->Driver, "%s", "OpenGL");
    // The description goes in as an argument, so a percent sign in it is plain text, and a long
    // one is cut to fit with its terminator kept.
    std::snprintf(id->Description, sizeof id->Description, "%s", description_.c_str());
    return D3D_OK;
}

UINT ObjectBase::GetAdapterModeCount(UINT adapter) {
    return adapter == 0 ? static_cast<UINT>(modes_.size()) : 0;
}

HRESULT ObjectBase::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) {
    if (adapter != 0 || !out || mode >= modes_.size()) return D3DERR_INVALIDCALL;
    *out = modes_[mode];
    return D3D_OK;
}

HRESULT ObjectBase::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
    if (adapter != 0 || !mode) return D3DERR_INVALIDCALL;
    *mode = desktop_;
    return D3D_OK;
}

HRESULT ObjectBase::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT back,
                                    BOOL windowed) {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    if (!IsDisplayFormat(display)) return D3DERR_NOTAVAILABLE;
    // A window shares the desktop, so its display format must be the desktop's; full screen may
    // name another display format.
    if (windowed && display != desktop_.Format) return D3DERR_NOTAVAILABLE;
    // The back buffer matches the display, except that an X8R8G8B8 display also takes one with
    // alpha. A8R8G8B8 over R5G6B5 is refused.
    bool backOk = back == display || (display == D3DFMT_X8R8G8B8 && back == D3DFMT_A8R8G8B8);
    return backOk ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT ObjectBase::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT check) {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
    // Usage is decided before the resource type, and depth before render target: with both bits
    // set, a colour format fails here.
    if (usage & D3DUSAGE_DEPTHSTENCIL) return IsDepthFormat(check) ? D3D_OK : D3DERR_NOTAVAILABLE;
    if (usage & D3DUSAGE_RENDERTARGET) return IsColourFormat(check) ? D3D_OK : D3DERR_NOTAVAILABLE;
    if (resourceType == D3DRTYPE_TEXTURE || resourceType == D3DRTYPE_SURFACE)
        return IsTextureFormat(check) ? D3D_OK : D3DERR_NOTAVAILABLE;
    return D3DERR_NOTAVAILABLE;
}

HRESULT ObjectBase::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL,
                                               D3DMULTISAMPLE_TYPE ms) {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL || !(IsColourFormat(format) || IsDepthFormat(format))) return D3DERR_NOTAVAILABLE;
    if (ms == D3DMULTISAMPLE_NONE) return D3D_OK;
    // The enumeration's values are the sample counts themselves. With MaxSamples at 4, types 2 to
    // 4 pass and 5 is refused; with 0, D3DMULTISAMPLE_NONE alone is left.
    if (ms >= 2 && ms <= 16 && ms <= MaxSamples) return D3D_OK;
    return D3DERR_NOTAVAILABLE;
}

HRESULT ObjectBase::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                           D3DFORMAT rt, D3DFORMAT ds) {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
    return IsColourFormat(rt) && IsDepthFormat(ds) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT ObjectBase::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) {
    if (adapter != 0 || !caps) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    // Zeroed first, so that a capability not named below reads as not supported.
    std::memset(caps, 0, sizeof *caps);
    caps->DeviceType = D3DDEVTYPE_HAL;
    caps->Caps2 = D3DCAPS2_CANRENDERWINDOWED;
    caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps->RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX |
                       D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_ZFOG;
    caps->TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                          D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X |
                          D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_ADDSIGNED | D3DTEXOPCAPS_SUBTRACT |
                          D3DTEXOPCAPS_BLENDDIFFUSEALPHA | D3DTEXOPCAPS_BLENDTEXTUREALPHA |
                          D3DTEXOPCAPS_BLENDFACTORALPHA | D3DTEXOPCAPS_BLENDCURRENTALPHA |
                          D3DTEXOPCAPS_BUMPENVMAP | D3DTEXOPCAPS_DOTPRODUCT3;
    caps->StencilCaps = 0xFF;
    caps->MaxTextureWidth = 4096;
    caps->MaxTextureHeight = 4096;
    caps->MaxTextureBlendStages = 8;
    caps->MaxSimultaneousTextures = 8;
    caps->MaxActiveLights = 8;
    caps->MaxPrimitiveCount = 0xFFFFF;
    caps->MaxVertexIndex = 0xFFFFFF;
    caps->MaxStreams = 1;
    return D3D_OK;
}

bool ObjectBase::ValidPresentParameters(const D3DPRESENT_PARAMETERS& p) {
    // No default is filled in: a zero side is refused, windowed or not.
    if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0 || p.BackBufferWidth > 8192 || p.BackBufferHeight > 8192)
        return false;
    if (!IsColourFormat(p.BackBufferFormat)) return false;
    // The depth format counts just when an automatic depth buffer is asked for; otherwise the
    // field may hold anything.
    if (p.EnableAutoDepthStencil && !IsDepthFormat(p.AutoDepthStencilFormat)) return false;
    if (p.MultiSampleType != D3DMULTISAMPLE_NONE &&
        (p.MultiSampleType < 2 || p.MultiSampleType > 16 || p.MultiSampleType > MaxSamples))
        return false;
    return true;
}

HRESULT ObjectBase::ValidateCreate(UINT adapter, D3DDEVTYPE type, HWND window, const D3DPRESENT_PARAMETERS* p) {
    // The window is not looked at here, so a back end that needs a usable one must check it
    // itself, as the OpenGL object does with HasGLSurface.
    if (adapter != 0 || !p) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    (void)window;
    return D3D_OK;
}

}  // namespace d3d8impl
