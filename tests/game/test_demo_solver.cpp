// Every level of the shipped sets is played to its end on the real physics by a script of its own,
// stone by stone (where the stone goes, how far it is turned first, then let go with the space
// bar), through the input engine as a player would: each level must be solved and leave its
// record behind. A level that can no longer be solved this way fails here.
#include "RoundFixture.h"

#include "u_RecordFile.h"
#include "vcl/Paths.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>

using namespace roundtest;

namespace {

constexpr const char* kExtraSet = "MORE";
constexpr double kPi = 3.14159265358979323846;

// A script's stones are placed one after the other until the countdown runs.

// One stone: the x it is lowered over and the angle (degrees, counter-clockwise) it is turned
// with the left mouse button before.
struct Step {
    float x;
    double turn = 0.0;
};

struct LevelScript {
    const char* set;
    int level;
    std::vector<Step> steps;
    // After the steps, stones go straight down over the socket's middle until the countdown runs
    // (levels with a random draw: what comes is not planned stone by stone).
    bool thenStraightDown = false;
    // The demo data ships a record for the level, so its record tower stands from the start.
    std::uint16_t shippedRecord = 0;
};

std::ostream& operator<<(std::ostream& os, const LevelScript& s) { return os << s.set << " " << s.level; }

std::vector<Step> Straight(int n) { return std::vector<Step>(static_cast<std::size_t>(n), Step{0.0f}); }

const std::vector<LevelScript>& Scripts() {
    static const std::vector<LevelScript> scripts = {
        // Straight down with the space bar, whatever the draw brings.
        {"MAIN", 1, {}, true},
        // Beams and boxes in turn, nine high; a record of 32 points is shipped.
        {"MAIN", 2, Straight(9), false, 32},
        // Cubes and slabs in turn, nine high.
        {"MAIN", 3, Straight(9)},
        // Order mode: slab, cube, box on one another.
        {"MAIN", 4, Straight(3)},
        // A beam on the socket, one out to the left, one back in the middle, one out to the right.
        {"MAIN", 5, {{0.0f}, {-0.8f}, {0.0f}, {0.8f}}},
        // The tangram house: two cubes, the arch over them, a cube on the arch.
        {"MAIN", 6, {{-0.5f}, {0.5f}, {0.0f}, {0.5f}}},
        // Two pillars laid flat side by side: a quarter turn each.
        {"MAIN", 7, {{-0.8f, 90.0}, {0.8f, -90.0}}},
        {"MAIN", 8, Straight(4)},
        {"MAIN", 9, Straight(6)},
        {"MAIN", 10, Straight(4)},
        {"MAIN", 11, Straight(3)},
        {"MAIN", 12, Straight(9)},
        // Beams and boxes in turn, nine high, in the hall with every pass of the scene.
        {"MAIN", 13, Straight(9)},
        {"MORE", 1, {}, true},
        // A beam on the socket, the next one out to the left of it.
        {"MORE", 2, {{0.0f}, {-0.6f}}},
        {"MORE", 3, {{0.0f}, {0.6f}}},
    };
    return scripts;
}

// What the round shows when a stone could not be placed.
std::string RoundState() {
    return "state " + std::to_string(GameState) + ", placed " + std::to_string(PlacedCount) + ", in hand " +
           std::to_string(HeldStone != nullptr) + ", appear " + std::to_string(AppearValue) + ", settled " +
           std::to_string(LastStoneSettled) + ", countdown " + std::to_string(CountdownRunning) + ", failed " +
           std::to_string(FailedStone) + ", height " + std::to_string(TowerHeight) + " of " + std::to_string(HeightGoal) + ", level " + std::to_string(CurrentLevel);
}

class DemoSolver : public RoundTest {
protected:
    void SetUp() override {
        RoundTest::SetUp();
        LevelSetList = vcl::TStringList{kDemoSet, kExtraSet};
    }

    void UseShippedSet(const std::string& set) {
        CurrentLevelSet = static_cast<std::uint8_t>(set == kDemoSet ? 0 : 1);
        TMainGame::ScanLevelRange();
        TMainGame::LoadHiscores();
    }

