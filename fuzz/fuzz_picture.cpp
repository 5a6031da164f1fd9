// The picture loader over any bytes: a texture or a clean refusal, never a fault.
#include <cstddef>
#include <cstdint>

#include "d3d8/d3d8test.h"
#include "d3dx/d3dx8tex.h"

namespace {

// The static initialiser runs on the first call only, so every input shares one 64 by 64 windowed
// device.
IDirect3DDevice8* Device() {
    static IDirect3DDevice8* device = [] {
        IDirect3D8* d3d = D3D8CreateRecordingObject();
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = 64;
        p.BackBufferHeight = 64;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.Windowed = 1;
        IDirect3DDevice8* d = nullptr;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &d);
        return d;
    }();
    return device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An input of exactly 1048576 bytes still reaches the loader; one byte more returns here,
    // which bounds the work per input.
    if (size > (1u << 20)) return 0;
    D3DXIMAGE_INFO info;
    IDirect3DTexture8* t = nullptr;
    HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(Device(), data, static_cast<UINT>(size), 0, 0, 0, 0,
                                                     D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                     &info, nullptr, &t);
    // The device outlives this call, so a texture left unreleased would add up from input to
    // input.
    if (SUCCEEDED(hr) && t) t->Release();
    return 0;
}
