// The bitmap font: glyph numbers, measured widths, glyph rectangles and advances, the metrics
// file with its damaged forms, and the shipped demo font through the game's own loader.
#include "AppFixture.h"

#include "u_texture.h"

#include "DataSet.h"
#include "Pictures.h"

#include "d3d8/d3d8test.h"
#include "support/DeviceParams.h"
#include "support/EngineOnDevice.h"
#include "support/TempDir.h"

#include "vcl/Paths.h"

#include "cairnfall_config.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Glyph numbers

TEST(FontGlyphs, CharactersMapToTheirGlyphs) {
    TMenu menu;
    const struct {
        // Unsigned because values such as 0xC4 do not fit a signed char inside a braced
        // initialiser; the call below casts back to the plain char that the menu takes.
        unsigned char c;
        int glyph;
    } cases[] = {{'0', 0},   {'9', 9},   {'A', 10},  {'Z', 35},  {' ', 36},  {'!', 37},  {'"', 38},  {'$', 39},
                 {'%', 40},  {'&', 41},  {'(', 42},  {')', 43},  {'+', 44},  {',', 45},  {'-', 46},  {'.', 47},
                 {'/', 48},  {':', 49},  {'<', 50},  {'>', 51},  {'?', 52},  {'@', 53},  {'_', 54},  {0xC4, 55},
                 {0xD6, 56}, {0xDC, 57}, {'a', 255}, {'z', 255}, {'#', 255}, {'\'', 255}, {'*', 255}, {';', 255},
                 {'=', 255}, {'[', 255}, {']', 255}, {'^', 255}, {0x00, 255}, {'\r', 255}, {0xE4, 255}, {0xC9, 255},
                 {0xFF, 255}};
    // 255 is the answer for a character without a glyph. The table expects it for lower-case
    // letters too, so the lookup must not fold 'a' to 'A'.
    for (const auto& c : cases)
        EXPECT_EQ(menu.GetGlyphIndex(static_cast<char>(c.c)), c.glyph) << "character " << int(c.c);
}

// ---------------------------------------------------------------------------------------------
// Measuring, rectangles and advances over metrics set by hand

class FontMetricsTest : public AppTest {
protected:
    // Plain starting metrics: 58 glyphs, no scaling, and row starts of 65535, the value that marks
    // a row as unused, so a strip stays on its first row until a test says otherwise.
    void SetUp() override {
        AppTest::SetUp();
        FontGlyphCount = 58;
        FontScaleX = FontScaleY = 1.0f;
        for (auto& rows : FontRowStarts)
            rows.fill(65535);
    }
    // Glyph g of size f gets the given width; the others keep theirs.
    void Widths(int f, const std::vector<std::pair<int, int>>& glyphWidths) {
        // The old widths are collected before any position is written. A width is the difference
        // of two neighbouring positions, so reading and writing in one pass would measure against
        // positions already moved.
        std::vector<int> w(58, 0);
        for (int g = 0; g < 58; ++g)
            w[g] = FontSlots[f].GlyphPos[g + 1] - FontSlots[f].GlyphPos[g];
        for (const auto& gw : glyphWidths)
            w[gw.first] = gw.second;
        // Position g + 1 is both the end of glyph g and the start of the next, so a changed width
        // moves everything behind it. With widths of 0 and glyph 10 set to 6, positions 11 to 58
        // become 6 and position 10 stays 0.
        for (int g = 0; g < 58; ++g)
            FontSlots[f].GlyphPos[g + 1] = static_cast<std::uint16_t>(FontSlots[f].GlyphPos[g] + w[g]);
    }
    TMenu menu;
};

TEST_F(FontMetricsTest, MeasuresTheDrawableGlyphsWithoutTheLastSpace) {
    // 'W' gets a width although the text below has it in lower case only: if measuring folded
    // case, "world" would add to the sum and the comparison would fail.
    Widths(0, {{menu.GetGlyphIndex('H'), 7}, {menu.GetGlyphIndex('E'), 5}, {menu.GetGlyphIndex('L'), 4},
               {menu.GetGlyphIndex('O'), 8}, {36, 3}, {menu.GetGlyphIndex('W'), 11}});
    FontSlots[0].GlyphSpacing = 2;
    // The widths add up to 28, five spacings make it 38, and the spacing behind the last glyph
    // comes off again: 36.
    EXPECT_EQ(menu.MeasureText("HELLO", 0), 7 + 5 + 4 + 4 + 8 + 5 * 2 - 2);
    EXPECT_EQ(menu.MeasureText("HELLO world", 0), menu.MeasureText("HELLO ", 0));
    // A space is a glyph with its own width and spacing, so a trailing one counts: 31 + 12 - 2 =
    // 41.
    EXPECT_EQ(menu.MeasureText("HELLO ", 0), 7 + 5 + 4 + 4 + 8 + 3 + 6 * 2 - 2);
    EXPECT_EQ(menu.MeasureText("", 0), 0);
    EXPECT_EQ(menu.MeasureText("world;#'*", 0), 0);
    EXPECT_EQ(menu.MeasureText("HELLO", 4), 0) << "there are four sizes";
}

