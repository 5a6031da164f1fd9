/*
 * Turns a level's tangram target and its record into lines of text and adds them to the data set
 * under paths built from the level set and level number. Both kinds share RecordFileLines for the
 * tower part; a target then appends its box and cells to it.
 */
#include "Records.h"

#include "vcl/Numbers.h"

namespace mkdata {

vcl::TStringList TangramTargetLines(const TTargetFile& Target) {
    // Works on a copy, so blanking the header fields leaves the caller's target untouched.
    TRecordFile tower = Target.Tower;
    tower.Height = 0.0f;
    tower.Stones = static_cast<std::uint8_t>(tower.Kinds.size());
    tower.Points = 0;
    tower.Name.clear();
    vcl::TStringList lines = RecordFileLines(tower);
    lines.Add("");
    // The shift applies to x alone: a MinX of -3 is written as 13, while the y bounds go out
    // unchanged.
    lines.Add(vcl::IntToStr(Target.MinX + 16));
    lines.Add(vcl::IntToStr(Target.MaxX + 16));
    lines.Add(vcl::IntToStr(Target.MaxY));
    lines.Add(vcl::IntToStr(Target.MinY));
    lines.Add("");
    // Cells go out in stored order, so Target.Cells must already run with y fastest.
    for (const std::uint8_t cell : Target.Cells)
        lines.Add(vcl::BoolToStr(cell != 0));
    return lines;
}

void AddTangramTarget(DataSet& set, const std::string& levelSet, int level, const TTargetFile& Target) {
    set.AddText("LEVELS\\" + levelSet + "\\TGR\\" + std::to_string(level) + ".RTG", KeyKind::Settings,
                TangramTargetLines(Target));
}

void AddRecordFile(DataSet& set, const std::string& levelSet, int level, const TRecordFile& Record) {
    set.AddText("LEVELS\\" + levelSet + "\\HISCORE\\" + std::to_string(level) + ".REC", KeyKind::Settings,
                RecordFileLines(Record), false);
}

} // namespace mkdata
