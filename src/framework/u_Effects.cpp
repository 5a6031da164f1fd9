#include "u_Effects.h"

#include "qd_engine.h"
#include "u_Encrypt.h"

#include "vcl/Cp1252.h"
#include "vcl/Numbers.h"
#include "vcl/Paths.h"

#include <algorithm>

std::uint8_t EffectType = 0;
std::uint32_t EffectStartTick = 0;
std::uint32_t EffectDuration = 0;
std::uint32_t ProgressMax = 0;
std::string BackgroundFileName;

TEffectsShared EffectsShared;
TEffects* Effects = nullptr;

namespace {

constexpr const char* kDefaultPicture = "DEFAULT.K7G";
constexpr D3DCOLOR kOpaque = 0xFFFFFFFF;

// The progress ranges of the four kinds (the smear's is the design height).
constexpr std::uint32_t kRotationRange = 900;  // tenths of a degree
constexpr std::uint32_t kFadeRange = 255;
constexpr std::uint16_t kDefaultDesignWidth = 800;
constexpr std::uint16_t kDefaultDesignHeight = 600;

D3DCOLOR White(std::int64_t alpha) {
    return (static_cast<D3DCOLOR>(std::clamp<std::int64_t>(alpha, 0, 255)) << 24) | 0x00FFFFFFu;
}

// Sprite positions are unsigned 16-bit pixels.
std::int32_t Pixel(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, 0xFFFF)); }

std::uint32_t NowTick() { return EffectsShared.NowTicks ? *EffectsShared.NowTicks : 0; }
float ScaleX() { return EffectsShared.ScaleX ? *EffectsShared.ScaleX : 1.0f; }
float ScaleY() { return EffectsShared.ScaleY ? *EffectsShared.ScaleY : 1.0f; }
// A design size of 0 falls back to the default, so nothing divides by it.
std::uint16_t DesignWidth() {
    return EffectsShared.DesignWidth && *EffectsShared.DesignWidth ? *EffectsShared.DesignWidth : kDefaultDesignWidth;
}
std::uint16_t DesignHeight() {
    return EffectsShared.DesignHeight && *EffectsShared.DesignHeight ? *EffectsShared.DesignHeight
                                                                     : kDefaultDesignHeight;
}
float ScreenWidth() { return Engine ? static_cast<float>(Engine->Width) : 0.0f; }
float ScreenHeight() { return Engine ? static_cast<float>(Engine->Height) : 0.0f; }

TEffectsSprites* Sprites() {
    static TSpriteEngineDraws engineSprites;
    return EffectsShared.Sprites ? EffectsShared.Sprites : &engineSprites;
}

// The picture stretched over the whole screen.
void DrawFullScreen(const TQDTexture* t, D3DCOLOR color) {
    if (t && Sprites())
        Sprites()->DrawSpriteSized(0, 0, ScreenWidth(), ScreenHeight(), *t, false, color);
}

// The progress of the running transition from its first drawn frame on; a duration of 0 is
// over at once.
std::int64_t Progress() {
    if (EffectDuration == 0)
        return ProgressMax;
    const std::uint32_t elapsed = NowTick() - EffectStartTick;
    return vcl::Round(static_cast<double>(ProgressMax) / static_cast<double>(EffectDuration) *
                      static_cast<double>(elapsed));
}

// The first drawn frame of a transition sets its range and start; true when it goes on to be
// drawn as a later frame (only a zero duration does: it ends in this very frame).
bool FirstFrame(std::uint32_t range) {
    ProgressMax = range;
    EffectStartTick = NowTick();
    return EffectDuration == 0;
}

} // namespace

TEffects::TEffects() = default;

