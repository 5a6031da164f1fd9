// The levels of the current set: the range of level numbers that have a file, stepping through
// it, and the level's music track.
#include "u_LevelFile.h"
#include "u_Encrypt.h"
#include "u_MainGame.h"

#include "u_Encrypt.h"

#include "vcl/Paths.h"

namespace {

// No level in the set: the lowest level stays at this mark.
constexpr std::int16_t kNoFirstLevel = 100;
constexpr int kLevelMusicSlot = 1;
constexpr int kEndlessLoops = -1;

} // namespace

bool LevelFileExists(int Level) {
    const std::string path = LevelFilePath(static_cast<std::int16_t>(Level), ".LVL");
    return !path.empty() && vcl::FileExists(path);
}

void TMainGame::ScanLevelRange() {
    // Level files above the record arrays' last level are not played: their records would have
    // no place. The lowest level is the lowest file's even when that lies above the mark of a set
    // without levels.
    int lowest = kHighestLevel + 1;
    int highest = kLowestLevel - 1;
    for (int n = kLowestLevel; n <= kHighestLevel; ++n) {
        if (!LevelFileExists(n))
            continue;
        if (n < lowest)
            lowest = n;
        highest = n;
    }
    const bool none = highest < kLowestLevel;
    FirstLevel = none ? kNoFirstLevel : static_cast<std::int16_t>(lowest);
    // A set of tutorials only ends at its last tutorial, not at the end of the set seen before.
    LastLevel = none ? 0 : static_cast<std::int16_t>(highest);
}

std::int16_t TMainGame::StepLevelNumber(bool Up) {
    if (Up && CurrentLevel < LastLevel)
        return static_cast<std::int16_t>(CurrentLevel + 1);
    if (!Up && CurrentLevel > FirstLevel)
        return static_cast<std::int16_t>(CurrentLevel - 1);
    return CurrentLevel;
}

std::int16_t TMainGame::FirstLevelOfSet() {
    for (int n = 1; n <= LastLevel; ++n)
        if (LevelFileExists(n))
            return static_cast<std::int16_t>(n);
    return FirstLevel;
}

void TMainGame::SelectLevelSet(std::uint8_t Set) {
    if (Set >= LevelSetList.Count())
        return;
    CurrentLevelSet = Set;
    ScanLevelRange();
    LoadHiscores();
    CurrentLevel = FirstLevelOfSet();
    LoadLevel(1);
}

void TMainGame::StartLevelMusic() {
    if (MusicChoice != 0 && !LevelMusicName.empty()) {
        std::string path = "MUSIC\\" + LevelMusicName + ".OGG";
        // The name comes from the level file; the path resolver refuses one that leaves the
        // data folder, which then counts as missing.
        if (!vcl::FileExists(path))
            path = "MUSIC\\DEFAULT.OGG";
        MainGameServices.LoadOgg(path, kLevelMusicSlot, FileCipherKey);
        MainGameServices.SetOggLoops(kEndlessLoops, kLevelMusicSlot);
        MainGameServices.SetOggVolume(2 * MusicVolume + 2, kLevelMusicSlot);
    }
    LevelMusicPending = false;
}
