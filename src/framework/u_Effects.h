// Background transitions: the full-screen picture behind the menus and the screens between
// games changes by a smear wipe, a corner rotation, a cross-fade, or the current picture fades.
// A caller starts a transition with the next picture's name and then draws it once per frame,
// inside its sprite batch, until EffectType is back at 0.
#pragma once

#include "u_texture.h"

#include "d3d8/d3d8types.h"
#include "win32/wintypes.h"

#include <cstdint>
#include <functional>
#include <string>

// The running transition: 0 none, 1 smear wipe, 2 corner rotation, 3 cross-fade, 4 fade of the
// current picture; 255 for the instant a picture is swapped in at once.
extern std::uint8_t EffectType;
extern std::uint32_t EffectStartTick;   // NowTicks at the transition's first drawn frame
extern std::uint32_t EffectDuration;    // milliseconds
extern std::uint32_t ProgressMax;       // the transition's progress range; 0 before its first frame
extern std::string BackgroundFileName;  // the picture last loaded as next background, without folder

// Where the page being left shows its level preview picture and its frame, in screen pixels.
// The cross-fade fades them out with the old background; nothing when Shown is false.
struct TPreviewOverlay {
    bool Shown = false;
    std::int32_t X = 0;
    std::int32_t Y = 0;
    float Width = 0.0f;
    float Height = 0.0f;
};

// What the transitions need from the sprite engine and from the menu. Every entry does nothing
// (or answers "no overlay") until the program's wiring binds it; tests bind fakes the same way.
// The pictures, the frame tick, the design size and the scale are the shared globals.
struct TEffectsServices {
    std::function<void(std::int32_t x, std::int32_t y, float W, float H, const TQDTexture& Texture, bool AsFactors,
                       D3DCOLOR Color)>
        DrawSpriteSized = [](std::int32_t, std::int32_t, float, float, const TQDTexture&, bool, D3DCOLOR) {};
    std::function<void(std::int32_t x, std::int32_t y, float W, float H, const RECT& Rect, const TQDTexture& Texture,
                       bool AsFactors, D3DCOLOR Color)>
        DrawSpriteRectSized = [](std::int32_t, std::int32_t, float, float, const RECT&, const TQDTexture&, bool,
                                 D3DCOLOR) {};
    std::function<void(std::int32_t x, std::int32_t y, float W, float H, const RECT& Rect, const TQDTexture& Texture,
                       float Angle, std::int32_t cx, std::int32_t cy, std::int8_t Sign, std::int32_t Unused,
                       bool AsFactors, D3DCOLOR Color)>
        DrawSpriteRotatedSigned = [](std::int32_t, std::int32_t, float, float, const RECT&, const TQDTexture&, float,
                                     std::int32_t, std::int32_t, std::int8_t, std::int32_t, bool, D3DCOLOR) {};
    // The menu's preview overlay on the page the player is leaving (PreviousPage).
    std::function<TPreviewOverlay()> PreviewOverlay = [] { return TPreviewOverlay{}; };
};
extern TEffectsServices EffectsServices;

class TEffects {
public:
    TEffects();

    // The sound number the running transition carries; its callers play it.
    std::uint8_t TransitionSound = 0;

    /// @brief Starts a transition of Kind (0 at once, 1 smear, 2 corner rotation, 3 cross-fade,
    /// 4 fade of the current picture) to the picture "GRAPHICS\" + FileName, lasting Duration
    /// milliseconds. The picture already recorded as next background (same name in any letter
    /// case) is not loaded again and starts nothing unless Force is set; a missing picture
    /// falls back to "GRAPHICS\DEFAULT.K7G", and when that is the recorded one already nothing
    /// starts. A fade loads nothing. A missing default picture raises vcl::EFOpenError.
    void StartTransition(const std::string& FileName, std::uint8_t Kind, std::uint32_t Duration,
                         std::uint8_t TransitionSound, bool Force);

    /// @brief Draws one frame of the running transition. Corner rotation: A the pivot corner
    /// (0 top-left, 1 bottom-left, 2 top-right, else bottom-right), B the old picture turns
    /// away (else the new one turns in), C the moving picture also fades. Fade: A the progress
    /// at which it stops (255 the whole fade), B fade out (else in). A duration of 0 ends the
    /// transition at its first drawn frame.
    void DrawTransition(std::uint8_t A, bool B, bool C);

    /// @brief The next picture becomes the background (when a transition ran); EffectType := 0.
    void FinishTransition();

private:
    void SmearWipe();
    void CornerRotate(std::uint8_t A, bool B, bool C);
    void CrossFade();
    void FadeCurrent(std::uint8_t A, bool B);
    void DrawPreviewOverlay(const TPreviewOverlay& Overlay, BYTE Alpha);
};

// The one instance, created at start-up.
extern TEffects* Effects;
