// Records of a level set: a round stored as a record and its tower shown again, the record
// headers of a set with damaged files among them, the unlocked level, tangram targets with and
// without the player's solved tower, and saves that fail without losing the old record.
#include "RecordsFixture.h"

#include "Records.h"

#include "vcl/Numbers.h"

#include <cstring>
#include <limits>

namespace {

// Lays out a finished round in the game's shared variables, which SaveRecordTower and
// LoadRecordTower work on directly instead of taking arguments.
class RecordTower : public RecordsTest {
protected:
    // The socket at (5, 0.5, -2) and three stones, one of them at (6, 3, -2) turned by 30 degrees.
    void BuildRound() {
        // Only levels that have a file can take a record, so the two levels saved in these tests,
        // -2 and 4, are created first.
        for (int n : {-2, 4})
            TouchLevel("ALPHA", n);
        // The socket stands away from the origin so that a save which forgot to subtract its x and
        // z would give other numbers.
        SocketBody = Body(Translation(5.0f, 0.5f, -2.0f));
        StoneBodies[1] = Body(Translation(5.0f, 1.0f, -2.0f));
        StoneBodies[2] = Body(TurnZ(30.0, 6.0f, 3.0f, -2.0f));
        StoneBodies[3] = Body(Translation(4.25f, 1.5f, -1.5f));
        StoneKinds[1] = 2;
        StoneKinds[2] = 1;
        StoneKinds[3] = 3;
        PlacedCount = 3;
        TowerHeight = 4.75f;
        CurrentLevel = 4;
        // The points must be in the level's slot before the save, which writes them from there.
        // The height, stone count and name are copied into their slots by the save itself, from
        // TowerHeight, PlacedCount and PlayerName.
        RecordPoints[RecordSlot(4)] = 123;
        PlayerName = "ANNA";
        NewRecordPending = true;
    }
};

TEST_F(RecordTower, ARoundIsStoredAsTheLevelsRecord) {
    BuildRound();
    ASSERT_TRUE(TMainGame::SaveRecordTower());
    const int slot = RecordSlot(4);
    EXPECT_EQ(RecordHeights[slot], 4.75f);
    EXPECT_EQ(RecordStones[slot], 3);
    EXPECT_EQ(RecordPoints[slot], 123);
    EXPECT_EQ(RecordNames[slot], "ANNA");
    EXPECT_FALSE(NewRecordPending);

    ASSERT_TRUE(vcl::FileExists("LEVELS\\ALPHA\\HISCORE\\4.REC")) << "the HISCORE folder is made when missing";
    const vcl::TStringList lines = ReadLines("LEVELS\\ALPHA\\HISCORE\\4.REC");
    ASSERT_EQ(lines.Count(), 21 + 17 * 3);
    EXPECT_EQ(lines[0], "4.75");
    EXPECT_EQ(lines[1], "3");
    EXPECT_EQ(lines[2], "123");
    EXPECT_EQ(lines[3], "ANNA");
    EXPECT_EQ(lines[4], "3");
    EXPECT_EQ(lines[5], "2");
    EXPECT_EQ(lines[6], "1");
    EXPECT_EQ(lines[7], "3");
    // Stone 2 (lines 8 + 16 ..): its x and z relative to the socket's, y as it stands.
    const int stone2 = 8 + 16;
    // Stone 2 stands at (6, 3, -2) and the socket at (5, 0.5, -2), so the file holds 6 - 5 = 1,
    // the unchanged height 3, and -2 - (-2) = 0.
    EXPECT_EQ(lines[stone2 + 12], "1");
    EXPECT_EQ(lines[stone2 + 13], "3");
    EXPECT_EQ(lines[stone2 + 14], "0");
    // The turn is stored as it is: the first number is the cosine of 30 degrees, about 0.866. The
    // tolerance allows for rounding to a float.
    EXPECT_NEAR(vcl::StrToFloat(lines[stone2 + 0]), std::cos(30.0 * 3.14159265358979 / 180.0), 1e-6);
    const int socket = 8 + 48;
    // Taken relative to itself the socket has x and z 0, while its y of 0.5 stays.
    EXPECT_EQ(lines[socket + 12], "0");
    EXPECT_EQ(lines[socket + 13], "0.5");
    EXPECT_EQ(lines[socket + 14], "0");
    EXPECT_EQ(lines[socket + 15], "1");
}

TEST_F(RecordTower, TheStoredTowerIsShownAtTheLevelsRecordOffset) {
    BuildRound();
    ASSERT_TRUE(TMainGame::SaveRecordTower());
    // The stored tower is moved by RecordOffset: stone 2 at (1, 3, 0) plus (12, 1, -3) gives (13,
    // 4, -3). Upside down the x offset changes sign, so x becomes 1 - 12 = -11, while y and z come
    // out as before.
    const struct {
        bool upsideDown;
        float stoneX, socketX;
    } cases[] = {{false, 13.0f, 12.0f}, {true, 1.0f - 12.0f, -12.0f}};
    for (const auto& c : cases) {
        RecordOffset = TSignedTriple{12, 1, -3};
        UpsideDown = c.upsideDown;
        // Cleared for each case, so the count of 3 must come from this load and not from the one
        // before.
        TargetStoneCount = 0;
        TMainGame::LoadRecordTower();
        EXPECT_TRUE(RecordTowerShown);
        EXPECT_FALSE(TangramLevel);
        EXPECT_FALSE(TangramTarget);
        ASSERT_EQ(TargetStoneCount, 3);
        EXPECT_EQ(TargetKinds[1], 2);
        EXPECT_EQ(TargetKinds[2], 1);
        EXPECT_EQ(TargetKinds[3], 3);
        EXPECT_FLOAT_EQ(TargetMatrices[2]._41, c.stoneX) << "upside down " << c.upsideDown;
        EXPECT_FLOAT_EQ(TargetMatrices[2]._42, 3.0f + 1.0f);
        EXPECT_FLOAT_EQ(TargetMatrices[2]._43, 0.0f - 3.0f);
        // Moving the tower leaves its turn alone: _12 is still the sine of 30 degrees.
        EXPECT_NEAR(TargetMatrices[2]._12, 0.5f, 1e-6);
        // The socket goes into StoneMatrices[0], apart from the stones, which fill the target
        // lists from index 1. Its y is 0.5 + 1 = 1.5.
        EXPECT_FLOAT_EQ(StoneMatrices[0]._41, c.socketX);
        EXPECT_FLOAT_EQ(StoneMatrices[0]._42, 1.5f);
        EXPECT_FLOAT_EQ(StoneMatrices[0]._43, -3.0f);
    }
}

TEST_F(RecordTower, TheRecordHeaderReadsBackInTheSetsRecords) {
    BuildRound();
    PlayerName = std::string(300, 'P');
    ASSERT_TRUE(TMainGame::SaveRecordTower());
    EXPECT_EQ(RecordNames[RecordSlot(4)], std::string(255, 'P')) << "a name is cut to 255 characters";
    // The save has already put the points into memory. Clearing them means that the 123 below can
    // come only from the file.
    RecordPoints.fill(0);
    TMainGame::LoadHiscores();
    const int slot = RecordSlot(4);
    EXPECT_EQ(RecordPoints[slot], 123);
    EXPECT_EQ(RecordHeights[slot], 4.75f);
    EXPECT_EQ(RecordStones[slot], 3);
    EXPECT_EQ(RecordNames[slot], std::string(255, 'P'));
    EXPECT_EQ(RecordNames[RecordSlot(3)], "JOHN DOE");
    // The highest record is on level 4, which opens three more levels: 4 + 3 = 7.
    EXPECT_EQ(UnlockedLevel, 7);
}

TEST_F(RecordTower, ANewRecordReplacesTheOldFileWhole) {
    BuildRound();
    ASSERT_TRUE(TMainGame::SaveRecordTower());
    // A shorter tower shows whether the old file is really replaced: one stone takes 21 + 17 = 38
    // lines, and leftovers of the first save would make it 72.
    PlacedCount = 1;
    RecordPoints[RecordSlot(4)] = 200;
    ASSERT_TRUE(TMainGame::SaveRecordTower());
    const vcl::TStringList lines = ReadLines("LEVELS\\ALPHA\\HISCORE\\4.REC");
    EXPECT_EQ(lines.Count(), 21 + 17);
    EXPECT_EQ(lines[2], "200");
    EXPECT_EQ(vcl::ListFolder("LEVELS\\ALPHA\\HISCORE").size(), 1u) << "no temporary file is left behind";
}

TEST_F(RecordTower, AFailedSaveKeepsTheOldRecordFile) {
    BuildRound();
    ASSERT_TRUE(TMainGame::SaveRecordTower());
    // The bytes of a good record, compared after each failed save.
    const std::string before = dir.Read("LEVELS/ALPHA/HISCORE/4.REC");
    const struct {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        {"disk full at the first byte", [] { vcl::SetWriteFaultHook([](std::size_t) { return false; }); }},
        {"height beyond a number", [] { TowerHeight = std::numeric_limits<float>::infinity(); }},
        {"stone flung to no number", [this] {
             // Without a body the save takes the stone's place from StoneMatrices, and that is how
             // the NaN reaches it.
             StoneBodies[2] = nullptr;
             StoneMatrices[2] = Translation(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f);
         }},
    };
    for (const auto& c : cases) {
        // Puts back what the case before spoiled. Otherwise the infinite height would still be
        // there in the third case, and that save would fail for the wrong reason.
        BuildRound();
        // Differs from the stored 123, so that a save which did get through would change the bytes
        // of the file.
        RecordPoints[RecordSlot(4)] = 999;
        c.spoil();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(TMainGame::SaveRecordTower()) << c.what;
        EXPECT_NE(testing::internal::GetCapturedStderr(), "") << c.what << ": the failure is reported";
        // The hook stays set until it is replaced, so it is removed before the next round is built
        // and saved.
        vcl::SetWriteFaultHook(nullptr);
        EXPECT_EQ(dir.Read("LEVELS/ALPHA/HISCORE/4.REC"), before) << c.what;
        EXPECT_EQ(vcl::ListFolder("LEVELS\\ALPHA\\HISCORE").size(), 1u) << c.what;
    }
}

TEST_F(RecordTower, ADiskFullHalfWayThroughATallTowerKeepsTheOldRecordFile) {
    BuildRound();
    ASSERT_TRUE(TMainGame::SaveRecordTower());
    const std::string before = dir.Read("LEVELS/ALPHA/HISCORE/4.REC");
    // 255 stones without bodies: their matrices as the judging saw them, long numbers each.
    StoneBodies.fill(nullptr);
    for (int j = 1; j <= 255; ++j) {
        StoneKinds[j] = 1;
        // Sixteen numbers for each of 255 stones make 4080 long lines, enough for the file to go
        // out in more than one write.
        for (int i = 0; i < 16; ++i)
            StoneMatrices[j].m[i / 4][i % 4] = 0.1234567f * static_cast<float>(i + 1) + 0.01f * static_cast<float>(j);
    }
    PlacedCount = 255;
    std::size_t largest = 0;
    // Lets the call with 0 through and refuses the first one with more. largest keeps the last
    // value seen, so a value above 0 shows that the failure came partway and not at the start.
    vcl::SetWriteFaultHook([&largest](std::size_t n) {
        largest = n;
        return n == 0;
    });
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TMainGame::SaveRecordTower());
    testing::internal::GetCapturedStderr();
    vcl::SetWriteFaultHook(nullptr);
    ASSERT_GT(largest, 0u) << "the disk filled up after part of the file was written";
    EXPECT_EQ(dir.Read("LEVELS/ALPHA/HISCORE/4.REC"), before);
    EXPECT_EQ(vcl::ListFolder("LEVELS\\ALPHA\\HISCORE").size(), 1u);
    // The same tower saves once the hook is gone, which proves that the failure above came from
    // the disk and not from the tower. The file then has 21 + 17 * 255 = 4356 lines.
    ASSERT_TRUE(TMainGame::SaveRecordTower()) << "with room on the disk the tall tower is kept";
    EXPECT_EQ(ReadLines("LEVELS\\ALPHA\\HISCORE\\4.REC").Count(), 21 + 17 * 255);
}

