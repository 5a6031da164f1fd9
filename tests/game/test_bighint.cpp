// Big hints: which text and picture a level's hint number finds, the four lines in the item
// slots, the picture drawn over the scene, and the hint taken away by a click in the big-hint
// frame, after which the heads-up texts come back.
#include "HudFixture.h"

#include "Pictures.h"

#include "vcl/Paths.h"

#include <filesystem>

using namespace hudtest;

namespace {

class BigHint : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        PlayServices.MouseButton = [this](int button) { return button == 0 && leftDown; };
    }

    // A picture whose width names it.
    void WritePicture(const std::string& spelled, int width) {
        std::vector<std::uint32_t> px(static_cast<std::size_t>(width) * 8, 0xFF336699u);
        gametest::WriteBytes(dir, spelled, gametest::kTestKey, mkdata::EncodePng(width, 8, px, false));
    }
    void WriteText(const std::string& spelled, const std::string& tag, int lines = 8) {
        vcl::TStringList text;
        for (int i = 0; i < lines; ++i)
            text.Add(tag + " " + std::to_string(i));
        gametest::WriteList(dir, spelled, gametest::kTestKey, text);
    }

    bool leftDown = false;
};

struct LookupCase {
    const char* name;
    bool setText, sharedText;
    std::vector<std::pair<const char*, int>> pictures;  // file name in its folder, width
    std::uint8_t language;
    const char* textTag;   // nullptr: no hint
    int pictureWidth;      // 0: the text shows alone
};

TEST_F(BigHint, TheSetsHintWinsAndItsPictureLiesBesideItsText) {
    const std::string set = "LEVELS\\SET\\BIGHINTS\\", shared = "INFOS\\BIGHINTS\\";
    const LookupCase cases[] = {
        {"the set's own", true, true, {{"S:4.K7G", 16}, {"I:4.K7G", 24}}, lgEnglish, "SET", 16},
        // No text in the set's folder: text and picture from INFOS, though the set has a picture.
        {"only in infos", false, true, {{"S:4.K7G", 16}, {"I:4.K7G", 24}}, lgEnglish, "SHARED", 24},
        {"the language's own picture", false, true, {{"I:4-1.K7G", 32}, {"I:4.K7G", 24}}, lgGerman, "SHARED", 32},
        {"the other language's picture is not taken", false, true, {{"I:4-1.K7G", 32}, {"I:4.K7G", 24}}, lgEnglish,
         "SHARED", 24},
        {"english by its number", true, false, {{"S:4-0.K7G", 40}}, lgEnglish, "SET", 40},
        {"no picture at all", true, false, {{"I:4.K7G", 24}}, lgGerman, "SET", 0},
        {"no picture for this language", false, true, {{"I:4-0.K7G", 40}}, lgGerman, "SHARED", 0},
        {"no text anywhere", false, false, {{"S:4.K7G", 16}, {"I:4.K7G", 24}}, lgEnglish, nullptr, 0},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.Host("LEVELS"));
        std::filesystem::remove_all(dir.Host("INFOS"));
        if (c.setText)
            WriteText(set + "4.TXT", "SET");
        if (c.sharedText)
            WriteText(shared + "4.TXT", "SHARED");
        for (const auto& [name, width] : c.pictures) {
            const std::string n(name);
            WritePicture((n[0] == 'S' ? set : shared) + n.substr(2), width);
        }
        ForgetBigHint();
        for (int i = 1; i <= 4; ++i)
            Item(i).Text = "HUD " + std::to_string(i);
        ItemCount = 9;
        IgnoreButtons = false;
        Language = c.language;
        BigHintNumber = 4;
        TMainGame::LoadBigHint();
        if (!c.textTag) {
            EXPECT_EQ(BigHintNumber, -1);
            EXPECT_EQ(Item(1).Text, "HUD 1");
            EXPECT_EQ(ItemCount, 9);
            EXPECT_FALSE(IgnoreButtons);
            continue;
        }
        EXPECT_EQ(BigHintNumber, 4);
        const int first = 4 * c.language;
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(Item(i).Text, std::string(c.textTag) + " " + std::to_string(first + i - 1));
        EXPECT_EQ(BigHintTexture.Texture != nullptr, c.pictureWidth > 0);
        if (c.pictureWidth > 0) {
            EXPECT_EQ(BigHintTexture.Width, c.pictureWidth);
        }
    }
}

