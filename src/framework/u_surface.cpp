/*
 * Draws pictures through one D3DX sprite object. The public draw methods differ only in how they
 * work out source rectangle, scale and rotation; all end in Draw, which clamps the position and
 * does nothing without a sprite or texture. Init must come before drawing, and the lost and reset
 * calls belong on either side of a device reset.
 */
#include "u_surface.h"

#include <algorithm>

namespace {

// The upper end is limited too: 70000 becomes 65535.
float Position(std::int32_t v) { return static_cast<float>(std::clamp<std::int32_t>(v, 0, 65535)); }

// The scale that makes the picture W x H pixels, or W and H themselves; false when a size
// to divide by is not positive (nothing is drawn then).
bool ScaleOf(float W, float H, float width, float height, bool asFactors, D3DXVECTOR2& scale) {
    // Factors need no division, so they are accepted even when the source size is zero.
    if (asFactors) {
        scale = {W, H};
        return true;
    }
    if (width <= 0 || height <= 0) return false;
    // A width of 128 from a 64 pixel source gives a factor of 2.
    scale = {W / width, H / height};
    return true;
}

// The right edge is exclusive: left 10 and right 42 make 32 pixels.
float RectWidth(const RECT& r) { return static_cast<float>(r.right - r.left); }
float RectHeight(const RECT& r) { return static_cast<float>(r.bottom - r.top); }

}  // namespace

// Releasing first lets Init be called again for another device. The engine holds its own reference
// to the device; if the sprite can't be created, that reference stays and drawing does nothing.
void TQDSpriteEngine::Init(IDirect3DDevice8* device) {
    Release();
    Device = device;
    if (!Device) return;
    Device->AddRef();
    if (FAILED(D3DXCreateSprite(Device, &Sprite))) Sprite = nullptr;
}

// Clearing both pointers makes a second call harmless, such as the destructor's after an explicit
// Release.
void TQDSpriteEngine::Release() {
    if (Sprite) Sprite->Release();
    Sprite = nullptr;
    if (Device) Device->Release();
    Device = nullptr;
}

// Has to run before the device is reset, since the sprite's video memory resources would make the
// reset fail.
void TQDSpriteEngine::OnLostDevice() {
    if (Sprite) Sprite->OnLostDevice();
}

void TQDSpriteEngine::OnResetDevice() {
    if (Sprite) Sprite->OnResetDevice();
}

void TQDSpriteEngine::BeginDraw() {
    if (Sprite) Sprite->Begin();
}

void TQDSpriteEngine::EndDraw() {
    if (Sprite) Sprite->End();
}

void TQDSpriteEngine::Draw(std::int32_t x, std::int32_t y, const TQDTexture& texture, const RECT* rect,
                           const D3DXVECTOR2* scale, const D3DXVECTOR2* centre, float rotation, D3DCOLOR color) {
    // A null rect means the whole texture, a null scale its natural size.
    if (!Sprite || !texture.Texture) return;
    D3DXVECTOR2 at(Position(x), Position(y));
    Sprite->Draw(texture.Texture, rect, scale, centre, rotation, &at, color);
}

void TQDSpriteEngine::DrawSprite(std::int32_t x, std::int32_t y, const TQDTexture& Texture, D3DCOLOR Color) {
    Draw(x, y, Texture, nullptr, nullptr, nullptr, 0.0f, Color);
}

void TQDSpriteEngine::DrawSpriteSized(std::int32_t x, std::int32_t y, float W, float H, const TQDTexture& Texture,
                                      bool AsFactors, D3DCOLOR Color) {
    D3DXVECTOR2 scale;
    if (!ScaleOf(W, H, static_cast<float>(Texture.Width), static_cast<float>(Texture.Height), AsFactors, scale))
        return;
    Draw(x, y, Texture, nullptr, &scale, nullptr, 0.0f, Color);
}

void TQDSpriteEngine::DrawSpriteRect(std::int32_t x, std::int32_t y, const RECT& Rect, const TQDTexture& Texture,
                                     D3DCOLOR Color) {
    Draw(x, y, Texture, &Rect, nullptr, nullptr, 0.0f, Color);
}

void TQDSpriteEngine::DrawSpriteRectSized(std::int32_t x, std::int32_t y, float W, float H, const RECT& Rect,
                                          const TQDTexture& Texture, bool AsFactors, D3DCOLOR Color) {
    D3DXVECTOR2 scale;
    if (!ScaleOf(W, H, RectWidth(Rect), RectHeight(Rect), AsFactors, scale)) return;
    Draw(x, y, Texture, &Rect, &scale, nullptr, 0.0f, Color);
}

void TQDSpriteEngine::DrawSpriteRotated(std::int32_t x, std::int32_t y, float W, float H, const RECT& Rect,
                                        const TQDTexture& Texture, float Angle, std::int32_t cx, std::int32_t cy,
                                        bool AsFactors, D3DCOLOR Color) {
    D3DXVECTOR2 scale;
    if (!ScaleOf(W, H, RectWidth(Rect), RectHeight(Rect), AsFactors, scale)) return;
    D3DXVECTOR2 centre(Position(cx), Position(cy));
    // Degrees become radians with the sign reversed: an Angle of 90 is passed as about -1.571. The
    // centre is clamped like a position, so a negative cx counts as 0.
    Draw(x, y, Texture, &Rect, &scale, &centre, -Angle * 3.14159265358979f / 180.0f, Color);
}

void TQDSpriteEngine::DrawSpriteRotatedSigned(std::int32_t x, std::int32_t y, float W, float H, const RECT& Rect,
                                              const TQDTexture& Texture, float Angle, std::int32_t cx,
                                              std::int32_t cy, std::int8_t Sign, std::int32_t, bool AsFactors,
                                              D3DCOLOR Color) {
    D3DXVECTOR2 scale;
    if (!ScaleOf(W, H, RectWidth(Rect), RectHeight(Rect), AsFactors, scale)) return;
    // Sign multiplies both axes, so -1 turns a scale of (2,3) into (-2,-3), and 0 would shrink the
    // picture to nothing.
    scale *= static_cast<float>(Sign);
    D3DXVECTOR2 centre(Position(cx), Position(cy));
    Draw(x, y, Texture, &Rect, &scale, &centre, -Angle * 3.14159265358979f / 180.0f, Color);
}
