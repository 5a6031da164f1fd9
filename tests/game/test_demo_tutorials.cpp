// Every tutorial of the demo set played from its big hint to its solved round on the real
// physics, the way its script asks: each step's condition met by what a player does (RETURN,
// the mouse, its buttons, SPACE, TAB, stones placed), until the script ends and the tower stands.
// And every shipped script, panel layout and big hint read through the game's own loaders.
#include "RoundFixture.h"

#include "HudFiles.h"
#include "u_MainGame_hud.h"
#include "u_MainGame_tutorial.h"
#include "u_Menu.h"

#include "u_texture.h"

#include <filesystem>

using namespace roundtest;

namespace {

std::string FirstLine(const std::string& message) { return message.substr(0, message.find(';')); }

class DemoTutorial : public RoundTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        RoundTest::SetUp();
        // The heads-up display, the panel, the big hint and the tutorial of the game itself, with
        // the menu's layout parsers behind them.
        PlaySceneServices.UpdateHudTexts = [this](std::uint8_t mode) {
            hudModes.push_back(mode);
            TMainGame::UpdateHudTexts(mode);
        };
        PlaySceneServices.DrawMessagePanel = TMainGame::DrawMessagePanel;
        PlaySceneServices.LoadBigHint = [] {
            TMainGame::LoadBigHint();
            return BigHintNumber > 0;
        };
        PlaySceneServices.DrawBigHint = TMainGame::DrawBigHint;
        PlaySceneServices.UpdateTutorial = TMainGame::UpdateTutorial;
        MainGameServices.ApplyTutorialStep = StartTutorialAt;
        MainGameServices.LoadPanelLayout = TMainGame::LoadPanelLayout;
        AppServices.LayoutItem = [this](const std::string& p, const std::string& r, const std::string& b) {
            menu_.LayoutItem(p, r, b);
        };
        PlayServices.ParsePlacement = [this](const std::string& p) { menu_.ParsePlacement(p); };
        MenuServices.ScreenWidth = [] { return 800u; };
        LanguageCount = 2;
        Language = lgEnglish;
    }
    void TearDown() override {
        ForgetBigHint();
        MenuServices = TMenuServices{};
        RoundTest::TearDown();
    }

    const mkdata::TutorialSpec& Spec() {
        static const std::vector<mkdata::TutorialSpec> all = mkdata::DemoTutorials();
        return all[static_cast<std::size_t>(GetParam())];
    }

    // The message of a step in the current language, as the level's start block holds it.
    std::string StepMessage(const mkdata::TutorialSpec& t, int step) const {
        const std::size_t share = t.level.startMessages.size() / 2;
        return t.level.startMessages[Language * share + t.script[static_cast<std::size_t>(step)].Message];
    }

    // Where the k-th stone of the tutorial goes: out to the left, then to the right, where the
    // goals are to the sides; onto the middle otherwise.
    float StoneX(const mkdata::TutorialSpec& t, int k) const {
        if (t.number == -1)
            return k == 0 ? -1.0f : 1.0f;
        return 0.0f;
    }

    void Click() {
        Button(SDL_BUTTON_LEFT, true);
        Frame();
        Button(SDL_BUTTON_LEFT, false);
        Frame();
    }

    // Turns the stone in hand with a button held until it stands aslant; the frames it took.
    int TurnUntilAslant() {
        RunUntil(Holding, 600);
        int frames = 0;
        Button(SDL_BUTTON_LEFT, true);
        while (!HeldStoneTilted && frames < 400) {
            Frame();
            ++frames;
        }
        Button(SDL_BUTTON_LEFT, false);
        Frame();
        return frames;
    }

    // Lowers the stone in hand into the socket until it touches and lets go by itself.
    bool LowerUntilTouch(float x) {
        if (!RunUntil(Holding, 600))
            return false;
        const int placed = PlacedCount;
        MoveTargetTo(x, TargetMatrix._42);
        MoveTargetTo(x, TowerTop(x) - 0.2f);
        return RunUntil([placed] { return PlacedCount > placed; }, 600);
    }

    TMenu menu_;
};

