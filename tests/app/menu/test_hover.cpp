// Items come alive: their colours from the fade styles, the item under a scripted mouse with
// the hover, leave and click sounds a recording music engine hears, the fade values frame by
// frame on a fake clock, the pulse, the hint fades, selector steps with both buttons and wrap
// lists, and clicks that run the page's action and rebuild the page.
#include "MenuFixture.h"

#include "u_Effects.h"

#include <cmath>

namespace {

// At 1/64 second the style speeds 850 and 1250 give steps of 13.28125 and 19.53125, which a float
// holds exactly, so the tests can compare fade values with EXPECT_EQ instead of a tolerance.
constexpr float kFrame = 1.0f / 64.0f;  // a frame time that sums exactly in single precision

// Drives the hover and click passes by hand: Button fills a slot, Frame or Click moves the mouse
// and runs UpdateHover and then HandleClicks, and the tests compare the slots, the recorded sounds
// and events and the page variables. The slots keep their state between steps, so a Hovered flag
// set in one frame decides what the next frame plays.
class HoverTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // Font sizes 0 to 3 get the same strip, glyphs 10 wide with 2 pixels of spacing and 20
        // high, so hover boxes do not depend on the size a test gives an item.
        for (int f = 0; f < 4; ++f)
            SetGlyphStrip(f, [](int) { return 10; }, 2, 20);
        elapsed = kFrame;
        // UpdateHover looks no further than ItemCount, so 25 opens the whole slot range; a test
        // that needs a shorter page lowers it itself.
        ItemCount = 25;
    }
    // EffectType is a global that the transition test sets to 3. Left set, it could add a
    // transition sound to the clicks of later tests.
    void TearDown() override {
        EffectType = 0;
        MenuTest::TearDown();
    }
    // A kind-1 item at (x, y), w x 20 pixels, with its own sounds.
    TLine& Button(int i, int x, int y, int w = 100, int fade = 1) {
        TLine& l = Item(i);
        l.Text = "BUTTON";
        l.Kind = 1;
        l.X = x, l.Y = y, l.Width = w, l.Height = 20;
        l.FadeIndex = static_cast<std::uint8_t>(fade);
        // The fade starts at the style's rest value, so the first change a test sees comes from
        // the mouse and not from an item still settling.
        l.FadeValue = ColorFades[static_cast<std::size_t>(fade)].LowValue;
        l.FixedColor = -1;
        // The three sound ranges do not overlap for slots 1 to 25 (11 to 35, 41 to 65, 71 to 95),
        // so a recorded number names both the item and the event: 43 is item 3 being left.
        l.HoverSound = static_cast<std::uint8_t>(10 + i);
        l.LeaveSound = static_cast<std::uint8_t>(40 + i);
        l.ClickSound = static_cast<std::uint8_t>(70 + i);
        return l;
    }
    void MoveTo(int x, int y) { GameMouseMove(0, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)); }
    // Runs one idle frame. The hover pass goes first because HandleClicks works from the Hovered
    // flags it leaves behind.
    void Frame(int x, int y) {
        MoveTo(x, y);
        menu.UpdateHover();
        menu.HandleClicks();
    }
    // The press and the release both arrive before HandleClicks, so the click has to be latched on
    // the press to be seen at all. The position comes from MoveTo and the hover pass, not from the
    // zeros handed to the button calls.
    void Click(int button, int x, int y) {
        MoveTo(x, y);
        menu.UpdateHover();
        GameMouseDown(button, 0, 0, 0);
        GameMouseUp(button, 0, 0, 0);
        menu.HandleClicks();
    }
    // The engine hears an item's sound number plus one, so Sound(13) matches a recorded 14.
    static PlayedSound Sound(int number) { return {0x4080, number + 1}; }
};

// ---------------------------------------------------------------------------------------------
// Colours

