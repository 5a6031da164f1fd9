/*
 * Reads an enciphered picture file into memory, deciphers it there and lets D3DX make a managed
 * texture from the bytes. LoadTexture prepares the stream and ends in CreateTextureFromStream,
 * which also works alone on a stream that needs no deciphering. A record owns one COM reference: a
 * copy shares the texture and adds a reference, while destruction, assignment and reloading give
 * one back.
 */
#include "u_texture.h"

#include "qd_engine.h"
#include "u_Encrypt.h"

#include "d3dx/d3dx8tex.h"

#include <vector>

TQDTexture::~TQDTexture() { ReleaseTexture(); }

TQDTexture::TQDTexture(const TQDTexture& other)
    : Width(other.Width), Height(other.Height), Format(other.Format), Texture(other.Texture) {
    if (Texture) Texture->AddRef();
}

TQDTexture& TQDTexture::operator=(const TQDTexture& other) {
    if (this == &other) return *this;
    if (other.Texture) other.Texture->AddRef();
    ReleaseTexture();
    Width = other.Width;
    Height = other.Height;
    Format = other.Format;
    Texture = other.Texture;
    return *this;
}

void TQDTexture::ReleaseTexture() {
    if (Texture) Texture->Release();
    Texture = nullptr;
}

HRESULT CreateTextureFromStream(vcl::TMemoryStream& Stream, std::uint32_t Size, D3DCOLOR ColorKey,
                                std::uint32_t MipLevels, TQDTexture& Texture) {
    std::vector<BYTE> buffer(Size);
    // The stream may hold fewer bytes than asked for; the buffer is then cut to what arrived, and
    // an empty one ends in E_FAIL below.
    std::size_t got = Size ? Stream.Read(buffer.data(), Size) : 0;
    buffer.resize(got);
    Texture.ReleaseTexture();
    IDirect3DDevice8* device = Engine ? Engine->Device : nullptr;
    if (!device || buffer.empty()) return E_FAIL;
    D3DXIMAGE_INFO info{};
    IDirect3DTexture8* texture = nullptr;
    HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(device, buffer.data(), static_cast<UINT>(buffer.size()), 0, 0,
                                                     MipLevels, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                     D3DX_DEFAULT, ColorKey, &info, nullptr, &texture);
    if (FAILED(hr)) return hr;
    Texture.Width = static_cast<std::int32_t>(info.Width);
    Texture.Height = static_cast<std::int32_t>(info.Height);
    Texture.Format = info.Format;
    Texture.Texture = texture;
    return hr;
}

HRESULT LoadTexture(const std::string& FileName, D3DCOLOR ColorKey, std::uint32_t MipLevels, TQDTexture& Texture,
                    int Direction, std::int32_t Key, bool TableMode, bool UseKeyFromName) {
    TEncrypt cipher;
    if (UseKeyFromName) Key = cipher.KeyFromName(FileName, Key, false);
    vcl::TMemoryStream stream;
    stream.LoadFromFile(FileName);  // raises before the record changes
    stream.Seek(0);
    cipher.DecipherStream(stream, Direction, Key, TableMode);
    // Creation reads from the current position, so the stream has to be rewound after deciphering.
    stream.Seek(0);
    return CreateTextureFromStream(stream, static_cast<std::uint32_t>(stream.Size()), ColorKey, MipLevels, Texture);
}
