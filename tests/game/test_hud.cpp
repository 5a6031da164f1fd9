// The heads-up texts of game play as the item slots hold them after the game's updates: the
// round start's captions, rows, spacings and colours per language and column of upcoming stones,
// the key help of a tutorial, and every frame's stone count, points, height and countdown.
#include "HudFixture.h"

#include <cmath>

using namespace hudtest;

namespace {

using Spacing = std::array<int, 10>;  // slots 1..9
// The arrays are indexed by slot number, so entry 0 is a filler that is never compared. English
// and German differ only in slots 4 and 5, where the -4 and the -3 change places.
const Spacing kEnglishSpacing{0, -3, -3, -3, -3, -4, -3, -5, -5, -5};
const Spacing kGermanSpacing{0, -3, -3, -3, -4, -3, -3, -5, -5, -5};

// nearbyint follows the current rounding mode, by default to the nearest integer with halves to
// the even one, so 2.5 gives 2 and 3.5 gives 4.
int Nearest(double v) { return static_cast<int>(std::nearbyint(v)); }

// The rows of slots 1..6 for this many upcoming stones: lines 2 to 4 below their column.
std::array<int, 7> RowsFor(int p, std::uint8_t lang) {
    // For three upcoming stones the column rows are 68 x 3 + 32 = 236, then 266 and 296. Slots 1
    // and 6 stay at 12 and 570 whatever the count, and the German slot 5 sits 10 units higher.
    // Index 0 is a filler, as in the spacings.
    return {0, 12, 68 * p + 32, 68 * p + 62, 68 * p + 92, lang == lgGerman ? 540 : 550, 570};
}

class HudTexts : public HudTest {};

// One round start: the settings to apply and the texts expected in slots 1, 2 and 6. The expected
// column is a field of its own because it differs from the preview count outside 1..13: 0 is laid
// out as 1, and 14 as 13.
struct StartCase {
    const char* name;
    std::uint8_t language;
    int preview;     // PreviewCount
    int rowsOf;      // the column the rows follow
    std::int16_t level;
    const char* title;
    std::uint16_t record;
    // The record line goes blank only when both flags are set; a tangram level without a target
    // still shows it.
    bool tangramLevel, tangramTarget;
    float scale;
    const char* caption;
    const char* recordText;
    const char* titleText;
};

// The argument 1 asks for the round start's layout, while the per-frame tests below pass 0. Each
// case sets the globals, makes that one call and then reads the slots back.
TEST_F(HudTexts, RoundStartTextsRowsSpacingsAndColoursPerLanguage) {
    const StartCase cases[] = {
        {"english, three upcoming", lgEnglish, 3, 3, 4, "", 123, false, false, 1.0f, "PREVIEW:", "RECORD: 123",
         "LEVEL 4"},
        {"german, three upcoming", lgGerman, 3, 3, 4, "", 123, false, false, 1.0f, "VORSCHAU:", "REKORD: 123",
         "LEVEL 4"},
        {"one upcoming", lgEnglish, 1, 1, 12, "", 0, false, false, 1.0f, "PREVIEW:", "RECORD: 0", "LEVEL 12"},
        {"thirteen upcoming", lgGerman, 13, 13, 200, "", 65535, false, false, 1.0f, "VORSCHAU:", "REKORD: 65535",
         "LEVEL 200"},
        // Outside 1..13 a row would not be three digits: the column is held at its ends.
        {"no upcoming column", lgEnglish, 0, 1, 1, "", 7, false, false, 1.0f, "PREVIEW:", "RECORD: 7", "LEVEL 1"},
        {"fourteen upcoming", lgEnglish, 14, 13, 1, "", 7, false, false, 1.0f, "PREVIEW:", "RECORD: 7", "LEVEL 1"},
        {"a tutorial", lgEnglish, 3, 3, -2, "A HEIGHT GOAL", 0, false, false, 1.0f, "PREVIEW:", "RECORD: 0",
         "TUTORIAL: A HEIGHT GOAL"},
        {"a german tutorial", lgGerman, 3, 3, 0, "GRENZEN", 0, false, false, 1.0f, "VORSCHAU:", "REKORD: 0",
         "TUTORIAL: GRENZEN"},
        {"a tangram with its target", lgEnglish, 2, 2, 6, "", 1, true, true, 1.0f, "PREVIEW:", "", "LEVEL 6"},
        {"a tangram without a target", lgEnglish, 2, 2, 6, "", 1, true, false, 1.0f, "PREVIEW:", "RECORD: 1",
         "LEVEL 6"},
        {"a screen of 1280 x 960", lgEnglish, 3, 3, 4, "", 9, false, false, 1.6f, "PREVIEW:", "RECORD: 9", "LEVEL 4"},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset has to come before the settings of the case, since it works on the same
        // globals.
        ResetHudGlobals();
        PanelLayout = KnownPanelLayout();
        // Each block holds one line per language, English first.
        SetMessages({"GO;;;0", "LOS;;;0"}, {"YES;;;1", "JA;;;1"}, {"NO;;;0", "NEIN;;;0"});
        Language = c.language;
        PreviewCount = static_cast<std::uint8_t>(c.preview);
        CurrentLevel = c.level;
        LevelTitle = c.title;
        // Tutorial levels are zero or negative, here 0 and -2, so a level number cannot index the
        // records directly and goes through RecordSlot.
        RecordPoints[static_cast<std::size_t>(RecordSlot(c.level))] = c.record;
        TangramLevel = c.tangramLevel;
        TangramTarget = c.tangramTarget;
        ScaleX = ScaleY = c.scale;
        MessageColors[1] = 0x123456;
        // The round start must empty these three slots. Old text in them makes a missing clear
        // show up, where slots that were already blank would hide it.
        for (int i : {3, 4, 5})
            Item(i).Text = "LEFT OVER";

        TMainGame::UpdateHudTexts(1);

        const std::array<std::string, 7> texts{"", c.caption, c.recordText, "", "", "", c.titleText};
        const std::array<int, 7> rows = RowsFor(c.rowsOf, c.language);
        const Spacing& spacing = c.language == lgGerman ? kGermanSpacing : kEnglishSpacing;
        for (int i = 1; i <= 6; ++i) {
            SCOPED_TRACE("slot " + std::to_string(i));
            EXPECT_EQ(Item(i).Text, texts[static_cast<std::size_t>(i)]);
            // The scale is applied before rounding: at 1.6, row 12 becomes 19.2 and so 19, and row
            // 236 becomes 377.6 and so 378.
            EXPECT_EQ(Item(i).Y, Nearest(rows[static_cast<std::size_t>(i)] * double(c.scale)));
            EXPECT_EQ(Item(i).Font, 3);
            EXPECT_EQ(Item(i).Kind, 3);
            EXPECT_EQ(Item(i).FixedColor, 0x123456);
            // Slot 5 holds the stability countdown, which has its own horizontal place per
            // language and is checked in the countdown test.
            if (i != 5) {
                EXPECT_EQ(Item(i).OffsetX, 6);
                EXPECT_EQ(Item(i).X, Nearest(6 * double(c.scale)));  // the first column, 6 units in
            }
        }
        for (int i = 1; i <= 9; ++i)
            EXPECT_EQ(Item(i).LetterSpacing, spacing[static_cast<std::size_t>(i)]) << "slot " << i;
        // The count stays 9 for the tutorial levels too: a level number of 0 or below only changes
        // the title, while the three key help slots depend on TutorialActive.
        EXPECT_EQ(ItemCount, 9);
    }
}

TEST_F(HudTexts, ATutorialShowsItsKeyHelpAtTheRightInBothLanguages) {
    const char* const english[] = {"<RETURN> - NEXT SENTENCE", "HOLD <RETURN> - WAIT", "<BACKSPACE> - PREVIOUS SENTENCE."};
    // The German literal is broken after \xC4 because a hex escape takes in every hex digit that
    // follows, and the C of "CH" is one. Joined up, it would no longer be the single byte for the
    // umlaut.
    const char* const german[] = {"<RETURN> - N\xC4"
                                  "CHSTER SATZ",
                                  "HOLD <RETURN> - WARTEN", "<BACKSPACE> - VORHERIGER SATZ"};
    for (std::uint8_t lang : {lgEnglish, lgGerman}) {
        SCOPED_TRACE(int(lang));
        ResetHudGlobals();
        PanelLayout = KnownPanelLayout();
        Language = lang;
        CurrentLevel = -3;
        PreviewCount = 3;
        TutorialActive = true;
        MessageColors[1] = 0x00C0FF;
        TMainGame::UpdateHudTexts(1);
        // The nine usual slots plus three lines of key help in slots 10 to 12.
        EXPECT_EQ(ItemCount, 12);
        const int rows[] = {10, 25, 40};
        for (int k = 0; k < 3; ++k) {
            const TLine& line = Item(10 + k);
            EXPECT_EQ(line.Text, (lang == lgGerman ? german : english)[k]);
            EXPECT_EQ(line.Y, rows[k]);
            EXPECT_EQ(line.Font, 2);
            EXPECT_EQ(line.Kind, 3);
            EXPECT_EQ(line.LetterSpacing, -4);
            EXPECT_EQ(line.OffsetX, 0);
            EXPECT_EQ(line.FixedColor, 0x00C0FF);
            // Right-aligned one column in from the screen's right edge.
            EXPECT_NEAR(line.X + line.Width, kScreenWidth - kScreenWidth / 26.0, 1.0) << line.Text;
        }
    }
    // Without a script the key help is not laid out and not drawn.
    ResetHudGlobals();
    TMainGame::UpdateHudTexts(1);
    EXPECT_EQ(ItemCount, 9);
    EXPECT_EQ(Item(10).Text, "");
}

// A negative stoneCount means the level counts its stones, with the magnitude as the supply. A
// nonzero stonesToUse replaces that supply: -5 with 3 to use and 1 placed leaves 3 - 1 = 2, while
// -5 with 0 to use and 2 placed leaves 5 - 2 = 3. Once nothing is left, or more was placed than
// allowed, the preview caption returns.
struct CountCase {
    std::int16_t stoneCount;
    std::uint8_t stonesToUse;
    int placed;
    std::uint8_t language;
    const char* caption;  // nullptr: slot 1 keeps what it had
};

TEST_F(HudTexts, EveryFrameShowsTheStonesLeftWhenTheLevelCountsThem) {
    const CountCase cases[] = {
        {-5, 3, 1, lgEnglish, "STONES TO USE: 2"},
        {-5, 3, 0, lgGerman, "ZU VERWENDENDE STEINE: 3"},
        {-5, 3, 3, lgEnglish, "PREVIEW:"},
        {-5, 3, 4, lgGerman, "VORSCHAU:"},
        {-5, 0, 2, lgEnglish, "REMAINING STONES: 3"},
        {-5, 0, 1, lgGerman, "VERBLEIBENDE STEINE: 4"},
        {-5, 0, 5, lgEnglish, "PREVIEW:"},
        {-250, 0, 0, lgEnglish, "REMAINING STONES: 250"},
        {5, 3, 1, lgEnglish, nullptr},
        {0, 0, 1, lgEnglish, nullptr},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.stoneCount) + " " + std::to_string(c.stonesToUse) + " " + std::to_string(c.placed));
        ResetHudGlobals();
        Language = c.language;
        StoneCount = c.stoneCount;
        StonesToUse = c.stonesToUse;
        PlacedCount = c.placed;
        Item(1).Text = "BEFORE";
        // No round start runs here, so the offset it would have set is given by hand; the X
        // expected below depends on it.
        Item(1).OffsetX = 6;
        TMainGame::UpdateHudTexts(0);
        EXPECT_EQ(Item(1).Text, c.caption ? c.caption : "BEFORE");
        if (c.caption) {
            EXPECT_EQ(Item(1).X, 6);
        }
    }
}

