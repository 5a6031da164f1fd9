// The round's rules one at a time, as tables: the stone sequence from the level's list, random
// draws and options; spawn heights; the settle rule; goals and limits at and around their
// thresholds; the tilt bonus; points and records; the stability countdown; the failures; the
// game keys in each play state.
#include "RoundFixture.h"

#include "ModelsStones.h"

#include <cstring>
#include <map>

using namespace roundtest;

namespace {

// Both ends are included, hence the + 1 on the end iterator: Slots(1, 3) gives the three bytes of
// slots 1, 2 and 3. With to one below from the result is empty, which the sequence table uses for
// rows that expect no particular stones.
std::vector<std::uint8_t> Slots(int from, int to) {
    return std::vector<std::uint8_t>(StoneKinds.begin() + from, StoneKinds.begin() + to + 1);
}

// A level of every demo shape, kind i of shape i, tilt bonus 3 i.
mkdata::LevelSpec ShapesLevel() {
    // Starts from the block level and replaces its kinds, so goals, limits and the rest stay those
    // of BlockLevel. Points and bonus derive from the shape number, so a mix-up of two kinds shows
    // in the sums: kind 3 is worth 13 points with a tilt bonus of 9, kind 4 is worth 14 with a
    // bonus of 12.
    mkdata::LevelSpec l = BlockLevel();
    l.kinds.clear();
    for (const mkdata::StoneShape& s : mkdata::StoneShapes()) {
        mkdata::LevelKind k;
        k.shape = s.number;
        k.points = 10 + s.number;
        k.tiltBonus = 3 * s.number;
        l.kinds.push_back(k);
    }
    // resize fills only the entries it adds, so values BlockLevel already holds are kept and the
    // new shapes get 2.
    l.shapeValues.resize(mkdata::StoneShapes().size(), 2);
    return l;
}

// The y extent of a demo shape from its definition (a round one is its radius about 0).
std::pair<float, float> ShapeYs(const mkdata::StoneShape& s) {
    if (s.radius > 0)
        return {-s.radius, s.radius};
    // The bounds start far outside any shape and inverted, so the first outline point replaces
    // both. An outline without points would leave them inverted.
    float lo = 1e9f, hi = -1e9f;
    for (const auto& p : s.outline) {
        lo = std::min(lo, p[1]);
        hi = std::max(hi, p[1]);
    }
    return {lo, hi};
}

class RoundRules : public RoundTest {
protected:
    // The level file has to be written before the set is chosen and the level loaded, since
    // LoadCurrentLevel takes no argument and goes by CurrentLevel. Tests then count on kind 1
    // being the box, 1 wide and 0.5 high, and kind 8 being the cube with sides of 1.
    void LoadShapes() {
        WriteTestLevel(1, ShapesLevel());
        UseSet(kTestSet);
        CurrentLevel = 1;
        LoadCurrentLevel();
    }
    // A still body in slot 1..n for judging, with no stone left to hand out.
    void StillTower(int n) {
        // Each box is 0.5 high with its centre in the middle, so centres at 0.25, 0.75 and 1.25
        // make three boxes that just touch, the lowest standing on y = 0.
        for (int i = 1; i <= n; ++i)
            PlaceBody(i, 1, Translation(0, 0.25f + 0.5f * static_cast<float>(i - 1), 0));
        // A 0 in the slot after the last body ends the sequence. Tests that need a stone still to
        // come overwrite this slot after the call; doing it before would be undone here.
        StoneKinds[static_cast<std::size_t>(n + 1)] = 0;
    }
};

// ---------------------------------------------------------------------------------------------
// The stone sequence

struct SequenceRow {
    const char* name;
    std::vector<int> list;  // the level's fixed list
    int stoneCount;         // as the level holds it (the file's 0 is 250 by now)
    int kinds;
    bool noRepeat;
    // May be shorter than length, where the rest is random and only its range can be checked.
    // Where it covers the whole sequence it carries the closing 0 as well.
    std::vector<std::uint8_t> first;  // expected slots 1.. (0 ends the sequence)
    int length;                       // stones handed out
    // Differs from the length of the list only where a negative count cuts it: a list of ten with
    // a count of -7 leaves 7.
    int listLengthAfter;              // LevelSequenceLength afterwards
};

TEST_F(RoundRules, TheSequenceFromTheLevelsListAndRandomDraws) {
    const SequenceRow rows[] = {
        {"list only", {2, 1, 3}, 3, 3, false, {2, 1, 3, 0}, 3, 3},
        {"list, then random to the count", {2, 2}, 5, 3, false, {2, 2}, 5, 2},
        {"no list, 250 stones", {}, 250, 2, false, {}, 250, 0},
        {"a negative count cuts the list for good", {1, 2, 3, 1, 2, 3, 1, 2, 3, 1}, -7, 3, false,
         {1, 2, 3, 1, 2, 3, 1, 0}, 7, 7},
        {"a count beyond the slots: one slot is kept free", {}, 300, 2, false, {}, kMaxRoundStones, 0},
        {"no repeat with one kind", {}, 20, 1, true, {1, 1, 1, 1, 1}, 20, 0},
    };
    for (const SequenceRow& row : rows) {
        SCOPED_TRACE(row.name);
        // 9 is a kind none of the rows has, so a slot the builder fails to write is caught: it is
        // neither within 1..kinds nor the 0 expected after the end.
        StoneKinds.fill(9);
        LevelSequence.fill(0);
        // The level's list is 1-based like the slots, so entry i of the row goes to i + 1.
        for (std::size_t i = 0; i < row.list.size(); ++i)
            LevelSequence[i + 1] = static_cast<std::uint8_t>(row.list[i]);
        LevelSequenceLength = static_cast<std::uint8_t>(row.list.size());
        StoneCount = static_cast<std::int16_t>(row.stoneCount);
        KindCount = static_cast<std::uint8_t>(row.kinds);
        NoRepeat = row.noRepeat;
        TangramLevel = false;
        TMainGame::BuildStoneSequence();
        // For a row with an empty expectation this compares two empty vectors; the two loops below
        // then do the checking.
        EXPECT_EQ(Slots(1, static_cast<int>(row.first.size())), row.first);
        for (int i = 1; i <= row.length; ++i)
            ASSERT_TRUE(StoneKinds[static_cast<std::size_t>(i)] >= 1 && StoneKinds[static_cast<std::size_t>(i)] <= row.kinds)
                << "slot " << i;
        // Goes through to the last slot, because a leftover from a longer earlier round would be
        // handed out as a stone.
        for (int i = row.length + 1; i <= kMaxSequence; ++i)
            ASSERT_EQ(StoneKinds[static_cast<std::size_t>(i)], 0) << "slot " << i;
        EXPECT_EQ(LevelSequenceLength, row.listLengthAfter);
        // A second round of the level builds from what the first left.
        TMainGame::BuildStoneSequence();
        // The cut must not be applied to its own result: after the row with -7 the length is 7,
        // and a second build leaves it at 7.
        EXPECT_EQ(LevelSequenceLength, row.listLengthAfter);
    }
}

TEST_F(RoundRules, RandomStonesComeFromTheProgramsGeneratorOneDrawEach) {
    LevelSequenceLength = 0;
    StoneCount = 40;
    KindCount = 4;
    NoRepeat = false;
    TangramLevel = false;
    // The same seed is set before the build and before the test's own draws, so both read the same
    // stretch of the generator. One draw too many or too few in the builder would shift what
    // follows and break the comparison. Random(4) gives 0 to 3, hence the + 1 for kinds 1 to 4.
    vcl::SetRandSeed(4242u);
    TMainGame::BuildStoneSequence();
    const std::vector<std::uint8_t> built = Slots(1, 40);
    vcl::SetRandSeed(4242u);
    std::vector<std::uint8_t> drawn;
    for (int i = 0; i < 40; ++i)
        drawn.push_back(static_cast<std::uint8_t>(vcl::Random(4) + 1));
    EXPECT_EQ(built, drawn);
    // Every kind comes up, and another seed gives another sequence.
    for (std::uint8_t k = 1; k <= 4; ++k)
        EXPECT_NE(std::find(built.begin(), built.end(), k), built.end()) << int(k);
    // With fixed seeds the outcome is the same on each run, so the comparison cannot fail by
    // chance from one run to the next.
    vcl::SetRandSeed(4243u);
    TMainGame::BuildStoneSequence();
    EXPECT_NE(Slots(1, 40), built);
}

TEST_F(RoundRules, NoRepeatKeepsNeighboursApartFromTheLastListedStoneOn) {
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        // The inputs are set anew for each seed, because a build may change them, as the cut list
        // length in the table above shows.
        LevelSequence[1] = 3;
        LevelSequence[2] = 3;  // the list itself may repeat
        LevelSequenceLength = 2;
        StoneCount = 60;
        KindCount = 3;
        NoRepeat = true;
        TangramLevel = false;
        vcl::SetRandSeed(seed);
        TMainGame::BuildStoneSequence();
        EXPECT_EQ(Slots(1, 2), (std::vector<std::uint8_t>{3, 3}));
        // Starts at 3, so the first comparison is the first random stone against the last listed
        // one: slot 3 may not hold kind 3. Slots 1 and 2 are left out, since the list repeats
        // there on purpose.
        for (int i = 3; i <= 60; ++i)
            ASSERT_NE(StoneKinds[static_cast<std::size_t>(i)], StoneKinds[static_cast<std::size_t>(i - 1)]) << i;
    }
}

