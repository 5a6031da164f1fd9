// The heads-up display drawn by the OpenGL device with the shipped demo data: a tutorial round
// with its texts, key help, countdown and coach message, a failed round's panel, and a big hint
// with and without its picture, in English and German, over a plain background. Each picture is
// saved beside the game in the build tree (hud_*.png), to look at. The pixels are checked against
// what the panel picture, the layout file and the slots say.
#include "GLWindow.h"
#include "Pictures.h"

#include "u_MainGame.h"
#include "u_MainGame_hud.h"
#include "u_MainGame_round.h"
#include "u_MainGame_tutorial.h"
#include "u_Menu.h"

#include "u_Encrypt.h"
#include "u_surface.h"
#include "u_texture.h"

#include "d3d8/d3d8test.h"
#include "support/EngineOnDevice.h"
#include "support/TempDir.h"
#include "vcl/Paths.h"
#include "vcl/Streams.h"

#include "cairnfall_config.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// At this size the scale is 1, so layout and slot coordinates serve directly as pixel positions in
// the checks.
constexpr UINT W = 800, H = 600;

// Owns the window, the device and the textures, while the game reaches them through globals and
// service callbacks. SetUp points those at this fixture and TearDown takes them away again,
// because GoogleTest makes a new fixture for each test.
class HudPixels : public ::testing::Test {
protected:
    void SetUp() override {
        ResetVariables();
        // The order matters: the device is made for the window, and the engine is built on the
        // device. An ASSERT that fails here leaves SetUp early, but GoogleTest still calls
        // TearDown.
        window_ = std::make_unique<TestWindow>(W, H);
        ASSERT_TRUE(window_->Ok()) << "no SDL video (run under xvfb-run)";
        ASSERT_TRUE(CreateWindowDevice(*window_, W, H, &d3d_, &dev_));
        engine_ = std::make_unique<EngineOnDevice>(dev_, W, H);
        engine_->engine().Sprites = new TQDSpriteEngine;  // the engine's own, freed with it
        engine_->engine().Sprites->Init(dev_);
        sprites_ = engine_->engine().Sprites;
        MenuServices.Sprites = [this] { return sprites_; };
        MenuServices.ScreenWidth = [] { return W; };
        AppServices.LayoutItem = [this](const std::string& p, const std::string& r, const std::string& b) {
            menu_.LayoutItem(p, r, b);
        };
        PlayServices.DrawItemTexts = [this] { menu_.DrawItemTexts(); };
        MainGameServices.ApplyTutorialStep = StartTutorialAt;
        // The texture and layout names below are relative to this folder, and the cipher and its
        // key must be in place before the first file that needs them is read.
        vcl::SetWorkingFolder(testing_support::BinDir() + "/DATAS");
        Cipher = &cipher_;
        FileCipherKey = SettingsCipherKey = CAIRNFALL_CIPHER_KEY;
        ScaleX = ScaleY = 1.0f;
        LanguageCount = 2;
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
        FontTexture = &font_;
        FontCount = 1;
        ASSERT_TRUE(menu_.LoadFont(0));
        ASSERT_EQ(LoadTexture("TEXTURES\\PRAX.K7P", 0, 1, PanelTexture, TEncrypt::kDecipher, FileCipherKey, false, true),
                  D3D_OK);
        ASSERT_EQ(LoadTexture("TEXTURES\\SKYPICS\\DEFAULT.K7P", 0, 1, sky_, TEncrypt::kDecipher, FileCipherKey, false,
                              true),
                  D3D_OK);
        TMainGame::LoadPanelLayout("TEXTURES\\PRAX.CFG");
        LevelSetList = vcl::TStringList{"MAIN"};
        CurrentLevelSet = 0;
    }
    void TearDown() override {
        // The textures go while their device still exists, then the engine, then the device and
        // last the Direct3D object.
        ForgetBigHint();
        PanelTexture.ReleaseTexture();
        sky_.ReleaseTexture();
        font_.ReleaseTexture();
        FontTexture = nullptr;
        // Not deleted here: the sprite engine belongs to the engine and is freed with it on the
        // next line.
        sprites_ = nullptr;
        engine_.reset();
        // Still null when SetUp stopped before the device was made.
        if (dev_)
            dev_->Release();
        if (d3d_)
            d3d_->Release();
        // The callbacks from SetUp hold a pointer to this fixture; left in place they would be
        // called on a destroyed object. Cipher and FontTexture are cleared for the same reason,
        // since they point at its members.
        MenuServices = TMenuServices{};
        PlayServices = TPlayServices{};
        MainGameServices = TMainGameServices{};
        TutorialActive = TutorialPresent = false;
        PanelFade = 0.0f;
        PanelLayout = TPanelLayout{};
        ResetVariables();
        Cipher = nullptr;
    }