TEST_F(RecordTower, NoRecordIsWrittenWithoutASetOrOutsideTheLevels) {
    BuildRound();
    // 201 lies past the highest level, 200.
    CurrentLevel = 201;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TMainGame::SaveRecordTower());
    CurrentLevel = 5;  // no level file: the level data on show are another level's
    // Points are given so that an empty slot cannot be the reason for the refusal.
    RecordPoints[RecordSlot(5)] = 50;
    EXPECT_FALSE(TMainGame::SaveRecordTower());
    CurrentLevel = 4;
    // No set has this index, so there is no folder that the record could go to.
    CurrentLevelSet = 7;
    EXPECT_FALSE(TMainGame::SaveRecordTower());
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    // The refusals come before the HISCORE folder is made, so not even an empty folder is left.
    EXPECT_FALSE(vcl::DirectoryExists("LEVELS\\ALPHA\\HISCORE"));
}

TEST_F(RecordTower, ATutorialRecordIsKeptInItsOwnFile) {
    BuildRound();
    // A tutorial has a negative level number, which goes into the file name with its sign.
    CurrentLevel = -2;
    RecordPoints[RecordSlot(-2)] = 5;
    ASSERT_TRUE(TMainGame::SaveRecordTower());
    EXPECT_TRUE(vcl::FileExists("LEVELS\\ALPHA\\HISCORE\\-2.REC"));
}

