// Tutorial levels: a script line applied as the current step (its message, wait condition, goals
// and limits relative to the tower, the controls of the stone in hand), and the stepping of each
// play frame: the step's own condition, RETURN to move on or hold, BACKSPACE to go back.
#include "u_MainGame_tutorial.h"

#include "u_MainGame.h"
#include "u_MainGame_hud.h"
#include "u_MainGame_round.h"

#include "u_smEvent.h"

#include "vcl/Numbers.h"

#include <algorithm>

bool BackspaceWasDown = false;
std::uint8_t TutorialStoneMark = 0;
std::uint8_t TutorialMessageIndex = 0;
std::int32_t TutorialWait = 0;
std::uint32_t TutorialStepStart = 0;

namespace {

constexpr int keyNextStep = DIK_RETURN;
constexpr int keyPreviousStep = DIK_BACK;
constexpr int keyTab = DIK_TAB;
constexpr int keySpace = DIK_SPACE;
// A message whose first line is a single blank shows no coach figure and sounds no step.
const char* const kSilentLine = " ";

void EndScript() {
    CoachMessageRequest = kScriptEnded;
    TutorialActive = false;
}

// A goal or limit of the step counts from the tower's extent when it is active; an inactive one
// is stored as it is.
float Relative(std::int32_t value, bool (*active)(float), float from) {
    const float v = static_cast<float>(value);
    return active(v) ? v + from : v;
}

void ApplyLine(int step, float minX, float maxX, float height) {
    if (step < 0 || step >= TutorialScript.Count()) {
        // The goals, limits and controls of the last step stay for the rest of the round.
        EndScript();
        return;
    }
    TTutorialStep s;
    std::string why;
    if (!ParseTutorialLine(TutorialScript[step], s, why)) {
        ReportGameProblem("Tutorial step " + std::to_string(step) + " cannot be applied (" + why +
                          "); the tutorial ends there.");
        EndScript();
        return;
    }
    TutorialMessageIndex = s.Message;
    TutorialWait = s.Wait;
    LeftGoal = Relative(s.Targets[ttLeftGoal], LeftActive, minX);
    RightGoal = Relative(s.Targets[ttRightGoal], RightActive, maxX);
    HeightGoal = Relative(s.Targets[ttHeightGoal], HeightActive, height);
    LeftLimit = Relative(s.Targets[ttLeftLimit], LeftActive, minX);
    RightLimit = Relative(s.Targets[ttRightLimit], RightActive, maxX);
    HeightLimit = Relative(s.Targets[ttHeightLimit], HeightActive, height);
    MoveAllowed = s.Mode != tmTurnOnly;
    RotateAllowed = s.Mode != tmMoveOnly;
    TutorialStepStart = NowTicks;
}

// BACKSPACE skips a step back further when the step before the current one begins with "0".
bool LineBeginsWithZero(int line) {
    if (line < 0 || line >= TutorialScript.Count())
        return false;
    const std::string t = vcl::Trim(TutorialScript[line]);
    return !t.empty() && t[0] == '0';
}

bool WaitEventHolds() {
    switch (TutorialWait) {
    case twTilt:
        return HeldStoneTilted;
    case twTab:
        return PlayServices.KeyDown(keyTab);
    case twSpace:
        return PlayServices.KeyDown(keySpace);
    case twTouch:
        return StoneContactEvent && StoneContactEvent->IsTouched();
    case twStone:
        return TutorialStoneMark < PlacedCount;
    default:
        return false;  // only RETURN or BACKSPACE leave the step
    }
}

} // namespace

void StartTutorialAt(std::uint8_t Step) {
    TutorialStoneMark = 0;
    ApplyLine(Step, 0.0f, 0.0f, 0.0f);
}

void TMainGame::ApplyTutorialStep(std::uint8_t Step) { ApplyLine(Step, TowerMinX, TowerMaxX, TowerHeight); }

void TMainGame::UpdateTutorial() {
    if (FailedStone > 0 || RoundSolved)
        return;
    bool advance = false;
    int step = TutorialStep;

    const bool back = PlayServices.KeyDown(keyPreviousStep);
    if (back && !BackspaceWasDown && step > 1) {
        step -= 2;
        if (LineBeginsWithZero(step + 1))
            step -= 1;
        advance = true;
    }
    if (PlayServices.KeyDown(keyNextStep)) {
        TutorialWait = 1;
        TutorialStepStart = NowTicks;
    }
    BackspaceWasDown = back;

    if (TutorialWait > 0) {
        if (std::int64_t{TutorialStepStart} + TutorialWait < std::int64_t{NowTicks})
            advance = true;
    } else if (WaitEventHolds()) {
        advance = true;
    }
    if (!advance)
        return;

    TutorialStoneMark = static_cast<std::uint8_t>(std::clamp<std::int32_t>(PlacedCount, 0, 255));
    TutorialStep = static_cast<std::uint8_t>(step + 1);
    ApplyTutorialStep(TutorialStep);
    if (TutorialActive) {
        BuildCoachMessage(cmStart);
        // The step's message keeps the start message's colour, which the behaviour string of
        // the new message would otherwise hand back to the slots' colour style.
        for (int i = hsMessage; i < hsMessage + kMessageLines; ++i)
            MenuItems[static_cast<std::size_t>(i)].FixedColor = MessageColorOf(cmStart);
        LayoutMessageLines();
        AppServices.LayoutItem("7-20,8-20,9-20,", "", "");
    } else {
        // The key help speaks of keys that do nothing once the script has ended.
        ItemCount = kPlayItems;
    }
    if (SoundOn && MenuItems[hsMessage].Text != kSilentLine)
        PlayServices.PlaySound(sndTutorialStep);
}