    void LoadLevel(int level, std::uint8_t language) {
        // Set before the load, because the level reader takes the language as part of its context.
        Language = language;
        CurrentLevel = static_cast<std::int16_t>(level);
        ASSERT_TRUE(TMainGame::LoadLevel(1));
        // Set after the load, because loading stores the file's own preview count in this global.
        PreviewCount = 3;
        RecordPoints[static_cast<std::size_t>(RecordSlot(level))] = 0;
    }

    // Background, then the panel and the item texts (or the big hint) as the play frame draws
    // them; the read-back pixels.
    std::vector<DWORD> Draw(bool hud, bool bigHint = false) {
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0);
        dev_->BeginScene();
        sprites_->BeginDraw();
        // The same sky picture is stretched over the window with and without the display, so a
        // pixel that differs between two calls was changed by the display.
        const RECT all{0, 0, sky_.Width, sky_.Height};
        sprites_->DrawSpriteRectSized(0, 0, float(W), float(H), all, sky_, false, 0xFFFFFFFF);
        if (hud && bigHint) {
            TMainGame::DrawBigHint();
        } else if (hud) {
            // The panel comes first, so that the coach's lines in slots 7 to 9 lie on top of it.
            TMainGame::DrawMessagePanel();
            PlayServices.DrawItemTexts();
        }
        sprites_->EndDraw();
        dev_->EndScene();
        return D3D8ReadPixels(dev_, nullptr, 0, 0, W, H);
    }

    static void Save(const std::vector<DWORD>& pixels, const std::string& name) {
        // Works on a copy with the alpha forced to 255: the saved picture is opaque whatever alpha
        // was read back, and the pixels being compared stay as they were.
        std::vector<std::uint32_t> argb(pixels.begin(), pixels.end());
        for (auto& p : argb)
            p |= 0xFF000000u;
        const vcl::Bytes png = mkdata::EncodePng(int(W), int(H), argb, false);
        vcl::WriteHostFile(testing_support::BinDir() + "/" + name, png.data(), png.size());
    }

    // Pixels lie row after row: (262, 440) is element 440 x 800 + 262 = 352262. There is no range
    // check, so x and y must lie inside the window.
    static DWORD At(const std::vector<DWORD>& p, int x, int y) { return p[static_cast<std::size_t>(y) * W + x]; }

    // The colour of a picture's texel with alpha a over a background pixel.
    static void ExpectBlend(DWORD shown, DWORD background, int r, int g, int b, int a, const char* what) {
        // Ordinary alpha blending: a panel red of 22 at alpha 200 over a background red of 100
        // gives (22 x 200 + 100 x 55) / 255 = 38.8. The tolerance of 3 leaves room for rounding on
        // the device.
        auto mix = [a](int over, int under) { return (over * a + under * (255 - a)) / 255.0; };
        EXPECT_NEAR(R(shown), mix(r, R(background)), 3) << what;
        EXPECT_NEAR(G(shown), mix(g, G(background)), 3) << what;
        EXPECT_NEAR(B(shown), mix(b, B(background)), 3) << what;
    }

    // Pixels that changed against the background lie inside one of these rectangles.
    static int StrayPixels(const std::vector<DWORD>& shown, const std::vector<DWORD>& background,
                           const std::vector<RECT>& allowed) {
        int stray = 0;
        for (UINT y = 0; y < H; ++y)
            for (UINT x = 0; x < W; ++x) {
                if (At(shown, int(x), int(y)) == At(background, int(x), int(y)))
                    continue;
                bool inside = false;
                // Each rectangle is widened by one pixel on every side, so a picture allowed from
                // 250 to 550 may touch columns 249 to 551.
                for (const RECT& r : allowed)
                    inside = inside || (LONG(x) >= r.left - 1 && LONG(x) <= r.right + 1 && LONG(y) >= r.top - 1 &&
                                        LONG(y) <= r.bottom + 1);
                stray += inside ? 0 : 1;
            }
        return stray;
    }

    static RECT SlotRect(int i) {
        const TLine& l = MenuItems[static_cast<std::size_t>(i)];
        return RECT{l.X, l.Y, l.X + l.Width, l.Y + l.Height};
    }
    // The layout gives the corner and the rectangle in the panel picture gives the size. Rectangle
    // 0 is the one drawn while the round is neither solved nor failed.
    static RECT PanelRect() {
        const TPanelRect& r = PanelLayout.PanelRects[0];
        return RECT{PanelLayout.PanelX, PanelLayout.PanelY, PanelLayout.PanelX + r.Right - r.Left,
                    PanelLayout.PanelY + r.Bottom - r.Top};
    }

    // Not reset in TearDown: the window goes with the fixture itself, after the device made for it
    // has been released.
    std::unique_ptr<TestWindow> window_;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* dev_ = nullptr;
    std::unique_ptr<EngineOnDevice> engine_;
    TQDSpriteEngine* sprites_ = nullptr;
    TMenu menu_;
    TEncrypt cipher_;
    TQDTexture font_, sky_;
};

