// The game's start-up defaults, the level range of a set, stepping through it, the progress file
// and the level-set switch read and written, and the level's music track.
#include "RecordsFixture.h"

#include "u_ProgressFile.h"

#include <cmath>

namespace {

// Checks how the game picks its level set, level, player name, options and music track. Each test
// puts values into the game's global variables or writes files into the fixture's folder, calls
// one of the TMainGame functions, then reads the globals and files back. InitGameDefaults runs
// before most LoadConfig calls, because loading leaves in place whatever the files do not supply.
// The chosen set decides FirstLevel and LastLevel, and these in turn decide whether a level read
// from a file is accepted.
class Progress : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        // ALPHA has tutorials, gaps at 0 and 4, and ends at 5, while BETA runs from 1 to 8 without
        // a gap. The different ends let a test tell from LastLevel which set was scanned.
        for (int n : {-2, -1, 1, 2, 3, 5})
            TouchLevel("ALPHA", n);
        for (int n : {1, 2, 3, 4, 5, 6, 7, 8})
            TouchLevel("BETA", n);
    }
    // The loader expects five lines in this order: set name, level, player name, first start,
    // default graphics only.
    void WriteProgress(const vcl::TStringList& lines) { WriteLines("CAIRNFALL.CFG", lines); }
};

// ---------------------------------------------------------------------------------------------
// Defaults

TEST_F(Progress, TheDefaultsOfAFirstStart) {
    // The starting values of range, index and specular differ from the expected ones, so a
    // callback that never ran cannot pass for a correct call.
    struct {
        int lights = 0;
        D3DCOLORVALUE diffuse{}, ambient{}, specular{1, 1, 1, 1};
        D3DVECTOR direction{};
        float range = -1;
        DWORD index = 99;
        int projections = 0;
        float fov = 0, nearPlane = 0, farPlane = 0;
    } seen;
    // The callback holds a reference to the local seen, so it must not be called after this test
    // has returned.
    MainGameServices.SetDirectionalLight = [&seen](const D3DCOLORVALUE& d, const D3DCOLORVALUE& a,
                                                   const D3DCOLORVALUE& s, const D3DVECTOR& dir, float range,
                                                   DWORD index) {
        ++seen.lights;
        seen.diffuse = d;
        seen.ambient = a;
        seen.specular = s;
        seen.direction = dir;
        seen.range = range;
        seen.index = index;
    };
    MainGameServices.SetCameraProjection = [&seen](float fov, float n, float f) {
        ++seen.projections;
        seen.fov = fov;
        seen.nearPlane = n;
        seen.farPlane = f;
    };
    // Each global set here gets a value other than its default, so a reset that InitGameDefaults
    // left out shows up below.
    PlayerName = "SOMEONE";
    CurrentLevelSet = 1;
    CurrentLevel = 7;
    FirstStart = false;
    StartAfterManual = true;
    OnlyDefaultGraphics = true;
    ComicLook = false;
    LevelGravity = 3.0f;
    ReflectionEyeZ = 5.0f;
    SilhouetteLight = true;
    LevelMessages.Add("old");
    TutorialScript.Add("old");
    TangramLimit = 0.0f;

    TMainGame::InitGameDefaults();
    EXPECT_EQ(PlayerName, "JOHN DOE");
    EXPECT_EQ(SavedPlayerName, "JOHN DOE");
    EXPECT_EQ(CurrentLevelSet, 0);
    EXPECT_EQ(CurrentLevel, 1);
    EXPECT_TRUE(FirstStart);
    EXPECT_FALSE(StartAfterManual);
    EXPECT_FALSE(OnlyDefaultGraphics);
    EXPECT_TRUE(ComicLook);
    EXPECT_EQ(LevelGravity, 0.0f);
    EXPECT_EQ(ReflectionEyeZ, -40.0f);
    EXPECT_FALSE(SilhouetteLight);
    EXPECT_TRUE(LevelMessages.Empty());
    EXPECT_TRUE(TutorialScript.Empty());
    EXPECT_EQ(TangramLimit, 0.70710677f);
    EXPECT_EQ(FirstLevel, -2) << "the first set's range is scanned";
    EXPECT_EQ(LastLevel, 5);

    EXPECT_EQ(SceneLight.Direction.x, 2.3f);
    EXPECT_EQ(SceneLight.Direction.y, -14.9f);
    EXPECT_EQ(SceneLight.Direction.z, 6.0f);
    // Exactly one call is required, since a second one would overwrite the recorded values and
    // hide what the first passed.
    ASSERT_EQ(seen.lights, 1);
    EXPECT_EQ(seen.index, 0u);
    EXPECT_EQ(seen.range, 0.0f);
    EXPECT_EQ(seen.direction.y, -14.9f);
    EXPECT_EQ(seen.diffuse.r, 1.0f);
    EXPECT_EQ(seen.diffuse.a, 0.0f);
    EXPECT_EQ(seen.ambient.g, 0.5f);
    EXPECT_EQ(seen.specular.r + seen.specular.g + seen.specular.b + seen.specular.a, 0.0f);
    ASSERT_EQ(seen.projections, 1);
    EXPECT_EQ(seen.fov, 0.7854f);
    EXPECT_EQ(seen.nearPlane, 5.0f);
    EXPECT_EQ(seen.farPlane, 400.0f);
}