// ---------------------------------------------------------------------------------------------
// Record headers of a set

class Hiscores : public RecordsTest {
protected:
    // A sound record with one stone, 21 + 17 = 38 lines long, which the tests then damage or write
    // as it is.
    vcl::TStringList RecordLines(std::uint16_t points, const std::string& name) {
        TRecordFile r;
        r.Height = 2.5f;
        r.Stones = 1;
        r.Points = points;
        r.Name = name;
        r.Kinds = {1};
        r.Matrices = {Translation(0, 1, 0)};
        r.Socket = Translation(0, 0.5f, 0);
        return RecordFileLines(r);
    }
    void Write(const std::string& set, int level, const vcl::TStringList& lines) {
        WriteLines("LEVELS\\" + set + "\\HISCORE\\" + std::to_string(level) + ".REC", lines);
    }
};

TEST_F(Hiscores, DamagedFilesCountAsNoRecordAndTheOthersStillLoad) {
    Write("ALPHA", 1, RecordLines(10, "ONE"));
    vcl::TStringList tooMany = RecordLines(20, "TWO");
    // A count of 300 is above the limit of 255.
    tooMany[4] = "300";
    Write("ALPHA", 2, tooMany);
    vcl::TStringList shortFile = RecordLines(30, "THREE");
    // Cuts the 38 lines to 30, so the file breaks off inside the socket's matrix while its header
    // still reads well. Such a file counts as no record too.
    shortFile.Lines().resize(30);
    Write("ALPHA", 3, shortFile);
    vcl::TStringList badHeader = RecordLines(40, "FOUR");
    badHeader[2] = "lots";
    Write("ALPHA", 4, badHeader);
    Write("ALPHA", 5, RecordLines(50, "FIVE"));
    dir.Write("LEVELS/ALPHA/HISCORE/6.REC", std::string());
    // Level 7 has a record in the other set only. If it leaked into ALPHA, the unlocked level
    // would be 10 instead of 8.
    Write("BETA", 7, RecordLines(70, "OTHER SET"));

    RecordPoints[RecordSlot(9)] = 77;  // left from before: every level from 1 up starts afresh
    testing::internal::CaptureStderr();
    TMainGame::LoadHiscores();
    const std::string reported = testing::internal::GetCapturedStderr();
    const struct {
        int level;
        std::uint16_t points;
        const char* name;
    } expected[] = {{1, 10, "ONE"}, {2, 0, "JOHN DOE"}, {3, 0, "JOHN DOE"}, {4, 0, "JOHN DOE"},
                    {5, 50, "FIVE"}, {6, 0, "JOHN DOE"}, {7, 0, "JOHN DOE"}, {9, 0, "JOHN DOE"}};
    // Level 5 loads although the three files before it are damaged, so one bad file does not end
    // the pass over the levels.
    for (const auto& e : expected) {
        EXPECT_EQ(RecordPoints[RecordSlot(e.level)], e.points) << "level " << e.level;
        EXPECT_EQ(RecordNames[RecordSlot(e.level)], e.name) << "level " << e.level;
    }
    EXPECT_EQ(RecordHeights[RecordSlot(5)], 2.5f);
    EXPECT_EQ(RecordHeights[RecordSlot(2)], 0.0f);
    EXPECT_NE(reported.find("2.REC"), std::string::npos) << reported;
    // Level 5 has the highest readable record: 5 + 3 = 8. The damaged file of level 6 does not
    // count.
    EXPECT_EQ(UnlockedLevel, 8);
}