// The rule under test: width plus spacing is scaled and rounded per glyph, and at the end one
// scaled, rounded spacing is taken off, provided the total is greater than it.
TEST_F(FontMetricsTest, TheLastSpaceStaysWhenTheWidthDoesNotExceedIt) {
    const struct {
        int width, spacing;
        float scale;
        int expected;
    } cases[] = {
        {10, 3, 1.0f, 10},   // 13 - 3
        {0, 3, 1.0f, 3},     // 3 is not greater than 3
        {5, 0, 0.5f, 2},     // 2.5 goes to the even neighbour
        {7, 0, 0.5f, 4},     // 3.5 goes to the even neighbour
        {10, 3, 1.5f, 16},   // 19.5 -> 20, less 4.5 -> 4
    };
    // The last case shows that the two roundings are separate: (10 + 3) x 1.5 = 19.5 becomes 20
    // and 3 x 1.5 = 4.5 becomes 4, leaving 16, where scaling the width alone would give 15.
    for (const auto& c : cases) {
        Widths(1, {{menu.GetGlyphIndex('A'), c.width}});
        FontSlots[1].GlyphSpacing = static_cast<std::int16_t>(c.spacing);
        FontScaleX = c.scale;
        EXPECT_EQ(menu.MeasureText("A", 1), c.expected) << c.width << " " << c.spacing << " " << c.scale;
    }
}

TEST_F(FontMetricsTest, EachGlyphIsRoundedOnItsOwn) {
    Widths(0, {{menu.GetGlyphIndex('A'), 5}, {menu.GetGlyphIndex('B'), 7}});
    FontScaleX = 0.5f;
    // Halves go to the even neighbour, 2.5 to 2 and 3.5 to 4; rounding halves up would give 3 + 4
    // = 7.
    EXPECT_EQ(menu.MeasureText("AB", 0), 2 + 4);
}

TEST_F(FontMetricsTest, ATextWithoutGlyphsMeasuresZeroEvenWithNegativeSpacing) {
    // With a negative spacing, a total of 0 is greater than the spacing, so the rule for the last
    // space alone would turn an empty text into 0 - (-4) = 4. Texts without glyphs therefore need
    // their own result of 0.
    FontSlots[2].GlyphSpacing = -4;
    Widths(2, {{menu.GetGlyphIndex('I'), 6}});
    EXPECT_EQ(menu.MeasureText("", 2), 0);
    EXPECT_EQ(menu.MeasureText("lower", 2), 0);
    // 6 - 4 = 2 is greater than -4, so taking the last spacing off adds 4 and the bare glyph width
    // of 6 comes back.
    EXPECT_EQ(menu.MeasureText("I", 2), 6 - 4 + 4) << "the space after the last glyph is given back";
}

TEST_F(FontMetricsTest, GlyphsPastTheLastPositionAreNotMeasuredOrDrawn) {
    Widths(0, {{menu.GetGlyphIndex('A'), 6}, {menu.GetGlyphIndex('B'), 6}});
    // Glyph 11 reads positions 11 and 12. With 12 back at 0 its width would come out negative, so
    // measuring has to stop at the glyph count and not trust the difference.
    FontSlots[0].GlyphPos[12] = 0;  // glyph 11 ("B") ends before it starts in a file with 11 glyphs
    // A count of 11 makes 0 to 10 the valid glyphs: "A" is the last of them and "B" the first
    // outside.
    FontGlyphCount = 11;
    EXPECT_EQ(menu.MeasureText("AB", 0), 6);
    const RECT r = menu.GetGlyphRect(0, 11);
    EXPECT_EQ(r.right - r.left, 0);
    // The letter spacing of 5 is not added either: a glyph outside the count does not move the
    // pen.
    EXPECT_EQ(menu.GetGlyphAdvance(0, 11, 5), 0);
}

