// Every tangram target of the demo data loads through the game's own loaders with its level and
// the shipped tile footprints, and the target's own stones, laid where the target shows them,
// cover its silhouette whole with no tile outside.
#include "RecordsFixture.h"

#include "vcl/Cp1252.h"

#include "cairnfall_config.h"

namespace {

// Runs the game's loaders inside the demo data folder and feeds their result back into its
// coverage check. The fixture switches the working folder, sets the cipher keys and lists the
// level sets. The test loads the footprints once, then for each target file the level and its
// record tower, copies the target stones into the placed stones and compares the covered cells
// with the target's count.
class DemoTargets : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        // The working folder outlives the test, so it is kept here for TearDown to put back.
        saved_ = vcl::WorkingFolder();
        vcl::SetWorkingFolder(testing_support::BinDir() + "/DATAS");
        FileCipherKey = SettingsCipherKey = CAIRNFALL_CIPHER_KEY;
        LevelSetList.Clear();
        for (const auto& e : vcl::ListFolder("LEVELS"))
            if (e.isDirectory)
                LevelSetList.Add(vcl::AnsiUpperCase(e.name));
    }
    void TearDown() override {
        vcl::SetWorkingFolder(saved_);
        RecordsTest::TearDown();
    }

private:
    std::string saved_;
};

TEST_F(DemoTargets, EveryShippedTargetIsCoveredByItsOwnStones) {
    testing::internal::CaptureStderr();
    const bool footprints = TMainGame::LoadTileFootprints();
    const std::string footprintsReport = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(footprints) << footprintsReport;
    int targets = 0;
    for (int set = 0; set < LevelSetList.Count(); ++set) {
        for (const auto& e : vcl::ListFolder("LEVELS\\" + LevelSetList[set] + "\\TGR")) {
            SCOPED_TRACE(LevelSetList[set] + "\\TGR\\" + e.name);
            // The digits before the dot are the level number: 6.RTG sets CurrentLevel to 6.
            const std::size_t dot = e.name.find('.');
            ASSERT_EQ(vcl::UpperCaseAscii(e.name.substr(dot)), ".RTG");
            CurrentLevelSet = static_cast<std::uint8_t>(set);
            CurrentLevel = static_cast<std::int16_t>(std::stoi(e.name.substr(0, dot)));
            ASSERT_FALSE(vcl::FileExists(RecordFilePath(CurrentLevel))) << "the demo data ships no records";
            testing::internal::CaptureStderr();
            const bool loaded = TMainGame::LoadLevel(1);
            // Cleared so that the checks below see what LoadRecordTower sets, not values left from
            // the previous target.
            TargetStoneCount = 0;
            TangramTarget = false;
            TMainGame::LoadRecordTower();
            const std::string reported = testing::internal::GetCapturedStderr();
            ASSERT_TRUE(loaded) << reported;
            ASSERT_TRUE(TangramTarget) << reported;
            EXPECT_EQ(reported, "");
            ASSERT_GT(TargetStoneCount, 0);
            EXPECT_GT(TargetCellCount, 0);
            EXPECT_EQ(StonesToUse, TargetStoneCount);

            // Only the x offset changes sign upside down: with an offset of 2, x = 5 becomes 3
            // upright and 7 upside down.
            const float s = UpsideDown ? -1.0f : 1.0f;
            PlacedCount = TargetStoneCount;
            for (int i = 1; i <= TargetStoneCount; ++i) {
                // The range is checked before the kind is narrowed to eight bits.
                ASSERT_GE(TargetKinds[i], 1) << "stone " << i;
                ASSERT_LE(TargetKinds[i], KindCount) << "stone " << i;
                StoneKinds[i] = static_cast<std::uint8_t>(TargetKinds[i]);
                StoneMatrices[i] = TargetMatrices[i];
                StoneMatrices[i]._41 -= RecordOffset.x * s;
                StoneMatrices[i]._42 -= RecordOffset.y;
                StoneMatrices[i]._43 -= RecordOffset.z;
            }
            TMainGame::CheckTangramCoverage();
            EXPECT_FALSE(StoneOutside);
            int covered = 0;
            for (std::uint8_t c : CoverageGrid)
                covered += c;
            EXPECT_EQ(covered, TargetCellCount);
            ++targets;
        }
    }
    // Without this, empty TGR folders would let the test pass with nothing checked.
    EXPECT_GE(targets, 1) << "the demo data has a tangram level";
}

} // namespace