// ---------------------------------------------------------------------------------------------
// Level range

TEST_F(Progress, TheLevelRangeOfASet) {
    // Both ends of -5 to 200 are inclusive, as T4 shows. T5 drops 201, 230 and 255 and keeps only
    // 5. A set without level files gives 100 and 0, a range whose first is above its last, so no
    // number lies within it.
    const struct {
        const char* set;
        std::vector<int> levels;
        int first, last;
    } cases[] = {
        {"T1", {-2, -1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, -2, 12},
        {"T2", {1, 3, 9}, 1, 12},         // gaps are allowed; 12.lvl below
        {"T3", {0}, 0, 0},
        {"T4", {-5, 200}, -5, 200},
        {"T5", {5, 201, 230, 255}, 5, 5}, // files past the record arrays are not played
        {"T6", {150, 160}, 150, 160},
        {"T7", {-3, -2, -1}, -3, -1},     // tutorials only: the set ends at its last tutorial
        {"T8", {}, 100, 0},
    };
    // The list is rebuilt in the order of the cases, so the index of a case is also its
    // CurrentLevelSet.
    LevelSetList = vcl::TStringList{};
    for (const auto& c : cases) {
        LevelSetList.Add(c.set);
        dir.MakeDir(std::string("LEVELS/") + c.set);
        for (int n : c.levels)
            TouchLevel(c.set, n);
    }
    // What is not a level file of a number from -5 to 200 does not count.
    for (const char* extra : {"LEVELS/T2/-6.LVL", "LEVELS/T2/X.LVL", "LEVELS/T2/04.LVL", "LEVELS/T2/10.LVL.BAK",
                              "LEVELS/T2/11.TUT", "LEVELS/T2/README.TXT", "LEVELS/T8/1.TUT", "LEVELS/T8/HISCORE/1.REC"})
        dir.Write(extra, "x");
    // A folder with a level file's name must not count, so T8 still ends up with the empty range.
    dir.MakeDir("LEVELS/T8/2.LVL");
    dir.Write("LEVELS/T2/12.lvl", "x");  // letter case aside, a level file
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // No case expects -77 or 77, so a scan that left the old range standing would fail, also
        // for the set where nothing is found.
        FirstLevel = -77;
        LastLevel = 77;
        CurrentLevelSet = static_cast<std::uint8_t>(i);
        TMainGame::ScanLevelRange();
        EXPECT_EQ(FirstLevel, cases[i].first) << cases[i].set;
        EXPECT_EQ(LastLevel, cases[i].last) << cases[i].set;
    }
}

