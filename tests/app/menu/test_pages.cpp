// Every page built in English and German, slot by slot: text, placement (alignment, font, hint
// flag, row), behaviour (kind, fade style, values, target page), offsets and spacings, hover
// boxes, wrap flags, selector values, sounds and start values, against the page tables; the
// forms a page takes with one level set, without a sound device or music, with locked and
// tutorial levels, records and tangram targets; and a language for which the program has no
// texts.
#include "PagesFixture.h"

#include "vcl/Numbers.h"

#include <cstdlib>
#include <set>

namespace {

// Edges of a hover box in design units; ExpectSlots scales them to pixels. All zeros, the default,
// means the item has no box.
struct Box {
    int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// One slot as the page tables give it. German nullptr: the same text in both languages.
struct Row {
    // The slot number as Item() takes it, from 1 to 25. With() uses it as the key to match rows,
    // so it should appear once in a table.
    int item;
    const char* english;
    const char* german;
    char align;
    int font;
    bool hint;
    // In design units, so 18 is expected at pixel row 23 (18 * 1.28 = 23.04).
    int y;
    int kind, fade, choices, target;
    // Both are compared with the slot as they stand. The offset is scaled only when the text's
    // position on the page is worked out, so 240 moves a text by 307.2 pixels.
    int offset = 0, spacing = 0;
    Box box = {};
    bool wraps = false;
    // One row serves both languages, so a selector whose value depends on the language also stays
    // at -1 and is checked apart, as item 9 of the setup page is.
    int choice = -1;  // -1: not a selector
};

using Rows = std::vector<Row>;

// The rows of Base with those of Changes put in their place and the items of Gone left out.
Rows With(Rows Base, const Rows& Changes, const std::set<int>& Gone = {}) {
    // A change replaces the whole row, not single fields, so it has to repeat the values that stay
    // the same. An item that Base does not have is added at the end; the order has no effect,
    // because ExpectSlots looks slots up by number.
    for (const Row& c : Changes) {
        bool replaced = false;
        for (Row& r : Base)
            if (r.item == c.item) {
                r = c;
                replaced = true;
            }
        if (!replaced)
            Base.push_back(c);
    }
    // Items are left out after the changes are applied, so an item named in both Changes and Gone
    // is gone.
    Rows out;
    for (const Row& r : Base)
        if (!Gone.count(r.item))
            out.push_back(r);
    return out;
}

// Pixels per design unit: 1024 / 1.28 makes the page 800 design units wide.
constexpr double kScale = 1.28;
// A double, so that dividing by the 26 grid columns keeps the fraction: 39.38 pixels, not 39.
constexpr double kWidth = 1024;

// Scales and rounds one coordinate. The two edges of a box are rounded on their own: 17 to 58
// becomes 22 to 74 (21.76 and 74.24).
int Px(int design) { return static_cast<int>(vcl::Round(design * kScale)); }

// Builds a page and compares the menu's slots with a table of rows. ExpectBoth builds it in
// English and then German and hands the rows to ExpectSlots, which checks the listed slots field
// by field and wants the others empty; ExpectAligned checks where the text stands. The forms tests
// set a shared state first and describe the result as changes to the page's normal table through
// With.
class PageTableTest : public PagesTest {
protected:
    // Checks the page as last built and builds nothing itself; the language only selects which
    // text of a row is expected.
    void ExpectSlots(const Rows& rows, std::uint8_t language) {
        std::set<int> listed;
        for (const Row& r : rows) {
            // Noted before the early continue below, so a row of kind ikEmpty may still expect a
            // text. Without this the loop over unlisted slots would demand an empty one.
            listed.insert(r.item);
            SCOPED_TRACE("item " + std::to_string(r.item));
            const TLine& l = Item(r.item);
            const std::string want = language == lgGerman && r.german ? r.german : r.english;
            EXPECT_EQ(l.Text, want);
            EXPECT_EQ(l.Kind, r.kind);
            // An empty item has only its text and kind compared; the other values in its row are
            // placeholders. The setup page's language line with one language is such a row: it
            // keeps its text but is not laid out.
            if (r.kind == ikEmpty)
                continue;
            EXPECT_EQ(l.Font, r.font);
            EXPECT_EQ(l.HasHint, r.hint);
            EXPECT_EQ(l.Y, Px(r.y));
            EXPECT_EQ(l.FadeIndex, r.fade);
            EXPECT_EQ(l.ChoiceCount, r.choices);
            EXPECT_EQ(l.TargetPage, r.target);
            EXPECT_EQ(l.OffsetX, r.offset);
            EXPECT_EQ(l.LetterSpacing, r.spacing);
            EXPECT_EQ(l.Wraps, r.wraps);
            // Counts bytes. The umlauts in the tables are single bytes such as \xDC, so this is
            // also the number of letters.
            EXPECT_EQ(l.TextLength, static_cast<int>(want.size()));
            if (r.choice >= 0) {
                EXPECT_EQ(l.Choice, r.choice);
            }
            EXPECT_EQ(l.HitX1, r.box.x1 ? Px(r.box.x1) : 0);
            EXPECT_EQ(l.HitX2, r.box.x2 ? Px(r.box.x2) : 0);
            EXPECT_EQ(l.HitY1, r.box.y1 ? Px(r.box.y1) : 0);
            EXPECT_EQ(l.HitY2, r.box.y2 ? Px(r.box.y2) : 0);
            ExpectAligned(l, r.align);
            // Buttons sound on hover and click, inactive items on a click, the rest never.
            EXPECT_EQ(l.HoverSound, r.kind == ikActive ? 1 : 0);
            EXPECT_EQ(l.LeaveSound, 0);
            EXPECT_EQ(l.ClickSound, r.kind == ikActive ? 2 : r.kind == ikInactive ? 3 : 0);
            // A freshly built item starts at the low end of its fade style, so the style number
            // doubles as the index into ColorFades.
            EXPECT_EQ(l.FadeValue, ColorFades[static_cast<std::size_t>(r.fade)].LowValue);
        }
        // Slots without a row must be empty and have no text, which catches items left over from a
        // page built before.
        for (int i = 1; i <= 25; ++i)
            if (!listed.count(i)) {
                EXPECT_EQ(Item(i).Kind, ikEmpty) << "item " << i << " is not on the page";
                EXPECT_EQ(Item(i).Text, "") << "item " << i << " is not on the page";
            }
        // The count stays at 25 however few items a page uses.
        EXPECT_EQ(ItemCount, 25);
    }

