// Saves cut short by the end of the process: a child process saves a record and the progress in
// a loop and is killed at a random moment, again and again; every time, the record file and the
// progress file read back whole, as the old content or the new, never damaged or missing.
#include "RecordsFixture.h"

#include <chrono>
#include <csignal>
#include <random>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct TVariant {
    const char* name;
    std::uint16_t points;
    std::uint8_t stones;
    std::int16_t level;
};

// The two contents the child writes in turn; their files differ in length, so a file cut short
// or mixed from both cannot pass for either.
const TVariant kVariants[2] = {{"OLD PLAYER", 100, 2, 2}, {"NEW PLAYER WITH A LONGER NAME", 200, 9, 5}};

class SaveKill : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        for (int n = 1; n <= 6; ++n)
            TouchLevel("ALPHA", n);
        SocketBody = Body(Translation(1.0f, 0.5f, 2.0f));
        for (int j = 1; j <= 9; ++j) {
            StoneBodies[j] = Body(TurnZ(7.0 * j, 1.0f + 0.01f * j, 0.5f * j + 1.0f, 2.0f));
            StoneKinds[j] = static_cast<std::uint8_t>(1 + j % 3);
        }
    }

    void Use(const TVariant& v) {
        CurrentLevel = 3;
        RecordPoints[RecordSlot(3)] = v.points;
        PlacedCount = v.stones;
        TowerHeight = 0.5f * v.stones;
        PlayerName = v.name;
    }

    void SaveBoth(const TVariant& v) {
        Use(v);
        TMainGame::SaveRecordTower();
        CurrentLevel = v.level;
        TMainGame::SaveConfig();
    }

    // Saves the new and the old content in turn and reports each finished round on the pipe.
    [[noreturn]] void SaveForever(int report) {
        for (unsigned i = 0;; ++i) {
            SaveBoth(kVariants[(i + 1) % 2]);
            const char done = 1;
            if (::write(report, &done, 1) != 1)
                ::_exit(3);
        }
    }

    // The variant the files on disk hold, read through the game's own loaders; -1 when they are
    // damaged, missing or hold neither.
    int RecordOnDisk() {
        RecordPoints.fill(0);
        TMainGame::LoadHiscores();
        const int slot = RecordSlot(3);
        for (int i = 0; i < 2; ++i) {
            if (RecordPoints[slot] != kVariants[i].points)
                continue;
            TargetStoneCount = 0;
            CurrentLevel = 3;
            TMainGame::LoadRecordTower();
            const bool same = RecordNames[slot] == kVariants[i].name && RecordStones[slot] == kVariants[i].stones &&
                              TargetStoneCount == kVariants[i].stones && RecordTowerShown;
            return same ? i : -1;
        }
        return -1;
    }
    int ProgressOnDisk() {
        PlayerName = "NONE";
        CurrentLevel = 0;
        TMainGame::LoadConfig();
        for (int i = 0; i < 2; ++i)
            if (PlayerName == kVariants[i].name && CurrentLevel == kVariants[i].level)
                return i;
        return -1;
    }
};

TEST_F(SaveKill, EveryFileLeftBehindIsTheOldOrTheNewOne) {
    // The level files here are empty: reading the progress loads one, which says it is damaged.
    testing::internal::CaptureStderr();
    SaveBoth(kVariants[1]);
    const int newRecord = RecordOnDisk(), newProgress = ProgressOnDisk();
    SaveBoth(kVariants[0]);
    const int oldRecord = RecordOnDisk(), oldProgress = ProgressOnDisk();
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(newRecord, 1);
    ASSERT_EQ(newProgress, 1);
    ASSERT_EQ(oldRecord, 0);
    ASSERT_EQ(oldProgress, 0);

    // How long one round of saving takes here: the kill falls within a round.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i)
        SaveBoth(kVariants[0]);
    const auto tenRounds = std::chrono::steady_clock::now() - start;
    const int roundMicros = static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(tenRounds).count() / 10);
    std::mt19937 random(20240613u);
    std::uniform_int_distribution<int> rounds(0, 2);
    std::uniform_int_distribution<int> delay(0, roundMicros + 100);
    int seen[2][2] = {{0, 0}, {0, 0}};
    const int kKills = 200;
    for (int round = 0; round < kKills; ++round) {
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeEnds[0]);
            SaveForever(pipeEnds[1]);
        }
        ::close(pipeEnds[1]);
        // The kill falls after 0, 1 or 2 finished rounds of saving, anywhere in the next one
        // (however slow the machine is at the moment).
        const int finished = rounds(random);
        bool saving = true;
        for (int r = 0; r < finished && saving; ++r) {
            char done = 0;
            saving = ::read(pipeEnds[0], &done, 1) == 1;
        }
        ::usleep(static_cast<useconds_t>(delay(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(pipeEnds[0]);
        ASSERT_TRUE(saving) << "round " << round << ": the child stopped saving";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "round " << round;

        testing::internal::CaptureStderr();
        const int record = RecordOnDisk();
        const int progress = ProgressOnDisk();
        const std::string reported = testing::internal::GetCapturedStderr();
        ASSERT_NE(record, -1) << "round " << round << ": the record file is damaged or gone " << reported;
        ASSERT_NE(progress, -1) << "round " << round << ": the progress file is damaged or gone " << reported;
        ++seen[0][record];
        ++seen[1][progress];
    }
    RecordProperty("save_round_us", roundMicros);
    // The child was killed while it saved: both contents were found on disk.
    EXPECT_GT(seen[0][0], 0);
    EXPECT_GT(seen[0][1], 0);
    EXPECT_GT(seen[1][0], 0);
    EXPECT_GT(seen[1][1], 0);
}

} // namespace