TEST_F(FontMetricsTest, GlyphRectanglesFollowTheRowsOfTheStrip) {
    // Glyphs 20 px wide from x 0; the strip continues at 500 and at 1000 on rows 1 and 2.
    for (int g = 0; g <= 58; ++g)
        FontSlots[3].GlyphPos[g] = static_cast<std::uint16_t>(20 * g);
    // The origin shifts the whole strip inside the picture. Glyph 0 starts at 0 + 4 and ends at 4
    // + 20 - 2 = 22, since the reduction comes off the right edge; its top is 30 and its bottom 30
    // + 18.
    FontSlots[3].OriginX = 4;
    FontSlots[3].OriginY = 30;
    FontSlots[3].GlyphHeight = 18;
    // Each entry is the strip position at which the next picture row begins; the two entries of
    // 65535 are rows that this strip does not reach.
    FontRowStarts[3] = {500, 1000, 65535, 65535};
    FontRowHeight = 100;
    GlyphSpacingReduction = 2;
    // On a later row the row start is subtracted from x and the row height added to y. Glyph 57
    // lies at 1140 in the strip, so its left edge is 1140 - 1000 + 4 = 144 and its top 30 + 2 x
    // 100 = 230.
    const struct {
        int glyph;
        RECT expected;
    } cases[] = {
        {0, {4, 30, 22, 48}},              // first row
        {24, {484, 30, 502, 48}},          // ends at 500: still the first row
        {25, {4, 130, 22, 148}},           // 500..520 begins row 1
        {50, {4, 230, 22, 248}},           // 1000..1020 begins row 2
        {57, {144, 230, 162, 248}},
    };
    for (const auto& c : cases) {
        const RECT r = menu.GetGlyphRect(3, static_cast<std::uint8_t>(c.glyph));
        EXPECT_EQ(r.left, c.expected.left) << c.glyph;
        EXPECT_EQ(r.top, c.expected.top) << c.glyph;
        EXPECT_EQ(r.right, c.expected.right) << c.glyph;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.glyph;
    }
    // 20 - 30 would put the right edge 10 px left of the left one; the width is held at 0 instead.
    GlyphSpacingReduction = 30;
    const RECT narrow = menu.GetGlyphRect(3, 0);
    EXPECT_EQ(narrow.right, narrow.left) << "a reduction wider than the glyph leaves it empty, not inverted";
}

TEST_F(FontMetricsTest, AdvanceAddsSpacingAdjustmentAndLetterSpacing) {
    Widths(1, {{menu.GetGlyphIndex('M'), 12}});
    FontSlots[1].GlyphSpacing = 2;
    // The adjustment belongs to one size, while the reduction set next applies to the glyphs of
    // every size.
    FontSpacingAdjust[1] = -1;
    GlyphSpacingReduction = 2;
    FontScaleX = 1.5f;
    // (12 + 2 - 1 - 2 + 3) x 1.5 = 21; with letter spacing 4: 15 x 1.5 = 22.5 -> 22
    EXPECT_EQ(menu.GetGlyphAdvance(1, menu.GetGlyphIndex('M'), 3), 21);
    // The sum is scaled first and rounded once, with the half going to the even 22, not 23.
    EXPECT_EQ(menu.GetGlyphAdvance(1, menu.GetGlyphIndex('M'), 4), 22);
    // A size past the fourth and the no-glyph number 255 both give 0, even with a letter spacing
    // of 3.
    EXPECT_EQ(menu.GetGlyphAdvance(4, 0, 3), 0);
    EXPECT_EQ(menu.GetGlyphAdvance(1, 255, 3), 0);
}

// ---------------------------------------------------------------------------------------------
// The font scale

TEST_F(FontMetricsTest, TheFontScaleIsTheExactProductRoundedOnce) {
    const struct {
        std::uint16_t percent;
        float scale;
        float expected;
    } cases[] = {
        {150, 1.28f, 1.92f},
        {100, 400.0f / 600.0f, 400.0f / 600.0f},  // rounding after each step would give 0.666666746
        {100, 386.0f / 600.0f, 386.0f / 600.0f},
        {7, 0.8f, 0.0560000017f},                 // not 0.055999998
        {100, 1.0f, 1.0f},
        {0, 1.28f, 0.0f},
    };
    for (const auto& c : cases) {
        FontSizePercent = c.percent;
        ScaleX = c.scale;
        ScaleY = c.scale;
        UpdateFontScale();
        // Compared bit for bit on purpose: the wrong results named in the table differ from the
        // right ones in the last places only, and a tolerance would let them through.
        EXPECT_EQ(FontScaleX, c.expected) << c.percent << " x " << c.scale;
        EXPECT_EQ(FontScaleY, c.expected) << c.percent << " x " << c.scale;
    }
}

// ---------------------------------------------------------------------------------------------
// The metrics file

// A well-formed metrics file with F, C and G as given; glyph g of size i spans 10 g + i ..
struct MetricsSpec {
    // The first two fields are last indexes, not counts: 3 means four sizes and -1 means no fade
    // styles. glyphEnd is the number of glyphs, which is also the index of the closing position.
    int lastSize = 3;
    int lastFade = -1;
    int glyphEnd = 58;
};

