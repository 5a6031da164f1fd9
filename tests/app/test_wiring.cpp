// The program's wiring: once bound, the transitions, the cursor and the start-up reach the
// engine object the way the game runs them.
#include "AppFixture.h"

#include "Project1.h"
#include "u_MainGame.h"
#include "u_MainGame_round.h"
#include "u_MainGame_tutorial.h"
#include "qd_engine.h"
#include "u_Cursor.h"
#include "u_Effects.h"
#include "u_Menu.h"
#include "u_MenuText.h"
#include "u_surface.h"
#include "u_texture.h"

#include "sky/SkyTestSupport.h"

#include "d3d8/d3d8test.h"
#include "win32/win32.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR c;
    float u, v;
};

// Corner i (top-left, top-right, bottom-left, bottom-right) of the first quad of a sprite draw.
// Sprites draw each quad as two triangles: top-left, top-right, bottom-left, then bottom-left,
// top-right, bottom-right.
Vertex QuadVertex(const D3D8RecordedDraw& d, int i) {
    static const int listed[4] = {0, 1, 2, 5};
    Vertex v;
    std::memcpy(&v, d.Vertices.data() + listed[i] * sizeof(Vertex), sizeof v);
    return v;
}

// The engine of 800 x 600 on a recording device with its sprite engine, and every service bound
// as the program binds it.
class WiringTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        FileCipherKey = skytest::kTestKey;
        sprites_ = new TQDSpriteEngine;  // the engine's, freed with it
        sprites_->Init(rec_.device());
        rec_.engine().Sprites = sprites_;
        BindSystemServices();
        BindEngineServices();
        AppServices.EndProcess = [](int status) { throw ProcessEnded{status}; };
    }
    void TearDown() override {
        EffectsServices = TEffectsServices{};
        CursorServices = TCursorServices{};
        AppTest::TearDown();
    }

    std::vector<D3D8RecordedDraw>& Draws() { return rec_.draws(); }

    testing_support::TempDir dir_;
    skytest::RecordingEngine rec_{800, 600};
    TQDSpriteEngine* sprites_ = nullptr;
};

// The pictures land on the screen as quads, the turning one fixed at its pivot corner.
TEST_F(WiringTest, TheTransitionsDrawWithTheEnginesSpriteEngine) {
    skytest::WritePicture(dir_, "GRAPHICS\\ONE.K7G", 32, 16);
    skytest::WritePicture(dir_, "GRAPHICS\\TWO.K7G", 64, 32);
    TQDTexture background, next;
    BackgroundTexture = &background;
    NextBackgroundTexture = &next;
    TEffects effects;
    effects.StartTransition("ONE.K7G", 0, 0, 0, false);
    effects.StartTransition("TWO.K7G", 2, 1000, 0, false);

    sprites_->BeginDraw();
    NowTicks = 0;
    effects.DrawTransition(1, true, true);
    Draws().clear();
    NowTicks = 500;  // 45 degrees
    effects.DrawTransition(1, true, true);
    sprites_->EndDraw();

    ASSERT_EQ(Draws().size(), 2u);
    const D3D8RecordedDraw& still = Draws()[0];
    const D3D8RecordedDraw& turning = Draws()[1];
    ASSERT_EQ(still.Stride, sizeof(Vertex));
    for (const D3D8RecordedDraw* d : {&still, &turning}) {
        EXPECT_EQ(d->Type, D3DPT_TRIANGLELIST);
        ASSERT_EQ(d->PrimitiveCount, 2u) << "one quad each";
        ASSERT_EQ(d->Vertices.size(), 6 * sizeof(Vertex));
    }
    EXPECT_EQ(still.Textures[0], next.Texture);
    EXPECT_EQ(turning.Textures[0], background.Texture);
    // The new picture covers the screen (corners moved by the sprite's half pixel).
    EXPECT_NEAR(QuadVertex(still, 0).x, -0.5f, 1e-3f);
    EXPECT_NEAR(QuadVertex(still, 3).x, 799.5f, 1e-3f);
    EXPECT_NEAR(QuadVertex(still, 3).y, 599.5f, 1e-3f);
    // The old picture's bottom-left corner stays at the pivot, the top-left one has swung a
    // quarter of the way round it: 600 * sin 45 to the side, 600 * (1 - cos 45) down.
    const Vertex pivot = QuadVertex(turning, 2), top = QuadVertex(turning, 0);
    EXPECT_NEAR(pivot.x, -0.5f, 1e-2f);
    EXPECT_NEAR(pivot.y, 599.5f, 1e-2f);
    EXPECT_NEAR(std::fabs(top.x + 0.5f), 424.26f, 0.05f);
    EXPECT_NEAR(top.y + 0.5f, 175.74f, 0.05f);
    EXPECT_EQ(pivot.c, 0x80FFFFFFu);
}