    // Where the finished text stands: left edge on grid line k, right edge on grid line k from
    // the right, or centred, each moved by the offset.
    void ExpectAligned(const TLine& l, char align) {
        // A row may expect an empty text, as item 5 of the setup page does, and then there is no
        // edge or centre to measure.
        if (l.Text.empty())
            return;
        const double column = kWidth / 26;
        const double off = l.OffsetX * kScale;
        // The position is rounded once, after adding the offset, and never lies left of the page.
        // 'K' with offset 50 gives 10 * 39.38 + 64 = 457.85, so 458.
        if (align >= 'A' && align <= 'Z') {
            EXPECT_EQ(l.X, std::max<int>(0, static_cast<int>(vcl::Round(column * (align - 'A') + off)))) << "left edge";
        } else if (align >= 'a' && align <= 'z') {
            // The right edge is the start plus the measured width, so one pixel is allowed for
            // rounding. 'a' with offset -10 expects it at 1024 - 12.8 = 1011.2.
            EXPECT_LE(std::abs(l.X + l.Width - (kWidth - column * (align - 'a') + off)), 1.0) << "right edge";
        } else {
            // Compares twice the centre, which avoids halving an odd width; the limit of 2 is
            // therefore one pixel. Offset 240 puts the centre at 512 + 307.2 = 819.2.
            EXPECT_LE(std::abs(2.0 * l.X + l.Width - (kWidth + 2 * off)), 2.0) << "centre";
        }
    }

