// The coach's messages: a message line split into the three slots, the line each kind of
// message chooses from the level's blocks, the failure cause a message names, the lines' places
// on the panel for each pose and count, and which message the round asks for.
#include "HudFixture.h"

#include "vcl/Random.h"

using namespace hudtest;

namespace {

class CoachMessages : public HudTest {};

struct SplitCase {
    const char* line;
    std::array<const char*, 3> lines;
    int pose;
    int count;
};

TEST_F(CoachMessages, AMessageLineWrapsIntoUpToThreeLines) {
    const SplitCase cases[] = {
        {"YOU SHOULD;TRY AGAIN;0", {"YOU SHOULD", "TRY AGAIN", ""}, 0, 2},
        {"A;B;C;1", {"A", "B", "C"}, 1, 3},
        {"A;B;C;D;1", {"A", "B", "C"}, 1, 3},  // a fourth line is not shown
        {"ONE LINE;;;0", {"ONE LINE", "", ""}, 0, 1},
        {"ONE LINE;1", {"ONE LINE", "", ""}, 1, 1},
        {"TEXT;TEXT;1", {"TEXT", "TEXT", ""}, 1, 2},
        {"X;0", {"X", "", ""}, 0, 1},
        {";SECOND;;0", {"", "SECOND", ""}, 0, 3},  // only a first line alone counts as one
        {"NO SEMICOLON0", {"", "", ""}, 0, 3},
        // A pose digit other than 1 gives the first pose: the layout has only two.
        {"A;B;;7", {"A", "B", ""}, 0, 2},
        {"A;B;;", {"A", "B", ""}, 0, 2},
        {"", {"", "", ""}, 0, 0},
        {"1", {"", "", ""}, 1, 3},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.line);
        const TMessageText m = SplitMessageLine(c.line);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(m.Lines[static_cast<std::size_t>(i)], c.lines[static_cast<std::size_t>(i)]) << "line " << i;
        EXPECT_EQ(m.Pose, c.pose);
        EXPECT_EQ(m.LineCount, c.count);
    }
}

// Blocks of distinct lines: start 2 per language, success 1, failure 11 (one per cause).
void SetDistinctBlocks() {
    std::vector<std::string> start{"S0 EN;;;0", "S1 EN;;;1", "S0 DE;;;0", "S1 DE;;;1"};
    std::vector<std::string> success{"WIN EN;;;1", "WIN DE;;;1"};
    std::vector<std::string> failure;
    for (const char* lang : {"EN", "DE"})
        for (int cause = 0; cause <= 10; ++cause)
            failure.push_back("CAUSE " + std::to_string(cause) + " " + lang + ";;;0");
    LevelMessages.Clear();
    for (const auto* b : {&start, &success, &failure})
        for (const std::string& s : *b)
            LevelMessages.Add(s);
    CoachMessage.BlockSizes = {4, 2, 22};
}

TEST_F(CoachMessages, EachKindChoosesItsLineInTheLanguagesShare) {
    SetDistinctBlocks();
    for (std::uint8_t lang : {lgEnglish, lgGerman}) {
        Language = lang;
        const std::string tag = lang == lgGerman ? " DE" : " EN";
        // A tutorial's start message is the step's.
        TutorialActive = true;
        for (int index : {0, 1}) {
            TutorialMessageIndex = static_cast<std::uint8_t>(index);
            TMainGame::BuildCoachMessage(cmStart);
            EXPECT_EQ(Item(7).Text, "S" + std::to_string(index) + tag);
            EXPECT_EQ(CoachMessage.Pose, index);
        }
        // Otherwise the runtime's generator picks within the share.
        TutorialActive = false;
        for (int round = 0; round < 6; ++round) {
            const std::uint32_t seed = vcl::GetRandSeed();
            const int pick = vcl::Random(2);
            const std::uint32_t after = vcl::GetRandSeed();
            vcl::SetRandSeed(seed);
            TMainGame::BuildCoachMessage(cmStart);
            EXPECT_EQ(Item(7).Text, "S" + std::to_string(pick) + tag);
            EXPECT_EQ(vcl::GetRandSeed(), after);  // one draw of the program's generator
        }
        TMainGame::BuildCoachMessage(cmSuccess);
        EXPECT_EQ(Item(7).Text, "WIN" + tag);
        for (std::uint8_t cause : {std::uint8_t{0}, std::uint8_t{3}, std::uint8_t{9}, std::uint8_t{10}}) {
            FailCause = cause;
            TMainGame::BuildCoachMessage(cmFailure);
            EXPECT_EQ(Item(7).Text, "CAUSE " + std::to_string(cause) + tag);
        }
        // With random failure messages the cause does not choose.
        RandomFailureMessage = true;
        FailCause = 4;
        const std::uint32_t seed = vcl::GetRandSeed();
        const int pick = vcl::Random(11);
        vcl::SetRandSeed(seed);
        TMainGame::BuildCoachMessage(cmFailure);
        EXPECT_EQ(Item(7).Text, "CAUSE " + std::to_string(pick) + tag);
        RandomFailureMessage = false;
    }
    EXPECT_EQ(CoachMessageRequest, kMessageBuilt);
}

