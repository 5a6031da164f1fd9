// The sprite engine: one D3DX sprite and the six ways the game draws a picture with it.
// Positions are pixels from the top-left corner; a negative one is taken as 0. The sprite
// gathers the pictures of one texture into one draw, inside BeginDraw / EndDraw and outside
// them alike: what it holds goes out before the device takes any other call (a state change,
// another draw, Present), so the sprites of a frame reach the screen in exactly their order.
#pragma once

#include "d3dx/d3dx8core.h"
#include "u_texture.h"

#include <cstdint>

class TQDSpriteEngine {
public:
    TQDSpriteEngine() = default;
    ~TQDSpriteEngine() { Release(); }
    TQDSpriteEngine(const TQDSpriteEngine&) = delete;
    TQDSpriteEngine& operator=(const TQDSpriteEngine&) = delete;

    void Init(IDirect3DDevice8* device);
    void Release();
    void OnLostDevice();
    void OnResetDevice();
    void BeginDraw();
    void EndDraw();

    void DrawSprite(std::int32_t x, std::int32_t y, const TQDTexture& Texture, D3DCOLOR Color);
    void DrawSpriteSized(std::int32_t x, std::int32_t y, float W, float H, const TQDTexture& Texture, bool AsFactors,
                         D3DCOLOR Color);
    void DrawSpriteRect(std::int32_t x, std::int32_t y, const RECT& Rect, const TQDTexture& Texture, D3DCOLOR Color);
    void DrawSpriteRectSized(std::int32_t x, std::int32_t y, float W, float H, const RECT& Rect,
                             const TQDTexture& Texture, bool AsFactors, D3DCOLOR Color);
    void DrawSpriteRotated(std::int32_t x, std::int32_t y, float W, float H, const RECT& Rect, const TQDTexture& Texture,
                           float Angle, std::int32_t cx, std::int32_t cy, bool AsFactors, D3DCOLOR Color);
    // Sign -1 mirrors the picture through its top-left corner; Unused is not read.
    void DrawSpriteRotatedSigned(std::int32_t x, std::int32_t y, float W, float H, const RECT& Rect,
                                 const TQDTexture& Texture, float Angle, std::int32_t cx, std::int32_t cy,
                                 std::int8_t Sign, std::int32_t Unused, bool AsFactors, D3DCOLOR Color);

    ID3DXSprite* Sprite = nullptr;
    IDirect3DDevice8* Device = nullptr;

private:
    void Draw(std::int32_t x, std::int32_t y, const TQDTexture& texture, const RECT* rect, const D3DXVECTOR2* scale,
              const D3DXVECTOR2* centre, float rotation, D3DCOLOR color);
};
