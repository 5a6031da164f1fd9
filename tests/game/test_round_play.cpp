// Whole rounds on the real physics, played through the frame dispatcher with the keyboard and
// the mouse as a player would: the states the game passes, the judging, the records.
#include "RoundFixture.h"

#include <chrono>
#include <cstring>
#include <iterator>

using namespace roundtest;

namespace {

using States = std::vector<std::uint8_t>;

std::vector<std::uint8_t> Slots(int from, int to) {
    return std::vector<std::uint8_t>(StoneKinds.begin() + from, StoneKinds.begin() + to + 1);
}

// The height of a kind's stone: its hull's own extent.
float HeightOfKind(std::uint8_t kind) {
    const THullExtent e = HullExtent(kind, Translation(0, 0, 0));
    return e.MaxY - e.MinY;
}

class RoundPlay : public RoundTest {
protected:
    // Stacks stones over x = 0 until the countdown runs, a stone fails or `most` are placed;
    // returns the points the placed stones earned.
    int StackUntilCountdown(int most) {
        int points = 0;
        while (!CountdownRunning && FailedStone == 0 && PlacedCount < most) {
            const std::uint8_t kind = KindOfSlot(PlacedCount + 1);
            if (kind == 0 || !PlaceStone(0.0f))
                break;
            points += KindPoints[kind];
            RunUntil([] { return LastStoneSettled || CountdownRunning || FailedStone != 0; }, 300);
            Frames(30);
        }
        return points;
    }
};

} // namespace

TEST_F(RoundPlay, HeightGoalReachedByStonesDroppedStraightDown) {
    StartAt(kDemoSet, kFirstStones);
    EXPECT_EQ(states, (States{gsEnterGame, gsRoundReset, gsRoundFadeIn, gsPlay}));
    const int points = StartPoints + StackUntilCountdown(12);
    ASSERT_EQ(FailedStone, 0);
    ASSERT_TRUE(CountdownRunning);
    ASSERT_GE(PlacedCount, 2);

    // Every stone went down with the space bar and lies on the one below it.
    EXPECT_EQ(sounds.Plays(sndSpaceDrop), PlacedCount);
    EXPECT_EQ(sounds.Plays(sndContactDrop), 0);
    float stacked = 0.0f;
    for (int i = 1; i <= PlacedCount; ++i) {
        EXPECT_NEAR(StoneMatrices[static_cast<std::size_t>(i)]._41, 0.0f, 0.06f) << "stone " << i;
        stacked += HeightOfKind(StoneKinds[static_cast<std::size_t>(i)]);
    }
    EXPECT_NEAR(TowerHeight, stacked, 0.05f);
    // The goal is met by this tower, and was not without its last stone.
    EXPECT_TRUE(HeightBeyond(TowerHeight, HeightGoal));
    EXPECT_FALSE(HeightBeyond(TowerHeight - HeightOfKind(StoneKinds[static_cast<std::size_t>(PlacedCount)]), HeightGoal));
    EXPECT_FALSE(GoalMissing);

    // The countdown: it ticks from half a second on and solves the round at 5.9 s.
    ASSERT_TRUE(RunUntil([] { return RoundSolved; }, 600));
    EXPECT_GE(StableTime, 5.9f);
    EXPECT_LT(StableTime, 5.9f + 2 * kFrameSeconds);
    EXPECT_EQ(sounds.Plays(sndCountdownTick), 1);
    EXPECT_EQ(sounds.Count("repeats 8 -1"), 1);
    EXPECT_EQ(sounds.Plays(sndNewRecord), 1);
    EXPECT_EQ(sounds.Plays(sndSolved), 0);
    EXPECT_EQ(sounds.Count("ogg stop 1"), 1);
    EXPECT_EQ(EndTimer, clock + kRoundEndDelay);
    EXPECT_TRUE(RecordRingShown);
    EXPECT_EQ(RecordOf(kFirstStones), vcl::Round(TowerHeight) + points + TiltBonus);
    EXPECT_TRUE(NewRecordPending);

    const std::uint32_t solvedAt = clock;
    // A solved tower is frozen: the physics no longer steps.
    D3DMATRIX top = StoneMatrices[static_cast<std::size_t>(PlacedCount)];
    Frames(20);
    EXPECT_EQ(std::memcmp(&top, &StoneMatrices[static_cast<std::size_t>(PlacedCount)], sizeof top), 0);

    // Three seconds later the round ends: the record is written, the next level comes.
    ASSERT_TRUE(RunUntil([] { return GameState != gsPlay; }, 400));
    EXPECT_GE(clock, solvedAt + kRoundEndDelay);
    EXPECT_LE(clock, solvedAt + kRoundEndDelay + 2 * kFrameMs);
    EXPECT_FALSE(NewRecordPending);
    EXPECT_EQ(RecordStonesOf(kFirstStones), PlacedCount);
    EXPECT_TRUE(vcl::FileExists(RecordFilePath(kFirstStones)));
    ASSERT_TRUE(RunUntil([] { return GameState == gsPlay; }, 400));
    EXPECT_EQ(CurrentLevel, kFirstStones + 1);
    EXPECT_EQ(PlacedCount, 0);
    EXPECT_EQ(states, (States{gsEnterGame, gsRoundReset, gsRoundFadeIn, gsPlay, gsRoundFadeOut, gsRoundReset,
                              gsRoundFadeIn, gsPlay}));
}

