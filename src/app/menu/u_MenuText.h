// The menu's pages: what each page shows in English and German and how its items are laid out,
// the text of a setting, the page's background picture, the hint lines of the hovered item and
// what a click on an item does.
#pragma once

#include "u_Variables.h"  // CurrentLevel

#include <cstdint>
#include <functional>
#include <string>

// What the pages need from game play and the music engine. Every entry does nothing (or answers
// "not started", the level unchanged) until the program's wiring binds it; tests bind recorders
// the same way.
struct TMenuTextServices {
    // TMainGame::StartGame: loads the current level in full and fades into the game; false, with
    // the game state unchanged, when the level cannot be played.
    std::function<bool()> StartGame = [] { return false; };
    // TMainGame::StepLevelNumber: the current level one up (Up) or down, within the set's range.
    std::function<std::int16_t(bool Up)> StepLevelNumber = [](bool) { return CurrentLevel; };
    // TMainGame::LoadLevel(Preview): 1 loads the level data only, for the preview.
    std::function<void(std::uint8_t Preview)> LoadLevel = [](std::uint8_t) {};
    // TMainGame::SelectLevelSet: set Set of LevelSetList becomes current with its level range,
    // its records and its first level, loaded for the preview.
    std::function<void(std::uint8_t Set)> SelectLevelSet = [](std::uint8_t) {};
    // TMenu::StartMenuMusic.
    std::function<void()> StartMenuMusic = [] {};
    // TQDMusicEngine::StopOgg and TQDMusicEngine::SetOggVolume.
    std::function<void(int Slot)> StopOgg = [](int) {};
    std::function<void(int Percent, int Slot)> SetOggVolume = [](int, int) {};
};
extern TMenuTextServices MenuTextServices;

class TMenuText {
public:
    /// @brief Fills the item slots with page CurrentPage in the current language, starts its
    /// background and gives the items their sounds and start values; with ResetHints the hint
    /// lines start over and show the hovered item's hint.
    void BuildPage(bool ResetHints);

    /// @brief The text of a setting: 0 screen mode, 1 shadows, 10 sound, 11 music, 15
    /// anti-aliasing (the level being chosen is first brought to one the chosen mode can do), 30
    /// language. Kinds 98 (the language items) and 101 (the lines of an information text) lay out
    /// items instead and give an empty text; other kinds give an empty text.
    std::string FormatSetting(std::uint8_t Kind);

    /// @brief When ChangeBackground is set: the page's background picture, or the plain page
    /// transition when the picture stays.
    void ChooseBackground();

    /// @brief The hint lines of the hovered item of the current page.
    void BuildHint();

    /// @brief The action of item Item (1..25) of the current page, run after its selector value
    /// has stepped and before the switch to its target page; it may change that target.
    void HandleItemClick(std::uint8_t Item);
};

// The one instance, made at start-up.
extern TMenuText* MenuText;

class TQDTexture;
// A picture of the pages (read with FileCipherKey) into Texture; a missing or unreadable one
// leaves the record without a texture, so nothing is drawn, and says so on standard error.
void LoadMenuPicture(const std::string& FileName, TQDTexture* Texture);
