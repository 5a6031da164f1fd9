// The files of the heads-up display and the tutorials: the panel layout "PRAX.CFG" with its
// panel picture, the big hints under INFOS, and tutorial scripts ".TUT" with their levels.
#pragma once

#include "DataSet.h"
#include "LevelWriter.h"

#include "u_MainGame_hud.h"
#include "u_TutorialScript.h"

#include <string>
#include <vector>

namespace mkdata {

// The 45 lines of a panel layout file (free lines empty).
vcl::TStringList WritePanelLayoutLines(const TPanelLayout& layout);
// The layout of the demo panel picture "TEXTURES\PRAX.K7P".
TPanelLayout DemoPanelLayout();

// One script line: the nine fields, each ended by ";".
std::string WriteTutorialLine(const TTutorialStep& step);
vcl::TStringList WriteTutorialLines(const std::vector<TTutorialStep>& steps);

// A tutorial level of the demo set and its script.
struct TutorialSpec {
    int number = 0;  // -5..0
    LevelSpec level;
    std::vector<TTutorialStep> script;
};
// The demo tutorials, -5 first: moving the stone, turning it, the keys SPACE and TAB, a height
// goal, goals to the left and right, and limits.
std::vector<TutorialSpec> DemoTutorials();

// A big hint: four lines in English, four in German, and its pictures (none, one for both
// languages, or one per language).
struct BigHintSpec {
    int number = 0;
    std::array<std::string, 4> english, german;
    enum class Pictures { None, Shared, PerLanguage } pictures = Pictures::Shared;
};
std::vector<BigHintSpec> DemoBigHints();

} // namespace mkdata
