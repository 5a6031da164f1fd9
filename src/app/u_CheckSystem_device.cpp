// The probes that need the device: multisample types, the reflection render target and the
// display modes of the first adapter.
#include "u_CheckSystem.h"

#include "u_Variables.h"

#include "qd_engine.h"
#include "u_camera.h"
#include "u_resolution.h"

#include "d3d8/d3d8.h"

namespace {

constexpr float kNearPlane = 5.0f;
constexpr float kFarPlane = 400.0f;

template <typename T>
void ReleaseInto(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

} // namespace

void TCheckSystem::CheckMultiSampleTypes(IDirect3D8* d3d, UINT adapter, D3DDEVTYPE type, D3DFORMAT backBuffer,
                                         D3DFORMAT depthStencil) {
    for (int windowed = 0; windowed < 2; ++windowed) {
        auto& table = windowed ? MultiSampleCaps.Windowed : MultiSampleCaps.Fullscreen;
        for (int n = 2; n <= 16; ++n) {
            const auto ms = static_cast<D3DMULTISAMPLE_TYPE>(n);
            table[static_cast<std::size_t>(n)] =
                d3d && SUCCEEDED(d3d->CheckDeviceMultiSampleType(adapter, type, backBuffer, windowed, ms)) &&
                SUCCEEDED(d3d->CheckDeviceMultiSampleType(adapter, type, depthStencil, windowed, ms));
        }
        // Entry 1 says what this device in this mode can do now; a type found by an earlier
        // probe (before a reset into another mode) does not count.
        table[1] = false;
        for (int n = 2; n <= 16; ++n)
            table[1] = table[1] || table[static_cast<std::size_t>(n)];
    }
}

void TCheckSystem::CreateReflectionTarget(IDirect3DDevice8* device, bool bumpEnvMap, std::uint16_t size) {
    ReflectionTargetReady = false;
    // A target made before (a device-ready without a device loss in between) goes first, so it
    // neither leaks nor keeps a later reset from running.
    ReleaseInto(ReflectionTexture);
    ReleaseInto(ReflectionSurface);
    ReleaseInto(ReflectionDepthSurface);
    if (!device || !bumpEnvMap)
        return;
    IDirect3DSurface8* current = nullptr;
    if (FAILED(device->GetRenderTarget(&current)) || !current)
        return;
    D3DSURFACE_DESC desc{};
    const HRESULT got = current->GetDesc(&desc);
    current->Release();
    if (FAILED(got))
        return;
    IDirect3DTexture8* texture = nullptr;
    if (FAILED(device->CreateTexture(size, size, 1, D3DUSAGE_RENDERTARGET, desc.Format, D3DPOOL_DEFAULT, &texture)))
        return;
    ReflectionTexture = texture;
    IDirect3DSurface8* level = nullptr;
    if (FAILED(texture->GetSurfaceLevel(0, &level)))
        return;
    ReflectionSurface = level;

    IDirect3DSurface8* depth = nullptr;
    if (FAILED(device->GetDepthStencilSurface(&depth)) || !depth)
        return;
    D3DSURFACE_DESC depthDesc{};
    const HRESULT gotDepth = depth->GetDesc(&depthDesc);
    depth->Release();
    if (FAILED(gotDepth))
        return;
    // The depth surface matches the colour target (a fixed 512 would not fit any other size).
    IDirect3DSurface8* own = nullptr;
    if (FAILED(device->CreateDepthStencilSurface(size, size, depthDesc.Format, D3DMULTISAMPLE_NONE, &own)))
        return;
    ReflectionDepthSurface = own;
    ReflectionTargetReady = true;
}

void ReleaseReflectionTarget() {
    ReleaseInto(ReflectionTexture);
    ReleaseInto(ReflectionSurface);
    ReleaseInto(ReflectionDepthSurface);
    ReleaseInto(SavedRenderTarget);
    ReleaseInto(SavedDepthSurface);
    ReflectionTargetReady = false;
}

TModeSource ModesOfFirstAdapter() {
    TModeSource source;
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d)
        return source;
    source.HasDirect3D = true;
    // A table of its own, with 16 depth bits and no stencil; adapter 0, device 0.
    static TGraphicSystem table;
    table = TGraphicSystem{};
    if (SUCCEEDED(EnumerateDevices(d3d, 16, 0, table)) && table.NumAdapters > 0 &&
        table.Adapters[0].NumDevices > 0) {
        const TD3DDeviceInfo& device = table.Adapters[0].Devices[0];
        for (UINT i = 0; i < device.NumModes; ++i)
            source.Modes.push_back(TModeEntry{device.Modes[i].Width, device.Modes[i].Height,
                                              static_cast<std::uint32_t>(device.Modes[i].Format)});
    }
    d3d->Release();
    return source;
}

int DesktopBitsOfFirstAdapter() {
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d)
        return 0;
    D3DDISPLAYMODE m{};
    const HRESULT hr = d3d->GetAdapterDisplayMode(0, &m);
    d3d->Release();
    if (FAILED(hr))
        return 0;
    switch (m.Format) {
    case D3DFMT_R8G8B8:
        return 24;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return 32;
    default:
        return 16;
    }
}

void TCheckSystem::CheckMultiSampleTypes() {
    const TD3DDeviceInfo* device = Engine ? Engine->CurrentDeviceInfo() : nullptr;
    if (!device)
        return;
    CheckMultiSampleTypes(Engine->D3D, Engine->Graphics.CurrentAdapter, device->DeviceType,
                          Engine->BackBufferDesc.Format, device->Modes[device->CurrentMode].DepthStencilFormat);
}

void TCheckSystem::CreateReflectionTarget(std::uint16_t size) {
    if (Engine)
        CreateReflectionTarget(Engine->Device, Engine->BumpEnvMap, size);
}

bool TCheckSystem::UpdateAspectRatio() {
    if (!Engine)
        return false;
    bool wide = false;
    SetCameraAspect(AspectFor(Engine->Fullscreen, DesktopWidth, DesktopHeight, Engine->Width, Engine->Height, wide));
    return wide;
}

void SetCameraAspect(float aspect) {
    if (Camera)
        Camera->SetProjection(Camera->Fov, aspect, kNearPlane, kFarPlane);
}