// The line order matters, because the tests below damage lines by index: 0 to 4 x origins, 5 size
// percent, 6 row height, 7 last size, 8 last fade, 9 glyph end, 10 unused, then the blocks per
// size, per fade style and per glyph position, the reduction and the adjustments.
vcl::TStringList MetricsLines(const MetricsSpec& s) {
    vcl::TStringList m;
    // Five origin lines are written however many sizes there are, so the lines after them keep
    // their index. 999 fills the ones that no size uses.
    for (int i = 0; i <= 4; ++i)
        m.Add(std::to_string(i <= s.lastSize ? 2 * i + 1 : 999));  // origins x, then unused lines
    m.Add("150");
    m.Add("40");
    m.Add(std::to_string(s.lastSize));
    m.Add(std::to_string(s.lastFade));
    m.Add(std::to_string(s.glyphEnd));
    m.Add("-7");
    // Four lines per size: glyph spacing, a filler of 99, glyph height and y origin.
    for (int i = 0; i <= s.lastSize; ++i)
        for (int v : {i + 1, 99, 10 + i, 50 * i})
            m.Add(std::to_string(v));
    // Six lines per style: high value, low value, rise speed, fall speed, low colour, high colour.
    // With lastFade at -1 the loop writes nothing.
    for (int j = 0; j <= s.lastFade; ++j)
        for (int v : {200 + j, 10 + j, 1000 + j, 2000 + j, 0x102030 + j, 0xF0E0D0 + j})
            m.Add(std::to_string(v));
    // One position more than there are glyphs, since the last glyph ends at the closing position:
    // 59 lines per size for 58 glyphs.
    for (int i = 0; i <= s.lastSize; ++i)
        for (int g = 0; g <= s.glyphEnd; ++g)
            m.Add(std::to_string(10 * g + i));
    // The reduction is one line for the whole font; the adjustments that follow are one per size.
    m.Add("1");
    for (int i = 0; i <= s.lastSize; ++i)
        m.Add(std::to_string(-i));
    return m;
}

// The first count lines of a list.
vcl::TStringList Head(const vcl::TStringList& lines, int count) {
    vcl::TStringList head;
    for (int i = 0; i < count && i < lines.Count(); ++i)
        head.Add(lines[i]);
    return head;
}

TEST(FontMetricsFile, ReadsEveryFieldInItsPlace) {
    TFontMetrics m;
    ASSERT_TRUE(ReadFontMetrics(MetricsLines({3, 1, 58}), m));
    EXPECT_EQ(m.SizeCount, 4);
    EXPECT_EQ(m.FadeCount, 2);
    EXPECT_EQ(m.GlyphEnd, 58);
    EXPECT_EQ(m.SizePercent, 150);
    EXPECT_EQ(m.RowHeight, 40);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m.Slots[i].OriginX, 2 * i + 1);
        EXPECT_EQ(m.Slots[i].GlyphSpacing, i + 1);
        EXPECT_EQ(m.Slots[i].GlyphHeight, 10 + i);
        EXPECT_EQ(m.Slots[i].OriginY, 50 * i);
        EXPECT_EQ(m.Slots[i].GlyphPos[0], i);
        EXPECT_EQ(m.Slots[i].GlyphPos[58], 580 + i);
        EXPECT_EQ(m.SpacingAdjust[i], -i);
    }
    EXPECT_EQ(m.Fades[1].HighValue, 201) << "the high value comes first";
    EXPECT_EQ(m.Fades[1].LowValue, 11);
    EXPECT_EQ(m.Fades[1].RiseSpeed, 1001u);
    EXPECT_EQ(m.Fades[1].FallSpeed, 2001u);
    EXPECT_EQ(m.Fades[1].LowColor, 0x102031u);
    EXPECT_EQ(m.Fades[1].HighColor, 0xF0E0D1u);
    EXPECT_EQ(m.SpacingReduction, 1);
    // 11 header lines + 4 x 4 for the sizes + 4 x 59 positions + 1 reduction + 4 adjustments =
    // 268. Six fade styles of six lines add 36, giving 304.
    EXPECT_EQ(MetricsLines({3, -1, 58}).Count(), 268);
    EXPECT_EQ(MetricsLines({3, 5, 58}).Count(), 304);
}

TEST(FontMetricsFile, OneSizeReadsOnlyItsOwnLines) {
    TFontMetrics m;
    // One size with three glyphs has positions 0 to 3, so position 3 is read as 30 and position 4
    // keeps the 0 it had.
    ASSERT_TRUE(ReadFontMetrics(MetricsLines({0, -1, 3}), m));
    EXPECT_EQ(m.SizeCount, 1);
    EXPECT_EQ(m.FadeCount, 0);
    EXPECT_EQ(m.Slots[0].GlyphPos[3], 30);
    EXPECT_EQ(m.Slots[0].GlyphPos[4], 0);
    EXPECT_EQ(m.SpacingAdjust[0], 0);
}

TEST(FontMetricsFile, ASizePercentThatIsNotANumberGivesAHundred) {
    vcl::TStringList lines = MetricsLines({});
    // The size percent has a fallback for text that is no number. Other lines do not: a word or an
    // empty line there refuses the file, and so does a percent that is a number but exceeds 16
    // bits.
    lines[5] = "large";
    TFontMetrics m;
    ASSERT_TRUE(ReadFontMetrics(lines, m));
    EXPECT_EQ(m.SizePercent, 100);
}

