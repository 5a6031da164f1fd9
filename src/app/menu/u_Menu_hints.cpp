// The three hint lines near the bottom edge of the screen: their reset, their layout string,
// the stacking upward from the bottom margin, and their drawing with the hint style's fade.
#include "u_Menu.h"
#include "u_Menu_internal.h"

#include <algorithm>

using menu_detail::Nearest;
using menu_detail::TLayoutToken;

namespace {

constexpr std::size_t kHintFields = 2;  // alignment, font
constexpr int kColumns = 26;
constexpr int kBottomMargin = 5;        // design units above the bottom edge

// Line 3 on the bottom margin, line 2 on it, line 1 on top; an empty line keeps its height.
void StackHintLines() {
    THint& hint = HintLines;
    const std::int32_t bottom = Nearest((DisplaySettings.DesignHeight - kBottomMargin) * double(ScaleY));
    hint.Y[2] = bottom - hint.Height[2];
    hint.Y[1] = hint.Y[2] - hint.Height[1];
    hint.Y[0] = hint.Y[1] - hint.Height[0];
}

} // namespace

void TMenu::ResetHint() {
    const TColorFade* h = menu_detail::Style(HintLines.FadeIndex);
    for (int j = 0; j < kHintLineCount; ++j) {
        HintLines.Texts[j].clear();
        HintLines.Color[j] = h ? h->HighColor & 0xFFFFFF : 0;
        HintLines.Length[j] = 0;
    }
    StackHintLines();
    HintLines.FadeValue = 0.0f;
}

void TMenu::ParseHintLayout(const std::string& S) {
    menu_detail::ForEachLayoutToken(S, kHintFields, [this](const TLayoutToken& token) {
        THint& hint = HintLines;
        const std::size_t j = static_cast<std::size_t>(token.Number(1, kHintLineCount, "hint line number") - 1);
        const char align = token.Field(0);
        const int font = token.Digits(1, 1, "font digit");
        if (font >= kFontSizes)
            token.Fail("font size above 3");

        hint.Font[j] = static_cast<std::uint8_t>(font);
        const std::size_t n = std::min(hint.Texts[j].size(), kMaxDrawnCharacters);
        hint.Length[j] = static_cast<std::uint16_t>(n);
        hint.Width[j] = menu_detail::LayoutWidth(*this, hint.Texts[j], n, hint.Font[j]);
        hint.Height[j] = static_cast<std::uint16_t>(
            std::clamp(Nearest(FontSlots[hint.Font[j]].GlyphHeight * double(FontScaleY)), 0, 65535));

        const std::int64_t w = MenuServices.ScreenWidth();
        const double column = double(w) / kColumns;
        std::int64_t x;
        if (align >= 'A' && align <= 'Z') {
            x = Nearest(column * (align - 'A'));
        } else if (align >= 'a' && align <= 'z') {
            x = w - Nearest(column * (align - 'a')) - hint.Width[j];
        } else {
            // Centred in whole pixels, then moved right by half of what the letter spacing takes
            // off the drawn line, both halves truncated.
            const std::int64_t plain = (w - hint.Width[j]) / 2;
            const std::int64_t t = std::int64_t(n) * hint.LetterSpacing / 2;
            x = Nearest(double(plain) - double(t) * double(ScaleX));
        }
        hint.X[j] = static_cast<std::int32_t>(std::clamp<std::int64_t>(x, 0, INT32_MAX));
    });
    StackHintLines();
}

void TMenu::DrawHintLines() const {
    TQDSpriteEngine* sprites = MenuServices.Sprites();
    const TColorFade* h = menu_detail::Style(HintLines.FadeIndex);
    if (!sprites || !h || !(HintLines.FadeValue > 0.0f))
        return;
    const std::uint32_t alpha = h->UseAlpha ? menu_detail::AlphaOf(HintLines.FadeValue) : 255;
    for (int j = 0; j < kHintLineCount; ++j) {
        if (HintLines.Length[j] == 0)
            continue;
        const D3DCOLOR colour = alpha << 24 | (HintLines.Color[j] & 0xFFFFFF);
        menu_detail::DrawGlyphRun(*this, *sprites, HintLines.Texts[j], HintLines.Length[j], HintLines.X[j],
                                  HintLines.Y[j], HintLines.Font[j], HintLines.LetterSpacing, colour);
    }
}