TEST_F(HudPixels, ATutorialRoundWithItsTextsKeyHelpCountdownAndCoach) {
    for (std::uint8_t lang : {lgEnglish, lgGerman}) {
        SCOPED_TRACE(int(lang));
        LoadLevel(-2, lang);
        ASSERT_TRUE(TutorialActive);
        TutorialStep = 2;
        TMainGame::ApplyTutorialStep(2);
        // The request is set before UpdateHudTexts, which builds the coach message from it; the
        // line count checked below depends on that.
        CoachMessageRequest = kBuildMessage;
        TMainGame::UpdateHudTexts(1);
        ASSERT_EQ(CoachMessage.LineCount, 3);
        PlacedCount = 2;
        TowerHeight = 2.0f;
        StonePoints = 20;
        StableTime = 2.0f;
        // A second update brings the new tower values into the texts before anything is drawn.
        TMainGame::UpdateHudTexts(0);
        // At full fade the panel adds no transparency of its own, so the alpha of 200 in the
        // picture alone decides the blend checked below.
        PanelFade = 255.0f;
        MessageUntil = NowTicks + 1000;

        const std::vector<DWORD> background = Draw(false);
        const std::vector<DWORD> shown = Draw(true);
        Save(shown, lang == lgGerman ? "hud_round_de.png" : "hud_round_en.png");

        // The panel's fill (alpha 200 in its picture) over the background, in its middle above
        // the first line; the coach's red cap, opaque, in pose 0 at the panel's left.
        const int px = PanelLayout.PanelX + 220, py = PanelLayout.PanelY + 8;
        ExpectBlend(At(shown, px, py), At(background, px, py), 22, 32, 64, 200, "panel fill");
        const int cx = PanelLayout.FigureX[0] + 30, cy = PanelLayout.FigureY[0] + 10;
        ExpectBlend(At(shown, cx, cy), At(background, cx, cy), 200, 40, 40, 255, "the coach's cap");
        // Every ink inside the panel or a text's slot.
        std::vector<RECT> allowed{PanelRect()};
        for (int i = 1; i <= 12; ++i)
            if (!MenuItems[static_cast<std::size_t>(i)].Text.empty())
                allowed.push_back(SlotRect(i));
        EXPECT_EQ(StrayPixels(shown, background, allowed), 0);
        // Each text shows in its slot.
        for (int i = 1; i <= 12; ++i) {
            const TLine& l = MenuItems[static_cast<std::size_t>(i)];
            // Slots 7 to 9 lie on the panel, whose fill already changes the pixels there, so
            // counting changed pixels would say nothing about their texts.
            if (l.Text.empty() || i == 7 || i == 8 || i == 9)
                continue;
            int ink = 0;
            for (int y = l.Y; y < l.Y + l.Height; ++y)
                for (int x = l.X; x < l.X + l.Width; ++x)
                    ink += At(shown, x, y) != At(background, x, y);
            // More than ten changed pixels for each character, so a text of six characters needs
            // at least 61. A slot with just a stray dot in it does not pass.
            EXPECT_GT(ink, 10 * static_cast<int>(l.Text.size())) << l.Text;
        }
    }
}