TEST(FontMetricsFile, DamagedFilesAreRefused) {
    const MetricsSpec plain{};
    const int positions = 11 + 4 * 4;  // first glyph position of size 0 with no fade styles
    const int reduction = positions + 4 * 59;
    const struct {
        const char* what;
        // A function per case, so that each one damages a fresh copy of the lines and no damage
        // carries over to the next.
        std::function<vcl::TStringList()> lines;
    } cases[] = {
        {"empty", [] { return vcl::TStringList{}; }},
        {"five sizes", [] { return MetricsLines({4, -1, 58}); }},
        {"seven fade styles", [] { return MetricsLines({3, 6, 58}); }},
        {"fade count below none", [] { return MetricsLines({3, -2, 58}); }},
        {"61 glyph positions past the last", [] { return MetricsLines({3, -1, 61}); }},
        {"negative size count", [] { return MetricsLines({-1, -1, 58}); }},
        {"one line short", [&] { return Head(MetricsLines(plain), 267); }},
        {"cut after the counts", [&] { return Head(MetricsLines(plain), 11); }},
        {"a word for the glyph end", [&] { auto l = MetricsLines(plain); l[9] = "fifty"; return l; }},
        {"an empty count line", [&] { auto l = MetricsLines(plain); l[7] = ""; return l; }},
        {"an origin that is no number", [&] { auto l = MetricsLines(plain); l[2] = "2.5"; return l; }},
        {"an origin past 16 bits", [&] { auto l = MetricsLines(plain); l[0] = "32768"; return l; }},
        {"the unused line 10 no number", [&] { auto l = MetricsLines(plain); l[10] = "x"; return l; }},
        {"a size percent past 16 bits", [&] { auto l = MetricsLines(plain); l[5] = "65536"; return l; }},
        {"a negative row height", [&] { auto l = MetricsLines(plain); l[6] = "-1"; return l; }},
        {"a glyph height past 16 bits", [&] { auto l = MetricsLines(plain); l[13] = "40000"; return l; }},
        {"a glyph position past 16 bits", [&] { auto l = MetricsLines(plain); l[positions + 3] = "65536"; return l; }},
        {"a negative glyph position", [&] { auto l = MetricsLines(plain); l[positions] = "-1"; return l; }},
        {"a spacing reduction past a byte", [&] { auto l = MetricsLines(plain); l[reduction] = "256"; return l; }},
        {"a spacing adjustment past a signed byte", [&] { auto l = MetricsLines(plain); l[reduction + 2] = "128"; return l; }},
        {"a fade value past a byte", [] { auto l = MetricsLines({3, 0, 58}); l[27] = "256"; return l; }},
        {"a negative fade speed", [] { auto l = MetricsLines({3, 0, 58}); l[29] = "-5"; return l; }},
    };
    for (const auto& c : cases) {
        TFontMetrics m;
        // A marker that the generated files do not contain. If the reader filled the caller's
        // object while still checking, a late error would leave 40 here.
        m.RowHeight = 1234;
        EXPECT_FALSE(ReadFontMetrics(c.lines(), m)) << c.what;
        EXPECT_EQ(m.RowHeight, 1234) << c.what << ": nothing is handed out";
    }
}

TEST(FontMetricsFile, AStripWiderThanThePictureContinuesOnTheNextRows) {
    // 58 glyphs of 20 px and one of 40: a 1200 px strip in a 512 px picture.
    TFontSlot slot;
    // The wider step sits at position 30, so glyph 29 runs from 580 to 620 and later glyphs start
    // 20 px further on: 57 x 20 + 40 = 1180.
    for (int g = 1; g <= 58; ++g)
        slot.GlyphPos[g] = static_cast<std::uint16_t>(slot.GlyphPos[g - 1] + (g == 30 ? 40 : 20));
    ASSERT_EQ(slot.GlyphPos[58], 1180);
    // Old values in each entry show that a successful call also overwrites the rows it does not
    // need, with 65535.
    std::array<std::uint16_t, 4> rows{1, 2, 3, 4};
    ASSERT_TRUE(ComputeFontRowStarts(slot, 58, 512, rows));
    // Glyph 25 (500..520) is the first past 512, glyph 49 (1000..1020) the first past 500 + 512.
    EXPECT_EQ(rows, (std::array<std::uint16_t, 4>{500, 1000, 65535, 65535}));

    ASSERT_TRUE(ComputeFontRowStarts(slot, 58, 2000, rows));
    EXPECT_EQ(rows, (std::array<std::uint16_t, 4>{65535, 65535, 65535, 65535}));
    // The rows start at 0, 240, 480, 720 and 960. The first start is implied, so the four entries
    // are just enough.
    ASSERT_TRUE(ComputeFontRowStarts(slot, 58, 240, rows)) << "five rows of 240 px";
    EXPECT_EQ(rows[3], 960);

    rows = {7, 7, 7, 7};
    // At 200 px the breaks fall at 200, 400, 580, 780 and 980, one more than the array holds. The
    // third is 580 because glyph 29 would end at 620, past 600, and a glyph is not split.
    EXPECT_FALSE(ComputeFontRowStarts(slot, 58, 200, rows)) << "a sixth row";
    EXPECT_FALSE(ComputeFontRowStarts(slot, 58, 0, rows)) << "a picture without width";
    EXPECT_EQ(rows, (std::array<std::uint16_t, 4>{7, 7, 7, 7}));
}

