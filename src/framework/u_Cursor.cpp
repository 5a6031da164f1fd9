#include "u_Cursor.h"

#include "qd_engine.h"
#include "u_scene.h"
#include "u_surface.h"

#include "dinput/dinput.h"
#include "win32/winuser.h"

#include <algorithm>

TCursor* Cursor = nullptr;

namespace {

// Sprite positions are unsigned 16-bit: the picture never starts left of or above the screen.
WORD SpriteCoordinate(std::int64_t v) { return static_cast<WORD>(std::clamp<std::int64_t>(v, 0, 0xFFFF)); }

// The engine's window, as the scene keeps it.
TCursorWindow EngineWindow() {
    TCursorWindow w;
    if (const TBasisScene* scene = ActiveScene) {
        w.Fullscreen = scene->Fullscreen;
        w.Window = scene->Window;
        w.ClientRect = scene->ClientRect;
        w.Width = scene->Width;
        w.Height = scene->Height;
    }
    return w;
}

class TEngineSprites : public TCursorSprites {
public:
    void DrawSprite(WORD x, WORD y, const TQDTexture& Texture, D3DCOLOR Color) override {
        if (Engine && Engine->Sprites) Engine->Sprites->DrawSprite(x, y, Texture, Color);
    }
    void DrawSpriteSized(WORD x, WORD y, float W, float H, const TQDTexture& Texture, bool AsFactors,
                         D3DCOLOR Color) override {
        if (Engine && Engine->Sprites) Engine->Sprites->DrawSpriteSized(x, y, W, H, Texture, AsFactors, Color);
    }
};

} // namespace

TCursorSprites& EngineSprites() {
    static TEngineSprites sprites;
    return sprites;
}

TCursor::TCursor() {
    Sprites = &EngineSprites();
    SceneWindow = EngineWindow;
    GetCursorPos = ::GetCursorPos;
    ClientToScreen = ::ClientToScreen;
    SetCursorPos = ::SetCursorPos;
}

void TCursor::Draw(std::int8_t OffsetX, std::int8_t OffsetY, float Scale, D3DCOLOR Color) {
    if (!PointerPosition || !Picture || !Sprites) return;
    const TQDTexture* picture = Picture();
    if (!picture) return;
    const POINT p = PointerPosition();
    const WORD x = SpriteCoordinate(std::int64_t{p.x} + OffsetX);
    const WORD y = SpriteCoordinate(std::int64_t{p.y} + OffsetY);
    if (Scale == 1.0f)
        Sprites->DrawSprite(x, y, *picture, Color);
    else
        Sprites->DrawSpriteSized(x, y, Scale, Scale, *picture, true, Color);
}

void TCursor::ConfineToWindow() {
    if (!SceneWindow || !GetCursorPos || !ClientToScreen || !SetCursorPos) return;
    const TCursorWindow w = SceneWindow();
    if (w.Fullscreen || !w.Window) return;
    POINT pointer;
    if (!GetCursorPos(&pointer)) return;
    POINT topLeft{w.ClientRect.left, w.ClientRect.top};
    POINT bottomRight{w.ClientRect.right, w.ClientRect.bottom};
    if (!ClientToScreen(w.Window, &topLeft) || !ClientToScreen(w.Window, &bottomRight)) return;
    if (pointer.x >= topLeft.x && pointer.x <= bottomRight.x && pointer.y >= topLeft.y && pointer.y <= bottomRight.y)
        return;
    const int midX = static_cast<int>(w.Width / 2), midY = static_cast<int>(w.Height / 2);
    if (!SetCursorPos(topLeft.x + midX, topLeft.y + midY)) return;
    // The jump back is not the player moving the mouse: the stone in hand must not follow it.
    DInputPointerPlaced(w.Window, w.ClientRect.left + midX, w.ClientRect.top + midY);
}
