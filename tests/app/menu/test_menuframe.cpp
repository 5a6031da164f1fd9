// The menu frame and the keys the menu shares with game play: Escape on each kind of page, the
// key edges, the frames-per-second readout and the three ways a menu frame is drawn.
#include "LoadingFixture.h"

#include "dinput/dinput.h"

namespace {

class MenuFrameTest : public LoadingTest {
protected:
    // One reading of the keyboard with `keys` held, then the menu's Escape handling.
    void Keys(std::set<int> keys) {
        nextKeys = std::move(keys);
        menu.PollMenuKeys();
        menu.HandleEscape();
    }
};

TEST_F(MenuFrameTest, EscapeOnEachKindOfPage) {
    WriteData("MUSIC\\MENU.OGG", "menu music");
    const struct {
        const char* what;
        std::uint8_t page;
        std::uint8_t effect;        // a transition running
        bool nameEntry, nameEntryEnded, manualFirst;
        std::uint8_t musicChoice;
        std::uint8_t pageAfter;
        std::vector<std::string> calls;
        bool hit;
    } rows[] = {
        {"the quit question goes back to the main page", pgQuitQuestion, 0, false, false, false, 1, pgMain,
         {"page with hints reset"}, true},
        {"the language choice cannot be left", pgLanguageChoice, 0, false, false, false, 1, pgLanguageChoice, {}, true},
        {"the main page stays as it is", pgMain, 0, false, false, false, 1, pgMain, {}, true},
        {"the setup page", pgSetup, 0, false, false, false, 1, pgMain, {"page with hints reset"}, true},
        {"an information page", pgCredits, 0, false, false, false, 1, pgMain, {"page with hints reset"}, true},
        {"the manual shown before the first game cannot be left", pgManual, 0, false, false, true, 1, pgManual, {},
         true},
        {"the manual otherwise", pgManual, 0, false, false, false, 1, pgMain, {"page with hints reset"}, true},
        {"while the name is typed only the entry ends", pgLevelAndPlayer, 0, true, false, false, 1, pgLevelAndPlayer,
         {}, true},
        {"the name editor ended the entry on this Escape", pgLevelAndPlayer, 0, false, true, false, 1,
         pgLevelAndPlayer, {}, true},
        {"the level page otherwise", pgLevelAndPlayer, 0, false, false, false, 1, pgMain, {"page with hints reset"},
         true},
        {"the solved level set starts the menu music again", pgSetSolved, 0, false, false, false, 1, pgMain,
         {"ogg MUSIC\\MENU.OGG -> 1", "ogg loops -1 -> 1", "ogg volume 2 -> 1", "play ogg 1", "page with hints reset"},
         true},
        {"the solved level set with the music off", pgSetSolved, 0, false, false, false, 0, pgMain,
         {"page with hints reset"}, true},
        {"nothing while a background transition runs", pgQuitQuestion, 3, false, false, false, 1, pgQuitQuestion, {},
         false},
        {"nothing while a page fades in", pgSetup, 4, false, false, false, 1, pgSetup, {}, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        CurrentPage = r.page;
        PreviousPage = pgNone;
        ClickedItemFont = 3;
        EffectType = r.effect;
        NameEntryActive = r.nameEntry;
        NameEntryEscaped = r.nameEntryEnded;
        StartAfterManual = r.manualFirst;
        MusicChoice = r.musicChoice;
        ChangeBackground = false;
        InfoKind = pgManual;
        InfoSubPage = 2;
        nextKeys.clear();
        menu.PollMenuKeys();
        TakeEvents();
        Keys({DIK_ESCAPE});
        EXPECT_EQ(KeyHits[DIK_ESCAPE], r.hit);
        EXPECT_EQ(CurrentPage, r.pageAfter);
        EXPECT_EQ(TakeEvents(), r.calls);
        EXPECT_FALSE(NameEntryActive);
        EXPECT_FALSE(NameEntryEscaped) << "the mark lives one frame";
        const bool leftThePage = r.hit && r.page != pgLanguageChoice && !(r.page == pgManual && r.manualFirst) &&
                                 !(r.page == pgLevelAndPlayer && (r.nameEntry || r.nameEntryEnded));
        EXPECT_EQ(PreviousPage, leftThePage ? r.page : pgNone);
        EXPECT_EQ(ClickedItemFont, leftThePage ? 0 : 3);
        EXPECT_EQ(ChangeBackground, r.hit && r.page == pgLevelAndPlayer);
        const bool manualLeft = r.hit && r.page == pgManual && !r.manualFirst;
        EXPECT_EQ(InfoKind, manualLeft ? 0 : pgManual);
        EXPECT_EQ(InfoSubPage, manualLeft ? 0 : 2);
        if (r.effect == 0) {
            EXPECT_EQ(EffectType, 0);
        }
    }
}

// A key counts once when it goes down: held across frames, or already held when a transition
// ends, it is no new press. Space counts even while a transition runs.
TEST_F(MenuFrameTest, KeyEdges) {
    const struct {
        std::set<int> keys;
        std::uint8_t effect;
        bool escape, space;
    } frames[] = {
        {{}, 0, false, false},
        {{DIK_ESCAPE}, 0, true, false},
        {{DIK_ESCAPE}, 0, false, false},             // held
        {{}, 0, false, false},
        {{DIK_ESCAPE, DIK_SPACE}, 3, false, true},  // pressed during a transition
        {{DIK_ESCAPE, DIK_SPACE}, 0, false, false}, // still held when it has ended
        {{DIK_SPACE}, 0, false, false},
        {{DIK_ESCAPE}, 0, true, false},
        {{DIK_SPACE}, 4, false, true},
    };
    CurrentPage = pgMain;
    int i = 0;
    for (const auto& f : frames) {
        SCOPED_TRACE("frame " + std::to_string(i++));
        EffectType = f.effect;
        nextKeys = f.keys;
        menu.PollMenuKeys();
        EXPECT_EQ(KeyHits[DIK_ESCAPE], f.escape);
        EXPECT_EQ(KeyHits[DIK_SPACE], f.space);
    }
}

// Escape ends the name entry on the level page; the next Escape goes back to the main page.
TEST_F(MenuFrameTest, EscapeWhileTypingTheNameThenAgain) {
    CurrentPage = pgLevelAndPlayer;
    NameEntryActive = true;
    PlayerName = "ANNA";
    SavedPlayerName = "BERT";
    GameKeyDown(VK_ESCAPE, 0);  // the window delivers the key before the frame
    Keys({DIK_ESCAPE});
    EXPECT_EQ(CurrentPage, pgLevelAndPlayer);
    EXPECT_EQ(PlayerName, "BERT");
    Keys({});
    Keys({});
    EXPECT_EQ(CurrentPage, pgLevelAndPlayer);
    TakeEvents();
    Keys({DIK_ESCAPE});
    EXPECT_EQ(CurrentPage, pgMain);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"page with hints reset"}));

    // An Escape the editor saw while the frame could not take it (a page fading in) does not
    // swallow the player's next Escape.
    CurrentPage = pgLevelAndPlayer;
    NameEntryActive = true;
    GameKeyDown(VK_ESCAPE, 0);
    EffectType = 4;
    Keys({DIK_ESCAPE});
    EffectType = 0;
    Keys({});
    Keys({DIK_ESCAPE});
    EXPECT_EQ(CurrentPage, pgMain);
}

