// The texture record and its loader: an enciphered picture file (".K7G", ".K7P") deciphered in
// memory and made into a managed texture.
#pragma once

#include "d3d8/d3d8.h"
#include "vcl/Streams.h"

#include <cstdint>
#include <string>

class TQDTexture {
public:
    TQDTexture() = default;
    ~TQDTexture();
    TQDTexture(const TQDTexture& other);
    TQDTexture& operator=(const TQDTexture& other);

    // Drops the texture; the size values stay.
    void ReleaseTexture();

    std::int32_t Width = 0;   // of the picture as read, not of the texture made from it
    std::int32_t Height = 0;
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    IDirect3DTexture8* Texture = nullptr;  // one reference held
};

// Reads FileName (vcl::EFOpenError when missing, before anything changes), deciphers it and
// makes the texture; returns the loader's result.
HRESULT LoadTexture(const std::string& FileName, D3DCOLOR ColorKey, std::uint32_t MipLevels, TQDTexture& Texture,
                    int Direction, std::int32_t Key, bool TableMode, bool UseKeyFromName);

// Size bytes from the stream's position, made on the engine's device: the old texture goes
// first; on failure (no engine or device among them) the record keeps no texture and its old
// size values.
HRESULT CreateTextureFromStream(vcl::TMemoryStream& Stream, std::uint32_t Size, D3DCOLOR ColorKey,
                                std::uint32_t MipLevels, TQDTexture& Texture);
