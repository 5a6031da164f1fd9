#include "u_Effects.h"

#include "qd_engine.h"
#include "u_Encrypt.h"
#include "u_Variables.h"

#include "vcl/Cp1252.h"
#include "vcl/Numbers.h"
#include "vcl/Paths.h"

#include <algorithm>

std::uint8_t EffectType = 0;
std::uint32_t EffectStartTick = 0;
std::uint32_t EffectDuration = 0;
std::uint32_t ProgressMax = 0;
std::string BackgroundFileName;

TEffectsServices EffectsServices;
TEffects* Effects = nullptr;

namespace {

constexpr const char* kDefaultPicture = "DEFAULT.K7G";
constexpr D3DCOLOR kOpaque = 0xFFFFFFFF;

// The progress ranges of the four kinds (the smear's is the design height).
constexpr std::uint32_t kRotationRange = 900;  // tenths of a degree
constexpr std::uint32_t kFadeRange = 255;

D3DCOLOR White(std::int64_t alpha) {
    return (static_cast<D3DCOLOR>(std::clamp<std::int64_t>(alpha, 0, 255)) << 24) | 0x00FFFFFFu;
}

// Sprite positions are unsigned 16-bit pixels.
std::int32_t Pixel(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, 0xFFFF)); }

// A design size of 0 falls back to the default one, so nothing divides by it.
std::uint16_t DesignWidth() {
    return DisplaySettings.DesignWidth ? DisplaySettings.DesignWidth : TDisplaySettings{}.DesignWidth;
}
std::uint16_t DesignHeight() {
    return DisplaySettings.DesignHeight ? DisplaySettings.DesignHeight : TDisplaySettings{}.DesignHeight;
}
float ScreenWidth() { return Engine ? static_cast<float>(Engine->Width) : 0.0f; }
float ScreenHeight() { return Engine ? static_cast<float>(Engine->Height) : 0.0f; }

// The picture stretched over the whole screen.
void DrawFullScreen(const TQDTexture* t, D3DCOLOR color) {
    if (t)
        EffectsServices.DrawSpriteSized(0, 0, ScreenWidth(), ScreenHeight(), *t, false, color);
}

// The progress of the running transition from its first drawn frame on; a duration of 0 is
// over at once.
std::int64_t Progress() {
    if (EffectDuration == 0)
        return ProgressMax;
    const std::uint32_t elapsed = NowTicks - EffectStartTick;
    return vcl::Round(static_cast<double>(ProgressMax) / static_cast<double>(EffectDuration) *
                      static_cast<double>(elapsed));
}

// The first drawn frame of a transition sets its range and start; true when it goes on to be
// drawn as a later frame (only a zero duration does: it ends in this very frame).
bool FirstFrame(std::uint32_t range) {
    ProgressMax = range;
    EffectStartTick = NowTicks;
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

    TQDTexture* next = NextBackgroundTexture;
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
    TQDTexture* background = BackgroundTexture;
    const TQDTexture* next = NextBackgroundTexture;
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
    const TQDTexture* next = NextBackgroundTexture;
    if (!next)
        return;
    DrawFullScreen(next, kOpaque);
    // The band above the rising picture repeats its top row. The row stays inside the picture
    // even when it is much shorter than the design height.
    const std::int64_t h = next->Height;
    if (h <= 0 || next->Width <= 0)
        return;
    std::int64_t row = h - vcl::Round(static_cast<double>(h) * static_cast<double>(p) / designHeight);
    row = std::clamp<std::int64_t>(row, 1, h);
    const RECT source{0, static_cast<LONG>(row - 1), static_cast<LONG>(next->Width), static_cast<LONG>(row)};
    EffectsServices.DrawSpriteRectSized(0, 0, static_cast<float>(vcl::Round(DesignWidth() * ScaleX)),
                                        static_cast<float>(vcl::Round((designHeight - p) * ScaleY)), source, *next,
                                        false, kOpaque);
}

void TEffects::CornerRotate(std::uint8_t A, bool B, bool C) {
    const TQDTexture* background = BackgroundTexture;
    const TQDTexture* next = NextBackgroundTexture;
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
    if (moving) {
        const RECT source{0, 0, static_cast<LONG>(moving->Width), static_cast<LONG>(moving->Height)};
        EffectsServices.DrawSpriteRotatedSigned(0, 0, ScreenWidth(), ScreenHeight(), source, *moving, angle, cx, cy,
                                                1, 0, false, White(B ? 255 - u : u));
    }
}

void TEffects::CrossFade() {
    const TQDTexture* background = BackgroundTexture;
    const TPreviewOverlay overlay = EffectsServices.PreviewOverlay();
    if (ProgressMax == 0 && !FirstFrame(kFadeRange)) {
        DrawFullScreen(background, kOpaque);
        if (overlay.Shown)
            DrawPreviewOverlay(overlay, 255);
        return;
    }
    const std::int64_t p = Progress();
    if (p >= kFadeRange) {
        FinishTransition();
        return;
    }
    DrawFullScreen(NextBackgroundTexture, kOpaque);
    DrawFullScreen(background, White(255 - p));
    if (overlay.Shown)
        DrawPreviewOverlay(overlay, static_cast<BYTE>(255 - p));
}

void TEffects::FadeCurrent(std::uint8_t A, bool B) {
    const TQDTexture* background = BackgroundTexture;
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

// The preview picture and its frame where the menu draws them, so they fade out with the old
// background. Each picture is drawn from its own rectangle, as the menu does, so the frame does
// not jump when the fade begins.
void TEffects::DrawPreviewOverlay(const TPreviewOverlay& Overlay, BYTE Alpha) {
    for (const TQDTexture* t : {PreviewTexture, LargeOverlayTexture}) {
        if (!t || t->Width <= 1 || t->Height <= 1)
            continue;
        const RECT source{0, 0, static_cast<LONG>(t->Width - 1), static_cast<LONG>(t->Height - 1)};
        EffectsServices.DrawSpriteRectSized(Overlay.X, Overlay.Y, Overlay.Width, Overlay.Height, source, *t, false,
                                            White(Alpha));
    }
}