TEST_F(BigHint, ItsFourLinesAreCentredOnTheirRowsAndTheClickIsNotTheStones) {
    WriteText("INFOS\\BIGHINTS\\2.TXT", "LINE");
    BigHintNumber = 2;
    ScaleX = ScaleY = 1.28f;
    TMainGame::LoadBigHint();
    EXPECT_EQ(ItemCount, 4);
    EXPECT_TRUE(IgnoreButtons);
    const int rows[] = {348, 365, 382, 420};
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        const TLine& line = Item(i);
        EXPECT_EQ(line.Y, static_cast<int>(std::nearbyint(rows[i - 1] * 1.28)));
        EXPECT_EQ(line.Font, 2);
        EXPECT_EQ(line.Kind, 3);
        EXPECT_EQ(line.LetterSpacing, -4);
        EXPECT_EQ(line.OffsetX, 0);
        EXPECT_EQ(line.FixedColor, -1);  // the colour of the label style
        EXPECT_NEAR(line.X + line.Width / 2.0, kScreenWidth / 2.0, 1.0);
    }
}

TEST_F(BigHint, AShortTextShowsItsMissingLinesEmpty) {
    WriteText("INFOS\\BIGHINTS\\3.TXT", "L", 6);
    Language = lgGerman;
    BigHintNumber = 3;
    TMainGame::LoadBigHint();
    EXPECT_EQ(Item(1).Text, "L 4");
    EXPECT_EQ(Item(2).Text, "L 5");
    EXPECT_EQ(Item(3).Text, "");
    EXPECT_EQ(Item(4).Text, "");
}

// The text is read with the settings key and the picture with the file key, which may differ.
TEST_F(BigHint, TheTextAndThePictureAreReadEachWithItsOwnKey) {
    SettingsCipherKey = 0x2468ACE;
    FileCipherKey = 0x1357BDF;
    vcl::TStringList text{"KEYED 0", "KEYED 1", "KEYED 2", "KEYED 3"};
    gametest::WriteList(dir, "INFOS\\BIGHINTS\\5.TXT", SettingsCipherKey, text);
    std::vector<std::uint32_t> px(16 * 8, 0xFF336699u);
    gametest::WriteBytes(dir, "INFOS\\BIGHINTS\\5.K7G", FileCipherKey, mkdata::EncodePng(16, 8, px, false));
    BigHintNumber = 5;
    TMainGame::LoadBigHint();
    EXPECT_EQ(Item(1).Text, "KEYED 0");
    EXPECT_EQ(BigHintTexture.Width, 16);
    EXPECT_NE(BigHintTexture.Texture, nullptr);
}

// The big-hint frame asks for the hint in every frame; its files are read in the first.
TEST_F(BigHint, ItIsReadOnceForAllTheFramesItIsShown) {
    WriteText("INFOS\\BIGHINTS\\1.TXT", "ONCE");
    WritePicture("INFOS\\BIGHINTS\\1.K7G", 16);
    BigHintNumber = 1;
    TMainGame::LoadBigHint();
    IDirect3DTexture8* const picture = BigHintTexture.Texture;
    ASSERT_NE(picture, nullptr);
    std::filesystem::remove_all(dir.Host("INFOS"));
    Item(1).Text = "CHANGED";
    for (int frame = 0; frame < 5; ++frame)
        TMainGame::LoadBigHint();
    EXPECT_EQ(BigHintNumber, 1);
    EXPECT_EQ(BigHintTexture.Texture, picture);
    EXPECT_EQ(Item(1).Text, "CHANGED");
    // A new round reads it afresh: the files are gone now.
    TMainGame::UpdateHudTexts(1);
    EXPECT_EQ(BigHintTexture.Texture, nullptr);
    TMainGame::LoadBigHint();
    EXPECT_EQ(BigHintNumber, -1);
}

