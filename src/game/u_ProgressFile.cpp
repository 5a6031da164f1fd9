/*
 * Converts the progress data to five lines of text and back. Writer and reader agree only through
 * the line order, which the constants name for the reader and the initialiser list repeats for the
 * writer.
 */
#include "u_ProgressFile.h"

#include "u_RecordFile.h"  // FileSafeName

#include "vcl/Numbers.h"

namespace {

constexpr int kSetLine = 0;
constexpr int kLevelLine = 1;
constexpr int kNameLine = 2;
constexpr int kFirstStartLine = 3;
constexpr int kDefaultGraphicsLine = 4;

} // namespace

vcl::TStringList ProgressFileLines(const TProgressFile& Progress) {
    return vcl::TStringList{
        FileSafeName(Progress.SetName),
        vcl::IntToStr(Progress.Level),
        FileSafeName(Progress.PlayerName),
        vcl::BoolToStr(Progress.FirstStart),
        vcl::BoolToStr(Progress.OnlyDefaultGraphics),
    };
}

bool ReadProgressLines(const vcl::TStringList& Lines, TProgressFile& Progress, std::string& Why) {
    if (Lines.Count() < kProgressFileLines) {
        Why = "fewer than " + std::to_string(kProgressFileLines) + " lines";
        return false;
    }
    // Filled apart from the caller's object, so that a bad option further down leaves Progress as
    // it was.
    TProgressFile read;
    read.SetName = Lines[kSetLine];
    // Only text that is no number falls back to 1; a number such as -3 passes as it is, so range
    // checks are left to the caller.
    read.Level = vcl::TryStrToInt(Lines[kLevelLine]).value_or(1);
    read.PlayerName = Lines[kNameLine].substr(0, 255);
    const auto firstStart = vcl::TryStrToBool(Lines[kFirstStartLine]);
    const auto defaultGraphics = vcl::TryStrToBool(Lines[kDefaultGraphicsLine]);
    if (!firstStart || !defaultGraphics) {
        Why = "an option is not a Boolean";
        return false;
    }
    read.FirstStart = *firstStart;
    read.OnlyDefaultGraphics = *defaultGraphics;
    Progress = std::move(read);
    return true;
}

std::optional<std::string> ReadLevelSetSwitch(const vcl::TStringList& Lines) {
    if (Lines.Count() < 1)
        return std::nullopt;
    return Lines[0];
}
