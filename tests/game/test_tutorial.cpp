// Tutorial scripts: the reader's verdict on every kind of line, a step's goals, limits and
// controls applied relative to the tower, every wait condition against every event, RETURN and
// BACKSPACE, the script's end, and the script refused or taken when its level loads.
#include "HudFixture.h"

#include "HudFiles.h"

#include "u_smEvent.h"

#include "vcl/Numbers.h"

using namespace hudtest;

namespace {

// ---- the reader ---------------------------------------------------------------------------

struct GoodLine {
    const char* line;
    TTutorialStep step;
};

// The six targets keep the line's order: left, right and height goal, then left, right and height
// limit. Message and mode are narrowed to a byte, so pass 0 to 255; 256 would silently become 0.
TTutorialStep S(int m, std::int32_t w, std::array<std::int32_t, 6> t, int mode) {
    TTutorialStep s;
    s.Message = static_cast<std::uint8_t>(m);
    s.Wait = w;
    s.Targets = t;
    s.Mode = static_cast<std::uint8_t>(mode);
    return s;
}

// Compares every field that S fills. A field added to the step must be added here too, or a wrong
// value in it passes unnoticed.
bool Same(const TTutorialStep& a, const TTutorialStep& b) {
    return a.Message == b.Message && a.Wait == b.Wait && a.Targets == b.Targets && a.Mode == b.Mode;
}

TEST(TutorialScriptReader, LinesOfNineFieldsAreTaken) {
    // The fields are message, wait, three goals, three limits and control mode. Blanks around a
    // number and a leading plus are accepted, and "-0" reads as 0. The lowest 32-bit value is
    // written as -2147483647 - 1 because 2147483648 alone does not fit a 32-bit int.
    const GoodLine cases[] = {
        {"3;2000;-2;0;0;0;0;0;1;", S(3, 2000, {-2, 0, 0, 0, 0, 0}, 1)},
        {" 7 ; -257 ;1;2;3;4;5;6; 255 ;", S(7, -257, {1, 2, 3, 4, 5, 6}, 255)},
        {"+1;+999;-0;0;0;0;0;0;0;", S(1, 999, {0, 0, 0, 0, 0, 0}, 0)},
        {"255;2147483647;-2147483648;0;0;0;0;0;0;", S(255, 2147483647, {-2147483647 - 1, 0, 0, 0, 0, 0}, 0)},
        // Text after the ninth ";" is not read, up to fifteen ";" in all.
        {"0;999;0;0;0;0;0;0;0;A NOTE;ANOTHER;", S(0, 999, {0, 0, 0, 0, 0, 0}, 0)},
        {"0;-5;0;0;0;0;0;0;2;;;;;;;", S(0, -5, {0, 0, 0, 0, 0, 0}, 2)},
        {"0;-5;0;0;0;0;0;0;2;x", S(0, -5, {0, 0, 0, 0, 0, 0}, 2)},
    };
    for (const GoodLine& c : cases) {
        SCOPED_TRACE(c.line);
        TTutorialStep step;
        std::string why;
        ASSERT_TRUE(ParseTutorialLine(c.line, step, why)) << why;
        EXPECT_TRUE(Same(step, c.step));
    }
}

struct BadLine {
    std::string line;
    const char* reason;
};

TEST(TutorialScriptReader, DamagedLinesAreRefusedWithTheirReason) {
    // A field counts only when its ";" closes it, so the second case, nine numbers with eight ";",
    // has 8 fields. The numeric cases each spoil one field and expect that field's name in the
    // reason. The last line is 20 + 65536 = 65556 characters long, over the limit of 65535.
    const BadLine cases[] = {
        {"", "0 fields"},
        {"0;999;0;0;0;0;0;0;0", "8 fields"},
        {"0;999;0;0;0;0;0;0;0;;;;;;;;", "more than 15"},
        {"x;999;0;0;0;0;0;0;0;", "message"},
        {"256;999;0;0;0;0;0;0;0;", "message"},
        {"-1;999;0;0;0;0;0;0;0;", "message"},
        {"0;2147483648;0;0;0;0;0;0;0;", "wait"},
        {"0;999;1.5;0;0;0;0;0;0;", "left goal"},
        {"0;999;0;;0;0;0;0;0;", "right goal"},
        {"0;999;0;0;TEN;0;0;0;0;", "height goal"},
        {"0;999;0;0;0;99999999999;0;0;0;", "left limit"},
        {"0;999;0;0;0;0;- 1;0;0;", "right limit"},
        {"0;999;0;0;0;0;0;1 2;0;", "height limit"},
        {"0;999;0;0;0;0;0;0;256;", "control mode"},
        {"0;999;0;0;0;0;0;0;-1;", "control mode"},
        {"0;999;0;0;0;0;0;0;0;" + std::string(65536, 'x'), "65535"},
    };
    for (const BadLine& c : cases) {
        // The trace is cut to 40 characters because the longest case would otherwise put more than
        // 65000 characters into a failure report.
        SCOPED_TRACE(c.line.substr(0, 40));
        TTutorialStep step = S(9, 9, {9, 9, 9, 9, 9, 9}, 9);
        std::string why;
        EXPECT_FALSE(ParseTutorialLine(c.line, step, why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

TEST(TutorialScriptReader, AScriptIsTakenWholeOrNotAtAll) {
    std::vector<TTutorialStep> written;
    for (int i = 0; i < 127; ++i)
        written.push_back(S(i % 256, i * 100 - 300, {-i, i, i / 2, -2 * i, 2 * i, i + 1}, i % 4));
    std::vector<TTutorialStep> steps;
    std::string why;
    ASSERT_TRUE(ReadTutorialScript(mkdata::WriteTutorialLines(written), steps, why)) << why;
    ASSERT_EQ(steps.size(), 127u);
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_TRUE(Same(steps[i], written[i])) << i;
    // The vector still holds the 127 steps read above, so finding it empty afterwards proves that
    // a script that is taken replaces the old contents instead of adding to them.
    EXPECT_TRUE(ReadTutorialScript(vcl::TStringList{}, steps, why));  // no steps: the script ends at once
    EXPECT_TRUE(steps.empty());

    // A recognisable step stands in the result before each refused read. Finding it alone and
    // unchanged afterwards shows that a refusal hands over nothing, not even the good lines read
    // before the bad one.
    const std::vector<TTutorialStep> before{S(1, 2, {3, 4, 5, 6, 7, 8}, 9)};
    vcl::TStringList tooLong = mkdata::WriteTutorialLines(written);
    tooLong.Add("0;999;0;0;0;0;0;0;0;");
    vcl::TStringList badSecond{"0;999;0;0;0;0;0;0;0;", "1;WAIT;0;0;0;0;0;0;0;", "2;999;0;0;0;0;0;0;0;"};
    for (const auto& [lines, reason] : {std::pair{tooLong, "128 lines"}, std::pair{badSecond, "line 1: the wait"}}) {
        steps = before;
        EXPECT_FALSE(ReadTutorialScript(lines, steps, why));
        EXPECT_NE(why.find(reason), std::string::npos) << why;
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_TRUE(Same(steps[0], before[0]));
    }
}

// ---- steps ----------------------------------------------------------------------------------

class Tutorial : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        SoundOn = true;
        std::vector<std::string> start;
        // Each entry is two text lines, an empty third and a last number alternating 0 and 1, so
        // message 3 ends in 1. The German copy is taken before the lists are joined and follows
        // the eight English entries, which puts "DE STEP 3" at index 11. Only the first text line
        // gets the prefix.
        for (int i = 0; i < 8; ++i)
            start.push_back("STEP " + std::to_string(i) + ";SECOND LINE;;" + std::to_string(i % 2));
        std::vector<std::string> german = start;
        for (std::string& s : german)
            s.insert(0, "DE ");
        start.insert(start.end(), german.begin(), german.end());
        SetMessages(start, {"WON;;;1", "GEWONNEN;;;1"}, {"LOST;;;0", "VERLOREN;;;0"});
        StoneContactEvent = &contact_;
    }
    void TearDown() override {
        // The global points at a member of this fixture, so it must be cleared before the fixture
        // is destroyed, or later code could reach a dead object.
        StoneContactEvent = nullptr;
        HudTest::TearDown();
    }

    // A running script at its first step, as the level load starts it.
    void Run(const vcl::TStringList& lines) {
        // The script must be in place before its first step is applied, and the step applied
        // before the texts are built, because building shows the step's message and turns an
        // automatic wait into milliseconds. Sounds are cleared last so that tests count only what
        // happens after the start. Keys, tilt and placed stones are left alone; a test that loops
        // over cases resets them itself.
        TutorialScript = lines;
        TutorialActive = TutorialPresent = true;
        TutorialStep = 0;
        StartTutorialAt(0);
        CoachMessageRequest = kBuildMessage;
        TMainGame::UpdateHudTexts(1);
        soundsPlayed.clear();
    }
    // One play frame's tutorial step.
    void Frame(std::uint32_t ms = 16) {
        // The clock moves before the step is judged, so the time passed in already counts in this
        // frame.
        Tick(ms);
        TMainGame::UpdateTutorial();
    }

    TSMEvent contact_;
};

TEST_F(Tutorial, AStepsGoalsAndLimitsCountFromTheTowerWhenItBegins) {
    // With the tower from -1.5 to 2.0 and 6.2 high, the first line's left goal of -2 lies 2 beyond
    // the left edge: -1.5 - 2 = -3.5. Its other targets are 0 and stay exactly 0, with no tower
    // measure added.
    TutorialScript = vcl::TStringList{"3;2000;-2;0;0;0;0;0;1;", "0;0;3;-3;4;-1;1;2;2;"};
    TowerMinX = -1.5f;
    TowerMaxX = 2.0f;
    TowerHeight = 6.2f;
    TMainGame::ApplyTutorialStep(0);
    EXPECT_EQ(TutorialMessageIndex, 3);
    EXPECT_EQ(TutorialWait, 2000);
    EXPECT_EQ(TutorialStepStart, NowTicks);
    EXPECT_FLOAT_EQ(LeftGoal, -3.5f);
    for (float v : {RightGoal, HeightGoal, LeftLimit, RightLimit, HeightLimit})
        EXPECT_EQ(v, 0.0f);
    EXPECT_TRUE(MoveAllowed);
    EXPECT_FALSE(RotateAllowed);

    // Values that are no goal or limit (left above -0.5, right and height below 0.5) stay as
    // they are.
    TMainGame::ApplyTutorialStep(1);
    // The left goal of 3 and the right goal of -3 point the wrong way for their side, so neither
    // gets an edge added. The rest do: height goal 4 + 6.2 = 10.2, left limit -1 - 1.5 = -2.5,
    // right limit 1 + 2.0 = 3.0 and height limit 2 + 6.2 = 8.2.
    EXPECT_FLOAT_EQ(LeftGoal, 3.0f);
    EXPECT_FLOAT_EQ(RightGoal, -3.0f);
    EXPECT_FLOAT_EQ(HeightGoal, 10.2f);
    EXPECT_FLOAT_EQ(LeftLimit, -2.5f);
    EXPECT_FLOAT_EQ(RightLimit, 3.0f);
    EXPECT_FLOAT_EQ(HeightLimit, 8.2f);
    EXPECT_FALSE(MoveAllowed);
    EXPECT_TRUE(RotateAllowed);
    EXPECT_FALSE(TutorialActive);  // applying a step does not start the script
}

TEST_F(Tutorial, TheControlModeAllowsMovingTurningOrBoth) {
    const std::pair<int, std::pair<bool, bool>> modes[] = {{0, {true, true}},  {1, {true, false}}, {2, {false, true}},
                                                           {3, {true, true}},  {7, {true, true}},  {255, {true, true}}};
    for (const auto& [mode, allowed] : modes) {
        TutorialScript = vcl::TStringList{"0;0;0;0;0;0;0;0;" + std::to_string(mode) + ";"};
        // Both flags start as the opposite of what is expected, so a mode that failed to write one
        // of them would be caught. Mode 1 allows moving only, mode 2 turning only, and the other
        // values tried allow both.
        MoveAllowed = !allowed.first;
        RotateAllowed = !allowed.second;
        TMainGame::ApplyTutorialStep(0);
        EXPECT_EQ(MoveAllowed, allowed.first) << mode;
        EXPECT_EQ(RotateAllowed, allowed.second) << mode;
    }
}

// The level load and the round reset start the script on a round without stones: the tower the
// last round left is still measured then, but the new round's goals count from the socket.
TEST_F(Tutorial, TheRoundsFirstStepCountsFromAnEmptySocketAndFromNoStone) {
    TutorialScript = vcl::TStringList{"0;-257;-1;2;4;-3;3;6;0;"};
    TowerMinX = -1.5f, TowerMaxX = 2.0f, TowerHeight = 6.2f;
    // A mark left over from the last round would make the new round's first stones look already
    // counted. The goals below show the same for the tower: measured from its left edge, -1 would
    // give -2.5 instead of -1.0.
    TutorialStoneMark = 9;
    StartTutorialAt(0);
    EXPECT_FLOAT_EQ(LeftGoal, -1.0f);
    EXPECT_FLOAT_EQ(RightGoal, 2.0f);
    EXPECT_FLOAT_EQ(HeightGoal, 4.0f);
    EXPECT_FLOAT_EQ(LeftLimit, -3.0f);
    EXPECT_FLOAT_EQ(RightLimit, 3.0f);
    EXPECT_FLOAT_EQ(HeightLimit, 6.0f);
    EXPECT_EQ(TutorialStoneMark, 0);
    // So its first stone is the one it waits for.
    TutorialActive = true;
    PlacedCount = 0;
    Frame();
    EXPECT_EQ(TutorialStep, 0);
    PlacedCount = 1;
    Frame();
    EXPECT_EQ(TutorialStep, 1);
}

TEST_F(Tutorial, PastTheLastLineTheScriptEndsAndItsLastStepStays) {
    TutorialScript = vcl::TStringList{"1;2000;-2;0;3;0;0;0;1;"};
    TutorialActive = true;
    TMainGame::ApplyTutorialStep(0);
    // The start time is kept and the clock then moved on by 100 ms, so the comparison at the end
    // can tell an untouched start time from one taken again when the script ended.
    const std::uint32_t started = TutorialStepStart;
    Tick(100);
    CoachMessageRequest = kBuildMessage;
    TMainGame::ApplyTutorialStep(1);
    EXPECT_FALSE(TutorialActive);
    EXPECT_EQ(CoachMessageRequest, kScriptEnded);
    EXPECT_FLOAT_EQ(LeftGoal, -2.0f);
    EXPECT_FLOAT_EQ(HeightGoal, 3.0f);
    EXPECT_TRUE(MoveAllowed);
    EXPECT_FALSE(RotateAllowed);
    EXPECT_EQ(TutorialStepStart, started);
    // A line that cannot be read (only a script not checked when its level loaded has one) ends
    // the script the same way.
    TutorialScript = vcl::TStringList{"NOT A STEP"};
    TutorialActive = true;
    testing::internal::CaptureStderr();
    TMainGame::ApplyTutorialStep(0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Tutorial step 0"), std::string::npos);
    EXPECT_FALSE(TutorialActive);
    EXPECT_FLOAT_EQ(LeftGoal, -2.0f);
}

// None has two uses: as an event it means that nothing happens, and as a wait's own event it means
// that nothing in this list satisfies the wait.
enum class Event { None, Time, Tilt, Tab, Space, Touch, Stone };
const char* Name(Event e) {
    switch (e) {
    case Event::None: return "nothing";
    case Event::Time: return "2001 ms";
    case Event::Tilt: return "a tilted stone";
    case Event::Tab: return "TAB";
    case Event::Space: return "SPACE";
    case Event::Touch: return "a touch";
    case Event::Stone: return "a stone placed";
    }
    // The switch has no default, so a compiler can warn when a new event is left without a name.
    // This return serves only values outside the enumeration.
    return "";
}

TEST_F(Tutorial, EachWaitConditionPassesOnItsOwnEventAlone) {
    // Eight waits against seven events make 56 runs, of which only the six matching pairs may
    // advance. The last two waits answer to none of the events.
    const std::pair<std::int32_t, Event> waits[] = {{2000, Event::Time}, {twTilt, Event::Tilt},
                                                    {twTab, Event::Tab}, {twSpace, Event::Space},
                                                    {twTouch, Event::Touch}, {twStone, Event::Stone},
                                                    {-5, Event::None}, {-258, Event::None}};
    const Event events[] = {Event::None, Event::Time, Event::Tilt, Event::Tab, Event::Space, Event::Touch, Event::Stone};
    for (const auto& [wait, own] : waits) {
        for (Event e : events) {
            SCOPED_TRACE("wait " + std::to_string(wait) + ", " + Name(e));
            // Every pair starts the script afresh, and the inputs are set only after that, so
            // nothing carries over from the pair before. The second step waits for none of the
            // events, so the script cannot run on past it.
            Run(vcl::TStringList{"0;" + std::to_string(wait) + ";0;0;0;0;0;0;0;", "1;-5;0;0;0;0;0;0;0;"});
            keys.clear();
            HeldStoneTilted = e == Event::Tilt;
            contact_.Touched = e == Event::Touch;
            PlacedCount = e == Event::Stone ? 1 : 0;
            if (e == Event::Tab)
                keys.insert(DIK_TAB);
            if (e == Event::Space)
                keys.insert(DIK_SPACE);
            Frame(e == Event::Time ? 2001 : 16);
            // The second test is needed for the waits without an event of their own: with no
            // event, own and e are both None and would otherwise count as a match.
            const bool advanced = own == e && e != Event::None;
            EXPECT_EQ(TutorialStep, advanced ? 1 : 0);
            EXPECT_EQ(TutorialMessageIndex, advanced ? 1 : 0);
            EXPECT_EQ(Item(7).Text, advanced ? "STEP 1" : "STEP 0");
            EXPECT_EQ(soundsPlayed, advanced ? std::vector<int>{sndTutorialStep} : std::vector<int>{});
        }
    }
}

TEST_F(Tutorial, ATimedStepPassesOnceMoreThanItsTimeHasGone) {
    Run(vcl::TStringList{"0;2000;0;0;0;0;0;0;0;", "1;-5;0;0;0;0;0;0;0;"});
    Frame(1999);
    Frame(1);
    EXPECT_EQ(TutorialStep, 0);  // 2000 ms: not more than the step's time
    Frame(1);
    EXPECT_EQ(TutorialStep, 1);
}

TEST_F(Tutorial, AnAutomaticStepLastsAsLongAsItsMessage) {
    Run(vcl::TStringList{"0;999;0;0;0;0;0;0;0;", "1;-5;0;0;0;0;0;0;0;"});
    // The time is 80 ms for each character of the whole entry, separators and last number
    // included, plus 400 ms. "STEP 0;SECOND LINE;;0" has 21 characters, so the step waits 80 * 21
    // + 400 = 2080 ms and passes at 2081.
    const std::int32_t wait = 80 * static_cast<std::int32_t>(std::string("STEP 0;SECOND LINE;;0").size()) + 200 * 2;
    EXPECT_EQ(TutorialWait, wait);
    Frame(static_cast<std::uint32_t>(wait));
    EXPECT_EQ(TutorialStep, 0);
    Frame(1);
    EXPECT_EQ(TutorialStep, 1);
}

TEST_F(Tutorial, StonesPlacedBeforeTheAdvanceDoNotCount) {
    // The mark is taken again at each advance. Three stones placed during step 0 make it 3, so
    // step 1 is not satisfied by them and passes only when the count reaches 4.
    Run(vcl::TStringList{"0;-5;0;0;0;0;0;0;0;", "1;-257;0;0;0;0;0;0;0;", "2;-5;0;0;0;0;0;0;0;"});
    PlacedCount = 3;
    Frame();
    EXPECT_EQ(TutorialStep, 0);  // keys only
    keys.insert(DIK_RETURN);
    Frame();
    keys.clear();
    Frame();
    ASSERT_EQ(TutorialStep, 1);
    EXPECT_EQ(TutorialStoneMark, 3);
    Frame();
    EXPECT_EQ(TutorialStep, 1);
    PlacedCount = 4;
    Frame();
    EXPECT_EQ(TutorialStep, 2);
}

TEST_F(Tutorial, HoldingReturnKeepsTheStepAndReleasingItMovesOn) {
    Run(vcl::TStringList{"0;2000;0;0;0;0;0;0;0;", "1;0;0;0;0;0;0;0;0;"});
    keys.insert(DIK_RETURN);
    // 312 frames of 16 ms make 4992 ms, well past the step's 2000. The step holds because every
    // frame with RETURN down sets its start time to the current time, which is checked after the
    // loop.
    for (int frame = 0; frame < 5000 / 16; ++frame) {
        Frame();
        ASSERT_EQ(TutorialStep, 0) << frame;
    }
    EXPECT_EQ(TutorialStepStart, NowTicks);
    keys.clear();
    Frame(1);  // 1 ms after the last frame with RETURN down: not yet
    EXPECT_EQ(TutorialStep, 0);
    // Two milliseconds have now gone since RETURN was last seen down, and the step passes. That is
    // why a single 16 ms frame after the release is enough to move on in the other tests.
    Frame(1);
    EXPECT_EQ(TutorialStep, 1);
    // The step's own condition is given up once RETURN was pressed: a tilt does not move on,
    // RETURN does.
    HeldStoneTilted = false;
    keys.insert(DIK_RETURN);
    Frame();
    keys.clear();
    Frame();
    EXPECT_FALSE(TutorialActive);  // past the last line
}

struct BackCase {
    const char* name;
    int step;
    const char* previousLine;  // the line of the step before `step`
    // The step expected after the key press; it equals the starting step where there is nothing to
    // go back to.
    int shown;
};

TEST_F(Tutorial, BackspaceShowsTheStepBeforeOrTheOneBeforeThat) {
    // From step 2 on, the key goes back one step, or two if the line before begins with the
    // character 0 after any blanks. The character decides, not the number: "01" is message 1 and
    // still goes from step 3 to step 1. Steps 0 and 1 stay where they are.
    const BackCase cases[] = {
        {"step 3, the line before begins with 1", 3, "1;-5;0;0;0;0;0;0;0;", 2},
        {"step 3, the line before begins with 0", 3, "01;-5;0;0;0;0;0;0;0;", 1},
        {"step 3, a blank before the 0", 3, "  01;-5;0;0;0;0;0;0;0;", 1},
        {"step 3, the line before begins with 5", 3, "5;-5;0;0;0;0;0;0;0;", 2},
        {"step 2, the line before begins with 0", 2, "0;-5;0;0;0;0;0;0;0;", 0},
        {"step 2, the line before begins with 1", 2, "1;-5;0;0;0;0;0;0;0;", 1},
        {"step 1", 1, "0;-5;0;0;0;0;0;0;0;", 1},
        {"step 0", 0, "0;-5;0;0;0;0;0;0;0;", 0},
    };
    for (const BackCase& c : cases) {
        SCOPED_TRACE(c.name);
        vcl::TStringList lines;
        for (int i = 0; i < 5; ++i)
            lines.Add(std::to_string(i) + ";-5;0;0;0;0;0;0;0;");
        if (c.step >= 1)
            lines[c.step - 1] = c.previousLine;
        Run(lines);
        // Run always starts at step 0, so the script is moved to the case's step by hand. The
        // index and the applied step must be set together, or the message and wait would belong to
        // another line.
        TutorialStep = static_cast<std::uint8_t>(c.step);
        TMainGame::ApplyTutorialStep(TutorialStep);
        keys.clear();
        Frame();  // BACKSPACE up before it goes down
        keys = {DIK_BACK};
        // If the key acted on every frame, ten frames would carry step 3 further back than the one
        // move expected.
        for (int frame = 0; frame < 10; ++frame)
            Frame();  // held down: it acts once
        EXPECT_EQ(TutorialStep, c.shown);
        // The expected message is the first field of the line shown, since the replaced line may
        // carry another number than its position: the case with "5" shows step 2 with message 5.
        const int message = vcl::StrToInt(vcl::Trim(lines[c.shown]).substr(0, vcl::Trim(lines[c.shown]).find(';')));
        EXPECT_EQ(TutorialMessageIndex, message);
        EXPECT_EQ(soundsPlayed.size(), c.shown == c.step ? 0u : 1u);
    }
    // Released and pressed again: once more.
    keys.clear();
    Frame();
    vcl::TStringList lines;
    // Numbering from 1 keeps any line from beginning with 0, so each press goes back exactly one
    // step: 4 to 3 to 2.
    for (int i = 0; i < 5; ++i)
        lines.Add(std::to_string(i + 1) + ";-5;0;0;0;0;0;0;0;");
    Run(lines);
    TutorialStep = 4;
    TMainGame::ApplyTutorialStep(4);
    for (int press = 0; press < 2; ++press) {
        keys = {DIK_BACK};
        Frame();
        keys.clear();
        Frame();
    }
    EXPECT_EQ(TutorialStep, 2);
}

TEST_F(Tutorial, TheEndOfTheScriptSoundsItsStepAndTakesTheKeyHelpAway) {
    Run(vcl::TStringList{"0;-5;0;0;0;0;0;0;0;", "1;-5;0;0;0;0;0;0;0;", "2;-5;-2;0;3;0;0;0;1;"});
    EXPECT_EQ(ItemCount, 12);
    for (int press = 0; press < 3; ++press) {
        // RETURN only arms the advance while it is down; the frame after the release carries it
        // out. Each pass therefore needs both frames to move one step.
        keys = {DIK_RETURN};
        Frame();
        keys.clear();
        Frame();
    }
    EXPECT_FALSE(TutorialActive);
    EXPECT_EQ(CoachMessageRequest, kScriptEnded);
    // The index has moved one past the last line, number 2, while the goals, controls and message
    // below are still those of that line.
    EXPECT_EQ(TutorialStep, 3);
    EXPECT_EQ(soundsPlayed, (std::vector<int>{sndTutorialStep, sndTutorialStep, sndTutorialStep}));
    EXPECT_EQ(Item(7).Text, "STEP 2");  // the last message stays
    EXPECT_FLOAT_EQ(LeftGoal, -2.0f);
    EXPECT_FLOAT_EQ(HeightGoal, 3.0f);
    EXPECT_TRUE(MoveAllowed);
    EXPECT_FALSE(RotateAllowed);
    // While the script ran there were 12 items; the three that go are the key help.
    EXPECT_EQ(ItemCount, 9);
    // The heads-up update builds no further message until the judging asks for one.
    TMainGame::UpdateHudTexts(0);
    EXPECT_EQ(Item(7).Text, "STEP 2");
}

TEST_F(Tutorial, AMessageOfOneBlankSoundsNoStep) {
    LevelMessages[1] = " ;;;0";  // start message 1
    Run(vcl::TStringList{"0;-5;0;0;0;0;0;0;0;", "1;-5;0;0;0;0;0;0;0;"});
    for (int press = 0; press < 2; ++press) {
        keys = {DIK_RETURN};
        Frame();
        keys.clear();
        Frame();
    }
    EXPECT_FALSE(TutorialActive);
    EXPECT_TRUE(soundsPlayed.empty());  // neither to step 1 nor, with its blank, at the end
    // The second half uses message 2, which has text, so the silence here comes from the sound
    // setting and not from a blank message.
    SoundOn = false;
    Run(vcl::TStringList{"0;-5;0;0;0;0;0;0;0;", "2;-5;0;0;0;0;0;0;0;"});
    keys = {DIK_RETURN};
    Frame();
    keys.clear();
    Frame();
    EXPECT_EQ(TutorialStep, 1);
    EXPECT_TRUE(soundsPlayed.empty());
}

TEST_F(Tutorial, AStepsMessageKeepsTheStartMessagesColourAndPlace) {
    Language = lgGerman;
    // The five colours all differ, so a step's message drawn in another kind of message's colour
    // would be noticed.
    MessageColors = {0, 0x111111, 0x22FF22, 0x333333, 0x444444};
    Run(vcl::TStringList{"0;-5;0;0;0;0;0;0;0;", "3;-5;0;0;0;0;0;0;0;"});
    EXPECT_EQ(Item(7).Text, "DE STEP 0");
    EXPECT_EQ(Item(7).FixedColor, 0x22FF22);
    keys = {DIK_RETURN};
    Frame();
    keys.clear();
    Frame();
    EXPECT_EQ(Item(7).Text, "DE STEP 3");
    EXPECT_EQ(Item(8).Text, "SECOND LINE");
    for (int i : {7, 8})
        EXPECT_EQ(Item(i).FixedColor, 0x22FF22) << i;
    // Two lines of pose 1 between the layout's rows.
    EXPECT_EQ(Item(7).Y, 107);
    EXPECT_EQ(Item(8).Y, 122);
    EXPECT_EQ(Item(7).OffsetX, -36);
    // The text's middle must lie 36 pixels left of the screen's middle, matching the offset above.
    // The tolerance of one pixel allows for rounding, as an odd width has its middle between two
    // pixels.
    EXPECT_NEAR(Item(7).X + Item(7).Width / 2.0, kScreenWidth / 2.0 - 36, 1.0);
}

TEST_F(Tutorial, NothingStepsWhileAStoneHasFailedOrTheRoundIsSolved) {
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "failed" : "solved");
        Run(vcl::TStringList{"0;100;0;0;0;0;0;0;0;", "1;-5;0;0;0;0;0;0;0;", "2;-5;0;0;0;0;0;0;0;",
                             "3;-5;0;0;0;0;0;0;0;"});
        // Step 2 of 4 has lines on both sides, so a move in either direction would show.
        TutorialStep = 2;
        TMainGame::ApplyTutorialStep(2);
        FailedStone = which == 0 ? 1 : 0;
        RoundSolved = which == 1;
        // Everything that could move the script is offered at once, for 20 frames of 200 ms.
        keys = {DIK_RETURN, DIK_BACK, DIK_SPACE, DIK_TAB};
        HeldStoneTilted = true;
        PlacedCount = 5;
        for (int frame = 0; frame < 20; ++frame)
            Frame(200);
        EXPECT_EQ(TutorialStep, 2);
        // RETURN would have replaced the step's own wait, and BACKSPACE would have been noted as
        // down. Both values are unchanged, so the keys were not acted on at all.
        EXPECT_EQ(TutorialWait, -5);
        EXPECT_FALSE(BackspaceWasDown);
        EXPECT_TRUE(soundsPlayed.empty());
        FailedStone = 0;
        RoundSolved = false;
    }
}

// ---- the level load --------------------------------------------------------------------------

class TutorialLoad : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        // The level load starts a script through this service, so it is set to the same function
        // the tests above call directly. Level -2 and level 1 are written alike, and only a test
        // adds a script file, which leaves level 1 as the case without one.
        MainGameServices.ApplyTutorialStep = StartTutorialAt;
        CurrentLevel = -2;
        mkdata::LevelSpec spec;
        spec.startMessages = {"A;;;0", "B;;;0"};
        gametest::WriteLevel(dir, -2, spec);
        gametest::WriteLevel(dir, 1, spec);
    }
};