// The points are the stone points plus the tilt bonus plus the height after rounding, not the raw
// height: 30 + 5 + 2 = 37 for a height of 2.5, and 100 + 12 + 7 = 119 for 7.49. A height that is
// not a number adds 0.
struct PointsCase {
    float height;
    std::int16_t stonePoints, tiltBonus;
    std::uint8_t language;
    bool tangram;
    const char* points;
    const char* heightText;
};

TEST_F(HudTexts, EveryFrameShowsPointsAndTheRoundedHeight) {
    const PointsCase cases[] = {
        {2.5f, 30, 5, lgEnglish, false, "POINTS: 37", "HEIGHT: 2"},  // halves to the even neighbour
        {3.5f, 30, 5, lgGerman, false, "PUNKTE: 39", "H\xD6HE: 4"},
        {0.0f, 0, 0, lgEnglish, false, "POINTS: 0", "HEIGHT: 0"},
        {7.49f, 100, 12, lgEnglish, false, "POINTS: 119", "HEIGHT: 7"},
        // A body flung out of the world has no height worth a number.
        {std::nanf(""), 10, 0, lgEnglish, false, "POINTS: 10", "HEIGHT: 0"},
        {4.0f, 10, 0, lgEnglish, true, "KEPT", "KEPT"},
    };
    for (const PointsCase& c : cases) {
        SCOPED_TRACE(c.points);
        ResetHudGlobals();
        Language = c.language;
        TowerHeight = c.height;
        StonePoints = c.stonePoints;
        TiltBonus = c.tiltBonus;
        TangramLevel = c.tangram;
        // A tangram level must leave both slots alone, so its row expects this marker back; the
        // other rows must overwrite it.
        Item(3).Text = Item(4).Text = "KEPT";
        Item(3).OffsetX = Item(4).OffsetX = 6;
        TMainGame::UpdateHudTexts(0);
        EXPECT_EQ(Item(3).Text, c.points);
        EXPECT_EQ(Item(4).Text, c.heightText);
    }
}

