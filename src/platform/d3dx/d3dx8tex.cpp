/*
 * Turns a PNG held in memory into a Direct3D 8 texture. The signature, the chunk layout and the
 * size in the header are checked first; only then are the pixels decoded, reordered to 0xAARRGGBB
 * and scaled to the texture's size. Each further mip level is made by halving the one before it,
 * and pixels are packed into the texture's format while a level is written. The caller's pointer
 * is set last, so a failure at any step leaves it null. Creating a plain texture needs none of
 * this and goes straight to the device.
 */
#include "d3dx/d3dx8tex.h"

#define STBI_NO_STDIO
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr BYTE kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t BigEndian32(const BYTE* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// The chunk layout of a PNG, checked before the decoder sees it: the decoder reserves what an
// image-data chunk's length claims before it reads the chunk (a file of 200 bytes could ask for
// gigabytes) and takes an empty first image-data chunk through a null buffer. So every chunk
// must lie wholly within the data, no image-data chunk is empty, and the chunks end with IEND.
bool PngChunksSound(const BYTE* p, UINT size) {
    // The signature is skipped, not tested: the caller must have matched it already, since with
    // fewer than eight bytes the unsigned size - pos would wrap round.
    std::size_t pos = sizeof kPngSignature;
    // Twelve bytes are the smallest chunk: length, type and checksum of four bytes each, with no
    // data. The checksum is not compared here.
    while (size - pos >= 12) {
        const std::uint32_t length = BigEndian32(p + pos);
        // Compared with what remains instead of adding to length, which could overflow. With 40
        // bytes left a length of 28 passes and 29 fails; pos therefore never passes size.
        if (length > size - pos - 12) return false;
        const BYTE* type = p + pos + 4;
        if (std::memcmp(type, "IDAT", 4) == 0 && length == 0) return false;
        if (std::memcmp(type, "IEND", 4) == 0) return true;
        pos += 12 + std::size_t(length);
    }
    // The data ran out before an IEND chunk, so the file is cut short.
    return false;
}

// The pixels come from stb's allocator and must go back through it; as the deleter of a unique_ptr
// this happens on each way out of the loader.
struct StbFree {
    void operator()(unsigned char* p) const { stbi_image_free(p); }
};

// One level of 0xAARRGGBB pixels, rows top first.
struct Picture {
    UINT w = 0, h = 0;
    std::vector<DWORD> px;
};

// Nearest-neighbour scaling: the source index is rounded down, so it stays below the source side.
// Going from 3 to 4 columns takes source columns 0, 0, 1, 2.
Picture Resized(const Picture& src, UINT w, UINT h) {
    if (src.w == w && src.h == h) return src;
    Picture out{w, h, std::vector<DWORD>(static_cast<size_t>(w) * h)};
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            out.px[static_cast<size_t>(y) * w + x] =
                src.px[static_cast<size_t>(y * src.h / h) * src.w + x * src.w / w];
    return out;
}

// The next level down: each pixel the mean of the 2 x 2 (or 2 x 1) pixels above it.
Picture HalfSize(const Picture& src) {
    // A side stops at 1 while the other goes on halving. An odd side loses its last row or column:
    // 5 wide becomes 2 wide, made of columns 0 to 3.
    UINT w = std::max(1u, src.w / 2), h = std::max(1u, src.h / 2);
    Picture out{w, h, std::vector<DWORD>(static_cast<size_t>(w) * h)};
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x) {
            UINT sum[4] = {0, 0, 0, 0}, n = 0;
            for (UINT dy = 0; dy < 2; ++dy)
                for (UINT dx = 0; dx < 2; ++dx) {
                    // The clamp only acts when a side is 1; the single row or column is then
                    // counted twice, which leaves the mean unchanged.
                    UINT sx = std::min(src.w - 1, 2 * x + dx), sy = std::min(src.h - 1, 2 * y + dy);
                    DWORD c = src.px[static_cast<size_t>(sy) * src.w + sx];
                    for (int k = 0; k < 4; ++k) sum[k] += (c >> (8 * k)) & 0xFF;
                    ++n;
                }
            DWORD c = 0;
            // Adding n / 2 rounds to nearest: bytes 0, 0, 1, 1 sum to 2, and (2 + 2) / 4 gives 1
            // where plain division would give 0.
            for (int k = 0; k < 4; ++k) c |= ((sum[k] + n / 2) / n) << (8 * k);
            out.px[static_cast<size_t>(y) * w + x] = c;
        }
    return out;
}

