// Item and picture drawing as the recording graphics device sees it: each glyph of an item is
// one sprite at the pen's place, with its texels of the font picture and the item's colour, at
// font scale 1 and scaled (halves of pixels to the even neighbour); umlauts take their own
// glyphs; texts wider than the screen, skipped characters and the sprite range; the colour
// rules; the preview picture with its frame; the hover bar.
#include "MenuFixture.h"
#include "SpriteRecorder.h"

#include <map>

namespace {

// "START GAME" glyph widths chosen so that at a scale of 1.25 several advances end on exact
// halves: S 18 -> 22.5, T 22 -> 27.5, A 14 -> 17.5, R 10 -> 12.5 (spacing 2, letter spacing -3).
const std::map<char, int> kWidths = {{'S', 19}, {'T', 23}, {'A', 15}, {'R', 11}, {' ', 9},
                                     {'G', 21}, {'M', 25}, {'E', 13}};

class DrawTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        TMenu m;
        std::map<int, int> byGlyph;
        for (const auto& w : kWidths)
            byGlyph[m.GetGlyphIndex(w.first)] = w.second;
        SetGlyphStrip(0, [&](int g) { return byGlyph.count(g) ? byGlyph[g] : 10; }, 2, 24);
        FontTexture = recorder.Picture(1024, 64);
        recorder.Bind();
        ItemCount = 25;
    }
    void TearDown() override {
        FontTexture = PreviewTexture = SmallOverlayTexture = LargeOverlayTexture = nullptr;
        MenuTest::TearDown();
    }
    // "START GAME" as the main page's first item: offset 240, spacing -3, font 0, centred.
    void StartGame() {
        menu.ClearItems();
        Item(1).Text = "START GAME";
        Item(1).OffsetX = 240;
        Item(1).LetterSpacing = -3;
        menu.LayoutItem("1-01,", "1018,", "011-A0100,");
    }
    int Left(char c) const { return FontSlots[0].GlyphPos[menu.GetGlyphIndex(c)]; }
    int Left(int glyph) const { return FontSlots[0].GlyphPos[static_cast<std::size_t>(glyph)]; }

    SpriteRecorder recorder;
};

TEST_F(DrawTest, StartGameAtScaleOneIsOneSpritePerGlyphAtThePen) {
    StartGame();
    ASSERT_EQ(Item(1).X, 558);  // (240 + 13.5) + (800 - 192) / 2 = 557.5 -> 558
    ASSERT_EQ(Item(1).Y, 18);
    recorder.Clear();
    menu.DrawItemTexts();
    const std::vector<RecordedQuad> q = recorder.Quads();
    const char* text = "START GAME";
    const int pens[] = {0, 18, 40, 54, 64, 86, 94, 114, 128, 152};  // each advance: width + 2 - 3
    ASSERT_EQ(q.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(std::string("glyph ") + text[i]);
        const int w = kWidths.at(text[i]);
        EXPECT_FLOAT_EQ(q[i].x, 558.0f + pens[i]);
        EXPECT_FLOAT_EQ(q[i].y, 18.0f);
        EXPECT_FLOAT_EQ(q[i].w, float(w));
        EXPECT_FLOAT_EQ(q[i].h, 24.0f);
        EXPECT_EQ(q[i].source.left, Left(text[i]));
        EXPECT_EQ(q[i].source.right, Left(text[i]) + w);
        EXPECT_EQ(q[i].source.top, 0);
        EXPECT_EQ(q[i].source.bottom, 24);
        EXPECT_EQ(q[i].colour, 0xFFCC9900u) << "style 1 at rest, opaque";
        EXPECT_EQ(q[i].texture, FontTexture->Texture);
    }
}