// ---------------------------------------------------------------------------------------------
// Loading a font set from the data folder

constexpr std::int32_t kKey = 5550123;

// The members are public because the tables of cases hold lambdas that take a FontLoadTest&;
// protected members could not be reached through that reference from the class a TEST_F derives.
class FontLoadTest : public AppTest {
public:
    void SetUp() override {
        AppTest::SetUp();
        d3d_ = D3D8CreateRecordingObject();
        D3DPRESENT_PARAMETERS p = WindowedParams(nullptr, 800, 600);
        ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &device_), D3D_OK);
        engine_ = std::make_unique<EngineOnDevice>(device_);
        FontTexture = &texture_;
        // Different scales for x and y, so that a load mixing up the axes gives a wrong font
        // scale.
        ScaleX = 1.28f;
        ScaleY = 1.0f;
    }
    // The order is the reverse of the set-up: the texture and the engine let go of the device
    // before it is released, and the global pointer is cleared before the texture it points to is
    // destroyed. The device can be null here, as this also runs when its creation failed.
    void TearDown() override {
        texture_.ReleaseTexture();
        FontTexture = nullptr;
        engine_.reset();
        if (device_)
            device_->Release();
        d3d_->Release();
        AppTest::TearDown();
    }
    void WriteFile(const std::string& spelled, const vcl::Bytes& plain) const {
        // The spelled name takes part in the enciphering as well as in the path, so a file must be
        // written under the same spelling with which the loader asks for it.
        dir_.Write(mkdata::DiskPathFor(spelled), mkdata::Encipher(spelled, kKey, plain));
    }
    void WriteList(const std::string& spelled, const vcl::TStringList& lines) const {
        const std::string text = lines.Text();
        WriteFile(spelled, vcl::Bytes(text.begin(), text.end()));
    }
    void WritePicture(const std::string& name, int width, int height) const {
        std::vector<std::uint32_t> px(std::size_t(width) * height, 0xFFFFFFFFu);
        WriteFile("FONTS\\" + name + "3.K7P", mkdata::EncodePng(width, height, px, true));
    }
    // The two files of a font belong together: the picture's width decides where the strips in the
    // metrics break into rows.
    void WriteFont(const std::string& name, const vcl::TStringList& metrics, int width = 512) const {
        WritePicture(name, width, 64);
        WriteList("FONTS\\" + name + "3.OFS", metrics);
    }

    testing_support::TempDir dir_;
    TMenu menu_;
    TQDTexture texture_;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* device_ = nullptr;
    std::unique_ptr<EngineOnDevice> engine_;
};

TEST_F(FontLoadTest, AChoicePastTheListLoadsTheLastFont) {
    WriteList("FONTS.TXT", {"ONE", "TWO", "THREE"});
    vcl::TStringList three = MetricsLines({3, -1, 58});
    three[6] = "33";
    WriteFont("THREE", three, 300);
    FontCount = 3;
    // Index 7 is past the three names, so it becomes 2. THREE is the one font with files here,
    // which means a wrong choice would fail to load.
    ASSERT_TRUE(menu_.LoadFont(7));
    EXPECT_EQ(FontChoice, 2);
    EXPECT_EQ(FontRowHeight, 33);
    EXPECT_EQ(texture_.Width, 300);
    EXPECT_NE(texture_.Texture, nullptr);
    EXPECT_NEAR(FontScaleX, 1.92f, 1e-5f) << "150 percent at a scale of 1.28";
    EXPECT_NEAR(FontScaleY, 1.5f, 1e-6f);
    EXPECT_EQ(FontGlyphCount, 58);
    EXPECT_EQ(GlyphSpacingReduction, 1);
    EXPECT_EQ(FontSpacingAdjust[3], -3);
    EXPECT_EQ(FontSlots[2].GlyphPos[58], 582);
    // Size 0 runs 0..580 in steps of 10: glyph 30 (300..310) is the first past 300 px.
    EXPECT_EQ(FontRowStarts[0], (std::array<std::uint16_t, 4>{300, 65535, 65535, 65535}));
    // Size 3 starts at 3, so glyph 29 runs from 293 to 303 and is already past 300 px; the second
    // row begins one glyph earlier than for size 0. It holds the rest, as 293 + 300 is more than
    // 583.
    EXPECT_EQ(FontRowStarts[3], (std::array<std::uint16_t, 4>{293, 65535, 65535, 65535}));
}

