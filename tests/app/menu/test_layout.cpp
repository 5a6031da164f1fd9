// The item slots and their layout strings: the main page's own strings give each slot the
// fields its table lists, the alignment rules hold for any length and spacing, the other pages'
// strings parse, the reset of a new page keeps what it must, and every malformed form raises an
// error that names the string and the token without touching a slot past the faulty token.
#include "MenuFixture.h"

#include <cmath>
#include <cstdlib>

namespace {

// Font size f: every glyph 8 + 4f pixels wide with 2 pixels of spacing, 20 + 10f high; a
// spacing reduction of 1 and an adjustment of -1 take 2 pixels between glyphs again, so a text
// of n glyphs lays out (n x (8 + 4f)) wide before its letter spacing.
class LayoutTest : public MenuTest {
protected:
    // The glyph widths are 8, 12, 16 and 20 and the heights 20, 30, 40 and 50 for sizes 0 to 3. No
    // two sizes agree, so a token read with the wrong font digit shows in both width and height.
    void SetUp() override {
        MenuTest::SetUp();
        for (int f = 0; f < 4; ++f) {
            SetGlyphStrip(f, [f](int) { return 8 + 4 * f; }, 2, 20 + 10 * f);
            FontSpacingAdjust[static_cast<std::size_t>(f)] = -1;
        }
        GlyphSpacingReduction = 1;
    }
    // These three fields are the input of ParsePlacement, which works out width and position at
    // once, so they must be set before the string is parsed.
    void Text(int i, const std::string& text, int offsetX, int spacing) {
        Item(i).Text = text;
        Item(i).OffsetX = offsetX;
        Item(i).LetterSpacing = spacing;
    }
};

// Page 1 in English with two level sets, the current level 3 unlocked and not the first start.
void BuildMainPage(TMenu& menu) {
    // Clearing comes first because wrap flags and old texts would otherwise remain. The texts must
    // then be in place before the placement string, since the widths are measured while it is
    // parsed.
    menu.ClearItems();
    // Entry 0 is a filler that lets the index match the slot number, which starts at 1.
    const char* texts[] = {"",        "START GAME", "LEVEL & PLAYER", "SETUP",          "HOW TO PLAY",
                           "EXIT",    "CREDITS",    "LEVEL 3",        "LEVELSET: DEMO", "VERSION 1.09"};
    for (int i = 1; i <= 6; ++i) {
        MenuItems[static_cast<std::size_t>(i)].Text = texts[i];
        MenuItems[static_cast<std::size_t>(i)].OffsetX = 240;
        MenuItems[static_cast<std::size_t>(i)].LetterSpacing = -3;
    }
    for (int i = 7; i <= 8; ++i) {
        MenuItems[static_cast<std::size_t>(i)].Text = texts[i];
        MenuItems[static_cast<std::size_t>(i)].OffsetX = 240;
        MenuItems[static_cast<std::size_t>(i)].LetterSpacing = -4;
    }
    MenuItems[9].Text = texts[9];
    MenuItems[9].OffsetX = -6;
    MenuItems[9].LetterSpacing = -4;
    // The arrows keep the zero offset and spacing that ClearItems left, so they sit exactly on
    // their grid lines.
    MenuItems[12].Text = "<";
    MenuItems[13].Text = ">";
    // A placement token ends in three characters for alignment, font and hint, and what stands
    // before them is the item: "12B01" is item 12 on grid line B, font 0, with a hint. "-"
    // centres, capitals count grid lines from the left and small letters from the right.
    menu.ParsePlacement("1-11,2-11,3-11,4-11,5-11,6-11,9a20,12B01,13D01,");
    // The last three digits are the row and the rest is the item, so "1018" is item 1 at 18 and
    // "12175" is item 12 at 175.
    menu.ParseRows("1018,2102,3152,4202,5302,6252,9579,12175,13175,");
    // The last seven characters are kind, fade style, speed letter, two digits of choices and two
    // of target page. "021-A0104" is item 2, kind 1, the style that goes with the kind, no pulse,
    // one choice and page 4.
    menu.ParseBehavior("021-A0104,031-A0102,041-A0111,051-A0100,061-A0111,093-A0000,");
    menu.ParseWrapList("1,2,");
    // Slots 7 and 8 go through the combined call, which takes the same strings as the separate
    // parsers; its wrap list can be left out.
    menu.LayoutItem("7-20,8-20,", "7055,8070,", "073-A0000,083-A0000,");
    menu.ParseBehavior("011-A0100,");
    menu.ParseBehavior("121-A0101,");
    menu.ParseBehavior("131-A0101,");
}

// Item 1 as an example: ten glyphs of 12 make 120, and nine gaps of -3 bring the width to 93. Its
// place is 240 + 13.5 + (800 - 120) / 2 = 593.5, which rounds to the even 594. Item 5's 620.5 goes
// down to 620 by the same rule.
TEST_F(LayoutTest, TheMainPageStringsGiveEachSlotItsFields) {
    BuildMainPage(menu);
    // x, width and the rest worked out by hand from the placement rules on an 800 px screen:
    // centred items at (240 + 3 (n - 1) / 2) + (800 - 12 n) / 2 with halves to even, the
    // version line ending 6 px left of the right edge, "<" and ">" on grid lines 1 and 3.
    const struct {
        int item;
        int font;
        bool hint;
        int length, x, y, width, height;
        int kind, fade, choices, target;
        float fadeValue;
        bool wraps;
    } rows[] = {
        {1, 1, true, 10, 594, 18, 93, 30, 1, 1, 1, 0, 170, true},     // 593.5 -> 594
        {2, 1, true, 14, 576, 102, 129, 30, 1, 1, 1, 4, 170, true},   // 575.5 -> 576
        {3, 1, true, 5, 616, 152, 48, 30, 1, 1, 1, 2, 170, false},
        {4, 1, true, 11, 589, 202, 102, 30, 1, 1, 1, 11, 170, false},
        {5, 1, true, 4, 620, 302, 39, 30, 1, 1, 1, 0, 170, false},    // 620.5 -> 620
        {6, 1, true, 7, 607, 252, 66, 30, 1, 1, 1, 11, 170, false},
        {7, 2, false, 7, 596, 55, 88, 40, 3, 3, 0, 0, 240, false},
        {8, 2, false, 14, 554, 70, 172, 40, 3, 3, 0, 0, 240, false},
        {9, 2, false, 12, 646, 579, 148, 40, 3, 3, 0, 0, 240, false},
        {12, 0, true, 1, 31, 175, 8, 20, 1, 1, 1, 1, 170, false},     // 30.77 -> 31
        {13, 0, true, 1, 92, 175, 8, 20, 1, 1, 1, 1, 170, false},     // 92.31 -> 92
    };
    // Where a token has "-" for the style, the kind number is used, so kind 3 gets style 3. The
    // fade value then starts at that style's rest value, 170 for style 1 and 240 for style 3.
    for (const auto& r : rows) {
        SCOPED_TRACE("item " + std::to_string(r.item));
        const TLine& l = Item(r.item);
        EXPECT_EQ(l.Font, r.font);
        EXPECT_EQ(l.HasHint, r.hint);
        EXPECT_EQ(l.TextLength, r.length);
        EXPECT_EQ(l.X, r.x);
        EXPECT_EQ(l.Y, r.y);
        EXPECT_EQ(l.Width, r.width);
        EXPECT_EQ(l.Height, r.height);
        EXPECT_EQ(l.Kind, r.kind);
        EXPECT_EQ(l.FadeIndex, r.fade);
        EXPECT_EQ(l.FixedColor, -1);
        EXPECT_EQ(l.PulseSpeed, 0.0f);
        EXPECT_EQ(l.ChoiceCount, r.choices);
        EXPECT_EQ(l.TargetPage, r.target);
        EXPECT_EQ(l.FadeValue, r.fadeValue);
        EXPECT_EQ(l.Wraps, r.wraps);
    }
    // These slots are named in none of the strings, so they must stay inert and at the origin.
    for (int i : {10, 11, 14, 25}) {
        EXPECT_EQ(Item(i).Kind, 0) << i;
        EXPECT_EQ(Item(i).X, 0) << i;
    }
    // ItemCount is set by ClearItems to the full range, not to the number of slots the page fills.
    EXPECT_EQ(ItemCount, 25);
}

TEST_F(LayoutTest, ARightAlignedTextEndsOnItsGridLinePlusItsOffset) {
    // 780 px: the grid lines fall on whole pixels (30 px columns), so the end is exact.
    screenWidth = 780;
    const struct {
        const char* text;
        int offset, spacing;
        char align;
        float scale;
    } cases[] = {
        {"VERSION 1.09", -6, -4, 'a', 1.0f}, {"X", 0, 0, 'a', 1.0f},        {"LONGER TEXT HERE", 13, 5, 'c', 1.0f},
        {"AB", -10, -3, 'y', 1.0f},          {"HISCORE:", -10, -3, 'd', 2.0f}, {"", 4, 2, 'a', 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ScaleX = c.scale;
        menu.ClearItems();
        Text(9, c.text, c.offset, c.spacing);
        menu.ParsePlacement(std::string("9") + c.align + "20,");
        const int k = c.align - 'a';
        // Small letters count from the right edge, with "a" the edge itself. For "c" with offset
        // 13 the end is 780 - 60 + 13 = 733. The offset is scaled, while the grid follows the real
        // screen width.
        const int end = static_cast<int>(screenWidth) - 30 * k + static_cast<int>(c.offset * c.scale);
        // With the empty text the end is 780 + 4 = 784 but X + Width is 786, because one gap of 2
        // is subtracted for a count of -1.
        if (*c.text) {
            EXPECT_EQ(Item(9).X + Item(9).Width, end);
        } else {
            // No glyphs: the spacing of "-1 gaps" stays in the place and the width is not spaced.
            EXPECT_EQ(Item(9).X + Item(9).Width - static_cast<int>(c.spacing * c.scale), end);
        }
    }
}

TEST_F(LayoutTest, ACentredTextIsCentredOnTheMiddlePlusItsOffset) {
    const struct {
        const char* text;
        int offset, spacing;
        float scale;
        std::uint32_t width;
    } cases[] = {
        {"START GAME", 240, -3, 1.0f, 800}, {"YES", 50, 0, 1.0f, 800},     {"CONGRATULATIONS!", 80, -3, 1.28f, 1024},
        {"A", 0, 0, 1.0f, 800},             {"NO", -40, 6, 1.6f, 1280},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ScaleX = c.scale;
        screenWidth = c.width;
        menu.ClearItems();
        Text(3, c.text, c.offset, c.spacing);
        menu.ParsePlacement("3-11,");
        const double centre = Item(3).X + Item(3).Width / 2.0;
        // X and Width are both rounded to whole pixels and half the width may add another half, so
        // the centre is compared within one pixel. START GAME gives 594 + 46.5 = 640.5 against
        // 640.
        EXPECT_LE(std::abs(centre - (c.width / 2.0 + c.offset * c.scale)), 1.0);
    }
}

// Capitals count grid lines from the left, A being 0 and Z being 25. A line lies at its number
// times width / 26, so K on a 1024 screen is at 393.85, and the offset of 50 is scaled to 64
// before it is added.
TEST_F(LayoutTest, LeftAlignedTextsStartOnTheirGridLine) {
    const struct {
        const char* token;
        int offset;
        float scale;
        std::uint32_t width;
        int x;
    } cases[] = {
        {"12B01,", 0, 1.0f, 800, 31},     // 30.77
        {"12B01,", 5, 1.0f, 800, 36},     // 35.77
        {"12A01,", 0, 1.0f, 800, 0},
        {"12Z01,", 0, 1.0f, 800, 769},    // 769.23
        {"12K01,", 50, 1.28f, 1024, 458}, // 393.85 + 64
        {"12A01,", -30, 1.0f, 800, 0},    // left of the screen: held at 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        ScaleX = c.scale;
        screenWidth = c.width;
        menu.ClearItems();
        Text(12, "<", c.offset, 0);
        menu.ParsePlacement(c.token);
        EXPECT_EQ(Item(12).X, c.x);
        EXPECT_EQ(Item(12).Font, 0);
    }
}

// Centring would give (800 - 960) / 2 = -80, which is held at 0. The width is not cut to the
// screen, so the text runs out on the right.
TEST_F(LayoutTest, ATextWiderThanTheScreenStartsAtTheLeftEdgeAndKeepsItsWidth) {
    Text(1, std::string(80, 'M'), 0, 0);  // 80 x 12 = 960 px on an 800 px screen
    menu.ParsePlacement("1-11,");
    EXPECT_EQ(Item(1).X, 0);
    EXPECT_EQ(Item(1).Width, 960);
}

TEST_F(LayoutTest, PlacementWorksAtOtherScales) {
    // 1024 x 768 with the font at 1.28: widths, heights and rows converted with halves to even.
    screenWidth = 1024;
    // Positions use ScaleX and ScaleY while glyph sizes use the font scales. The two are given
    // different values here so that a mix-up shows: row 300 times 1.25 would be 375 and not 384.
    ScaleX = ScaleY = 1.28f;
    FontScaleX = FontScaleY = 1.25f;
    Text(5, "AB", 0, 0);
    menu.LayoutItem("5-31,", "5300,", "051-A0100,");
    // Each glyph (20 + 2) x 1.25 = 27.5 -> 28; less the last space 2.5 -> 2: 54; less the 2 px
    // between the glyphs, 2.5 -> 2: 52.
    EXPECT_EQ(Item(5).Width, 52);
    EXPECT_EQ(Item(5).Height, 62);   // 50 x 1.25 = 62.5 -> 62
    EXPECT_EQ(Item(5).Y, 384);       // 300 x 1.28
    EXPECT_EQ(Item(5).X, 486);       // (1024 - 52) / 2
    EXPECT_TRUE(Item(5).HasHint);
}

TEST_F(LayoutTest, OnlyTheHintCharacterOneGivesAHint) {
    const struct {
        char h;
        bool hint;
    } cases[] = {{'1', true}, {'0', false}, {'-', false}, {'2', false}, {'A', false}};
    for (const auto& c : cases) {
        // The flag starts as the opposite of what is expected, so the parser has to write it both
        // when it is true and when it is false. An unknown hint character is no error, unlike an
        // unknown font.
        Item(4).HasHint = !c.hint;
        menu.ParsePlacement(std::string("4-1") + c.h + ",");
        EXPECT_EQ(Item(4).HasHint, c.hint) << c.h;
    }
}

TEST_F(LayoutTest, BehaviourTokensSetKindStyleSpeedChoicesAndTarget) {
    // Styles 4 and 0 get rest values found nowhere else in the table, so the last column proves
    // which style was looked up.
    ColorFades[4].LowValue = 44;
    ColorFades[0].LowValue = 9;
    // The speed is the distance of its letter from "A" times 30: "M" is 12 steps and gives 360,
    // "Z" gives 750. Characters below "A" are not refused and come out negative, a blank being 33
    // steps below and giving -990.
    const struct {
        const char* token;
        int item, kind, fade;
        float speed;
        int choices, target;
        float fadeValue;
    } cases[] = {
        {"021-A0104,", 2, 1, 1, 0, 1, 4, 170},      // the leading zero belongs to the item number
        {"093-A0000,", 9, 3, 3, 0, 0, 0, 240},
        {"103-M0000,", 10, 3, 3, 360, 0, 0, 240},
        {"081-A5002,", 8, 1, 1, 0, 50, 2, 170},
        {"0214A0000,", 2, 1, 4, 0, 0, 0, 44},       // a style digit overrides the kind
        {"210-B9999,", 21, 0, 0, 30, 99, 99, 9},
        {"251-Z0000,", 25, 1, 1, 750, 0, 0, 170},
        {"0100@0000,", 1, 0, 0, -30, 0, 0, 9},      // "@" lies below "A": a speed below 0, no pulse
        {"11- 0000,", 1, 1, 1, -990, 0, 0, 170},    // a blank too
        {"103-A0141,", 10, 3, 3, 0, 1, 41, 240},    // the language page's title
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        TLine& l = Item(c.item);
        // Both fields hold junk first, because a behaviour token has to replace a fixed colour and
        // an old pulse speed even when it sets no pulse.
        l.FixedColor = 0x123456;
        l.PulseSpeed = 77;
        menu.ParseBehavior(c.token);
        EXPECT_EQ(l.Kind, c.kind);
        EXPECT_EQ(l.FadeIndex, c.fade);
        EXPECT_EQ(l.PulseSpeed, c.speed);
        EXPECT_EQ(l.ChoiceCount, c.choices);
        EXPECT_EQ(l.TargetPage, c.target);
        EXPECT_EQ(l.FadeValue, c.fadeValue);
        EXPECT_EQ(l.FixedColor, -1);
    }
}

// 18 x 1.25 = 22.5 goes down to 22 and 30 x 1.25 = 37.5 goes up to 38, so the two cases together
// rule out both plain rounding up and cutting off.
TEST_F(LayoutTest, RowsAreDesignUnitsConvertedWithHalvesToEven) {
    const struct {
        const char* token;
        float scale;
        int item, y;
    } cases[] = {
        {"1018,", 1.0f, 1, 18}, {"12175,", 1.0f, 12, 175}, {"1018,", 1.25f, 1, 22},  // 22.5
        {"1030,", 1.25f, 1, 38}, /* 37.5 */ {"25999,", 1.0f, 25, 999}, {"07000,", 2.0f, 7, 0},
    };
    for (const auto& c : cases) {
        ScaleY = c.scale;
        menu.ParseRows(c.token);
        EXPECT_EQ(Item(c.item).Y, c.y) << c.token;
    }
}

// Lists add up over several calls, and naming an item twice does no harm. A page that must not
// wrap therefore depends on ClearItems having run first.
TEST_F(LayoutTest, AWrapListSetsTheFlagAndNeverClearsIt) {
    menu.ParseWrapList("2,6,7,8,9,");
    menu.ParseWrapList("6,6,");
    for (int i = 1; i <= 25; ++i)
        EXPECT_EQ(Item(i).Wraps, i == 2 || (i >= 6 && i <= 9)) << i;
    menu.ClearItems();
    EXPECT_FALSE(Item(6).Wraps);
}

TEST_F(LayoutTest, TheOtherPagesStringsParse) {
    // Every string the pages are built with, in the order of their tables.
    const struct {
        const char* placement;
        const char* rows;
        const char* behavior;
        const char* wraps;
    } pages[] = {
        {"1-01,2-11,3-11,", "1055,2135,3175,", "011-A0101,021-A0002,", ""},
        {"4-11,5-11,6-11,7-11,8-11,9-11,10-11,", "4215,5295,6315,10255,9455,7355,8395,",
         "051-A0102,061-A0202,101-A0102,041-A0102,031-A0102,091-A0202,071-A0002,081-A5002,", "2,6,7,8,9,"},
        {"1-01,2-01,3-01,4-01,5-01,", "1080,2200,3260,4320,5380,", "011-A0101,021-A0110,031-A0111,041-A0112,051-A0113,",
         ""},
        {"1-01,2-01,3-01,4a30,5-01,6a30,7a30,8-30,9a30,11a20,12a20,", "1040,2228,3287,4200,5400,6225,7145,8340,9120,12200,",
         "032-A0104,021-A0104,011-A0101,043-A0000,063-A0000,073-A0000,083-A0000,093-A0000,123-A0000,051-A0111,", ""},
        {"10-11,11-11,", "10470,11520,", "101-A0104,111-A0104,", ""},
        {"1-01,2-11,3-11,4-11,5-11,", "1076,2170,3210,4390,5430,", "011-A0101,023-A0000,033-A0000,043-A0000,051-A0190,",
         ""},
        {"10-11,1-11,2-11,", "10030,1200,2240,", "103-A0141,011-A0101,021-A0101,", ""},
        {"1-01,2K11,3k11,", "1320,2380,3380,", "013-A0000,021-A0100,031-A0101,", ""},
        {"1-01,2-11,3D11,4d11,", "1080,3520,4520,", "011-A0101,031-A0112,041-A0112,", ""},
        {"1A30,2A30,3A30,4A30,5-30,6A30,", "1012,2100,3130,4160,5550,6570,",
         "013-A0000,023-A0000,033-A0000,043-A0000,053-A0000,063-A0000,", ""},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.placement);
        menu.ClearItems();
        // ClearItems has emptied the texts, so the slots get some glyphs again and the placement
        // rules run on real widths.
        for (int i = 1; i <= 25; ++i)
            Item(i).Text = "ITEM " + std::to_string(i);
        // These strings are only checked for being accepted; the positions they give are covered
        // by the alignment tests.
        EXPECT_NO_THROW(menu.LayoutItem(p.placement, p.rows, p.behavior, p.wraps));
    }
    // The quit question: "YES" starts on grid line 10 from the left, "NO" ends on line 10 from
    // the right, both moved right by their offset.
    menu.ClearItems();
    Text(2, "YES", 50, 0);
    Text(3, "NO", 50, 0);
    menu.ParsePlacement("2K11,3k11,");
    EXPECT_EQ(Item(2).X, 358);                    // grid line 10 at 307.69, plus 50
    EXPECT_EQ(Item(3).X + Item(3).Width, 542);    // 800 - 307.69 + 50
}

TEST_F(LayoutTest, ClearingKeepsLooksHoverAndFadesAndEmptiesTheRest) {
    // The fields get values that differ from zero, so a cleared field and a kept one cannot be
    // confused. A field added to TLine needs a value here and a line in one of the two groups
    // below.
    TLine full;
    full.OffsetX = 1, full.LetterSpacing = 2, full.X = 3, full.Y = 4, full.Width = 5, full.Height = 6;
    full.HitX1 = 7, full.HitX2 = 8, full.HitY1 = 9, full.HitY2 = 10, full.BarY = 11, full.BarX = 12;
    full.BarColor = 13, full.TextLength = 14, full.FixedColor = 15, full.FadeValue = 16, full.PulseSpeed = 17;
    full.ChoiceCount = 18, full.Choice = 19, full.Kind = 1, full.HoverSound = 20, full.LeaveSound = 21;
    full.ClickSound = 22, full.TargetPage = 23, full.FadeIndex = 4, full.BarAlpha = 24, full.Font = 2;
    full.Hovered = full.HasHint = full.SwapButtons = full.Wraps = true;
    full.Text = "TEXT";
    for (int i = 1; i <= 25; ++i)
        Item(i) = full;
    // ClearItems must empty all 25 slots and not stop at the old page's ItemCount, or slots 10 to
    // 25 would carry leftovers into the next page.
    ItemCount = 9;
    // The transition is blanked first so that the effects and durations checked at the end can
    // only come from ClearItems.
    PageTransition = TPageTransition{};
    menu.ClearItems();
    for (int i = 1; i <= 25; ++i) {
        SCOPED_TRACE(i);
        const TLine& l = Item(i);
        EXPECT_TRUE(l.Text.empty());
        for (int v : {l.OffsetX, l.LetterSpacing, l.X, l.Y, l.Width, l.TextLength, l.HitX1, l.HitX2, l.HitY1, l.HitY2,
                      l.BarY, l.BarX, int(l.ChoiceCount), int(l.Kind), int(l.HoverSound), int(l.LeaveSound),
                      int(l.ClickSound), int(l.TargetPage)})
            EXPECT_EQ(v, 0);
        EXPECT_FALSE(l.HasHint || l.SwapButtons || l.Wraps);
        // What survives a new page.
        EXPECT_EQ(l.Height, 6);
        EXPECT_EQ(l.BarColor, 13u);
        EXPECT_EQ(l.BarAlpha, 24);
        EXPECT_EQ(l.FixedColor, 15);
        EXPECT_EQ(l.FadeValue, 16.0f);
        EXPECT_EQ(l.PulseSpeed, 17.0f);
        EXPECT_EQ(l.FadeIndex, 4);
        EXPECT_EQ(l.Font, 2);
        // The hover pass relies on this flag surviving: an item still under the mouse after a
        // rebuild then plays no second hover sound.
        EXPECT_TRUE(l.Hovered);
        // The choice survives here because the slot had 18 values. The next test covers the one
        // combination that drops it.
        EXPECT_EQ(l.Choice, 19);
    }
    EXPECT_EQ(ItemCount, 25);
    EXPECT_EQ(PageTransition.BackgroundEffect, 3);
    EXPECT_EQ(PageTransition.PlainEffect, 4);
    EXPECT_EQ(PageTransition.BackgroundDuration, 250);
    EXPECT_EQ(PageTransition.PlainDuration, 350);
}

// The choice is dropped when ChoiceCount is 0 and TargetPage equals CurrentPage. Both are compared
// with the values they had before the call, although ClearItems also zeroes them, so the test has
// to come before the clearing inside it. The last row shows that page 0 matches a target of 0 as
// well.
TEST_F(LayoutTest, ClearingDropsTheChoiceOnlyOfAnItemWithoutValuesThatPointedAtThisPage) {
    const struct {
        int choiceCount, target, page;
        int choice;
    } cases[] = {
        {0, 4, 4, 0},   // no values of its own, pointing here: cleared
        {0, 4, 1, 7},
        {1, 4, 4, 7},   // an action item keeps it
        {3, 2, 2, 7},   // a selector keeps it
        {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // These fields are set again for each case because the previous ClearItems has zeroed the
        // count and the target.
        Item(3).ChoiceCount = static_cast<std::uint8_t>(c.choiceCount);
        Item(3).TargetPage = static_cast<std::uint8_t>(c.target);
        Item(3).Choice = 7;
        CurrentPage = static_cast<std::uint8_t>(c.page);
        menu.ClearItems();
        EXPECT_EQ(Item(3).Choice, c.choice) << c.choiceCount << " " << c.target << " " << c.page;
    }
}

TEST_F(LayoutTest, EmptyStringsChangeNothing) {
    Item(1).Text = "A";
    const TLine before = Item(1);
    menu.LayoutItem("", "", "", "");
    EXPECT_EQ(Item(1).X, before.X);
    EXPECT_EQ(Item(1).Kind, before.Kind);
    EXPECT_EQ(Item(1).Wraps, before.Wraps);
}

// ---------------------------------------------------------------------------------------------
// Malformed strings

enum class Parser { Placement, Rows, Behavior, Wraps };

// A token is checked as a whole before its slot is written: "021-A010x" fails on its last
// character and still leaves item 2's kind at 0. Tokens before it stay applied, so a failed string
// leaves a page half laid out. A string that is too long is refused before its first token, hence
// no token name and item 1 untouched.
TEST_F(LayoutTest, MalformedStringsNameTheStringAndTheToken) {
    const struct {
        const char* what;
        Parser parser;
        std::string layout;
        std::string token;
        int appliedItem;    // the token before the faulty one reached this slot (0: none)
        int untouchedItem;  // and this one, named after it, was not touched
    } cases[] = {
        {"item 0", Parser::Placement, "1-11,0-11,2-11,", "0-11", 1, 2},
        {"item 26", Parser::Placement, "1-11,26-11,", "26-11", 1, 0},
        {"item 256", Parser::Rows, "1100,256100,", "256100", 1, 0},
        {"a letter for the item", Parser::Placement, "1-11,x-11,2-11,", "x-11", 1, 2},
        {"a signed item", Parser::Rows, "-2100,", "-2100", 0, 2},
        {"no item number", Parser::Placement, "1-11,-11,2-11,", "-11", 1, 2},
        {"a short placement", Parser::Placement, "1-11,1-1,2-11,", "1-1", 1, 2},
        {"an empty token", Parser::Wraps, "1,,2,", "", 1, 2},
        {"a font above 3", Parser::Placement, "1-11,2-41,", "2-41", 1, 2},
        {"a letter for the font", Parser::Placement, "2-x1,", "2-x1", 0, 2},
        {"a letter in the row", Parser::Rows, "1100,21x0,", "21x0", 1, 2},
        {"a blank in the row", Parser::Rows, "2 10,", "2 10", 0, 2},
        {"a short row", Parser::Rows, "1100,210,2100,", "210", 1, 2},
        {"a short behaviour", Parser::Behavior, "011-A0104,21-A000,", "21-A000", 1, 2},
        {"an unknown fade letter", Parser::Behavior, "011-A0104,021xA0104,", "021xA0104", 1, 2},
        {"a fade style above 5", Parser::Behavior, "0216A0104,", "0216A0104", 0, 2},
        {"a kind above 5 taken as style", Parser::Behavior, "011-A0104,026-A0000,", "026-A0000", 1, 2},
        {"a letter for the kind", Parser::Behavior, "02x-A0104,", "02x-A0104", 0, 2},
        {"a letter in the count", Parser::Behavior, "021-A0x04,", "021-A0x04", 0, 2},
        {"a letter in the page", Parser::Behavior, "021-A010x,", "021-A010x", 0, 2},
        {"wrap item 30", Parser::Wraps, "1,30,2,", "30", 1, 2},
        {"no comma after the last token", Parser::Placement, "1-11,2-11", "2-11", 1, 2},
        {"no comma at all", Parser::Rows, "2100", "2100", 0, 2},
        {"a string over 255 characters", Parser::Wraps, "1," + std::string(300, '2') + ",", "", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Slots start from defaults in each case, so a mark left by the case before cannot pass
        // for an applied token. The text gives placement a length to store.
        for (int i = 1; i <= 25; ++i) {
            Item(i) = TLine{};
            Item(i).Text = "AB";
        }
        try {
            switch (c.parser) {
            case Parser::Placement: menu.ParsePlacement(c.layout); break;
            case Parser::Rows: menu.ParseRows(c.layout); break;
            case Parser::Behavior: menu.ParseBehavior(c.layout); break;
            case Parser::Wraps: menu.ParseWrapList(c.layout); break;
            }
            // Reached when the parser returns without an error. It records the failure but does
            // not stop the test, so the slot checks below still run.
            ADD_FAILURE() << "no error";
        } catch (const ELayoutError& e) {
            EXPECT_EQ(e.Layout, c.layout);
            EXPECT_EQ(e.Token, c.token);
            const std::string what = e.what();
            // The quotes are part of the search, so an empty token still has to appear in the
            // message as a pair of quotes.
            EXPECT_NE(what.find("\"" + c.layout + "\""), std::string::npos) << what;
            EXPECT_NE(what.find("\"" + c.token + "\""), std::string::npos) << what;
        }
        // Each parser leaves a mark in at least one of these fields: placement in TextLength, rows
        // in Y, behaviour in FixedColor, which becomes -1 even for kind 0, and the wrap list in
        // Wraps.
        const auto touched = [&](int i) {
            const TLine& l = Item(i);
            return l.TextLength != 0 || l.Y != 0 || l.Kind != 0 || l.FixedColor != 0 || l.Wraps;
        };
        // Slot numbers start at 1, which frees 0 to mean that the case has no such slot to check.
        if (c.appliedItem) {
            EXPECT_TRUE(touched(c.appliedItem)) << "the tokens before the faulty one are applied";
        }
        if (c.untouchedItem) {
            EXPECT_FALSE(touched(c.untouchedItem)) << "nothing from the faulty token on";
        }
    }
}

} // namespace
