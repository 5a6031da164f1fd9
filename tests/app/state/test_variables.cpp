// The frame dispatcher, the close request, the mouse procedures and the player-name editor.
#include "AppFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

namespace {

// Drives the game's callbacks, GameFrame, GameCloseRequest, the mouse procedures and GameKeyDown,
// with AppServices bound to lambdas that record what was called. GameFrame reads the clock and the
// frame time, runs the handler chosen by GameState, adds the brightness overlay and, if an exit
// was requested, cleans up and ends the process. The name editor tests feed key codes and compare
// the name, the menu text and the layout calls. All of this acts on shared globals, which
// ResetVariables puts back. The last tests check that reset itself against values remembered
// before the first test ran.
class FrameTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // A fifteenth of a second, about 0.067; FrameTimeRules probes just around this limit.
        SlowFrameLimit = 1.0f / 15.0f;
        AppServices.TickCount = [this] { return ticks; };
        AppServices.GetElapsedTime = [this] { return elapsed; };
        AppServices.SetElapsedTime = [this](float v) { elapsed = v; };
        // std::to_string writes six decimals, 0.015000, and the first five characters leave the
        // 0.015 that the tests compare.
        AppServices.WaitFrame = [this](float s) { calls.push_back("wait " + std::to_string(s).substr(0, 5)); };
        AppServices.DrawBrightness = [this] { calls.push_back("brightness"); };
        AppServices.Quit = [this] { calls.push_back("quit"); };
        AppServices.ExitCleanup = [this] { calls.push_back("cleanup"); };
        AppServices.StopMusicAndSounds = [this] { calls.push_back("stop"); };
        AppServices.RebuildPage = [this] { calls.push_back("rebuild"); };
    }
    // Every handler writes down its name and what it saw of the frame.
    void InstallAllHandlers() {
        // Pairs each handler member with a short name, so a single loop can bind them all to the
        // same recording lambda.
        const std::pair<std::function<void()> TAppServices::*, const char*> handlers[] = {
            {&TAppServices::LoadingFrame, "loading"},
            {&TAppServices::MenuFrame, "menu"},
            {&TAppServices::PlayFrame, "play"},
            {&TAppServices::BigHintFrame, "bighint"},
            {&TAppServices::LevelTransitionFrame, "transition"},
            {&TAppServices::EnterGameFrame, "enter"},
            {&TAppServices::LeaveGameFrame, "leave"},
            {&TAppServices::ExitShowFrame, "exitshow"},
        };
        for (const auto& [entry, name] : handlers)
            AppServices.*entry = [this, name = std::string(name)] {
                calls.push_back(name);
                // Taken while the handler runs, because the tests need what a handler sees and not
                // what the globals hold after the frame.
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
    // States below 20 run without the wait; from 20 on the wait comes first, even for a number
    // that has no handler, such as 45 or 255. Some handlers serve several states: 30, 35 and 40
    // share the transition, and 60, 65 and 70 the way out of the game.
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
    AppServices.MenuFrame = [this] { calls.push_back("menu"); };
    for (int state : {0, 20, 35, 250}) {
        calls.clear();
        GameState = static_cast<std::uint8_t>(state);
        // Without brightness correction the frame may leave only the wait behind, which applies to
        // the states from 20 on.
        BrightnessStep = 0;
        GameFrame();
        EXPECT_TRUE(calls.empty() || calls == std::vector<std::string>{"wait 0.015"}) << state;
        calls.clear();
        BrightnessStep = -2;
        GameFrame();
        EXPECT_EQ(calls.back(), "brightness") << state;
        // A state whose handler is not bound must not fall through to the menu, the one handler
        // that is bound here.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "menu"), 0) << state;
    }
}

TEST_F(FrameTest, BrightnessOverlayFollowsTheHandler) {
    InstallAllHandlers();
    GameState = 10;
    // Both signs count: a step other than 0 draws the overlay, and it has to come after the
    // handler so that it covers the finished picture.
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
    // The slow test is a strict greater-than: the limit itself is not slow, but the next float
    // above it, made by nextafter, is. Only 0 is altered; the other times reach the handler
    // unchanged, which is why exact comparison is right here.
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
    // Each read returns a higher number, so a second read in the same frame would show up both in
    // the count and as 4243 in NowTicks.
    AppServices.TickCount = [&] { return 4242u + static_cast<std::uint32_t>(reads++); };
    AppServices.PlayFrame = [&] { seenTicks = NowTicks; };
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
    // Starts at a value that is not expected, so a frame that returns without ending the process
    // is told apart from an end with status 0.
    int status = -1;
    try {
        GameFrame();
    } catch (const ProcessEnded& e) {
        status = e.status;
    }
    EXPECT_EQ(status, 0);
    // The requested exit still lets the frame finish, overlay included. Cleanup comes before quit,
    // and since Quit only records here, the exception is thrown after it.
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
    // With exit pictures left, a close request from the menu or the game leads to state 250, and
    // sounds stop only when it does not come from the menu. Without pictures, or while still
    // loading, ExitRequested is set and the state stays. A request during the show changes no
    // state and calls nothing.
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
        // The request changes several globals, so each case starts from a fresh set; SetUp then
        // binds the services again, which the reset removes. The recorded calls are a member of
        // the fixture and have to be cleared separately.
        ResetVariables();
        SetUp();
        calls.clear();
        GameState = static_cast<std::uint8_t>(c.state);
        ExitPicturesLeft = static_cast<std::uint8_t>(c.exitPictures);
        NowTicks = 777;
        SlideDeadline = 5;
        PreviousPage = 3;
        // Set to true so that the false below must come from the request: the window is never
        // closed directly, the end comes through GameFrame.
        bool canClose = true;
        GameCloseRequest(canClose);
        EXPECT_FALSE(canClose) << c.state;
        EXPECT_EQ(PreviousPage, 1) << c.state;
        EXPECT_EQ(ExitRequested, c.exitRequested) << c.state;
        EXPECT_EQ(GameState, c.stateAfter) << c.state;
        EXPECT_EQ(calls, c.calls) << c.state;
        EXPECT_EQ(CloseRequested, c.closeRequested) << c.state;
        // Moving the deadline to the current tick, 777, makes the running picture due at once.
        // When the program ends without pictures the deadline stays at 5.
        EXPECT_EQ(SlideDeadline, c.exitRequested ? 5u : 777u) << c.state;
    }
}

