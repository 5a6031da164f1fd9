// The tutorial's state while its script runs (the script itself, TutorialActive, TutorialPresent
// and TutorialStep belong to the level data), and the step the level load and the round reset
// start the script with.
#pragma once

#include "u_TutorialScript.h"

#include <cstdint>

extern bool BackspaceWasDown;               // BACKSPACE was down in the previous tutorial frame
extern std::uint8_t TutorialStoneMark;      // PlacedCount at the last advance of the script
extern std::uint8_t TutorialMessageIndex;   // the step's message within the start block's share
extern std::int32_t TutorialWait;           // the step's wait condition (tw* or milliseconds)
extern std::uint32_t TutorialStepStart;     // NowTicks when the step began or RETURN was last down

// Sound slot of a tutorial step (shared with the stone swap).
constexpr int sndTutorialStep = 15;

// The step a round begins with, at the level load and at the round reset: the round has no
// stones then, so the step's goals and limits count from an empty socket (the reset clears the
// tower only after it has started the script), and its stone count from none.
void StartTutorialAt(std::uint8_t Step);
