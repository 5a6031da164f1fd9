// Tutorial scripts (".TUT" beside a level file): one step a line, nine ";"-ended decimal fields
// each: the step's message, its wait condition, the three goals and three limits (relative to
// the tower when the step begins) and the controls the stone in hand allows.
#pragma once

#include "vcl/StringList.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A script has at most this many lines: the step counter is a signed byte, and the step after
// the last one ends the script.
constexpr int kMaxTutorialSteps = 127;
constexpr std::size_t kMaxTutorialLine = 65535;
constexpr int kTutorialFields = 9;
constexpr int kMaxTutorialSeparators = 15;

// Wait conditions of a step: a positive value is milliseconds; these are the events.
constexpr std::int32_t twAutomatic = 999;  // milliseconds from the length of the step's message
constexpr std::int32_t twTilt = 0;         // the stone in hand turned into a tilt
constexpr std::int32_t twTab = -9;         // TAB down
constexpr std::int32_t twSpace = -32;      // SPACE down
constexpr std::int32_t twTouch = -256;     // the stone in hand touched something
constexpr std::int32_t twStone = -257;     // one more stone placed
// Any other value below 0: only RETURN or BACKSPACE leave the step (e.g. this one).
constexpr std::int32_t twKeysOnly = -1;

// Control modes: which controls of the stone in hand a step allows.
constexpr std::uint8_t tmMoveOnly = 1;
constexpr std::uint8_t tmTurnOnly = 2;
constexpr std::uint8_t tmBoth = 0;  // and every value from 3 up

// The goals and limits of a step, in the order of their fields.
enum TTutorialTarget : int { ttLeftGoal, ttRightGoal, ttHeightGoal, ttLeftLimit, ttRightLimit, ttHeightLimit,
                             ttCount };

struct TTutorialStep {
    std::uint8_t Message = 0;   // within the start block's share of the language
    std::int32_t Wait = 0;
    std::array<std::int32_t, ttCount> Targets{};
    std::uint8_t Mode = 0;
};

// One script line. False, with the reason in Why, when it has fewer than nine ";" or more than
// fifteen, is longer than 65535 characters, or a field is no integer within its range (message
// and mode 0..255, the others 32-bit). Text after the ninth ";" is not read.
bool ParseTutorialLine(const std::string& Line, TTutorialStep& Step, std::string& Why);

// Every line of a script. False, with the line and reason in Why and Steps untouched, when the
// script has more than 127 lines or a line does not parse.
bool ReadTutorialScript(const vcl::TStringList& Lines, std::vector<TTutorialStep>& Steps, std::string& Why);