TEST_P(DemoTutorial, ItsScriptIsPlayedToTheEndAndTheRoundSolved) {
    const mkdata::TutorialSpec& t = Spec();
    SCOPED_TRACE(t.level.titleEnglish);
    UseSet(kDemoSet);
    CurrentLevel = static_cast<std::int16_t>(t.number);
    GameState = gsMenu;
    ASSERT_TRUE(TMainGame::StartGame());
    ASSERT_TRUE(TutorialPresent);
    ASSERT_TRUE(RunUntil([] { return GameState == gsPlay || GameState == gsBigHint; }, 400));

    if (t.level.bigHint > 0) {
        ASSERT_EQ(GameState, gsBigHint);
        Frames(3);
        EXPECT_EQ(ItemCount, 4);
        const mkdata::BigHintSpec hint = mkdata::DemoBigHints()[static_cast<std::size_t>(t.level.bigHint - 1)];
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(MenuItems[static_cast<std::size_t>(i)].Text, hint.english[static_cast<std::size_t>(i - 1)]);
        EXPECT_EQ(BigHintTexture.Texture != nullptr, hint.pictures != mkdata::BigHintSpec::Pictures::None);
        Click();
    }
    ASSERT_EQ(GameState, gsPlay);
    EXPECT_EQ(ItemCount, 12);
    EXPECT_EQ(MenuItems[6].Text, "TUTORIAL: " + t.level.titleEnglish);
    EXPECT_EQ(MenuItems[10].Text, "<RETURN> - NEXT SENTENCE");

    std::vector<int> steps{TutorialStep};
    std::vector<std::string> messages{MenuItems[7].Text};
    int stones = 0;
    int turned = 0;
    for (int guard = 0; guard < 20000 && TutorialActive && FailedStone == 0 && !RoundSolved; ++guard) {
        const int step = TutorialStep;
        switch (TutorialWait) {
        case twTilt:
            turned = TurnUntilAslant();
            break;
        case twTab:
            RunUntil(Holding, 600);
            Tap(SDL_SCANCODE_TAB);
            break;
        case twSpace:
            RunUntil(Holding, 600);
            Tap(SDL_SCANCODE_SPACE);
            ++stones;
            break;
        case twTouch:
            ASSERT_TRUE(LowerUntilTouch(StoneX(t, stones)));
            ++stones;
            break;
        case twStone:
            if (turned > 0) {
                // Turned back upright with the other button before it is put down.
                RunUntil(Holding, 600);
                Button(SDL_BUTTON_RIGHT, true);
                Frames(turned);
                Button(SDL_BUTTON_RIGHT, false);
                turned = 0;
            }
            ASSERT_TRUE(PlaceStone(StoneX(t, stones)));
            ++stones;
            break;
        default:
            if (TutorialWait > 0)
                Frame();  // read at leisure
            else
                Tap(SDL_SCANCODE_RETURN);  // only RETURN moves on
            break;
        }
        if (TutorialStep != step && TutorialActive) {
            steps.push_back(TutorialStep);
            messages.push_back(MenuItems[7].Text);
        }
    }
    ASSERT_FALSE(TutorialActive) << "stopped in step " << int(TutorialStep);
    EXPECT_EQ(FailedStone, 0);
    EXPECT_FALSE(RoundSolved);  // the script has said everything before the round is over

    // Every step in turn, each with its message in the message slots.
    std::vector<int> all(t.script.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<int>(i);
    EXPECT_EQ(steps, all);
    for (std::size_t i = 0; i < messages.size(); ++i)
        EXPECT_EQ(messages[i], FirstLine(StepMessage(t, static_cast<int>(i)))) << "step " << i;
    // The step sound at every advance, the last one too; the swap of the TAB step shares it.
    const int swaps = t.number == -3 ? 1 : 0;
    EXPECT_EQ(sounds.Plays(sndTutorialStep), static_cast<int>(t.script.size()) + swaps);
    EXPECT_EQ(ItemCount, 9);  // the key help has gone with the script

    // The task the script has set: stones on until the tower stands.
    for (int guard = 0; guard < 10 && !RoundSolved && FailedStone == 0; ++guard) {
        RunUntil([] { return Holding() || RoundSolved || FailedStone != 0 || CountdownRunning; }, 600);
        if (CountdownRunning || RoundSolved || FailedStone != 0)
            RunUntil([] { return RoundSolved || FailedStone != 0 || !CountdownRunning; }, 600);
        else if (Holding() && GoalMissing)
            ASSERT_TRUE(PlaceStone(StoneX(t, stones++)));
        else
            Frame();
    }
    EXPECT_TRUE(RoundSolved);
    EXPECT_EQ(FailedStone, 0);
    EXPECT_GE(PlacedCount, t.level.stonesToUse);
    // The success message of the level.
    Frame();
    EXPECT_EQ(MenuItems[7].Text, FirstLine(t.level.successMessages[0]));
}

INSTANTIATE_TEST_SUITE_P(EveryDemoTutorial, DemoTutorial, ::testing::Range(0, 6),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return "Tutorial" + std::to_string(param.param);
                         });

