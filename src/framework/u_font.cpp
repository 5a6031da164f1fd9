/*
 * Keeps a D3DX font together with a counted reference to its device; until Init has made the font,
 * DrawText does nothing, and Release gives both back.
 */
#include "u_font.h"

#include <cstdio>

void TSimpleFont::Init(IDirect3DDevice8* device) {
    // Releasing first lets Init be called again without leaking the old font and device reference.
    Release();
    Device = device;
    if (!Device) return;
    Device->AddRef();
    LOGFONTA lf{};
    lf.lfHeight = Height;
    // Cuts a long face name to fit lfFaceName, terminator included.
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", FaceName.c_str());
    if (FAILED(D3DXCreateFontIndirect(Device, &lf, &Font))) Font = nullptr;
}

void TSimpleFont::DrawText(std::int32_t x, std::int32_t y, const std::string& Text, D3DCOLOR Color) {
    if (!Font) return;
    RECT r{x, y, -1, -1};
    Font->Begin();
    Font->DrawTextA(Text.c_str(), -1, &r, 0, Color);
    Font->End();
}

void TSimpleFont::OnLostDevice() {
    if (Font) Font->OnLostDevice();
}

void TSimpleFont::OnResetDevice() {
    if (Font) Font->OnResetDevice();
}

void TSimpleFont::Release() {
    if (Font) Font->Release();
    Font = nullptr;
    if (Device) Device->Release();
    Device = nullptr;
}