    // Turns the stone in hand by holding a mouse button (left: counter-clockwise).
    void Turn(double degrees) {
        const int frames = static_cast<int>(std::lround(std::fabs(degrees) * kPi / 180.0 / kFrameSeconds));
        const Uint8 button = degrees > 0 ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT;
        Button(button, true);
        Frames(frames);
        Button(button, false);
        Frames(2);
    }

    // Places one stone as the step says; false when no stone could be placed. A countdown that
    // starts while the next stone fades in leaves that stone where it is.
    bool Play(const Step& step) {
        if (!RunUntil([] { return Holding() || CountdownRunning; }, 600))
            return false;
        if (CountdownRunning)
            return true;
        if (step.turn != 0.0)
            Turn(step.turn);
        if (!PlaceStone(step.x) && !CountdownRunning)
            return false;
        if (CountdownRunning)
            return true;
        RunUntil([] { return LastStoneSettled || CountdownRunning || FailedStone != 0; }, 300);
        Frames(20);
        // A tower that meets the level's task gets its countdown before the player reaches for
        // the next stone.
        if (StableCondition)
            RunUntil([] { return CountdownRunning || FailedStone != 0 || !StableCondition; }, 200);
        return true;
    }
};

class DemoSolverLevel : public DemoSolver, public testing::WithParamInterface<LevelScript> {};

} // namespace

TEST_P(DemoSolverLevel, TheScriptSolvesTheLevelAndWritesItsRecord) {
    const LevelScript& script = GetParam();
    UseShippedSet(script.set);
    ASSERT_EQ(RecordOf(script.level), script.shippedRecord);
    CurrentLevel = static_cast<std::int16_t>(script.level);
    GameState = gsMenu;
    ASSERT_TRUE(TMainGame::StartGame());
    // A big hint waits for a click.
    ASSERT_TRUE(RunUntil([] { return GameState == gsPlay || GameState == gsBigHint; }, 400));
    if (GameState == gsBigHint) {
        Button(SDL_BUTTON_LEFT, true);
        Frame();
        Button(SDL_BUTTON_LEFT, false);
        Frames(2);
    }
    ASSERT_EQ(GameState, gsPlay);
    if (script.shippedRecord > 0) {
        EXPECT_TRUE(RecordTowerShown);
        EXPECT_GT(TargetStoneCount, 0);
    }

    // A player stops once the countdown runs: the goal is met.
    for (std::size_t i = 0; i < script.steps.size() && !CountdownRunning; ++i) {
        ASSERT_TRUE(Play(script.steps[i])) << "stone " << i + 1 << ": " << RoundState();
        ASSERT_EQ(FailedStone, 0) << "after stone " << i + 1;
    }
    if (script.thenStraightDown) {
        while (!CountdownRunning && FailedStone == 0 && KindOfSlot(PlacedCount + 1) != 0)
            ASSERT_TRUE(Play(Step{0.0f})) << "stone " << PlacedCount + 1 << ": " << RoundState();
    }
    ASSERT_TRUE(RunUntil([] { return RoundSolved || FailedStone != 0; }, 900))
        << "no verdict; tower height " << TowerHeight << ", stones " << PlacedCount;
    ASSERT_TRUE(RoundSolved) << "stone " << int(FailedStone) << " failed, cause " << int(FailCause) << ", height "
                             << TowerHeight;
    EXPECT_TRUE(NewRecordPending);
    EXPECT_GT(RecordOf(script.level), script.shippedRecord);

    // The round ends; the record is on disk with this tower.
    const int placed = PlacedCount;
    const std::uint16_t points = RecordOf(script.level);
    ASSERT_TRUE(RunUntil([] { return GameState != gsPlay; }, 400));
    EXPECT_FALSE(NewRecordPending);
    const std::string path = RecordFilePath(script.level);
    ASSERT_TRUE(vcl::FileExists(path)) << path;
    vcl::TStringList lines;
    Cipher->LoadList(path, TEncrypt::kDecipher, lines, SettingsCipherKey, false, true);
    TRecordFile record;
    std::string why;
    ASSERT_TRUE(ReadRecordLines(lines, record, why)) << why;
    EXPECT_EQ(record.Points, points);
    EXPECT_EQ(static_cast<int>(record.Kinds.size()), placed);
}