TEST_F(RoundPlay, AStonePastTheSocketsEdgeFallsAndTheLevelIsReplayed) {
    StartAt(kDemoSet, kFirstStones);
    // The socket is 3 wide: a stone 1 wide whose centre lies 0.45 past its edge.
    ASSERT_TRUE(PlaceStone(1.95f));
    EXPECT_EQ(FailedStone, 0);
    ASSERT_TRUE(RunUntil([] { return FailedStone != 0; }, 300)) << "the stone stayed on the socket";
    EXPECT_EQ(FailedStone, kWholeTower);
    EXPECT_EQ(FailCause, fcFloor);
    EXPECT_EQ(sounds.Plays(sndFloorFail), 1);
    EXPECT_EQ(sounds.Plays(sndFail), 0);
    EXPECT_TRUE(FailZoomOut);
    EXPECT_GT(ShakeDeadline, clock);
    EXPECT_LE(ShakeDeadline, clock + 500);
    EXPECT_EQ(HeldStone, nullptr);
    EXPECT_EQ(HeldStoneFollower, nullptr);
    EXPECT_EQ(FloorContactEvent->ContactMarker, 0);
    // The end timer starts in the next frame; the failed stone keeps falling meanwhile.
    Frame();
    EXPECT_EQ(EndTimer, clock + kRoundEndDelay);
    const float y = StoneMatrices[1]._42;
    Frames(5);
    EXPECT_NE(StoneMatrices[1]._42, y);
    ASSERT_TRUE(RunUntil([] { return GameState != gsPlay; }, 400));
    ASSERT_TRUE(RunUntil([] { return GameState == gsPlay; }, 400));
    EXPECT_EQ(CurrentLevel, kFirstStones);
    EXPECT_EQ(RecordOf(kFirstStones), 0);
    EXPECT_FALSE(vcl::FileExists(RecordFilePath(kFirstStones)));
    EXPECT_EQ(FailedStone, 0);
    EXPECT_EQ(PlacedCount, 0);
    EXPECT_EQ(states, (States{gsEnterGame, gsRoundReset, gsRoundFadeIn, gsPlay, gsRoundFadeOut, gsRoundReset,
                              gsRoundFadeIn, gsPlay}));
}

TEST_F(RoundPlay, AHeightLimitExceededByAStillTowerFailsAfterTwoSeconds) {
    mkdata::LevelSpec level = BlockLevel();
    level.sequence = {2, 2, 2};
    level.stoneCount = 3;
    level.heightLimit = 2;  // a rounded height of 2 is already beyond it
    level.heightGoal = 5;   // out of reach: the countdown never starts
    WriteTestLevel(1, level);
    StartAt(kTestSet, 1);
    ASSERT_TRUE(PlaceStone(0.0f));
    RunUntil([] { return LastStoneSettled; }, 300);
    Frames(30);
    EXPECT_FALSE(LimitExceeded);
    EXPECT_TRUE(GoalMarkers[gmHeightLimit].Active);
    // Lit only because the next stone, where it hangs, would reach beyond it.
    EXPECT_GT(HeldMaxY, HeightLimit);
    EXPECT_TRUE(GoalMarkers[gmHeightLimit].Bright);
    ASSERT_TRUE(PlaceStone(0.0f));
    ASSERT_TRUE(RunUntil([] { return LimitTimer > 0.0f; }, 300));
    const std::uint32_t startedAt = clock;
    EXPECT_TRUE(LimitExceeded);
    EXPECT_TRUE(GoalMarkers[gmHeightLimit].Bright);
    EXPECT_NEAR(TowerHeight, 2.0f, 0.05f);
    EXPECT_EQ(sounds.Plays(sndLimit), 1);
    EXPECT_FALSE(CountdownRunning);
    ASSERT_TRUE(RunUntil([] { return FailedStone != 0; }, 300));
    // The timer counts only while the tower is at rest; it ran out past 2 s.
    EXPECT_GE(clock - startedAt, 2000u);
    EXPECT_LE(clock - startedAt, 2000u + 3 * kFrameMs);
    EXPECT_EQ(FailedStone, kWholeTower);
    EXPECT_EQ(FailCause, fcNone);
    EXPECT_EQ(sounds.Plays(sndFail), 1);
    EXPECT_EQ(sounds.Plays(sndFloorFail), 0);
    EXPECT_EQ(sounds.Plays(sndLimit), 1);
    ASSERT_TRUE(RunUntil([] { return GameState == gsRoundFadeOut; }, 400));
    EXPECT_EQ(sounds.Count("stop 13"), 1);
    ASSERT_TRUE(RunUntil([] { return GameState == gsPlay; }, 400));
    EXPECT_EQ(CurrentLevel, 1);
    EXPECT_EQ(RecordOf(1), 0);
    EXPECT_EQ(states, (States{gsEnterGame, gsRoundReset, gsRoundFadeIn, gsPlay, gsRoundFadeOut, gsRoundReset,
                              gsRoundFadeIn, gsPlay}));
}

TEST_F(RoundPlay, OrderModeIsSolvedAndItsSequenceGrowsByOneStone) {
    StartAt(kDemoSet, kInOrder);
    ASSERT_TRUE(OrderMode);
    const std::vector<std::uint8_t> first(StoneKinds.begin() + 1, StoneKinds.begin() + 5);
    EXPECT_EQ(first, (std::vector<std::uint8_t>{2, 3, 1, 0}));
    EXPECT_EQ(LevelSequenceLength, 3);
    StackUntilCountdown(3);
    ASSERT_EQ(FailedStone, 0);
    ASSERT_EQ(PlacedCount, 3);
    // No goal or limit in order mode: the stones in order, all of them, at rest.
    EXPECT_FALSE(GoalMissing);
    for (const TGoalMarker& m : GoalMarkers)
        EXPECT_FALSE(m.Active);
    for (int i = 2; i <= 3; ++i)
        EXPECT_GE(StoneMatrices[static_cast<std::size_t>(i)]._42, StoneMatrices[static_cast<std::size_t>(i - 1)]._42 + 0.5f);
    ASSERT_TRUE(RunUntil([] { return RoundSolved; }, 600));
    EXPECT_TRUE(NewRecordPending);
    EXPECT_GT(RecordOf(kInOrder), 0);

    // R while the solved round is still shown replays the level: the record is written first,
    // and the new load hands out one stone more, of the marked kind.
    Frames(5);
    Tap(SDL_SCANCODE_R);
    EXPECT_EQ(GameState, gsRoundFadeOut);
    EXPECT_TRUE(RestartRequested);
    EXPECT_TRUE(RestartWithRecord);
    EXPECT_EQ(RecordStonesOf(kInOrder), 3);
    EXPECT_TRUE(vcl::FileExists(RecordFilePath(kInOrder)));
    ASSERT_TRUE(RunUntil([] { return GameState == gsPlay; }, 400));
    EXPECT_EQ(CurrentLevel, kInOrder);
    const std::vector<std::uint8_t> grown(StoneKinds.begin() + 1, StoneKinds.begin() + 6);
    EXPECT_EQ(grown, (std::vector<std::uint8_t>{2, 3, 3, 1, 0}));
    EXPECT_EQ(LevelSequenceLength, 4);
    EXPECT_EQ(PlacedCount, 0);
    EXPECT_TRUE(TargetStoneCount == 3 && RecordTowerShown) << "the record tower stays on show";
    EXPECT_EQ(states, (States{gsEnterGame, gsRoundReset, gsRoundFadeIn, gsPlay, gsRoundFadeOut, gsRoundReset,
                              gsRoundFadeIn, gsPlay}));
}

