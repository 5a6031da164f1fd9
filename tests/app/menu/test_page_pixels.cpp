// Every page drawn by the OpenGL device from the shipped demo data, in English and German, as
// the menu frame draws it: its background, its items in the demo font and, on the main and the
// level pages, the level preview in its frame. What the items add to the background shows only
// inside their slots, and every item with a text shows. Each page is saved beside the game in
// the build tree as page_<page>_<language>.png, to look at.
#include "MenuWindowFixture.h"

#include "GLWindow.h"
#include "Pictures.h"
#include "d3d8/d3d8test.h"

#include "u_Effects.h"
#include "u_MenuText.h"
#include "u_surface.h"
#include "u_texture.h"

#include "support/EngineOnDevice.h"
#include "support/TempDir.h"
#include "vcl/Paths.h"
#include "vcl/Streams.h"

#include "cairnfall_config.h"

#include <cstdlib>
#include <memory>

namespace {


// Build makes a page and ends its transition, then Draw renders it once without and once with its
// items. The difference between the two images is what the items drew.
class PagePixels : public MenuWindowTest {
protected:
    void SetUp() override {
        MenuWindowTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the set-up would go on after it.
        if (HasFatalFailure())
            return;
        BackgroundTexture = &background_;
        NextBackgroundTexture = &next_;
        PreviewTexture = &preview_;
        SmallOverlayTexture = &small_;
        LargeOverlayTexture = &large_;
        Effects = &effects_;
        Menu = &menu;
        // The pages take what they show from globals. Level 2 is the current one and lies within
        // both the set's range of 1 to 6 and the unlocked levels up to 3.
        LanguageCount = 2;
        MusicTrackCount = 2;
        MusicChoice = 2;
        MusicVolume = 39;
        SoundOn = StencilAvailable = ShadowsOn = true;
        LevelSetList = vcl::TStringList{"MAIN", "MORE"};
        FirstLevel = 1;
        LastLevel = 6;
        CurrentLevel = 2;
        LevelPictureNumber = 2;
        UnlockedLevel = 3;
        PlayerName = "SPIELER EINS";
        ProductName = "CAIRNFALL";
        DisplayModes = vcl::TStringList{"3208000600", "9908000600"};
        MultiSampleCaps.Fullscreen[1] = MultiSampleCaps.Fullscreen[4] = true;
        MultiSampleCaps.EditLevel = 4;
        // Points and name must go into the same slot, that of the current level, to form one
        // record.
        RecordPoints[static_cast<std::size_t>(RecordSlot(2))] = 180;
        // The escape ends by itself here, since R is no hexadecimal digit.
        RecordNames[static_cast<std::size_t>(RecordSlot(2))] = "J\xDCRGEN";
    }
    void TearDown() override {
        for (TQDTexture* t : {&background_, &next_, &preview_, &small_, &large_})
            t->ReleaseTexture();
        BackgroundTexture = NextBackgroundTexture = PreviewTexture = nullptr;
        SmallOverlayTexture = LargeOverlayTexture = nullptr;
        Effects = nullptr;
        // A running effect or a remembered file name would make a later test keep its background
        // instead of choosing one.
        EffectType = 0;
        BackgroundFileName.clear();
        Menu = nullptr;
        MenuWindowTest::TearDown();
    }

    // The page with its own background, as a click on a larger item would open it.
    void Build(std::uint8_t page, std::uint8_t language) {
        // All of this must be set before BuildPage. EffectType 0 lets a new picture be chosen, and
        // ClickedItemFont 1 prevents the plain page fade when two pages share a picture.
        CurrentPage = page;
        Language = language;
        ChangeBackground = true;
        ClickedItemFont = 1;
        EffectType = 0;
        text_.BuildPage(false);
        // Draw uses BackgroundTexture alone, so the cross-fade a new picture starts has to be over
        // before anything is drawn.
        effects_.FinishTransition();
    }
    // Both calls take the same path except for the items, so the images can be compared pixel by
    // pixel. The result is stored row by row: pixel x, y is at y * W + x.
    std::vector<DWORD> Draw(bool items) {
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0);
        dev_->BeginScene();
        sprites_.BeginDraw();
        // The background fills the window, and the opaque white tint leaves its colours as they
        // are.
        sprites_.DrawSpriteSized(0, 0, float(W), float(H), *BackgroundTexture, false, 0xFFFFFFFF);
        if (items) {
            menu.DrawItemTexts();
            if (CurrentPage == pgMain || CurrentPage == pgLevelAndPlayer)
                menu.DrawPictureSlots();
        }
        sprites_.EndDraw();
        dev_->EndScene();
        return D3D8ReadPixels(dev_, nullptr, 0, 0, W, H);
    }
    void Save(const std::vector<DWORD>& px, const std::string& name) {
        std::vector<std::uint32_t> argb(px.begin(), px.end());
        // The alpha of the pixels read back is overwritten with full opacity, so that the saved
        // image shows its colours and no transparency.
        for (auto& p : argb)
            p |= 0xFF000000u;
        const vcl::Bytes png = mkdata::EncodePng(int(W), int(H), argb, false);
        vcl::WriteHostFile(testing_support::BinDir() + "/" + name, png.data(), png.size());
    }