struct TangramRow {
    const char* name;
    std::vector<int> list;
    std::vector<int> target;
    bool swap;
    int shufflePercent;
    // Ends with the closing 0, so a sequence that runs on too long fails too.
    std::vector<std::uint8_t> expected;  // slots 1..n+1
};

TEST_F(RoundRules, TangramLevelsHandOutTheTargetsStones) {
    // Trace of the shuffled row: the target is 2 3 1 3 2 and the list has one entry, so the slot
    // after the list is 2. The last stone, a 2, goes there and 3 1 3 each move up one slot, which
    // gives 2 2 3 1 3. In the first row the list is as long as the target, so list order wins even
    // with a shuffle chance of 100.
    const TangramRow rows[] = {
        {"as many as the list: the list, never shuffled", {1, 2, 3}, {3, 3, 3}, true, 100, {1, 2, 3, 0}},
        {"the target's stones", {1}, {2, 3, 1, 2}, false, 100, {2, 3, 1, 2, 0}},
        {"shuffled at 100: the last stone moves down to the slot after the list", {1}, {2, 3, 1, 3, 2}, true, 100,
         {2, 2, 3, 1, 3, 0}},
        {"shuffled at 0: nothing moves", {1}, {2, 3, 1, 3, 2}, true, 0, {2, 3, 1, 3, 2, 0}},
        {"a kind the level lacks ends the sequence", {1}, {2, 7, 1}, false, 0, {2, 0}},
    };
    for (const TangramRow& row : rows) {
        SCOPED_TRACE(row.name);
        KindCount = 3;
        LevelSequence.fill(0);
        for (std::size_t i = 0; i < row.list.size(); ++i)
            LevelSequence[i + 1] = static_cast<std::uint8_t>(row.list[i]);
        LevelSequenceLength = static_cast<std::uint8_t>(row.list.size());
        // The count goes in negative, and the build has to leave it positive: a target of four
        // stones starts as -4 and is checked as 4 below.
        StoneCount = -static_cast<std::int16_t>(row.target.size());
        TargetKinds.fill(0);
        for (std::size_t i = 0; i < row.target.size(); ++i)
            TargetKinds[i + 1] = static_cast<std::int8_t>(row.target[i]);
        TargetStoneCount = static_cast<std::uint8_t>(row.target.size());
        TangramLevel = true;
        StoneSwapAllowed = row.swap;
        ShufflePercent = static_cast<std::uint8_t>(row.shufflePercent);
        // Set to 0 so that the check below proves the build sets it. It follows the size of the
        // target, not the stones really handed out: the row with the unknown kind 7 gets one stone
        // but still has to use 3.
        StonesToUse = 0;
        TMainGame::BuildStoneSequence();
        EXPECT_EQ(Slots(1, static_cast<int>(row.expected.size())), row.expected);
        EXPECT_EQ(StoneCount, static_cast<std::int16_t>(row.target.size()));
        EXPECT_EQ(StonesToUse, row.target.size());
    }
}

TEST_F(RoundRules, KindOfSlotEndsTheSequenceOutsideItsSlots) {
    // Slot 0 holds a 4 as well after the fill, yet the answer for it must be 0: the range 1 to 255
    // is tested, not merely the content of the array.
    StoneKinds.fill(4);
    const std::map<int, std::uint8_t> rows = {{-1, 0}, {0, 0}, {1, 4}, {255, 4}, {256, 0}, {257, 0}};
    for (const auto& [slot, kind] : rows)
        EXPECT_EQ(KindOfSlot(slot), kind) << slot;
}

// ---------------------------------------------------------------------------------------------
// Spawn heights

TEST_F(RoundRules, SpawnHeightsFollowTheStonesHullsAndTheTower) {
    LoadShapes();
    for (const mkdata::StoneShape& shape : mkdata::StoneShapes()) {
        SCOPED_TRACE(shape.name);
        const auto kind = static_cast<std::uint8_t>(shape.number);
        // The expected extent comes from the shape's definition, not from the loaded hull, so an
        // error made while loading the shape cannot cancel itself out.
        const auto [lo, hi] = ShapeYs(shape);
        StoneKinds.fill(0);
        StoneKinds[1] = kind;
        PlacedCount = 0;
        // The first stone: half its height plus 2 above the socket's top (y = 0), centred.
        TMainGame::ComputeFirstSpawnPoint();
        // For the box of height 0.5 this is 0.25 + 2 = 2.25. Half the height is used here and the
        // depth of the lowest point for later stones; the two differ for a shape whose origin is
        // not halfway up.
        EXPECT_NEAR(SpawnMatrix._42, (hi - lo) / 2.0f + 2.0f, 1e-4f);
        EXPECT_EQ(SpawnMatrix._41, 0.0f);
        EXPECT_EQ(SpawnMatrix._43, 0.0f);
        EXPECT_EQ(SpawnMatrix._11, 1.0f);
        // The next stone over a tower 1.7 high: its lowest point 2 above the tower's top.
        TowerHeight = 1.7f;
        // With no highest stone the point stays over the socket, and without jitter, which is why
        // x is compared exactly with 0 below.
        HighestStone = 0;
        TMainGame::ComputeNextSpawnPoint(false);
        // For the box: 0.25 + 1.7 + 2 = 3.95.
        EXPECT_NEAR(SpawnMatrix._42, std::fabs(lo) + 1.7f + 2.0f, 1e-4f);
        EXPECT_EQ(SpawnMatrix._41, 0.0f);
    }
}

TEST_F(RoundRules, TheNextSpawnPointStandsOverTheHighestStoneWithAJitter) {
    LoadShapes();
    StoneKinds.fill(0);
    StoneKinds[1] = 1;
    StoneKinds[2] = 8;
    // One stone is placed, so the next one is slot 2, the cube.
    PlacedCount = 1;
    TowerHeight = 0.5f;
    HighestStone = 1;
    std::set<long> jitters;
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        StoneMatrices[1] = Translation(0.8f, 0.25f, 0.3f);
        vcl::SetRandSeed(seed);
        // Random(11) gives 0 to 10, so expected is -5 to 5 and the shift is a tenth of that. A
        // draw of 0 puts the stone at 0.8 - 0.5 = 0.3. The seed is set again afterwards, so that
        // the method draws the very same number; z takes over the stone's position without a
        // shift.
        const long expected = vcl::Random(11) - 5;
        vcl::SetRandSeed(seed);
        TMainGame::ComputeNextSpawnPoint(false);
        ASSERT_NEAR(SpawnMatrix._41, 0.8f + static_cast<float>(expected) / 10.0f, 1e-5f);
        ASSERT_EQ(SpawnMatrix._43, 0.3f);
        ASSERT_NEAR(SpawnMatrix._42, 0.5f + 0.5f + 2.0f, 1e-5f);  // the cube's lowest point is -0.5
        jitters.insert(expected);
    }
    EXPECT_EQ(jitters.size(), 11u);  // -0.5 .. 0.5 in steps of 0.1
    // Keeping the position (a swap): x and z of the spawn point as they are.
    SpawnMatrix = Translation(-2.0f, 9.0f, 0.7f);
    TMainGame::ComputeNextSpawnPoint(true);
    EXPECT_EQ(SpawnMatrix._41, -2.0f);
    EXPECT_EQ(SpawnMatrix._43, 0.7f);
    EXPECT_NEAR(SpawnMatrix._42, 3.0f, 1e-5f);
    // No next stone: nothing changes.
    StoneKinds[2] = 0;
    TMainGame::ComputeNextSpawnPoint(false);
    EXPECT_EQ(SpawnMatrix._41, -2.0f);
}