TEST_F(TutorialLoad, AScriptBesideTheLevelStartsAtItsFirstStep) {
    gametest::WriteList(dir, "LEVELS\\SET\\-2.TUT", gametest::kTestKey,
                        vcl::TStringList{"0;999;0;0;3;0;0;0;2;", "1;-257;0;0;0;0;0;0;0;"});
    ASSERT_TRUE(TMainGame::LoadLevel(1));
    EXPECT_TRUE(TutorialActive);
    EXPECT_TRUE(TutorialPresent);
    EXPECT_EQ(TutorialScript.Count(), 2);
    // The load only applies the step. An automatic wait keeps its marker until the message is
    // built, because its length depends on the text.
    EXPECT_EQ(TutorialWait, twAutomatic);
    EXPECT_FLOAT_EQ(HeightGoal, 3.0f);
    EXPECT_FALSE(MoveAllowed);
    // A level without a script runs none.
    CurrentLevel = 1;
    ASSERT_TRUE(TMainGame::LoadLevel(1));
    EXPECT_FALSE(TutorialActive);
    EXPECT_FALSE(TutorialPresent);
    TMainGame::UpdateHudTexts(1);
    EXPECT_EQ(ItemCount, 9);
}

TEST_F(TutorialLoad, ADamagedScriptIsRefusedWithTheFileAndLineNamed) {
    // One line is short of a field, one script has an empty line in the middle, which counts as a
    // line with no fields and is not skipped, and one has a control mode above 255.
    const vcl::TStringList damaged[] = {
        {"0;999;0;0;0;0;0;0;0;", "1;999;0;0;0;0;0;0;"},
        {"0;999;0;0;0;0;0;0;0;", "", "1;999;0;0;0;0;0;0;0;"},
        {"0;999;0;0;0;0;0;0;300;"},
    };
    for (const vcl::TStringList& lines : damaged) {
        SCOPED_TRACE(lines.Text());
        gametest::WriteList(dir, "LEVELS\\SET\\-2.TUT", gametest::kTestKey, lines);
        // Both flags are set beforehand so that a refusal has to clear them. Otherwise the script
        // of an earlier level could seem to be still running.
        TutorialActive = TutorialPresent = true;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(TMainGame::LoadLevel(1));  // the level itself is fine
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("LEVELS\\SET\\-2.TUT"), std::string::npos) << err;
        EXPECT_NE(err.find("damaged (line "), std::string::npos) << err;
        EXPECT_FALSE(TutorialActive);
        EXPECT_FALSE(TutorialPresent);
    }
}

} // namespace
