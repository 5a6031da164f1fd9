// The main page drawn by the OpenGL device with the shipped demo font: every item's text shows
// inside the rectangle its slot gives it, in its colour, and nothing shows elsewhere. The page
// is saved as menu_page.png beside the game in the build tree, to look at.
#include "MenuWindowFixture.h"

#include "GLWindow.h"
#include "d3d8/d3d8test.h"
#include "Pictures.h"

#include "u_surface.h"
#include "u_texture.h"

#include "support/EngineOnDevice.h"
#include "support/TempDir.h"
#include "vcl/Paths.h"
#include "vcl/Streams.h"

#include "cairnfall_config.h"

#include <algorithm>
#include <memory>

namespace {


struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int count = 0;
    void Add(int x, int y) {
        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
        ++count;
    }
};

class MenuPixels : public MenuWindowTest {
protected:
    // The main page's items in English, each in a colour of its own.
    void BuildMainPage() {
        menu.ClearItems();
        const char* texts[] = {"",        "START GAME", "LEVEL & PLAYER", "SETUP",          "HOW TO PLAY",
                               "EXIT",    "CREDITS",    "LEVEL 3",        "LEVELSET: DEMO", "VERSION 1.09"};
        for (int i = 1; i <= 9; ++i) {
            Item(i).Text = texts[i];
            Item(i).OffsetX = i <= 8 ? 240 : -6;
            Item(i).LetterSpacing = i <= 6 ? -3 : -4;
        }
        Item(12).Text = "<";
        Item(13).Text = ">";
        menu.LayoutItem("1-11,2-11,3-11,4-11,5-11,6-11,9a20,12B01,13D01,",
                        "1018,2102,3152,4202,5302,6252,9579,12175,13175,",
                        "021-A0104,031-A0102,041-A0111,051-A0100,061-A0111,093-A0000,", "1,2,");
        menu.LayoutItem("7-20,8-20,", "7055,8070,", "073-A0000,083-A0000,011-A0100,121-A0101,131-A0101,");
        for (int i : kItems)
            Item(i).FixedColor = static_cast<std::int32_t>(Colour(i));
    }
    static std::uint32_t Colour(int i) { return 0x101010u * static_cast<std::uint32_t>(i) | 0x800000u; }
    // The colour a fully covered pixel shows over black: the labels' style draws them at alpha 240.
    std::uint32_t Shown(int i) {
        const TColorFade& s = ColorFades[Item(i).FadeIndex];
        const std::uint32_t a = s.UseAlpha ? static_cast<std::uint32_t>(Item(i).FadeValue) : 255;
        std::uint32_t out = 0;
        for (int shift : {16, 8, 0})
            out |= ((Colour(i) >> shift & 0xFF) * a + 127) / 255 << shift;
        return out;
    }

    std::vector<DWORD> Draw() {
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0);
        dev_->BeginScene();
        sprites_.BeginDraw();
        menu.DrawItemTexts();
        sprites_.EndDraw();
        dev_->EndScene();
        return D3D8ReadPixels(dev_, nullptr, 0, 0, W, H);
    }

    static constexpr int kItems[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13};
};

TEST_F(MenuPixels, EachTextShowsWhereItsSlotPutsIt) {
    BuildMainPage();
    const std::vector<DWORD> page = Draw();
    ASSERT_EQ(page.size(), std::size_t(W) * H);
    {
        std::vector<std::uint32_t> argb(page.begin(), page.end());
        for (auto& p : argb)
            p |= 0xFF000000u;
        const vcl::Bytes png = mkdata::EncodePng(int(W), int(H), argb, false);
        vcl::WriteHostFile(testing_support::BinDir() + "/menu_page.png", png.data(), png.size());
    }
    // Nothing lights outside the slots' rectangles (one pixel of filtering allowed).
    int stray = 0;
    for (UINT y = 0; y < H; ++y)
        for (UINT x = 0; x < W; ++x) {
            if ((page[y * W + x] & 0xFFFFFF) == 0)
                continue;
            bool inside = false;
            for (int i : kItems) {
                const TLine& l = Item(i);
                inside = inside || (int(x) >= l.X - 1 && int(x) <= l.X + l.Width + 1 && int(y) >= l.Y - 1 &&
                                    int(y) <= l.Y + l.Height + 1);
            }
            stray += inside ? 0 : 1;
        }
    EXPECT_EQ(stray, 0);

    // Each item alone: its ink spans its slot's rectangle and its brightest pixels are its colour.
    for (int i : kItems) {
        SCOPED_TRACE("item " + std::to_string(i) + " " + Item(i).Text);
        BuildMainPage();
        for (int j : kItems)
            if (j != i)
                Item(j).Kind = 0;
        const std::vector<DWORD> alone = Draw();
        Box ink;
        int full = 0;
        for (UINT y = 0; y < H; ++y)
            for (UINT x = 0; x < W; ++x) {
                const DWORD p = alone[y * W + x] & 0xFFFFFF;
                if (p == 0)
                    continue;
                ink.Add(int(x), int(y));
                const DWORD c = Shown(i);
                if (std::abs(R(p) - R(c)) <= 2 && std::abs(G(p) - G(c)) <= 2 && std::abs(B(p) - B(c)) <= 2)
                    ++full;
            }
        const TLine& l = Item(i);
        ASSERT_GT(ink.count, 0);
        EXPECT_GT(full, 0) << "fully covered pixels show the item's colour";
        EXPECT_GE(ink.left, l.X - 1);
        EXPECT_LE(ink.left, l.X + 8) << "the first glyph starts at the slot's left edge";
        EXPECT_LE(ink.right, l.X + l.Width + 1);
        EXPECT_GE(ink.right, l.X + l.Width - 10) << "the last glyph ends at the slot's right edge";
        EXPECT_GE(ink.top, l.Y - 1);
        EXPECT_LE(ink.bottom, l.Y + l.Height + 1);
        if (Item(i).Text.size() > 1) {
            EXPECT_GE(ink.bottom - ink.top, l.Height / 2) << "capitals fill most of the glyph height";
        }
    }
}

} // namespace