struct CauseCase {
    const char* name;
    float leftGoal, rightGoal, heightGoal, leftLimit, rightLimit, heightLimit;
    float minX, maxX, height;
    bool stoneLeft, tangramTarget;
    std::uint8_t cause;
};

TEST_F(CoachMessages, AFailureWithoutARecordedCauseNamesTheLastTestThatHolds) {
    const CauseCase cases[] = {
        {"left goal missed", -4, 0, 0, 0, 0, 0, -2, 1, 3, true, false, fcLeftGoal},
        {"left goal reached", -4, 0, 0, 0, 0, 0, -4.5f, 1, 3, true, false, fcOther},
        {"right goal missed", 0, 3, 0, 0, 0, 0, -1, 2, 3, true, false, fcRightGoal},
        {"height goal missed", 0, 0, 6, 0, 0, 0, -1, 1, 5.9f, true, false, fcHeightGoal},
        {"no stone left", 0, 0, 0, 0, 0, 0, -1, 1, 3, false, false, fcNoStone},
        {"no stone left for a target", 0, 0, 0, 0, 0, 0, -1, 1, 3, false, true, fcOrder},
        {"left limit", 0, 0, 0, -2, 0, 0, -2.5f, 1, 3, true, false, fcLeftLimit},
        {"right limit", 0, 0, 0, 0, 2, 0, -1, 2.5f, 3, true, false, fcRightLimit},
        {"height limit", 0, 0, 0, 0, 0, 10, -1, 1, 10.5f, true, false, fcHeightLimit},
        // Both a goal missed and a limit exceeded: the later test wins.
        {"left goal and height limit", -4, 0, 0, 0, 0, 10, -2, 1, 11, true, false, fcHeightLimit},
        {"goal missed, no stone left", 0, 0, 6, 0, 0, 0, -1, 1, 3, false, false, fcNoStone},
        // Values within 0.5 of 0 are no goals or limits.
        {"goals within half a unit", -0.5f, 0.5f, 0.5f, -0.5f, 0.5f, 0.5f, 0, 0, 0, true, false, fcOther},
        {"nothing", 0, 0, 0, 0, 0, 0, -1, 1, 3, true, false, fcOther},
    };
    for (const CauseCase& c : cases) {
        SCOPED_TRACE(c.name);
        LeftGoal = c.leftGoal, RightGoal = c.rightGoal, HeightGoal = c.heightGoal;
        LeftLimit = c.leftLimit, RightLimit = c.rightLimit, HeightLimit = c.heightLimit;
        TowerMinX = c.minX, TowerMaxX = c.maxX, TowerHeight = c.height;
        PlacedCount = 2;
        StoneKinds.fill(0);
        StoneKinds[1] = StoneKinds[2] = 1;
        StoneKinds[3] = c.stoneLeft ? 1 : 0;
        TangramTarget = c.tangramTarget;
        EXPECT_EQ(FailCauseOfTower(), c.cause);
        // The message names it and records it.
        SetDistinctBlocks();
        Language = lgEnglish;
        FailCause = fcNone;
        TMainGame::BuildCoachMessage(cmFailure);
        EXPECT_EQ(FailCause, c.cause);
        EXPECT_EQ(Item(7).Text, "CAUSE " + std::to_string(c.cause) + " EN");
    }
}

struct MissingCase {
    const char* name;
    std::vector<std::string> start;
    std::array<std::uint8_t, 3> sizes;
    std::uint8_t languages;
    std::uint8_t kind;
    bool tutorial;
    std::uint8_t index;
    std::uint8_t cause;
};

