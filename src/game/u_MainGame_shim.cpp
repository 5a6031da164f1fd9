// TEMPORARY until the level reader lands in this branch: the two level functions the records
// and the progress file call.
#include "u_MainGame.h"

bool TMainGame::LoadLevel(std::uint8_t) { return false; }

std::string LevelFilePath(std::int16_t Level, const std::string& Extension) {
    if (CurrentLevelSet >= LevelSetList.Count())
        return std::string();
    return "LEVELS\\" + LevelSetList[CurrentLevelSet] + "\\" + std::to_string(Level) + Extension;
}