TEST_F(FontLoadTest, FadeStylesInTheFileReplaceOnlyTheirOwnFields) {
    WriteList("FONTS.TXT", {"F"});
    FontCount = 1;
    TColorFade preset;
    preset.PulseMin = 3;
    preset.PulseMax = 9;
    preset.UseAlpha = true;
    preset.HighValue = 77;
    preset.HighColor = 0x123456;
    // Each style starts with the same known values, so a field that the load touches stands out
    // from one that it leaves alone.
    ColorFades.fill(preset);

    WriteFont("F", MetricsLines({3, -1, 58}));
    ASSERT_TRUE(menu_.LoadFont(0));
    for (const TColorFade& f : ColorFades) {
        EXPECT_EQ(f.HighValue, 77);
        EXPECT_EQ(f.HighColor, 0x123456u);
    }

    // Now the file brings styles 0 and 1. Their values and colours are replaced, their pulse range
    // and alpha flag stay because the file has no lines for them, and styles 2 to 5 stay whole.
    WriteFont("F", MetricsLines({3, 1, 58}));
    ASSERT_TRUE(menu_.LoadFont(0));
    EXPECT_EQ(ColorFades[0].HighValue, 200);
    EXPECT_EQ(ColorFades[1].LowValue, 11);
    EXPECT_EQ(ColorFades[1].HighColor, 0xF0E0D1u);
    EXPECT_EQ(ColorFades[1].PulseMin, 3);
    EXPECT_EQ(ColorFades[1].PulseMax, 9);
    EXPECT_TRUE(ColorFades[1].UseAlpha);
    EXPECT_EQ(ColorFades[2].HighValue, 77);
    EXPECT_EQ(ColorFades[5].HighColor, 0x123456u);
}

