// The tutorial script reader: every line checked before a script is taken, so a step applied in
// the middle of play never meets a field it cannot convert.
#include "u_TutorialScript.h"

#include "vcl/Numbers.h"

#include <limits>

namespace {

// Both bounds are allowed values. They are 64-bit, like the array the fields are collected in, so
// that the full 32-bit range can be compared without wrapping.
struct TFieldRange {
    const char* Name;
    std::int64_t Low, High;
};

constexpr std::int64_t kLow32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kHigh32 = std::numeric_limits<std::int32_t>::max();

// The order is that of the fields in a line: the parser pairs entry k with field k, and the six
// goals and limits must also follow TTutorialTarget.
constexpr std::array<TFieldRange, kTutorialFields> kFields{{
    {"message", 0, 255},
    {"wait", kLow32, kHigh32},
    {"left goal", kLow32, kHigh32},
    {"right goal", kLow32, kHigh32},
    {"height goal", kLow32, kHigh32},
    {"left limit", kLow32, kHigh32},
    {"right limit", kLow32, kHigh32},
    {"height limit", kLow32, kHigh32},
    {"control mode", 0, 255},
}};

} // namespace

bool ParseTutorialLine(const std::string& Line, TTutorialStep& Step, std::string& Why) {
    if (Line.size() > kMaxTutorialLine) {
        Why = "a line longer than 65535 characters";
        return false;
    }
    std::vector<std::size_t> ends;
    // A field counts only once its ";" is there, so nine numbers with eight ";" between them are
    // refused.
    for (std::size_t i = 0; i < Line.size(); ++i)
        if (Line[i] == ';')
            ends.push_back(i);
    if (ends.size() < static_cast<std::size_t>(kTutorialFields)) {
        Why = std::to_string(ends.size()) + " fields where there must be nine";
        return false;
    }
    if (ends.size() > static_cast<std::size_t>(kMaxTutorialSeparators)) {
        Why = "more than 15 \";\"";
        return false;
    }
    std::array<std::int64_t, kTutorialFields> v{};
    std::size_t start = 0;
    for (int k = 0; k < kTutorialFields; ++k) {
        const std::size_t end = ends[static_cast<std::size_t>(k)];
        // The text stops before the ";". In "12;999;" the first field is characters 0 and 1, and
        // the next starts at 3.
        const std::string text = Line.substr(start, end - start);
        const auto value = vcl::TryStrToInt(text);
        const TFieldRange& range = kFields[static_cast<std::size_t>(k)];
        if (!value || *value < range.Low || *value > range.High) {
            Why = std::string("the ") + range.Name + " \"" + text + "\" is no number within " +
                  std::to_string(range.Low) + ".." + std::to_string(range.High);
            return false;
        }
        v[static_cast<std::size_t>(k)] = *value;
        start = end + 1;
    }
    // Step is written only after all nine fields have passed, so a failed line leaves it as it
    // was, and the range checks keep the casts from changing a value.
    Step.Message = static_cast<std::uint8_t>(v[0]);
    Step.Wait = static_cast<std::int32_t>(v[1]);
    // Target t comes from field t + 2: the left goal from field 2, the height limit from field 7.
    for (int t = 0; t < ttCount; ++t)
        Step.Targets[static_cast<std::size_t>(t)] = static_cast<std::int32_t>(v[static_cast<std::size_t>(t + 2)]);
    Step.Mode = static_cast<std::uint8_t>(v[8]);
    return true;
}

bool ReadTutorialScript(const vcl::TStringList& Lines, std::vector<TTutorialStep>& Steps, std::string& Why) {
    if (Lines.Count() > kMaxTutorialSteps) {
        Why = std::to_string(Lines.Count()) + " lines, more than the 127 steps a script may have";
        return false;
    }
    // Steps collect here and reach the caller only when every line has passed; a script without
    // lines succeeds and gives an empty list.
    std::vector<TTutorialStep> steps;
    steps.reserve(static_cast<std::size_t>(Lines.Count()));
    for (int i = 0; i < Lines.Count(); ++i) {
        TTutorialStep step;
        std::string why;
        if (!ParseTutorialLine(Lines[i], step, why)) {
            Why = "line " + std::to_string(i) + ": " + why;
            return false;
        }
        steps.push_back(step);
    }
    Steps = std::move(steps);
    return true;
}