TEST_F(Progress, SteppingStaysWithinTheRange) {
    // The range is set by hand, without a scan, so only the two limits matter here.
    FirstLevel = -2;
    LastLevel = 5;
    // Stepping goes by number and does not look for files: 1 down gives 0, though neither set has
    // a level 0. A level already outside the range stays where it is when stepped further out, so
    // 9 up remains 9 and is not pulled back to 5.
    const struct {
        int level;
        bool up;
        int result;
    } cases[] = {{1, true, 2}, {4, true, 5}, {5, true, 5}, {9, true, 9}, {-2, true, -1},
                 {1, false, 0}, {-1, false, -2}, {-2, false, -2}, {-5, false, -5}, {0, true, 1}};
    for (const auto& c : cases) {
        CurrentLevel = static_cast<std::int16_t>(c.level);
        EXPECT_EQ(TMainGame::StepLevelNumber(c.up), c.result) << c.level << (c.up ? " up" : " down");
        // The new number is only returned; a caller that wants to move there has to store it.
        EXPECT_EQ(CurrentLevel, c.level) << "stepping stores nothing";
    }
}

// ---------------------------------------------------------------------------------------------
// Progress file and level-set switch

TEST_F(Progress, WithoutEitherFileTheDefaultsStay) {
    TMainGame::InitGameDefaults();
    TMainGame::LoadConfig();
    EXPECT_EQ(CurrentLevelSet, 0);
    EXPECT_EQ(CurrentLevel, 1);
    EXPECT_EQ(PlayerName, "JOHN DOE");
    EXPECT_TRUE(FirstStart);
}

TEST_F(Progress, TheProgressFileChoosesSetLevelNameAndOptions) {
    // A level that cannot be used falls back to 1 and is not moved to the nearest end: 99 in BETA
    // gives 1, not 8, and -50 in ALPHA gives 1, not the tutorial -2.
    const struct {
        std::string set, level;
        int wantSet, wantLevel;
    } cases[] = {
        {"BETA", "7", 1, 7},
        {"beta", "99", 1, 1},         // other letter case; a level past the set's last
        {"Alpha", "-2", 0, -2},       // a tutorial
        {"ALPHA", "-50", 0, 1},       // below the set's first level
        {"ALPHA", "4", 0, 1},         // a gap: no file of that number
        {"ALPHA", "abc", 0, 1},       // not a number reads as 1
        {"ALPHA", "99999", 0, 1},
        {"ALPHA", "-99999", 0, 1},
        {"GAMMA", "3", 0, 1},         // no such set: the first set and its first level
    };
    for (const auto& c : cases) {
        TMainGame::InitGameDefaults();
        // Set 1 is put in after the defaults, so that a result of 0 must come from LoadConfig and
        // not from the reset.
        CurrentLevelSet = 1;
        WriteProgress(vcl::TStringList{c.set, c.level, "KLARA", "0", "-1"});
        TMainGame::LoadConfig();
        EXPECT_EQ(CurrentLevelSet, c.wantSet) << c.set << " " << c.level;
        EXPECT_EQ(CurrentLevel, c.wantLevel) << c.set << " " << c.level;
        EXPECT_EQ(PlayerName, "KLARA");
        EXPECT_EQ(SavedPlayerName, "KLARA");
        EXPECT_FALSE(FirstStart);
        EXPECT_TRUE(OnlyDefaultGraphics);
        // InitGameDefaults left ALPHA's last level, 5, so an 8 here proves that the range was
        // scanned again for BETA.
        EXPECT_EQ(LastLevel, c.wantSet == 1 ? 8 : 5) << "the chosen set's range";
    }
}

TEST_F(Progress, OptionsInOtherSpellings) {
    // A number other than 0 reads as true, as 7 does, and the words are accepted in upper, lower
    // or mixed case.
    const struct {
        const char* firstStart;
        const char* plain;
        bool wantFirst, wantPlain;
    } cases[] = {{"True", "false", true, false}, {"7", "0", true, false}, {"FALSE", "TRUE", false, true}};
    for (const auto& c : cases) {
        TMainGame::InitGameDefaults();
        WriteProgress(vcl::TStringList{"ALPHA", "2", "X", c.firstStart, c.plain});
        TMainGame::LoadConfig();
        EXPECT_EQ(FirstStart, c.wantFirst) << c.firstStart;
        EXPECT_EQ(OnlyDefaultGraphics, c.wantPlain) << c.plain;
    }
}

