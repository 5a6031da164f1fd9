// The D3DX texture functions the engine uses: a texture from a picture file held in memory
// (PNG, the format of every picture of the game) and a plain texture of a given size.
#pragma once

#include "d3d8/d3d8.h"

constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;
constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_POINT = 2;
constexpr DWORD D3DX_FILTER_LINEAR = 3;
constexpr DWORD D3DX_FILTER_BOX = 5;

constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760B59u);

enum D3DXIMAGE_FILEFORMAT : DWORD {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
};

struct D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;  // of the picture: R8G8B8 without alpha, A8R8G8B8 with
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

struct PALETTEENTRY {
    BYTE peRed, peGreen, peBlue, peFlags;
};

// The largest picture side the loader takes; larger pictures count as unreadable.
constexpr UINT D3DXMaxPictureSide = 4096;

// Width/height 0 or D3DX_DEFAULT: the picture's own size. MipLevels 0 or D3DX_DEFAULT: a full
// chain (box-filtered), else that many levels. Format D3DFMT_UNKNOWN: X8R8G8B8, or A8R8G8B8 for a
// picture with alpha. A non-zero colour key turns pixels of exactly that colour transparent
// black. D3DXERR_INVALIDDATA when the bytes are no PNG picture the loader reads (other formats
// are refused by their signature before anything is decoded).
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* info, PALETTEENTRY* palette,
                                            IDirect3DTexture8** texture);

// Whether the bytes begin with the eight-byte PNG signature.
bool D3DXIsPngPicture(const void* data, UINT size);

// A texture as the device makes it; MipLevels 0 or D3DX_DEFAULT gives the full chain.
HRESULT D3DXCreateTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture);
