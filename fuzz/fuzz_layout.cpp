// The layout-string parsers over any string: a string is applied or refused with ELayoutError,
// never indexing past the slots, the styles, the font sizes or the hint lines, and what it
// leaves in the slots keeps the hover, the clicks and the drawing inside their tables too.
#include "u_Menu.h"
#include "u_Variables.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    ResetVariables();
    MenuServices = TMenuServices{};
    MenuServices.ScreenWidth = [] { return std::uint32_t{800}; };
    MenuServices.ElapsedTime = [] { return 0.02f; };
    FontGlyphCount = 58;
    FontScaleX = FontScaleY = 1.0f;
    for (auto& slot : FontSlots) {
        for (int g = 0; g <= 60; ++g)
            slot.GlyphPos[static_cast<std::size_t>(g)] = static_cast<std::uint16_t>(12 * g);
        slot.GlyphSpacing = 2;
        slot.GlyphHeight = 20;
    }
    for (auto& rows : FontRowStarts)
        rows.fill(65535);
    for (auto& item : MenuItems)
        item.Text = "ITEM \xC4";
    HintLines.Texts = {"ONE", "TWO", "THREE"};

    TMenu menu;
    const std::string s(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        switch (data[0] % 5) {
        case 0: menu.ParsePlacement(s); break;
        case 1: menu.ParseRows(s); break;
        case 2: menu.ParseBehavior(s); break;
        case 3: menu.ParseWrapList(s); break;
        default: menu.ParseHintLayout(s); break;
        }
    } catch (const ELayoutError&) {
    }
    for (int i = 1; i <= 25; ++i) {
        const TLine& l = MenuItems[static_cast<std::size_t>(i)];
        if (l.Font > 3 || l.FadeIndex > 5 || l.TextLength > 255 || l.X < 0)
            __builtin_trap();
    }
    for (std::uint8_t f : HintLines.Font)
        if (f > 3)
            __builtin_trap();
    ItemCount = 25;
    MouseState.X = data[0];
    MouseState.Y = data[0];
    MouseState.LeftClicked = true;
    menu.UpdateHover();
    menu.HandleClicks();
    for (int i = 0; i < 27; ++i)
        (void)menu.ComputeItemColor(static_cast<std::uint8_t>(i));
    return 0;
}
