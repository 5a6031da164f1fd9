// The system font: one D3DX font, 12 pixels high, for the frame-rate readout.
#pragma once

#include "d3dx/d3dx8core.h"

#include <cstdint>
#include <string>

class TSimpleFont {
public:
    TSimpleFont() = default;
    ~TSimpleFont() { Release(); }
    TSimpleFont(const TSimpleFont&) = delete;
    TSimpleFont& operator=(const TSimpleFont&) = delete;

    void Init(IDirect3DDevice8* device);
    // Windows-1252 text with its top-left corner at (x, y), not clipped.
    void DrawText(std::int32_t x, std::int32_t y, const std::string& Text, D3DCOLOR Color);
    void OnLostDevice();
    void OnResetDevice();
    void Release();

    ID3DXFont* Font = nullptr;
    IDirect3DDevice8* Device = nullptr;
    std::string FaceName = "Verdana";
    std::int32_t Height = -12;
};