TEST_F(Hiscores, SwitchingLevelSetsBringsThatSetsRecordsAndLevels) {
    Write("ALPHA", 1, RecordLines(10, "A1"));
    Write("ALPHA", 9, RecordLines(90, "A9"));
    Write("BETA", 2, RecordLines(22, "B2"));
    for (int n : {-1, 1, 2, 9})
        TouchLevel("ALPHA", n);
    for (int n : {-3, 2, 3})
        TouchLevel("BETA", n);
    TMainGame::SelectLevelSet(0);
    // The highest record of ALPHA is on level 9, and 9 + 3 = 12 even though the set has no level
    // 10, 11 or 12.
    EXPECT_EQ(UnlockedLevel, 12);
    // This record exists in memory and has no file, so loading could not bring it back. Choosing
    // the same set again must leave it alone, while going to another set must clear it.
    RecordPoints[RecordSlot(-1)] = 4;  // a tutorial solved in this run
    RecordNames[RecordSlot(-1)] = "TUTOR";

    TMainGame::SelectLevelSet(0);
    EXPECT_EQ(RecordPoints[RecordSlot(-1)], 4) << "the same set keeps its tutorial records";

    TMainGame::SelectLevelSet(1);
    EXPECT_EQ(CurrentLevelSet, 1);
    // The first and last level follow the set's level files, here -3, 2 and 3.
    EXPECT_EQ(FirstLevel, -3);
    EXPECT_EQ(LastLevel, 3);
    EXPECT_EQ(CurrentLevel, 2) << "the set's first level from 1 up";
    // Levels 1 and 9 have records in ALPHA but none in BETA, so their slots must be emptied on the
    // switch.
    EXPECT_EQ(RecordPoints[RecordSlot(1)], 0);
    EXPECT_EQ(RecordPoints[RecordSlot(9)], 0);
    EXPECT_EQ(RecordPoints[RecordSlot(2)], 22);
    EXPECT_EQ(RecordNames[RecordSlot(2)], "B2");
    EXPECT_EQ(RecordPoints[RecordSlot(-1)], 0) << "another set's tutorial record does not carry over";
    EXPECT_EQ(RecordNames[RecordSlot(-1)], "JOHN DOE");
    // The record on level 2 opens up to 2 + 3 = 5. The 12 of the other set does not stay.
    EXPECT_EQ(UnlockedLevel, 5);

    TMainGame::SelectLevelSet(0);
    EXPECT_EQ(CurrentLevel, 1);
    EXPECT_EQ(FirstLevel, -1);
    EXPECT_EQ(LastLevel, 9);
    EXPECT_EQ(RecordPoints[RecordSlot(9)], 90);
}