// The picture must have exactly the size of the level. Rows are addressed through Pitch, because
// the locked memory may have padding after each row.
HRESULT Fill(IDirect3DTexture8* tex, UINT level, const Picture& p, D3DFORMAT format) {
    D3DLOCKED_RECT r;
    HRESULT hr = tex->LockRect(level, &r, nullptr, 0);
    if (FAILED(hr)) return hr;
    for (UINT y = 0; y < p.h; ++y) {
        BYTE* row = static_cast<BYTE*>(r.pBits) + static_cast<size_t>(y) * r.Pitch;
        const DWORD* src = &p.px[static_cast<size_t>(y) * p.w];
        if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8) {
            std::memcpy(row, src, static_cast<size_t>(p.w) * 4);
        } else {
            for (UINT x = 0; x < p.w; ++x) {
                DWORD c = src[x];
                std::uint16_t v;
                DWORD a = c >> 24, red = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
                // The low bits of each channel are dropped. 0xFFFF8000 gives red 31, green 32,
                // blue 0, hence 0xF800 | 0x0400 = 0xFC00. In the last branch the single alpha bit
                // is set from alpha 128 upwards.
                if (format == D3DFMT_R5G6B5) v = std::uint16_t(((red >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
                else if (format == D3DFMT_A4R4G4B4)
                    v = std::uint16_t(((a >> 4) << 12) | ((red >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
                else v = std::uint16_t(((a >> 7) << 15) | ((red >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
                std::memcpy(row + 2 * static_cast<size_t>(x), &v, 2);
            }
        }
    }
    return tex->UnlockRect(level);
}

}  // namespace

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD, DWORD, D3DCOLOR colorKey, D3DXIMAGE_INFO* info,
                                            PALETTEENTRY*, IDirect3DTexture8** texture) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // The upper limit is there because stb takes the length as an int.
    if (!device || !data || size == 0 || size > 0x7FFFFFFFu) return D3DERR_INVALIDCALL;
    const auto* bytes = static_cast<const BYTE*>(data);
    // Only PNG reaches the decoder: the pictures of the game are PNG, and the decoder's other
    // formats (a 16-bit PNM header among them) were a way to crash it with a few bytes.
    if (!D3DXIsPngPicture(data, size) || !PngChunksSound(bytes, size)) return D3DXERR_INVALIDDATA;
    int w = 0, h = 0, channels = 0;
    // The size is checked before anything is decoded.
    if (!stbi_info_from_memory(bytes, static_cast<int>(size), &w, &h, &channels)) return D3DXERR_INVALIDDATA;
    if (w <= 0 || h <= 0 || static_cast<UINT>(w) > D3DXMaxPictureSide || static_cast<UINT>(h) > D3DXMaxPictureSide)
        return D3DXERR_INVALIDDATA;
    int dw = 0, dh = 0, dc = 0;
    // The final 4 makes stb deliver RGBA whatever the file holds; whether the file itself had
    // alpha is judged from the channel count of the earlier header read.
    std::unique_ptr<unsigned char, StbFree> rgba(stbi_load_from_memory(bytes, static_cast<int>(size), &dw, &dh, &dc, 4));
    // The copy below runs over w * h pixels of the header's size, so a decoded picture of another
    // size would be read past its end.
    if (!rgba || dw != w || dh != h) return D3DXERR_INVALIDDATA;
    bool alpha = channels == 2 || channels == 4;

    Picture pic{UINT(w), UINT(h), std::vector<DWORD>(static_cast<size_t>(w) * h)};
    for (size_t i = 0; i < pic.px.size(); ++i) {
        const unsigned char* p = rgba.get() + 4 * i;
        DWORD c = (DWORD(p[3]) << 24) | (DWORD(p[0]) << 16) | (DWORD(p[1]) << 8) | p[2];
        // Alpha takes part in the comparison: key 0xFF00FF00 matches opaque green but not the
        // half-transparent 0x8000FF00.
        if (colorKey != 0 && c == colorKey) c = 0;
        pic.px[i] = c;
    }
    if (colorKey != 0) alpha = true;

    UINT tw = (width == 0 || width == D3DX_DEFAULT) ? UINT(w) : width;
    UINT th = (height == 0 || height == D3DX_DEFAULT) ? UINT(h) : height;
    if (format == D3DFMT_UNKNOWN) format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    UINT levels = (mipLevels == D3DX_DEFAULT) ? 0 : mipLevels;
    IDirect3DTexture8* tex = nullptr;
    HRESULT hr = device->CreateTexture(tw, th, levels, usage, format, pool, &tex);
    if (FAILED(hr)) return hr;
    Picture level = Resized(pic, tw, th);
    // The count is asked of the texture, because a request for 0 levels leaves it to the device.
    for (UINT i = 0; i < tex->GetLevelCount(); ++i) {
        if (i > 0) level = HalfSize(level);
        hr = Fill(tex, i, level, format);
        if (FAILED(hr)) {
            tex->Release();
            return hr;
        }
    }
    // This describes the picture in the file, not the texture, which may have another size, format
    // and number of levels.
    if (info) {
        info->Width = UINT(w);
        info->Height = UINT(h);
        info->Depth = 1;
        info->MipLevels = 1;
        info->Format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_R8G8B8;
        info->ResourceType = D3DRTYPE_TEXTURE;
        info->ImageFileFormat = D3DXIFF_PNG;
    }
    *texture = tex;
    return D3D_OK;
}

bool D3DXIsPngPicture(const void* data, UINT size) {
    return data && size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0;
}

HRESULT D3DXCreateTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (!device) return D3DERR_INVALIDCALL;
    return device->CreateTexture(width, height, mipLevels == D3DX_DEFAULT ? 0 : mipLevels, usage, format, pool,
                                 texture);
}
