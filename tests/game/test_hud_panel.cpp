// The message panel: its layout file read (and refused when damaged), and its fade and drawing
// in the frame: which panel rectangle, where, how opaque, and the coach figure in its pose.
#include "HudFixture.h"

#include "HudFiles.h"

#include <cmath>

using namespace hudtest;

namespace {

// Adds nothing to HudTest. The tests set globals such as PanelLayout, PanelFade and MessageUntil,
// call the loading or drawing code of TMainGame, and read the quads back from recorder.
class MessagePanel : public HudTest {};

// Two layouts count as equal when they are written as the same lines, so the comparison covers
// exactly the fields the writer puts out and needs no field list of its own.
bool SameLayout(const TPanelLayout& a, const TPanelLayout& b) {
    return mkdata::WritePanelLayoutLines(a) == mkdata::WritePanelLayoutLines(b);
}

// The changed fields sit at the limits of their ranges: the panel position goes up to 65535, the
// line offsets and rows run from -32768 to 32767.
TEST_F(MessagePanel, TheLayoutFileReadsBackWhatItsWriterWrote) {
    TPanelLayout l = KnownPanelLayout();
    l.PanelX = 65535;
    l.LineOffsetX[1][2] = -32768;
    l.LineY[0] = 32767;
    const vcl::TStringList lines = mkdata::WritePanelLayoutLines(l);
    ASSERT_EQ(lines.Count(), 45);
    EXPECT_EQ(lines[1], "65535");
    EXPECT_EQ(lines[26], "-32768");
    EXPECT_EQ(lines[44], "73");
    TPanelLayout read;
    std::string why;
    ASSERT_TRUE(ReadPanelLayout(lines, read, why)) << why;
    EXPECT_TRUE(SameLayout(read, l));
    // Checked on the record itself, because SameLayout cannot see a field that the writer leaves
    // out.
    EXPECT_EQ(read.FigureRects[1].Bottom, 208);
    EXPECT_EQ(read.PanelRects[3].Top, 336);
}

struct DamageCase {
    const char* name;
    int line;           // -1: the file is cut to 44 lines
    const char* value;
    bool accepted;
};

TEST_F(MessagePanel, ADamagedLayoutFileIsRefusedAndTheLayoutKept) {
    const DamageCase cases[] = {
        {"44 lines", -1, "", false},
        {"panel x not a number", 1, "LEFT", false},
        {"panel y empty", 2, "", false},
        {"panel x past 16 bits", 1, "65536", false},
        {"a rectangle below 0", 7, "-1", false},
        {"a line offset past 16 bits", 21, "32768", false},
        {"a line offset below 16 bits", 26, "-32769", false},
        {"a line row below 16 bits", 30, "-40000", false},
        {"a figure rectangle not a number", 39, "1.5", false},
        {"the last figure row empty", 44, "", false},
        {"a line offset at its lowest", 24, "-32768", true},
        {"a blank around a number", 42, " 17 ", true},
        // The free lines are not read.
        {"free line 0", 0, "ANYTHING", true},
        {"free line 3", 3, "x", true},
        {"free line 20", 20, "-", true},
        {"free line 27", 27, "?", true},
        {"free line 31", 31, "", true},
        {"free line 40", 40, "1e9", true},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        vcl::TStringList lines = mkdata::WritePanelLayoutLines(KnownPanelLayout());
        if (c.line < 0)
            lines.Lines().pop_back();
        else
            lines[c.line] = c.value;
        // The record starts with the demo layout while the lines hold the known one. The reader
        // must change nothing unless the whole file is good, so a field stored before the damaged
        // line was reached would show here.
        TPanelLayout read = mkdata::DemoPanelLayout();
        std::string why;
        EXPECT_EQ(ReadPanelLayout(lines, read, why), c.accepted) << why;
        if (c.accepted) {
            EXPECT_EQ(read.PanelX, 180);
        } else {
            EXPECT_TRUE(SameLayout(read, mkdata::DemoPanelLayout()));
            EXPECT_NE(why.find(c.line < 0 ? "44 lines" : "line " + std::to_string(c.line)), std::string::npos) << why;
        }
    }
}

TEST_F(MessagePanel, LoadingTheLayoutFileTakesAGoodOneAndKeepsTheOldForAnyOther) {
    const TPanelLayout demo = mkdata::DemoPanelLayout();
    gametest::WriteList(dir, "TEXTURES\\PRAX.CFG", gametest::kTestKey, mkdata::WritePanelLayoutLines(demo));
    vcl::TStringList damaged = mkdata::WritePanelLayoutLines(demo);
    damaged[5] = "TOP";
    gametest::WriteList(dir, "TEXTURES\\WOOD\\PRAX.CFG", gametest::kTestKey, damaged);

    PanelLayout = KnownPanelLayout();
    TMainGame::LoadPanelLayout("TEXTURES\\PRAX.CFG");
    EXPECT_TRUE(SameLayout(PanelLayout, demo));

    // The WOOD file is the damaged one and the STONE file was never written. Both must end the
    // same way: the old layout is kept and the file is named on stderr.
    for (const char* file : {"TEXTURES\\WOOD\\PRAX.CFG", "TEXTURES\\STONE\\PRAX.CFG"}) {
        SCOPED_TRACE(file);
        // Set back to the known layout, because the good load above left the demo layout, which is
        // also what the damaged file holds apart from its one bad line.
        PanelLayout = KnownPanelLayout();
        testing::internal::CaptureStderr();
        TMainGame::LoadPanelLayout(file);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(SameLayout(PanelLayout, KnownPanelLayout()));
        EXPECT_NE(err.find(file), std::string::npos) << err;
    }
}

struct FadeCase {
    const char* name;
    bool tutorial, intro;
    bool messageDue;  // NowTicks before MessageUntil
    int lineCount;
    int placed;
    std::uint8_t failed;
    bool solved;
    float fadeBefore;
    float dt;
    // The fade runs from 0 to 255 at 700 a second. In 0.1 s that is 70: 100 falls to 30, 250 stops
    // at 255 and 50 stops at 0.
    float fadeAfter;
    int rect;         // drawn panel rectangle, -1 nothing drawn
    bool emptied;     // slots 7..9 emptied
};

TEST_F(MessagePanel, ThePanelFadesInWhileAMessageIsDueAndOutOtherwise) {
    // A solved or failed round brings the panel in without a due message, and solved wins over
    // failed: rectangle 1 for solved, 2 for failed, 0 otherwise. A tutorial adds a second step up,
    // 0 + 70 + 70 = 140. At full, the step up is capped before the step down is taken: 255 + 70 is
    // cut to 255, then 255 - 70 = 185.
    const FadeCase cases[] = {
        {"a start message before the first stone", false, false, true, 2, 0, 0, false, 0, 0.1f, 70, 0, false},
        {"at most opaque", false, false, true, 2, 0, 0, false, 250, 0.1f, 255, 0, false},
        {"a stone placed", false, false, true, 2, 1, 0, false, 100, 0.1f, 30, 0, false},
        {"the start message's time is up", false, false, false, 2, 0, 0, false, 100, 0.1f, 30, 0, false},
        {"faded out", false, false, false, 2, 1, 0, false, 50, 0.1f, 0, -1, true},
        {"a failed round", false, false, false, 2, 3, 2, false, 0, 0.1f, 70, 2, false},
        {"a solved round", false, false, false, 2, 3, 0, true, 200, 0.1f, 255, 1, false},
        {"solved and failed", false, false, false, 2, 3, 1, true, 200, 0.1f, 255, 1, false},
        // A tutorial keeps the panel up: once the start message's time is up the two steps cancel.
        {"a tutorial at its start", true, false, true, 2, 0, 0, false, 0, 0.1f, 140, 0, false},
        {"a tutorial later on", true, false, false, 2, 2, 0, false, 100, 0.1f, 100, 0, false},
        {"a tutorial at full", true, false, false, 2, 2, 0, false, 255, 0.1f, 185, 0, false},
        // During the intro flight the start message stays due, or not at all without lines.
        {"the intro with a message", false, true, false, 2, 0, 0, false, 0, 0.1f, 70, 0, false},
        {"the intro with no message", false, true, true, 0, 0, 0, false, 20, 0.1f, 0, -1, true},
        {"a hair above nothing", false, false, false, 2, 1, 0, false, 0.0001f, 0.0f, 0.0001f, -1, false},
        {"just visible", false, false, true, 2, 0, 0, false, 0.0001f, 0.000001f, 0.0008f, 0, false},
    };
    for (const FadeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetHudGlobals();
        PanelLayout = KnownPanelLayout();
        TutorialActive = c.tutorial;
        CameraIntro = c.intro;
        MessageUntil = c.messageDue ? NowTicks + 1000 : NowTicks - 1;
        CoachMessage.LineCount = static_cast<std::uint8_t>(c.lineCount);
        PlacedCount = c.placed;
        FailedStone = c.failed;
        RoundSolved = c.solved;
        PanelFade = c.fadeBefore;
        frameTime = c.dt;
        // Filled beforehand so that emptying can be seen. It happens when the fade reaches 0, not
        // whenever nothing is drawn: at 0.0001 the panel is not drawn, yet the texts stay.
        for (int i = 7; i <= 9; ++i)
            Item(i).Text = "LINE";
        recorder.Clear();
        TMainGame::DrawMessagePanel();
        // The tolerance is wider than the two smallest fades, 0.0001 and 0.0008; those rows are
        // told apart by whether quads are drawn.
        EXPECT_NEAR(PanelFade, c.fadeAfter, 1e-3);
        EXPECT_EQ(Item(7).Text.empty(), c.emptied);
        EXPECT_EQ(Item(9).Text.empty(), c.emptied);
        const std::vector<RecordedQuad> quads = recorder.Quads();
        if (c.rect < 0) {
            EXPECT_TRUE(quads.empty());
            continue;
        }
        ASSERT_EQ(quads.size(), 2u);  // the panel and the figure
        const TPanelRect& r = PanelLayout.PanelRects[static_cast<std::size_t>(c.rect)];
        EXPECT_EQ(quads[0].source.left, r.Left);
        EXPECT_EQ(quads[0].source.top, r.Top);
        EXPECT_EQ(quads[0].source.right, r.Right);
        EXPECT_EQ(quads[0].source.bottom, r.Bottom);
        // The rounded fade becomes the alpha byte over white: 70 gives 0x46FFFFFF. At 0.0008 the
        // alpha rounds to 0, but both quads are still drawn.
        EXPECT_EQ(quads[0].colour, static_cast<D3DCOLOR>(std::nearbyint(c.fadeAfter)) << 24 | 0xFFFFFFu);
        EXPECT_EQ(quads[1].colour, quads[0].colour);
    }
}

struct PlaceCase {
    float scale;
    int pose;
    std::array<float, 4> panel;   // x, y, w, h
    std::array<float, 4> figure;
};

TEST_F(MessagePanel, PanelAndFigureStandWhereTheLayoutSaysScaledToTheScreen) {
    // Positions are rounded to whole pixels, sizes are not: the figure's x of 188 x 1.28 = 240.64
    // becomes 241, while the panel's width of 440 x 1.28 stays 563.2.
    const PlaceCase cases[] = {
        {1.0f, 0, {180, 64, 440, 110}, {188, 71, 64, 96}},
        {1.0f, 1, {180, 64, 440, 110}, {548, 73, 64, 96}},
        // 1024 x 768: 180 x 1.28 = 230.4, 64 x 1.28 = 81.92, 548 x 1.28 = 701.44, 73 x 1.28 = 93.44
        {1.28f, 0, {230, 82, 563.2f, 140.8f}, {241, 91, 81.92f, 122.88f}},
        {1.28f, 1, {230, 82, 563.2f, 140.8f}, {701, 93, 81.92f, 122.88f}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + " pose " + std::to_string(c.pose));
        ScaleX = ScaleY = c.scale;
        CoachMessage.Pose = static_cast<std::uint8_t>(c.pose);
        MessageUntil = NowTicks + 1000;
        PanelFade = 255.0f;
        recorder.Clear();
        TMainGame::DrawMessagePanel();
        const std::vector<RecordedQuad> q = recorder.Quads();
        ASSERT_EQ(q.size(), 2u);
        for (int k = 0; k < 2; ++k) {
            const std::array<float, 4>& want = k == 0 ? c.panel : c.figure;
            EXPECT_NEAR(q[static_cast<std::size_t>(k)].x, want[0], 0.01f) << k;
            EXPECT_NEAR(q[static_cast<std::size_t>(k)].y, want[1], 0.01f) << k;
            EXPECT_NEAR(q[static_cast<std::size_t>(k)].w, want[2], 0.01f) << k;
            EXPECT_NEAR(q[static_cast<std::size_t>(k)].h, want[3], 0.01f) << k;
        }
        const TPanelRect& f = PanelLayout.FigureRects[static_cast<std::size_t>(c.pose)];
        EXPECT_EQ(q[1].source.left, f.Left);
        EXPECT_EQ(q[1].source.top, f.Top);
    }
}

TEST_F(MessagePanel, ATutorialMessageOfOneBlankShowsThePanelWithoutTheCoach) {
    PanelFade = 200.0f;
    MessageUntil = NowTicks + 1000;
    for (bool tutorial : {true, false}) {
        SCOPED_TRACE(tutorial);
        TutorialActive = tutorial;
        for (const char* first : {" ", "  ", "A"}) {
            Item(7).Text = first;
            recorder.Clear();
            TMainGame::DrawMessagePanel();
            // The coach is left out when two things come together: a tutorial is running and the
            // first line is exactly one blank. Two blanks, or one blank outside a tutorial, still
            // bring the figure.
            const bool coach = !(tutorial && std::string(first) == " ");
            EXPECT_EQ(recorder.Quads().size(), coach ? 2u : 1u) << "\"" << first << "\"";
        }
    }
}

TEST_F(MessagePanel, APanelWithoutItsPictureDrawsNothing) {
    PanelTexture.ReleaseTexture();
    PanelFade = 200.0f;
    MessageUntil = NowTicks + 1000;
    recorder.Clear();
    TMainGame::DrawMessagePanel();
    EXPECT_TRUE(recorder.Quads().empty());
    // The step of 11.2 is 700 a second for a frame of 0.016 s, so a missing picture stops the
    // drawing but not the fade.
    EXPECT_FLOAT_EQ(PanelFade, 211.2f);  // the fade goes on
}

} // namespace
