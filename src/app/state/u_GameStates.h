// Names of the numbers the application and the game share: the game states the frame
// dispatcher runs on, the menu pages, the languages and the end of the loading sequence. Keys
// are the window layer's virtual-key codes (VK_BACK ... VK_OEM_7) and, for the letter and digit
// keys, the characters 'A'..'Z' and '0'..'9', which are their codes.
#pragma once

#include "win32/winuser.h"  // VK_*

#include <cstdint>

// ---------------------------------------------------------------------------------------------
// GameState

constexpr std::uint8_t gsFirstLoadingFrame = 0;  // the process starts here
constexpr std::uint8_t gsLoading = 1;            // the loading steps, one per frame
constexpr std::uint8_t gsMenu = 10;
constexpr std::uint8_t gsPlay = 20;
constexpr std::uint8_t gsBigHint = 25;           // a big hint over the still scene
// Round over: fade to black, the level (re)loaded and the round reset, fade in.
constexpr std::uint8_t gsRoundFadeOut = 30;
constexpr std::uint8_t gsRoundReset = 35;
constexpr std::uint8_t gsRoundFadeIn = 40;
constexpr std::uint8_t gsEnterGame = 50;         // from the menu into the game
// Back to the menu: fade the scene out, prepare the menu page, fade the menu in.
constexpr std::uint8_t gsLeaveFadeOut = 60;
constexpr std::uint8_t gsLeavePrepareMenu = 65;
constexpr std::uint8_t gsLeaveFadeIn = 70;
constexpr std::uint8_t gsExitShow = 250;         // the exit pictures

// The dispatcher runs the level transition and the way back to the menu on the whole ranges.
constexpr std::uint8_t gsFirstRoundTransition = gsRoundFadeOut;
constexpr std::uint8_t gsLastRoundTransition = gsRoundFadeIn;
constexpr std::uint8_t gsFirstLeaveGame = gsLeaveFadeOut;
constexpr std::uint8_t gsLastLeaveGame = gsLeaveFadeIn;

// ---------------------------------------------------------------------------------------------
// CurrentPage, PreviousPage and TLine.TargetPage

constexpr std::uint8_t pgNone = 0;
constexpr std::uint8_t pgMain = 1;
constexpr std::uint8_t pgSetup = 2;
constexpr std::uint8_t pgInformation = 3;
constexpr std::uint8_t pgLevelAndPlayer = 4;
// The information texts; InfoKind takes the same numbers.
constexpr std::uint8_t pgProgramInfo = 10;
constexpr std::uint8_t pgManual = 11;
constexpr std::uint8_t pgCredits = 12;
constexpr std::uint8_t pgHallOfFame = 13;
constexpr std::uint8_t pgSetSolved = 90;         // a level set solved
constexpr std::uint8_t pgLanguageChoice = 98;    // the first start
constexpr std::uint8_t pgQuitQuestion = 99;

// ---------------------------------------------------------------------------------------------
// Language

constexpr std::uint8_t lgEnglish = 0;
constexpr std::uint8_t lgGerman = 1;

// ---------------------------------------------------------------------------------------------
// LoadingStep

// LoadingStep is this or more once the loading sequence has finished.
constexpr std::uint8_t kLoadingFinished = 100;
