// The frame dispatcher, the close request, the mouse procedures and the player-name editor.
#include "AppFixture.h"

#include <algorithm>
#include <cmath>

namespace {

const char* const kSlotNames[fhCount] = {"loading", "menu",  "play",      "bighint",
                                         "transition", "enter", "leave", "exitshow"};

class FrameTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        SlowFrameLimit = 1.0f / 15.0f;
        AppServices.TickCount = [this] { return ticks; };
        AppServices.GetElapsedTime = [this] { return elapsed; };
        AppServices.SetElapsedTime = [this](float v) { elapsed = v; };
        AppServices.WaitFrame = [this](float s) { calls.push_back("wait " + std::to_string(s).substr(0, 5)); };
        AppServices.DrawBrightness = [this] { calls.push_back("brightness"); };
        AppServices.Quit = [this] { calls.push_back("quit"); };
        AppServices.ExitCleanup = [this] { calls.push_back("cleanup"); };
        AppServices.StopMusicAndSounds = [this] { calls.push_back("stop"); };
        AppServices.RebuildPage = [this] { calls.push_back("rebuild"); };
    }
    void InstallAllHandlers() {
        for (int i = 0; i < fhCount; ++i)
            FrameHandlers[static_cast<std::size_t>(i)] = [this, i] {
                calls.push_back(kSlotNames[i]);
                seenElapsed = elapsed;
                seenTicks = NowTicks;
            };
    }

    std::uint32_t ticks = 1000;
    float elapsed = 0.01f;
    float seenElapsed = -1.0f;
    std::uint32_t seenTicks = 0;
    std::vector<std::string> calls;
};

TEST_F(FrameTest, DispatchesEachGameStateToItsHandler) {
    struct Case {
        int state;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {0, {"loading"}},
        {1, {"loading"}},
        {5, {}},
        {10, {"menu"}},
        {20, {"wait 0.015", "play"}},
        {25, {"wait 0.015", "bighint"}},
        {30, {"wait 0.015", "transition"}},
        {35, {"wait 0.015", "transition"}},
        {40, {"wait 0.015", "transition"}},
        {45, {"wait 0.015"}},
        {50, {"wait 0.015", "enter"}},
        {60, {"wait 0.015", "leave"}},
        {65, {"wait 0.015", "leave"}},
        {70, {"wait 0.015", "leave"}},
        {71, {"wait 0.015"}},
        {249, {"wait 0.015"}},
        {250, {"wait 0.015", "exitshow"}},
        {255, {"wait 0.015"}},
    };
    InstallAllHandlers();
    for (const Case& c : cases) {
        calls.clear();
        GameState = static_cast<std::uint8_t>(c.state);
        GameFrame();
        EXPECT_EQ(calls, c.calls) << "state " << c.state;
    }
}

TEST_F(FrameTest, StateWithoutItsHandlerDrawsOnlyTheBrightnessOverlay) {
    // Only the menu's handler exists; play, the transitions and the exit show are not there.
    FrameHandlers[fhMenu] = [this] { calls.push_back("menu"); };
    for (int state : {0, 20, 35, 250}) {
        calls.clear();
        GameState = static_cast<std::uint8_t>(state);
        BrightnessStep = 0;
        GameFrame();
        EXPECT_TRUE(calls.empty() || calls == std::vector<std::string>{"wait 0.015"}) << state;
        calls.clear();
        BrightnessStep = -2;
        GameFrame();
        EXPECT_EQ(calls.back(), "brightness") << state;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "menu"), 0) << state;
    }
}

TEST_F(FrameTest, BrightnessOverlayFollowsTheHandler) {
    InstallAllHandlers();
    GameState = 10;
    for (int step : {-3, 0, 1}) {
        calls.clear();
        BrightnessStep = static_cast<std::int8_t>(step);
        GameFrame();
        const std::vector<std::string> want =
            step == 0 ? std::vector<std::string>{"menu"} : std::vector<std::string>{"menu", "brightness"};
        EXPECT_EQ(calls, want) << step;
    }
}

TEST_F(FrameTest, FrameTimeRules) {
    InstallAllHandlers();
    GameState = 10;
    struct Case {
        float elapsed;
        float seen;
        bool slow;
    };
    const float limit = SlowFrameLimit;
    const Case cases[] = {
        {0.0f, 1e-8f, false},                                          // zero becomes 1e-8 before the handler
        {0.01f, 0.01f, false},
        {limit, limit, false},                                         // exactly at the limit is not slow
        {std::nextafter(limit, 1.0f), std::nextafter(limit, 1.0f), true},
        {0.5f, 0.5f, true},
    };
    for (const Case& c : cases) {
        elapsed = c.elapsed;
        GameFrame();
        EXPECT_EQ(seenElapsed, c.seen) << c.elapsed;
        EXPECT_EQ(SlowFrame, c.slow) << c.elapsed;
    }
}

