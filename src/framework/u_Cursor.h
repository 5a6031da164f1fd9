// The game's own mouse cursor: the system pointer is hidden over the window and the cursor
// picture is drawn at the pointer every frame; in windowed play the pointer is kept inside the
// client area.
#pragma once

#include "u_texture.h"

#include "d3d8/d3d8types.h"
#include "win32/wintypes.h"

#include <cstdint>
#include <functional>

// What the cursor needs from the sprite engine and the window layer. Every entry does nothing
// (or reports failure) until the program's wiring binds it; tests bind fakes the same way. The
// pointer position and the picture are the shared globals MouseState and CursorTexture, the
// window is the engine's.
struct TCursorServices {
    std::function<void(WORD x, WORD y, const TQDTexture& Texture, D3DCOLOR Color)> DrawSprite =
        [](WORD, WORD, const TQDTexture&, D3DCOLOR) {};
    std::function<void(WORD x, WORD y, float W, float H, const TQDTexture& Texture, bool AsFactors, D3DCOLOR Color)>
        DrawSpriteSized = [](WORD, WORD, float, float, const TQDTexture&, bool, D3DCOLOR) {};
    std::function<BOOL(POINT* Point)> GetCursorPos = [](POINT*) -> BOOL { return 0; };
    std::function<BOOL(HWND Window, POINT* Point)> ClientToScreen = [](HWND, POINT*) -> BOOL { return 0; };
    std::function<BOOL(int X, int Y)> SetCursorPos = [](int, int) -> BOOL { return 0; };
};
extern TCursorServices CursorServices;

class TCursor {
public:
    TCursor();

    /// @brief Draws the cursor picture with its top-left corner at the pointer plus the offset
    /// (each coordinate at least 0), at its own size when Scale is exactly 1, else Scale times
    /// as large on both axes; Color modulates it. Inside the caller's sprite batch.
    void Draw(std::int8_t OffsetX, std::int8_t OffsetY, float Scale, D3DCOLOR Color);

    /// @brief In windowed mode, a pointer outside the client area (its edges count as inside)
    /// is put back in the middle of it. Nothing in full screen.
    void ConfineToWindow();
};

// The one cursor, created at start-up.
extern TCursor* Cursor;