struct CountdownCase {
    float stableTime;
    std::uint32_t endTimer;
    std::uint8_t language;
    float scale;
    const char* text;  // nullptr: slot 5 not written
    // The left edge after scaling: 212 x 1.6 = 339.2 gives 339, and 195 x 1.28 = 249.6 gives 250.
    // Rows without a text carry a 0 that is not compared.
    int x;
};

// The threshold is strict: 0.51 shows the line and exactly 0.5 does not. A nonzero EndTimer
// suppresses it even at a stable time of 2.0.
TEST_F(HudTexts, TheStabilityCountdownFromHalfASecondOnUntilTheRoundEnds) {
    const CountdownCase cases[] = {
        {2.0f, 0, lgEnglish, 1.0f, "TOWER MUST BE STABLE FOR 4 SEC.", 212},
        {0.75f, 0, lgEnglish, 1.6f, "TOWER MUST BE STABLE FOR 5 SEC.", 339},
        {2.0f, 0, lgGerman, 1.0f, "TURM MUSS STABIL SEIN F\xDCR 4 SEK.", 195},
        {0.51f, 0, lgGerman, 1.28f, "TURM MUSS STABIL SEIN F\xDCR 5 SEK.", 250},
        {5.85f, 0, lgEnglish, 1.0f, "TOWER MUST BE STABLE FOR 0 SEC.", 212},
        {0.5f, 0, lgEnglish, 1.0f, nullptr, 0},
        {0.2f, 0, lgEnglish, 1.0f, nullptr, 0},
        {2.0f, 123456, lgEnglish, 1.0f, nullptr, 0},
    };
    for (const CountdownCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.stableTime) + " " + std::to_string(c.endTimer));
        ResetHudGlobals();
        Language = c.language;
        ScaleX = ScaleY = c.scale;
        StableTime = c.stableTime;
        EndTimer = c.endTimer;
        Item(5).Text = "UNTOUCHED";
        // A place none of the rows expects, so a slot that was moved without its text being
        // written is noticed as well.
        Item(5).X = -7;
        TMainGame::UpdateHudTexts(0);
        if (c.text) {
            EXPECT_EQ(Item(5).Text, c.text);
            EXPECT_EQ(Item(5).X, c.x);
        } else {
            EXPECT_EQ(Item(5).Text, "UNTOUCHED");
            EXPECT_EQ(Item(5).X, -7);
        }
    }
}