    void ExpectBoth(std::uint8_t page, const Rows& rows) {
        for (std::uint8_t language : {lgEnglish, lgGerman}) {
            SCOPED_TRACE(language == lgEnglish ? "English" : "German");
            // Kept and put back around the build, so that a change the build makes to FirstStart
            // cannot reach the German pass, which must see the same state. Other state is not
            // restored here, and what a test reads afterwards comes from the German build.
            const bool firstStart = FirstStart;
            Build(page, language);
            ExpectSlots(rows, language);
            FirstStart = firstStart;
        }
    }
};

// ---- Page 1 ------------------------------------------------------------------------------------

const Rows kMain = {
    {1, "START GAME", "SPIEL STARTEN", '-', 1, true, 18, 1, 1, 1, 0, 240, -3, {496, 782, 17, 58}, true},
    {2, "LEVEL & PLAYER", "LEVEL & SPIELER", '-', 1, true, 102, 1, 1, 1, 4, 240, -3, {496, 782, 99, 140}, true},
    {3, "SETUP", "EINSTELLUNGEN", '-', 1, true, 152, 1, 1, 1, 2, 240, -3, {496, 782, 149, 190}},
    {4, "HOW TO PLAY", "ANLEITUNG", '-', 1, true, 202, 1, 1, 1, 11, 240, -3, {496, 782, 199, 240}},
    {5, "EXIT", "EXIT", '-', 1, true, 302, 1, 1, 1, 0, 240, -3, {496, 782, 299, 340}},
    {6, "CREDITS", "DANKSAGUNG", '-', 1, true, 252, 1, 1, 1, 11, 240, -3, {496, 782, 249, 290}},
    {7, "LEVEL 3", nullptr, '-', 2, false, 55, 3, 3, 0, 0, 240, -4},
    {8, "LEVELSET: MAIN", nullptr, '-', 2, false, 70, 3, 3, 0, 0, 240, -4},
    {9, "VERSION 1.09", nullptr, 'a', 2, false, 579, 3, 3, 0, 0, -6, -4},
    {12, "<", nullptr, 'B', 0, true, 175, 1, 1, 1, 1, 0, 0, {17, 60, 175, 218}},
    {13, ">", nullptr, 'D', 0, true, 175, 1, 1, 1, 1, 0, 0, {76, 119, 175, 218}},
};

TEST_F(PageTableTest, MainPage) {
    ExpectBoth(pgMain, kMain);
    EXPECT_EQ(MouseState.CursorColor, 0xCCFF00FFu);
    EXPECT_FALSE(StartAfterManual);
}

// Each case names only what differs from kMain. A level that cannot be played or reached keeps its
// button and target page, but the item turns inactive, with kind and fade style 2.
TEST_F(PageTableTest, MainPageForms) {
    const struct {
        const char* what;
        // A function rather than plain values, because it has to run after SetUp has put the
        // normal state back.
        std::function<void()> state;
        Rows changes;
        std::set<int> gone;
        bool startAfterManual;
    } cases[] = {
        {"one level set: the level lower down, no set line", [] { LevelSetList = vcl::TStringList{"MAIN"}; },
         {{7, "LEVEL 3", nullptr, '-', 2, false, 61, 3, 3, 0, 0, 240, -4}}, {8}, false},
        {"a level not unlocked yet: START GAME inactive", [] { CurrentLevel = 5; },
         {{1, "START GAME", "SPIEL STARTEN", '-', 1, true, 18, 2, 2, 1, 0, 240, -3, {496, 782, 17, 58}, true},
          {7, "LEVEL 5", nullptr, '-', 2, false, 55, 3, 3, 0, 0, 240, -4},
          {13, ">", nullptr, 'D', 0, true, 175, 2, 2, 1, 1, 0, 0, {76, 119, 175, 218}}},
         {}, false},
        {"the first game: START GAME opens the manual", [] { FirstStart = true; },
         {{1, "START GAME", "SPIEL STARTEN", '-', 1, true, 18, 1, 1, 1, 11, 240, -3, {496, 782, 17, 58}, true}}, {},
         true},
        {"the set's first level: no previous level", [] { CurrentLevel = 1; },
         {{7, "LEVEL 1", nullptr, '-', 2, false, 55, 3, 3, 0, 0, 240, -4},
          {12, "<", nullptr, 'B', 0, true, 175, 2, 2, 1, 1, 0, 0, {17, 60, 175, 218}}},
         {}, false},
        {"the set's last level: no next level", [] { CurrentLevel = 4, LastLevel = 4; },
         {{7, "LEVEL 4", nullptr, '-', 2, false, 55, 3, 3, 0, 0, 240, -4},
          {13, ">", nullptr, 'D', 0, true, 175, 2, 2, 1, 1, 0, 0, {76, 119, 175, 218}}},
         {}, false},
        {"a tutorial", [] { CurrentLevel = 0, FirstLevel = -2; },
         {{7, "TUTORIAL", nullptr, '-', 2, false, 55, 3, 3, 0, 0, 240, -4}}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already called SetUp before the test body and calls TearDown after it,
        // so the fixture must stand repeated pairs of these calls. Here they give each case a
        // fresh state.
        SetUp();
        c.state();
        ExpectBoth(pgMain, With(kMain, c.changes, c.gone));
        // Checked after both builds, so it is the value the German build left. ExpectBoth restores
        // FirstStart but not this flag.
        EXPECT_EQ(StartAfterManual, c.startAfterManual);
        TearDown();
    }
}

// ---- Page 2 ------------------------------------------------------------------------------------

class SetupPageTest : public PageTableTest {
protected:
    void SetUp() override {
        // The base comes first so that the settings below override its start values.
        PageTableTest::SetUp();
        // Index 1 picks the 32 bit full screen. The selector counts from 1, so the screen row
        // expects 2, and 3 once a case moves to the window at index 2.
        DisplayModes = vcl::TStringList{"1608000600", "3210240768", "9908000600"};
        DisplayModeIndex = 1;
        // With types 2 and 4 offered in a full screen, level 4 stays as it is. The window table is
        // not filled here, so the window case sets its own.
        MultiSampleCaps.Fullscreen[1] = MultiSampleCaps.Fullscreen[2] = MultiSampleCaps.Fullscreen[4] = true;
        MultiSampleCaps.EditLevel = 4;
        StencilAvailable = ShadowsOn = true;
        SoundOn = true;
        // The selector stands one above the stored choice: 2 is shown as CALM with selector value
        // 3.
        MusicChoice = 2;
        // The stored volume counts from 0 and is shown in steps of two: 39 gives selector value 40
        // and the text 80, and 0 gives 1 and the text 2.
        MusicVolume = 39;
        OnlyDefaultGraphics = false;
    }
};

const Rows kSetup = {
    {1, "BACK TO MAIN MENU", "ZUR\xDC" "CK ZUM HAUPTMEN\xDC", '-', 0, true, 55, 1, 1, 1, 1, 0, -3},
    {2, "SCREEN: FULLSCREEN, 32 BIT 1024 X 768", "BILDSCHIRM: FULLSCREEN, 32 BIT 1024 X 768", '-', 1, true, 135, 1, 1,
     3, 2, 0, -3, {}, true, 2},
    {3, "ANTI-ALIASING: 4-FOLD", "ANTI-ALIASING: 4-FACH", '-', 1, true, 175, 1, 1, 1, 2, 0, -3},
    {4, "SHADOW: ON", "SCHATTEN: AN", '-', 1, true, 215, 1, 1, 1, 2, 0, -3},
    {5, "", nullptr, '-', 1, true, 295, 1, 1, 1, 2, 0, -3},
    {6, "SOUND: ON", "SOUND: AN", '-', 1, true, 315, 1, 1, 2, 2, 0, -3, {}, true, 1},
    {7, "MUSIC: CALM", "MUSIK: RUHIG", '-', 1, true, 355, 1, 1, 4, 2, 0, -3, {}, true, 3},
    {8, "VOLUME MUSIC: 80", "LAUTST\xC4" "RKE MUSIK: 80", '-', 1, true, 395, 1, 1, 50, 2, 0, -3, {}, true, 40},
    {9, "LANGUAGE: ENGLISH", "SPRACHE: DEUTSCH", '-', 1, true, 455, 1, 1, 2, 2, 0, -3, {}, true},
    {10, "ONLY DEFAULT GRAPHICS: OFF", "NUR STANDARD-GRAFIK: AUS", '-', 1, true, 255, 1, 1, 1, 2, 0, -3},
};

TEST_F(SetupPageTest, SetupPage) {
    ExpectBoth(pgSetup, kSetup);
    // The table leaves this selector's value out because it differs between the languages, so
    // German is built once more to check it.
    Build(pgSetup, lgGerman);
    EXPECT_EQ(Item(9).Choice, 2) << "the language selector stands on the language shown";
}

TEST_F(SetupPageTest, SetupPageForms) {
    // Without a stencil the line loses its values and its target page as well as turning inactive.
    // Shadows merely switched off show the same text, but the line stays active and can be
    // switched on again.
    const Row noShadow{4, "SHADOW: OFF", "SCHATTEN: AUS", '-', 1, true, 215, 2, 2, 0, 0, 0, -3};
    const struct {
        const char* what;
        std::function<void()> state;
        Rows changes;
    } cases[] = {
        {"no sound device: sound and music inactive", [] { SoundDevicePresent = false; },
         {{6, "SOUND: OFF", "SOUND: AUS", '-', 1, true, 315, 2, 2, 2, 2, 0, -3, {}, true, 1},
          {7, "MUSIC: CALM", "MUSIK: RUHIG", '-', 1, true, 355, 2, 2, 4, 2, 0, -3, {}, true, 3},
          {8, "VOLUME MUSIC: 80", "LAUTST\xC4" "RKE MUSIK: 80", '-', 1, true, 395, 2, 2, 50, 2, 0, -3, {}, true, 40}}},
        {"no music tracks: no music lines", [] { MusicTrackCount = 0; },
         {{7, "", nullptr, '-', 1, true, 0, 0, 0, 0, 0}, {8, "", nullptr, '-', 1, true, 0, 0, 0, 0, 0}}},
        {"one language: no language line", [] { LanguageCount = 1; },
         {{9, "LANGUAGE: ENGLISH", "SPRACHE: DEUTSCH", '-', 1, true, 0, 0, 0, 0, 0}}},
        {"no stencil: shadows inactive and off", [] { StencilAvailable = false; }, {noShadow}},
        {"shadows switched off", [] { ShadowsOn = false; },
         {{4, "SHADOW: OFF", "SCHATTEN: AUS", '-', 1, true, 215, 1, 1, 1, 2, 0, -3}}},
        {"no anti-aliasing in a full screen", [] { MultiSampleCaps.Fullscreen.fill(false); },
         {{3, "ANTI-ALIASING: OFF", "ANTI-ALIASING: AUS", '-', 1, true, 175, 2, 2, 0, 0, 0, -3}}},
        {"a window chosen: its own table", [] { DisplayModeIndex = 2, MultiSampleCaps.Windowed[1] = true,
                                                MultiSampleCaps.Windowed[2] = true; },
         {{2, "SCREEN: WINDOW 800 X 600", "BILDSCHIRM: WINDOW 800 X 600", '-', 1, true, 135, 1, 1, 3, 2, 0, -3, {},
           true, 3},
          {3, "ANTI-ALIASING: 2-FOLD", "ANTI-ALIASING: 2-FACH", '-', 1, true, 175, 1, 1, 1, 2, 0, -3}}},
        {"random music at the lowest volume, sound off, default graphics",
         [] { MusicChoice = 1, MusicVolume = 0, SoundOn = false, OnlyDefaultGraphics = true; },
         {{6, "SOUND: OFF", "SOUND: AUS", '-', 1, true, 315, 1, 1, 2, 2, 0, -3, {}, true, 2},
          {7, "MUSIC: RANDOM", "MUSIK: ZUFALL", '-', 1, true, 355, 1, 1, 4, 2, 0, -3, {}, true, 2},
          {8, "VOLUME MUSIC: 2", "LAUTST\xC4" "RKE MUSIK: 2", '-', 1, true, 395, 1, 1, 50, 2, 0, -3, {}, true, 1},
          {10, "ONLY DEFAULT GRAPHICS: ON", "NUR STANDARD-GRAFIK: AN", '-', 1, true, 255, 1, 1, 1, 2, 0, -3}}},
        {"the second track, named in each language", [] { MusicChoice = 3; },
         {{7, "MUSIC: DRIVE", "MUSIK: TREIBEND", '-', 1, true, 355, 1, 1, 4, 2, 0, -3, {}, true, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Calls this class's own SetUp, so the display modes, levels and volumes return to the
        // values kSetup was written for before the case changes them.
        SetUp();
        c.state();
        // No item is left out here: lines that disappear stay in the table with kind 0, so their
        // text is still checked.
        ExpectBoth(pgSetup, With(kSetup, c.changes));
        TearDown();
    }
}

// ---- Page 3 ------------------------------------------------------------------------------------

TEST_F(PageTableTest, InformationPage) {
    ExpectBoth(pgInformation, {
                                  {1, "BACK TO MAIN MENU", "ZUR\xDC" "CK ZUM HAUPTMEN\xDC", '-', 0, true, 80, 1, 1, 1, 1},
                                  {2, "PROGRAM-INFOS", "PROGRAMMINFOS", '-', 0, true, 200, 1, 1, 1, 10},
                                  {3, "HOW TO PLAY", "ANLEITUNG", '-', 0, true, 260, 1, 1, 1, 11},
                                  {4, "CREDITS", "CREDITS", '-', 0, true, 320, 1, 1, 1, 12},
                                  {5, "HI-SCORES", "EHRENHALLE", '-', 0, true, 380, 1, 1, 1, 13},
                              });
}

// ---- Page 4 ------------------------------------------------------------------------------------

class LevelPageTest : public PageTableTest {
protected:
    void SetUp() override {
        PageTableTest::SetUp();
        // RecordSlot turns a level number into the index of its record. Only level 3, the one
        // kLevel shows, gets a record here, so the cases with levels 1, 2 and 5 expect "--".
        const auto slot = static_cast<std::size_t>(RecordSlot(3));
        RecordPoints[slot] = 1234;
        // Mixed case on purpose: the page is expected to show ANNA.
        RecordNames[slot] = "Anna";
        // Where the player came from matters, since a name entry goes on only if the previous page
        // was this one.
        PreviousPage = pgMain;
    }
};

const Rows kLevel = {
    {1, "BACK TO MAIN MENU", "ZUR\xDC" "CK ZUM HAUPTMEN\xDC", '-', 0, true, 40, 1, 1, 1, 1, 0, -3},
    {2, ">", nullptr, '-', 0, true, 228, 1, 1, 1, 4, 183, 0, {559, 602, 228, 271}},
    {3, "<", nullptr, '-', 0, true, 287, 1, 1, 1, 4, 180, 0, {559, 602, 287, 330}},
    {4, "HISCORE:", "REKORD:", 'a', 3, false, 200, 3, 3, 0, 0, -10, -3},
    {5, "START CAIRNFALL", "STARTE CAIRNFALL", '-', 0, true, 400, 1, 1, 1, 0, 0, -3},
    {6, "ANNA", nullptr, 'a', 3, false, 225, 3, 3, 0, 0, -10, -3},
    {7, "POINTS: 1234", "PUNKTE: 1234", 'a', 3, false, 145, 3, 3, 0, 0, -10, -3},
    {8, "", nullptr, '-', 3, false, 340, 3, 3, 0, 0, 0, -3},
    {9, "LEVEL: 3", nullptr, 'a', 3, false, 120, 3, 3, 0, 0, -10, -3},
    {10, "LEVELSET: MAIN", nullptr, '-', 1, true, 470, 1, 1, 1, 4, 0, -3},
    {11, "PLAYER: BOB", "SPIELER: BOB", '-', 1, true, 520, 1, 1, 1, 4, 0, -3},
    {12, "", nullptr, 'a', 2, false, 200, 3, 3, 0, 0},
};

TEST_F(LevelPageTest, LevelAndPlayerPage) {
    ExpectBoth(pgLevelAndPlayer, kLevel);
    // Without a target file for the level it counts as a normal one; the tangram case below writes
    // that file and expects true.
    EXPECT_FALSE(TangramTarget);
}

TEST_F(LevelPageTest, LevelAndPlayerPageForms) {
    const struct {
        const char* what;
        std::function<void()> state;
        Rows changes;
        std::set<int> gone;
        // The flags expected after the build, not before it: a case can start with the name entry
        // active and still expect it to have ended.
        bool startAfterManual, tangram, nameEntry;
    } cases[] = {
        {"one level set: the player line lower, no set item", [] { LevelSetList = vcl::TStringList{"MAIN"}; },
         {{11, "PLAYER: BOB", "SPIELER: BOB", '-', 1, true, 480, 1, 1, 1, 4, 0, -3}}, {10}, false, false, false},
        {"a tutorial: only the buttons, the start, the set and the player",
         [] { CurrentLevel = 0, FirstLevel = -2; },
         {{4, "", nullptr, 'a', 3, false, 200, 3, 3, 0, 0, -10, -3},
          {6, "", nullptr, 'a', 3, false, 225, 3, 3, 0, 0, -10, -3},
          {7, "", nullptr, 'a', 3, false, 145, 3, 3, 0, 0, -10, -3},
          {9, "", nullptr, 'a', 3, false, 120, 3, 3, 0, 0, -10, -3}},
         {}, false, false, false},
        {"a level without a record", [] { CurrentLevel = 2; },
         {{6, "--", nullptr, 'a', 3, false, 225, 3, 3, 0, 0, -10, -3},
          {7, "POINTS: --", "PUNKTE: --", 'a', 3, false, 145, 3, 3, 0, 0, -10, -3},
          {9, "LEVEL: 2", nullptr, 'a', 3, false, 120, 3, 3, 0, 0, -10, -3}},
         {}, false, false, false},
        {"a tangram level", [this] { WriteList("LEVELS\\MAIN\\TGR\\3.RTG", {"0"}); },
         {{4, "SOLVED BY:", "GEL\xD6" "ST VON:", 'a', 3, false, 200, 3, 3, 0, 0, -10, -3},
          {7, "SILHOUETTE LEVEL", "SILHOUETTEN-LEVEL", 'a', 3, false, 145, 3, 3, 0, 0, -10, -3}},
         {}, false, true, false},
        {"the player typing a name", [] { NameEntryActive = true, PreviousPage = pgLevelAndPlayer; },
         {{11, "PLAYER: BOB_", "SPIELER: BOB_", '-', 1, true, 520, 1, 1, 1, 4, 0, -3}}, {}, false, false, true},
        {"coming from another page ends the name entry", [] { NameEntryActive = true, PreviousPage = pgMain; }, {},
         {}, false, false, false},
        {"a level not unlocked yet: no start", [] { CurrentLevel = 5; },
         {{2, ">", nullptr, '-', 0, true, 228, 2, 2, 1, 4, 183, 0, {559, 602, 228, 271}},
          {5, "START CAIRNFALL", "STARTE CAIRNFALL", '-', 0, true, 400, 2, 2, 1, 0, 0, -3},
          {6, "--", nullptr, 'a', 3, false, 225, 3, 3, 0, 0, -10, -3},
          {7, "POINTS: --", "PUNKTE: --", 'a', 3, false, 145, 3, 3, 0, 0, -10, -3},
          {9, "LEVEL: 5", nullptr, 'a', 3, false, 120, 3, 3, 0, 0, -10, -3}},
         {}, false, false, false},
        {"the first game: the start opens the manual", [] { FirstStart = true; },
         {{5, "START CAIRNFALL", "STARTE CAIRNFALL", '-', 0, true, 400, 1, 1, 1, 11, 0, -3}}, {}, true, false,
         false},
        {"the set's first level", [] { CurrentLevel = 1; },
         {{3, "<", nullptr, '-', 0, true, 287, 2, 2, 1, 4, 180, 0, {559, 602, 287, 330}},
          {6, "--", nullptr, 'a', 3, false, 225, 3, 3, 0, 0, -10, -3},
          {7, "POINTS: --", "PUNKTE: --", 'a', 3, false, 145, 3, 3, 0, 0, -10, -3},
          {9, "LEVEL: 1", nullptr, 'a', 3, false, 120, 3, 3, 0, 0, -10, -3}},
         {}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.state();
        // Written out instead of calling ExpectBoth, because three flags are checked after each
        // build and the name entry has to be restored as well.
        for (std::uint8_t language : {lgEnglish, lgGerman}) {
            SCOPED_TRACE(language == lgEnglish ? "English" : "German");
            // Taken after the case has set its state, so the German build starts from the case's
            // own values and not from what the English build left.
            const bool firstStart = FirstStart, typing = NameEntryActive;
            Build(pgLevelAndPlayer, language);
            ExpectSlots(With(kLevel, c.changes, c.gone), language);
            EXPECT_EQ(StartAfterManual, c.startAfterManual);
            EXPECT_EQ(TangramTarget, c.tangram);
            EXPECT_EQ(NameEntryActive, c.nameEntry);
            FirstStart = firstStart;
            // Needed by the case that comes from another page: the English build ends the name
            // entry, and without this the German build would have nothing to end.
            NameEntryActive = typing;
        }
        TearDown();
    }
}

// ---- Pages 90, 98 and 99 -----------------------------------------------------------------------

const Rows kSetSolved = {
    {1, "BACK TO MAIN MENU", "ZUR\xDC" "CK ZUM HAUPTMEN\xDC", '-', 0, true, 76, 1, 1, 1, 1, 80, -3},
    {2, "CONGRATULATIONS!", "GRATULATION!", '-', 1, true, 170, 3, 3, 0, 0, 80, -3},
    {3, "YOU HAVE SOLVED THIS LEVELSET!", "SIE HABEN DAS LEVELSET GEL\xD6" "ST", '-', 1, true, 210, 3, 3, 0, 0, 80, -3},
    {4, "CHANGE LEVELSET", "LEVELSET WECHSELN", '-', 1, true, 390, 3, 3, 0, 0, 80, -3},
    {5, "LEVELSET: MAIN", nullptr, '-', 1, true, 430, 1, 1, 1, 90, 80, -3},
};

TEST_F(PageTableTest, SetSolvedPage) {
    ExpectBoth(pgSetSolved, kSetSolved);
    // With a single set there is nothing to change to, so both the heading and the set line go,
    // while the other rows stay in place.
    LevelSetList = vcl::TStringList{"MAIN"};
    ExpectBoth(pgSetSolved, With(kSetSolved, {}, {4, 5}));
}

TEST_F(PageTableTest, LanguageChoice) {
    // The names have no German text because each language is shown under its own name, whichever
    // one is active.
    const Rows languages = {
        {10, "CHOOSE LANGUAGE / W\xC4" "HLE SPRACHE:", nullptr, '-', 1, true, 30, 3, 3, 1, 41},
        {1, "ENGLISH", nullptr, '-', 1, true, 200, 1, 1, 1, 1},
        {2, "DEUTSCH", nullptr, '-', 1, true, 240, 1, 1, 1, 1},
    };
    ExpectBoth(pgLanguageChoice, languages);
}

TEST_F(PageTableTest, QuitQuestion) {
    // The answers stand on mirrored grid lines: YES begins on 'K' and NO ends on 'k', both moved
    // by the same 50 units. That puts the left edge of YES near pixel 458 and the right edge of NO
    // near 694.
    ExpectBoth(pgQuitQuestion, {
                                   {1, "REALLY QUIT?", "WIRKLICH BEENDEN?", '-', 0, true, 320, 3, 3, 0, 0, 50},
                                   {2, "YES", "JA", 'K', 1, true, 380, 1, 1, 1, 0, 50},
                                   {3, "NO", "NEIN", 'k', 1, true, 380, 1, 1, 1, 1, 50},
                               });
    EXPECT_EQ(MouseState.CursorColor, 0xCCFFFF00u);
}

TEST_F(PageTableTest, PagesWithoutItems) {
    // Includes both ends of the byte range and numbers next to pages that do have items, such as
    // 89 and 91 around 90.
    for (std::uint8_t page : {0, 5, 14, 89, 91, 97, 100, 255}) {
        SCOPED_TRACE(page);
        Build(page, lgEnglish);
        // An empty table makes ExpectSlots demand that all 25 slots are empty.
        ExpectSlots({}, lgEnglish);
    }
}

// ---- Languages ---------------------------------------------------------------------------------

// Only English and German have texts: a language list that names a third one offers the two
// the program counts, and a language number beyond them (which the settings never let through)
// shows only what every language shares, without failing.
TEST_F(PageTableTest, ThirdLanguageInTheList) {
    WriteList("LANGS.TXT", {"ENGLISH", "DEUTSCH", "FRAN\xC7" "AIS"});
    // Set by hand because rewriting the list file alone does not stand for the reader that limits
    // the count.
    LanguageCount = 2;  // what the content list's reader keeps
    Build(pgLanguageChoice, lgEnglish);
    // Slot 3 is where a third language would stand, since the first two names take slots 1 and 2.
    EXPECT_EQ(Item(3).Kind, ikEmpty);
    EXPECT_EQ(Item(3).Text, "");
    Build(pgSetup, lgEnglish);
    EXPECT_EQ(Item(9).ChoiceCount, 2);
}

TEST_F(PageTableTest, LanguageWithoutTexts) {
    // The only mode is a window, so the window table below decides the anti-aliasing level, and 4
    // stays 4.
    DisplayModes = vcl::TStringList{"9908000600"};
    MultiSampleCaps.Windowed[1] = MultiSampleCaps.Windowed[4] = true;
    MultiSampleCaps.EditLevel = 4;
    const auto slot = static_cast<std::size_t>(RecordSlot(3));
    RecordPoints[slot] = 10;
    RecordNames[slot] = "ANNA";
    const struct {
        std::uint8_t page;
        // Pairs of item number and expected text. Parts that are the same in both languages
        // remain, so the anti-aliasing line shows its name and number but no -FOLD or -FACH, and
        // the sound line ends after the colon.
        std::vector<std::pair<int, std::string>> shown;  // every other item has no text
    } cases[] = {
        {pgMain, {{7, "LEVEL 3"}, {8, "LEVELSET: MAIN"}, {9, "VERSION 1.09"}, {12, "<"}, {13, ">"}}},
        {pgSetup, {{3, "ANTI-ALIASING: 4"}, {6, "SOUND: "}}},
        {pgInformation, {}},
        {pgLevelAndPlayer, {{2, ">"}, {3, "<"}, {6, "ANNA"}, {9, "LEVEL: 3"}, {10, "LEVELSET: MAIN"}}},
        {pgSetSolved, {{5, "LEVELSET: MAIN"}}},
        {pgLanguageChoice, {{1, "ENGLISH"}, {2, "DEUTSCH"}, {10, "CHOOSE LANGUAGE / W\xC4" "HLE SPRACHE:"}}},
        {pgQuitQuestion, {}},
        {pgCredits, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.page));
        // Languages count from 0, so 2 is the first number without texts.
        Build(c.page, 2);
        for (int i = 1; i <= 25; ++i) {
            // Stays empty unless the list names the item, so a text that appears in an unexpected
            // slot fails too. Only texts are compared here, not kinds or positions.
            std::string want;
            for (const auto& s : c.shown)
                if (s.first == i)
                    want = s.second;
            EXPECT_EQ(Item(i).Text, want) << "item " << i;
        }
    }
}

} // namespace
