// The program unit: start-up in its fixed order, the start-up checks, the list of level sets
// and the clean-up at the end.
#pragma once

#include <string>

// The program's entry; it does not return (the process ends inside it).
[[noreturn]] void MainProgram();

void RunStartupChecks();
void ListLevelSets();
void ExitCleanup();

// The data folder: $CAIRNFALL_DATA when set, else DATAS in the folder of the program file.
std::string DataFolder();
