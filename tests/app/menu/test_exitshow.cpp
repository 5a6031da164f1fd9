// The exit sequence on a clock of the test's own: which picture comes when, with which
// transition and sound, how long each stays, what cuts one short, and the end of the program.
#include "LoadingFixture.h"

#include "dinput/dinput.h"

namespace {

struct Shown {
    std::uint32_t tick;
    std::string picture;
    std::uint8_t effect;
    std::uint32_t duration;
    std::vector<PlayedSound> sounds;
    bool operator==(const Shown& o) const {
        return tick == o.tick && picture == o.picture && effect == o.effect && duration == o.duration &&
               sounds == o.sounds;
    }
};

std::ostream& operator<<(std::ostream& os, const Shown& s) {
    os << "{" << s.tick << " " << s.picture << " effect " << int(s.effect) << " " << s.duration << " ms, sounds";
    for (const auto& p : s.sounds)
        os << " " << p;
    return os << "}";
}

class ExitShowTest : public LoadingTest {
protected:
    void SetUp() override {
        LoadingTest::SetUp();
        WritePicture("GRAPHICS\\DEFAULT.K7G", 8, 8);
        for (int n = 1; n <= 3; ++n)
            WritePicture("GRAPHICS\\SPLASH" + std::to_string(n) + ".K7G", 16 * n, 16);
        // German versions of pictures 3 and 1 only.
        WritePicture("GRAPHICS\\SPLASH3-1.K7G", 40, 16);
        WritePicture("GRAPHICS\\SPLASH1-1.K7G", 60, 16);
        CursorTexture = &cursorPicture;
        GameState = gsExitShow;
        SlideSeconds = 3;
        LastSlideSeconds = 4;
        NowTicks = 1000;
        SlideDeadline = NowTicks;  // the first picture comes at once
    }

    // Frames every `step` ms from now until the program is to end or `until` has passed; the
    // pictures started on the way.
    std::vector<Shown> Run(std::uint32_t until, std::uint32_t step = 100) {
        std::vector<Shown> shown;
        for (; NowTicks <= until && !ExitRequested; NowTicks += step) {
            const std::uint8_t left = ExitPicturesLeft;
            sounds.clear();
            menu.ExitShowFrame();
            if (ExitPicturesLeft != left)
                shown.push_back({NowTicks, BackgroundFileName, EffectType, EffectDuration, sounds});
            if (ExitRequested)
                endTick = NowTicks;
        }
        return shown;
    }
    std::uint32_t endTick = 0;

public:
    void Hold(std::set<int> keys) { nextKeys = std::move(keys); }
};

TEST_F(ExitShowTest, ThreePicturesInGerman) {
    Language = lgGerman;
    ExitPicturesLeft = 3;
    // Picture 3 comes as the old picture turning away about the bottom-left corner.
    Run(1500);
    EXPECT_EQ(lastTurn.picture, &background);
    EXPECT_EQ(lastTurn.cx, 0);
    EXPECT_EQ(lastTurn.cy, 600);
    NowTicks = SlideDeadline = 1000;
    ExitPicturesLeft = 3;
    EffectType = 0;
    BackgroundFileName.clear();
    const std::vector<Shown> expected = {
        {1000, "SPLASH3-1.K7G", 2, 1500, {{0x4080, 5}}},
        {4000, "SPLASH2.K7G", 1, 1500, {{0x4080, 3}}},
        {7000, "SPLASH1-1.K7G", 3, 500, {{0x4080, 3}}},
    };
    EXPECT_EQ(Run(20000), expected);
    EXPECT_TRUE(ExitRequested);
    EXPECT_EQ(endTick, 11000u) << "the last picture stays its own time";
    EXPECT_EQ(background.Width, 60) << "the last picture is on screen";
}

TEST_F(ExitShowTest, PictureCountsAndTheSwitchToStay) {
    const struct {
        const char* what;
        std::uint8_t count;
        bool stay, sound;
        std::vector<Shown> shown;
        std::uint32_t end;   // 0: still on screen at 30 s
    } rows[] = {
        {"no pictures: the program ends at once", 0, false, true, {}, 1000},
        {"one picture comes with the short cross-fade", 1, false, true, {{1000, "SPLASH1.K7G", 3, 500, {{0x4080, 3}}}},
         5000},
        {"three pictures in English", 3, false, true,
         {{1000, "SPLASH3.K7G", 2, 1500, {{0x4080, 5}}}, {4000, "SPLASH2.K7G", 1, 1500, {{0x4080, 3}}},
          {7000, "SPLASH1.K7G", 3, 500, {{0x4080, 3}}}},
         11000},
        {"without sound", 1, false, false, {{1000, "SPLASH1.K7G", 3, 500, {}}}, 5000},
        {"the last picture stays", 1, true, true, {{1000, "SPLASH1.K7G", 3, 500, {{0x4080, 3}}}}, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        ExitRequested = false;
        endTick = 0;
        NowTicks = SlideDeadline = 1000;
        EffectType = 0;
        BackgroundFileName.clear();
        SlideSeconds = 3;
        ExitPicturesLeft = r.count;
        StayOnLastPicture = r.stay;
        SoundOn = r.sound;
        TakeEvents();
        EXPECT_EQ(Run(30000), r.shown);
        EXPECT_EQ(ExitRequested, r.end != 0);
        EXPECT_EQ(endTick, r.end);
        const auto events = TakeEvents();
        const auto sleeps = std::count(events.begin(), events.end(), "sleep 500");
        if (r.stay) {
            // From 5 s on every frame waits half a second in place of the busy menu.
            EXPECT_EQ(sleeps, (30000 - 5000) / 100 + 1);
        } else {
            EXPECT_EQ(sleeps, 0);
        }
    }
}

// The last picture that stays can still be left: a click, Escape, Space or the close button.
TEST_F(ExitShowTest, TheLastPictureThatStaysCanBeLeft) {
    const struct {
        const char* what;
        std::function<void(ExitShowTest&)> act;
    } ways[] = {
        {"a click", [](ExitShowTest&) { MouseState.LeftClicked = true; }},
        {"a right click", [](ExitShowTest&) { MouseState.RightClicked = true; }},
        {"Escape", [](ExitShowTest& t) { t.Hold({DIK_ESCAPE}); }},
        {"Space", [](ExitShowTest& t) { t.Hold({DIK_SPACE}); }},
        {"the window's close button", [](ExitShowTest&) {
             bool canClose = true;
             GameCloseRequest(canClose);
             EXPECT_FALSE(canClose);
         }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.what);
        ExitRequested = false;
        NowTicks = SlideDeadline = 1000;
        EffectType = 0;
        BackgroundFileName.clear();
        nextKeys.clear();
        ExitPicturesLeft = 1;
        StayOnLastPicture = true;
        Run(8000);
        EXPECT_FALSE(ExitRequested);
        w.act(*this);
        menu.ExitShowFrame();
        EXPECT_TRUE(ExitRequested);
        MouseState = TMouseState{};
    }
}

// After the window's close button the first picture comes at once and without its sound.
TEST_F(ExitShowTest, StartedByTheCloseButton) {
    ExitPicturesLeft = 3;
    CloseRequested = true;
    const auto shown = Run(4100);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], (Shown{1000, "SPLASH3.K7G", 0, 0, {}}));
    EXPECT_EQ(background.Width, 48) << "picture 3 at once";
    EXPECT_EQ(shown[1], (Shown{4000, "SPLASH2.K7G", 1, 1500, {{0x4080, 3}}}));
}