// Each entry is one digit of slot number followed by a three-digit row, so "1012" puts slot 1 at
// row 12. Columns 1 and 13 are the limits that keep this width: the smallest row is 68 + 32 = 100
// and the largest 68 x 13 + 92 = 976, while column 14 would give 1044.
TEST_F(HudTexts, HudRowsStayThreeDigitsForEveryColumn) {
    for (int p = -3; p <= 300; ++p) {
        const std::string rows = HudRows(p, lgEnglish);
        // The menu's row parser takes exactly three digits after each item number.
        EXPECT_NO_THROW(menu.ParseRows(rows)) << rows;
        const int q = std::clamp(p, 1, 13);
        // The slots read here were filled by the ParseRows call above, so this checks the text and
        // its parsing together.
        EXPECT_EQ(Item(2).Y, 68 * q + 32) << p;
        EXPECT_EQ(Item(4).Y, 68 * q + 92) << p;
    }
    EXPECT_EQ(HudRows(3, lgEnglish), "1012,2236,3266,4296,5550,6570,");
    EXPECT_EQ(HudRows(3, lgGerman), "1012,2236,3266,4296,5540,6570,");
}

// The item drawing draws what the slots hold: the heads-up lines in their fixed colour at the
// alpha of their style, each glyph at the slot's place.
TEST_F(HudTexts, TheHeadsUpLinesAreDrawnWhereTheirSlotsSay) {
    Language = lgEnglish;
    PreviewCount = 3;
    CurrentLevel = 2;
    MessageColors[1] = 0x8080FF;
    FontTexture = recorder.Picture(512, 256);
    TMainGame::UpdateHudTexts(1);
    // Dropping what was recorded so far leaves only the quads of the drawing call below, which the
    // exact count relies on.
    recorder.Clear();
    PlayServices.DrawItemTexts();
    const std::vector<RecordedQuad> quads = recorder.Quads();
    // "PREVIEW:", "RECORD: 0" (the blank is a glyph too) and "LEVEL 2".
    ASSERT_EQ(quads.size(), std::string("PREVIEW:RECORD: 0LEVEL 2").size());
    EXPECT_FLOAT_EQ(quads[0].x, 6.0f);
    EXPECT_FLOAT_EQ(quads[0].y, 12.0f);
    EXPECT_EQ(quads[0].colour, 0xF08080FFu);  // style 3's alpha 240 on the level's colour
    // Slots are drawn in ascending order with one quad per character, blanks included, so the 8 +
    // 9 = 17 glyphs of the first two lines come before the L of the level line.
    const RecordedQuad& level = quads[std::string("PREVIEW:RECORD: 0").size()];
    EXPECT_FLOAT_EQ(level.x, 6.0f);
    EXPECT_FLOAT_EQ(level.y, 570.0f);
    // FontTexture is a global that outlives the test, so it must not keep pointing to the
    // recorder's picture.
    FontTexture = nullptr;
}

} // namespace