TEST_F(HudPixels, AFailedRoundShowsTheRedPanelWithItsMessage) {
    for (std::uint8_t lang : {lgEnglish, lgGerman}) {
        SCOPED_TRACE(int(lang));
        LoadLevel(1, lang);
        ASSERT_FALSE(TutorialActive);
        TMainGame::UpdateHudTexts(1);
        PlacedCount = 3;
        TowerHeight = 1.6f;
        StonePoints = 35;
        // The failure is set before the message is requested and built, so that the two lines are
        // those of a failed round. A nonzero FailedStone also selects panel rectangle 2.
        FailedStone = kWholeTower;
        FailCause = 0;
        CoachMessageRequest = kBuildMessage;
        TMainGame::UpdateHudTexts(0);
        ASSERT_EQ(CoachMessage.LineCount, 2);
        // No MessageUntil is needed here: a failed round holds the panel up by itself.
        PanelFade = 255.0f;
        const std::vector<DWORD> background = Draw(false);
        const std::vector<DWORD> shown = Draw(true);
        Save(shown, lang == lgGerman ? "hud_failed_de.png" : "hud_failed_en.png");
        const int px = PanelLayout.PanelX + 220, py = PanelLayout.PanelY + 8;
        ExpectBlend(At(shown, px, py), At(background, px, py), 74, 18, 16, 200, "the failed panel's fill");
        // Put back so that the next language starts without a failed stone.
        FailedStone = 0;
    }
}

TEST_F(HudPixels, ABigHintWithItsPictureAndOneWithoutItsPicture) {
    for (std::uint8_t lang : {lgEnglish, lgGerman}) {
        for (int hint : {1, 2, 3}) {
            SCOPED_TRACE(std::to_string(int(lang)) + " hint " + std::to_string(hint));
            LoadLevel(-5, lang);
            // Drops the hint of the pass before. The number is set after LoadLevel, because
            // loading a level stores the file's own hint number.
            ForgetBigHint();
            BigHintNumber = static_cast<std::int8_t>(hint);
            TMainGame::LoadBigHint();
            // The number must still stand after loading, also for hint 3, which has no picture and
            // shows its text alone.
            ASSERT_EQ(BigHintNumber, hint);
            const std::vector<DWORD> background = Draw(false);
            const std::vector<DWORD> shown = Draw(true, true);
            Save(shown, "hud_bighint" + std::to_string(hint) + (lang == lgGerman ? "_de.png" : "_en.png"));
            std::vector<RECT> allowed;
            for (int i = 1; i <= 4; ++i)
                allowed.push_back(SlotRect(i));
            if (hint != 3) {
                // The picture covers 250..550 x 100..450; its text plate near the left edge.
                allowed.push_back(RECT{250, 100, 550, 450});
                ExpectBlend(At(shown, 262, 440), At(background, 262, 440), 18, 22, 34, 255, "text plate");
            }
            EXPECT_EQ(StrayPixels(shown, background, allowed), 0);
            // Ten pixels left of the picture's edge at 250 the background must be unchanged, with
            // or without a picture.
            EXPECT_EQ(At(shown, 240, 300), At(background, 240, 300));
            if (hint == 3) {
                EXPECT_EQ(At(shown, 262, 440), At(background, 262, 440));  // the text alone
            }
        }
    }
}

} // namespace
