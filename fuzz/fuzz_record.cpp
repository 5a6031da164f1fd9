// The record reader over any ".REC" file, through the loaders the game uses: the record headers of
// the set and the record tower shown beside the play area. Whatever the file holds, the unlocked
// level stays within 3..200 and the shown tower within its arrays; a file the reader takes writes
// back as lines that read as the same record.
#include "u_MainGame.h"
#include "u_MainGame_records.h"
#include "u_RecordFile.h"

#include "FuzzFolder.h"

#include "vcl/Streams.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    UseFuzzFolder("record");
    static const bool folders = vcl::CreateDir("LEVELS") && vcl::CreateDir("LEVELS\\SET") &&
                                vcl::CreateDir("LEVELS\\SET\\HISCORE");
    if (!folders)
        __builtin_trap();
    LevelSetList = vcl::TStringList{"SET"};
    CurrentLevelSet = 0;
    WriteFuzzFile("record", "LEVELS/SET/HISCORE/1.REC", data, size);

    TMainGame::LoadHiscores();
    if (UnlockedLevel < 3 || UnlockedLevel > 200)
        __builtin_trap();
    CurrentLevel = 1;
    TargetStoneCount = 0;
    TMainGame::LoadRecordTower();

    vcl::TStringList lines;
    lines.SetText(data, size);
    TRecordFile record;
    std::string why;
    const bool taken = ReadRecordLines(lines, record, why);
    if (taken != RecordTowerShown || (taken && RecordPoints[RecordSlot(1)] != record.Points) ||
        (taken && TargetStoneCount != record.Kinds.size()))
        __builtin_trap();
    if (!taken)
        return 0;
    TRecordFile again;
    if (!ReadRecordLines(RecordFileLines(record), again, why))
        __builtin_trap();
    // Compared by value: a zero may come back without its sign.
    bool same = again.Height == record.Height && again.Stones == record.Stones && again.Points == record.Points &&
                again.Name == FileSafeName(record.Name) && again.Kinds == record.Kinds &&
                again.Matrices.size() == record.Matrices.size();
    for (int i = 0; i < 16; ++i) {
        same = same && again.Socket.m[i / 4][i % 4] == record.Socket.m[i / 4][i % 4];
        for (std::size_t j = 0; j < record.Matrices.size() && same; ++j)
            same = again.Matrices[j].m[i / 4][i % 4] == record.Matrices[j].m[i / 4][i % 4];
    }
    if (!same)
        __builtin_trap();
    return 0;
}