INSTANTIATE_TEST_SUITE_P(EveryShippedLevel, DemoSolverLevel, testing::ValuesIn(Scripts()),
                         [](const testing::TestParamInfo<LevelScript>& param) {
                             return std::string(param.param.set) + "_" + std::to_string(param.param.level);
                         });

// Every shipped level from 1 up has a script (the tutorials below 1 are played by their own
// scripts), and no script names a level that is not shipped.
TEST_F(DemoSolver, EveryShippedLevelHasAScript) {
    std::map<std::string, std::vector<int>> shipped, scripted;
    for (const char* set : {kDemoSet, kExtraSet}) {
        for (const vcl::FolderEntry& e : vcl::ListFolder(std::string("LEVELS\\") + set)) {
            const std::string up = vcl::UpperCaseAscii(e.name);
            if (e.isDirectory || up.size() < 5 || up.substr(up.size() - 4) != ".LVL")
                continue;
            const int n = std::stoi(up.substr(0, up.size() - 4));
            if (n >= 1)
                shipped[set].push_back(n);
        }
        std::sort(shipped[set].begin(), shipped[set].end());
    }
    for (const LevelScript& s : Scripts())
        scripted[s.set].push_back(s.level);
    EXPECT_EQ(scripted, shipped);
    // The program lists the sets sorted and a first start plays the first: the main set.
    std::vector<std::string> sets;
    for (const vcl::FolderEntry& e : vcl::ListFolder("LEVELS"))
        if (e.isDirectory && e.name[0] != '.')
            sets.push_back(vcl::UpperCaseAscii(e.name));
    std::sort(sets.begin(), sets.end());
    EXPECT_EQ(sets, (std::vector<std::string>{kDemoSet, kExtraSet}));
    EXPECT_GE(shipped[kDemoSet].size(), 12u);
    EXPECT_GE(shipped[kExtraSet].size(), 2u);
}

// The level a first start opens asks nothing of the mouse: every stone let go where it appears,
// half a unit at most beside the one before, and the tower stands. Whatever the draw and the
// jitter of the spawn points (one start of the random numbers per case), the space bar alone
// solves it.
class FirstLevelBySpace : public DemoSolver, public testing::WithParamInterface<std::uint32_t> {};

TEST_P(FirstLevelBySpace, EveryStoneLetGoWhereItAppearsBuildsATowerThatStands) {
    UseShippedSet(kDemoSet);
    CurrentLevel = 1;
    GameState = gsMenu;
    ASSERT_TRUE(TMainGame::StartGame());
    ASSERT_TRUE(RunUntil([] { return GameState == gsPlay; }, 400));
    vcl::SetRandSeed(GetParam());
    std::vector<float> jitter;
    while (!CountdownRunning && FailedStone == 0 && KindOfSlot(PlacedCount + 1) != 0) {
        ASSERT_TRUE(RunUntil([] { return Holding() || CountdownRunning || FailedStone != 0; }, 600)) << RoundState();
        if (!Holding())
            break;
        jitter.push_back(SpawnMatrix._41);
        const int placed = PlacedCount;
        Key(SDL_SCANCODE_SPACE, true);
        Frame();
        Key(SDL_SCANCODE_SPACE, false);
        Frame();
        ASSERT_EQ(PlacedCount, placed + 1) << "the space bar let no stone go";
        RunUntil([] { return LastStoneSettled || CountdownRunning || FailedStone != 0; }, 300);
    }
    ASSERT_TRUE(RunUntil([] { return RoundSolved || FailedStone != 0; }, 900)) << RoundState();
    EXPECT_TRUE(RoundSolved) << "stone " << int(FailedStone) << " failed; the stones came at x =" <<
        testing::PrintToString(jitter);
}

INSTANTIATE_TEST_SUITE_P(Draws, FirstLevelBySpace, testing::Range<std::uint32_t>(1, 13));
