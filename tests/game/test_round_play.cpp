// Whole rounds on the real physics, played through the frame dispatcher with the keyboard and
// the mouse as a player would: the states the game passes, the judging, the records.
#include "RoundFixture.h"

#include <cstring>

using namespace roundtest;

namespace {

using States = std::vector<std::uint8_t>;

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