TEST_F(RoundPlay, OrderModeFailsAStoneLowerThanTheOneBefore) {
    StartAt(kDemoSet, kInOrder);
    ASSERT_TRUE(PlaceStone(0.0f));  // the slab on the socket
    RunUntil([] { return LastStoneSettled; }, 300);
    Frames(30);
    // The cube beside the slab, on the socket: not 0.5 above the slab.
    ASSERT_TRUE(PlaceStone(-1.2f));
    ASSERT_TRUE(RunUntil([] { return FailedStone != 0; }, 200));
    EXPECT_EQ(FailedStone, 2);
    EXPECT_EQ(FailCause, fcOrder);
    EXPECT_EQ(sounds.Plays(sndFail), 1);
}

TEST_F(RoundPlay, TabSwapsTheStoneInHandWithTheNextOnceAPress) {
    mkdata::LevelSpec level = BlockLevel();
    level.sequence = {1, 2, 1, 2};
    level.stoneCount = 4;
    level.heightGoal = 5;
    WriteTestLevel(1, level);
    StartAt(kTestSet, 1);
    ASSERT_EQ(KindOfSlot(1), 1);
    TZRBody* before = HeldStone;
    Key(SDL_SCANCODE_TAB, true);
    Frames(4);
    Key(SDL_SCANCODE_TAB, false);
    Frame();
    const std::vector<std::uint8_t> swapped(StoneKinds.begin() + 1, StoneKinds.begin() + 6);
    EXPECT_EQ(swapped, (std::vector<std::uint8_t>{2, 1, 1, 2, 0}));
    EXPECT_EQ(sounds.Plays(sndSwap), 1);
    ASSERT_NE(HeldStone, nullptr);
    EXPECT_NE(HeldStone, before);
    // No stone placed yet: the cube appears over the socket's centre, 2 above what it lands on.
    const THullExtent cube = HullExtent(2, Translation(0, 0, 0));
    EXPECT_NEAR(TargetMatrix._41, 0.0f, 1e-5f);
    EXPECT_NEAR(TargetMatrix._42, std::fabs(cube.MinY) + 2.0f, 1e-5f);
    // A second press swaps back.
    Tap(SDL_SCANCODE_TAB);
    Frame();
    EXPECT_EQ(KindOfSlot(1), 1);
    EXPECT_EQ(sounds.Plays(sndSwap), 2);

    // While the next stone fades in nothing swaps.
    ASSERT_TRUE(PlaceStone(0.0f));
    ASSERT_LT(AppearValue, 255.25f);
    const std::vector<std::uint8_t> placedOne(StoneKinds.begin() + 1, StoneKinds.begin() + 6);
    Tap(SDL_SCANCODE_TAB);
    EXPECT_EQ(std::vector<std::uint8_t>(StoneKinds.begin() + 1, StoneKinds.begin() + 6), placedOne);
    EXPECT_EQ(sounds.Plays(sndSwap), 2);
    // Swapping is play, not a change of state.
    EXPECT_EQ(states, (States{gsEnterGame, gsRoundReset, gsRoundFadeIn, gsPlay}));
}

TEST_F(RoundPlay, TabOnALevelWithoutSwappingSoundsOncePerPress) {
    StartAt(kDemoSet, kInOrder);
    ASSERT_FALSE(StoneSwapAllowed);
    const std::vector<std::uint8_t> kinds(StoneKinds.begin() + 1, StoneKinds.begin() + 5);
    Key(SDL_SCANCODE_TAB, true);
    Frames(5);
    Key(SDL_SCANCODE_TAB, false);
    Frame();
    EXPECT_EQ(sounds.Plays(sndNoSwap), 1);
    // Pressed again while the refusal still sounds: nothing more.
    Tap(SDL_SCANCODE_TAB);
    Frame();
    EXPECT_EQ(sounds.Plays(sndNoSwap), 1);
    sounds.Finish(sndNoSwap);
    Tap(SDL_SCANCODE_TAB);
    Frame();
    EXPECT_EQ(sounds.Plays(sndNoSwap), 2);
    // Held on after the refusal has ended: still once for this press.
    sounds.Finish(sndNoSwap);
    Key(SDL_SCANCODE_TAB, true);
    Frames(2);
    sounds.Finish(sndNoSwap);
    Frames(3);
    Key(SDL_SCANCODE_TAB, false);
    Frame();
    EXPECT_EQ(sounds.Plays(sndNoSwap), 3);
    EXPECT_EQ(std::vector<std::uint8_t>(StoneKinds.begin() + 1, StoneKinds.begin() + 5), kinds);
}

TEST_F(RoundPlay, RDuringPlayReplaysTheLevelWithoutLoadingItAgain) {
    StartAt(kDemoSet, kFirstStones);
    ASSERT_TRUE(PlaceStone(0.0f));
    RunUntil([] { return LastStoneSettled; }, 300);
    const int loads = log.Count("ResetSkyBoxRotation");
    TQDModel* hull = StoneHullModels[1];
    Tap(SDL_SCANCODE_R);
    EXPECT_EQ(GameState, gsRoundFadeOut);
    EXPECT_TRUE(ManualRestart);
    EXPECT_FALSE(RestartRequested);
    ASSERT_TRUE(RunUntil([] { return GameState == gsPlay; }, 400));
    EXPECT_EQ(CurrentLevel, kFirstStones);
    EXPECT_EQ(PlacedCount, 0);
    EXPECT_EQ(StoneBodies[1], nullptr);
    EXPECT_NE(HeldStone, nullptr);
    EXPECT_FALSE(ManualRestart);
    // Neither the level file nor its meshes were read again.
    EXPECT_EQ(log.Count("ResetSkyBoxRotation"), loads);
    EXPECT_EQ(StoneHullModels[1], hull);
    EXPECT_EQ(RecordOf(kFirstStones), 0);
    EXPECT_EQ(states, (States{gsEnterGame, gsRoundReset, gsRoundFadeIn, gsPlay, gsRoundFadeOut, gsRoundReset,
                              gsRoundFadeIn, gsPlay}));
    EXPECT_EQ(sounds.Plays(sndRoundStart), 2);
}