TEST_F(HoverTest, ItemColoursFollowTheirStyle) {
    // From green to cyan only the blue channel moves, so a value of 128 in 0..255 shows up
    // directly as 0x80.
    ColorFades[4] = {0, 255, 0, 0, 0, 0, 0x00FF00, 0x00FFFF, false};
    ColorFades[5] = {0, 255, 0, 0, 0, 0, 0xFF0000, 0x00FF00, false};  // channels that fall as well as rise
    // Channels are interpolated one by one between the low and high colours. Style 1 runs from
    // 0xCC9900 at 170 to 0xFFFF00 at 255, so 140 lies 30/85 below the start: red 204 - 18 = 186
    // (0xBA), green 153 - 36 = 117 (0x75). At 300 style 4's blue would be 300 and is held at 255.
    // In style 5 red falls to 127 while green rises to 128.
    const struct {
        const char* what;
        int fade;
        float value;
        std::uint32_t colour;
    } cases[] = {
        {"low and high equal: the high colour", 2, 12, 0xAA0000},
        {"green to cyan at 128", 4, 128, 0x00FF80},
        {"halfway 127.5 rounds to 128 first", 4, 127.5f, 0x00FF80},
        {"a pulse's negative value counts by its size", 4, -128, 0x00FF80},
        {"the rest value", 1, 170, 0xCC9900},
        {"the hover value", 1, 255, 0xFFFF00},
        {"below the rest value the line goes on", 1, 140, 0xBA7500},
        {"past the high value no channel carries into the next", 4, 300, 0x00FFFF},
        {"a falling channel", 5, 128, 0x7F8000},
    };
    for (const auto& c : cases) {
        Item(7).FadeIndex = static_cast<std::uint8_t>(c.fade);
        Item(7).FadeValue = c.value;
        EXPECT_EQ(menu.ComputeItemColor(7), c.colour) << c.what;
    }
    // Styles run from 0 to 5, so 6 is the first index without an entry; like the slot numbers 0
    // and 26 it must give colour 0 instead of reading outside a table.
    Item(7).FadeIndex = 6;
    EXPECT_EQ(menu.ComputeItemColor(7), 0u) << "a style that does not exist";
    EXPECT_EQ(menu.ComputeItemColor(0), 0u) << "there is no item 0";
    EXPECT_EQ(menu.ComputeItemColor(26), 0u);
}

// ---------------------------------------------------------------------------------------------
// Hover, leave and the fades

TEST_F(HoverTest, AHoveredItemRisesAtItsStyleSpeedAndFallsAfterTheMouseLeaves) {
    Button(3, 100, 100, 100, 0);  // style 0: 0..255, rising 850 and falling 1250 a second
    const struct {
        int frame;
        float value;
    } rising[] = {{1, 13.28125f}, {2, 26.5625f}, {19, 252.34375f}, {20, 255.0f}, {25, 255.0f}};
    const struct {
        int frame;
        float value;
    } falling[] = {{1, 235.46875f}, {2, 215.9375f}, {13, 1.09375f}, {14, 0.0f}, {20, 0.0f}};
    int frame = 0;
    // The tables name only the telling frames, and the inner loop runs those between. Nineteen
    // steps of 13.28125 make 252.34375; the twentieth would reach 265.625 and is held at 255,
    // where the value then stays.
    for (const auto& r : rising) {
        while (frame < r.frame) {
            Frame(150, 110);
            ++frame;
        }
        EXPECT_EQ(Item(3).FadeValue, r.value) << "hovered frame " << r.frame;
        EXPECT_EQ(HoveredItem, 3);
    }
    EXPECT_EQ(sounds, (std::vector<PlayedSound>{Sound(13)})) << "one hover sound when the mouse arrives";
    frame = 0;
    // Falling starts from the full 255: thirteen steps of 19.53125 leave 1.09375, and the
    // fourteenth is held at 0 instead of going negative. A negative value would read as the
    // falling half of a pulse.
    for (const auto& f : falling) {
        while (frame < f.frame) {
            Frame(500, 500);
            ++frame;
        }
        EXPECT_EQ(Item(3).FadeValue, f.value) << "left frame " << f.frame;
        EXPECT_EQ(HoveredItem, 0);
    }
    EXPECT_EQ(sounds, (std::vector<PlayedSound>{Sound(13), Sound(43)})) << "then one leave sound";
}

