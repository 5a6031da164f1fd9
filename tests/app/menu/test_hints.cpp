// The hint lines: texts that fit, that run over two or three lines, and that are wider than the
// screen or longer than a line may be, with the positions they get; the stacking from the bottom
// margin; the reset; the drawing with the hint style's fade; malformed layout strings.
#include "MenuFixture.h"
#include "SpriteRecorder.h"

#include <array>

namespace {

// Font size 2 (the hint builder's): every glyph 10 px with 2 px spacing, 20 high, so a line of
// n glyphs measures 12 n - 2.
class HintTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        for (int f = 0; f < 4; ++f)
            SetGlyphStrip(f, [](int) { return 10; }, 2, 20 + 2 * f - 4);  // size 2: 20 high
        FontTexture = recorder.Picture(1024, 64);
        recorder.Bind();
    }
    void TearDown() override {
        FontTexture = nullptr;
        MenuTest::TearDown();
    }
    void Lay(const std::array<std::string, 3>& texts, const std::string& layout = "1-2,2-2,3-2,") {
        menu.ResetHint();
        for (int j = 0; j < 3; ++j)
            HintLines.Texts[static_cast<std::size_t>(j)] = texts[static_cast<std::size_t>(j)];
        menu.ParseHintLayout(layout);
    }
    SpriteRecorder recorder;
};