TEST_F(FrameTest, CloseWithoutExitPicturesEndsAtTheNextFrame) {
    InstallAllHandlers();
    GameState = 10;
    bool canClose = true;
    // ExitPicturesLeft is 0 after a reset, so this request only sets ExitRequested. The next frame
    // still runs the menu handler before it ends the process.
    GameCloseRequest(canClose);
    EXPECT_THROW(GameFrame(), ProcessEnded);
    EXPECT_EQ(calls, (std::vector<std::string>{"menu", "cleanup", "quit"}));
}

// Each button has two flags: down follows the button, while clicked is set by the press and stays
// until something consumes it. A press and release between two frames is therefore not lost.
TEST_F(AppTest, MouseLatchesStayUntilConsumed) {
    struct Case {
        int button;
        bool TMouseState::*clicked;
        bool TMouseState::*down;
    };
    // The pointers to members let one loop check all three buttons against their own pair of
    // flags.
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
        // Adding up the flags shows that the other two buttons were not touched, which the checks
        // through the member pointers cannot show.
        const int held = MouseState.LeftDown + MouseState.RightDown + MouseState.MiddleDown;
        const int latched = MouseState.LeftClicked + MouseState.RightClicked + MouseState.MiddleClicked;
        EXPECT_EQ(held, 0);
        EXPECT_EQ(latched, 1) << "only button " << c.button;
    }
    // Coordinates are signed, so a position above the upper edge arrives as -4 and does not wrap
    // round.
    GameMouseMove(0, 321, -4);
    EXPECT_EQ(MouseState.X, 321);
    EXPECT_EQ(MouseState.Y, -4);
}

class NameEditorTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The editor reacts only on this page with the entry active, so both are set before a key
        // is sent.
        CurrentPage = pgLevelAndPlayer;
        NameEntryActive = true;
        LevelSetList = vcl::TStringList{"SET1"};
        // Joins the three arguments into one string, so a test can compare a whole layout call at
        // once.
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
    // The name holds at most 15 characters. Enter stores it as typed, trailing blanks included,
    // but shows it trimmed; a name of blanks only is replaced by the saved one, and an empty name
    // keeps the entry open. Escape restores the saved name as well. The underscore at the end of
    // the text is shown only while the entry is active. The three umlauts are single Latin-1
    // bytes.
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
        // An earlier case may have ended the entry with Enter or Escape, after which keys are
        // ignored.
        NameEntryActive = true;
        // This marker survives when a key does not change the name, which shows that the menu text
        // is not rewritten for such keys.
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
    // The flag tells that Escape was used up by the editor; the page stays, so the same key press
    // does not also leave the page here.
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
    // Either condition alone is not enough: the right page without an active entry ignores keys,
    // and so does an active entry on another page. Both a letter and Escape are tried, since they
    // take different ways through the editor.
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
    // Only the row differs: with two or more level sets the item moves down from 480 to 520. No
    // set at all is laid out like a single one.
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
        // One layout call per key. The name is empty here, so Enter is ignored and the entry stays
        // open, yet the item is laid out for it as well.
        EXPECT_EQ(layouts, (std::vector<std::string>{layout, layout}));
    }
}

} // namespace