TEST_F(DrawTest, StartGameAtScaleOneAndAQuarterRoundsHalvesToEven) {
    screenWidth = 1000;
    ScaleX = ScaleY = 1.25f;
    UpdateFontScale();
    ASSERT_EQ(FontScaleX, 1.25f);
    StartGame();
    // Measured: the glyphs' own (w + 2) x 1.25 rounded one by one give 242, less the last space
    // 2.5 -> 2; x = (240 + 13.5) x 1.25 + (1000 - 240) / 2 = 696.875; y = 18 x 1.25 = 22.5.
    ASSERT_EQ(Item(1).X, 697);
    ASSERT_EQ(Item(1).Y, 22);
    recorder.Clear();
    menu.DrawItemTexts();
    const std::vector<RecordedQuad> q = recorder.Quads();
    const char* text = "START GAME";
    // Advances S 22.5 -> 22, T 27.5 -> 28, A 17.5 -> 18, R 12.5 -> 12, space 10, G 25, M 30.
    const int pens[] = {0, 22, 50, 68, 80, 108, 118, 143, 161, 191};
    ASSERT_EQ(q.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(std::string("glyph ") + text[i]);
        EXPECT_FLOAT_EQ(q[i].x, 697.0f + pens[i]);
        EXPECT_FLOAT_EQ(q[i].y, 22.0f);
        EXPECT_NEAR(q[i].w, 1.25f * kWidths.at(text[i]), 1e-3);
        EXPECT_NEAR(q[i].h, 30.0f, 1e-3);
        EXPECT_EQ(q[i].source.left, Left(text[i]));
    }
}

TEST_F(DrawTest, EachAxisKeepsItsOwnScale) {
    FontScaleX = 1.25f;
    FontScaleY = 1.0f;
    Item(2).Text = "ME";
    Item(2).Kind = 3;
    Item(2).FadeIndex = 3;
    Item(2).TextLength = 2;
    recorder.Clear();
    menu.DrawItemTexts();
    const std::vector<RecordedQuad> q = recorder.Quads();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_NEAR(q[0].w, 25 * 1.25f, 1e-3);
    EXPECT_NEAR(q[0].h, 24.0f, 1e-3);
    EXPECT_FLOAT_EQ(q[1].x, 34.0f) << "M's advance 27 x 1.25 = 33.75";
}

