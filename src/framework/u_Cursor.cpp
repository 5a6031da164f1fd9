/*
 * Draws the cursor picture at the shared mouse position and, in windowed play, brings a pointer
 * that has left the client area back to its middle. Both methods reach the system and the sprite
 * engine through CursorServices, whose defaults do nothing or report failure, so they have no
 * effect until it is bound.
 */
#include "u_Cursor.h"

#include "qd_engine.h"
#include "u_scene.h"
#include "u_surface.h"
#include "u_Variables.h"

#include "dinput/dinput.h"
#include "win32/winuser.h"

#include <algorithm>

TCursor* Cursor = nullptr;

namespace {

// Sprite positions are unsigned 16-bit: the picture never starts left of or above the screen.
WORD SpriteCoordinate(std::int64_t v) { return static_cast<WORD>(std::clamp<std::int64_t>(v, 0, 0xFFFF)); }

} // namespace

TCursorServices CursorServices;

TCursor::TCursor() = default;

void TCursor::Draw(std::int8_t OffsetX, std::int8_t OffsetY, float Scale, D3DCOLOR Color) {
    const TQDTexture* picture = CursorTexture;
    if (!picture) return;
    // The sum is taken in 64 bits and then clamped, so a pointer at 3 with an offset of -5 draws
    // at 0 instead of wrapping to 65534.
    const WORD x = SpriteCoordinate(std::int64_t{MouseState.X} + OffsetX);
    const WORD y = SpriteCoordinate(std::int64_t{MouseState.Y} + OffsetY);
    if (Scale == 1.0f)
        CursorServices.DrawSprite(x, y, *picture, Color);
    else
        CursorServices.DrawSpriteSized(x, y, Scale, Scale, *picture, true, Color);
}

void TCursor::ConfineToWindow() {
    const TBasisScene* scene = Engine;
    if (!scene || scene->Fullscreen || !scene->Window) return;
    POINT pointer;
    if (!CursorServices.GetCursorPos(&pointer)) return;
    // ClientRect is in client coordinates and the pointer in screen coordinates, so both corners
    // are converted before they are compared.
    POINT topLeft{scene->ClientRect.left, scene->ClientRect.top};
    POINT bottomRight{scene->ClientRect.right, scene->ClientRect.bottom};
    if (!CursorServices.ClientToScreen(scene->Window, &topLeft) ||
        !CursorServices.ClientToScreen(scene->Window, &bottomRight))
        return;
    if (pointer.x >= topLeft.x && pointer.x <= bottomRight.x && pointer.y >= topLeft.y && pointer.y <= bottomRight.y)
        return;
    const int midX = static_cast<int>(scene->Width / 2), midY = static_cast<int>(scene->Height / 2);
    // SetCursorPos takes screen coordinates, the call below client ones. For an 800x600 client
    // area at screen (100, 50), the pointer goes to (500, 350) and the input code is told (400,
    // 300). If the move fails, it is told nothing.
    if (!CursorServices.SetCursorPos(topLeft.x + midX, topLeft.y + midY)) return;
    // The jump back is not the player moving the mouse: the stone in hand must not follow it.
    DInputPointerPlaced(scene->Window, scene->ClientRect.left + midX, scene->ClientRect.top + midY);
}