TEST_F(RoundPlay, HoldingSpaceKeepsAFinishedRoundOnTheScreen) {
    StartAt(kDemoSet, kFirstStones);
    ASSERT_TRUE(PlaceStone(1.95f));
    ASSERT_TRUE(RunUntil([] { return EndTimer != 0; }, 300));
    Key(SDL_SCANCODE_SPACE, true);
    const std::uint32_t end = EndTimer;
    ASSERT_TRUE(RunUntil([end, this] { return clock > end + 500; }, 400));
    EXPECT_EQ(GameState, gsPlay);
    Key(SDL_SCANCODE_SPACE, false);
    Frame();
    Frame();
    EXPECT_EQ(GameState, gsRoundFadeOut);
}

TEST_F(RoundPlay, EscapeLeavesForTheLevelPageAndKeepsAPendingRecord) {
    mkdata::LevelSpec level = BlockLevel();
    level.sequence = {2, 2};
    level.stoneCount = 2;
    level.heightGoal = 1;
    WriteTestLevel(1, level);
    WriteTestLevel(2, level);
    StartAt(kTestSet, 1);
    ASSERT_TRUE(PlaceStone(0.0f));
    ASSERT_TRUE(RunUntil([] { return RoundSolved; }, 800));
    ASSERT_TRUE(NewRecordPending);
    Tap(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(GameState, gsLeaveFadeOut);
    EXPECT_TRUE(vcl::FileExists(RecordFilePath(1)));
    EXPECT_FALSE(NewRecordPending);
    ASSERT_TRUE(RunUntil([] { return GameState == gsMenu; }, 400));
    EXPECT_EQ(CurrentPage, pgLevelAndPlayer);
    EXPECT_EQ(menuPagesBuilt, 1);
    EXPECT_EQ(menuPictures, (std::vector<std::string>{"GRAPHICS\\M-4.K7G"}));
    EXPECT_EQ(ScreenFade, 0.0f);
    EXPECT_EQ(CurrentLevel, 1);
    EXPECT_EQ(states, (States{gsEnterGame, gsRoundReset, gsRoundFadeIn, gsPlay, gsLeaveFadeOut, gsLeavePrepareMenu,
                              gsLeaveFadeIn, gsMenu}));
    EXPECT_EQ(sounds.Count("ogg stop 1"), 2);  // the solve and the way back
}

TEST_F(RoundPlay, EscapeDoesNothingWhileAFadeRuns) {
    UseSet(kDemoSet);
    CurrentLevel = kFirstStones;
    GameState = gsMenu;
    ASSERT_TRUE(TMainGame::StartGame());
    Key(SDL_SCANCODE_ESCAPE, true);
    ASSERT_TRUE(RunUntil([] { return GameState == gsPlay || GameState >= gsLeaveFadeOut; }, 400));
    EXPECT_EQ(GameState, gsPlay) << "Escape held through the fades";
    EXPECT_EQ(states, (States{gsEnterGame, gsRoundReset, gsRoundFadeIn, gsPlay}));
    // In play the held key acts at once.
    Frame();
    EXPECT_EQ(GameState, gsLeaveFadeOut);
    Key(SDL_SCANCODE_ESCAPE, false);
}

TEST_F(RoundPlay, EscapeInTheFrameTheRoundEndsLeavesTheGame) {
    StartAt(kDemoSet, kFirstStones);
    ASSERT_TRUE(PlaceStone(1.95f));
    ASSERT_TRUE(RunUntil([] { return EndTimer != 0; }, 300));
    // The frame in which the end timer runs out is also the one that sees Escape.
    const std::uint32_t end = EndTimer;
    ASSERT_TRUE(RunUntil([end, this] { return clock + kFrameMs > end; }, 400));
    Key(SDL_SCANCODE_ESCAPE, true);
    Frame();
    Key(SDL_SCANCODE_ESCAPE, false);
    EXPECT_EQ(GameState, gsLeaveFadeOut);
    ASSERT_TRUE(RunUntil([] { return GameState == gsMenu; }, 400));
    EXPECT_EQ(menuPagesBuilt, 1);
}

TEST_F(RoundPlay, SolvingTheSetsLastLevelShowsTheSetSolvedPage) {
    mkdata::LevelSpec level = BlockLevel();
    level.sequence = {2};
    level.stoneCount = 1;
    level.heightGoal = 1;
    WriteTestLevel(1, level);
    StartAt(kTestSet, 1);
    ASSERT_EQ(LastLevel, 1);
    ASSERT_TRUE(PlaceStone(0.0f));
    ASSERT_TRUE(RunUntil([] { return RoundSolved; }, 800));
    ASSERT_TRUE(RunUntil([] { return GameState != gsPlay; }, 400));
    EXPECT_EQ(GameState, gsLeaveFadeOut);
    EXPECT_TRUE(SetComplete);
    ASSERT_TRUE(RunUntil([] { return GameState == gsMenu; }, 400));
    EXPECT_EQ(CurrentPage, pgSetSolved);
    EXPECT_EQ(menuPictures, (std::vector<std::string>{"GRAPHICS\\CONGR.K7G"}));
    ASSERT_FALSE(log.sounds.empty());
    EXPECT_EQ(log.sounds.back(), (std::pair<std::string, int>{"SOUNDS\\WIN.K7V", sndNextStone}));
    std::vector<std::string> plays;
    std::copy_if(sounds.events.begin(), sounds.events.end(), std::back_inserter(plays),
                 [](const std::string& e) { return e.rfind("play ", 0) == 0; });
    EXPECT_EQ(plays.back(), "play 12") << "the set's jingle is the last sound played";
    EXPECT_EQ(sounds.Plays(sndNextStone), 1);
    EXPECT_EQ(states, (States{gsEnterGame, gsRoundReset, gsRoundFadeIn, gsPlay, gsLeaveFadeOut, gsLeavePrepareMenu,
                              gsLeaveFadeIn, gsMenu}));
}

TEST_F(RoundPlay, RWhileTheLastLevelsSolvedRoundIsShownReplaysIt) {
    mkdata::LevelSpec level = BlockLevel();
    level.sequence = {2};
    level.stoneCount = 1;
    level.heightGoal = 1;
    WriteTestLevel(1, level);
    StartAt(kTestSet, 1);
    ASSERT_TRUE(PlaceStone(0.0f));
    ASSERT_TRUE(RunUntil([] { return RoundSolved; }, 800));
    Tap(SDL_SCANCODE_R);
    EXPECT_EQ(GameState, gsRoundFadeOut);
    EXPECT_FALSE(SetComplete);
    ASSERT_TRUE(RunUntil([] { return GameState == gsPlay; }, 400));
    EXPECT_EQ(CurrentLevel, 1);
    EXPECT_GT(RecordOf(1), 0);
}

// One scripted round on demo level 1: three stones placed at fixed spots, a swap, a stone turned
// with the mouse button, then a while of the tower settling; the matrices of every body at the end.
class RoundDeterminism : public RoundPlay {
public:
    std::vector<D3DMATRIX> Play() {
        vcl::SetRandSeed(777u);
        clock = 100000;
        states.clear();
        StartAt(kDemoSet, kFirstStones);
        PlaceStone(0.0f);
        RunUntil([] { return LastStoneSettled; }, 300);
        Tap(SDL_SCANCODE_TAB);
        RunUntil(Holding, 300);
        // Turned a little with the left button, then placed beside the first.
        Button(SDL_BUTTON_LEFT, true);
        Frames(6);
        Button(SDL_BUTTON_LEFT, false);
        Frame();
        turn = TargetMatrix._12;
        PlaceStone(0.15f);
        RunUntil([] { return LastStoneSettled; }, 300);
        PlaceStone(-0.1f);
        Frames(120);
        std::vector<D3DMATRIX> matrices;
        for (int i = 1; i <= PlacedCount; ++i) {
            D3DMATRIX m;
            StoneBodies[static_cast<std::size_t>(i)]->GetMatrix(m);
            matrices.push_back(m);
        }
        if (HeldStone) {
            D3DMATRIX m;
            HeldStone->GetMatrix(m);
            matrices.push_back(m);
        }
        return matrices;
    }

    float turn = 0.0f;  // sine of the angle the button turned the second stone's target by

    // Everything a round leaves behind goes, as at a fresh start of the program.
    void Fresh() {
        TMainGame::FreeHeldStone();
        TMainGame::FreeGameObjects();
        ResetRoundGlobals();
        std::filesystem::remove_all(dir.Path() + "/LEVELS/MAIN/HISCORE");
        sounds = SoundLog{};
        TMainGame::CreatePhysicsWorld();
    }
};

TEST_F(RoundDeterminism, TheSameScriptedRoundBuildsTheSameTowerMatrixForMatrix) {
    const std::vector<D3DMATRIX> first = Play();
    const std::vector<std::string> firstSounds = sounds.events;
    // The button, read in six frames, turned the target at 1 radian per second about z.
    EXPECT_NEAR(std::asin(turn), 6 * kFrameSeconds, 1e-4);
    ASSERT_EQ(first.size(), 4u);  // three placed, one in hand
    Fresh();
    const std::vector<D3DMATRIX> second = Play();
    ASSERT_EQ(second.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(std::memcmp(&first[i], &second[i], sizeof(D3DMATRIX)), 0) << "body " << i + 1;
    EXPECT_EQ(sounds.events, firstSounds);
}

TEST_F(RoundPlay, TheFirstStoneIsArmedTheNextOnlyOnceSpaceWasUp) {
    UseSet(kDemoSet);
    CurrentLevel = kFirstStones;
    GameState = gsMenu;
    ASSERT_TRUE(TMainGame::StartGame());
    // SPACE held through the fades: the first stone goes down in the first play frame.
    Key(SDL_SCANCODE_SPACE, true);
    ASSERT_TRUE(RunUntil([] { return GameState == gsPlay; }, 400));
    Frame();
    EXPECT_EQ(PlacedCount, 1);
    EXPECT_EQ(sounds.Plays(sndSpaceDrop), 1);
    // Still held while the next stone fades in and is shown: it is not dropped.
    ASSERT_TRUE(RunUntil([] { return HeldStone != nullptr && AppearValue >= 255.0f; }, 600));
    Frames(30);
    EXPECT_EQ(PlacedCount, 1);
    EXPECT_FALSE(DropArmed);
    // The left button held while SPACE is let go does not arm it either.
    Button(SDL_BUTTON_LEFT, true);
    Key(SDL_SCANCODE_SPACE, false);
    Frames(5);
    EXPECT_FALSE(DropArmed);
    Button(SDL_BUTTON_LEFT, false);
    Frames(2);
    EXPECT_TRUE(DropArmed);
    EXPECT_EQ(PlacedCount, 1);
    Tap(SDL_SCANCODE_SPACE);
    Frame();
    EXPECT_EQ(PlacedCount, 2);
    EXPECT_EQ(sounds.Plays(sndSpaceDrop), 2);
}

TEST_F(RoundPlay, TheNextStoneWaitsForACalmTowerOrItsDeadline) {
    StartAt(kDemoSet, kFirstStones);
    ASSERT_TRUE(PlaceStone(0.0f));
    ASSERT_TRUE(RunUntil([] { return LastStoneSettled; }, 300));
    // A tower that will not calm down (a stone kept moving) holds the fade at its start until
    // the level's delay after the drop has passed.
    const std::uint32_t deadline = NextStoneDeadline;
    ASSERT_GT(deadline, clock) << "the level's delay is longer than the settling";
    StoneBodies[1]->SetVelocity(D3DXVECTOR3(0, 0, 0));
    MaxStoneSpeed = CalmThreshold;
    CalmThreshold = 0.0f;  // nothing is calm enough now
    RunUntil([deadline, this] { return clock + kFrameMs > deadline; }, 200);
    EXPECT_EQ(AppearValue, kAppearHidden);
    EXPECT_EQ(sounds.Plays(sndNextStone), 0);
    Frame();
    EXPECT_GT(AppearValue, kAppearHidden);
    // Sound 12 as the fade passes 0, once.
    ASSERT_TRUE(RunUntil([] { return AppearValue >= 0.0f; }, 20));
    EXPECT_EQ(sounds.Plays(sndNextStone), 1);
    ASSERT_TRUE(RunUntil([] { return HeldStone != nullptr; }, 100));
    EXPECT_EQ(AppearValue, kAppearShown);
}

TEST_F(RoundPlay, AStoneLoweredOntoTheSocketDropsOnTouchingIt) {
    // The held stone's speed late in each play frame, after the physics step and before the drop.
    D3DXVECTOR3 held(0, 0, 0);
    PlaySceneServices.DrawMessagePanel = [&held] {
        if (HeldStone)
            HeldStone->GetVelocity(held);
    };
    StartAt(kDemoSet, kFirstStones);
    ASSERT_TRUE(RunUntil(Holding, 100));
    // Straight down in one long move, no key pressed.
    MoveTargetTo(0.0f, -1.0f);
    ASSERT_TRUE(RunUntil([] { return PlacedCount == 1; }, 200));
    EXPECT_EQ(sounds.Plays(sndContactDrop), 1);
    EXPECT_EQ(sounds.Plays(sndSpaceDrop), 0);
    EXPECT_EQ(HeldStone, nullptr);
    EXPECT_EQ(AppearValue, kAppearHidden);
    EXPECT_FALSE(LastStoneSettled);
    // The placed stone goes on at the held one's speed, without a turn.
    D3DXVECTOR3 v, w;
    StoneBodies[1]->GetVelocity(v);
    StoneBodies[1]->GetOmega(w);
    EXPECT_EQ(v, held);
    EXPECT_GT(D3DXVec3Length(&held), 0.1f);
    EXPECT_EQ(w, D3DXVECTOR3(0, 0, 0));
}

TEST_F(RoundPlay, ThePhysicsStepsInPlayOnly) {
    StartAt(kDemoSet, kFirstStones);
    ASSERT_TRUE(PlaceStone(1.95f));
    ASSERT_TRUE(RunUntil([] { return FailedStone != 0; }, 300));
    // The failed stone keeps falling in play, and stands still while the round fades out.
    ASSERT_TRUE(RunUntil([] { return GameState == gsRoundFadeOut; }, 400));
    const D3DMATRIX m = StoneMatrices[1];
    D3DMATRIX now;
    StoneBodies[1]->GetMatrix(now);
    Frames(10);
    ASSERT_EQ(GameState, gsRoundFadeOut);
    D3DMATRIX after;
    StoneBodies[1]->GetMatrix(after);
    EXPECT_EQ(std::memcmp(&now, &after, sizeof now), 0);
    // What the judging measured last is what is drawn while the round fades.
    EXPECT_EQ(std::memcmp(&m, &after, sizeof m), 0);
}

TEST_F(RoundPlay, ALevelWithABigHintShowsItUntilAClick) {
    mkdata::LevelSpec level = BlockLevel();
    level.bigHint = 3;
    level.heightGoal = 5;
    WriteTestLevel(1, level);
    // No hint to be found: the hint state is left in its first frame.
    StartAt(kTestSet, 1);
    EXPECT_EQ(states, (States{gsEnterGame, gsRoundReset, gsRoundFadeIn, gsBigHint, gsPlay}));
    EXPECT_EQ(BigHintNumber, 0);

    // With the hint there, it stays over the still scene until a mouse button goes down.
    TMainGame::FreeHeldStone();
    TMainGame::FreeGameObjects();
    ResetRoundGlobals();
    TMainGame::CreatePhysicsWorld();
    int loads = 0;
    PlaySceneServices.LoadBigHint = [&loads] {
        ++loads;
        return true;
    };
    states.clear();
    UseSet(kTestSet);
    CurrentLevel = 1;
    GameState = gsMenu;
    ASSERT_TRUE(TMainGame::StartGame());
    ASSERT_TRUE(RunUntil([] { return GameState == gsBigHint; }, 400));
    ASSERT_EQ(BigHintNumber, 3);
    Frames(30);
    EXPECT_EQ(GameState, gsBigHint);
    EXPECT_GT(loads, 0);
    const std::size_t huds = hudModes.size();
    Button(SDL_BUTTON_LEFT, true);
    Frame();
    EXPECT_EQ(GameState, gsPlay);
    EXPECT_EQ(BigHintNumber, 0);
    EXPECT_TRUE(IgnoreButtons);
    EXPECT_EQ(ItemCount, 9);
    ASSERT_EQ(hudModes.size(), huds + 1);
    EXPECT_EQ(hudModes.back(), 1);
    // The button still held does not turn the stone; once up, the next press does.
    Frames(10);
    EXPECT_EQ(TargetMatrix._11, 1.0f);
    Button(SDL_BUTTON_LEFT, false);
    Frames(2);
    EXPECT_FALSE(IgnoreButtons);
    Button(SDL_BUTTON_LEFT, true);
    Frames(5);
    Button(SDL_BUTTON_LEFT, false);
    EXPECT_LT(TargetMatrix._11, 1.0f);
}

TEST_F(RoundPlay, TheRoundResetClearsThePreviousRound) {
    StartAt(kDemoSet, kFirstStones);
    ASSERT_TRUE(PlaceStone(0.0f));
    RunUntil([] { return LastStoneSettled; }, 300);
    ASSERT_TRUE(PlaceStone(0.0f));
    // Leftovers a round reset must clear.
    SocketBody->SetMatrix(Translation(0.3f, 0.1f, 0));
    SocketBody->SetVelocity(D3DXVECTOR3(1, 0, 0));
    FloorContactEvent->ContactMarker = 255;
    RecordRingShown = true;
    LimitTimer = 1.0f;
    StableTime = 2.0f;
    MessageUntil = 0;
    TZRBody* placed = StoneBodies[2];
    ASSERT_NE(placed, nullptr);
    TMainGame::ResetRound();
    EXPECT_EQ(PlacedCount, 0);
    for (int i = 1; i <= kMaxSequence; ++i)
        ASSERT_EQ(StoneBodies[static_cast<std::size_t>(i)], nullptr) << i;
    D3DMATRIX socket;
    SocketBody->GetMatrix(socket);
    EXPECT_EQ(std::memcmp(&socket, &static_cast<const D3DMATRIX&>(Translation(0, 0, 0)), sizeof socket), 0);
    D3DXVECTOR3 v;
    SocketBody->GetVelocity(v);
    EXPECT_EQ(v, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(FloorContactEvent->ContactMarker, 0);
    EXPECT_FALSE(RecordRingShown);
    EXPECT_EQ(LimitTimer, 0.0f);
    EXPECT_EQ(StableTime, 0.0f);
    EXPECT_EQ(AppearValue, kAppearShown);
    EXPECT_TRUE(DropArmed && LastStoneSettled && GoalMissing && MoveAllowed && RotateAllowed);
    EXPECT_EQ(FailCause, fcNone);
    EXPECT_EQ(FailedStone, 0);
    EXPECT_EQ(MessageUntil, NowTicks + 5000);
    EXPECT_EQ(CameraYaw, 180.0f);
    EXPECT_EQ(CameraPitch, 60.0f);
    EXPECT_EQ(StonePoints, StartPoints);
    ASSERT_NE(HeldStone, nullptr);
    EXPECT_EQ(TargetMatrix._42, SpawnMatrix._42);
    EXPECT_EQ(ItemCount, 9);
}

TEST_F(RoundPlay, LevelMusicThatDoesNotStartIsSwitchedOffAtOnce) {
    MusicChoice = 2;
    PlayingMusicChoice = 2;
    sounds.oggStarts = false;
    UseSet(kDemoSet);
    CurrentLevel = kFirstStones;
    GameState = gsMenu;
    ASSERT_TRUE(TMainGame::StartGame());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunUntil([] { return GameState == gsPlay; }, 400));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(MusicChoice, 0);
    EXPECT_EQ(PlayingMusicChoice, 0);
    EXPECT_EQ(sounds.Count("ogg play 1"), 1);
}

TEST_F(RoundPlay, LevelMusicThatStartsPlaysOn) {
    MusicChoice = 2;
    StartAt(kDemoSet, kFirstStones);
    EXPECT_EQ(MusicChoice, 2);
    EXPECT_EQ(sounds.oggPlaying.count(kLevelMusicSlot), 1u);
}

TEST_F(RoundPlay, ALevelThatCannotBeLoadedIsNotStarted) {
    UseSet(kTestSet);
    CurrentLevel = 7;  // no such file
    GameState = gsMenu;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TMainGame::StartGame());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(GameState, gsMenu);
}

TEST_F(RoundPlay, ANextLevelThatCannotBeLoadedLeavesForTheMenu) {
    mkdata::LevelSpec level = BlockLevel();
    level.sequence = {2};
    level.stoneCount = 1;
    level.heightGoal = 1;
    WriteTestLevel(1, level);
    gametest::WriteList(dir, "LEVELS\\TEST\\2.LVL", kDataKey, vcl::TStringList{"not a level"});
    StartAt(kTestSet, 1);
    ASSERT_EQ(LastLevel, 2);
    ASSERT_TRUE(PlaceStone(0.0f));
    ASSERT_TRUE(RunUntil([] { return RoundSolved; }, 800));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(RunUntil([] { return GameState == gsMenu; }, 800));
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("back to the menu"), std::string::npos) << messages;
    // The record went to the solved level, none to the broken one, which was never played.
    EXPECT_EQ(CurrentLevel, 1);
    EXPECT_GT(RecordOf(1), 0);
    EXPECT_EQ(RecordOf(2), 0);
    EXPECT_FALSE(vcl::FileExists(RecordFilePath(2)));
    EXPECT_EQ(CurrentPage, pgLevelAndPlayer);
    EXPECT_EQ(states, (States{gsEnterGame, gsRoundReset, gsRoundFadeIn, gsPlay, gsRoundFadeOut, gsRoundReset,
                              gsLeaveFadeOut, gsLeavePrepareMenu, gsLeaveFadeIn, gsMenu}));
}

