// The progress file (loading step 60 reads it, the shutdown writes it) and the one-shot level-set
// switch "NLS.CFG".
#include "u_Encrypt.h"
#include "u_MainGame.h"

#include "u_Encrypt.h"
#include "u_ProgressFile.h"

#include "vcl/Cp1252.h"
#include "vcl/Exceptions.h"
#include "vcl/Paths.h"

namespace {

const char* const kLevelSetSwitch = "NLS.CFG";

std::string ProgressFilePath() { return ProductName + ".CFG"; }

// The index of the set of that name (letter case aside), or -1.
int FindLevelSet(const std::string& name) {
    const std::string wanted = vcl::AnsiUpperCase(name);
    for (int i = 0; i < LevelSetList.Count() && i < 255; ++i)
        if (vcl::AnsiUpperCase(LevelSetList[i]) == wanted)
            return i;
    return -1;
}

bool LoadLines(const std::string& path, vcl::TStringList& lines) {
    try {
        Cipher->LoadList(path, TEncrypt::kDecipher, lines, SettingsCipherKey, false, true);
        return true;
    } catch (const vcl::Exception& e) {
        ReportGameProblem(e.what());
        return false;
    }
}

// Sets the current set and a level of it: the wanted one when the set has its file, otherwise
// the set's first level from 1 up (in a set of tutorials only, its first tutorial).
void ChooseLevel(int set, int wanted) {
    CurrentLevelSet = static_cast<std::uint8_t>(set);
    TMainGame::ScanLevelRange();
    if (wanted >= FirstLevel && wanted <= LastLevel && LevelFileExists(wanted)) {
        CurrentLevel = static_cast<std::int16_t>(wanted);
    } else {
        CurrentLevel = TMainGame::FirstLevelOfSet();
    }
    TMainGame::LoadLevel(1);
}

} // namespace

void TMainGame::LoadConfig() {
    bool matched = false;
    bool named = false;
    if (vcl::FileExists(kLevelSetSwitch)) {
        vcl::TStringList lines;
        if (LoadLines(kLevelSetSwitch, lines)) {
            named = true;
            const int set = FindLevelSet(lines.Get(0));
            if (set >= 0) {
                matched = true;
                ChooseLevel(set, 1);
            }
        }
        // The switch acts once; a file that cannot be deleted is left to the next start.
        vcl::DeleteDataFile(kLevelSetSwitch);
    }

    const std::string path = ProgressFilePath();
    vcl::TStringList lines;
    if (vcl::FileExists(path) && LoadLines(path, lines)) {
        TProgressFile progress;
        std::string why;
        if (!ReadProgressLines(lines, progress, why)) {
            ReportGameProblem("Damaged progress file \"" + path + "\" (" + why + "); the defaults stay");
        } else {
            named = true;
            if (!matched) {
                const int set = FindLevelSet(progress.SetName);
                if (set >= 0) {
                    matched = true;
                    ChooseLevel(set, progress.Level);
                }
            }
            PlayerName = progress.PlayerName;
            SavedPlayerName = PlayerName;
            FirstStart = progress.FirstStart;
            OnlyDefaultGraphics = progress.OnlyDefaultGraphics;
        }
    }
    // A file that names no set of this data folder leaves the first set and its first level.
    if (named && !matched)
        ChooseLevel(0, 1);
}

bool TMainGame::SaveConfig() {
    TProgressFile progress;
    progress.SetName = LevelSetList.Get(CurrentLevelSet);
    progress.Level = CurrentLevel;
    progress.PlayerName = PlayerName;
    progress.FirstStart = FirstStart;
    progress.OnlyDefaultGraphics = OnlyDefaultGraphics;
    try {
        Cipher->SaveList(ProgressFilePath(), TEncrypt::kEncipher, ProgressFileLines(progress), SettingsCipherKey,
                         false, true);
    } catch (const vcl::Exception& e) {
        ReportGameProblem(std::string("The progress was not saved; the old file stays: ") + e.what());
        return false;
    }
    return true;
}

void TMainGame::SaveConfigAtExit() { SaveConfig(); }