// The readout shows from the moment Shift+I is pressed for as long as a Shift key is held.
TEST_F(MenuFrameTest, FramesPerSecondReadout) {
    const struct {
        std::set<int> keys;
        bool shown;
    } frames[] = {
        {{DIK_I}, false},
        {{DIK_LSHIFT}, false},
        {{DIK_LSHIFT, DIK_I}, true},
        {{DIK_LSHIFT}, true},
        {{DIK_RSHIFT}, true},
        {{}, false},
        {{DIK_RSHIFT, DIK_I}, true},
        {{DIK_I}, false},
    };
    int i = 0;
    for (const auto& f : frames) {
        SCOPED_TRACE("frame " + std::to_string(i++));
        Keys(f.keys);
        EXPECT_EQ(ShowFps, f.shown);
    }
}

TEST_F(MenuFrameTest, TheReadoutIsRedOverDarkRedInScreenPixels) {
    ScaleX = ScaleY = 2.0f;
    menu.DrawFps();
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"text FPS: 61 at 2,10 FF400000", "text FPS: 61 at 1,10 FFFF0000"}));
}

// The three ways a frame is drawn: the page with clicks applied; a page fading in, items drawn
// under the fading background and clicks kept for later; a background transition alone, which
// starts the page's fade when it ends.
TEST_F(MenuFrameTest, TheFrameByTransition) {
    WritePicture("GRAPHICS\\ONE.K7G", 32, 32);
    WritePicture("GRAPHICS\\TWO.K7G", 64, 64);
    CursorTexture = &cursorPicture;
    cursorPicture.Width = cursorPicture.Height = 16;
    effects.StartTransition("ONE.K7G", 0, 0, 0, false);
    ASSERT_EQ(background.Width, 32);
    CurrentPage = pgSetup;
    ItemCount = 0;
    ShowFps = true;
    nextKeys = {DIK_LSHIFT, DIK_I};

    // The page itself: its background, then the cursor; clicks are taken; the readout shows.
    MouseState.LeftClicked = true;
    recorder.Clear();
    TakeEvents();
    menu.MenuFrame();
    auto quads = recorder.Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].texture, background.Texture);
    EXPECT_EQ(quads[0].w, 800.0f);
    EXPECT_EQ(quads[0].h, 600.0f);
    EXPECT_FALSE(MouseState.LeftClicked) << "the click was taken";
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"cursor", "text FPS: 61 at 2,10 FF400000",
                                                      "text FPS: 61 at 1,10 FFFF0000"}));

    // A background transition: only the pictures are drawn, the click waits.
    NowTicks = 1000;
    effects.StartTransition("TWO.K7G", 3, 200, 0, false);
    ASSERT_EQ(EffectType, 3);
    PageTransition.PlainEffect = 4;
    PageTransition.PlainDuration = 350;
    MouseState.LeftClicked = true;
    recorder.Clear();
    menu.MenuFrame();
    quads = recorder.Quads();
    ASSERT_EQ(quads.size(), 1u) << "the first frame of the cross-fade shows the old picture";
    EXPECT_EQ(quads[0].texture, background.Texture);
    EXPECT_TRUE(MouseState.LeftClicked);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"cursor"})) << "no readout during a transition";

    // The cross-fade ends: the new picture is the background and the page's fade starts.
    NowTicks = 1300;
    recorder.Clear();
    menu.MenuFrame();
    EXPECT_EQ(background.Width, 64);
    EXPECT_EQ(EffectType, 4);
    EXPECT_EQ(EffectDuration, 350u);
    quads = recorder.Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].texture, background.Texture);
    EXPECT_TRUE(MouseState.LeftClicked);

    // The page fades in under the background; the click still waits.
    NowTicks = 1400;
    recorder.Clear();
    menu.MenuFrame();
    EXPECT_EQ(EffectType, 4);
    EXPECT_TRUE(MouseState.LeftClicked);
    NowTicks = 1500;
    recorder.Clear();
    menu.MenuFrame();
    quads = recorder.Quads();
    ASSERT_EQ(quads.size(), 2u) << "the background, then the background again fading out";
    EXPECT_EQ(quads[1].texture, background.Texture);
    EXPECT_LT(quads[1].colour >> 24, 255u);
    EXPECT_GT(quads[1].colour >> 24, 0u);
    NowTicks = 2000;
    menu.MenuFrame();
    EXPECT_EQ(EffectType, 0) << "the fade is over";
    menu.MenuFrame();
    EXPECT_FALSE(MouseState.LeftClicked) << "the waiting click is taken by the first frame of the page";
}

