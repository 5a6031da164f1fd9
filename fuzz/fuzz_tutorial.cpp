// The tutorial script reader over any text: a script it takes has at most 127 steps, each of
// which applies as the step it was read as and writes back to a line that reads the same; a
// script it refuses leaves the steps it was given and says why.
#include "u_MainGame.h"
#include "u_MainGame_round.h"
#include "u_MainGame_tutorial.h"

#include <cstddef>
#include <cstdint>
#include <iostream>

namespace {

std::string LineOf(const TTutorialStep& s) {
    std::string line = std::to_string(s.Message) + ";" + std::to_string(s.Wait) + ";";
    for (std::int32_t v : s.Targets)
        line += std::to_string(v) + ";";
    return line + std::to_string(s.Mode) + ";";
}

bool Same(const TTutorialStep& a, const TTutorialStep& b) {
    return a.Message == b.Message && a.Wait == b.Wait && a.Targets == b.Targets && a.Mode == b.Mode;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        std::cerr.setstate(std::ios::failbit);
        return true;
    }();
    (void)quiet;
    vcl::TStringList lines;
    lines.SetText(data, size);
    std::vector<TTutorialStep> steps(1);
    steps[0].Wait = 12345;
    std::string why;
    if (!ReadTutorialScript(lines, steps, why)) {
        if (why.empty() || steps.size() != 1 || steps[0].Wait != 12345)
            __builtin_trap();
        return 0;
    }
    if (steps.size() > static_cast<std::size_t>(kMaxTutorialSteps) || steps.size() != static_cast<std::size_t>(lines.Count()))
        __builtin_trap();

    TutorialScript = lines;
    TowerMinX = -1.0f, TowerMaxX = 1.0f, TowerHeight = 2.0f;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const TTutorialStep& s = steps[k];
        TutorialActive = true;
        TMainGame::ApplyTutorialStep(static_cast<std::uint8_t>(k));
        if (!TutorialActive || TutorialWait != s.Wait || TutorialMessageIndex != s.Message ||
            MoveAllowed != (s.Mode != tmTurnOnly) || RotateAllowed != (s.Mode != tmMoveOnly))
            __builtin_trap();
        TTutorialStep again;
        if (!ParseTutorialLine(LineOf(s), again, why) || !Same(again, s))
            __builtin_trap();
    }
    // The step after the last one ends the script.
    TutorialActive = true;
    TMainGame::ApplyTutorialStep(static_cast<std::uint8_t>(steps.size()));
    if (TutorialActive)
        __builtin_trap();
    return 0;
}