// ---------------------------------------------------------------------------------------------
// The settle rule

TEST_F(RoundRules, TheDroppedStoneSettlesAfterMoreThanAThirdOfASecondOfRest) {
    LoadShapes();
    StoneKinds.fill(0);
    StoneKinds[2] = 1;
    // Frames needed: the first n with n frame times above 0.3 s.
    int needed = 0;
    // Adds up in float just as a frame timer does, so rounding falls the same way. With frames of
    // 0.016 s, 18 make 0.288 s and 19 make 0.304 s, so needed is 19.
    for (float t = 0.0f; !(t > 0.3f); ++needed)
        t += kFrameSeconds;
    // The vertical speed has to lie strictly between -0.5 and 1: both bounds themselves are too
    // fast, and the window is wider upwards than downwards.
    const struct {
        float vy;
        bool settles;
    } rows[] = {{-0.6f, false}, {-0.5f, false}, {-0.49f, true}, {0.0f, true}, {0.99f, true}, {1.0f, false},
                {2.0f, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.vy);
        TZRBody* b = PlaceBody(1, 1, Translation(0, 0.25f, 0));
        b->SetVelocity(D3DXVECTOR3(0.3f, row.vy, -0.2f));  // sideways motion does not count
        LastStoneSettled = false;
        SettleTimer = 0.0f;
        int frames = 0;
        // The cap ends the rows that never settle. 100 frames are 1.6 s, well beyond the 19
        // needed.
        while (!LastStoneSettled && frames < 100) {
            TMainGame::CheckStoneSettled();
            ++frames;
        }
        EXPECT_EQ(LastStoneSettled, row.settles);
        if (row.settles) {
            EXPECT_EQ(frames, needed);
            // The timer is back at 0 once the stone has settled, ready for the next one.
            EXPECT_EQ(SettleTimer, 0.0f);
        }
    }
    // A bounce in between starts the wait again.
    TZRBody* b = PlaceBody(1, 1, Translation(0, 0.25f, 0));
    LastStoneSettled = false;
    SettleTimer = 0.0f;
    // 18 still frames, one bounce, then 18 more: 36 still frames in all, almost twice what is
    // needed, yet the stone is not settled because the bounce set the timer to 0. One further
    // frame completes the 19 in a row.
    for (int i = 0; i < needed - 1; ++i)
        TMainGame::CheckStoneSettled();
    b->SetVelocity(D3DXVECTOR3(0, 1.5f, 0));
    TMainGame::CheckStoneSettled();
    EXPECT_EQ(SettleTimer, 0.0f);
    b->SetVelocity(D3DXVECTOR3(0, 0, 0));
    for (int i = 0; i < needed - 1; ++i)
        TMainGame::CheckStoneSettled();
    EXPECT_FALSE(LastStoneSettled);
    TMainGame::CheckStoneSettled();
    EXPECT_TRUE(LastStoneSettled);
}

// ---------------------------------------------------------------------------------------------
// Moving and turning the stone in hand

struct ControlRow {
    const char* name;
    int factorX, factorY;
    // A negative dy raises the target: -20 counts at factor 10 are 20 x 0.15 = 3 up, from 2 to 5.
    float dx, dy;  // mouse counts this frame
    float towerHeight;
    bool solved, intro, moveAllowed;
    float x, y;        // the target afterwards (it starts at 0, 2)
    // Not clamped with the target: 200 counts carry it to x = 30, so the reach is 30.5 with half
    // the box's width, although the target ends at 15. It does not go below 0 either: at x = -30
    // the right edge is at -29.5 and the reach is 0.
    float heldMaxX;    // the reach measured at the target, before the clamp
};

TEST_F(RoundRules, TheMouseMovesTheTargetWithinItsBounds) {
    LoadShapes();
    // At camera distance 40 one count moves 0.5 x 0.03 x the level's factor.
    const ControlRow rows[] = {
        {"right", 10, 10, 4, 0, 0, false, false, true, 0.6f, 2.0f, 1.1f},
        {"factor -1 turns it round", -1, 10, 4, 0, 0, false, false, true, -0.06f, 2.0f, 0.44f},
        {"factor 0 holds it", 0, 0, 100, 100, 0, false, false, true, 0.0f, 2.0f, 0.5f},
        {"up", 10, 10, 0, -20, 0, false, false, true, 0.0f, 5.0f, 0.5f},
        {"never more than 10 above the tower", 10, 10, 0, -200, 0, false, false, true, 0.0f, 10.0f, 0.5f},
        {"above a taller tower", 10, 10, 0, -200, 4.5f, false, false, true, 0.0f, 14.5f, 0.5f},
        {"down has no floor", 10, 10, 0, 200, 0, false, false, true, 0.0f, -28.0f, 0.5f},
        {"x no further than 15", 10, 10, 200, 0, 0, false, false, true, 15.0f, 2.0f, 30.5f},
        {"nor -15", 10, 10, -200, 0, 0, false, false, true, -15.0f, 2.0f, 0.0f},
        {"a solved round holds it", 10, 10, 4, -4, 0, true, false, true, 0.0f, 2.0f, 0.5f},
        {"the camera's intro flight holds it", 10, 10, 4, -4, 0, false, true, true, 0.0f, 2.0f, 0.5f},
        {"moving not allowed", 10, 10, 4, -4, 0, false, false, false, 0.0f, 2.0f, 0.5f},
    };
    for (const ControlRow& row : rows) {
        SCOPED_TRACE(row.name);
        StoneKinds.fill(0);
        StoneKinds[1] = 1;  // the box, 1 wide
        // These settings put a stone in hand that is fully shown, with the previous one settled
        // and no countdown running. The rows then switch off one condition at a time, so a row
        // that holds the target does so for the reason in its name.
        PlacedCount = 0;
        GameState = gsPlay;
        AppearValue = kAppearShown;
        LastStoneSettled = true;
        CountdownRunning = false;
        CameraDistance = 40.0f;
        MouseFactorX = static_cast<std::int8_t>(row.factorX);
        MouseFactorY = static_cast<std::int8_t>(row.factorY);
        TowerHeight = row.towerHeight;
        RoundSolved = row.solved;
        CameraIntro = row.intro;
        MoveAllowed = row.moveAllowed;
        // Turning and wobble are off, so whatever changes in the target comes from the mouse.
        RotateAllowed = false;
        WobbleAmplitude = 0.0f;
        TargetMatrix = Translation(0, 2, 0);
        PlayServices.MouseDX = [&row] { return row.dx; };
        PlayServices.MouseDY = [&row] { return row.dy; };
        TMainGame::ControlHeldStone();
        EXPECT_NEAR(TargetMatrix._41, row.x, 1e-4f);
        EXPECT_NEAR(TargetMatrix._42, row.y, 1e-4f);
        EXPECT_NEAR(HeldMaxX, row.heldMaxX, 1e-4f);
    }
}

