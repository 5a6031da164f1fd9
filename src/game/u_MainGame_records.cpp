// Records of the current level set: the record headers behind the menu's pages, the unlocked
// level, the record file of a level with its tower, and the tower (or tangram target) shown
// beside the play area.
#include "u_Encrypt.h"
#include "u_MainGame.h"

#include "u_Encrypt.h"
#include "u_MainGame_records.h"
#include "u_MainGame_round.h"
#include "u_RecordFile.h"
#include "u_TargetFile.h"

#include "u_zrBody.h"

#include "vcl/Exceptions.h"
#include "vcl/Paths.h"

#include <algorithm>

std::uint8_t TargetStoneCount = 0;
std::array<std::int8_t, 256> TargetKinds{};
std::array<D3DMATRIX, 256> TargetMatrices{};
bool RecordTowerShown = false;
std::array<std::uint8_t, kGridCells> TargetCells{};
TTargetBox TargetBox;
std::uint16_t TargetCellCount = 0;
std::array<std::uint8_t, 16> TileShapes{};
std::string RecordSetName;

namespace {

const char* const kNoRecordName = "JOHN DOE";
// Without any record the first three levels can be chosen; each record opens three more.
constexpr int kUnlockAhead = 3;

std::string CurrentSetName() { return LevelSetList.Get(CurrentLevelSet); }

std::string SetFilePath(const char* folder, int level, const char* extension) {
    const std::string set = CurrentSetName();
    if (set.empty())
        return std::string();
    return "LEVELS\\" + set + "\\" + folder + "\\" + std::to_string(level) + extension;
}

// Reads an enciphered text file; false (reported) when it cannot be read.
bool LoadLines(const std::string& path, vcl::TStringList& lines) {
    try {
        Cipher->LoadList(path, TEncrypt::kDecipher, lines, SettingsCipherKey, false, true);
        return true;
    } catch (const vcl::Exception& e) {
        ReportGameProblem(e.what());
        return false;
    }
}

// Reads one of the game's line files through its pure reader; a file that is missing, unreadable
// or damaged counts as none (the damage is reported with what the game does instead).
template <typename TFile, typename TReader>
bool ReadLineFile(const std::string& path, TFile& file, TReader read, const char* kind, const char* instead) {
    if (path.empty() || !vcl::FileExists(path))
        return false;
    vcl::TStringList lines;
    if (!LoadLines(path, lines))
        return false;
    std::string why;
    if (!read(lines, file, why)) {
        ReportGameProblem(std::string("Damaged ") + kind + " \"" + path + "\" (" + why + "); " + instead);
        return false;
    }
    return true;
}

bool ReadRecordFile(const std::string& path, TRecordFile& record) {
    return ReadLineFile(
        path, record,
        [](const vcl::TStringList& lines, TRecordFile& r, std::string& why) { return ReadRecordLines(lines, r, why); },
        "record file", "it counts as no record");
}

bool ReadTargetFile(const std::string& path, TTargetFile& target) {
    return ReadLineFile(path, target, ReadTargetLines, "tangram target", "the level has no target");
}

void ClearRecord(int level) {
    const int slot = RecordSlot(level);
    RecordHeights[slot] = 0.0f;
    RecordStones[slot] = 0;
    RecordPoints[slot] = 0;
    RecordNames[slot] = kNoRecordName;
}

D3DMATRIX BodyMatrix(const TZRBody* body, const D3DMATRIX& fallback) {
    if (!body)
        return fallback;
    D3DMATRIX m;
    body->GetMatrix(m);
    return m;
}

// The kind of the target's stones: the first kind of the level built from that shape, 0 when no
// kind is (such a stone is not handed out and not drawn).
std::int8_t KindOfShape(std::int32_t shape) {
    for (int k = 1; k <= KindCount && k <= kMaxKinds; ++k)
        if (KindShapes[k] == shape)
            return static_cast<std::int8_t>(k);
    return 0;
}

void FillTileShapes() {
    TileShapes.fill(0);
    for (int k = 1; k <= KindCount && k <= kMaxKinds; ++k)
        if (KindShapes[k] >= 1 && KindShapes[k] <= kMaxTiles)
            TileShapes[k] = KindShapes[k];
}

void CommitTarget(const TTargetFile& target) {
    TargetCells.fill(0);
    TargetBox.MinX = static_cast<std::int8_t>(target.MinX);
    TargetBox.MaxX = static_cast<std::int8_t>(target.MaxX);
    TargetBox.MaxY = static_cast<std::int8_t>(target.MaxY);
    TargetBox.MinY = static_cast<std::int8_t>(target.MinY);
    TargetBox.Width = static_cast<std::int8_t>(target.Width());
    TargetBox.Height = static_cast<std::int8_t>(target.Height());
    TargetCellCount = 0;
    std::size_t i = 0;
    for (int x = target.MinX; x <= target.MaxX; ++x)
        for (int y = target.MinY; y <= target.MaxY; ++y) {
            const std::uint8_t cell = target.Cells[i++];
            TargetCells[GridIndex(x, y)] = cell;
            TargetCellCount = static_cast<std::uint16_t>(TargetCellCount + cell);
        }
}

void Offset(D3DMATRIX& m) {
    const float s = UpsideDown ? -1.0f : 1.0f;
    m._41 += RecordOffset.x * s;
    m._42 += RecordOffset.y;
    m._43 += RecordOffset.z;
}

void CommitTower(const TRecordFile& tower) {
    TargetStoneCount = static_cast<std::uint8_t>(tower.Kinds.size());
    for (std::size_t j = 0; j < tower.Kinds.size(); ++j) {
        TargetKinds[j + 1] = static_cast<std::int8_t>(tower.Kinds[j]);
        TargetMatrices[j + 1] = tower.Matrices[j];
        Offset(TargetMatrices[j + 1]);
    }
    StoneMatrices[0] = tower.Socket;
    Offset(StoneMatrices[0]);
}

} // namespace

