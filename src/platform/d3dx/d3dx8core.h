// The D3DX sprite and font objects. Both draw pre-transformed quads through the device's own
// interface, so they run on either back end; between Begin and End they own the states they
// need, and End puts back what was set before. Quads are gathered into one draw per texture
// and sent before the device takes any other call, so the picture is that of quads drawn one by
// one; a draw outside Begin and End opens such a batch by itself, closed the same way.
#pragma once

#include "d3d8/d3d8.h"
#include "d3dx/d3dx8math.h"

struct ID3DXSprite : IUnknown {
    virtual HRESULT Begin() = 0;
    // Scale about the picture's top-left corner, rotate (radians, clockwise on screen for a
    // positive angle) about the centre given in scaled pixels, then move by the translation.
    // Alpha-blended, texture colour and alpha times Color. Nothing is drawn for a texture of
    // another device.
    virtual HRESULT Draw(IDirect3DTexture8* texture, const RECT* sourceRect, const D3DXVECTOR2* scaling,
                         const D3DXVECTOR2* rotationCenter, float rotation, const D3DXVECTOR2* translation,
                         D3DCOLOR color) = 0;
    virtual HRESULT End() = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};

HRESULT D3DXCreateSprite(IDirect3DDevice8* device, ID3DXSprite** sprite);

// The parts of a GDI font description the font object reads.
struct LOGFONTA {
    LONG lfHeight;  // negative: character height in pixels
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[32];
};

constexpr DWORD DT_LEFT = 0x0;
constexpr DWORD DT_TOP = 0x0;

struct ID3DXFont : IUnknown {
    virtual HRESULT Begin() = 0;
    // Windows-1252 text, count -1 for all of it; drawn from the rectangle's top-left corner,
    // left- and top-aligned, not clipped. Returns the height drawn.
    virtual INT DrawTextA(const char* text, INT count, RECT* rect, DWORD format, D3DCOLOR color) = 0;
    virtual HRESULT End() = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};

// Any face name is drawn with DejaVu Sans (a sans-serif face of the same size).
HRESULT D3DXCreateFontIndirect(IDirect3DDevice8* device, const LOGFONTA* font, ID3DXFont** out);

// Where the font object reads its face from.
const char* D3DXFontFile();
