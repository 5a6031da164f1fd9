// What a click does, through the menu's own click handling: for every item with an action, the
// settings and state it changes (and nothing else), what it calls in game play and the music
// engine, and the page it opens; the anti-aliasing steps and the music bookkeeping in tables;
// the first game's way through the manual; a screen mode the display refuses; and the setup
// page's changes in the settings file the exit writes.
#include "PagesFixture.h"

#include "vcl/Numbers.h"

#include <map>

namespace {

using State = std::map<std::string, std::string>;

// Numbers, flags and byte-sized settings all go through long, so a byte prints as a number and not
// as a character, and true becomes "1". The expected values in the tables are written in the same
// form.
std::string N(long v) { return std::to_string(v); }

// The settings and state the actions may change.
State Snapshot() {
    // The values are copied as text at the time of the call, so two snapshots can be compared
    // later. CurrentPage and PreviousPage are not in the list; tests that care about them check
    // them on their own. A setting added to the menu needs an entry here, or a click that changes
    // it goes unnoticed.
    return {
        {"ChangeBackground", N(ChangeBackground)},
        {"InfoKind", N(InfoKind)},
        {"InfoSubPage", N(InfoSubPage)},
        {"FirstStart", N(FirstStart)},
        {"StartAfterManual", N(StartAfterManual)},
        {"GameState", N(GameState)},
        {"SlideDeadline", N(SlideDeadline)},
        {"ExitRequested", N(ExitRequested)},
        {"EditLevel", N(MultiSampleCaps.EditLevel)},
        {"AntiAliasLevel", N(MultiSampleCaps.AntiAliasLevel)},
        {"DisplayModeIndex", N(DisplayModeIndex)},
        {"ShadowsOn", N(ShadowsOn)},
        {"SoundOn", N(SoundOn)},
        {"MusicChoice", N(MusicChoice)},
        {"PlayingMusicChoice", N(PlayingMusicChoice)},
        {"MusicVolume", N(MusicVolume)},
        {"Language", N(Language)},
        {"OnlyDefaultGraphics", N(OnlyDefaultGraphics)},
        {"CurrentLevel", N(CurrentLevel)},
        {"CurrentLevelSet", N(CurrentLevelSet)},
        {"NameEntryActive", N(NameEntryActive)},
        {"SavedPlayerName", SavedPlayerName},
        {"PlayerName", PlayerName},
    };
}

// Gives the new value of each entry that differs: MusicVolume going from 39 to 38 yields
// {"MusicVolume", "38"}, and no change yields an empty map. Both maps must hold the same names,
// because at() throws for a name that before lacks.
State Changes(const State& before, const State& after) {
    State d;
    for (const auto& a : after)
        if (before.at(a.first) != a.second)
            d[a.first] = a.second;
    return d;
}

// Joins the click handling of the menu to the page code in text through the service hooks, and
// replaces the display by a small fake. A test opens a page, clicks, and reads the globals, the
// call list and the fake screen.
class ClickTest : public PagesTest {
protected:
    // EveryAction runs this again for each row, so whatever a row or a click can change has to be
    // given its starting value here or in the base fixture. The base part runs first and the
    // values below are laid over it.
    void SetUp() override {
        PagesTest::SetUp();
        MenuServices.BuildPage = [this](bool reset) { text.BuildPage(reset); };
        MenuServices.BuildHint = [this] { text.BuildHint(); };
        MenuServices.HandleItemClick = [this](std::uint8_t item) { text.HandleItemClick(item); };
        // Reads the member at each call, so the menu sees the mode that the last successful change
        // left behind.
        ScreenServices.Current = [this] { return screen; };
        // Every attempt is written down before it is accepted or refused, so modeChanges also
        // shows the tries that failed.
        ScreenServices.ChangeDisplayMode = [this](std::uint32_t w, std::uint32_t h, std::int32_t depth, bool full) {
            modeChanges.push_back(N(w) + "x" + N(h) + "x" + N(depth) + (full ? " full screen" : " window"));
            if (w == refusedWidth)
                return E_FAIL;
            // Reached on success alone: after a refusal the fake screen still has its earlier size
            // and depth.
            screen = TScreenState{w, h, depth, full};
            return S_OK;
        };
        DesktopWidth = 1280;
        DesktopHeight = 1024;
        DesktopDepth = 32;
        // In the tests below entry 0 leads to 800x600x16 full screen and entry 2 to an 800x600x32
        // window. Entry 1, the one selected here, goes with the 1024x768x32 full screen that the
        // fake starts in, so BACK has no new mode to set unless a test picks another entry.
        DisplayModes = vcl::TStringList{"1608000600", "3210240768", "9908000600"};
        DisplayModeIndex = 1;
        // Offers the levels 2 and 4. Index 1 is marked along with them, yet clicking does not stop
        // at level 1: from off, a left click goes to 2 and a right click to 4.
        MultiSampleCaps.Fullscreen[1] = MultiSampleCaps.Fullscreen[2] = MultiSampleCaps.Fullscreen[4] = true;
        StencilAvailable = ShadowsOn = true;
        SoundOn = true;
        // Choice and playing music agree, so leaving the setup page has nothing to stop unless a
        // row changes one of them.
        MusicChoice = PlayingMusicChoice = 2;
        // One step down is sent to the music engine as 78 for step 38, one step up as 82 for step
        // 40; both are twice the step plus two.
        MusicVolume = 39;
        // The rows that start the exit sequence expect this very number as SlideDeadline.
        NowTicks = 5000;
        // Starts off so that a click which turns it on shows up as a change. The rows for stepping
        // through levels turn it on first, to see it go off.
        ChangeBackground = false;
        // Twenty lines give the credits text pages 0 to 2, and the 52 lines below give the manual
        // 0 to 3. The rows for the last page depend on these lengths.
        WriteNumberedText("INFOS\\CREDITS0.TXT", 20);
        WriteNumberedText("INFOS\\MANUAL0.TXT", 52);
    }