TEST(UnlockedLevel, ThreeLevelsPastTheHighestRecord) {
    // The result is the highest level with a record plus 3, held at 200: 196 gives 199, while 199
    // would give 202 and is cut. Levels 0 and below do not count, so a record on -1 alone gives 3,
    // the same as no record.
    const struct {
        std::vector<int> records;
        int unlocked;
    } cases[] = {
        {{}, 3},          {{1, 4}, 7},      {{4, 1}, 7},     {{2}, 5},      {{196}, 199},
        {{197}, 200},     {{199}, 200},     {{200}, 200},    {{-1}, 3},     {{-5}, 3},
        {{0}, 3},         {{-5, -1, 0}, 3}, {{-1, 2}, 5},    {{1, 3, 9}, 12},
    };
    for (const auto& c : cases) {
        // Cleared for each case, since a higher level left from the case before would decide the
        // result.
        RecordPoints.fill(0);
        for (int level : c.records)
            RecordPoints[RecordSlot(level)] = 1;
        TMainGame::UpdateUnlockedLevel();
        std::string what;
        for (int level : c.records)
            what += std::to_string(level) + " ";
        EXPECT_EQ(UnlockedLevel, c.unlocked) << "records in " << what;
    }
    // The slots are shared with the other tests and this test has no fixture, so it empties them
    // itself.
    RecordPoints.fill(0);
}

