// Common set-up of the menu item tests: the shared state at its start values, the menu's
// services bound to recorders (sounds, hint builds, item actions, page builds), a screen 800
// pixels wide at design scale 1, the colour-fade styles the game starts with, and helpers that
// give the bitmap font glyph strips of chosen widths.
#pragma once

#include "AppFixture.h"

#include <functional>
#include <string>
#include <vector>

struct PlayedSound {
    DWORD flags;
    int slot;
    bool operator==(const PlayedSound& o) const { return flags == o.flags && slot == o.slot; }
};

inline std::ostream& operator<<(std::ostream& os, const PlayedSound& s) {
    return os << "{0x" << std::hex << s.flags << std::dec << ", slot " << s.slot << "}";
}

// The styles as the loading sequence sets them before a font may override them.
inline void SetStartingFadeStyles() {
    const TColorFade styles[6] = {
        {0, 255, 140, 250, 850, 1250, 0x00FF00, 0x00FFFF, true},
        {170, 255, 140, 250, 650, 650, 0xCC9900, 0xFFFF00, false},
        {170, 170, 140, 250, 750, 450, 0xAA0000, 0xAA0000, true},
        {240, 240, 50, 255, 750, 450, 0x00FF00, 0x00FF00, true},
        {240, 240, 50, 255, 750, 450, 0x007777, 0x00FFFF, true},
        {240, 240, 50, 255, 750, 450, 0x007777, 0x007777, true},
    };
    for (int i = 0; i < 6; ++i)
        ColorFades[static_cast<std::size_t>(i)] = styles[i];
    HintLines.FadeIndex = 0;
    HintLines.LetterSpacing = -4;
}

// Font size Size gets glyphs of the widths Width(glyph) laid side by side from 0 on one
// picture row, with the given spacing and height; all 58 glyphs are in the metrics.
inline void SetGlyphStrip(int Size, const std::function<int(int)>& Width, int Spacing, int Height, int OriginY = 0) {
    TFontSlot& slot = FontSlots[static_cast<std::size_t>(Size)];
    slot = TFontSlot{};
    for (int g = 0; g < 58; ++g)
        slot.GlyphPos[static_cast<std::size_t>(g + 1)] =
            static_cast<std::uint16_t>(slot.GlyphPos[static_cast<std::size_t>(g)] + Width(g));
    slot.GlyphSpacing = static_cast<std::int16_t>(Spacing);
    slot.GlyphHeight = static_cast<std::int16_t>(Height);
    slot.OriginY = static_cast<std::int16_t>(OriginY);
    FontRowStarts[static_cast<std::size_t>(Size)].fill(65535);
    FontGlyphCount = 58;
}

class MenuTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        MenuServices = TMenuServices{};
        MenuServices.ScreenWidth = [this] { return screenWidth; };
        MenuServices.ElapsedTime = [this] { return elapsed; };
        MenuServices.PlaySound = [this](DWORD flags, int slot) { sounds.push_back({flags, slot}); };
        MenuServices.BuildHint = [this] {
            events.push_back("hint");
            if (onBuildHint)
                onBuildHint();
        };
        MenuServices.HandleItemClick = [this](std::uint8_t item) {
            events.push_back("action " + std::to_string(item));
            if (onAction)
                onAction(item);
        };
        MenuServices.BuildPage = [this](bool resetHints) {
            events.push_back(resetHints ? "page with hints reset" : "page");
            if (onBuildPage)
                onBuildPage(resetHints);
        };
        SoundOn = true;
        ScaleX = ScaleY = 1.0f;
        FontSizePercent = 100;
        FontScaleX = FontScaleY = 1.0f;
        SetStartingFadeStyles();
    }
    void TearDown() override {
        MenuServices = TMenuServices{};
        AppTest::TearDown();
    }

    TLine& Item(int i) { return MenuItems[static_cast<std::size_t>(i)]; }

    TMenu menu;
    std::uint32_t screenWidth = 800;
    float elapsed = 0.0f;
    std::vector<PlayedSound> sounds;
    std::vector<std::string> events;
    std::function<void()> onBuildHint;
    std::function<void(std::uint8_t)> onAction;
    std::function<void(bool)> onBuildPage;
};