    TQDTexture background_, next_, preview_, small_, large_;
    TEffects effects_;
    TMenuText text_;
};

// Compares red, green and blue and leaves alpha out. One channel must be off by more than 24: 0x80
// against 0x98 still counts as equal, against 0x99 it does not. Very faint edges are thus ignored.
bool Differs(DWORD a, DWORD b) {
    for (int shift : {16, 8, 0})
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 24)
            return true;
    return false;
}

TEST_F(PagePixels, EveryPageShowsItsItemsOnItsBackground) {
    // The second value is the text to show, 0 for pages without one. The manual's page appears
    // twice, once with its own text and once with the credits.
    const struct {
        std::uint8_t page, info;
    } pages[] = {{pgLanguageChoice, 0}, {pgMain, 0}, {pgSetup, 0}, {pgInformation, 0}, {pgLevelAndPlayer, 0},
                 {pgProgramInfo, pgProgramInfo}, {pgManual, pgManual}, {pgManual, pgCredits}, {pgCredits, pgCredits},
                 {pgHallOfFame, pgHallOfFame}, {pgSetSolved, 0}, {pgQuitQuestion, 0}};
    for (const auto& p : pages)
        for (std::uint8_t language : {lgEnglish, lgGerman}) {
            // The suffix keeps the credits on the manual's page from overwriting the image of the
            // manual itself.
            const std::string name = "page_" + std::to_string(p.page) + (p.info == pgCredits && p.page == pgManual
                                                                                 ? std::string("_credits")
                                                                                 : std::string()) +
                                     "_" + std::to_string(language) + ".png";
            SCOPED_TRACE(name);
            InfoKind = p.info;
            InfoSubPage = 0;
            Build(p.page, language);
            // Draw dereferences the texture pointer and needs a loaded picture, so the test stops
            // here if there is none.
            ASSERT_NE(BackgroundTexture->Texture, nullptr) << "the page has a background";
            const std::vector<DWORD> plain = Draw(false);
            const std::vector<DWORD> page = Draw(true);
            Save(page, name);

            // What the items add shows only where a slot or the preview lies.
            const bool preview = p.page == pgMain || p.page == pgLevelAndPlayer;
            const TPreviewOverlay picture = PreviewPlacement(p.page);
            int stray = 0;
            // Items are numbered from 1 to 25; entry 0 stays unused so that the item number can be
            // the index.
            std::vector<int> ink(26, 0);
            for (UINT y = 0; y < H; ++y)
                for (UINT x = 0; x < W; ++x) {
                    if (!Differs(page[y * W + x], plain[y * W + x]))
                        continue;
                    // The placement is asked for on every page but counts only where a preview is
                    // drawn. A margin of one pixel allows for edges smoothed beyond the rectangle.
                    bool inside = preview && int(x) >= picture.X - 1 && int(x) <= picture.X + picture.Width &&
                                  int(y) >= picture.Y - 1 && int(y) <= picture.Y + picture.Height;
                    // The loop does not stop at the first match: where slots overlap, the pixel
                    // counts for each of them, as it cannot be told which item drew it.
                    for (int i = 1; i <= 25; ++i) {
                        const TLine& l = Item(i);
                        // An item without text claims no area, so anything drawn in its place
                        // counts as stray.
                        if (l.Kind == ikEmpty || l.TextLength == 0)
                            continue;
                        if (int(x) >= l.X - 1 && int(x) <= l.X + l.Width + 1 && int(y) >= l.Y - 1 &&
                            int(y) <= l.Y + l.Height + 1) {
                            inside = true;
                            ++ink[static_cast<std::size_t>(i)];
                        }
                    }
                    stray += inside ? 0 : 1;
                }
            EXPECT_EQ(stray, 0);
            for (int i = 1; i <= 25; ++i) {
                const TLine& l = Item(i);
                // A text of nothing but spaces leaves no mark, so no ink is asked of it.
                if (l.Kind != ikEmpty && l.TextLength > 0 && l.Text.find_first_not_of(' ') != std::string::npos) {
                    EXPECT_GT(ink[static_cast<std::size_t>(i)], 0) << "item " << i << " shows";
                }
            }
        }
}

} // namespace