TEST_F(FontLoadTest, SizesAndPositionsPastTheFileKeepTheirValues) {
    WriteList("FONTS.TXT", {"SMALL"});
    FontCount = 1;
    // Values set before the load in places the file does not cover: the second size, and a
    // position past the file's last one, 10.
    FontSlots[1].OriginY = 91;
    FontSlots[0].GlyphPos[20] = 4444;
    FontRowStarts[1] = {1, 2, 3, 4};
    WriteFont("SMALL", MetricsLines({0, -1, 10}));
    ASSERT_TRUE(menu_.LoadFont(0));
    EXPECT_EQ(FontSlots[0].GlyphPos[10], 100);
    EXPECT_EQ(FontSlots[0].GlyphPos[20], 4444);
    EXPECT_EQ(FontSlots[1].OriginY, 91);
    EXPECT_EQ(FontRowStarts[1], (std::array<std::uint16_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(FontGlyphCount, 10);
}

TEST_F(FontLoadTest, AFailedLoadChangesNoFontValue) {
    const vcl::TStringList good = MetricsLines({});
    vcl::TStringList tooWide = good;
    for (int g = 0; g <= 58; ++g)
        tooWide[27 + g] = std::to_string(100 * g);  // a 5800 px strip of size 0 in a 512 px picture
    // The missing line is the very last one, so the error shows up after the rest of the file has
    // been read.
    const vcl::TStringList cut = Head(good, good.Count() - 1);
    const struct {
        const char* what;
        std::function<void(FontLoadTest&)> prepare;
    } cases[] = {
        {"no picture", [&](FontLoadTest& t) { t.WriteList("FONTS\\F3.OFS", good); }},
        {"no metrics", [](FontLoadTest& t) { t.WritePicture("F", 512, 64); }},
        {"metrics one line short", [&](FontLoadTest& t) { t.WriteFont("F", cut); }},
        {"a strip needing six rows", [&](FontLoadTest& t) { t.WriteFont("F", tooWide); }},
        {"a picture that does not decode",
         [&](FontLoadTest& t) {
             t.WriteFile("FONTS\\F3.K7P", vcl::Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
             t.WriteList("FONTS\\F3.OFS", good);
         }},
        {"metrics under another key",
         [&](FontLoadTest& t) {
             t.WritePicture("F", 512, 64);
             const std::string text = good.Text();
             // The file lies where F's metrics belong but is enciphered under G's name, so
             // deciphering it as F's does not give back the lines.
             t.dir_.Write("FONTS/F3.OFS", mkdata::Encipher("FONTS\\G3.OFS", kKey, vcl::Bytes(text.begin(), text.end())));
         }},
    };
    for (const auto& c : cases) {
        // Clears what the case before left behind; otherwise "no picture" or "no metrics" could
        // find an older file and load.
        vcl::DeleteDataFile("FONTS\\F3.K7P");
        vcl::DeleteDataFile("FONTS\\F3.OFS");
        WriteList("FONTS.TXT", {"F"});
        FontCount = 1;
        c.prepare(*this);
        // Set after the files are prepared and different from what the good metrics would bring
        // (40, 150, 58 and 10), so a partly applied load shows.
        FontRowHeight = 17;
        FontSizePercent = 3;
        FontScaleX = 0.25f;
        FontGlyphCount = 5;
        FontSlots[0].GlyphPos[1] = 9;
        EXPECT_FALSE(menu_.LoadFont(0)) << c.what;
        EXPECT_EQ(FontRowHeight, 17) << c.what;
        EXPECT_EQ(FontSizePercent, 3) << c.what;
        EXPECT_EQ(FontScaleX, 0.25f) << c.what;
        EXPECT_EQ(FontGlyphCount, 5) << c.what;
        EXPECT_EQ(FontSlots[0].GlyphPos[1], 9) << c.what;
        // This holds for the cases with a good picture too: a failure in the metrics must not
        // leave a texture behind.
        EXPECT_EQ(texture_.Texture, nullptr) << c.what;
    }
}

TEST_F(FontLoadTest, FontListsWithoutAUsableName) {
    WriteFont("Default", MetricsLines({}));
    WriteFont("A", MetricsLines({}));
    const struct {
        const char* what;
        bool writeList;
        vcl::TStringList list;
        int fontCount;
        int choice, chosen;
        bool loads;
    } cases[] = {
        {"no list: the preset font", false, {}, 1, 3, 0, true},
        {"an empty list: the preset font", true, {}, 0, 3, 0, true},
        {"an empty name", true, {"", "A"}, 2, 0, 0, false},
        {"the last of two names", true, {"", "A"}, 2, 3, 1, true},
        {"a count past the list's lines", true, {"A"}, 5, 3, 0, true},
        {"a count of 0 with a list", true, {"A"}, 0, 3, 0, true},
        {"a name that leaves the data folder", true, {"..\\..\\A"}, 1, 0, 0, false},
    };
    for (const auto& c : cases) {
        // Without this, a case that writes no list would read the one from the case before.
        vcl::DeleteDataFile("FONTS.TXT");
        if (c.writeList)
            WriteList("FONTS.TXT", c.list);
        FontCount = static_cast<std::uint8_t>(c.fontCount);
        // 9 is not an expected choice, so each case proves that the load writes one. That includes
        // the two refused names, where the choice is still set to 0.
        FontChoice = 9;
        EXPECT_EQ(menu_.LoadFont(static_cast<std::uint8_t>(c.choice)), c.loads) << c.what;
        EXPECT_EQ(FontChoice, c.chosen) << c.what;
    }
}

TEST_F(FontLoadTest, TheShippedDemoFontLoadsThroughTheGamesLoader) {
    // From here on the loader reads the shipped data folder, whose files need the game's own key
    // instead of the fixture's.
    vcl::SetWorkingFolder(testing_support::BinDir() + "/DATAS");
    FileCipherKey = CAIRNFALL_CIPHER_KEY;
    ScaleX = ScaleY = 1.0f;
    FontCount = 1;
    ASSERT_TRUE(menu_.LoadFont(0));
    EXPECT_EQ(FontChoice, 0);
    ASSERT_NE(texture_.Texture, nullptr);
    EXPECT_EQ(FontGlyphCount, 58);
    EXPECT_EQ(FontScaleX, 1.0f);
    bool continues = false;
    for (int f = 0; f < 4; ++f) {
        // A first entry other than 65535 means that this size needs a second picture row.
        continues = continues || FontRowStarts[f][0] != 65535;
        for (int g = 0; g < 58; ++g) {
            // Each drawable glyph of the four sizes must have an area and lie inside the picture;
            // a wrong row start or row height would push some of them over an edge.
            const RECT r = menu_.GetGlyphRect(static_cast<std::uint8_t>(f), static_cast<std::uint8_t>(g));
            EXPECT_GE(r.left, 0) << f << " " << g;
            EXPECT_GT(r.right, r.left) << f << " " << g;
            EXPECT_LE(r.right, texture_.Width) << f << " " << g;
            EXPECT_GE(r.top, 0) << f << " " << g;
            EXPECT_GT(r.bottom, r.top) << f << " " << g;
            EXPECT_LE(r.bottom, texture_.Height) << f << " " << g;
        }
        EXPECT_GT(menu_.MeasureText("CAIRNFALL", static_cast<std::uint8_t>(f)), 0);
        EXPECT_EQ(menu_.MeasureText("HELLO world", static_cast<std::uint8_t>(f)),
                  menu_.MeasureText("HELLO ", static_cast<std::uint8_t>(f)));
    }
    EXPECT_TRUE(continues) << "the larger sizes run on over several picture rows";
    // Each size fits the rows the pages stack it on: the main page's labels stand 15 rows
    // apart, the level page's 25, the main buttons' hit boxes are 41 high, the arrows' 43.
    EXPECT_LE(FontSlots[2].GlyphHeight, 15);
    EXPECT_LE(FontSlots[3].GlyphHeight, 25);
    EXPECT_LE(FontSlots[1].GlyphHeight, 41);
    EXPECT_LE(FontSlots[0].GlyphHeight, 43);
    // The size numbers do not follow the widths: of these three, size 2 is the narrowest, then 3,
    // then 0.
    EXPECT_LT(menu_.MeasureText("SPIELER: ", 2), menu_.MeasureText("SPIELER: ", 3));
    EXPECT_LT(menu_.MeasureText("SPIELER: ", 3), menu_.MeasureText("SPIELER: ", 0));
}

} // namespace