TEST_F(Progress, ADamagedProgressFileCountsAsMissing) {
    // Too few lines, an option that is neither number nor truth word, and no lines at all. The
    // first two name BETA and level 3 before the damage, so the defaults expected below show that
    // nothing is taken over from a file that fails further down.
    const vcl::TStringList cases[] = {
        {"BETA", "3", "NAME", "-1"},
        {"BETA", "3", "NAME", "maybe", "0"},
        {},
    };
    for (const auto& lines : cases) {
        TMainGame::InitGameDefaults();
        WriteProgress(lines);
        // The damage has to be reported on stderr. Google Test allows one capture at a time, so
        // each round must fetch its text before the next begins.
        testing::internal::CaptureStderr();
        TMainGame::LoadConfig();
        EXPECT_NE(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(CurrentLevelSet, 0);
        EXPECT_EQ(CurrentLevel, 1);
        EXPECT_EQ(PlayerName, "JOHN DOE");
    }
}

TEST_F(Progress, TheLevelSetSwitchWinsOnceAndIsGone) {
    TMainGame::InitGameDefaults();
    // Only the first line of the switch counts, and its letter case does not matter.
    WriteLines("NLS.CFG", vcl::TStringList{"beta", "ignored"});
    // Level 3 exists in BETA too, so the level 1 expected below shows that the saved level is not
    // carried over into the set chosen by the switch.
    WriteProgress(vcl::TStringList{"ALPHA", "3", "OTTO", "0", "-1"});
    TMainGame::LoadConfig();
    EXPECT_EQ(CurrentLevelSet, 1);
    EXPECT_EQ(CurrentLevel, 1);
    EXPECT_EQ(PlayerName, "OTTO") << "the progress file still gives the name and the options";
    EXPECT_FALSE(FirstStart);
    EXPECT_TRUE(OnlyDefaultGraphics);
    EXPECT_FALSE(vcl::FileExists("NLS.CFG"));

    // A second start with the same progress file, which LoadConfig left in place when it removed
    // the switch.
    TMainGame::InitGameDefaults();
    TMainGame::LoadConfig();
    EXPECT_EQ(CurrentLevelSet, 0) << "the switch acted once; now the progress file chooses";
    EXPECT_EQ(CurrentLevel, 3);
}

TEST_F(Progress, ASwitchToAnUnknownSetEndsOnALevelThatExists) {
    TMainGame::InitGameDefaults();
    // Starting from set 1 makes the expected 0 a result of the fallback, not of the defaults.
    CurrentLevelSet = 1;
    WriteLines("NLS.CFG", vcl::TStringList{"NOWHERE"});
    TMainGame::LoadConfig();
    EXPECT_EQ(CurrentLevelSet, 0);
    EXPECT_EQ(CurrentLevel, 1);
    EXPECT_TRUE(LevelFileExists(CurrentLevel));
    EXPECT_FALSE(vcl::FileExists("NLS.CFG"));

    // A first set of tutorials only: its first tutorial.
    LevelSetList = vcl::TStringList{"TUTS"};
    // With no level 1 in the set, the fallback goes to the lowest number there is, -3.
    for (int n : {-3, -2})
        TouchLevel("TUTS", n);
    WriteLines("NLS.CFG", vcl::TStringList{""});
    TMainGame::LoadConfig();
    EXPECT_EQ(CurrentLevel, -3);
}

TEST_F(Progress, WhatIsSavedIsReadBack) {
    // Each level exists in its set, for otherwise loading would replace it with 1. The last name
    // has bytes above 0x7F, which must come back unchanged.
    const struct {
        int set, level;
        std::string name;
        bool firstStart, plain;
    } cases[] = {{1, 6, "ERIKA", false, true}, {0, -1, "", true, false}, {0, 5, "\xC4\xD6\xDC", true, true}};
    for (const auto& c : cases) {
        CurrentLevelSet = static_cast<std::uint8_t>(c.set);
        CurrentLevel = static_cast<std::int16_t>(c.level);
        PlayerName = c.name;
        FirstStart = c.firstStart;
        OnlyDefaultGraphics = c.plain;
        ASSERT_TRUE(TMainGame::SaveConfig());
        const vcl::TStringList lines = ReadLines("CAIRNFALL.CFG");
        EXPECT_EQ(lines.Count(), 5);
        EXPECT_EQ(lines[0], LevelSetList[c.set]);
        // True is written as -1 and false as 0, both spellings that LoadConfig accepts.
        EXPECT_EQ(lines[3], c.firstStart ? "-1" : "0");
        EXPECT_EQ(dir.Read("CAIRNFALL.CFG").find(LevelSetList[c.set]), std::string::npos) << "the file is enciphered";

        // The reset wipes the values just saved, so a match after loading comes from the file.
        TMainGame::InitGameDefaults();
        TMainGame::LoadConfig();
        EXPECT_EQ(CurrentLevelSet, c.set);
        EXPECT_EQ(CurrentLevel, c.level);
        EXPECT_EQ(PlayerName, c.name);
        EXPECT_EQ(FirstStart, c.firstStart);
        EXPECT_EQ(OnlyDefaultGraphics, c.plain);
    }
}

TEST_F(Progress, AFailedSaveKeepsTheOldProgress) {
    CurrentLevelSet = 1;
    CurrentLevel = 6;
    PlayerName = "KEPT";
    ASSERT_TRUE(TMainGame::SaveConfig());
    const std::string before = dir.Read("CAIRNFALL.CFG");
    // The name changes after the good save, so a file written anew would differ from the copy in
    // before.
    PlayerName = "LOST";
    // From here on writes fail. The checks up to the hook's removal use EXPECT, because an ASSERT
    // could leave the test early with the hook still in place.
    vcl::SetWriteFaultHook([](std::size_t) { return false; });
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TMainGame::SaveConfig());
    TMainGame::SaveConfigAtExit();
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    vcl::SetWriteFaultHook(nullptr);
    EXPECT_EQ(dir.Read("CAIRNFALL.CFG"), before);
}