std::string RecordFilePath(int Level) { return SetFilePath("HISCORE", Level, ".REC"); }
std::string TargetFilePath(int Level) { return SetFilePath("TGR", Level, ".RTG"); }

void TMainGame::LoadHiscores() {
    // Tutorial records are not kept in the set's files between runs, but they belong to their
    // set: another set's tutorial must not show them.
    if (RecordSetName != CurrentSetName()) {
        for (int level = kLowestLevel; level < 1; ++level)
            ClearRecord(level);
        RecordSetName = CurrentSetName();
    }
    for (int level = 1; level <= kHighestLevel; ++level) {
        ClearRecord(level);
        TRecordFile record;
        if (!ReadRecordFile(RecordFilePath(level), record))
            continue;
        const int slot = RecordSlot(level);
        RecordHeights[slot] = record.Height;
        RecordStones[slot] = record.Stones;
        RecordPoints[slot] = record.Points;
        RecordNames[slot] = record.Name;
    }
    UpdateUnlockedLevel();
}

void TMainGame::UpdateUnlockedLevel() {
    int highest = kLowestLevel - 1;
    for (int level = kHighestLevel; level >= kLowestLevel; --level)
        if (RecordPoints[RecordSlot(level)] > 0) {
            highest = level;
            break;
        }
    // A record only in a tutorial would give less than the three levels open without any.
    const int unlocked = highest < kLowestLevel ? kUnlockAhead : highest + kUnlockAhead;
    UnlockedLevel = static_cast<std::uint8_t>(std::clamp(unlocked, kUnlockAhead, kHighestLevel));
}

bool TMainGame::SaveRecordTower() {
    const int slot = RecordSlot(CurrentLevel);
    // A level number without its file plays the previous level's data: that tower is no record
    // of this number.
    if (slot < 0 || !LevelFileExists(CurrentLevel)) {
        ReportGameProblem("No record can be kept for level " + std::to_string(CurrentLevel) + ": the set has no such level");
        return false;
    }
    RecordHeights[slot] = TowerHeight;
    RecordStones[slot] = PlacedCount;
    RecordNames[slot] = FileSafeName(PlayerName);
    NewRecordPending = false;

    TRecordFile record;
    record.Height = RecordHeights[slot];
    record.Stones = RecordStones[slot];
    record.Points = RecordPoints[slot];
    record.Name = RecordNames[slot];
    const D3DMATRIX socket = BodyMatrix(SocketBody, StoneMatrices[0]);
    for (int j = 1; j <= PlacedCount; ++j) {
        D3DMATRIX m = BodyMatrix(StoneBodies[j], StoneMatrices[j]);
        m._41 -= socket._41;
        m._43 -= socket._43;
        record.Kinds.push_back(StoneKinds[j]);
        record.Matrices.push_back(m);
    }
    record.Socket = socket;
    record.Socket._41 = 0.0f;
    record.Socket._43 = 0.0f;

    const std::string path = RecordFilePath(CurrentLevel);
    const vcl::TStringList lines = RecordFileLines(record);
    // Only a file that reads back as this record may replace the one on disk (a tower whose
    // physics blew up to infinity would otherwise put a damaged file over a good one).
    TRecordFile check;
    std::string why;
    if (path.empty() || !ReadRecordLines(lines, check, why)) {
        ReportGameProblem("The record of level " + std::to_string(CurrentLevel) + " was not saved: " +
                          (path.empty() ? std::string("no level set") : why));
        return false;
    }
    const std::string folder = path.substr(0, path.find_last_of('\\'));
    vcl::CreateDir(folder);
    try {
        Cipher->SaveList(path, TEncrypt::kEncipher, lines, SettingsCipherKey, false, true);
    } catch (const vcl::Exception& e) {
        ReportGameProblem(std::string("The record was not saved; the old file stays: ") + e.what());
        return false;
    }
    return true;
}

void TMainGame::LoadRecordTower() {
    RecordTowerShown = false;
    TTargetFile target;
    TRecordFile record;
    const bool haveTarget = ReadTargetFile(TargetFilePath(CurrentLevel), target);
    const bool haveRecord = ReadRecordFile(RecordFilePath(CurrentLevel), record);
    if (!haveTarget && !haveRecord)
        return;

    if (haveTarget) {
        TangramLevel = true;
        TangramTarget = true;
        FillTileShapes();
        for (auto& kind : target.Tower.Kinds)
            kind = KindOfShape(kind);
        CommitTarget(target);
        // The player's solved tower stands in for the target stones, as long as it is a
        // solution of this target: the round hands out the shown tower's stones.
        if (haveRecord && record.Kinds.size() == target.Tower.Kinds.size()) {
            CommitTower(record);
            RecordTowerShown = true;
        } else {
            CommitTower(target.Tower);
            RecordTowerShown = RecordBaseAlways;
        }
        StonesToUse = TargetStoneCount;
        StoneCount = static_cast<std::int16_t>(-TargetStoneCount);
        HeightGoal = LeftGoal = RightGoal = 0.0f;
        HeightLimit = LeftLimit = RightLimit = 0.0f;
    } else {
        TangramLevel = false;
        TangramTarget = false;
        RecordTowerShown = true;
        CommitTower(record);
    }
}