TEST_F(MenuFrameTest, TheMenuScreenUnderTheGamesFadesIsThePageWithoutItsInput) {
    WritePicture("GRAPHICS\\ONE.K7G", 32, 32);
    effects.StartTransition("ONE.K7G", 0, 0, 0, false);
    CursorTexture = &cursorPicture;
    cursorPicture.Width = cursorPicture.Height = 16;
    TQDTexture* preview = recorder.Picture(64, 48);
    TQDTexture* frame = recorder.Picture(64, 48);
    PreviewTexture = preview;
    SmallOverlayTexture = frame;
    ItemCount = 0;
    HintsOn = true;
    const struct {
        std::uint8_t page;
        std::vector<IDirect3DBaseTexture8*> pictures;  // in drawing order
    } rows[] = {
        {pgMain, {background.Texture, preview->Texture, frame->Texture}},
        {pgSetup, {background.Texture}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(int(r.page));
        CurrentPage = r.page;
        MouseState.LeftClicked = true;
        HoveredItem = 0;
        recorder.Clear();
        TakeEvents();
        recorder.Sprites().BeginDraw();
        menu.DrawMenuScreen();
        recorder.Sprites().EndDraw();
        const auto quads = recorder.Quads();
        ASSERT_EQ(quads.size(), r.pictures.size());
        for (std::size_t i = 0; i < quads.size(); ++i)
            EXPECT_EQ(quads[i].texture, r.pictures[i]) << i;
        EXPECT_EQ(quads[0].w, 800.0f) << "the background over the whole screen";
        EXPECT_EQ(quads[0].h, 600.0f);
        EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"cursor"})) << "the cursor last";
        EXPECT_TRUE(MouseState.LeftClicked) << "a fade takes no click";
    }
    PreviewTexture = SmallOverlayTexture = nullptr;
}

} // namespace