// The sign of FadeValue holds the direction of a pulse, positive while rising and negative while
// falling, so no other field is needed to remember it. The start value 0 is lifted to 140. From
// 230 the next step would be 252.5, so it turns into -250; from -160 it would be -137.5, so it
// turns into +140.
TEST_F(HoverTest, AKindOnePulsingItemRunsATriangleWaveHoveredOrNot) {
    TLine& l = Button(4, 0, 0, 100, 1);  // style 1: pulse magnitudes 140..250
    l.PulseSpeed = 360;                   // speed letter "M"
    l.FadeValue = 0;
    l.HasHint = true;
    elapsed = 1.0f / 16.0f;               // 22.5 units a frame
    const float wave[] = {140, 162.5f, 185, 207.5f, 230, -250, -227.5f, -205, -182.5f, -160, 140, 162.5f};
    for (std::size_t k = 0; k < std::size(wave); ++k) {
        // The mouse rests on the item for the first half only.
        Frame(k < 6 ? 10 : 500, 10);
        EXPECT_EQ(l.FadeValue, wave[k]) << "frame " << k + 1;
    }
    EXPECT_TRUE(sounds.empty()) << "pulsing items make no hover or leave sound";
    EXPECT_EQ(events, (std::vector<std::string>{"hint"})) << "but their hint starts";
    EXPECT_EQ(HintLines.OwnerItem, 4);

    // The copy takes over the pulse speed, so the kind is the one thing that can stop the wave.
    // Had the slot pulsed, its value would have jumped from 0 to 140.
    Item(5) = l;
    Item(5).Kind = 2;  // only active items pulse
    Item(5).FadeValue = 0;
    Frame(500, 500);
    EXPECT_EQ(Item(5).FadeValue, 0.0f);
}

// Slots are examined in ascending order, and a slot that starts to be hovered clears the flags of
// the others. Moving to a higher slot therefore gives leave and then hover, while moving to a
// lower one loses the leave sound.
TEST_F(HoverTest, SoundsPlayInTheOrderTheItemsAreExamined) {
    Button(3, 0, 0);
    Button(5, 0, 100);
    Frame(10, 10);
    sounds.clear();
    Frame(10, 110);  // from item 3 to item 5: leave 3, then hover 5
    EXPECT_EQ(sounds, (std::vector<PlayedSound>{Sound(43), Sound(15)}));
    sounds.clear();
    Frame(10, 10);   // from 5 to 3: starting 3 clears 5's flag before 5 is looked at
    EXPECT_EQ(sounds, (std::vector<PlayedSound>{Sound(13)}));
    EXPECT_EQ(HoveredItem, 3);

    // The flags keep following the mouse while the sound is off. The last of these frames leaves
    // nothing hovered, so when the sound is back on item 5 starts afresh and there is no leave
    // sound to mix in.
    SoundOn = false;
    sounds.clear();
    Frame(10, 110);
    Frame(500, 500);
    EXPECT_TRUE(sounds.empty()) << "sound effects switched off";

    SoundOn = true;
    Item(5).HoverSound = 0;
    Frame(10, 110);
    EXPECT_TRUE(sounds.empty()) << "sound number 0 plays nothing";
}

TEST_F(HoverTest, TheHoverBoxesAreInclusiveLessTheGlyphSpacing) {
    TLine& l = Button(6, 100, 200, 50);  // glyph spacing 2: the box ends at x 148
    // The box includes both its ends: x from 100 to 100 + 50 - 2 = 148 and y from 200 to 200 + 20
    // = 220, so 149 and 221 are the first misses. The second rectangle is taken as it is, without
    // the spacing.
    const struct {
        const char* what;
        int x, y;
        bool hit[2];  // without and with a second rectangle 300..320 x 0..10
    } cases[] = {
        {"top-left corner", 100, 200, {true, true}},
        {"right edge less the spacing", 148, 220, {true, true}},
        {"the spacing itself", 149, 210, {false, false}},
        {"left of it", 99, 210, {false, false}},
        {"below", 120, 221, {false, false}},
        {"inside the second rectangle", 310, 5, {false, true}},
        {"its far corner", 320, 10, {false, true}},
        {"just past it", 321, 10, {false, false}},
        {"the origin with a zero rectangle", 0, 0, {false, false}},
    };
    for (int second = 0; second < 2; ++second) {
        // An all-zero second rectangle means there is none. With inclusive edges it would
        // otherwise contain the point (0, 0), which is why the origin is among the cases.
        l.HitX1 = second ? 300 : 0, l.HitX2 = second ? 320 : 0, l.HitY1 = 0, l.HitY2 = second ? 10 : 0;
        for (const auto& c : cases) {
            Frame(c.x, c.y);
            EXPECT_EQ(l.Hovered, c.hit[second]) << c.what << (second ? " (second rectangle)" : "");
        }
    }
    // The point lies inside the item's box, so the invalid size alone causes the miss; sizes run
    // from 0 to 3.
    l.Font = 4;  // a size that does not exist is never under the mouse
    Frame(120, 210);
    EXPECT_FALSE(l.Hovered);
}