    void WriteNumberedText(const std::string& name, int lines) {
        // This local list hides the fixture's text object inside the function. Three leading
        // entries come before the numbered lines, which start at 1.
        vcl::TStringList text{"16777215", "16777215", "16777215"};
        for (int n = 1; n <= lines; ++n)
            text.Add("-4 LINE " + N(n));
        WriteList(name, text);
    }

    // Notes the page being left before the new one is built, as the page before. Without a second
    // argument Build is given English, so a test that has set another language must pass it along.
    void Open(std::uint8_t page, std::uint8_t language = lgEnglish) {
        PreviousPage = CurrentPage;
        Build(page, language);
    }
    // A click on Item as the menu frame delivers it: the item hovered, a button's latch set.
    void Click(int item, bool right = false) {
        // All 25 items are rewritten, so the hover of an earlier click cannot remain and at most
        // one item is hovered.
        for (int i = 1; i <= 25; ++i)
            Item(i).Hovered = i == item;
        // Exactly one of the two latches is set, whatever the click before left in them.
        MouseState.LeftClicked = !right;
        MouseState.RightClicked = right;
        menu.HandleClicks();
    }

    TScreenState screen{1024, 768, 32, true};
    // A width of 0 refuses nothing, as no mode in the list is that wide.
    std::uint32_t refusedWidth = 0;
    std::vector<std::string> modeChanges;
};

// One row of the click table. An expected result is complete: a change or call that the row does
// not name makes it fail, and so does a missing one.
struct ClickCase {
    const char* what;
    std::uint8_t page;
    int item;
    bool right;
    // Has to run ahead of the build because the build decides from this state which items are
    // active. With CurrentLevel at 1, for example, the item for the previous level is built
    // inactive and its click does nothing.
    std::function<void()> before;  // the state before the page is built
    State changes;
    // The page current after the click, which is the starting page again when the click stays
    // there.
    std::uint8_t opens;
    std::vector<std::string> calls;
};

// Rows that need no preparation still need something to call, since calling an empty std::function
// throws.
const std::function<void()> kAsSetUp = [] {};

TEST_F(ClickTest, EveryAction) {
    // Changes count from the built page, not from the fixture's defaults. START GAME in the first
    // game therefore does not list StartAfterManual: it is already set when the page stands, as
    // the HOW TO PLAY row shows by expecting it to go to 0. Likewise the rows that step the level
    // expect 2 or 4 because they start at level 3.
    const ClickCase cases[] = {
        // The main page.
        {"START GAME", 1, 1, false, kAsSetUp, {{"ChangeBackground", "1"}}, 1, {"StartGame"}},
        {"START GAME, the first game: the manual first", 1, 1, false, [] { FirstStart = true; },
         {{"ChangeBackground", "1"}, {"InfoKind", "11"}}, 11, {}},
        {"LEVEL & PLAYER", 1, 2, false, kAsSetUp, {{"ChangeBackground", "1"}}, 4, {}},
        {"SETUP", 1, 3, false, [] { MultiSampleCaps.AntiAliasLevel = 4; },
         {{"ChangeBackground", "1"}, {"EditLevel", "4"}}, 2, {}},
        {"HOW TO PLAY, the first game", 1, 4, false, [] { FirstStart = true; },
         {{"ChangeBackground", "1"}, {"InfoKind", "11"}, {"FirstStart", "0"}, {"StartAfterManual", "0"}}, 11, {}},
        {"EXIT without exit pictures: the quit question", 1, 5, false, kAsSetUp, {{"ChangeBackground", "1"}}, 99, {}},
        {"EXIT with exit pictures: the exit sequence", 1, 5, false, [] { ExitPicturesLeft = 3; },
         {{"ChangeBackground", "1"}, {"GameState", "250"}, {"SlideDeadline", "5000"}}, 1, {}},
        {"CREDITS", 1, 6, false, kAsSetUp, {{"ChangeBackground", "1"}, {"InfoKind", "12"}}, 11, {}},
        {"previous level", 1, 12, false, [] { ChangeBackground = true; },
         {{"CurrentLevel", "2"}, {"ChangeBackground", "0"}}, 1, {"StepLevelNumber(down)", "LoadLevel(1)"}},
        {"next level", 1, 13, false, [] { ChangeBackground = true; },
         {{"CurrentLevel", "4"}, {"ChangeBackground", "0"}}, 1, {"StepLevelNumber(up)", "LoadLevel(1)"}},
        {"previous level at the first: inactive", 1, 12, false, [] { CurrentLevel = 1; }, {}, 1, {}},
        {"START GAME of a locked level: inactive", 1, 1, false, [] { CurrentLevel = 5; }, {}, 1, {}},

        // The setup page.
        {"BACK in the same mode", 2, 1, false, kAsSetUp, {}, 1, {}},
        {"SCREEN, left: the mode before", 2, 2, false, kAsSetUp, {{"DisplayModeIndex", "0"}}, 2, {}},
        {"SCREEN, right: the mode after", 2, 2, true, kAsSetUp, {{"DisplayModeIndex", "2"}}, 2, {}},
        {"SCREEN, right at the last mode: the first", 2, 2, true, [] { DisplayModeIndex = 2; },
         {{"DisplayModeIndex", "0"}}, 2, {}},
        {"ANTI-ALIASING, left: the next level", 2, 3, false, kAsSetUp, {{"EditLevel", "2"}}, 2, {}},
        {"ANTI-ALIASING, right: the highest", 2, 3, true, kAsSetUp, {{"EditLevel", "4"}}, 2, {}},
        {"SHADOW", 2, 4, false, kAsSetUp, {{"ShadowsOn", "0"}}, 2, {}},
        {"the empty item", 2, 5, false, kAsSetUp, {}, 2, {}},
        {"SOUND off", 2, 6, false, kAsSetUp, {{"SoundOn", "0"}}, 2, {}},
        {"SOUND on", 2, 6, true, [] { SoundOn = false; }, {{"SoundOn", "1"}}, 2, {}},
        {"MUSIC off", 2, 7, false, kAsSetUp, {{"MusicChoice", "0"}}, 2, {"StopOgg(1)"}},
        {"MUSIC on: the first track", 2, 7, true, [] { MusicChoice = 0; }, {{"MusicChoice", "2"}}, 2,
         {"StartMenuMusic"}},
        {"MUSIC from random: off", 2, 7, true, [] { MusicChoice = 1; }, {{"MusicChoice", "0"}}, 2, {"StopOgg(1)"}},
        {"VOLUME MUSIC down", 2, 8, false, kAsSetUp, {{"MusicVolume", "38"}}, 2, {"SetOggVolume(78, 1)"}},
        {"VOLUME MUSIC up", 2, 8, true, kAsSetUp, {{"MusicVolume", "40"}}, 2, {"SetOggVolume(82, 1)"}},
        {"LANGUAGE", 2, 9, true, kAsSetUp, {{"Language", "1"}}, 2, {}},
        {"ONLY DEFAULT GRAPHICS", 2, 10, false, kAsSetUp, {{"OnlyDefaultGraphics", "1"}}, 2, {}},
        {"SOUND without a sound device: inactive", 2, 6, false, [] { SoundDevicePresent = false; }, {}, 2, {}},
        {"SHADOW without stencil: inactive", 2, 4, false, [] { StencilAvailable = ShadowsOn = false; }, {}, 2, {}},

        // The information page.
        {"PROGRAM-INFOS", 3, 2, false, [] { InfoSubPage = 2; }, {{"InfoKind", "10"}, {"InfoSubPage", "0"}}, 10, {}},
        {"HOW TO PLAY", 3, 3, false, kAsSetUp, {{"InfoKind", "11"}}, 11, {}},
        {"CREDITS", 3, 4, false, kAsSetUp, {{"InfoKind", "12"}}, 12, {}},
        {"HI-SCORES", 3, 5, false, kAsSetUp, {{"InfoKind", "13"}}, 13, {}},
        {"BACK", 3, 1, false, kAsSetUp, {{"InfoKind", "1"}}, 1, {}},

        // The level and player page.
        {"BACK", 4, 1, false, kAsSetUp, {{"ChangeBackground", "1"}}, 1, {}},
        {"next level", 4, 2, false, [] { ChangeBackground = true; },
         {{"CurrentLevel", "4"}, {"ChangeBackground", "0"}}, 4, {"StepLevelNumber(up)", "LoadLevel(1)"}},
        {"previous level", 4, 3, false, [] { ChangeBackground = true; },
         {{"CurrentLevel", "2"}, {"ChangeBackground", "0"}}, 4, {"StepLevelNumber(down)", "LoadLevel(1)"}},
        {"START", 4, 5, false, kAsSetUp, {{"ChangeBackground", "1"}}, 4, {"StartGame"}},
        {"START, the first game", 4, 5, false, [] { FirstStart = true; },
         {{"ChangeBackground", "1"}, {"InfoKind", "11"}}, 11, {}},
        {"LEVELSET", 4, 10, false, kAsSetUp, {{"CurrentLevelSet", "1"}}, 4, {"SelectLevelSet(1)"}},
        {"LEVELSET at the last set: the first", 4, 10, false, [] { CurrentLevelSet = 1; }, {{"CurrentLevelSet", "0"}},
         4, {"SelectLevelSet(0)"}},
        {"PLAYER: the name entry starts", 4, 11, false, [] { SavedPlayerName = "OLD"; },
         {{"NameEntryActive", "1"}, {"SavedPlayerName", "BOB"}}, 4, {}},
        {"PLAYER again: the name entry ends", 4, 11, false, [] { NameEntryActive = true, CurrentPage = 4; },
         {{"NameEntryActive", "0"}}, 4, {}},
        {"another item ends the name entry", 4, 2, false, [] { NameEntryActive = true, CurrentPage = 4; },
         {{"NameEntryActive", "0"}, {"CurrentLevel", "4"}}, 4, {"StepLevelNumber(up)", "LoadLevel(1)"}},

        // The text pages.
        {"BACK", 12, 1, false, [] { InfoKind = 12, InfoSubPage = 1; }, {{"InfoKind", "0"}, {"InfoSubPage", "0"}}, 1,
         {}},
        {"< PAGE", 12, 3, false, [] { InfoKind = 12, InfoSubPage = 1; }, {{"InfoSubPage", "0"}}, 12, {}},
        {"PAGE >", 12, 4, false, [] { InfoKind = 12; }, {{"InfoSubPage", "1"}}, 12, {}},
        {"< PAGE on the first page: inactive", 12, 3, false, [] { InfoKind = 12; }, {}, 12, {}},
        {"PAGE > on the last page: inactive", 12, 4, false, [] { InfoKind = 12, InfoSubPage = 2; }, {}, 12, {}},
        {"the credits on the manual's page", 11, 4, false, [] { InfoKind = 12; }, {{"InfoSubPage", "1"}}, 11, {}},
        {"NEXT", 11, 4, false, [] { InfoKind = 11, InfoSubPage = 2; }, {{"InfoSubPage", "3"}}, 11, {}},
        {"OK of the manual", 11, 4, false, [] { InfoKind = 11, InfoSubPage = 3; },
         {{"InfoKind", "0"}, {"InfoSubPage", "0"}}, 1, {}},
        {"OK of the manual before the first game", 11, 4, false,
         [] { InfoKind = 11, InfoSubPage = 3, StartAfterManual = true; }, {{"InfoKind", "0"}, {"InfoSubPage", "0"}},
         11, {"StartGame"}},

        // A level set solved.
        {"BACK with music", 90, 1, false, kAsSetUp, {}, 1, {"StartMenuMusic"}},
        {"BACK without music", 90, 1, false, [] { MusicChoice = 0; }, {}, 1, {}},
        {"LEVELSET", 90, 5, false, kAsSetUp, {{"CurrentLevelSet", "1"}}, 90, {"SelectLevelSet(1)"}},

        // The language choice and the quit question.
        {"DEUTSCH", 98, 2, false, kAsSetUp, {{"Language", "1"}}, 1, {}},
        {"ENGLISH", 98, 1, false, [] { Language = 1; }, {{"Language", "0"}}, 1, {}},
        {"YES without exit pictures", 99, 2, false, kAsSetUp, {{"ExitRequested", "1"}}, 99, {}},
        {"YES with exit pictures", 99, 2, false, [] { ExitPicturesLeft = 2; },
         {{"GameState", "250"}, {"SlideDeadline", "5000"}}, 99, {}},
        {"NO", 99, 3, false, kAsSetUp, {}, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("page " + N(c.page) + ": " + c.what);
        // The framework has already run SetUp once before the body and will run TearDown once
        // after it. Tearing down first and setting up again keeps the two in pairs and gives each
        // row a fresh state.
        TearDown();
        SetUp();
        c.before();
        // Taken after before() has run, so the row for ENGLISH, which starts in German, is built
        // in German and not in Open's default language.
        const std::uint8_t language = Language;
        Open(c.page, language);
        // Taken after the build, so what the build itself changes is not put down to the click.
        // The call list is emptied at the same point for the same reason.
        const State before = Snapshot();
        calls.clear();
        Click(c.item, c.right);
        // Compares whole maps. For VOLUME MUSIC down the result must be {"MusicVolume", "38"} and
        // nothing more; for an inactive item it must be empty.
        EXPECT_EQ(Changes(before, Snapshot()), c.changes);
        EXPECT_EQ(CurrentPage, c.opens);
        EXPECT_EQ(calls, c.calls);
        // Holds for inactive items too: a latch left set would still be there for the next round
        // of click handling.
        EXPECT_FALSE(MouseState.LeftClicked || MouseState.RightClicked) << "the click is used up";
    }
}

// Runs EXIT both ways on the main page. With a picture left, the page before becomes the language
// page and the item leads to page 0; with none left, the quit question opens and remembers the
// main page.
TEST_F(ClickTest, ExitWithPicturesMarksTheLanguagePageAsTheOneBefore) {
    ExitPicturesLeft = 1;
    Open(pgMain);
    Click(5);
    EXPECT_EQ(PreviousPage, pgLanguageChoice);
    EXPECT_EQ(Item(5).TargetPage, 0);
    ExitPicturesLeft = 0;
    // Opening the page again also puts PreviousPage back to the main page, because the first click
    // did not leave it.
    Open(pgMain);
    Click(5);
    EXPECT_EQ(PreviousPage, pgMain);
}

// A left click goes to the next higher level on offer and after the highest to off; a right click
// goes down and from off to the highest. With 2 and 4 on offer, left gives 2, 4, 0, 2 and right
// gives 4, 2, 0, 4. From level 3, which is not on offer, left goes up to 4.
TEST_F(ClickTest, AntiAliasingSteps) {
    const struct {
        const char* what;
        std::vector<int> types;
        std::uint8_t start;
        bool right;
        std::vector<int> levels;  // shown after each click
    } cases[] = {
        {"2 and 4, left", {2, 4}, 0, false, {2, 4, 0, 2}},
        {"2 and 4, right", {2, 4}, 0, true, {4, 2, 0, 4}},
        {"only 8, left", {8}, 0, false, {8, 0, 8}},
        {"only 8, right", {8}, 0, true, {8, 0, 8}},
        {"from level 1, left", {2, 4}, 1, false, {2}},
        {"from level 1, right", {2, 4}, 1, true, {4}},
        {"from a level the mode cannot do", {2, 4}, 3, false, {4}},
        {"up to 16 and back to off", {2, 16}, 2, false, {16, 0, 2}},
        {"nothing offered: the item does nothing", {}, 0, false, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what SetUp and the row before had allowed, so the row's own types are the whole
        // offer.
        MultiSampleCaps = TMultiSampleCaps{};
        // Index 1 is set together with each type. A row without types leaves it unset as well, and
        // then the item does not react and the level stays at 0.
        for (int t : c.types)
            MultiSampleCaps.Fullscreen[1] = MultiSampleCaps.Fullscreen[static_cast<std::size_t>(t)] = true;
        // Opening the setup page directly keeps this value. The way through SETUP on the main page
        // would replace it by AntiAliasLevel.
        MultiSampleCaps.EditLevel = c.start;
        Open(pgSetup);
        std::vector<int> seen;
        for (std::size_t k = 0; k < c.levels.size(); ++k) {
            Click(3, c.right);
            seen.push_back(MultiSampleCaps.EditLevel);
        }
        EXPECT_EQ(seen, c.levels);
        // The label is read after the last click, so it must have been renewed by it: level 4
        // reads "ANTI-ALIASING: 4-FOLD", level 0 reads "ANTI-ALIASING: OFF".
        EXPECT_EQ(Item(3).Text, "ANTI-ALIASING: " + (seen.back() ? N(seen.back()) + "-FOLD" : std::string("OFF")));
    }
}

// Choice 0 is off, 1 is random and 2 is the first track. Turning music off while 3 plays stops it
// and records 0. Random with track 2 playing lets it run on and keeps 2. With nothing playing, the
// choice is recorded without a stop.
TEST_F(ClickTest, MusicBookkeepingOnLeavingTheSetup) {
    const struct {
        int choice, playing;
        bool stops;
        int playingAfter;
    } cases[] = {
        {0, 0, false, 0}, {0, 3, true, 0},  {1, 0, false, 1}, {2, 0, false, 2}, {2, 1, false, 1},
        {3, 2, false, 2}, {3, 3, false, 3}, {1, 2, false, 2}, {2, 3, true, 2},  {4, 2, true, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("choice " + N(c.choice) + ", playing " + N(c.playing));
        // Needed in each round: the handler is given just the item number and must take the page
        // from here.
        CurrentPage = pgSetup;
        MusicChoice = static_cast<std::uint8_t>(c.choice);
        PlayingMusicChoice = static_cast<std::uint8_t>(c.playing);
        calls.clear();
        // Item 1 is BACK. The handler is called directly, without hover or latches, so no page has
        // to be built first.
        text.HandleItemClick(1);
        EXPECT_EQ(calls, c.stops ? std::vector<std::string>{"StopOgg(1)"} : std::vector<std::string>{});
        EXPECT_EQ(PlayingMusicChoice, c.playingAfter);
    }
}

TEST_F(ClickTest, TheFirstGameGoesThroughTheManual) {
    FirstStart = true;
    Open(pgMain);
    Click(1);
    // Stops the test here if the manual did not open, as the clicks below mean something only on
    // its page.
    ASSERT_EQ(CurrentPage, pgManual);
    EXPECT_EQ(InfoKind, pgManual);
    EXPECT_TRUE(StartAfterManual);
    // Text pages 0, 1 and 2 show NEXT, and the three clicks lead to 1, 2 and 3. On the last one
    // the same item reads OK.
    for (int page = 1; page <= 3; ++page) {
        EXPECT_EQ(Item(4).Text, "NEXT");
        Click(4);
        EXPECT_EQ(InfoSubPage, page);
    }
    EXPECT_EQ(Item(4).Text, "OK");
    // Leaves just the calls of the OK click to be compared.
    calls.clear();
    Click(4);
    EXPECT_EQ(calls, std::vector<std::string>{"StartGame"});
    EXPECT_EQ(InfoKind, 0);
    EXPECT_EQ(InfoSubPage, 0);
}

// A level the game cannot load keeps the menu; the manual's OK then leads to the main page
// instead of leaving a closed manual on screen.
TEST_F(ClickTest, AGameThatCannotStartFromTheManualLeadsToTheMainPage) {
    // The call to StartGame is still recorded, but it reports failure. The state below stands
    // directly on the last manual page, one click away from the start.
    startGameSucceeds = false;
    InfoKind = pgManual;
    InfoSubPage = 3;
    StartAfterManual = true;
    Open(pgManual);
    Click(4);
    EXPECT_EQ(calls, std::vector<std::string>{"StartGame"});
    EXPECT_EQ(CurrentPage, pgMain);
    // The label shows that the main page was really built, not just that its number was set.
    EXPECT_EQ(Item(1).Text, "START GAME");
}

// Two level sets whose names differ only in letter case are two sets: the switch goes by the
// set's place in the list.
TEST_F(ClickTest, LevelSetsWhoseNamesDifferOnlyInCase) {
    LevelSetList = vcl::TStringList{"MAIN", "main", "EXTRA"};
    // Starting at set 0, the clicks must give 1, 2, 0 and 1. A search by name that ignores case
    // would find "main" at place 0, step to 1 again and never reach "EXTRA".
    const std::uint8_t order[] = {1, 2, 0, 1};
    for (std::uint8_t next : order) {
        Open(pgLevelAndPlayer);
        Click(10);
        EXPECT_EQ(CurrentLevelSet, next);
    }
}

TEST_F(ClickTest, AScreenModeTheDisplayRefusesKeepsThePreviousOne) {
    // Refuses both 800 x 600 entries of the list, while the way back to 1024 stays open.
    refusedWidth = 800;
    // The level in use and the edited one differ on purpose of the check below: 2 afterwards means
    // the old level was kept, 4 would mean the edited one was taken.
    MultiSampleCaps.AntiAliasLevel = 2;
    MultiSampleCaps.EditLevel = 4;
    Open(pgSetup);
    Click(2, true);  // the window of 800 x 600
    ASSERT_EQ(DisplayModeIndex, 2);
    testing::internal::CaptureStderr();
    Click(1);
    const std::string said = testing::internal::GetCapturedStderr();
    // BACK tries the chosen mode first and, when that fails, sets the earlier one again, so two
    // attempts are recorded.
    EXPECT_EQ(modeChanges, (std::vector<std::string>{"800x600x32 window", "1024x768x32 full screen"}));
    EXPECT_EQ(screen.Width, 1024u);
    EXPECT_EQ(DisplayModeIndex, 1) << "the mode shown is the one that works";
    EXPECT_EQ(MultiSampleCaps.AntiAliasLevel, 2) << "and so is the anti-aliasing level";
    EXPECT_NE(said.find("9908000600 cannot be used"), std::string::npos) << said;
    EXPECT_EQ(CurrentPage, pgMain);

    // A mode that works says nothing.
    refusedWidth = 0;
    Open(pgSetup);
    // The refusal has put the index back to 1, so one right click selects the 800 x 600 window
    // again, and this time it is accepted.
    Click(2, true);
    testing::internal::CaptureStderr();
    Click(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(screen.Width, 800u);
}

TEST_F(ClickTest, TheSetupPagesChangesAreInTheSettingsFileAfterExit) {
    LoadingStep = kLoadingFinished;
    // SETUP copies this level into EditLevel, so a single left click on the anti-aliasing item
    // then gives 2.
    MultiSampleCaps.AntiAliasLevel = 0;
    Open(pgMain);
    Click(3);  // SETUP
    ASSERT_EQ(CurrentPage, pgSetup);
    Click(2);         // the full screen of 800 x 600 in 16 bits
    Click(3);         // anti-aliasing 2
    Click(4);         // shadows off
    Click(6);         // sound off
    Click(7);         // music off
    Click(8);         // volume 38
    Click(8);         // volume 37
    Click(9, true);   // German
    Click(10);        // only default graphics
    Click(1);         // BACK: the mode and level take effect
    // The values read below depend on BACK having been handled, since it puts the mode and the
    // level into effect and settles the music.
    ASSERT_EQ(CurrentPage, pgMain);
    EXPECT_EQ(Item(1).Text, "SPIEL STARTEN");
    EXPECT_EQ(modeChanges, std::vector<std::string>{"800x600x16 full screen"});

    Menu->WriteSettings();  // as the exit does
    vcl::TStringList saved;
    // Must hold before the entries are read by index. The list comes from the file, so the checks
    // below test what was written and not the globals.
    ASSERT_TRUE(LoadSettingsFile(saved));
    // The file keeps the mode's entry from the list, not its index 0.
    EXPECT_EQ(saved[0], "1608000600");
    EXPECT_EQ(saved[1], "1");   // German
    EXPECT_EQ(saved[4], "0");   // music off
    EXPECT_EQ(saved[5], "0");   // nothing playing
    EXPECT_EQ(saved[6], "37");  // volume step
    EXPECT_EQ(saved[7], "0");   // sound off
    EXPECT_EQ(saved[12], "2");  // anti-aliasing
    EXPECT_EQ(saved[13], "0");  // shadows off
    EXPECT_TRUE(OnlyDefaultGraphics) << "kept for the game's own progress file";
}

} // namespace
