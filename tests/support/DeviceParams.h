// Presentation parameters of the windowed back buffer most device tests use: 32-bit colour,
// depth 24 + stencil 8, one buffer, discard.
#pragma once

#include "d3d8/d3d8.h"

inline D3DPRESENT_PARAMETERS WindowedParams(HWND window, UINT width, UINT height,
                                            D3DFORMAT format = D3DFMT_X8R8G8B8,
                                            D3DMULTISAMPLE_TYPE samples = D3DMULTISAMPLE_NONE) {
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = format;
    p.BackBufferCount = 1;
    p.MultiSampleType = samples;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window;
    p.Windowed = 1;
    p.EnableAutoDepthStencil = 1;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    return p;
}