namespace {

// One shared global (or one field of a record global) as the start-value test sees it: what it
// held when the process started, a value no start gives it, and whether it is back.
struct WatchedGlobal {
    std::string name;
    // Has to run before asRemembered means anything; until then the comparison is made with a
    // default-constructed value.
    std::function<void()> remember;
    // Overwrites the global itself, so a reset must follow before other code relies on it.
    std::function<void()> spoil;
    std::function<bool()> asRemembered;
};

// T is deduced from both the global and the spoilt value, so the two must have exactly the same
// type; this is why the list spells out std::uint8_t{7} or 99u.
template <typename T>
WatchedGlobal Watch(std::string name, T& global, T spoilt) {
    // Shared between the remember and compare lambdas, so both work on one copy of the value, even
    // when the WatchedGlobal is copied. The global is captured by reference and has to outlive the
    // entry.
    auto remembered = std::make_shared<T>();
    return {std::move(name), [&global, remembered] { *remembered = global; },
            [&global, spoilt] { global = spoilt; }, [&global, remembered] { return global == *remembered; }};
}

// A made-up address that is only stored and compared in this test. It must never be dereferenced
// or released.
TQDTexture* const kSomeTexture = reinterpret_cast<TQDTexture*>(std::uintptr_t{0x1000});
IDirect3DSurface8* const kSomeSurface = reinterpret_cast<IDirect3DSurface8*>(std::uintptr_t{0x2000});

// Lists what the reset is checked for, so a new global is covered only once it has an entry here.
// The second value must differ from the start value: Fullscreen and FirstStart start as true and
// are therefore spoilt with false. Large arrays are sampled by single elements, such as KeyHits at
// 1 and 255.
std::vector<WatchedGlobal> EveryGlobal() {
    return {
        Watch("Variables", Variables, reinterpret_cast<TVariables*>(std::uintptr_t{0x10})),
        Watch("MusicEngine", MusicEngine, reinterpret_cast<TQDMusicEngine*>(std::uintptr_t{0x20})),
        Watch("GameState", GameState, gsPlay),
        Watch("LoadingStep", LoadingStep, std::uint8_t{7}),
        Watch("CurrentPage", CurrentPage, pgSetup),
        Watch("PreviousPage", PreviousPage, pgQuitQuestion),
        Watch("ExitRequested", ExitRequested, true),
        Watch("CloseRequested", CloseRequested, true),
        Watch("NowTicks", NowTicks, 99u),
        Watch("SlowFrame", SlowFrame, true),
        Watch("SlowFrameLimit", SlowFrameLimit, 0.5f),
        Watch("DisplaySettings.DesignWidth", DisplaySettings.DesignWidth, std::uint16_t{1}),
        Watch("DisplaySettings.DesignHeight", DisplaySettings.DesignHeight, std::uint16_t{2}),
        Watch("DisplaySettings.Width", DisplaySettings.Width, std::uint16_t{3}),
        Watch("DisplaySettings.Height", DisplaySettings.Height, std::uint16_t{4}),
        Watch("DisplaySettings.Depth", DisplaySettings.Depth, std::uint8_t{32}),
        Watch("DisplaySettings.Fullscreen", DisplaySettings.Fullscreen, false),
        Watch("DisplayModes", DisplayModes, vcl::TStringList{"9908000600"}),
        Watch("DisplayModeIndex", DisplayModeIndex, std::uint16_t{5}),
        Watch("DesktopWidth", DesktopWidth, std::uint16_t{1920}),
        Watch("DesktopHeight", DesktopHeight, std::uint16_t{1080}),
        Watch("DesktopDepth", DesktopDepth, std::uint16_t{32}),
        Watch("WideDesktop", WideDesktop, true),
        Watch("ScaleX", ScaleX, 1.25f),
        Watch("ScaleY", ScaleY, 0.75f),
        Watch("MultiSampleCaps.Fullscreen[4]", MultiSampleCaps.Fullscreen[4], true),
        Watch("MultiSampleCaps.Windowed[1]", MultiSampleCaps.Windowed[1], true),
        Watch("MultiSampleCaps.AntiAliasLevel", MultiSampleCaps.AntiAliasLevel, std::uint8_t{4}),
        Watch("MultiSampleCaps.EditLevel", MultiSampleCaps.EditLevel, std::uint8_t{2}),
        Watch("StencilAvailable", StencilAvailable, true),
        Watch("BrightnessStep", BrightnessStep, std::int8_t{-3}),
        Watch("Language", Language, lgGerman),
        Watch("ShadowsOn", ShadowsOn, true),
        Watch("SoundOn", SoundOn, true),
        Watch("HintsOn", HintsOn, true),
        Watch("MusicChoice", MusicChoice, std::uint8_t{3}),
        Watch("PlayingMusicChoice", PlayingMusicChoice, std::uint8_t{4}),
        Watch("MusicVolume", MusicVolume, std::uint8_t{39}),
        Watch("MeshSet", MeshSet, std::uint8_t{1}),
        Watch("TextureSet", TextureSet, std::uint8_t{1}),
        Watch("FontChoice", FontChoice, std::uint8_t{2}),
        Watch("LanguageCount", LanguageCount, std::uint8_t{2}),
        Watch("MusicTrackCount", MusicTrackCount, std::uint8_t{6}),
        Watch("FontCount", FontCount, std::uint8_t{3}),
        Watch("SoundCount", SoundCount, std::uint8_t{9}),
        Watch("ExitPicturesLeft", ExitPicturesLeft, std::uint8_t{2}),
        Watch("SlideSeconds", SlideSeconds, std::uint8_t{3}),
        Watch("LastSlideSeconds", LastSlideSeconds, std::uint8_t{5}),
        Watch("SlideDeadline", SlideDeadline, 12345u),
        Watch("StayOnLastPicture", StayOnLastPicture, true),
        Watch("MenuItems[1].Text", MenuItems[1].Text, std::string("START")),
        Watch("MenuItems[25].HitX2", MenuItems[25].HitX2, 640),
        Watch("ItemCount", ItemCount, std::uint8_t{12}),
        Watch("HintLines.Texts[2]", HintLines.Texts[2], std::string("HINT")),
        Watch("HintLines.FadeValue", HintLines.FadeValue, 0.5f),
        Watch("ColorFades[5].HighColor", ColorFades[5].HighColor, 0xFFFFFFu),
        Watch("PageTransition.PlainDuration", PageTransition.PlainDuration, std::uint16_t{350}),
        Watch("HoveredItem", HoveredItem, std::uint8_t{3}),
        Watch("ClickedItemFont", ClickedItemFont, std::uint8_t{1}),
        Watch("ChangeBackground", ChangeBackground, true),
        Watch("InfoKind", InfoKind, pgCredits),
        Watch("InfoSubPage", InfoSubPage, std::uint8_t{2}),
        Watch("MenuMusicFirstLoad", MenuMusicFirstLoad, true),
        Watch("ShowFps", ShowFps, true),
        Watch("KeyHits[1]", KeyHits[1], true),
        Watch("KeyHits[255]", KeyHits[255], true),
        Watch("FontSlots[3].GlyphPos[60]", FontSlots[3].GlyphPos[60], std::uint16_t{500}),
        Watch("FontSlots[0].OriginY", FontSlots[0].OriginY, std::int16_t{-2}),
        Watch("FontSpacingAdjust[2]", FontSpacingAdjust[2], std::int8_t{-1}),
        Watch("FontRowStarts[3][3]", FontRowStarts[3][3], std::uint16_t{65535}),
        Watch("FontSizePercent", FontSizePercent, std::uint16_t{100}),
        Watch("FontRowHeight", FontRowHeight, std::uint16_t{64}),
        Watch("GlyphSpacingReduction", GlyphSpacingReduction, std::uint8_t{1}),
        Watch("FontGlyphCount", FontGlyphCount, std::uint8_t{58}),
        Watch("FontScaleX", FontScaleX, 1.0f),
        Watch("FontScaleY", FontScaleY, 1.0f),
        Watch("MouseState.X", MouseState.X, 17),
        Watch("MouseState.HotSpotY", MouseState.HotSpotY, std::int8_t{-4}),
        Watch("MouseState.LeftClicked", MouseState.LeftClicked, true),
        Watch("MouseState.RightDown", MouseState.RightDown, true),
        Watch("MouseState.CursorColor", MouseState.CursorColor, 0xFF00FF00u),
        Watch("ProductName", ProductName, std::string("CAIRNFALL")),
        Watch("BackgroundTexture", BackgroundTexture, kSomeTexture),
        Watch("NextBackgroundTexture", NextBackgroundTexture, kSomeTexture),
        Watch("CursorTexture", CursorTexture, kSomeTexture),
        Watch("FontTexture", FontTexture, kSomeTexture),
        Watch("PreviewTexture", PreviewTexture, kSomeTexture),
        Watch("LargeOverlayTexture", LargeOverlayTexture, kSomeTexture),
        Watch("SmallOverlayTexture", SmallOverlayTexture, kSomeTexture),
        Watch("ParticleTexture", ParticleTexture, kSomeTexture),
        Watch("ReflectionTexture", ReflectionTexture, reinterpret_cast<IDirect3DTexture8*>(std::uintptr_t{0x3000})),
        Watch("ReflectionSurface", ReflectionSurface, kSomeSurface),
        Watch("ReflectionDepthSurface", ReflectionDepthSurface, kSomeSurface),
        Watch("ReflectionTargetReady", ReflectionTargetReady, true),
        Watch("SavedRenderTarget", SavedRenderTarget, kSomeSurface),
        Watch("SavedDepthSurface", SavedDepthSurface, kSomeSurface),
        Watch("SceneLight.BaseDirection.x", SceneLight.BaseDirection.x, 12.0f),
        Watch("SceneLight.Diffuse.g", SceneLight.Diffuse.g, 0.5f),
        Watch("SceneLight.Direction.y", SceneLight.Direction.y, -45.9f),
        Watch("SceneLight.Ambient.a", SceneLight.Ambient.a, 0.25f),
        Watch("ReflectionOn", ReflectionOn, true),
        Watch("ReflectSkyBox", ReflectSkyBox, true),
        Watch("ReflectGround", ReflectGround, true),
        Watch("ReflectAddOns", ReflectAddOns, true),
        Watch("ReflectSocket", ReflectSocket, true),
        Watch("ReflectionBlend", ReflectionBlend, 0.6f),
        Watch("ReflectionSize", ReflectionSize, std::uint8_t{128}),
        Watch("RecordRingShown", RecordRingShown, true),
        Watch("RecordRingRadius", RecordRingRadius, 3.5f),
        Watch("LevelSetList", LevelSetList, vcl::TStringList{"SET1", "SET2"}),
        Watch("PlayerName", PlayerName, std::string("ANN")),
        Watch("SavedPlayerName", SavedPlayerName, std::string("BOB")),
        Watch("NameEntryActive", NameEntryActive, true),
        Watch("NameEntryEscaped", NameEntryEscaped, true),
        Watch("CurrentLevelSet", CurrentLevelSet, std::uint8_t{2}),
        Watch("CurrentLevel", CurrentLevel, std::int16_t{-3}),
        Watch("OnlyDefaultGraphics", OnlyDefaultGraphics, true),
        Watch("LevelPictureNumber", LevelPictureNumber, std::uint8_t{9}),
        Watch("RecordHeights[0]", RecordHeights[0], 4.5f),
        Watch("RecordStones[205]", RecordStones[205], std::uint8_t{17}),
        Watch("RecordPoints[6]", RecordPoints[6], std::uint16_t{900}),
        Watch("RecordNames[3]", RecordNames[3], std::string("ANN")),
        Watch("FirstLevel", FirstLevel, std::int16_t{-2}),
        Watch("LastLevel", LastLevel, std::int16_t{12}),
        Watch("UnlockedLevel", UnlockedLevel, std::uint8_t{9}),
        Watch("FirstStart", FirstStart, false),
        Watch("StartAfterManual", StartAfterManual, true),
        Watch("TangramTarget", TangramTarget, true),
    };
}

// What every global held when the process started, taken before the first test runs.
std::vector<WatchedGlobal>& AtProcessStart() {
    // Built once at the first call and shared by all callers. A fresh list from EveryGlobal would
    // have its own copies, without the values remembered at the start.
    static std::vector<WatchedGlobal> globals = EveryGlobal();
    return globals;
}

// Google Test runs an environment's SetUp before the first test, when static initialisation of the
// program is over but no test has changed a global yet. Taking the values inside a test would make
// them depend on the order of the tests. The framework owns the registered object and deletes it.
class RememberProcessStart : public ::testing::Environment {
public:
    void SetUp() override {
        for (auto& g : AtProcessStart())
            g.remember();
    }
};
::testing::Environment* const g_processStart = ::testing::AddGlobalTestEnvironment(new RememberProcessStart);

TEST(StartValues, ResetGivesEveryGlobalItsValueAtProcessStart) {
    // The reset used to repeat the start values by hand and missed the scene light, the
    // reflection settings, the record ring and the picture references.
    for (auto& g : AtProcessStart())
        g.spoil();
    // Checked in a pass of its own after everything was spoilt. An entry whose spoilt value equals
    // the start value would pass below even if the reset forgot it, so that counts as an error in
    // the list.
    for (const auto& g : AtProcessStart())
        ASSERT_FALSE(g.asRemembered()) << g.name << ": the spoilt value must differ from the start value";
    ResetVariables();
    for (const auto& g : AtProcessStart())
        EXPECT_TRUE(g.asRemembered()) << g.name;
}

TEST(StartValues, AreTheDocumentedOnes) {
    ResetVariables();
    // Everything is zero, false, empty or none, except the start-up mode and design size and
    // the scale, which is 1 until the loading sequence computes it.
    EXPECT_EQ(GameState, gsFirstLoadingFrame);
    // The previous test only compares with the process start and would accept a wrong start value.
    // The numbers are therefore written out here.
    EXPECT_EQ(DisplaySettings.Width, 640);
    EXPECT_EQ(DisplaySettings.Height, 480);
    EXPECT_EQ(DisplaySettings.Depth, 16);
    EXPECT_TRUE(DisplaySettings.Fullscreen);
    EXPECT_EQ(DisplaySettings.DesignWidth, 800);
    EXPECT_EQ(DisplaySettings.DesignHeight, 600);
    EXPECT_EQ(ScaleX, 1.0f);
    EXPECT_EQ(ScaleY, 1.0f);
    EXPECT_EQ(SceneLight.BaseDirection.x, 0.0f);
    EXPECT_EQ(SceneLight.Direction.y, 0.0f);
    EXPECT_EQ(SceneLight.Diffuse.r, 0.0f);
    EXPECT_EQ(SceneLight.Ambient.a, 0.0f);
    EXPECT_EQ(CurrentLevel, 0);
    EXPECT_EQ(CurrentLevelSet, 0);
    EXPECT_FALSE(OnlyDefaultGraphics);
    // RecordSlot turns a level number into an array index. Level 1 and the highest level are
    // picked as samples of the record tables.
    EXPECT_EQ(RecordPoints[RecordSlot(1)], 0);
    EXPECT_EQ(RecordNames[RecordSlot(kHighestLevel)], "");
    EXPECT_FALSE(ReflectionOn || ReflectSkyBox || ReflectGround || ReflectAddOns || ReflectSocket);
    EXPECT_EQ(ReflectionBlend, 0.0f);
    EXPECT_EQ(ReflectionSize, 0);
    EXPECT_FALSE(RecordRingShown);
    EXPECT_EQ(RecordRingRadius, 0.0f);
    EXPECT_EQ(BackgroundTexture, nullptr);
    EXPECT_EQ(SavedDepthSurface, nullptr);
    // The level range of a set without levels, the levels open without any record, and a first
    // start (which shows the manual first).
    EXPECT_EQ(FirstLevel, 100);
    // The first level lies above the last, 100 against 0, so the range is empty and no level
    // number falls into it.
    EXPECT_EQ(LastLevel, 0);
    EXPECT_EQ(UnlockedLevel, 3);
    EXPECT_TRUE(FirstStart);
    EXPECT_FALSE(StartAfterManual || TangramTarget);
}

TEST(StartValues, ResetUnbindsTheServices) {
    AppServices.TickCount = [] { return 77u; };
    // This handler reports a failure if it is ever called, so the frame below passes only when the
    // reset has really removed it.
    AppServices.MenuFrame = [] { FAIL() << "a handler bound before the reset"; };
    ResetVariables();
    // The default clock returns 0 instead of being an empty function, so GameFrame can run without
    // services bound.
    EXPECT_EQ(AppServices.TickCount(), 0u);
    // Selects the state whose handler was bound above; in another state the old handler would not
    // be called and the check would prove nothing.
    GameState = gsMenu;
    GameFrame();  // the default handler draws nothing
    // This test has no fixture to tidy up after it, so the state it selected and the values the
    // frame wrote are put back by hand.
    ResetVariables();
}

} // namespace