void TEffects::StartTransition(const std::string& FileName, std::uint8_t Kind, std::uint32_t Duration,
                               std::uint8_t Sound, bool Force) {
    TransitionSound = Sound;
    if (Kind == 4) {
        EffectType = 4;
        EffectDuration = Duration;
        ProgressMax = 0;
        return;
    }
    if (!Force && vcl::UpperCaseAscii(FileName) == vcl::UpperCaseAscii(BackgroundFileName))
        return;

    TQDTexture* next = EffectsShared.NextBackgroundTexture;
    if (vcl::FileExists("GRAPHICS\\" + FileName)) {
        if (next)
            LoadTexture("GRAPHICS\\" + FileName, 0, 1, *next, 1, FileCipherKey, false, true);
        BackgroundFileName = FileName;
    } else {
        if (vcl::UpperCaseAscii(BackgroundFileName) == kDefaultPicture)
            return;
        if (next)
            LoadTexture(std::string("GRAPHICS\\") + kDefaultPicture, 0, 1, *next, 1, FileCipherKey, false, true);
        BackgroundFileName = kDefaultPicture;
    }

    if (Kind != 0) {
        EffectType = Kind;
        EffectDuration = Duration;
        ProgressMax = 0;
    } else {
        EffectType = 255;
        FinishTransition();
    }
}

void TEffects::DrawTransition(std::uint8_t A, bool B, bool C) {
    switch (EffectType) {
    case 1: SmearWipe(); break;
    case 2: CornerRotate(A, B, C); break;
    case 3: CrossFade(); break;
    case 4: FadeCurrent(A, B); break;
    default: break;
    }
}

void TEffects::FinishTransition() {
    TQDTexture* background = EffectsShared.BackgroundTexture;
    const TQDTexture* next = EffectsShared.NextBackgroundTexture;
    if (EffectType != 0 && background && next && background != next) {
        const D3DFORMAT format = background->Format;  // the format is not taken over
        *background = *next;                           // shares the texture, counted
        background->Format = format;
    }
    EffectType = 0;
}

void TEffects::SmearWipe() {
    const std::uint16_t designHeight = DesignHeight();
    if (ProgressMax == 0 && !FirstFrame(designHeight))
        return;
    const std::int64_t p = Progress();
    if (p >= ProgressMax) {
        FinishTransition();
        return;
    }
    const TQDTexture* next = EffectsShared.NextBackgroundTexture;
    if (!next)
        return;
    DrawFullScreen(next, kOpaque);
    // The band above the rising picture repeats its top row. The row stays inside the picture
    // even when it is much shorter than the design height.
    const std::int64_t h = next->Height;
    if (h <= 0 || next->Width <= 0 || !Sprites())
        return;
    std::int64_t row = h - vcl::Round(static_cast<double>(h) * static_cast<double>(p) / designHeight);
    row = std::clamp<std::int64_t>(row, 1, h);
    const RECT source{0, static_cast<LONG>(row - 1), static_cast<LONG>(next->Width), static_cast<LONG>(row)};
    Sprites()->DrawSpriteRectSized(0, 0, static_cast<float>(vcl::Round(DesignWidth() * ScaleX())),
                                   static_cast<float>(vcl::Round((designHeight - p) * ScaleY())), source, *next,
                                   false, kOpaque);
}

void TEffects::CornerRotate(std::uint8_t A, bool B, bool C) {
    const TQDTexture* background = EffectsShared.BackgroundTexture;
    const TQDTexture* next = EffectsShared.NextBackgroundTexture;
    if (ProgressMax == 0 && !FirstFrame(kRotationRange)) {
        DrawFullScreen(background, kOpaque);
        return;
    }
    const std::int64_t p = Progress();
    if (p >= kRotationRange) {
        FinishTransition();
        return;
    }
    std::int64_t u;
    if (C)
        u = std::min<std::int64_t>(vcl::Round(static_cast<double>(p) * 0.28333333), 255);
    else
        u = B ? 0 : 255;

    const DWORD w = Engine ? Engine->Width : 0, h = Engine ? Engine->Height : 0;
    std::int32_t cx = 0, cy = 0;
    switch (A) {
    case 0: break;
    case 1: cy = Pixel(h); break;
    case 2: cx = Pixel(w); break;
    default: cx = Pixel(w); cy = Pixel(h); break;
    }
    const TQDTexture* still = B ? next : background;
    const TQDTexture* moving = B ? background : next;
    const float angle = static_cast<float>(B ? p / 10 : 90 - p / 10);
    DrawFullScreen(still, kOpaque);
    if (moving && Sprites()) {
        const RECT source{0, 0, static_cast<LONG>(moving->Width), static_cast<LONG>(moving->Height)};
        Sprites()->DrawSpriteRotatedSigned(0, 0, ScreenWidth(), ScreenHeight(), source, *moving, angle, cx, cy, 1,
                                           0, false, White(B ? 255 - u : u));
    }
}