TEST_F(RoundRules, TheButtonsTurnTheTargetAboutItsOwnAxis) {
    LoadShapes();
    StoneKinds.fill(0);
    StoneKinds[1] = 1;
    GameState = gsPlay;
    AppearValue = kAppearShown;
    LastStoneSettled = true;
    RotateAllowed = true;
    MoveAllowed = false;
    WobbleAmplitude = 0.0f;
    bool left = false, right = false;
    // Reads the two flags through references, so setting left or right below acts as pressing or
    // releasing the button from the next frame on.
    PlayServices.MouseButton = [&](int b) { return b == kLeftButton ? left : b == kRightButton && right; };
    auto turnFor = [&](int frames) {
        for (int i = 0; i < frames; ++i)
            TMainGame::ControlHeldStone();
    };
    TargetMatrix = Translation(1, 2, 0);
    // Both buttons held give equal and opposite turns in the same frame, so ten frames must add up
    // to none, apart from rounding.
    left = right = true;
    turnFor(10);
    EXPECT_NEAR(TargetMatrix._11, 1.0f, 1e-6f) << "both buttons: the turns cancel";
    EXPECT_NEAR(TargetMatrix._41, 1.0f, 1e-6f);
    right = false;
    // 22 frames of 0.016 s: 0.352 rad, about 20.2 degrees, about z, in place.
    turnFor(22);
    EXPECT_NEAR(std::atan2(TargetMatrix._12, TargetMatrix._11), 22 * kFrameSeconds, 1e-4);
    // Compared exactly: the turn must leave the position alone. Turning about the origin instead
    // would swing the target, which stands at (1, 2), round it.
    EXPECT_EQ(TargetMatrix._41, 1.0f);
    EXPECT_EQ(TargetMatrix._42, 2.0f);
    // 22 frames are the first count beyond 20 degrees: 21 give 0.336 rad, about 19.3 degrees.
    EXPECT_TRUE(HeldStoneTilted);
    left = false;
    right = true;
    // Five frames back leave 17, which is 0.272 rad or about 15.6 degrees, so the stone no longer
    // counts as tilted.
    turnFor(5);
    EXPECT_FALSE(HeldStoneTilted);
    // In order mode the stone turns about the vertical axis and is never tilted.
    OrderMode = true;
    TargetMatrix = Translation(0, 2, 0);
    HeldStoneTilted = false;
    turnFor(40);
    EXPECT_NEAR(TargetMatrix._22, 1.0f, 1e-6f);
    // With _22 still 1, a smaller _11 means a turn about y. Below 0.95 the angle is more than 18
    // degrees.
    EXPECT_LT(TargetMatrix._11, 0.95f);
    EXPECT_FALSE(HeldStoneTilted);
    OrderMode = false;
    // After the big hint was clicked away nothing turns until both buttons were up.
    IgnoreButtons = true;
    TargetMatrix = Translation(0, 2, 0);
    left = true;
    right = false;
    turnFor(5);
    EXPECT_EQ(TargetMatrix._11, 1.0f);
    left = false;
    turnFor(1);
    EXPECT_FALSE(IgnoreButtons);
    left = true;
    turnFor(1);
    EXPECT_LT(TargetMatrix._11, 1.0f);
}

TEST_F(RoundRules, TheWobbleDriftsTheTargetAndItsAnglesStayBounded) {
    LoadShapes();
    StoneKinds.fill(0);
    StoneKinds[1] = 1;
    GameState = gsPlay;
    AppearValue = kAppearShown;
    LastStoneSettled = true;
    MoveAllowed = false;
    RotateAllowed = false;
    WobbleAmplitude = 0.1f;
    // Speeds are in degrees per second and may be negative. One frame gives 90 x 0.016 = 1.44
    // degrees in x and -4 degrees in y, so the target moves by sin(1.44°) x 0.1, about 0.0025, to
    // the right and about 0.007 down. It drifts although moving is not allowed, since that rule
    // concerns the mouse.
    WobbleSpeedX = 90;
    WobbleSpeedY = -250;
    WobbleAngleX = WobbleAngleY = 0.0f;
    TowerHeight = 0.0f;
    TargetMatrix = Translation(0, 2, 0);
    TMainGame::ControlHeldStone();
    EXPECT_NEAR(WobbleAngleX, 90 * kFrameSeconds, 1e-5f);
    EXPECT_NEAR(TargetMatrix._41, std::sin(90 * kFrameSeconds * 3.14159265f / 180) * 0.1f, 1e-6f);
    EXPECT_NEAR(TargetMatrix._42, 2.0f + std::sin(-250 * kFrameSeconds * 3.14159265f / 180) * 0.1f, 1e-6f);
    // 5000 frames are 80 s, over which the angles would add up to 7200 and -20000 degrees. They
    // have to be wrapped in both directions to stay within a full turn.
    for (int i = 0; i < 5000; ++i)
        TMainGame::ControlHeldStone();
    EXPECT_LT(std::fabs(WobbleAngleX), 360.0f);
    EXPECT_LT(std::fabs(WobbleAngleY), 360.0f);
}

// ---------------------------------------------------------------------------------------------
// Goals and limits

struct GoalRow {
    const char* name;
    double heightGoal, leftGoal, rightGoal, heightLimit, leftLimit, rightLimit;  // as the file says
    float height, minX, maxX;                                                    // the tower
    bool goalMissing, limitExceeded;
    // One flag per marker, in the order height goal, left goal, right goal, height limit, left
    // limit, right limit.
    std::array<bool, gmCount> active;
};