// A level whose blocks lack the line a message wants: the coach says nothing, and nothing reads
// past the level's lines.
TEST_F(CoachMessages, AMessageTheLevelDoesNotHoldIsEmpty) {
    const MissingCase cases[] = {
        {"tutorial index past the share", {"A;;;0", "B;;;0"}, {2, 0, 0}, 2, cmStart, true, 1, 0},
        {"cause past a one-line share", {"A;;;0", "B;;;0", "F;;;0", "G;;;0"}, {2, 0, 2}, 2, cmFailure, false, 0, 7},
        {"an empty share at random", {"A;;;0", "B;;;0"}, {2, 0, 0}, 2, cmSuccess, false, 0, 0},
        {"block sizes past the lines", {"A;;;0"}, {9, 9, 9}, 1, cmFailure, false, 0, 5},
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.name);
        LevelMessages = vcl::TStringList{};
        for (const std::string& s : c.start)
            LevelMessages.Add(s);
        CoachMessage.BlockSizes = c.sizes;
        LanguageCount = c.languages;
        Language = lgEnglish;
        TutorialActive = c.tutorial;
        TutorialMessageIndex = c.index;
        RandomFailureMessage = false;
        FailCause = c.cause;
        Item(7).Text = Item(8).Text = "OLD";
        MessageUntil = NowTicks + 5000;
        TutorialWait = twAutomatic;
        testing::internal::CaptureStderr();
        TMainGame::BuildCoachMessage(c.kind);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("no message"), std::string::npos) << err;
        EXPECT_EQ(Item(7).Text, "");
        EXPECT_EQ(Item(8).Text, "");
        EXPECT_EQ(CoachMessage.LineCount, 0);
        EXPECT_LT(MessageUntil, NowTicks);  // no panel
        // A step without its message passes at once; it does not turn into a wait for a tilt.
        EXPECT_EQ(TutorialWait, 1);
    }
    // With no language count the one share is the first language's.
    LevelMessages = vcl::TStringList{"A;;;0", "B;;;0"};
    CoachMessage.BlockSizes = {2, 0, 0};
    LanguageCount = 0;
    TutorialMessageIndex = 1;
    TMainGame::BuildCoachMessage(cmStart);
    EXPECT_EQ(Item(7).Text, "B");
}

struct ShortCase {
    const char* line;
    int count;
    bool panel;  // MessageUntil left in the future
    std::int32_t automaticWait;
};

TEST_F(CoachMessages, ShortMessagesShowNoPanelAndAutomaticWaitsFollowTheLength) {
    const ShortCase cases[] = {
        // Ten characters, two lines, pose 1: 80 x 10 + 200 x 2.
        {"ABC;DEFG;1", 2, true, 1200},
        {"HELLO;;;0", 1, true, 80 * 9 + 200},
        {"HI;0", 1, true, 80 * 4 + 200},
        // One character alone is no message: no panel (the wait still counts its line).
        {"X;0", 0, false, 80 * 3 + 200},
        {" ;;;1", 0, false, 80 * 5 + 200},
        {"A;B;C;0", 3, true, 80 * 7 + 600},
    };
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.line);
        LevelMessages = vcl::TStringList{c.line};
        CoachMessage.BlockSizes = {1, 0, 0};
        LanguageCount = 1;
        Language = lgEnglish;
        TutorialActive = true;
        TutorialMessageIndex = 0;
        TutorialWait = twAutomatic;
        MessageUntil = NowTicks + 5000;
        TMainGame::BuildCoachMessage(cmStart);
        EXPECT_EQ(CoachMessage.LineCount, c.count);
        EXPECT_EQ(MessageUntil > NowTicks, c.panel);
        EXPECT_EQ(TutorialWait, c.automaticWait);
        // A wait that is not automatic stays as the step set it.
        TutorialWait = 2000;
        TMainGame::BuildCoachMessage(cmStart);
        EXPECT_EQ(TutorialWait, 2000);
    }
}

struct PlaceCase {
    const char* name;
    int count;
    int pose;
    std::array<std::int16_t, 3> lineY;
    float scale;
    std::vector<std::pair<int, int>> placed;  // OffsetX and Y of slots 7, 8, 9 in turn
};