// ---------------------------------------------------------------------------------------------
// Tangram targets

class TangramTargets : public RecordsTest {
protected:
    // Sets a level with three kinds, built from shapes 2, 5 and 9. The goal, limit and stone
    // numbers get values that a tangram replaces, so the tests can tell whether a target was taken
    // or the level was left as it was.
    void SetUp() override {
        RecordsTest::SetUp();
        CurrentLevel = 6;
        KindCount = 3;
        KindShapes[1] = 2;
        KindShapes[2] = 5;
        KindShapes[3] = 9;
        HeightGoal = 9.5f;
        RightLimit = 3.0f;
        StonesToUse = 1;
        StoneCount = 12;
    }
    // Shapes 5, 7, 2, 9 in a box x -1..2, y 0..1; the silhouette is every cell but (2, 1).
    TTargetFile Target() {
        TTargetFile t;
        // In a target file these are shape numbers, not kinds. Shape 7 belongs to none of the
        // level's kinds, which tests the case of a shape that is not found.
        t.Tower.Kinds = {5, 7, 2, 9};
        for (int j = 0; j < 4; ++j)
            t.Tower.Matrices.push_back(Translation(static_cast<float>(j), 0.5f, 0.0f));
        t.Tower.Socket = Translation(0, 0.25f, 0);
        t.MinX = -1;
        t.MaxX = 2;
        t.MinY = 0;
        t.MaxY = 1;
        // The box is 4 wide and 2 high, so it needs eight cells. The last one is the corner (2,
        // 1), the one left empty.
        t.Cells = {1, 1, 1, 1, 1, 1, 1, 0};
        return t;
    }
    void WriteTarget(const vcl::TStringList& lines) { WriteLines("LEVELS\\ALPHA\\TGR\\6.RTG", lines); }
    void WriteTarget(const TTargetFile& t) { WriteTarget(mkdata::TangramTargetLines(t)); }
    // In a record these are the level's kinds and not shapes. The stones start at x 10 and the
    // socket is at y 0.75, where the target has 0 and 0.25, so a test can see which of the two
    // towers is on show.
    void WriteRecord(std::vector<std::int32_t> kinds) {
        TRecordFile r;
        r.Points = 1;
        r.Stones = static_cast<std::uint8_t>(kinds.size());
        r.Kinds = kinds;
        for (std::size_t j = 0; j < kinds.size(); ++j)
            r.Matrices.push_back(Translation(10.0f + static_cast<float>(j), 2.0f, 0.0f));
        r.Socket = Translation(0, 0.75f, 0);
        WriteLines("LEVELS\\ALPHA\\HISCORE\\6.REC", RecordFileLines(r));
    }
    void ExpectSilhouette() {
        EXPECT_TRUE(TangramLevel);
        EXPECT_TRUE(TangramTarget);
        EXPECT_EQ(TargetBox.MinX, -1);
        EXPECT_EQ(TargetBox.MaxX, 2);
        EXPECT_EQ(TargetBox.MinY, 0);
        EXPECT_EQ(TargetBox.MaxY, 1);
        // Both ends of the box count: 2 - (-1) + 1 = 4 columns and 1 - 0 + 1 = 2 rows. Seven of
        // the eight cells are set.
        EXPECT_EQ(TargetBox.Width, 4);
        EXPECT_EQ(TargetBox.Height, 2);
        EXPECT_EQ(TargetCellCount, 7);
        for (int x = -1; x <= 2; ++x)
            for (int y = 0; y <= 1; ++y)
                EXPECT_EQ(TargetCells[GridIndex(x, y)], (x == 2 && y == 1) ? 0 : 1) << x << "," << y;
        // The target's four stones set both numbers: StonesToUse becomes 4 and StoneCount becomes
        // the same number negated. The height goal and right limit of the level are cleared.
        EXPECT_EQ(StonesToUse, 4);
        EXPECT_EQ(StoneCount, -4);
        EXPECT_EQ(HeightGoal, 0.0f);
        EXPECT_EQ(RightLimit, 0.0f);
    }
};