TEST_F(FrameTest, TicksAreStampedOnceBeforeTheHandler) {
    GameState = 20;
    int reads = 0;
    AppServices.TickCount = [&] { return 4242u + static_cast<std::uint32_t>(reads++); };
    FrameHandlers[fhPlay] = [&] { seenTicks = NowTicks; };
    GameFrame();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(seenTicks, 4242u);
    EXPECT_EQ(NowTicks, 4242u);
}

TEST_F(FrameTest, ExitRequestEndsTheProcessAfterTheHandlerAndCleanup) {
    InstallAllHandlers();
    GameState = 10;
    BrightnessStep = 1;
    ExitRequested = true;
    int status = -1;
    try {
        GameFrame();
    } catch (const ProcessEnded& e) {
        status = e.status;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"menu", "brightness", "cleanup", "quit"}));
}

TEST_F(FrameTest, CloseRequests) {
    struct Case {
        int state;
        int exitPictures;
        bool exitRequested;
        int stateAfter;
        std::vector<std::string> calls;
        bool closeRequested;
    };
    const Case cases[] = {
        {10, 2, false, 250, {"rebuild"}, true},        // menu: music keeps playing
        {20, 2, false, 250, {"stop", "rebuild"}, true}, // play: music and sounds stop first
        {65, 1, false, 250, {"stop", "rebuild"}, true},
        {10, 0, true, 10, {}, false},                   // no exit pictures: end at once
        {20, 0, true, 20, {}, false},
        {250, 2, false, 250, {}, false},                // during the sequence: only cut the picture short
        {1, 2, true, 1, {}, false},                     // still loading: nothing to show the pictures over
    };
    for (const Case& c : cases) {
        ResetVariables();
        SetUp();
        calls.clear();
        GameState = static_cast<std::uint8_t>(c.state);
        ExitPicturesLeft = static_cast<std::uint8_t>(c.exitPictures);
        NowTicks = 777;
        SlideDeadline = 5;
        PreviousPage = 3;
        bool canClose = true;
        GameCloseRequest(canClose);
        EXPECT_FALSE(canClose) << c.state;
        EXPECT_EQ(PreviousPage, 1) << c.state;
        EXPECT_EQ(ExitRequested, c.exitRequested) << c.state;
        EXPECT_EQ(GameState, c.stateAfter) << c.state;
        EXPECT_EQ(calls, c.calls) << c.state;
        EXPECT_EQ(CloseRequested, c.closeRequested) << c.state;
        EXPECT_EQ(SlideDeadline, c.exitRequested ? 5u : 777u) << c.state;
    }
}

TEST_F(FrameTest, CloseWithoutExitPicturesEndsAtTheNextFrame) {
    InstallAllHandlers();
    GameState = 10;
    bool canClose = true;
    GameCloseRequest(canClose);
    EXPECT_THROW(GameFrame(), ProcessEnded);
    EXPECT_EQ(calls, (std::vector<std::string>{"menu", "cleanup", "quit"}));
}

TEST_F(AppTest, MouseLatchesStayUntilConsumed) {
    struct Case {
        int button;
        bool TMouseState::*clicked;
        bool TMouseState::*down;
    };
    const Case cases[] = {{0, &TMouseState::LeftClicked, &TMouseState::LeftDown},
                          {1, &TMouseState::RightClicked, &TMouseState::RightDown},
                          {2, &TMouseState::MiddleClicked, &TMouseState::MiddleDown}};
    for (const Case& c : cases) {
        MouseState = TMouseState{};
        GameMouseDown(c.button, 0, 10, 10);
        EXPECT_TRUE(MouseState.*c.clicked);
        EXPECT_TRUE(MouseState.*c.down);
        GameMouseUp(c.button, 0, 10, 10);
        EXPECT_TRUE(MouseState.*c.clicked) << "the latch stays after the release";
        EXPECT_FALSE(MouseState.*c.down);
        const int held = MouseState.LeftDown + MouseState.RightDown + MouseState.MiddleDown;
        const int latched = MouseState.LeftClicked + MouseState.RightClicked + MouseState.MiddleClicked;
        EXPECT_EQ(held, 0);
        EXPECT_EQ(latched, 1) << "only button " << c.button;
    }
    GameMouseMove(0, 321, -4);
    EXPECT_EQ(MouseState.X, 321);
    EXPECT_EQ(MouseState.Y, -4);
}

class NameEditorTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        CurrentPage = pgLevelAndPlayer;
        NameEntryActive = true;
        LevelSetList = vcl::TStringList{"SET1"};
        AppServices.LayoutItem = [this](const std::string& p, const std::string& r, const std::string& b) {
            layouts.push_back(p + r + b);
        };
    }
    std::vector<std::string> layouts;
};