TEST_F(BigHint, ThePictureStandsOverTheSceneWithTheTextOnIt) {
    WriteText("INFOS\\BIGHINTS\\1.TXT", "AB");
    WritePicture("INFOS\\BIGHINTS\\1.K7G", 16);
    FontTexture = recorder.Picture(512, 256);
    for (float scale : {1.0f, 1.28f}) {
        SCOPED_TRACE(scale);
        ScaleX = ScaleY = scale;
        ForgetBigHint();
        BigHintNumber = 1;
        TMainGame::LoadBigHint();
        recorder.Clear();
        TMainGame::DrawBigHint();
        const std::vector<RecordedQuad> q = recorder.Quads();
        ASSERT_EQ(q.size(), 1u + 4 * 4);  // the picture, then four lines of "AB N"
        EXPECT_NEAR(q[0].x, std::nearbyint(250 * scale), 0.01);
        EXPECT_NEAR(q[0].y, std::nearbyint(100 * scale), 0.01);
        EXPECT_NEAR(q[0].w, std::nearbyint(300 * scale), 0.01);
        EXPECT_NEAR(q[0].h, std::nearbyint(350 * scale), 0.01);
        EXPECT_EQ(q[0].colour, 0xFFFFFFFFu);
        EXPECT_EQ(q[0].texture, BigHintTexture.Texture);
        EXPECT_NEAR(q[1].y, std::nearbyint(348 * scale), 0.01);
    }
    // Without its picture the text shows alone.
    std::filesystem::remove(dir.Host("INFOS/BIGHINTS/1.K7G"));
    ForgetBigHint();
    BigHintNumber = 1;
    TMainGame::LoadBigHint();
    recorder.Clear();
    TMainGame::DrawBigHint();
    EXPECT_EQ(recorder.Quads().size(), 4u * 4);
    FontTexture = nullptr;
}

// The whole show in the big-hint frame of the play states: shown until a button goes down,
// then play with the heads-up texts of the round (and the key help in a tutorial).
TEST_F(BigHint, AClickTakesItAwayAndTheHeadsUpTextsComeBack) {
    WriteText("INFOS\\BIGHINTS\\1.TXT", "HINT");
    WritePicture("INFOS\\BIGHINTS\\1.K7G", 16);
    PlaySceneServices.LoadBigHint = [] {
        TMainGame::LoadBigHint();
        return BigHintNumber > 0;
    };
    PlaySceneServices.DrawBigHint = TMainGame::DrawBigHint;
    PlaySceneServices.UpdateHudTexts = TMainGame::UpdateHudTexts;
    SetMessages({"READY?;;;0", "BEREIT?;;;0"}, {"Y;;;0", "J;;;0"}, {"N;;;0", "N;;;0"});
    for (bool tutorial : {false, true}) {
        SCOPED_TRACE(tutorial);
        TutorialActive = tutorial;
        PreviewCount = 3;
        CurrentLevel = tutorial ? -5 : 3;
        LevelTitle = "MOVING";
        CoachMessage.LineCount = 1;
        GameState = gsBigHint;
        BigHintNumber = 1;
        leftDown = false;
        for (int frame = 0; frame < 3; ++frame) {
            Tick(16);
            TMainGame::BigHintFrame();
        }
        EXPECT_EQ(GameState, gsBigHint);
        EXPECT_EQ(ItemCount, 4);
        EXPECT_EQ(Item(1).Text, "HINT 0");
        EXPECT_NE(BigHintTexture.Texture, nullptr);

        leftDown = true;
        Tick(16);
        TMainGame::BigHintFrame();
        EXPECT_EQ(GameState, gsPlay);
        EXPECT_EQ(BigHintNumber, 0);
        EXPECT_TRUE(IgnoreButtons);
        EXPECT_EQ(ItemCount, tutorial ? 12 : 9);
        EXPECT_EQ(Item(1).Text, "PREVIEW:");
        EXPECT_EQ(Item(6).Text, tutorial ? "TUTORIAL: MOVING" : "LEVEL 3");
        EXPECT_EQ(Item(7).Text, "READY?");
        EXPECT_EQ(MessageUntil, NowTicks + 5000);
        EXPECT_EQ(BigHintTexture.Texture, nullptr);
    }
}

} // namespace