TEST_F(TangramTargets, TheTargetStonesAreShownAsTheLevelsKinds) {
    WriteTarget(Target());
    // Without a record, RecordBaseAlways alone decides whether the tower counts as shown. The
    // target's stones are loaded in both cases.
    for (const bool baseAlways : {false, true}) {
        RecordBaseAlways = baseAlways;
        TMainGame::LoadRecordTower();
        ExpectSilhouette();
        EXPECT_EQ(RecordTowerShown, baseAlways);
        ASSERT_EQ(TargetStoneCount, 4);
        // Shape 5 is kind 2, no kind is built from shape 7, shape 2 is kind 1, shape 9 kind 3.
        EXPECT_EQ(TargetKinds[1], 2);
        // A shape without a kind gives 0, and the stone keeps its place in the list, so the kinds
        // after it stay beside their matrices.
        EXPECT_EQ(TargetKinds[2], 0);
        EXPECT_EQ(TargetKinds[3], 1);
        EXPECT_EQ(TargetKinds[4], 3);
        EXPECT_EQ(TargetMatrices[4]._41, 3.0f);
        EXPECT_EQ(StoneMatrices[0]._42, 0.25f);
        // TileShapes is indexed by kind and holds the kind's shape. Entry 4 lies past the level's
        // three kinds and is 0.
        EXPECT_EQ(TileShapes[1], 2);
        EXPECT_EQ(TileShapes[2], 5);
        EXPECT_EQ(TileShapes[3], 9);
        EXPECT_EQ(TileShapes[4], 0);
    }
}

TEST_F(TangramTargets, ASolvedTangramShowsThePlayersTowerOverTheTargetsSilhouette) {
    WriteTarget(Target());
    // Four stones, as many as the target has, which is what makes this record count as a solution.
    WriteRecord({3, 1, 2, 2});
    TMainGame::LoadRecordTower();
    ExpectSilhouette();
    EXPECT_TRUE(RecordTowerShown);
    ASSERT_EQ(TargetStoneCount, 4);
    // The record's kinds are taken as they are, without the search by shape that a target needs.
    EXPECT_EQ(TargetKinds[1], 3);
    EXPECT_EQ(TargetKinds[4], 2);
    // Stone 2 of the record stands at 10 + 1 = 11, where the target has 1.
    EXPECT_EQ(TargetMatrices[2]._41, 11.0f);
    EXPECT_EQ(StoneMatrices[0]._42, 0.75f);
}

TEST_F(TangramTargets, ARecordOfAnotherStoneCountIsNoSolutionOfThisTarget) {
    WriteTarget(Target());
    // Two stones against the target's four: the record is passed over and the target's own tower
    // is loaded.
    WriteRecord({3, 1});
    TMainGame::LoadRecordTower();
    ExpectSilhouette();
    EXPECT_FALSE(RecordTowerShown);
    ASSERT_EQ(TargetStoneCount, 4);
    EXPECT_EQ(TargetKinds[1], 2);
    EXPECT_EQ(TargetMatrices[2]._41, 1.0f);
}

