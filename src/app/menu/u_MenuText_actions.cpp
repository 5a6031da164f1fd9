// What a click on an item does: start a game, step the level or the level set, enter the player
// name, change a setting, choose the language, turn the pages of a text, quit.
#include "u_MenuText.h"
#include "u_MenuText_internal.h"

#include "u_CheckSystem.h"  // ParseScreenCode

#include <algorithm>
#include <cstdio>

using namespace menutext_detail;

namespace {

constexpr int kMenuMusicSlot = 1;
constexpr int kHighestSampleLevel = 16;
constexpr std::uint8_t kManualLastPage = 3;
constexpr int kPlayerItem = 11;

// Page 1 item 1 and page 4 item 5: the first game shows the manual first, whose last page starts
// it; any other starts at once.
void StartGame() {
    ChangeBackground = true;
    if (FirstStart) {
        InfoKind = pgManual;
        StartAfterManual = true;
    } else {
        MenuTextServices.StartGame();
    }
}

void StepLevel(bool Up) {
    ChangeBackground = false;
    CurrentLevel = MenuTextServices.StepLevelNumber(Up);
    MenuTextServices.LoadLevel(1);
}

// The set after the current one in the list, the first after the last. The current set is the
// entry CurrentLevelSet itself: two folders whose names differ only in letter case are two sets.
void NextLevelSet() {
    const int count = LevelSetList.Count();
    if (count == 0)
        return;
    MenuTextServices.SelectLevelSet(static_cast<std::uint8_t>((CurrentLevelSet + 1) % count));
}

void MainPageClick(std::uint8_t Item) {
    switch (Item) {
    case 1:
        StartGame();
        break;
    case 2:
        ChangeBackground = true;
        break;
    case 3:
        ChangeBackground = true;
        MultiSampleCaps.EditLevel = MultiSampleCaps.AntiAliasLevel;
        break;
    case 4:
        ChangeBackground = true;
        InfoKind = pgManual;
        FirstStart = false;
        StartAfterManual = false;
        break;
    case 5:
        ChangeBackground = true;
        PreviousPage = pgLanguageChoice;
        if (ExitPicturesLeft > 0) {
            SlideDeadline = NowTicks;
            GameState = gsExitShow;
        } else {
            menutext_detail::Item(5).TargetPage = pgQuitQuestion;
        }
        break;
    case 6:
        ChangeBackground = true;
        InfoKind = pgCredits;
        break;
    case 12:
        StepLevel(false);
        break;
    case 13:
        StepLevel(true);
        break;
    default:
        break;
    }
}

// The multisample table of the mode chosen on the setup page.
const std::array<bool, 17>& ChosenModeTable() {
    const std::string code = DisplayModes.Get(DisplayModeIndex);
    return code.compare(0, 2, "99") == 0 ? MultiSampleCaps.Windowed : MultiSampleCaps.Fullscreen;
}

// A left click moves to the next level the chosen mode can do and from the highest back to off;
// a right click the other way round.
void StepAntiAliasing(bool Down) {
    const std::array<bool, 17>& t = ChosenModeTable();
    int l = MultiSampleCaps.EditLevel;
    if (!Down) {
        ++l;
        if (l > kHighestSampleLevel)
            l = 0;
        if (l == 1)
            l = 2;
        while (!t[static_cast<std::size_t>(l)] && l < kHighestSampleLevel)
            ++l;
        if (!t[static_cast<std::size_t>(l)])
            l = 0;
    } else {
        l = l > 1 ? std::min(l, kHighestSampleLevel + 1) - 1 : kHighestSampleLevel;
        if (l == 1) {
            l = 0;
        } else {
            while (!t[static_cast<std::size_t>(l)] && l > 2)
                --l;
            if (!t[static_cast<std::size_t>(l)])
                l = 0;
        }
    }
    MultiSampleCaps.EditLevel = static_cast<std::uint8_t>(l);
}

// The music choice against what plays: the menu music is stopped when the choice no longer asks
// for it, and what plays is noted.
void MusicBookkeeping() {
    const int m = MusicChoice;
    const int p = PlayingMusicChoice;
    if (!((m >= 2 && m != p + 1) || (m == 1 && p == 0) || (m == 0 && p != 0)))
        return;
    if ((m == 0 && p > 0) || (m != p && m != 1)) {
        if (p > 0)
            MenuTextServices.StopOgg(kMenuMusicSlot);
        PlayingMusicChoice = 0;
    }
    PlayingMusicChoice = MusicChoice;
}

bool SameMode(const std::string& Code, const TScreenState& Screen) {
    TScreenCodeParts mode;
    if (!ParseScreenCode(Code, mode))
        return false;
    return mode.Width == Screen.Width && mode.Height == Screen.Height && mode.Window() == !Screen.Fullscreen &&
           (mode.Window() || static_cast<std::int32_t>(mode.Depth) == Screen.BitDepth);
}

void LeaveSetup() {
    const std::string chosen = DisplayModes.Get(DisplayModeIndex);
    Menu->ApplyScreenMode(chosen, false);
    // A mode the display refuses leaves the one that worked; only that one is ever saved.
    if (!SameMode(chosen, ScreenServices.Current()))
        std::fprintf(stderr, "CAIRNFALL: the screen mode %s cannot be used; the previous mode stays.\n",
                     chosen.substr(0, 10).c_str());
    MusicBookkeeping();
}

void SetupPageClick(std::uint8_t Number) {
    const TLine& line = Item(Number);
    switch (Number) {
    case 1:
        LeaveSetup();
        break;
    case 2:
        if (line.Choice >= 1)
            DisplayModeIndex = static_cast<std::uint16_t>(line.Choice - 1);
        break;
    case 3:
        StepAntiAliasing(MouseState.RightClicked);
        break;
    case 4:
        ShadowsOn = !ShadowsOn;
        break;
    case 6:
        SoundOn = line.Choice == 1;
        break;
    case 7:
        // The menu switches between off and the first track; the selector's value is not used.
        if (MusicChoice == 0) {
            MusicChoice = 2;
            MenuTextServices.StartMenuMusic();
        } else {
            MusicChoice = 0;
            MenuTextServices.StopOgg(kMenuMusicSlot);
        }
        break;
    case 8:
        if (line.Choice >= 1) {
            MusicVolume = static_cast<std::uint8_t>(line.Choice - 1);
            MenuTextServices.SetOggVolume(2 * MusicVolume + 2, kMenuMusicSlot);
        }
        break;
    case 9:
        if (line.Choice >= 1)
            Language = static_cast<std::uint8_t>(line.Choice - 1);
        break;
    case 10:
        OnlyDefaultGraphics = !OnlyDefaultGraphics;
        break;
    default:
        break;
    }
}

void LevelPageClick(std::uint8_t Number) {
    if (Number != kPlayerItem)
        NameEntryActive = false;
    switch (Number) {
    case 1:
        ChangeBackground = true;
        break;
    case 2:
        StepLevel(true);
        break;
    case 3:
        StepLevel(false);
        break;
    case 5:
        StartGame();
        break;
    case 10:
        NextLevelSet();
        break;
    case kPlayerItem:
        NameEntryActive = !NameEntryActive;
        if (NameEntryActive)
            SavedPlayerName = PlayerName;
        break;
    default:
        break;
    }
}

void InformationPageClick(std::uint8_t Number) {
    switch (Number) {
    case 1:
        InfoKind = 0;
        InfoSubPage = 0;
        break;
    case 3:
        if (InfoSubPage > 0)
            --InfoSubPage;
        break;
    case 4:
        if (InfoKind == pgManual && InfoSubPage == kManualLastPage) {
            InfoKind = 0;
            InfoSubPage = 0;
            // A level that cannot be played keeps the menu: the click then leads to the main
            // page instead of staying on a manual that has been closed.
            if (StartAfterManual && !MenuTextServices.StartGame())
                Item(Number).TargetPage = pgMain;
        } else if (InfoSubPage < 255) {
            ++InfoSubPage;
        }
        break;
    default:
        break;
    }
}

} // namespace

void TMenuText::HandleItemClick(std::uint8_t Number) {
    if (Number < 1 || Number > kMenuSlots)
        return;
    switch (CurrentPage) {
    case pgMain:
        MainPageClick(Number);
        break;
    case pgSetup:
        SetupPageClick(Number);
        break;
    case pgInformation:
        InfoSubPage = 0;
        InfoKind = Item(Number).TargetPage;
        break;
    case pgLevelAndPlayer:
        LevelPageClick(Number);
        break;
    case pgProgramInfo:
    case pgManual:
    case pgCredits:
    case pgHallOfFame:
        InformationPageClick(Number);
        break;
    case pgSetSolved:
        if (Number == 1 && MusicChoice > 0)
            MenuTextServices.StartMenuMusic();
        else if (Number == 5)
            NextLevelSet();
        break;
    case pgLanguageChoice:
        if (Number <= 8)
            Language = static_cast<std::uint8_t>(Number - 1);
        break;
    case pgQuitQuestion:
        if (Number == 2) {
            if (ExitPicturesLeft == 0) {
                ExitRequested = true;
            } else {
                SlideDeadline = NowTicks;
                GameState = gsExitShow;
            }
        }
        break;
    default:
        break;
    }
}