TEST_F(RoundRules, GoalsAndLimitsAtAndAroundTheirThresholds) {
    using A = std::array<bool, gmCount>;
    const A heightGoal{true, false, false, false, false, false};
    const A none{};
    // Heights are rounded to whole units before they are compared, with halves going to the even
    // number: 7.5 and 8.5 both become 8, 6.5 becomes 6. A height goal is met, and a height limit
    // broken, once the rounded height equals it. The sides are compared unrounded and strictly: a
    // tower at -0.6 does not meet the left goal -0.6, and one at -3 does not break the left limit
    // -3.
    const GoalRow rows[] = {
        {"goal 8, tower 7.5: rounds to 8", 8, 0, 0, 0, 0, 0, 7.5f, 0, 0, false, false, heightGoal},
        {"goal 8, tower 7.49: rounds to 7", 8, 0, 0, 0, 0, 0, 7.49f, 0, 0, true, false, heightGoal},
        {"goal 7, tower 6.5: halves go to the even 6", 7, 0, 0, 0, 0, 0, 6.5f, 0, 0, true, false, heightGoal},
        {"goal 7, tower 6.51", 7, 0, 0, 0, 0, 0, 6.51f, 0, 0, false, false, heightGoal},
        {"goal 1, tower 0.5: rounds to 0", 1, 0, 0, 0, 0, 0, 0.5f, 0, 0, true, false, heightGoal},
        {"height goal 1 counts", 1, 0, 0, 0, 0, 0, 0.0f, 0, 0, true, false, heightGoal},
        {"height goal 0.9 is none", 0.9, 0, 0, 0, 0, 0, 0.0f, 0, 0, false, false, none},
        {"left goal -0.4 is none", 0, -0.4, 0, 0, 0, 0, 0, 0, 0, false, false, none},
        {"left goal -0.6, reached", 0, -0.6, 0, 0, 0, 0, 1, -0.61f, 0, false, false,
         A{false, true, false, false, false, false}},
        {"left goal -0.6, touched only", 0, -0.6, 0, 0, 0, 0, 1, -0.6f, 0, true, false,
         A{false, true, false, false, false, false}},
        {"right goal 0.5 is none", 0, 0, 0.5, 0, 0, 0, 0, 0, 0, false, false, none},
        {"right goal 0.51, reached", 0, 0, 0.51, 0, 0, 0, 1, 0, 0.52f, false, false,
         A{false, false, true, false, false, false}},
        {"right goal 0.51, touched only", 0, 0, 0.51, 0, 0, 0, 1, 0, 0.51f, true, false,
         A{false, false, true, false, false, false}},
        {"limit 10, tower 9.5: rounds to 10, beyond", 0, 0, 0, 10, 0, 0, 9.5f, 0, 0, false, true,
         A{false, false, false, true, false, false}},
        {"limit 10, tower 9.49", 0, 0, 0, 10, 0, 0, 9.49f, 0, 0, false, false, A{false, false, false, true, false, false}},
        {"limit 10, tower 8.5: rounds to 8", 0, 0, 0, 10, 0, 0, 8.5f, 0, 0, false, false,
         A{false, false, false, true, false, false}},
        {"left limit -3, beyond", 0, 0, 0, 0, -3, 0, 1, -3.01f, 0, false, true, A{false, false, false, false, true, false}},
        {"left limit -3, at it", 0, 0, 0, 0, -3, 0, 1, -3.0f, 0, false, false, A{false, false, false, false, true, false}},
        {"right limit 2.5, beyond", 0, 0, 0, 0, 0, 2.5, 1, 0, 2.51f, false, true,
         A{false, false, false, false, false, true}},
        {"every goal met, no limit beyond", 3, -1, 1, 6, -2, 2, 3.0f, -1.2f, 1.2f, false, false,
         A{true, true, true, true, true, true}},
    };
    for (const GoalRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The values go through a written level file rather than straight into the globals, so
        // whatever loading does to them, such as dropping goals too small to count, is part of the
        // test.
        mkdata::LevelSpec level = BlockLevel();
        level.heightGoal = row.heightGoal;
        level.leftGoal = row.leftGoal;
        level.rightGoal = row.rightGoal;
        level.heightLimit = row.heightLimit;
        level.leftLimit = row.leftLimit;
        level.rightLimit = row.rightLimit;
        WriteTestLevel(1, level);
        UseSet(kTestSet);
        CurrentLevel = 1;
        ASSERT_TRUE(TMainGame::LoadLevel(1));
        TowerHeight = row.height;
        TowerMinX = row.minX;
        TowerMaxX = row.maxX;
        // With no reach in hand a marker cannot light up on account of the held stone, so
        // brightness depends on the tower alone.
        HeldMinX = HeldMaxX = HeldMaxY = 0.0f;
        LimitExceeded = false;
        // Starts as missing, so the rows without a goal also prove that the check clears it.
        GoalMissing = true;
        TMainGame::CheckGoalsAndLimits();
        EXPECT_EQ(GoalMissing, row.goalMissing);
        EXPECT_EQ(LimitExceeded, row.limitExceeded);
        for (int m = 0; m < gmCount; ++m) {
            EXPECT_EQ(GoalMarkers[static_cast<std::size_t>(m)].Active, row.active[static_cast<std::size_t>(m)]) << m;
            // Met goals and exceeded limits are lit; a goal not met stays dark without a stone
            // in hand that would reach it.
            if (m == gmHeightGoal && row.active[0]) {
                EXPECT_EQ(GoalMarkers[0].Bright, !row.goalMissing);
            }
        }
    }
}

TEST_F(RoundRules, MarkersLightUpWhereTheStoneInHandWouldReach) {
    // Height goals sit 0.48 below the whole number, here at 7.52. A tower rounded to 8 is above
    // that and one rounded to 7 below. The held stone's reach is not rounded: 7.6 lights the
    // marker, while 7.5, which would round to 8, does not.
    HeightGoal = 8 - 0.48f;
    RightLimit = 2.0f;
    LeftGoal = LeftLimit = RightGoal = HeightLimit = 0.0f;
    OrderMode = false;
    TowerHeight = 3.0f;
    TowerMaxX = 1.0f;
    HeldMaxY = 7.6f;
    HeldMaxX = 1.9f;
    TMainGame::CheckGoalsAndLimits();
    EXPECT_TRUE(GoalMissing);
    EXPECT_TRUE(GoalMarkers[gmHeightGoal].Bright);
    EXPECT_FALSE(GoalMarkers[gmRightLimit].Bright);
    HeldMaxY = 7.5f;
    HeldMaxX = 2.1f;
    TMainGame::CheckGoalsAndLimits();
    EXPECT_FALSE(GoalMarkers[gmHeightGoal].Bright);
    EXPECT_TRUE(GoalMarkers[gmRightLimit].Bright);
    // The held stone reaches 2.1, past the limit of 2, but the tower only 1. The marker warns, yet
    // the limit counts as exceeded only through placed stones.
    EXPECT_FALSE(LimitExceeded);
}

