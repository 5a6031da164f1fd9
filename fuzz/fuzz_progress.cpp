// The progress file and the level-set switch over any text, through the game's own reading: the
// set stays one of the listed sets, the level one of the set's, the name within 255 characters;
// a file the reader takes writes back as lines that read as the same progress.
#include "u_MainGame.h"
#include "u_ProgressFile.h"
#include "u_RecordFile.h"

#include "FuzzFolder.h"

#include "vcl/Streams.h"

#include <cstddef>
#include <cstdint>
#include <iostream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    UseFuzzFolder("progress");
    static const bool folders = [] {
        bool ok = vcl::CreateDir("LEVELS") && vcl::CreateDir("LEVELS\\ONE") && vcl::CreateDir("LEVELS\\TWO");
        // Empty level files: they exist for the level range (their load is refused).
        for (const char* f : {"LEVELS\\ONE\\-1.LVL", "LEVELS\\ONE\\2.LVL", "LEVELS\\ONE\\3.LVL", "LEVELS\\TWO\\1.LVL"})
            vcl::WriteDataFile(f, nullptr, 0);
        std::cerr.setstate(std::ios::failbit);  // the refused level loads say so on every input
        return ok;
    }();
    if (!folders)
        __builtin_trap();
    ProductName = "CAIRNFALL";
    LevelSetList = vcl::TStringList{"ONE", "TWO"};
    // The first byte chooses whether the input is also the level-set switch.
    const bool asSwitch = size > 0 && (data[0] & 1) != 0;
    WriteFuzzFile("progress", "CAIRNFALL.CFG", data, size);
    if (asSwitch)
        WriteFuzzFile("progress", "NLS.CFG", data, size);
    TMainGame::InitGameDefaults();
    TMainGame::LoadConfig();
    if (vcl::FileExists("NLS.CFG") || CurrentLevelSet >= LevelSetList.Count() || PlayerName.size() > 255)
        __builtin_trap();
    // Only the start-up default, level 1, may name a level the set lacks.
    if (CurrentLevel != 1 && (CurrentLevel < FirstLevel || CurrentLevel > LastLevel || !LevelFileExists(CurrentLevel)))
        __builtin_trap();

    vcl::TStringList lines;
    lines.SetText(data, size);
    TProgressFile progress;
    std::string why;
    if (!ReadProgressLines(lines, progress, why))
        return 0;
    TProgressFile again;
    if (!ReadProgressLines(ProgressFileLines(progress), again, why) || again.Level != progress.Level ||
        again.FirstStart != progress.FirstStart || again.OnlyDefaultGraphics != progress.OnlyDefaultGraphics ||
        again.PlayerName != FileSafeName(progress.PlayerName) || again.SetName != FileSafeName(progress.SetName))
        __builtin_trap();
    return 0;
}