TEST_F(TangramTargets, KindsSharingAShapeTakeTheFirstOfThem) {
    KindShapes[1] = 4;
    KindShapes[2] = 4;
    KindShapes[3] = 17;
    TTargetFile t = Target();
    // Shape 4 belongs to kinds 1 and 2 and gives 1, the first. Shape 17 gives kind 3, while shapes
    // 3 and 0 match no kind and give 0.
    t.Tower.Kinds = {4, 17, 3, 0};
    WriteTarget(t);
    TMainGame::LoadRecordTower();
    EXPECT_EQ(TargetKinds[1], 1);
    EXPECT_EQ(TargetKinds[2], 3);
    EXPECT_EQ(TargetKinds[3], 0);
    EXPECT_EQ(TargetKinds[4], 0);
    EXPECT_EQ(TileShapes[1], 4);
    EXPECT_EQ(TileShapes[2], 4);
    EXPECT_EQ(TileShapes[3], 0) << "shape 17 has no footprint";
}

TEST_F(TangramTargets, ASecondTargetLeavesNoCellsOfTheFirst) {
    TTargetFile wide = Target();
    // The box spans the whole grid: 31 columns from -15 to 15 and 53 rows from -2 to 50, with
    // kGridCells cells, all of them set.
    wide.MinX = -15;
    wide.MaxX = 15;
    wide.MinY = -2;
    wide.MaxY = 50;
    wide.Cells.assign(kGridCells, 1);
    WriteTarget(wide);
    TMainGame::LoadRecordTower();
    EXPECT_EQ(TargetCellCount, kGridCells);
    WriteTarget(Target());
    TMainGame::LoadRecordTower();
    int set = 0;
    // Adds up the whole array and not just the new box, because cells left from the wide target
    // would lie outside that box.
    for (std::uint8_t c : TargetCells)
        set += c;
    EXPECT_EQ(set, 7);
}

TEST_F(TangramTargets, ADamagedTargetCountsAsMissing) {
    vcl::TStringList lines = mkdata::TangramTargetLines(Target());
    lines[TargetBoxLine(4)] = "-40";  // lowest x -56: outside the grid
    WriteTarget(lines);
    testing::internal::CaptureStderr();
    TMainGame::LoadRecordTower();
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(TangramLevel);
    EXPECT_FALSE(RecordTowerShown);
    EXPECT_EQ(TargetStoneCount, 0);
    // The target is refused before it changes the level, so the values from SetUp are still there.
    EXPECT_EQ(StonesToUse, 1) << "the level's own values stay";
    EXPECT_EQ(HeightGoal, 9.5f);

    // With no usable target there is no stone count to match, so this record of two stones is
    // shown.
    WriteRecord({1, 2});
    TMainGame::LoadRecordTower();
    EXPECT_FALSE(TangramLevel) << "with a record the level is shown as a plain level";
    EXPECT_TRUE(RecordTowerShown);
    EXPECT_EQ(TargetStoneCount, 2);
}

TEST_F(TangramTargets, WithoutEitherFileNothingChanges) {
    // The flags and the kind get values that a reset would change. The load clears
    // RecordTowerShown and leaves the rest, so what an earlier level put there is still present
    // afterwards.
    TangramLevel = true;
    TangramTarget = true;
    RecordTowerShown = true;
    TargetStoneCount = 0;
    TargetKinds[1] = 5;
    TMainGame::LoadRecordTower();
    EXPECT_FALSE(RecordTowerShown);
    EXPECT_TRUE(TangramLevel);
    EXPECT_TRUE(TangramTarget);
    EXPECT_EQ(TargetStoneCount, 0);
    EXPECT_EQ(TargetKinds[1], 5);
    EXPECT_EQ(StonesToUse, 1);
}

} // namespace
