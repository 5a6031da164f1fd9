// The table of display adapters, their rendering devices and, per device, the full-screen
// display modes it can render with a suitable depth/stencil format.
#pragma once

#include "d3d8/d3d8.h"

#include <string>

constexpr UINT MaxAdapters = 4;
constexpr UINT MaxDevicesPerAdapter = 5;
constexpr UINT MaxModesPerDevice = 150;
constexpr UINT MaxCollectedModes = 120;    // distinct (width, height, format) per adapter
constexpr UINT MaxCollectedFormats = 20;   // distinct formats per adapter

struct TD3DModeEntry {
    UINT Width = 0;
    UINT Height = 0;
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    DWORD Behavior = 0;
    D3DFORMAT DepthStencilFormat = D3DFMT_UNKNOWN;
};

struct TD3DDeviceInfo {
    D3DDEVTYPE DeviceType = D3DDEVTYPE_HAL;
    D3DCAPS8 Caps{};
    std::string Description;
    bool CanDoWindowed = false;
    UINT NumModes = 0;
    TD3DModeEntry Modes[MaxModesPerDevice];
    UINT CurrentMode = 0;
    bool Windowed = false;
    DWORD MultiSampleType = 0;
    DWORD SwapEffect = 0;
};

struct TD3DAdapterInfo {
    D3DADAPTER_IDENTIFIER8 Identifier{};
    D3DDISPLAYMODE DesktopMode{};
    UINT NumDevices = 0;
    TD3DDeviceInfo Devices[MaxDevicesPerAdapter];
    UINT CurrentDevice = 0;
};

struct TGraphicSystem {
    TD3DAdapterInfo Adapters[MaxAdapters];
    UINT NumAdapters = 0;
    UINT CurrentAdapter = 0;
};

struct TD3DDeviceTypeEntry {
    D3DDEVTYPE DeviceType;
    const char* Description;
};

// The device types the enumeration tries.
extern const TD3DDeviceTypeEntry EnumDeviceTypes[1];

// Fills the table; 0 when at least one adapter has a usable device, else 0x82000003.
HRESULT EnumerateDevices(IDirect3D8* d3d, UINT minDepthBits, UINT minStencilBits, TGraphicSystem& table);

// The first depth/stencil format with enough bits that the device accepts for `format`.
bool ChooseDepthFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT format, UINT minDepthBits,
                       UINT minStencilBits, IDirect3D8* d3d, D3DFORMAT& depthStencilFormat);

// 16: R5G6B5, X1R5G5B5, A1R5G5B5; 32: R8G8B8, A8R8G8B8, X8R8G8B8; no other format has a depth.
bool FormatHasBits(D3DFORMAT format, UINT bitDepth);

// Index of the first mode of exactly that size whose format has that depth, or -1.
int FindMode(const TD3DDeviceInfo& device, UINT width, UINT height, UINT bitDepth);