// After the script has ended, the level played again starts its script once more, at the step
// the level resumes from, with its key help.
TEST_F(RoundTest, ATutorialPlayedAgainRunsItsScriptWithItsKeyHelpFromTheResumeStep) {
    PlaySceneServices.UpdateHudTexts = TMainGame::UpdateHudTexts;
    PlaySceneServices.DrawMessagePanel = TMainGame::DrawMessagePanel;
    PlaySceneServices.UpdateTutorial = TMainGame::UpdateTutorial;
    PlaySceneServices.LoadBigHint = [] {
        TMainGame::LoadBigHint();
        return BigHintNumber > 0;
    };
    MainGameServices.ApplyTutorialStep = StartTutorialAt;
    TMenu menu;
    AppServices.LayoutItem = [&menu](const std::string& p, const std::string& r, const std::string& b) {
        menu.LayoutItem(p, r, b);
    };
    LanguageCount = 2;
    UseSet(kDemoSet);
    CurrentLevel = 0;  // limits: no big hint
    GameState = gsMenu;
    ASSERT_TRUE(TMainGame::StartGame());
    ASSERT_TRUE(RunUntil([] { return GameState == gsPlay; }, 400));
    EXPECT_EQ(ItemCount, 12);
    // Through the script with RETURN.
    for (int press = 0; press < 10 && TutorialActive; ++press) {
        Tap(SDL_SCANCODE_RETURN);
        Frame();
    }
    ASSERT_FALSE(TutorialActive);
    EXPECT_EQ(ItemCount, 9);
    // R plays the level again.
    Tap(SDL_SCANCODE_R);
    ASSERT_TRUE(RunUntil([] { return GameState == gsPlay; }, 400));
    EXPECT_TRUE(TutorialActive);
    EXPECT_EQ(TutorialStep, 0);  // the resume step counts only after a failure
    EXPECT_EQ(ItemCount, 12);
    EXPECT_EQ(MenuItems[12].Text, "<BACKSPACE> - PREVIOUS SENTENCE.");
    ForgetBigHint();
}

// ---- the shipped files ------------------------------------------------------------------------

class ShippedHudFiles : public RoundTest {
protected:
    TMenu menu_;
};

TEST_F(ShippedHudFiles, EveryTutorialScriptReadsAndNamesMessagesItsLevelHas) {
    MainGameServices.ApplyTutorialStep = StartTutorialAt;
    UseSet(kDemoSet);
    int scripts = 0;
    for (const vcl::FolderEntry& e : vcl::ListFolder("LEVELS\\MAIN")) {
        const std::string name = vcl::UpperCaseAscii(e.name);
        if (name.size() < 5 || name.substr(name.size() - 4) != ".TUT")
            continue;
        SCOPED_TRACE(name);
        ++scripts;
        CurrentLevel = static_cast<std::int16_t>(std::stoi(name.substr(0, name.size() - 4)));
        testing::internal::CaptureStderr();
        ASSERT_TRUE(TMainGame::LoadLevel(1));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(TutorialPresent);
        std::vector<TTutorialStep> steps;
        std::string why;
        ASSERT_TRUE(ReadTutorialScript(TutorialScript, steps, why)) << why;
        ASSERT_FALSE(steps.empty());
        const int share = CoachMessage.BlockSizes[0] / 2;
        for (const TTutorialStep& s : steps) {
            EXPECT_LT(s.Message, share);
            for (int lang = 0; lang < 2; ++lang) {
                const std::string& line = LevelMessages[lang * share + s.Message];
                const TMessageText m = SplitMessageLine(line);
                EXPECT_GE(m.LineCount, 1) << line;
                for (const std::string& l : m.Lines)
                    for (char c : l)
                        EXPECT_NE(menu_.GetGlyphIndex(c), kNoGlyph) << "\"" << c << "\" in " << line;
            }
        }
        // The script ends in time: no step waits for more stones than the level hands out.
        EXPECT_LE(StonesToUse, std::abs(StoneCount) == 0 ? 255 : std::abs(StoneCount));
    }
    EXPECT_EQ(scripts, 6);
}