// A further close request while a picture stands brings the next one at once.
TEST_F(ExitShowTest, ACloseRequestCutsThePictureShort) {
    ExitPicturesLeft = 3;
    Run(2600);  // picture 3 has come in
    bool canClose = true;
    GameCloseRequest(canClose);
    EXPECT_FALSE(ExitRequested);
    const auto shown = Run(2700);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].picture, "SPLASH2.K7G");
    EXPECT_EQ(shown[0].tick, 2700u);
}

TEST_F(ExitShowTest, ClicksAndHeldKeysCutPicturesShort) {
    ExitPicturesLeft = 3;
    Run(1000);  // picture 3 starts turning in
    // A click while it comes in does not count, and is gone afterwards.
    MouseState.LeftClicked = true;
    Run(1100);
    EXPECT_FALSE(MouseState.LeftClicked);
    Run(2600);
    EXPECT_EQ(EffectType, 0);
    EXPECT_EQ(ExitPicturesLeft, 2);

    // A click while it stands: the next picture at once.
    MouseState.MiddleClicked = true;
    auto shown = Run(2700);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].picture, "SPLASH2.K7G");
    EXPECT_EQ(shown[0].tick, 2700u);

    // Escape pressed while picture 2 comes in, then held: picture 1 comes as soon as picture
    // 2's transition has ended, not in the frame Escape went down.
    nextKeys = {DIK_ESCAPE};
    shown = Run(4100);
    EXPECT_EQ(ExitPicturesLeft, 1) << shown.size();
    shown = Run(4400);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].picture, "SPLASH1.K7G");
    EXPECT_EQ(shown[0].tick, 4400u) << "the smear wipe ended at 4300";
    // Still held: the last picture ends as soon as it has faded in (500 ms from 4500).
    Run(6000);
    EXPECT_TRUE(ExitRequested);
    EXPECT_EQ(endTick, 5100u);
}

// The millisecond tick wraps after about 49 days; a picture that comes just before keeps its
// time across the wrap.
TEST_F(ExitShowTest, ThePictureTimeHoldsAcrossTheTickWrap) {
    ExitPicturesLeft = 1;
    LastSlideSeconds = 4;
    NowTicks = SlideDeadline = 0xFFFFF000u;  // 4096 ms before the wrap
    menu.ExitShowFrame();
    EXPECT_EQ(SlideDeadline, 0xFFFFF000u + 4000u);
    for (NowTicks = 0xFFFFF000u + 100; NowTicks != 0xFFFFF000u + 4000u; NowTicks += 100) {
        menu.ExitShowFrame();
        ASSERT_FALSE(ExitRequested) << "ended early at tick " << NowTicks;
    }
    menu.ExitShowFrame();
    EXPECT_TRUE(ExitRequested);
}

// A fresh press while a picture stands is no held key: it skips from the next frame on.
TEST_F(ExitShowTest, AFreshPressSkipsFromTheNextFrame) {
    ExitPicturesLeft = 2;
    SlideDeadline = 1000;
    Run(3000);
    ASSERT_EQ(ExitPicturesLeft, 1);
    ASSERT_EQ(EffectType, 0);
    ASSERT_EQ(NowTicks, 3100u);
    nextKeys = {DIK_SPACE};
    EXPECT_TRUE(Run(3100).empty()) << "the frame Space went down";
    const auto shown = Run(3200);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].picture, "SPLASH1.K7G");
}

} // namespace