TEST_F(RoundPlay, OrderModeKeepsWhereTheLastStoneWasHeldButNotItsTurn) {
    StartAt(kDemoSet, kInOrder);
    ASSERT_TRUE(RunUntil(Holding, 100));
    // The first round after the load starts over the socket.
    EXPECT_EQ(SpawnMatrix._41, 0.0f);
    MoveTargetTo(1.0f, TargetMatrix._42);
    Button(SDL_BUTTON_LEFT, true);
    Frames(40);
    Button(SDL_BUTTON_LEFT, false);
    Frames(60);
    ASSERT_GT(std::fabs(SpawnMatrix._13), 0.1f) << "the held stone turned about the vertical";
    Tap(SDL_SCANCODE_R);
    ASSERT_EQ(GameState, gsRoundFadeOut);
    // Where the stone hung when the round ended.
    const float x = SpawnMatrix._41, y = SpawnMatrix._42, z = SpawnMatrix._43;
    ASSERT_NEAR(x, 1.0f, 0.1f);
    ASSERT_TRUE(RunUntil([] { return GameState == gsPlay; }, 400));
    EXPECT_EQ(SpawnMatrix._41, x);
    EXPECT_EQ(SpawnMatrix._42, y);
    EXPECT_EQ(SpawnMatrix._43, z);
    EXPECT_EQ(SpawnMatrix._11, 1.0f);
    EXPECT_EQ(SpawnMatrix._13, 0.0f);
    EXPECT_EQ(SpawnMatrix._22, 1.0f);
    EXPECT_EQ(SpawnMatrix._33, 1.0f);
}