// ---------------------------------------------------------------------------------------------
// Level music

TEST_F(Progress, TheLevelsMusicTrack) {
    dir.Write("MUSIC/CAVE.OGG", "x");
    dir.Write("MUSIC/DEFAULT.OGG", "x");
    // This file really exists outside the music folder, so the name with the parent folder in it
    // is turned down for where it leads, not because nothing is there.
    dir.Write("SECRET.OGG", "x");
    // Choices 1, 2 and 3 play the level's track and 0 plays nothing. The path keeps the spelling
    // of the level's name, so cave finds CAVE.OGG but is loaded as cave.OGG.
    const struct {
        const char* what;
        std::uint8_t choice;
        std::string name;
        std::string loaded;
    } cases[] = {
        {"its own track", 2, "CAVE", "MUSIC\\CAVE.OGG"},
        {"its own track in other letter case", 1, "cave", "MUSIC\\cave.OGG"},
        {"a track that is missing", 3, "WIND", "MUSIC\\DEFAULT.OGG"},
        {"a name that leaves the music folder", 2, "..\\SECRET", "MUSIC\\DEFAULT.OGG"},
        {"music off", 0, "CAVE", ""},
        {"no name", 2, "", ""},
    };
    for (const auto& c : cases) {
        // One shared list for the three callbacks records their order as well as their arguments.
        std::vector<std::string> calls;
        MainGameServices.LoadOgg = [&calls](const std::string& file, int slot, std::int32_t key) {
            calls.push_back("load " + file + " " + std::to_string(slot) + " " + std::to_string(key));
        };
        MainGameServices.SetOggLoops = [&calls](int loops, int slot) {
            calls.push_back("loops " + std::to_string(loops) + " " + std::to_string(slot));
        };
        MainGameServices.SetOggVolume = [&calls](int percent, int slot) {
            calls.push_back("volume " + std::to_string(percent) + " " + std::to_string(slot));
        };
        MusicChoice = c.choice;
        MusicVolume = 39;
        LevelMusicName = c.name;
        // The request must be cleared in each case, also when the music is off and nothing is
        // loaded.
        LevelMusicPending = true;
        TMainGame::StartLevelMusic();
        EXPECT_FALSE(LevelMusicPending) << c.what;
        if (c.loaded.empty()) {
            EXPECT_TRUE(calls.empty()) << c.what;
        } else {
            // The track is loaded before its loops and volume are set, and the three calls name
            // the same slot, 1. A MusicVolume of 39 arrives as 80 percent.
            EXPECT_EQ(calls, (std::vector<std::string>{"load " + c.loaded + " 1 4711", "loops -1 1", "volume 80 1"}))
                << c.what;
        }
    }
}

} // namespace
