// Writers of the files that go with a level's record: the tangram target file ".RTG" (the game
// only reads it) and, for tests, record files as the game writes them.
#pragma once

#include "DataSet.h"

#include "u_RecordFile.h"
#include "u_TargetFile.h"

#include <string>

namespace mkdata {

// The lines of a target file: the tower part as a record file holds it (its header lines are
// not read and hold zeros), a free line, the box (x with 16 added: lowest x, highest x, highest
// y, lowest y), a free line and one Boolean per box cell, x outer and y inner.
vcl::TStringList TangramTargetLines(const TTargetFile& Target);

// Adds "LEVELS\<set>\TGR\<level>.RTG".
void AddTangramTarget(DataSet& set, const std::string& levelSet, int level, const TTargetFile& Target);

// Adds "LEVELS\<set>\HISCORE\<level>.REC", outside the file list: the game writes it anew.
void AddRecordFile(DataSet& set, const std::string& levelSet, int level, const TRecordFile& Record);

// The demo tangram level and its target (its silhouette is the cells its own stones cover).
struct LevelSpec;
LevelSpec DemoTangramLevel();
TTargetFile DemoTangramTarget();

} // namespace mkdata