TEST_F(RoundPlay, ASwapBeforeTheFirstDropStandsOnARaisedSocket) {
    StartAt(kDemoSet, kFirstStones);
    // The socket raised by 1.5 (a dynamic socket knocked up, or a tall one): the stone swapped
    // in must appear above it, not inside it.
    SocketBody->SetMatrix(Translation(0, 1.5f, 0));
    HighestStone = 0;
    StoneKinds[2] = StoneKinds[1] == 1 ? 2 : 1;
    const std::uint8_t next = StoneKinds[2];
    Tap(SDL_SCANCODE_TAB);
    ASSERT_EQ(StoneKinds[1], next);
    const THullExtent hull = HullExtent(next, Translation(0, 0, 0));
    EXPECT_NEAR(TargetMatrix._42, 1.5f + std::fabs(hull.MinY) + 2.0f, 1e-4f);
}

TEST_F(RoundPlay, AFailedRoundMakesTheTutorialResumeAtItsStep) {
    const struct {
        int inFile;   // the level keeps it negated
        int resumes;  // after a failed round
    } rows[] = {{3, 3}, {0, 0}, {128, 127}, {-5, 5}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.inFile);
        mkdata::LevelSpec level = BlockLevel();
        level.tutorialResumeStep = row.inFile;
        level.heightGoal = 5;
        WriteTestLevel(1, level);
        TMainGame::FreeHeldStone();
        TMainGame::FreeGameObjects();
        ResetRoundGlobals();
        TMainGame::CreatePhysicsWorld();
        StartAt(kTestSet, 1);
        ASSERT_EQ(TutorialResumeStep, static_cast<std::int8_t>(std::clamp(-row.inFile, -128, 127)));
        ASSERT_TRUE(PlaceStone(1.95f));
        ASSERT_TRUE(RunUntil([] { return FailedStone != 0; }, 300));
        ASSERT_TRUE(RunUntil([] { return GameState == gsRoundFadeIn; }, 600));
        EXPECT_EQ(TutorialResumeStep, row.resumes);
    }
}