TEST_F(ShippedHudFiles, EveryPanelLayoutFitsItsPicture) {
    int layouts = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Host("TEXTURES"))) {
        if (vcl::UpperCaseAscii(entry.path().filename().string()) != "PRAX.CFG")
            continue;
        ++layouts;
        const std::string folder = std::filesystem::relative(entry.path().parent_path(), dir.Path()).generic_string();
        std::string spelled = folder + "\\PRAX.CFG";
        std::replace(spelled.begin(), spelled.end(), '/', '\\');
        SCOPED_TRACE(spelled);
        TEncrypt cipher;
        vcl::TStringList lines;
        cipher.LoadList(spelled, TEncrypt::kDecipher, lines, SettingsCipherKey, false, true);
        TPanelLayout layout;
        std::string why;
        ASSERT_TRUE(ReadPanelLayout(lines, layout, why)) << why;
        const std::string picture = spelled.substr(0, spelled.size() - 3) + "K7P";
        TQDTexture t;
        ASSERT_EQ(LoadTexture(picture, 0, 1, t, TEncrypt::kDecipher, FileCipherKey, false, true), D3D_OK);
        std::vector<TPanelRect> rects(layout.PanelRects.begin(), layout.PanelRects.end());
        rects.insert(rects.end(), layout.FigureRects.begin(), layout.FigureRects.end());
        for (const TPanelRect& r : rects) {
            EXPECT_LT(r.Left, r.Right);
            EXPECT_LT(r.Top, r.Bottom);
            EXPECT_LE(r.Right, t.Width);
            EXPECT_LE(r.Bottom, t.Height);
        }
        // The lines, the figures and the panel stay on the 800 x 600 screen, the lines and
        // figures inside the panel.
        const TPanelRect& normal = layout.PanelRects[0];
        const int bottom = layout.PanelY + normal.Bottom - normal.Top;
        for (std::int16_t y : layout.LineY) {
            EXPECT_GT(y, layout.PanelY);
            EXPECT_LT(y, bottom);
        }
        for (int pose = 0; pose < 2; ++pose) {
            const TPanelRect& f = layout.FigureRects[static_cast<std::size_t>(pose)];
            EXPECT_GE(layout.FigureX[static_cast<std::size_t>(pose)], layout.PanelX);
            EXPECT_LE(layout.FigureX[static_cast<std::size_t>(pose)] + f.Right - f.Left,
                      layout.PanelX + normal.Right - normal.Left);
            EXPECT_LE(layout.FigureY[static_cast<std::size_t>(pose)] + f.Bottom - f.Top, bottom);
        }
        EXPECT_LE(bottom, 600);
        t.ReleaseTexture();
    }
    EXPECT_GE(layouts, 1);
}

TEST_F(ShippedHudFiles, EveryBigHintHasFourLinesPerLanguageAndItsPictures) {
    for (const mkdata::BigHintSpec& h : mkdata::DemoBigHints()) {
        SCOPED_TRACE(h.number);
        for (std::uint8_t lang : {lgEnglish, lgGerman}) {
            ForgetBigHint();
            Language = lang;
            BigHintNumber = static_cast<std::int8_t>(h.number);
            TMenu menu;
            AppServices.LayoutItem = [&menu](const std::string& p, const std::string& r, const std::string& b) {
                menu.LayoutItem(p, r, b);
            };
            TMainGame::LoadBigHint();
            ASSERT_EQ(BigHintNumber, h.number);
            const auto& want = lang == lgGerman ? h.german : h.english;
            for (int i = 1; i <= 4; ++i) {
                const std::string& text = MenuItems[static_cast<std::size_t>(i)].Text;
                EXPECT_EQ(text, want[static_cast<std::size_t>(i - 1)]);
                for (char c : text)
                    EXPECT_NE(menu.GetGlyphIndex(c), kNoGlyph) << "\"" << c << "\" in " << text;
            }
            EXPECT_EQ(BigHintTexture.Texture != nullptr, h.pictures != mkdata::BigHintSpec::Pictures::None);
        }
    }
    ForgetBigHint();
}

} // namespace
