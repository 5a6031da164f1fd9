// Drawing the menu: the item texts glyph by glyph from the bitmap font in their colours and
// fades, the optional bar behind the hovered item, and the level preview with its frame.
#include "u_Menu.h"
#include "u_Menu_internal.h"

#include "u_GameStates.h"

#include "u_surface.h"
#include "u_texture.h"

#include <algorithm>
#include <cmath>

using menu_detail::Nearest;

namespace {

constexpr std::int32_t kSpriteRange = 65535;  // sprite positions are unsigned 16-bit pixels
constexpr D3DCOLOR kOpaqueWhite = 0xFFFFFFFF;
// Counted back from the picture's right and bottom edges, so the block follows the size of
// whichever font picture is loaded.
constexpr int kBarBlock = 15;                 // the bar's block: 14 x 14 pixels by the corner

bool InSpriteRange(std::int32_t v) { return v >= 0 && v <= kSpriteRange; }

// The mask drops whatever the colour carried in its top byte, so the given alpha replaces it: 128
// with 0xFF102030 gives 0x80102030. Alpha must already be at most 255, since higher bits are
// shifted out.
D3DCOLOR WithAlpha(std::uint32_t alpha, std::uint32_t colour) { return alpha << 24 | (colour & 0xFFFFFF); }

} // namespace

namespace menu_detail {

// The sign of the fade value is ignored and the result is capped to one byte: -40 gives 40, 300
// gives 255. Widening to 64 bits first keeps abs defined for the lowest 32-bit value.
std::uint32_t AlphaOf(float FadeValue) {
    return static_cast<std::uint32_t>(std::min(std::abs(std::int64_t(Nearest(FadeValue))), std::int64_t(255)));
}

void DrawGlyphRun(const TMenu& Menu, TQDSpriteEngine& Sprites, const std::string& Text, std::size_t Count,
                  std::int32_t X, std::int32_t Y, std::uint8_t Font, std::int32_t LetterSpacing, D3DCOLOR Colour) {
    if (!FontTexture || !FontSize(Font) || !InSpriteRange(Y))
        return;
    const bool plain = FontScaleX == 1.0f && FontScaleY == 1.0f;
    // Count limits characters read, not glyphs drawn, so a character without a glyph uses up one
    // of them.
    const std::size_t n = std::min({Count, Text.size(), kMaxDrawnCharacters});
    std::int64_t pen = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t g = Menu.GetGlyphIndex(Text[i]);
        if (g == kNoGlyph || g >= FontGlyphCount)
            continue;
        const std::int64_t x = X + pen;
        // The pen moves on before the range test, so a glyph left out at the screen's edge still
        // takes its space and the following ones keep their places.
        pen += Menu.GetGlyphAdvance(Font, g, LetterSpacing);
        // A pen pulled left of the screen by a negative spacing, or pushed past the sprite
        // range, would be drawn at the range's end instead of where it belongs.
        if (x < 0 || x > kSpriteRange)
            continue;
        const RECT r = Menu.GetGlyphRect(Font, g);
        if (plain)
            Sprites.DrawSpriteRect(static_cast<std::int32_t>(x), Y, r, *FontTexture, Colour);
        else
            Sprites.DrawSpriteRotated(static_cast<std::int32_t>(x), Y, FontScaleX, FontScaleY, r, *FontTexture, 0.0f,
                                      0, 0, true, Colour);
    }
}

} // namespace menu_detail

void TMenu::DrawItemTexts() const {
    TQDSpriteEngine* sprites = MenuServices.Sprites();
    if (!sprites)
        return;
    const int count = menu_detail::SlotsInUse();
    // Slot 0 is not drawn; item numbers start at 1.
    for (int i = 1; i <= count; ++i) {
        const TLine& line = MenuItems[static_cast<std::size_t>(i)];
        const TColorFade* s = menu_detail::Style(line.FadeIndex);
        if (line.Kind == ikEmpty || !s)
            continue;
        // A FixedColor of -1 means there is none, and the colour then comes from the item's fade.
        const std::uint32_t c = line.FixedColor != -1 ? static_cast<std::uint32_t>(line.FixedColor)
                                                      : ComputeItemColor(static_cast<std::uint8_t>(i));
        const std::uint32_t alpha = s->UseAlpha ? menu_detail::AlphaOf(line.FadeValue) : 255;
        // A negative length becomes 0 here; cast directly to an unsigned size it would turn into a
        // huge count.
        const std::size_t length = static_cast<std::size_t>(std::max(line.TextLength, 0));
        menu_detail::DrawGlyphRun(*this, *sprites, line.Text, length, line.X, line.Y, line.Font, line.LetterSpacing,
                                  WithAlpha(alpha, c));
    }
}

void TMenu::DrawHoverBar() const {
    TQDSpriteEngine* sprites = MenuServices.Sprites();
    const TLine* line = menu_detail::Slot(HoveredItem);
    // A BarY of 0 or less marks an item without a bar.
    if (!sprites || !line || line->BarY <= 0 || !FontTexture)
        return;
    const std::int32_t w = FontTexture->Width, h = FontTexture->Height;
    const RECT block{w - kBarBlock, h - kBarBlock, w - 1, h - 1};
    // Width and Height go in the same places where DrawGlyphRun passes the font scale, so they are
    // factors that stretch the block, not sizes in pixels.
    sprites->DrawSpriteRotated(line->BarX, line->BarY, float(line->Width), float(line->Height), block, *FontTexture,
                               0.0f, 0, 0, false, WithAlpha(line->BarAlpha, line->BarColor));
}

void TMenu::DrawPictureSlots() const {
    TQDSpriteEngine* sprites = MenuServices.Sprites();
    if (!sprites)
        return;
    const TPreviewOverlay place = PreviewPlacement(CurrentPage);
    const TQDTexture* frame = CurrentPage == pgMain ? SmallOverlayTexture : LargeOverlayTexture;
    // The order matters: the frame is drawn second and lies over the preview. Both share one
    // placement, and either may be absent without affecting the other.
    for (const TQDTexture* picture : {static_cast<const TQDTexture*>(PreviewTexture), frame}) {
        if (!picture)
            continue;
        const RECT all{0, 0, picture->Width - 1, picture->Height - 1};
        sprites->DrawSpriteRectSized(place.X, place.Y, place.Width, place.Height, all, *picture, false, kOpaqueWhite);
    }
}