TEST_F(RoundRules, TheLimitTimerRunsOnlyWhileTheTowerIsStillFromTheSecondFrameOn) {
    // The limit is 1.52. A tower of 2.2 rounds to 2 and is beyond it; the 1.4 at the end rounds to
    // 1 and is within.
    HeightLimit = 2 - 0.48f;
    HeightGoal = LeftGoal = RightGoal = LeftLimit = RightLimit = 0.0f;
    StabilityThreshold = 0.05f;
    OrderMode = false;
    TowerHeight = 2.2f;
    MaxStoneSpeed = 0.0f;
    LimitExceeded = false;
    LimitTimer = 0.0f;
    // The first frame beyond only sets LimitExceeded. The timer and the warning start in a frame
    // that finds it set already, so a tower that is over the limit for a single frame stays
    // silent.
    TMainGame::CheckGoalsAndLimits();
    EXPECT_TRUE(LimitExceeded);
    EXPECT_EQ(LimitTimer, 0.0f) << "first frame beyond";
    EXPECT_EQ(sounds.Plays(sndLimit), 0);
    TMainGame::CheckGoalsAndLimits();
    EXPECT_EQ(LimitTimer, kFrameSeconds);
    EXPECT_EQ(sounds.Plays(sndLimit), 1);
    TMainGame::CheckGoalsAndLimits();
    // The warning is still playing, so it is not started a second time.
    EXPECT_EQ(sounds.Plays(sndLimit), 1);
    // The tower moves: the time starts again, the warning with it once it is quiet.
    MaxStoneSpeed = 0.05f;
    TMainGame::CheckGoalsAndLimits();
    EXPECT_EQ(LimitTimer, 0.0f);
    MaxStoneSpeed = 0.0f;
    // The warning has to be over before it can play again. LimitExceeded stayed set while the
    // tower moved, so the timer starts again in the very next quiet frame, without the extra first
    // frame.
    sounds.Finish(sndLimit);
    TMainGame::CheckGoalsAndLimits();
    EXPECT_EQ(sounds.Plays(sndLimit), 2);
    // Back within the limit.
    TowerHeight = 1.4f;
    TMainGame::CheckGoalsAndLimits();
    EXPECT_FALSE(LimitExceeded);
    EXPECT_EQ(LimitTimer, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Tilt bonus, points and records

TEST_F(RoundRules, TheTiltBonusCountsStonesTurnedTwentyToSeventyDegrees) {
    LoadShapes();
    // What counts is the lean from the nearest horizontal, whichever way the stone is turned: 110
    // degrees is 70 and 160 is 20, both bounds included, while 80 and 90 are too steep. The sign
    // does not matter either.
    const struct {
        double degrees;
        bool bonus;
    } rows[] = {{0, false},  {10, false}, {19.9, false}, {20, true},   {45, true},  {70, true},
                {70.1, false}, {80, false}, {90, false}, {110, true}, {160, true}, {-30, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.degrees);
        PlaceBody(1, 3, TurnedZ(row.degrees, 0, 1.0f, 0));
        PlacedCount = 1;
        FailedStone = 0;
        TMainGame::MeasureTower();
        EXPECT_EQ(TiltBonus, row.bonus ? KindTiltBonus[3] : 0);
        EXPECT_EQ(FailedStone, 0);
    }
    // Recomputed every frame: a stone that lies flat again loses it.
    PlaceBody(1, 3, TurnedZ(30, 0, 1.0f, 0));
    PlaceBody(2, 4, TurnedZ(45, 0, 2.0f, 0));
    TMainGame::MeasureTower();
    // Kinds 3 and 4 give 9 + 12 = 21. Once the first stone lies flat only the 12 of the second
    // remain, so the sum starts from 0 at each measurement.
    EXPECT_EQ(TiltBonus, KindTiltBonus[3] + KindTiltBonus[4]);
    StoneBodies[1]->SetMatrix(TurnedZ(0, 0, 1.0f, 0));
    TMainGame::MeasureTower();
    EXPECT_EQ(TiltBonus, KindTiltBonus[4]);
}

TEST_F(RoundRules, TheTowerIsMeasuredFromTheSocketsCentreLine) {
    LoadShapes();
    // A box (1 x 0.5) lying at x = 2, y = 0.25 and a cube standing on it at x = 2.3.
    PlaceBody(1, 1, Translation(2.0f, 0.25f, 0));
    PlaceBody(2, 8, Translation(2.3f, 1.0f, 0));
    HighestStone = 0;
    TMainGame::MeasureTower();
    // The cube's centre is at 1.0 and half its side is 0.5, so its top is at 1.5. Its right edge,
    // 2.3 + 0.5 = 2.8, lies beyond the box's at 2.5.
    EXPECT_NEAR(TowerHeight, 1.5f, 1e-5f);
    EXPECT_EQ(HighestStone, 2);
    EXPECT_EQ(TowerMinX, 0.0f);  // every stone right of 0: the left reach stays 0
    EXPECT_NEAR(TowerMaxX, 2.8f, 1e-5f);
    // Below y = 0 nothing counts as height; the highest stone keeps its number.
    StoneBodies[1]->SetMatrix(Translation(-1.0f, -1.0f, 0));
    StoneBodies[2]->SetMatrix(Translation(-2.0f, -1.0f, 0));
    TMainGame::MeasureTower();
    EXPECT_EQ(TowerHeight, 0.0f);
    EXPECT_EQ(HighestStone, 2);
    // The cube at -2 reaches to -2.5, the box at -1 only to -1.5. Both reaches start from 0 at
    // each measurement, so the right one falls back from 2.8 to 0.
    EXPECT_NEAR(TowerMinX, -2.5f, 1e-5f);
    EXPECT_EQ(TowerMaxX, 0.0f);
}

TEST_F(RoundRules, RecordPointsAreKeptInSixteenBits) {
    // A plain cast would turn 65536 into 0 and -5 into 65531; the value has to be clamped at both
    // ends instead. The argument is 64 bits wide, and the last row would be lost in a 32-bit one.
    const std::map<std::int64_t, std::uint16_t> rows = {
        {-5, 0}, {0, 0}, {1, 1}, {65535, 65535}, {65536, 65535}, {70000, 65535}, {std::int64_t{1} << 40, 65535}};
    for (const auto& [points, stored] : rows)
        EXPECT_EQ(RecordPointsOf(points), stored) << points;
}

TEST_F(RoundRules, ANewRecordOnlyAboveTheStoredOne) {
    LoadShapes();
    // The total is the rounded height plus stone points plus tilt bonus. In the last two rows it
    // is 100 + 32767 + 32767 = 65634, which is cut to 65535 before the comparison: equal to a
    // stored 65535, so no record, but above 60000. The sum itself must not be made in 16 bits.
    const struct {
        int record;
        float height;
        int stonePoints, tilt;
        bool newRecord;
        int stored;
    } rows[] = {
        {50, 2.4f, 46, 1, false, 50},   // 2 + 46 + 1 = 49: below
        {50, 2.5f, 47, 1, false, 50},   // 2.5 rounds to 2: 50, equal
        {50, 2.6f, 47, 1, true, 51},    // 3 + 47 + 1
        {0, 1.0f, -30, 0, false, 0},    // negative points never make a record
        {0, 1.0f, 0, 0, true, 1},
        {65535, 100.0f, 32767, 32767, false, 65535},  // beyond 16 bits: no more than the stored maximum
        {60000, 100.0f, 32767, 32767, true, 65535},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        ResetRoundGlobals();
        // Comes after the reset so that the time is the fixture's again; the end of the round is
        // reckoned from it below.
        NowTicks = clock;
        StillTower(1);
        RecordPoints[static_cast<std::size_t>(RecordSlot(CurrentLevel))] = static_cast<std::uint16_t>(row.record);
        TowerHeight = row.height;
        StonePoints = static_cast<std::int16_t>(row.stonePoints);
        TiltBonus = static_cast<std::int16_t>(row.tilt);
        GoalMissing = false;
        StonesToUse = 0;
        OrderMode = false;
        // Puts the round one frame before its end: quiet for longer than 0.3 s, countdown running,
        // half a frame short of 5.9 s. One call adds 0.016 to 5.892 and passes the mark. The half
        // frame keeps float rounding from deciding which frame solves it.
        QuietTimer = 0.31f;
        CountdownRunning = true;
        StableTime = 5.9f - kFrameSeconds / 2;
        TMainGame::JudgeTower();
        ASSERT_TRUE(RoundSolved);
        EXPECT_EQ(NewRecordPending, row.newRecord);
        EXPECT_EQ(RecordOf(CurrentLevel), row.stored);
        EXPECT_EQ(sounds.events.back(), row.newRecord ? "play 10" : "play 5");
        EXPECT_EQ(RecordRingShown, row.newRecord);
        EXPECT_EQ(EndTimer, clock + kRoundEndDelay);
        // Cleared by hand so that a ring lit by one row cannot pass for the next row's result.
        RecordRingShown = false;
    }
}

// ---------------------------------------------------------------------------------------------
// The stability countdown

TEST_F(RoundRules, TheCountdownStartsAfterQuietTicksAndSolvesAtFiveNineSeconds) {
    LoadShapes();
    StillTower(2);
    StoneKinds[3] = 1;  // a stone left: no failure for want of stones
    GoalMissing = false;
    // Equal to the two stones placed. With a higher number the countdown would not start at all.
    StonesToUse = 2;
    StabilityThreshold = 0.05f;
    float quiet = 0.0f;
    int frame = 0;
    // Time moves on before the judgement, so EndTimer can be compared with the clock of the frame
    // that solved the round.
    auto judge = [&] {
        clock += kFrameMs;
        NowTicks = clock;
        TMainGame::JudgeTower();
        ++frame;
    };
    // Quiet for more than 0.3 s before the countdown runs.
    while (!CountdownRunning && frame < 100) {
        judge();
        quiet += kFrameSeconds;
    }
    EXPECT_GT(quiet, 0.3f);
    // One frame less was not yet enough, so the countdown started in the first frame past 0.3 s.
    // That frame also counts towards the stable time, which is why it already stands at one frame.
    EXPECT_LE(quiet - kFrameSeconds, 0.3f);
    EXPECT_EQ(StableTime, kFrameSeconds);
    // The tick starts in the frame that passes half a second, endless.
    while (StableTime < 0.5f)
        judge();
    EXPECT_EQ(sounds.Count("repeats 8 -1"), 1);
    EXPECT_EQ(sounds.Plays(sndCountdownTick), 1);
    EXPECT_LT(StableTime - kFrameSeconds, 0.5f);
    // A stone moving at 5.8 s breaks the countdown: back to 0, silent, the line laid out again.
    std::vector<std::string> placements;
    // Records what is laid out instead of doing it, so the test can see that breaking the
    // countdown places the line exactly once.
    PlayServices.ParsePlacement = [&](const std::string& p) { placements.push_back(p); };
    MenuItems[5].Text = "TOWER MUST BE STABLE FOR 0.1 SEC.";
    while (StableTime < 5.8f)
        judge();
    EXPECT_FALSE(RoundSolved);
    // The motion is along z alone, and 0.06 is just above the threshold of 0.05: the whole speed
    // counts, not only the movement in the picture.
    StoneBodies[2]->SetVelocity(D3DXVECTOR3(0, 0, 0.06f));
    judge();
    EXPECT_EQ(StableTime, 0.0f);
    EXPECT_FALSE(CountdownRunning);
    EXPECT_EQ(EndTimer, 0u);
    EXPECT_EQ(sounds.events.back(), "stop 8");
    EXPECT_EQ(placements, (std::vector<std::string>{"5-30,"}));
    EXPECT_EQ(MenuItems[5].Text, "");
    // Quiet again: another 0.3 s, then from 0 to 5.9 s.
    StoneBodies[2]->SetVelocity(D3DXVECTOR3(0, 0, 0));
    int frames = 0;
    while (!RoundSolved && frames < 1000) {
        judge();
        ++frames;
    }
    ASSERT_TRUE(RoundSolved);
    float t = 0.0f;
    int expected = 0;
    // Takes 19 frames. The last of them is also the first stable one, so the second loop starts at
    // one frame time and needs 368 more to pass 5.9 s: 387 in all.
    for (float q = 0.0f; !(q > 0.3f); ++expected)
        q += kFrameSeconds;  // frames of quiet; the last one also counts
    for (t = kFrameSeconds; t < 5.9f; ++expected)
        t += kFrameSeconds;
    EXPECT_EQ(frames, expected);
    // Once before the break and once after it: the tick has to start again with the new countdown.
    EXPECT_EQ(sounds.Plays(sndCountdownTick), 2);
    EXPECT_EQ(EndTimer, clock + kRoundEndDelay);
}

TEST_F(RoundRules, AMovingTowerOrAMissingStoneKeepsTheCountdownFromStarting) {
    LoadShapes();
    const struct {
        const char* name;
        float speed;
        bool goalMissing, limitExceeded;
        int stonesToUse;
        bool runs;
    } rows[] = {
        {"still, goals met", 0.0f, false, false, 2, true},
        {"at the threshold", 0.05f, false, false, 2, true},
        {"above the threshold", 0.0501f, false, false, 2, false},
        {"a goal not met", 0.0f, true, false, 2, false},
        {"a limit beyond", 0.0f, false, true, 2, false},
        {"a stone more to use", 0.0f, false, false, 3, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ResetRoundGlobals();
        StillTower(2);
        StoneKinds[3] = 1;
        StabilityThreshold = 0.05f;
        // Only the first stone moves, so the highest speed among the stones has to be found, not
        // that of the last one. The judgement does not move the bodies, so the speed stays the
        // same for all the frames.
        StoneBodies[1]->SetVelocity(D3DXVECTOR3(row.speed, 0, 0));
        GoalMissing = row.goalMissing;
        LimitExceeded = row.limitExceeded;
        StonesToUse = static_cast<std::uint8_t>(row.stonesToUse);
        // 40 frames are 0.64 s, about twice the quiet time needed, so a countdown that could start
        // has started.
        for (int i = 0; i < 40; ++i)
            TMainGame::JudgeTower();
        EXPECT_EQ(CountdownRunning, row.runs);
        EXPECT_EQ(StableTime > 0.0f, row.runs);
        // The speed is measured in the rows where the countdown does not start as well.
        EXPECT_NEAR(MaxStoneSpeed, row.speed, 1e-6f);
    }
}

// ---------------------------------------------------------------------------------------------
// Failures

TEST_F(RoundRules, EachFailureWithItsCauseStoneAndSound) {
    LoadShapes();
    // arrange sets up one cause on an otherwise sound tower, and judge runs the method that finds
    // it: MeasureTower in one call, or JudgeTower frame by frame where time has to pass.
    struct Row {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> judge;
        std::uint8_t cause, stone;
        int sound;
    };
    const auto measure = [] { TMainGame::MeasureTower(); };
    // The stone numbers follow the cause: the one that fell or broke the order, or kWholeTower
    // where no single stone is to blame. In the order row the second stone is 1.49 - 1.0 = 0.49
    // above the first, just short of 0.5. The last row needs 157 frames of 0.016 s to pass 2.5 s,
    // within its cap of 200.
    const Row rows[] = {
        {"a stone on the floor", [this] {
             StillTower(2);
             FloorContactEvent->ContactMarker = 255;
         },
         measure, fcFloor, kWholeTower, sndFloorFail},
        {"a stone fallen below -3",
         [this] {
             StillTower(3);
             StoneBodies[2]->SetMatrix(Translation(5, -2.76f, 0));  // the box's lowest point at -3.01
         },
         measure, fcFell, 2, sndFail},
        {"order mode: a stone less than 0.5 above the one before",
         [this] {
             StillTower(2);
             OrderMode = true;
             StoneBodies[1]->SetMatrix(Translation(0, 1.0f, 0));
             StoneBodies[2]->SetMatrix(Translation(0, 1.49f, 0));
         },
         measure, fcOrder, 2, sndFail},
        {"a limit beyond for more than 2 s", [this] {
             StillTower(1);
             LimitTimer = 2.001f;
         }, measure, fcNone,
         kWholeTower, sndFail},
        {"no stone left and no solvable tower for 2.5 s",
         [this] {
             StillTower(2);
             GoalMissing = true;
         },
         [] {
             for (int i = 0; i < 200 && FailedStone == 0; ++i)
                 TMainGame::JudgeTower();
         },
         fcNone, 1, sndFail},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ResetRoundGlobals();
        OrderMode = false;
        // The marker belongs to the contact event, not to the round, and the first row sets it.
        // Left at 255 it would make the later rows fail for the floor instead of their own cause.
        FloorContactEvent->ContactMarker = 0;
        sounds = SoundLog{};
        // Both loops are marked as playing, so that the failure has something to stop; the two
        // stop events are counted below.
        sounds.playing = {sndCountdownTick, sndAmbient};
        row.arrange();
        row.judge();
        EXPECT_EQ(FailCause, row.cause);
        EXPECT_EQ(FailedStone, row.stone);
        EXPECT_EQ(sounds.Plays(row.sound), 1);
        EXPECT_EQ(sounds.Count("stop 8"), 1);
        EXPECT_EQ(sounds.Count("stop 14"), 1);
        EXPECT_EQ(CoachMessageRequest, kBuildMessage);
        // Only the first failure counts.
        const std::vector<std::string> before = sounds.events;
        FloorContactEvent->ContactMarker = 255;
        StoneBodies[1]->SetMatrix(Translation(0, -5, 0));
        TMainGame::MeasureTower();
        EXPECT_EQ(FailedStone, row.stone);
        EXPECT_EQ(FailCause, row.cause);
        EXPECT_EQ(sounds.events, before);
    }
}

TEST_F(RoundRules, MoreStonesToUseThanTheRoundHasFailsTwoAndAHalfSecondsAfterTheLast) {
    LoadShapes();
    StillTower(3);
    GoalMissing = false;
    StonesToUse = 4;
    int expected = 0;
    // 156 frames give 2.496 s and 157 give 2.512 s, so the failure is due in frame 157.
    for (float t = 0.0f; !(t > 2.5f); ++expected)
        t += kFrameSeconds;
    int frames = 0;
    while (FailedStone == 0 && frames < 1000) {
        TMainGame::JudgeTower();
        ++frames;
        // The tower is still and no goal is missing, but with three stones of four the round
        // cannot be solved, so the countdown must not start while the time runs out.
        ASSERT_FALSE(CountdownRunning);
    }
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(FailedStone, 1);
    EXPECT_EQ(FailCause, fcNone);
    EXPECT_EQ(sounds.Plays(sndFail), 1);
    // While a stone is left there is no such failure.
    ResetRoundGlobals();
    StillTower(3);
    StoneKinds[4] = 1;
    StonesToUse = 4;
    // 400 frames are 6.4 s, more than twice the time that fails the round above. The timer must
    // not even start while slot 4 holds a stone.
    for (int i = 0; i < 400; ++i)
        TMainGame::JudgeTower();
    EXPECT_EQ(FailedStone, 0);
    EXPECT_EQ(NoStoneTimer, 0.0f);
}

TEST_F(RoundRules, ATangramStoneOutsideWaitsForTheRemainingStonesOrFailsAtOnceWhenStrict) {
    UseSet(kDemoSet);
    CurrentLevel = 6;  // the demo tangram house
    LoadCurrentLevel();
    TargetStoneCount = 0;
    TMainGame::LoadRecordTower();
    ASSERT_TRUE(TangramLevel);
    for (bool strict : {false, true}) {
        SCOPED_TRACE(strict);
        ResetRoundGlobals();
        // Set again after the reset for each pass, so both passes judge the same tangram round and
        // differ in StrictTangram alone.
        TangramLevel = TangramTarget = true;
        StrictTangram = strict;
        // A cube moving, well right of the house, and stones still to come.
        TZRBody* b = PlaceBody(1, 1, Translation(3.0f, 0.5f, 0));
        b->SetVelocity(D3DXVECTOR3(0.7f, 0, 0));
        StoneKinds[2] = 1;
        AppearValue = kAppearShown;
        // Starts at 0, so the 0.7 found below must come from the measuring and judging of this
        // frame.
        MaxStoneSpeed = 0.0f;
        sounds = SoundLog{};
        TMainGame::MeasureTower();
        TMainGame::JudgeTower();
        EXPECT_TRUE(StoneOutside);
        // Strict, the stone outside ends the round at once and is named as the cause. Otherwise
        // the round goes on, because a stone is still waiting in slot 2.
        EXPECT_EQ(FailedStone, strict ? 1 : 0);
        EXPECT_EQ(FailCause, strict ? fcOrder : fcNone);
        EXPECT_EQ(sounds.Plays(sndFail), strict ? 1 : 0);
        if (!strict) {
            // The fade of the next stone waits for a calm tower: it must see this one move.
            EXPECT_NEAR(MaxStoneSpeed, 0.7f, 1e-5f);
            EXPECT_FALSE(CountdownRunning);
        }
    }
}

TEST_F(RoundRules, OrderModeAllowsAStoneExactlyHalfAUnitAboveTheOneBefore) {
    LoadShapes();
    StillTower(2);
    OrderMode = true;
    // 1.0 and 1.5 are exact in float, so the gap is exactly 0.5 and the comparison is tested at
    // its very edge.
    StoneBodies[1]->SetMatrix(Translation(0, 1.0f, 0));
    StoneBodies[2]->SetMatrix(Translation(0, 1.5f, 0));
    TMainGame::MeasureTower();
    EXPECT_EQ(FailedStone, 0);
    // The limit timer likewise needs more than 2 s.
    LimitTimer = 2.0f;
    TMainGame::MeasureTower();
    EXPECT_EQ(FailedStone, 0);
}

TEST_F(RoundRules, AFailureLetsTheStoneInHandGo) {
    LoadShapes();
    StoneKinds.fill(0);
    StoneKinds[1] = 1;
    SpawnMatrix = Translation(0, 3, 0);
    TMainGame::CreateHeldStone();
    // Both bodies must exist first; otherwise the null checks after the failure would prove
    // nothing.
    ASSERT_NE(HeldStone, nullptr);
    ASSERT_NE(HeldStoneFollower, nullptr);
    FailCause = fcNone;
    TMainGame::FailRound(kWholeTower);
    EXPECT_EQ(HeldStone, nullptr);
    EXPECT_EQ(HeldStoneFollower, nullptr);
    EXPECT_TRUE(FailZoomOut);
}

// ---------------------------------------------------------------------------------------------
// Game keys per play state

struct KeyRow {
    const char* name;
    std::uint8_t state;
    std::vector<SDL_Scancode> keys;
    // Whether the round is already over and waits for its end. It decides what R does: with it
    // set, R asks for the restart; without it, R acts in play alone.
    bool endTimer;
    std::uint8_t stateAfter;
    bool manualRestart, restartRequested, recordRing, showFps;
    int refusals;  // TAB on a level without swapping
};

TEST_F(RoundRules, GameKeysActInTheirStatesOnly) {
    const KeyRow rows[] = {
        {"R in play", gsPlay, {SDL_SCANCODE_R}, false, gsRoundFadeOut, true, false, false, false, 0},
        {"R in play, round over", gsPlay, {SDL_SCANCODE_R}, true, gsRoundFadeOut, true, true, false, false, 0},
        {"R fading out, round over", gsRoundFadeOut, {SDL_SCANCODE_R}, true, gsRoundFadeOut, false, true, false, false, 0},
        {"R fading out after R", gsRoundFadeOut, {SDL_SCANCODE_R}, false, gsRoundFadeOut, false, false, false, false, 0},
        {"R entering the game", gsEnterGame, {SDL_SCANCODE_R}, true, gsEnterGame, false, true, false, false, 0},
        {"R fading in", gsRoundFadeIn, {SDL_SCANCODE_R}, false, gsRoundFadeIn, false, false, false, false, 0},
        {"Escape in play", gsPlay, {SDL_SCANCODE_ESCAPE}, false, gsLeaveFadeOut, false, false, false, false, 0},
        {"Escape fading out", gsRoundFadeOut, {SDL_SCANCODE_ESCAPE}, false, gsRoundFadeOut, false, false, false, false, 0},
        {"Escape at the round reset", gsRoundReset, {SDL_SCANCODE_ESCAPE}, false, gsRoundReset, false, false, false, false, 0},
        {"Escape fading in", gsRoundFadeIn, {SDL_SCANCODE_ESCAPE}, false, gsRoundFadeIn, false, false, false, false, 0},
        {"Escape entering the game", gsEnterGame, {SDL_SCANCODE_ESCAPE}, false, gsEnterGame, false, false, false, false, 0},
        {"TAB in play", gsPlay, {SDL_SCANCODE_TAB}, false, gsPlay, false, false, false, false, 1},
        {"TAB fading out", gsRoundFadeOut, {SDL_SCANCODE_TAB}, false, gsRoundFadeOut, false, false, false, false, 0},
        {"TAB entering the game", gsEnterGame, {SDL_SCANCODE_TAB}, false, gsEnterGame, false, false, false, false, 0},
        {"F3 in play", gsPlay, {SDL_SCANCODE_F3}, false, gsPlay, false, false, true, false, 0},
        {"F3 fading in", gsRoundFadeIn, {SDL_SCANCODE_F3}, false, gsRoundFadeIn, false, false, false, false, 0},
        {"Shift+I in play", gsPlay, {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_I}, false, gsPlay, false, false, false, true, 0},
        {"right Shift+I fading out", gsRoundFadeOut, {SDL_SCANCODE_RSHIFT, SDL_SCANCODE_I}, false, gsRoundFadeOut, false,
         false, false, true, 0},
        {"I alone", gsPlay, {SDL_SCANCODE_I}, false, gsPlay, false, false, false, false, 0},
    };
    for (const KeyRow& row : rows) {
        SCOPED_TRACE(row.name);
        ResetRoundGlobals();
        sounds = SoundLog{};
        StoneSwapAllowed = false;
        ShowFps = true;  // without Shift the readout goes
        // Both this and CameraIntro start opposite to what a key would make of them, so a change
        // is visible.
        RecordRingShown = false;
        CameraIntro = true;
        GameState = row.state;
        // A second ahead, so the round's end is pending but not yet due when the key arrives.
        EndTimer = row.endTimer ? clock + 1000 : 0;
        NowTicks = clock;
        for (SDL_Scancode k : row.keys)
            Key(k, true);
        TMainGame::HandleGameKeys();
        for (SDL_Scancode k : row.keys)
            Key(k, false);
        EXPECT_EQ(GameState, row.stateAfter);
        EXPECT_EQ(ManualRestart, row.manualRestart);
        EXPECT_EQ(RestartRequested, row.restartRequested);
        EXPECT_EQ(RecordRingShown, row.recordRing);
        EXPECT_EQ(ShowFps, row.showFps);
        EXPECT_EQ(sounds.Plays(sndNoSwap), row.refusals);
        if (row.restartRequested) {
            // R does not end the round itself but moves the timer one tick into the past, so that
            // the end is already due.
            EXPECT_EQ(EndTimer, NowTicks - 1);
        }
        if (row.restartRequested || row.manualRestart) {
            EXPECT_FALSE(CameraIntro);
        }
        // Needed after the releases: without this update the key would still be seen as held, and
        // the next row with the same key would have no new press.
        PlayServices.UpdateInput();  // the keys are up again for the next row
    }
}

} // namespace