TEST_F(HintTest, LinesThatFitRunOverSeveralLinesOrAreCut) {
    const std::string longest(120, 'W');
    const std::string tooLong(300, 'W');
    const struct {
        const char* what;
        std::array<std::string, 3> texts;
        const char* layout;
        int spacing;
        std::array<int, 3> x, width, length;
    } cases[] = {
        // Centred on (800 - width) / 2, then right by 2 px a character for the spacing of -4.
        {"one line that fits", {"", "", "START CAIRNFALL"}, "1-2,2-2,3-2,", -4, {400, 400, 341}, {0, 0, 178}, {0, 0, 15}},
        {"a hint over two lines",
         {"", "AUFLISTUNG DERJENIGEN,", "DIE AN DEM SPIEL MITGEWIRKT HABEN"},
         "1-2,2-2,3-2,", -4, {400, 313, 269}, {0, 262, 394}, {0, 22, 33}},
        {"a hint over three lines",
         {"CHANGE THE ANTI ALIASING QUALITY", "THE HIGHER THE VALUE, THE BETTER THE EDGE SMOOTHING WILL BECOME,",
          "BUT THE PC BECOMES SLOWER. DEACTIVATE ON OLDER SYSTEMS!"},
         "1-2,2-2,3-2,", -4, {273, 145, 181}, {382, 766, 658}, {32, 64, 55}},
        // Wider than the screen: the line starts at the left edge and runs off the right one.
        {"a line wider than the screen", {"", "", longest}, "1-2,2-2,3-2,", -4, {400, 400, 0}, {0, 0, 1438}, {0, 0, 120}},
        // A line keeps at most 255 characters.
        {"a line longer than a line may be", {tooLong, "", ""}, "1-2,2-2,3-2,", -4, {0, 400, 400}, {3058, 0, 0},
         {255, 0, 0}},
        // The shift by half the spacing is truncated toward zero: 3 x -3 / 2 = -4.
        {"an odd spacing", {"", "ABC", ""}, "1-2,2-2,3-2,", -3, {400, 387, 400}, {0, 34, 0}, {0, 3, 0}},
        {"left and right on the grid", {"LEFT", "RIGHT", ""}, "1A2,2c2,", -4, {0, 680, 0}, {46, 58, 0}, {4, 5, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HintLines = THint{};
        HintLines.LetterSpacing = c.spacing;
        Lay(c.texts, c.layout);
        for (int j = 0; j < 3; ++j) {
            const auto k = static_cast<std::size_t>(j);
            EXPECT_EQ(HintLines.X[k], c.x[k]) << "line " << j + 1;
            EXPECT_EQ(HintLines.Width[k], c.width[k]) << "line " << j + 1;
            EXPECT_EQ(HintLines.Length[k], c.length[k]) << "line " << j + 1;
        }
        // Whatever the texts, line 3 sits on the bottom margin and the others stand on it.
        const std::array<int, 3> y = {535, 555, 575};
        if (std::string(c.layout) == "1-2,2-2,3-2,") {
            EXPECT_EQ(HintLines.Y, y);
        }
    }
}

TEST_F(HintTest, ACentredLineMovesRightByHalfOfWhatItsSpacingTakesOff) {
    HintLines.LetterSpacing = -4;
    Lay({"", std::string(30, 'A'), ""});
    EXPECT_EQ(HintLines.X[1], (800 - (12 * 30 - 2)) / 2 + 60);
    screenWidth = 1024;
    ScaleX = 1.28f;
    Lay({"", "ABC", ""});
    EXPECT_EQ(HintLines.X[1], 503);  // 495 + 6 x 1.28 = 502.68
}

TEST_F(HintTest, TheLinesStackUpFromTheBottomMargin) {
    const struct {
        const char* what;
        std::uint16_t designHeight;
        float scaleY, fontScaleY;
        std::array<std::string, 3> texts;
        std::array<int, 3> y;
    } cases[] = {
        {"600 high at scale 1", 600, 1.0f, 1.0f, {"A", "B", "C"}, {535, 555, 575}},
        {"an empty third line keeps its height", 600, 1.0f, 1.0f, {"A", "B", ""}, {535, 555, 575}},
        {"all empty", 600, 1.0f, 1.0f, {"", "", ""}, {535, 555, 575}},
        {"768 high", 600, 1.28f, 1.0f, {"A", "B", "C"}, {702, 722, 742}},   // 595 x 1.28 = 761.6
        {"a larger font", 600, 1.0f, 1.25f, {"A", "B", "C"}, {520, 545, 570}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DisplaySettings.DesignHeight = c.designHeight;
        ScaleY = c.scaleY;
        FontScaleY = c.fontScaleY;
        Lay(c.texts);
        EXPECT_EQ(HintLines.Y, c.y);
    }
    // A metrics file may give a size a negative height: the lines then have none.
    FontScaleY = ScaleY = 1.0f;
    FontSlots[2].GlyphHeight = -20;
    Lay({"A", "B", "C"});
    EXPECT_EQ(HintLines.Height, (std::array<std::uint16_t, 3>{0, 0, 0}));
    EXPECT_EQ(HintLines.Y, (std::array<int, 3>{595, 595, 595}));
}

TEST_F(HintTest, TheFirstHintOfARunIsStackedWithItsNewHeights) {
    menu.ResetHint();  // nothing laid out yet: all three heights 0
    EXPECT_EQ(HintLines.Y, (std::array<int, 3>{595, 595, 595}));
    HintLines.Texts[2] = "FIRST";
    menu.ParseHintLayout("1-2,2-2,3-2,");
    EXPECT_EQ(HintLines.Y, (std::array<int, 3>{535, 555, 575}));
}

TEST_F(HintTest, AResetEmptiesAndHidesTheLinesAndKeepsTheirPlace) {
    HintLines.LetterSpacing = -4;
    Lay({"ONE", "TWO", "THREE"});
    HintLines.FadeValue = 200;
    HintLines.OwnerItem = 6;
    HintLines.Color = {1, 2, 3};
    const THint before = HintLines;
    menu.ResetHint();
    for (std::size_t j = 0; j < 3; ++j) {
        EXPECT_TRUE(HintLines.Texts[j].empty());
        EXPECT_EQ(HintLines.Length[j], 0);
        EXPECT_EQ(HintLines.Color[j], 0x00FFFFu) << "the hint style's high colour";
    }
    EXPECT_EQ(HintLines.FadeValue, 0.0f);
    EXPECT_EQ(HintLines.X, before.X);
    EXPECT_EQ(HintLines.Width, before.Width);
    EXPECT_EQ(HintLines.Height, before.Height);
    EXPECT_EQ(HintLines.Font, before.Font);
    EXPECT_EQ(HintLines.Y, before.Y);
    EXPECT_EQ(HintLines.OwnerItem, 6);
}

TEST_F(HintTest, LinesAreDrawnWithTheHintStylesFade) {
    HintLines.LetterSpacing = -4;
    Lay({"AB", "", "C"});
    const struct {
        const char* what;
        int style;
        float value;
        std::size_t quads;
        D3DCOLOR colour;
    } cases[] = {
        {"hidden", 0, 0, 0, 0},
        {"hidden below 0", 0, -5, 0, 0},
        {"fading in", 0, 100, 3, 0x6400FFFF},
        {"a style without alpha is opaque", 1, 255999, 3, 0xFF00FFFF},
        {"a style that does not exist", 6, 100, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HintLines.FadeIndex = static_cast<std::uint8_t>(c.style);
        HintLines.FadeValue = c.value;
        recorder.Clear();
        menu.DrawHintLines();
        const std::vector<RecordedQuad> q = recorder.Quads();
        ASSERT_EQ(q.size(), c.quads);
        if (c.quads == 0)
            continue;
        // "AB" on line 1, the empty line 2 left out, "C" on line 3; 12 - 4 = 8 px a glyph.
        EXPECT_FLOAT_EQ(q[0].x, float(HintLines.X[0]));
        EXPECT_FLOAT_EQ(q[1].x, float(HintLines.X[0] + 8));
        EXPECT_FLOAT_EQ(q[0].y, 535.0f);
        EXPECT_FLOAT_EQ(q[2].x, float(HintLines.X[2]));
        EXPECT_FLOAT_EQ(q[2].y, 575.0f);
        for (const RecordedQuad& quad : q)
            EXPECT_EQ(quad.colour, c.colour) << std::hex << quad.colour;
    }
}

TEST_F(HintTest, MalformedHintLayoutsNameTheirToken) {
    const struct {
        const char* layout;
        const char* token;
    } cases[] = {
        {"1-2,0-2,", "0-2"}, {"4-2,", "4-2"}, {"1-4,", "1-4"}, {"1-x,", "1-x"}, {"-2,", "-2"}, {"1-2,2-2", "2-2"},
    };
    for (const auto& c : cases) {
        try {
            menu.ParseHintLayout(c.layout);
            ADD_FAILURE() << c.layout << ": no error";
        } catch (const ELayoutError& e) {
            EXPECT_EQ(e.Token, c.token) << c.layout;
        }
    }
}

} // namespace