void TEffects::CrossFade() {
    const TQDTexture* background = EffectsShared.BackgroundTexture;
    const bool preview = EffectsShared.PreviousPage && *EffectsShared.PreviousPage == 4;
    if (ProgressMax == 0 && !FirstFrame(kFadeRange)) {
        DrawFullScreen(background, kOpaque);
        if (preview)
            DrawPreviewOverlay(255);
        return;
    }
    const std::int64_t p = Progress();
    if (p >= kFadeRange) {
        FinishTransition();
        return;
    }
    DrawFullScreen(EffectsShared.NextBackgroundTexture, kOpaque);
    DrawFullScreen(background, White(255 - p));
    if (preview)
        DrawPreviewOverlay(static_cast<BYTE>(255 - p));
}

void TEffects::FadeCurrent(std::uint8_t A, bool B) {
    const TQDTexture* background = EffectsShared.BackgroundTexture;
    if (ProgressMax == 0 && !FirstFrame(kFadeRange)) {
        if (B)
            DrawFullScreen(background, kOpaque);
        return;
    }
    const std::int64_t p = Progress();
    if (p >= kFadeRange || p > A) {
        EffectType = 0;  // the picture stays: nothing is swapped
        if (!B)
            DrawFullScreen(background, White(std::min<std::int64_t>(p, 255)));
        return;
    }
    DrawFullScreen(background, White(B ? 255 - p : p));
}

// The level-and-player page's preview picture and its frame, where the menu draws them, so they
// fade out with the old background. Each picture is drawn from its own rectangle, as the menu
// does, so the frame does not jump when the fade begins.
void TEffects::DrawPreviewOverlay(BYTE Alpha) {
    if (!Sprites())
        return;
    const std::int32_t x = Pixel(vcl::Round(250 * ScaleX())), y = Pixel(vcl::Round(104 * ScaleY()));
    const float w = static_cast<float>(vcl::Round(300 * ScaleX())), h = static_cast<float>(vcl::Round(225 * ScaleY()));
    for (const TQDTexture* t : {EffectsShared.PreviewTexture, EffectsShared.LargeOverlayTexture}) {
        if (!t || t->Width <= 1 || t->Height <= 1)
            continue;
        const RECT source{0, 0, static_cast<LONG>(t->Width - 1), static_cast<LONG>(t->Height - 1)};
        Sprites()->DrawSpriteRectSized(x, y, w, h, source, *t, false, White(Alpha));
    }
}

TQDSpriteEngine* TSpriteEngineDraws::Target() const {
    if (Cell)
        return *Cell;
    return Engine ? Engine->Sprites : nullptr;
}

void TSpriteEngineDraws::DrawSpriteSized(std::int32_t x, std::int32_t y, float W, float H, const TQDTexture& Texture,
                                         bool AsFactors, D3DCOLOR Color) {
    if (TQDSpriteEngine* s = Target())
        s->DrawSpriteSized(x, y, W, H, Texture, AsFactors, Color);
}

void TSpriteEngineDraws::DrawSpriteRectSized(std::int32_t x, std::int32_t y, float W, float H, const RECT& Rect,
                                             const TQDTexture& Texture, bool AsFactors, D3DCOLOR Color) {
    if (TQDSpriteEngine* s = Target())
        s->DrawSpriteRectSized(x, y, W, H, Rect, Texture, AsFactors, Color);
}

void TSpriteEngineDraws::DrawSpriteRotatedSigned(std::int32_t x, std::int32_t y, float W, float H, const RECT& Rect,
                                                 const TQDTexture& Texture, float Angle, std::int32_t cx,
                                                 std::int32_t cy, std::int8_t Sign, std::int32_t Unused,
                                                 bool AsFactors, D3DCOLOR Color) {
    if (TQDSpriteEngine* s = Target())
        s->DrawSpriteRotatedSigned(x, y, W, H, Rect, Texture, Angle, cx, cy, Sign, Unused, AsFactors, Color);
}
