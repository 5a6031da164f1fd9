// The progress file (the product name + ".CFG"): the level set and level last chosen, the
// player's name and two options, kept from one run of the game to the next; and the one-shot
// level-set switch "NLS.CFG". Pure text handling: the callers do the cipher and the paths.
#pragma once

#include "vcl/StringList.h"

#include <cstdint>
#include <optional>
#include <string>

struct TProgressFile {
    std::string SetName;
    std::int32_t Level = 1;      // a level line that is not a number reads as 1
    std::string PlayerName;
    bool FirstStart = true;
    bool OnlyDefaultGraphics = false;
};

constexpr int kProgressFileLines = 5;

// The five lines; the player name is cut to 255 characters and loses CR, LF and NUL, and so does
// the set name (a set name never holds them).
vcl::TStringList ProgressFileLines(const TProgressFile& Progress);

// Reads the five lines (more are ignored). False, with Why set and Progress untouched, when a
// line is missing or an option is not a Boolean.
bool ReadProgressLines(const vcl::TStringList& Lines, TProgressFile& Progress, std::string& Why);

// The set name of a level-set switch, or nothing when the file has no first line.
std::optional<std::string> ReadLevelSetSwitch(const vcl::TStringList& Lines);
