// The game's own mouse cursor: the system pointer is hidden over the window and the cursor
// picture is drawn at the pointer every frame; in windowed play the pointer is kept inside the
// client area.
#pragma once

#include "u_texture.h"

#include "d3d8/d3d8types.h"
#include "win32/wintypes.h"

#include <cstdint>

// The window as the cursor needs it: the engine's full-screen flag, main window, client
// rectangle and display size.
struct TCursorWindow {
    bool Fullscreen = false;
    HWND Window = nullptr;
    RECT ClientRect{};
    DWORD Width = 0;
    DWORD Height = 0;
};

// The two sprite draws the cursor uses, as the sprite engine offers them (positions in pixels).
class TCursorSprites {
public:
    virtual ~TCursorSprites() = default;
    virtual void DrawSprite(WORD x, WORD y, const TQDTexture& Texture, D3DCOLOR Color) = 0;
    virtual void DrawSpriteSized(WORD x, WORD y, float W, float H, const TQDTexture& Texture, bool AsFactors,
                                 D3DCOLOR Color) = 0;
};

// The engine's sprite engine (nothing while the engine has none).
TCursorSprites& EngineSprites();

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

    // Where the cursor gets what it works with. The application points PointerPosition (the
    // pointer in client pixels, kept from mouse messages: MouseState.X, .Y) and Picture
    // (CursorTexture; none draws nothing) at its shared state when it creates the cursor.
    // Sprites and SceneWindow are the engine's, the pointer calls the window layer's, unless a
    // test puts its own in.
    POINT (*PointerPosition)() = nullptr;
    const TQDTexture* (*Picture)() = nullptr;
    TCursorSprites* Sprites = nullptr;
    TCursorWindow (*SceneWindow)() = nullptr;
    BOOL (*GetCursorPos)(POINT* Point) = nullptr;
    BOOL (*ClientToScreen)(HWND Window, POINT* Point) = nullptr;
    BOOL (*SetCursorPos)(int X, int Y) = nullptr;
};

// The one cursor, created at start-up.
extern TCursor* Cursor;