// The cross-fade away from the level-and-player page fades that page's preview and frame with
// the old picture, where the menu shows them; from any other page there is none.
TEST_F(WiringTest, TheCrossFadeAsksTheMenuForThePreviewOfThePageLeft) {
    ScaleX = ScaleY = 1.28f;
    const struct {
        std::uint8_t page;
        bool shown;
    } rows[] = {{pgLevelAndPlayer, true}, {pgMain, false}, {pgSetup, false}, {pgQuitQuestion, false}};
    for (const auto& r : rows) {
        PreviousPage = r.page;
        const TPreviewOverlay o = EffectsServices.PreviewOverlay();
        EXPECT_EQ(o.Shown, r.shown) << int(r.page);
        if (r.shown) {
            EXPECT_EQ(o.X, 320);  // Round(250 * 1.28)
            EXPECT_EQ(o.Y, 133);  // Round(104 * 1.28) = Round(133.12)
            EXPECT_EQ(o.Width, 384.0f);
            EXPECT_EQ(o.Height, 288.0f);
        }
    }
}

// The cursor picture lands at the pointer plus the hot spot, never off the screen, at its own
// size or scaled.
TEST_F(WiringTest, TheCursorDrawsWithTheEnginesSpriteEngine) {
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(rec_.device()->CreateTexture(32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    TQDTexture picture;
    picture.Texture = t;
    picture.Width = 32;
    picture.Height = 32;
    CursorTexture = &picture;
    TCursor cursor;
    // The screen rectangle of the one quad drawn: left, top, right, bottom, and its colour.
    auto drawn = [&](D3DCOLOR& color) -> std::vector<float> {
        EXPECT_EQ(Draws().size(), 1u);
        if (Draws().size() != 1 || Draws()[0].Stride != sizeof(Vertex) ||
            Draws()[0].Vertices.size() != 6 * sizeof(Vertex))
            return {};
        EXPECT_EQ(Draws()[0].Textures[0], picture.Texture);
        float l = 1e9f, top = 1e9f, r = -1e9f, b = -1e9f;
        for (int i = 0; i < 4; ++i) {
            const Vertex q = QuadVertex(Draws()[0], i);
            l = std::min(l, q.x), r = std::max(r, q.x);
            top = std::min(top, q.y), b = std::max(b, q.y);
        }
        color = QuadVertex(Draws()[0], 0).c;
        Draws().clear();
        return {l + 0.5f, top + 0.5f, r + 0.5f, b + 0.5f};  // the sprite's half-pixel shift undone
    };

    sprites_->BeginDraw();
    Draws().clear();
    D3DCOLOR color = 0;
    MouseState.X = 3;
    MouseState.Y = 2;
    cursor.Draw(-8, -8, 1.0f, 0xCCFF00FF);
    EXPECT_EQ(drawn(color), (std::vector<float>{0, 0, 32, 32}));
    EXPECT_EQ(color, 0xCCFF00FFu);

    MouseState.X = 100;
    MouseState.Y = 60;
    cursor.Draw(-8, -8, 1.25f, 0xFFFFFFFF);
    EXPECT_EQ(drawn(color), (std::vector<float>{92, 52, 132, 92}));  // 40 x 40 from (92, 52)
    sprites_->EndDraw();
    CursorTexture = nullptr;
}

// Before the device exists the engine has no sprite engine: the draws do nothing.
TEST_F(WiringTest, NothingIsDrawnWhileTheEngineHasNoSpriteEngine) {
    rec_.engine().Sprites = nullptr;
    TQDTexture picture;
    CursorTexture = &picture;
    TCursor().Draw(0, 0, 1.0f, 0xFFFFFFFF);
    TCursor().Draw(0, 0, 2.0f, 0xFFFFFFFF);
    EffectsServices.DrawSpriteSized(0, 0, 800, 600, picture, false, 0xFFFFFFFF);
    EXPECT_TRUE(Draws().empty());
    rec_.engine().Sprites = sprites_;
    CursorTexture = nullptr;
}

// The frame clock and the brightness overlay are the engine's.
TEST_F(WiringTest, TheDispatcherReadsTheEnginesFrameClock) {
    rec_.engine().ElapsedTime = 0.0f;
    SlowFrameLimit = 1.0f / 15.0f;
    GameState = gsMenu;
    GameFrame();
    EXPECT_EQ(rec_.engine().ElapsedTime, 1e-8f) << "a zero frame time is replaced in the engine";
    rec_.engine().ElapsedTime = 0.1f;
    GameFrame();
    EXPECT_TRUE(SlowFrame);
}

// The play states' heads-up step, big hint and tutorial are the game's own, laid out by the menu;
// the level load and the round reset start a script on an empty socket.
TEST_F(WiringTest, TheHeadsUpTextsBigHintAndTutorialAreTheGamesOwn) {
    TMenu menu;
    Menu = &menu;
    BindGameServices();
    CurrentLevel = -3;
    LevelTitle = "SPACE AND TAB";
    PreviewCount = 2;
    PlaySceneServices.UpdateHudTexts(1);
    EXPECT_EQ(MenuItems[6].Text, "TUTORIAL: SPACE AND TAB");
    EXPECT_EQ(MenuItems[2].Y, 68 * 2 + 32);
    EXPECT_EQ(ItemCount, 9);

    TutorialScript = vcl::TStringList{"0;-257;0;0;4;0;0;0;1;"};
    TowerHeight = 6.0f;
    MainGameServices.ApplyTutorialStep(0);
    EXPECT_FLOAT_EQ(HeightGoal, 4.0f);
    EXPECT_FALSE(RotateAllowed);

    BigHintNumber = 0;
    EXPECT_FALSE(PlaySceneServices.LoadBigHint());
    BigHintNumber = 9;  // no such hint in this folder
    EXPECT_FALSE(PlaySceneServices.LoadBigHint());
    EXPECT_EQ(BigHintNumber, -1);

    TutorialScript.Clear();
    TowerHeight = HeightGoal = 0.0f;
    BigHintNumber = 0;
    PlaySceneServices = TPlaySceneServices{};
    PlayServices = TPlayServices{};
    MainGameServices = TMainGameServices{};
    Menu = nullptr;
}

// The play screens' black fade is the game's black picture over the engine's whole window; the
// fades into and out of the game load the menu's pictures and show the menu page under the black.
TEST_F(WiringTest, TheFadesBlackenTheEnginesWindowOverTheMenuTheyReturnTo) {
    TMenu menu;
    Menu = &menu;
    BindGameServices();
    skytest::WritePicture(dir_, "TEXTURES\\BLACK.K7G", 8, 8);
    skytest::WritePicture(dir_, "GRAPHICS\\M-4.K7G", 32, 16);
    skytest::WritePicture(dir_, "GRAPHICS\\CORNER2.K7P", 16, 8);
    ASSERT_EQ(LoadTexture("TEXTURES\\BLACK.K7G", 0, 1, BlackTexture, 1, FileCipherKey, false, true), D3D_OK);
    TQDTexture background, frame;
    BackgroundTexture = &background;
    LargeOverlayTexture = &frame;
    PlayServices.LoadMenuBackground("GRAPHICS\\M-4.K7G");
    PlayServices.LoadPreviewFrame("GRAPHICS\\CORNER2.K7P");
    ASSERT_NE(background.Texture, nullptr);
    EXPECT_EQ(background.Width, 32);
    ASSERT_NE(frame.Texture, nullptr);
    EXPECT_EQ(frame.Width, 16);

    CurrentPage = pgSetup;  // no preview pictures, no items
    ItemCount = 0;
    HintsOn = false;
    Draws().clear();
    PlaySceneServices.BeginSprites();
    PlayServices.DrawMenuScreen();
    PlaySceneServices.DrawScreenFade(128);
    PlaySceneServices.EndSprites();
    ASSERT_EQ(Draws().size(), 2u) << "the menu's background, then the fade";
    EXPECT_EQ(Draws()[0].Textures[0], background.Texture);
    const D3D8RecordedDraw& fade = Draws()[1];
    EXPECT_EQ(fade.Textures[0], BlackTexture.Texture);
    ASSERT_EQ(fade.Vertices.size(), 6 * sizeof(Vertex));
    EXPECT_NEAR(QuadVertex(fade, 0).x, -0.5f, 1e-3f);
    EXPECT_NEAR(QuadVertex(fade, 0).y, -0.5f, 1e-3f);
    EXPECT_NEAR(QuadVertex(fade, 3).x, 799.5f, 1e-3f) << "the whole window, not the picture's 8 pixels";
    EXPECT_NEAR(QuadVertex(fade, 3).y, 599.5f, 1e-3f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(QuadVertex(fade, i).c, 0x80000000u) << i;
    EXPECT_EQ(fade.RenderStates[D3DRS_ALPHABLENDENABLE], 1u);
    EXPECT_EQ(fade.RenderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_INVSRCALPHA));

    Draws().clear();
    PlaySceneServices.DrawScreenFade(0);
    EXPECT_TRUE(Draws().empty()) << "a clear fade draws nothing";

    BlackTexture.ReleaseTexture();
    BackgroundTexture = nullptr;
    LargeOverlayTexture = nullptr;
    PlaySceneServices = TPlaySceneServices{};
    PlayServices = TPlayServices{};
    MainGameServices = TMainGameServices{};
    Menu = nullptr;
}

// Game states 0 and 1, 10 and 250 run the menu's loading, menu and exit frames; the exit
// frame's end of the sequence ends the program with status 0.
TEST_F(WiringTest, TheMenuRunsLoadingTheMenuAndTheExitSequence) {
    TMenu menu;
    Menu = &menu;
    GameState = gsFirstLoadingFrame;
    GameFrame();
    EXPECT_EQ(GameState, gsLoading);
    EXPECT_EQ(LoadingStep, 1);
    GameFrame();
    EXPECT_EQ(LoadingStep, 2);

    GameState = gsMenu;
    MouseState.LeftClicked = true;
    GameFrame();
    EXPECT_FALSE(MouseState.LeftClicked) << "the menu frame took the click";

    GameState = gsExitShow;
    ExitPicturesLeft = 0;
    SlideDeadline = NowTicks;
    try {
        GameFrame();
        ADD_FAILURE() << "the program went on";
    } catch (const ProcessEnded& e) {
        EXPECT_EQ(e.status, 0);
    }
    EXPECT_TRUE(ExitRequested);
    Menu = nullptr;
}

// The screen-mode code and the multisample probe reach the device the engine has chosen, and
// nothing when the choice lies outside its table.
TEST_F(WiringTest, OnlyAChosenDeviceInsideTheTableIsTouched) {
    TGraphicSystem& g = rec_.engine().Graphics;
    g.NumAdapters = 1;
    g.Adapters[0].NumDevices = 1;
    TD3DDeviceInfo& device = g.Adapters[0].Devices[0];
    device.NumModes = 1;
    const struct {
        const char* what;
        UINT adapter, device, mode;
        bool reached;
    } rows[] = {
        {"the chosen device", 0, 0, 0, true},
        {"an adapter beyond the table", 1, 0, 0, false},
        {"a device beyond the table", 0, 1, 0, false},
        {"a mode beyond the table", 0, 0, 1, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        g.CurrentAdapter = r.adapter;
        g.Adapters[0].CurrentDevice = r.device;
        device.CurrentMode = r.mode;
        device.MultiSampleType = 0;
        device.SwapEffect = 0;
        ScreenServices.SetMultiSample(4, 1);
        EXPECT_EQ(device.MultiSampleType, r.reached ? 4u : 0u);
        EXPECT_EQ(device.SwapEffect, r.reached ? 1u : 0u);

        // Without a Direct3D object the probe finds no type at all; it does not run at all for a
        // choice outside the table.
        TCheckSystem checks;
        MultiSampleCaps.Fullscreen.fill(true);
        checks.CheckMultiSampleTypes();
        EXPECT_EQ(MultiSampleCaps.Fullscreen[4], !r.reached);
    }
}

} // namespace

namespace {

// The screen-mode switch of the settings on the engine itself, on a device whose reset always
// fails: the player is told once that no mode works, and the program ends.
class ScreenModeOnTheEngine : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        win32::ResetForTests();
        win32::SetOffscreenWindows(true);
        D3D8RecordingDesktop = TD3D8RecordingDesktop{1280, 1024, D3DFMT_X8R8G8B8, true};
        win32::SetMessageBoxSink([this](const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
        DesktopWidth = 1280;
        DesktopHeight = 1024;
        DesktopDepth = 32;
        DisplaySettings.DesignWidth = 800;
        DisplaySettings.DesignHeight = 600;
        engine_.Width = 800;
        engine_.Height = 600;
        engine_.BitDepth = 32;
        engine_.MinStencilBits = 4;
        ASSERT_EQ(engine_.Start(), S_OK);
        Engine = &engine_;
        CheckSystem = &checks_;
        BindSystemServices();
        BindEngineServices();
        AppServices.EndProcess = [](int status) { throw ProcessEnded{status}; };
    }
    void TearDown() override {
        if (held_)
            held_->Release();
        engine_.CleanupEnvironment();
        Engine = nullptr;
        CheckSystem = nullptr;
        EffectsServices = TEffectsServices{};
        CursorServices = TCursorServices{};
        D3D8RecordingDesktop = TD3D8RecordingDesktop{};
        win32::ResetForTests();
        AppTest::TearDown();
    }
    // A default-pool buffer the device keeps: from now on every reset is refused.
    void EveryResetFails() {
        ASSERT_EQ(engine_.Device->CreateVertexBuffer(112, D3DUSAGE_WRITEONLY, 0x144, D3DPOOL_DEFAULT, &held_),
                  D3D_OK);
    }
    int NoModeBoxes() const {
        return static_cast<int>(std::count_if(boxes.begin(), boxes.end(), [](const std::string& b) {
            return b.rfind("No valid screen-resolution", 0) == 0;
        }));
    }

    std::vector<std::string> boxes;
    TQDEngine engine_;
    TCheckSystem checks_;
    TMenu menu_;
    IDirect3DVertexBuffer8* held_ = nullptr;
};

TEST_F(ScreenModeOnTheEngine, AModeThatWorksIsTakenWithoutAMessage) {
    EXPECT_NO_THROW(menu_.ApplyScreenMode("32102407682", false));
    EXPECT_EQ(engine_.Width, 1024u);
    EXPECT_TRUE(engine_.Fullscreen);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ScreenModeOnTheEngine, NoModeWorksAnyMoreIsToldOnce) {
    const struct {
        const char* what;
        const char* code;
        bool atStart;
        std::uint8_t level, edit;
    } rows[] = {
        {"another mode from the setup page", "32102407682", false, 0, 0},
        {"the same mode with a new anti-aliasing level", "9908000600", false, 0, 4},
        {"the saved level at start", "", true, 4, 4},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        boxes.clear();
        if (held_) {
            held_->Release();
            held_ = nullptr;
        }
        engine_.CleanupEnvironment();
        engine_.DeviceGaveUp = false;
        engine_.QuitRequested = false;
        engine_.Width = 800;
        engine_.Height = 600;
        engine_.Fullscreen = false;
        ASSERT_EQ(engine_.Start(), S_OK);
        EveryResetFails();
        MultiSampleCaps.AntiAliasLevel = r.level;
        MultiSampleCaps.EditLevel = r.edit;
        EXPECT_THROW(menu_.ApplyScreenMode(r.code, r.atStart), ProcessEnded);
        EXPECT_EQ(NoModeBoxes(), 1);
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(engine_.DeviceGaveUp);
        EXPECT_EQ(engine_.Width, 800u) << "the failing mode is never what the settings see";
    }
}

// The menu's pages are built, hinted and clicked through the menu's services, and their actions
// reach the game's own level stepping.
TEST_F(WiringTest, ThePagesAreBuiltAndTheirActionsReachTheGame) {
    TMenu menu;
    TMenuText pages;
    Menu = &menu;
    MenuText = &pages;
    Language = lgEnglish;
    CurrentPage = pgQuitQuestion;
    MenuServices.BuildPage(false);
    EXPECT_EQ(MenuItems[1].Text, "REALLY QUIT?");
    EXPECT_EQ(MenuItems[2].Text, "YES");
    MenuServices.HandleItemClick(2);
    EXPECT_TRUE(ExitRequested) << "YES without exit pictures ends the program";

    FirstLevel = 1;
    LastLevel = 3;
    CurrentLevel = 2;
    CurrentPage = pgMain;
    MenuServices.HandleItemClick(13);
    EXPECT_EQ(CurrentLevel, 3) << "the next level, as the game steps it";
    MenuServices.HandleItemClick(13);
    EXPECT_EQ(CurrentLevel, 3) << "the set's last level stays";

    MenuItems[1].Hovered = true;
    CurrentPage = pgMain;
    MenuServices.BuildHint();
    EXPECT_EQ(HintLines.Texts[2], "START " + ProductName);
    Menu = nullptr;
    MenuText = nullptr;
}

} // namespace
