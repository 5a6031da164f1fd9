// The menu controller. This unit holds the settings file ("FIRSTINT.CFG"), the design
// resolution ("DEFRESO.TXT") and the screen-mode switch; the menu's pages, items and loading
// sequence join the same class.
#pragma once

#include "vcl/StringList.h"
#include "win32/wintypes.h"

#include <cstdint>
#include <functional>
#include <string>

// The engine's display as the screen-mode code sees it.
struct TScreenState {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::int32_t BitDepth = 0;
    bool Fullscreen = false;
};

// What the screen-mode code needs from the engine; the program entry binds these to Engine
// (and the camera), tests bind fakes.
struct TScreenServices {
    std::function<TScreenState()> Current;
    std::function<void(std::uint32_t x, std::uint32_t y)> SetWindowPosition;
    std::function<HRESULT(std::uint32_t width, std::uint32_t height, std::int32_t bitDepth, bool fullscreen)>
        ChangeDisplayMode;
    // The multisample type and swap effect of the current adapter and device, used by the next reset.
    std::function<void(std::uint32_t multiSampleType, std::uint32_t swapEffect)> SetMultiSample;
    std::function<void(std::int32_t value)> SetBrightness;   // TQDEngine::Brightness and SetBrightness
    std::function<bool()> UpdateAspectRatio;                 // TCheckSystem::UpdateAspectRatio
};
extern TScreenServices ScreenServices;

class TMenu {
public:
    // Start-up: the screen code, language and anti-aliasing level of the settings file, the
    // "-E"/"-G" switch, the display mode chosen from DisplayModes into DisplaySettings, and the
    // design resolution. No usable mode at all shows a message and ends the program.
    void ReadStartupSettings();

    // Loading: the rest of the settings file (or the defaults without one), kept within what the
    // machine and the content lists offer.
    void ReadLateSettings();

    // Writes the whole settings file; nothing before loading has finished. A failed write keeps
    // the old file and is reported on standard error.
    void WriteSettings();
    void SaveSettings();

    // Switches the display mode (Code, from the setup page) and the anti-aliasing level; at
    // start-up (AtStart) it only resets the device in the current mode with the saved level.
    void ApplyScreenMode(const std::string& Code, bool AtStart);
};

extern TMenu* Menu;

// The settings file's lines, as validated by the readers: nothing when the file is missing,
// unreadable, shorter than 14 lines or has no screen code and language in lines 0 and 1.
bool LoadSettingsFile(vcl::TStringList& lines);