// After a round that failed, how it is restarted decides what is read again at the round reset.
TEST_F(RoundPlay, RestartVariantsAfterAFailure) {
    const struct {
        const char* name;
        bool rDuringPlay;  // R while the failed round is still shown
        bool rFadingOut;   // R while the screen fades to black
        bool resourcesRead;
    } rows[] = {
        {"the end timer runs out", false, false, true},
        {"R during play", true, false, false},
        {"R while fading out", false, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TMainGame::FreeHeldStone();
        TMainGame::FreeGameObjects();
        ResetRoundGlobals();
        TMainGame::CreatePhysicsWorld();
        StartAt(kDemoSet, kFirstStones);
        ASSERT_TRUE(PlaceStone(1.95f));
        ASSERT_TRUE(RunUntil([] { return EndTimer != 0; }, 300));
        TQDModel* hull = StoneHullModels[1];
        const int loads = log.Count("ResetSkyBoxRotation");
        if (row.rDuringPlay)
            Tap(SDL_SCANCODE_R);
        ASSERT_TRUE(RunUntil([] { return GameState == gsRoundFadeOut; }, 400));
        if (row.rFadingOut) {
            Tap(SDL_SCANCODE_R);
            EXPECT_TRUE(RestartRequested);
        }
        ASSERT_TRUE(RunUntil([] { return GameState == gsPlay; }, 400));
        EXPECT_EQ(CurrentLevel, kFirstStones);
        EXPECT_EQ(FailedStone, 0);
        EXPECT_EQ(log.Count("ResetSkyBoxRotation"), loads) << "the level file is not read again";
        EXPECT_EQ(StoneHullModels[1] != hull, row.resourcesRead);
    }
}

// The demo tangram level: a house of two cubes, an arch over them and a cube on the arch.
constexpr int kTangramHouse = 6;

TEST_F(RoundPlay, ATangramFilledWithItsStonesIsSolved) {
    StartAt(kDemoSet, kTangramHouse);
    ASSERT_TRUE(TangramLevel);
    ASSERT_TRUE(TangramTarget);
    EXPECT_TRUE(SilhouetteOn);
    EXPECT_EQ(Slots(1, 5), (std::vector<std::uint8_t>{1, 1, 2, 1, 0}));
    for (float x : {-0.5f, 0.5f, 0.0f, 0.5f}) {
        ASSERT_TRUE(PlaceStone(x)) << "at " << x;
        RunUntil([] { return LastStoneSettled || CountdownRunning || FailedStone != 0; }, 300);
        Frames(20);
    }
    ASSERT_EQ(FailedStone, 0);
    ASSERT_TRUE(RunUntil([] { return RoundSolved || FailedStone != 0; }, 800));
    EXPECT_TRUE(RoundSolved);
    EXPECT_FALSE(StoneOutside);
    int covered = 0;
    for (std::uint8_t c : CoverageGrid)
        covered += c;
    EXPECT_GT(covered, 0) << "the tiles were laid on the grid";
    EXPECT_EQ(RecordOf(kTangramHouse), 1);
    EXPECT_TRUE(NewRecordPending);
    // The solved tower is the one shown from now on, beside the socket as a record keeps it.
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(TargetKinds[static_cast<std::size_t>(i)], StoneKinds[static_cast<std::size_t>(i)]);
        EXPECT_NEAR(TargetMatrices[static_cast<std::size_t>(i)]._41,
                    StoneMatrices[static_cast<std::size_t>(i)]._41 + RecordOffset.x, 1e-5f);
    }
    EXPECT_EQ(sounds.Plays(sndNewRecord), 1);
}

TEST_F(RoundPlay, ATangramStoneOutsideTheSilhouetteFailsWhenTheCountdownEnds) {
    StartAt(kDemoSet, kTangramHouse);
    ASSERT_FALSE(StrictTangram);
    // The first cube one cell right of the house, the arch bridging it and the second, the last
    // cube on the arch: a tower that stands, a stone outside the silhouette.
    for (float x : {1.3f, -0.5f, 0.4f, 0.4f}) {
        ASSERT_TRUE(PlaceStone(x)) << "at " << x;
        RunUntil([] { return LastStoneSettled || CountdownRunning || FailedStone != 0; }, 300);
        Frames(20);
        if (PlacedCount < 4) {
            EXPECT_EQ(FailedStone, 0) << "judging waits while stones remain";
        }
    }
    ASSERT_TRUE(RunUntil([] { return RoundSolved || FailedStone != 0; }, 800));
    EXPECT_FALSE(RoundSolved);
    EXPECT_EQ(FailedStone, 1);
    EXPECT_TRUE(StoneOutside);
    EXPECT_GE(StableTime, 5.9f);
    EXPECT_EQ(sounds.Plays(sndFail), 1);
    EXPECT_EQ(RecordOf(kTangramHouse), 0);
}