TEST_F(NameEditorTest, Keys) {
    const std::string fifteen = "ABCDEFGHIJKLMNO";
    struct Case {
        const char* what;
        std::string name, saved;
        std::vector<WORD> keys;
        std::string nameAfter, savedAfter, text;
        bool active;
    };
    const Case cases[] = {
        {"typing", "", "BOB", {'A', 'B', '1', ' '}, "AB1 ", "BOB", "PLAYER: AB1 _", true},
        {"a 16th character is ignored", fifteen, "BOB", {'X'}, fifteen, "BOB", "(unchanged)", true},
        {"backspace", "ANN", "BOB", {VK_BACK}, "AN", "BOB", "PLAYER: AN_", true},
        {"backspace on an empty name", "", "BOB", {VK_BACK}, "", "BOB", "(unchanged)", true},
        {"enter keeps the untrimmed name", "ANN ", "BOB", {VK_RETURN}, "ANN ", "ANN ", "PLAYER: ANN", false},
        {"enter on blanks restores the name", "   ", "BOB", {VK_RETURN}, "BOB", "BOB", "PLAYER: BOB", false},
        {"enter on an empty name is ignored", "", "BOB", {VK_RETURN}, "", "BOB", "(unchanged)", true},
        {"escape shows the restored name", "XYZ", "BOB", {'Q', VK_ESCAPE}, "BOB", "BOB", "PLAYER: BOB", false},
        {"umlaut keys", "", "", {VK_OEM_1, VK_OEM_3, VK_OEM_7}, "\xDC\xD6\xC4", "", "PLAYER: \xDC\xD6\xC4_", true},
        {"keys that do not type", "AN", "", {VK_F1, VK_NUMPAD0, VK_OEM_MINUS, VK_TAB, VK_DELETE}, "AN", "", "(unchanged)", true},
        {"nothing after the entry ended", "", "", {VK_RETURN /*ignored*/, 'A', VK_RETURN, 'B'}, "A", "A", "PLAYER: A", false},
    };
    for (const Case& c : cases) {
        PlayerName = c.name;
        SavedPlayerName = c.saved;
        NameEntryActive = true;
        MenuItems[11].Text = "(unchanged)";
        for (WORD k : c.keys)
            GameKeyDown(k, 0);
        EXPECT_EQ(PlayerName, c.nameAfter) << c.what;
        EXPECT_EQ(SavedPlayerName, c.savedAfter) << c.what;
        EXPECT_EQ(MenuItems[11].Text, c.text) << c.what;
        EXPECT_EQ(NameEntryActive, c.active) << c.what;
    }
}

TEST_F(NameEditorTest, EscapeEndsOnlyTheEntry) {
    PlayerName = "X";
    SavedPlayerName = "BOB";
    GameKeyDown(VK_ESCAPE, 0);
    EXPECT_TRUE(NameEntryEscaped);
    EXPECT_FALSE(NameEntryActive);
    EXPECT_EQ(CurrentPage, pgLevelAndPlayer);
}

TEST_F(NameEditorTest, GermanPrefix) {
    Language = 1;
    GameKeyDown('O', 0);
    EXPECT_EQ(MenuItems[11].Text, "SPIELER: O_");
}

TEST_F(NameEditorTest, ActsOnlyOnThePlayerPageWhileEditing) {
    for (auto [page, active] : {std::pair{pgInformation, true}, std::pair{pgLevelAndPlayer, false}, std::pair{pgProgramInfo, true}}) {
        CurrentPage = static_cast<std::uint8_t>(page);
        NameEntryActive = active;
        PlayerName = "AB";
        MenuItems[11].Text = "T";
        layouts.clear();
        GameKeyDown('C', 0);
        GameKeyDown(VK_ESCAPE, 0);
        EXPECT_EQ(PlayerName, "AB");
        EXPECT_EQ(MenuItems[11].Text, "T");
        EXPECT_EQ(NameEntryActive, active);
        EXPECT_TRUE(layouts.empty());
    }
}

TEST_F(NameEditorTest, PlayerItemRowDependsOnTheNumberOfLevelSets) {
    const std::pair<vcl::TStringList, std::string> cases[] = {
        {vcl::TStringList{}, "11-11,11480,111-A0104,"},
        {vcl::TStringList{"A"}, "11-11,11480,111-A0104,"},
        {vcl::TStringList{"A", "B"}, "11-11,11520,111-A0104,"},
    };
    for (const auto& [sets, layout] : cases) {
        LevelSetList = sets;
        layouts.clear();
        NameEntryActive = true;
        GameKeyDown(VK_F1, 0);  // even a key that types nothing lays the item out again
        GameKeyDown(VK_RETURN, 0);
        EXPECT_EQ(layouts, (std::vector<std::string>{layout, layout}));
    }
}

} // namespace
