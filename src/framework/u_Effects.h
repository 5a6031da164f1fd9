// Background transitions: the full-screen picture behind the menus and the screens between
// games changes by a smear wipe, a corner rotation, a cross-fade, or the current picture fades.
// A caller starts a transition with the next picture's name and then draws it once per frame,
// inside its sprite batch, until EffectType is back at 0.
#pragma once

#include "u_surface.h"
#include "u_texture.h"

#include "d3d8/d3d8types.h"
#include "win32/wintypes.h"

#include <cstdint>
#include <string>

// The running transition: 0 none, 1 smear wipe, 2 corner rotation, 3 cross-fade, 4 fade of the
// current picture; 255 for the instant a picture is swapped in at once.
extern std::uint8_t EffectType;
extern std::uint32_t EffectStartTick;   // NowTicks at the transition's first drawn frame
extern std::uint32_t EffectDuration;    // milliseconds
extern std::uint32_t ProgressMax;       // the transition's progress range; 0 before its first frame
extern std::string BackgroundFileName;  // the picture last loaded as next background, without folder

// The three sprite draws the transitions use, as the sprite engine offers them.
class TEffectsSprites {
public:
    virtual ~TEffectsSprites() = default;
    virtual void DrawSpriteSized(std::int32_t x, std::int32_t y, float W, float H, const TQDTexture& Texture,
                                 bool AsFactors, D3DCOLOR Color) = 0;
    virtual void DrawSpriteRectSized(std::int32_t x, std::int32_t y, float W, float H, const RECT& Rect,
                                     const TQDTexture& Texture, bool AsFactors, D3DCOLOR Color) = 0;
    virtual void DrawSpriteRotatedSigned(std::int32_t x, std::int32_t y, float W, float H, const RECT& Rect,
                                         const TQDTexture& Texture, float Angle, std::int32_t cx, std::int32_t cy,
                                         std::int8_t Sign, std::int32_t Unused, bool AsFactors,
                                         D3DCOLOR Color) = 0;
};

// The transitions' draws made with the sprite engine held in *Cell, or without a cell with the
// engine's own (TQDEngine::Sprites); nothing while there is none.
class TSpriteEngineDraws : public TEffectsSprites {
public:
    explicit TSpriteEngineDraws(TQDSpriteEngine* const* Cell = nullptr) : Cell(Cell) {}
    void DrawSpriteSized(std::int32_t x, std::int32_t y, float W, float H, const TQDTexture& Texture,
                         bool AsFactors, D3DCOLOR Color) override;
    void DrawSpriteRectSized(std::int32_t x, std::int32_t y, float W, float H, const RECT& Rect,
                             const TQDTexture& Texture, bool AsFactors, D3DCOLOR Color) override;
    void DrawSpriteRotatedSigned(std::int32_t x, std::int32_t y, float W, float H, const RECT& Rect,
                                 const TQDTexture& Texture, float Angle, std::int32_t cx, std::int32_t cy,
                                 std::int8_t Sign, std::int32_t Unused, bool AsFactors, D3DCOLOR Color) override;

private:
    TQDSpriteEngine* Target() const;
    TQDSpriteEngine* const* Cell;
};

// What the transitions read and write of the program's shared state. The application points
// these at its globals when it creates the one instance; a test points them at its own.
struct TEffectsShared {
    TQDTexture* BackgroundTexture = nullptr;
    TQDTexture* NextBackgroundTexture = nullptr;
    TQDTexture* PreviewTexture = nullptr;
    TQDTexture* LargeOverlayTexture = nullptr;
    const std::uint32_t* NowTicks = nullptr;
    const std::uint8_t* PreviousPage = nullptr;
    const float* ScaleX = nullptr;
    const float* ScaleY = nullptr;
    const std::uint16_t* DesignWidth = nullptr;
    const std::uint16_t* DesignHeight = nullptr;
    // What the transitions draw with; null draws with the engine's sprite engine.
    TEffectsSprites* Sprites = nullptr;
};
extern TEffectsShared EffectsShared;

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
    void DrawPreviewOverlay(BYTE Alpha);
};

// The one instance, created at start-up.
extern TEffects* Effects;