TEST_F(HoverTest, OnlyActiveItemsAreHoveredAndHoveredItemIsTheHighestFlag) {
    // Three items share one spot and differ in kind, so the result cannot come from their
    // positions. Kinds 2 and 3 are passed over.
    Button(2, 0, 0).Kind = 3;
    Button(8, 0, 0);
    Button(9, 0, 0).Kind = 2;
    Frame(10, 10);
    EXPECT_FALSE(Item(2).Hovered);
    EXPECT_FALSE(Item(9).Hovered);
    EXPECT_EQ(HoveredItem, 8);
    // Item 8 is already hovered, so it does not start again and does not clear this flag.
    // HoveredItem is then the highest flagged slot, whatever its kind.
    Item(20).Hovered = true;  // left from a page before, now an inert slot
    Frame(10, 10);
    EXPECT_EQ(HoveredItem, 20);
    ItemCount = 12;
    Frame(10, 10);
    EXPECT_EQ(HoveredItem, 8) << "slots past ItemCount are not looked at";
}

TEST_F(HoverTest, AnItemStillHoveredAfterARebuildPlaysNoHoverSound) {
    Button(5, 0, 0);
    Frame(10, 10);
    sounds.clear();
    // ClearItems keeps the Hovered flag, so the new item in slot 5 counts as already hovered.
    // Leaving and coming back is what makes its sounds play again.
    menu.ClearItems();
    Button(5, 0, 0);  // the same slot on the new page, under the mouse
    Frame(10, 10);
    EXPECT_TRUE(sounds.empty());
    Frame(500, 500);
    Frame(10, 10);
    EXPECT_EQ(sounds, (std::vector<PlayedSound>{Sound(45), Sound(15)}));
}

// ---------------------------------------------------------------------------------------------
// Hints

TEST_F(HoverTest, AHintStartsOnHoverFadesInWithAnAlphaStyleAndOutAfterwards) {
    TLine& l = Button(2, 0, 0);
    l.HasHint = true;
    onBuildHint = [] { HintLines.Texts[2] = "A HINT"; };
    // Leftover values make the reset visible: without it the first frame would show 99 + 13.28125
    // and the old text.
    HintLines.FadeValue = 99;
    HintLines.Texts[0] = "OLD";
    Frame(10, 10);
    EXPECT_EQ(events, (std::vector<std::string>{"hint"}));
    EXPECT_EQ(HintLines.OwnerItem, 2);
    EXPECT_EQ(HintLines.Texts[0], "") << "the hint was reset before it was built";
    EXPECT_EQ(HintLines.Texts[2], "A HINT");
    // Style 0: reset to 0, then in the same frame 850 / 64.
    const float in[] = {13.28125f, 26.5625f, 39.84375f};
    EXPECT_EQ(HintLines.FadeValue, in[0]);
    Frame(10, 10);
    EXPECT_EQ(HintLines.FadeValue, in[1]);
    Frame(10, 10);
    EXPECT_EQ(HintLines.FadeValue, in[2]);
    // The fall starts from 39.84375, so the third frame away would pass zero and is held there.
    // The owner's hint is not built again on the way out.
    Frame(500, 500);
    EXPECT_EQ(HintLines.FadeValue, 20.3125f);  // less 1250 / 64
    Frame(500, 500);
    EXPECT_EQ(HintLines.FadeValue, 0.78125f);
    Frame(500, 500);
    EXPECT_EQ(HintLines.FadeValue, 0.0f);
    EXPECT_EQ(events.size(), 1u) << "built once per hover";
}

TEST_F(HoverTest, AHintStyleWithoutAlphaShowsAndHidesAtOnce) {
    // Style 1 has no alpha fade, so the hint jumps between its shown value and 0 in one frame,
    // whatever the frame time.
    HintLines.FadeIndex = 1;
    Button(2, 0, 0).HasHint = true;
    Frame(10, 10);
    EXPECT_EQ(HintLines.FadeValue, 255999.0f);
    Frame(500, 500);
    EXPECT_EQ(HintLines.FadeValue, 0.0f);
    // OwnerItem still names item 2 afterwards, so it tells whose hint was built last, not which
    // item is under the mouse.
    Button(3, 0, 100);  // an item without a hint leaves the hint alone
    Frame(10, 110);
    EXPECT_EQ(HintLines.FadeValue, 0.0f);
    EXPECT_EQ(HintLines.OwnerItem, 2);
}