TEST_F(DrawTest, UmlautsDrawTheirOwnGlyphs) {
    const struct {
        const char* what;
        std::string text;
        std::vector<int> glyphs;
    } cases[] = {
        {"ZUR\\xDCCK", "ZUR\xDC" "CK", {35, 30, 27, 57, 12, 20}},
        {"the three umlauts", "\xC4\xD6\xDC", {55, 56, 57}},
        {"the same word in UTF-8 loses its umlaut", "ZUR\xC3\x9C" "CK", {35, 30, 27, 12, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        menu.ClearItems();
        Item(1).Text = c.text;
        menu.LayoutItem("1-01,", "1100,", "013-A0000,");
        recorder.Clear();
        menu.DrawItemTexts();
        const std::vector<RecordedQuad> q = recorder.Quads();
        ASSERT_EQ(q.size(), c.glyphs.size());
        float pen = q[0].x;
        for (std::size_t i = 0; i < q.size(); ++i) {
            EXPECT_EQ(q[i].source.left, Left(c.glyphs[i])) << i;
            EXPECT_FLOAT_EQ(q[i].x, pen) << i;
            pen += FontSlots[0].GlyphPos[static_cast<std::size_t>(c.glyphs[i] + 1)] - Left(c.glyphs[i]) + 2;
        }
    }
}

TEST_F(DrawTest, CharactersWithoutAGlyphNeitherDrawNorMoveThePen) {
    Item(1).Text = "A b C";
    Item(1).Kind = 3;
    Item(1).FadeIndex = 3;
    Item(1).TextLength = 5;
    Item(1).X = 100;
    menu.DrawItemTexts();
    const std::vector<RecordedQuad> q = recorder.Quads();
    ASSERT_EQ(q.size(), 4u);
    const float x[] = {100, 117, 128, 139};  // A 15 + 2, space 9 + 2, the "b" skipped, space again
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(q[i].x, x[i]) << i;
    EXPECT_EQ(q[3].source.left, Left('C'));
}

TEST_F(DrawTest, TextsPastTheScreenAndTheSpriteRange) {
    const struct {
        const char* what;
        int count, spacing;
        int x;                  // -1: where the placement puts it
        std::size_t drawn;
        std::vector<float> xs;  // the x of the first quads drawn
    } cases[] = {
        // 70 "M" of 27 px on an 800 px screen: laid out from 0, drawn on past the right edge.
        {"wider than the screen", 70, 0, -1, 70, {0, 27, 54}},
        // 3027 px a glyph: 21 x 3027 = 63567 is the last place within the sprite range.
        {"past the sprite range", 30, 3000, 0, 22, {0, 3027}},
        // A spacing that pulls the pen left of the screen edge drops those glyphs.
        {"left of the screen", 4, -40, 20, 2, {20, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        menu.ClearItems();
        Item(1).Text = std::string(static_cast<std::size_t>(c.count), 'M');
        Item(1).LetterSpacing = c.spacing;
        menu.LayoutItem("1-01,", "1100,", "013-A0000,");
        if (c.x >= 0)
            Item(1).X = c.x;
        recorder.Clear();
        menu.DrawItemTexts();
        const std::vector<RecordedQuad> q = recorder.Quads();
        ASSERT_EQ(q.size(), c.drawn);
        for (std::size_t i = 0; i < c.xs.size(); ++i)
            EXPECT_FLOAT_EQ(q[i].x, c.xs[i]) << i;
        EXPECT_FLOAT_EQ(q.back().x, q.front().x + float(c.drawn - 1) * (27 + c.spacing)) << "the last one drawn";
    }
    // A row above the screen's top edge (written by hand, not by a row string) draws nothing
    // rather than at the top.
    Item(1).LetterSpacing = 0;
    Item(1).X = 10;
    Item(1).Y = -5;
    recorder.Clear();
    menu.DrawItemTexts();
    EXPECT_TRUE(recorder.Quads().empty());
}

TEST_F(DrawTest, ColoursAndAlphaFollowTheSlotAndItsStyle) {
    const struct {
        const char* what;
        int kind, fade;
        int fixed;
        float value;
        bool drawn;
        D3DCOLOR colour;
    } cases[] = {
        {"an empty slot with a text", 0, 1, -1, 170, false, 0},
        {"an inactive item in its style", 2, 2, -1, 170, true, 0xAAAA0000},
        {"a label in its style", 3, 3, -1, 240, true, 0xF000FF00},
        {"a style without alpha is opaque", 1, 1, -1, 200, true, 0xFFDEBD00},
        {"alpha 0 at value 0", 1, 0, -1, 0, true, 0x0000FF00},
        {"a pulse at -200: alpha and colour of 200", 1, 0, -1, -200, true, 0xC800FFC8},
        {"a fixed white with the style's alpha", 1, 0, 0xFFFFFF, 100, true, 0x64FFFFFF},
        {"a value past 255 stays opaque", 1, 0, -1, 300, true, 0xFF00FFFF},
        {"a fixed colour keeps out of the alpha", 1, 1, 0x12345678, 170, true, 0xFF345678},
        {"a style that does not exist", 1, 6, -1, 170, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        menu.ClearItems();
        Item(4).Text = "E";
        Item(4).TextLength = 1;
        Item(4).Kind = static_cast<std::uint8_t>(c.kind);
        Item(4).FadeIndex = static_cast<std::uint8_t>(c.fade);
        Item(4).FixedColor = c.fixed;
        Item(4).FadeValue = c.value;
        recorder.Clear();
        menu.DrawItemTexts();
        const std::vector<RecordedQuad> q = recorder.Quads();
        ASSERT_EQ(q.size(), c.drawn ? 1u : 0u);
        if (c.drawn) {
            EXPECT_EQ(q[0].colour, c.colour) << std::hex << q[0].colour;
        }
    }
}

TEST_F(DrawTest, OnlyTheSlotsInUseAndTheirLengthAreDrawn) {
    for (int i : {3, 12}) {
        Item(i).Text = "SEE";
        Item(i).Kind = 3;
        Item(i).FadeIndex = 3;
        Item(i).TextLength = 2;  // a caller that shortened the text without placing it again
    }
    ItemCount = 9;
    menu.DrawItemTexts();
    EXPECT_EQ(recorder.Quads().size(), 2u);
    recorder.Clear();
    Item(3).TextLength = 40;     // never past the text itself
    menu.DrawItemTexts();
    EXPECT_EQ(recorder.Quads().size(), 3u);
    recorder.Clear();
    Item(3).Font = 5;            // a size that does not exist draws nothing
    menu.DrawItemTexts();
    EXPECT_TRUE(recorder.Quads().empty());
    FontTexture = nullptr;
    Item(3).Font = 0;
    menu.DrawItemTexts();
    EXPECT_TRUE(recorder.Quads().empty());
    MenuServices.Sprites = [] { return static_cast<TQDSpriteEngine*>(nullptr); };
    menu.DrawItemTexts();
    EXPECT_TRUE(recorder.Quads().empty());
}

TEST_F(DrawTest, ThePreviewAndItsFrame) {
    PreviewTexture = recorder.Picture(512, 256);
    SmallOverlayTexture = recorder.Picture(256, 256);
    LargeOverlayTexture = recorder.Picture(512, 512);
    const struct {
        const char* what;
        int page;
        float scale;
        float x, y, w, h;
        TQDTexture* frame;
    } cases[] = {
        {"main page at 1.28", pgMain, 1.28f, 24, 24, 256, 192, SmallOverlayTexture},
        {"main page at 1", pgMain, 1.0f, 19, 19, 200, 150, SmallOverlayTexture},
        {"level page at 1", pgLevelAndPlayer, 1.0f, 250, 104, 300, 225, LargeOverlayTexture},
        {"level page at 1.28", pgLevelAndPlayer, 1.28f, 320, 133, 384, 288, LargeOverlayTexture},  // 133.12, 384, 288
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CurrentPage = static_cast<std::uint8_t>(c.page);
        ScaleX = ScaleY = c.scale;
        recorder.Clear();
        menu.DrawPictureSlots();
        const std::vector<RecordedQuad> q = recorder.Quads();
        ASSERT_EQ(q.size(), 2u);
        const TQDTexture* pictures[] = {PreviewTexture, c.frame};
        for (int i = 0; i < 2; ++i) {
            EXPECT_FLOAT_EQ(q[i].x, c.x);
            EXPECT_FLOAT_EQ(q[i].y, c.y);
            EXPECT_NEAR(q[i].w, c.w, 1e-3);
            EXPECT_NEAR(q[i].h, c.h, 1e-3);
            EXPECT_EQ(q[i].texture, pictures[i]->Texture) << "the preview first, then its frame";
            EXPECT_EQ(q[i].source.left, 0);
            EXPECT_EQ(q[i].source.top, 0);
            EXPECT_EQ(q[i].source.right, pictures[i]->Width - 1);
            EXPECT_EQ(q[i].source.bottom, pictures[i]->Height - 1);
            EXPECT_EQ(q[i].colour, 0xFFFFFFFFu);
        }
    }
    PreviewTexture = nullptr;
    recorder.Clear();
    menu.DrawPictureSlots();
    EXPECT_EQ(recorder.Quads().size(), 1u) << "without a preview only the frame";
}

TEST_F(DrawTest, TheHoverBarStretchesTheFontPicturesCornerBlock) {
    TLine& l = Item(3);
    l.BarX = 10, l.BarY = 40, l.Width = 200, l.Height = 30, l.BarAlpha = 128, l.BarColor = 0x112233;
    HoveredItem = 0;
    menu.DrawHoverBar();
    EXPECT_TRUE(recorder.Quads().empty()) << "nothing hovered";
    HoveredItem = 3;
    menu.DrawHoverBar();
    const std::vector<RecordedQuad> q = recorder.Quads();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_FLOAT_EQ(q[0].x, 10.0f);
    EXPECT_FLOAT_EQ(q[0].y, 40.0f);
    EXPECT_NEAR(q[0].w, 200.0f, 1e-3);
    EXPECT_NEAR(q[0].h, 30.0f, 1e-3);
    EXPECT_EQ(q[0].source.left, 1024 - 15);
    EXPECT_EQ(q[0].source.top, 64 - 15);
    EXPECT_EQ(q[0].source.right, 1024 - 1);
    EXPECT_EQ(q[0].source.bottom, 64 - 1);
    EXPECT_EQ(q[0].colour, 0x80112233u);
    recorder.Clear();
    l.BarY = 0;
    menu.DrawHoverBar();
    EXPECT_TRUE(recorder.Quads().empty()) << "no bar on the item";
    HoveredItem = 26;
    menu.DrawHoverBar();
    EXPECT_TRUE(recorder.Quads().empty());
}

} // namespace
