// The font metrics reader over any text: a file it accepts gives counts within the font's arrays,
// and measuring and placing every glyph of every size stays inside them.
#include "u_Menu.h"
#include "u_Variables.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vcl::TStringList lines;
    lines.SetText(data, size);
    TFontMetrics m;
    if (!ReadFontMetrics(lines, m))
        return 0;
    if (m.SizeCount < 1 || m.SizeCount > 4 || m.FadeCount < 0 || m.FadeCount > 6 || m.GlyphEnd < 0 || m.GlyphEnd > 60)
        __builtin_trap();

    ResetVariables();
    const std::int32_t width = m.RowHeight % 1024;  // any picture width, 0 included
    FontRowHeight = m.RowHeight;
    FontScaleX = m.SizePercent / 100.0f;
    GlyphSpacingReduction = m.SpacingReduction;
    FontGlyphCount = static_cast<std::uint8_t>(m.GlyphEnd < 58 ? m.GlyphEnd : 58);
    for (int f = 0; f < m.SizeCount; ++f) {
        FontSlots[f] = m.Slots[f];
        FontSpacingAdjust[f] = m.SpacingAdjust[f];
        if (!ComputeFontRowStarts(m.Slots[f], m.GlyphEnd, width, FontRowStarts[f]))
            return 0;
    }
    TMenu menu;
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    for (int f = 0; f < 5; ++f) {
        (void)menu.MeasureText(all, static_cast<std::uint8_t>(f));
        for (int g = 0; g < 256; ++g) {
            const RECT r = menu.GetGlyphRect(static_cast<std::uint8_t>(f), static_cast<std::uint8_t>(g));
            if (r.right < r.left)
                __builtin_trap();
            (void)menu.GetGlyphAdvance(static_cast<std::uint8_t>(f), static_cast<std::uint8_t>(g), 3);
        }
    }
    return 0;
}