// ---------------------------------------------------------------------------------------------
// Clicks

TEST_F(HoverTest, SelectorsStepWithTheButtonsAndWrapWhenListed) {
    // Choice runs from 1 to ChoiceCount. Left steps back and right steps on, SwapButtons exchanges
    // them, and with both pressed the step back wins either way. Values outside the range recover
    // even without wrapping: 7 of 3 stepped on becomes 1, and 0 stepped back becomes the last
    // value.
    const struct {
        const char* what;
        int count, choice;
        bool wraps, swap;
        bool left, right;
        int after;
    } cases[] = {
        {"left steps back", 3, 2, false, false, true, false, 1},
        {"left at the first value stays", 3, 1, false, false, true, false, 1},
        {"right steps on", 3, 1, false, false, false, true, 2},
        {"right at the last value stays", 3, 3, false, false, false, true, 3},
        {"left wraps to the last", 3, 1, true, false, true, false, 3},
        {"right wraps to the first", 3, 3, true, false, false, true, 1},
        {"swapped: left steps on", 3, 1, false, true, true, false, 2},
        {"swapped: right steps back", 3, 2, false, true, false, true, 1},
        {"both buttons step back", 3, 2, false, false, true, true, 1},
        {"both buttons swapped step back", 3, 2, false, true, true, true, 1},
        {"an action item ends at 1", 1, 0, false, false, true, false, 1},
        {"a value past the count starts over", 3, 7, false, false, false, true, 1},
        {"no value yet, stepping back, gives the last", 4, 0, false, false, true, false, 4},
        {"fifty volume steps wrap", 50, 50, true, false, false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The wrap flag is only ever set by ParseWrapList, so it has to be cleared here or a
        // wrapping case would change those after it.
        menu.ClearItems();
        TLine& l = Button(2, 0, 0);
        l.ChoiceCount = static_cast<std::uint8_t>(c.count);
        l.Choice = static_cast<std::uint8_t>(c.choice);
        l.SwapButtons = c.swap;
        if (c.wraps)
            menu.ParseWrapList("2,");
        // No choice can be -1, so the value also shows whether the action ran at all.
        int seen = -1;
        events.clear();
        onAction = [&](std::uint8_t item) { seen = Item(item).Choice; };
        MoveTo(10, 10);
        menu.UpdateHover();
        if (c.left)
            GameMouseDown(0, 0, 0, 0);
        if (c.right)
            GameMouseDown(1, 0, 0, 0);
        menu.HandleClicks();
        EXPECT_EQ(l.Choice, c.after);
        EXPECT_EQ(seen, c.after) << "the action reads the stepped value";
        EXPECT_EQ(events, (std::vector<std::string>{"action 2"}));
        EXPECT_FALSE(MouseState.LeftClicked || MouseState.RightClicked);
    }
}

TEST_F(HoverTest, AClickPlaysItsSoundRunsTheActionAndOpensTheTargetPage) {
    CurrentPage = pgMain;
    TLine& l = Button(2, 0, 0);
    l.ChoiceCount = 1;
    l.TargetPage = pgLevelAndPlayer;
    l.Font = 2;
    // This frame takes the hover sound out of the way, so after the clear only the click's own
    // sounds are compared.
    Frame(10, 10);
    sounds.clear();
    Click(0, 10, 10);
    EXPECT_EQ(sounds, (std::vector<PlayedSound>{Sound(72)}));
    EXPECT_EQ(events, (std::vector<std::string>{"action 2", "page with hints reset"}));
    EXPECT_EQ(PreviousPage, pgMain);
    EXPECT_EQ(CurrentPage, pgLevelAndPlayer);
    EXPECT_EQ(ClickedItemFont, 2);

    events.clear();
    // The target now equals the current page, which reopens it without resetting the hints.
    // PreviousPage is still overwritten, so it ends up equal to CurrentPage. The right button
    // opens the page just as the left one does.
    Item(2).TargetPage = pgLevelAndPlayer;
    Click(1, 10, 10);
    EXPECT_EQ(events, (std::vector<std::string>{"action 2", "page"})) << "the same page: hints kept";
    EXPECT_EQ(PreviousPage, pgLevelAndPlayer);
}

// The page is rebuilt inside HandleClicks, while its loop over the slots is still running. One
// click can therefore act on two pages: slot 2 opens page 4, then the loop reaches the new slot 5,
// which leads straight back to the main page.
TEST_F(HoverTest, AClickThatRebuildsThePageReadsTheNewSlots) {
    CurrentPage = pgMain;
    Button(2, 0, 0).TargetPage = pgLevelAndPlayer;
    Item(2).ChoiceCount = 1;
    Frame(10, 10);
    // The page builder fills page 4: slot 2 becomes a label, slot 5 a button that is (still)
    // flagged as hovered, and only 3 slots are in use.
    onBuildPage = [this](bool) {
        menu.ClearItems();
        Button(2, 300, 300).Kind = 3;
        Button(5, 0, 0).TargetPage = pgMain;
        // The flag is set by hand because the hover pass does not run again between the two pages.
        // Slot 5 has no choices after ClearItems, and the events show no action for it.
        Item(5).Hovered = true;
        ItemCount = 3;
    };
    sounds.clear();
    Click(0, 10, 10);
    // Slot 5 is still visited: the loop's end was read before the page changed.
    EXPECT_EQ(sounds, (std::vector<PlayedSound>{Sound(72), Sound(75)}));
    EXPECT_EQ(events, (std::vector<std::string>{"action 2", "page with hints reset", "page with hints reset"}));
    EXPECT_EQ(CurrentPage, pgMain);
    EXPECT_EQ(PreviousPage, pgLevelAndPlayer);
}

TEST_F(HoverTest, TheActionMayChangeTheTargetPage) {
    CurrentPage = pgMain;
    Button(2, 0, 0).TargetPage = pgLevelAndPlayer;
    Item(2).ChoiceCount = 1;
    // The target is read after the action has run, so an action can redirect its own click.
    onAction = [this](std::uint8_t) { Item(2).TargetPage = pgSetup; };
    Click(0, 10, 10);
    EXPECT_EQ(CurrentPage, pgSetup);
}

TEST_F(HoverTest, ARunningTransitionsSoundFollowsTheClickSound) {
    TEffects effects;
    TEffects* saved = Effects;
    // The global points at a local object from here on, so it must be put back before the test
    // returns. The checks between are EXPECT and not ASSERT, so a failure does not skip the
    // restore.
    Effects = &effects;
    effects.TransitionSound = 4;
    EffectType = 3;
    Button(2, 0, 0);
    Click(0, 10, 10);
    // The first click also brings the mouse to the item, hence the hover sound 12 in front. The
    // second finds it hovered already and plays just the click sound, because transition sound 0
    // is silent.
    EXPECT_EQ(sounds, (std::vector<PlayedSound>{Sound(12), Sound(72), Sound(4)}));
    sounds.clear();
    effects.TransitionSound = 0;
    Click(0, 10, 10);
    EXPECT_EQ(sounds, (std::vector<PlayedSound>{Sound(72)}));
    Effects = saved;
}

TEST_F(HoverTest, ClicksWithoutAHoveredActiveItem) {
    // Nothing hovered: only the latches are cleared.
    Button(2, 0, 0);
    Click(0, 500, 500);
    EXPECT_TRUE(sounds.empty());
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(MouseState.LeftClicked);
    // The middle button is not a click here.
    Frame(10, 10);
    sounds.clear();
    GameMouseDown(2, 0, 0, 0);
    menu.HandleClicks();
    EXPECT_TRUE(sounds.empty());
    // The middle latch stays set, while the left and right ones are cleared by the same call.
    EXPECT_TRUE(MouseState.MiddleClicked);
    // A slot flagged from the page before that now holds an inert item: its click sound plays,
    // nothing steps and no page opens.
    TLine& stale = Button(7, 600, 600);
    stale.Kind = 2;
    stale.ChoiceCount = 3;
    stale.Choice = 1;
    stale.TargetPage = pgQuitQuestion;
    stale.Hovered = true;
    // Slot 2 is taken out so that slot 7 is the one flagged item. UpdateHover is not called
    // either, and the flags set by hand reach HandleClicks unchanged.
    Item(2).Kind = 3;
    Item(2).Hovered = false;
    sounds.clear();
    GameMouseDown(1, 0, 0, 0);
    menu.HandleClicks();
    EXPECT_EQ(sounds, (std::vector<PlayedSound>{Sound(77)}));
    EXPECT_EQ(stale.Choice, 1);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(CurrentPage, pgNone);
}

} // namespace