TEST_F(CoachMessages, TheLinesSitOnThePanelForTheirCountAndPose) {
    const PlaceCase cases[] = {
        {"three lines, pose 0", 3, 0, {100, 115, 130}, 1.0f, {{36, 100}, {30, 115}, {24, 130}}},
        {"three lines, pose 1", 3, 1, {100, 115, 130}, 1.0f, {{-36, 100}, {-30, 115}, {-24, 130}}},
        // Two lines between the three places.
        {"two lines", 2, 0, {100, 115, 130}, 1.0f, {{36, 107}, {30, 122}}},
        // The halving truncates towards zero, also when the rows go upwards.
        {"two lines upwards", 2, 1, {130, 115, 100}, 1.0f, {{-36, 123}, {-30, 108}}},
        {"one line", 1, 0, {100, 115, 130}, 1.0f, {{36, 115}}},
        {"no line", 0, 1, {100, 115, 130}, 1.0f, {{-36, 115}}},
        {"three lines scaled", 3, 0, {100, 115, 130}, 1.28f, {{36, 128}, {30, 147}, {24, 166}}},
        {"two lines scaled", 2, 0, {101, 116, 131}, 1.5f, {{36, 162}, {30, 184}}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        PanelLayout.LineY = c.lineY;
        ScaleX = ScaleY = c.scale;
        CoachMessage.LineCount = static_cast<std::uint8_t>(c.count);
        CoachMessage.Pose = static_cast<std::uint8_t>(c.pose);
        for (int i = 7; i <= 9; ++i) {
            Item(i).OffsetX = 999;
            Item(i).Y = 999;
        }
        TMainGame::LayoutMessageLines();
        for (std::size_t k = 0; k < 3; ++k) {
            const TLine& line = Item(7 + static_cast<int>(k));
            if (k < c.placed.size()) {
                EXPECT_EQ(line.OffsetX, c.placed[k].first) << "slot " << 7 + k;
                EXPECT_EQ(line.Y, c.placed[k].second) << "slot " << 7 + k;
            } else {
                EXPECT_EQ(line.OffsetX, 999) << "slot " << 7 + k;
                EXPECT_EQ(line.Y, 999) << "slot " << 7 + k;
            }
        }
    }
}

struct AskCase {
    const char* name;
    std::uint8_t request;
    std::uint8_t failed;
    bool solved;
    int placed;
    bool tutorial;
    const char* text;  // nullptr: no message built
    std::int32_t colour;
};

TEST_F(CoachMessages, TheRoundAsksOnceForTheMessageThatFitsIt) {
    const AskCase cases[] = {
        {"a failed stone", kBuildMessage, 3, false, 3, false, "CAUSE 0 EN", 0xFF0000},
        {"failed and solved", kBuildMessage, 1, true, 3, false, "CAUSE 0 EN", 0xFF0000},
        {"solved", kBuildMessage, 0, true, 3, false, "WIN EN", 0x00FF00},
        {"no stone yet", kBuildMessage, 0, false, 0, false, "S1 EN", 0xFFFF00},
        {"a tutorial step", kBuildMessage, 0, false, 4, true, "S1 EN", 0xFFFF00},
        {"stones placed, nothing happened", kBuildMessage, 0, false, 2, false, nullptr, 0},
        {"already built", kMessageBuilt, 1, false, 0, false, nullptr, 0},
        {"the script has ended", kScriptEnded, 0, true, 0, true, nullptr, 0},
    };
    for (const AskCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetDistinctBlocks();
        Language = lgEnglish;
        CoachMessageRequest = c.request;
        FailedStone = c.failed;
        FailCause = 0;
        RoundSolved = c.solved;
        PlacedCount = c.placed;
        StoneKinds.fill(1);
        TutorialActive = c.tutorial;
        TutorialMessageIndex = 1;
        Item(7).Text = "BEFORE";
        Item(7).FixedColor = 0x777777;
        // Seeded so that a random start message picks "S1".
        for (std::uint32_t s = 0;; ++s) {
            vcl::SetRandSeed(s);
            if (vcl::Random(2) == 1) {
                vcl::SetRandSeed(s);
                break;
            }
        }
        TMainGame::UpdateHudTexts(0);
        if (c.text) {
            EXPECT_EQ(Item(7).Text, c.text);
            EXPECT_EQ(Item(7).FixedColor, c.colour);
            EXPECT_EQ(Item(7).Kind, 3);
            EXPECT_EQ(Item(7).Font, 2);
            EXPECT_EQ(CoachMessageRequest, kMessageBuilt);
            // Centred on the screen, moved by the pose's offset.
            EXPECT_NEAR(Item(7).X + Item(7).Width / 2.0, kScreenWidth / 2.0 + Item(7).OffsetX, 1.0);
        } else {
            EXPECT_EQ(Item(7).Text, "BEFORE");
            EXPECT_EQ(Item(7).FixedColor, 0x777777);
            EXPECT_EQ(CoachMessageRequest, c.request);
        }
    }
}

TEST_F(CoachMessages, TheLinesFadeWithThePanel) {
    SetDistinctBlocks();
    CoachMessageRequest = kMessageBuilt;
    for (int i = 7; i <= 9; ++i)
        Item(i).FadeValue = 240.0f;
    PanelFade = 0.001f;  // not above the threshold: the lines keep their value
    TMainGame::UpdateHudTexts(0);
    for (int i = 7; i <= 9; ++i)
        EXPECT_EQ(Item(i).FadeValue, 240.0f);
    PanelFade = 96.5f;
    TMainGame::UpdateHudTexts(0);
    for (int i = 7; i <= 9; ++i)
        EXPECT_EQ(Item(i).FadeValue, 96.5f);
    EXPECT_EQ(Item(6).FadeValue, 0.0f);
}

} // namespace
