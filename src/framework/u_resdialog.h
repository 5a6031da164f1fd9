// The resolution chooser: adapter, device, mode and window mode picked by the player before the
// device is made. Shown only when the scene asks for it, which the game never does.
#pragma once

#include "u_resolution.h"

#include "win32/winuser.h"

#include <string>
#include <vector>

// The contents of the chooser's three lists for the current choice of the table.
struct TResolutionLists {
    std::vector<std::string> Adapters;  // each adapter's description
    std::vector<std::string> Devices;   // the current adapter's devices
    std::vector<std::string> Modes;     // the current device's modes, "w x h x d"
    int AdapterIndex = 0, DeviceIndex = 0, ModeIndex = 0;
};

void FillResolutionLists(const TGraphicSystem& table, TResolutionLists& lists);

// The chooser's commands on the table (ids of its controls: 1 adapter, 2 device, 3 mode,
// 6 window check box, 4 "Weiter", 5 "Abbrechen").
class TResolutionDialog {
public:
    explicit TResolutionDialog(TGraphicSystem& table) : Table(table) {}
    void ChooseAdapter(unsigned index);
    void ChooseDevice(unsigned index);
    void ChooseMode(unsigned index);
    void ToggleWindowed() { WindowChecked = !WindowChecked; }
    void Continue();  // "Weiter"
    void Cancel();    // "Abbrechen"

    TGraphicSystem& Table;
    bool WindowChecked = true;
    bool Closed = false;
    bool Result = true;
};

// The chooser's window: "Aufl\xF6sung ausw\xE4hlen", 200 x 240 in the middle of the screen, with the
// adapter and device drop-down lists, the mode list, the window-mode check box and the buttons
// "Weiter" and "Abbrechen". Runs its own message loop until the window is gone; false when the
// player cancelled (the button, a close request from outside, or the program asked to end).
bool ShowResolutionDialog(TGraphicSystem& table);

// The window procedure of the chooser's window (class "ResolutionChanger").
LRESULT ResolutionDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Control ids of the chooser.
enum : int {
    idAdapterList = 1,
    idDeviceList = 2,
    idModeList = 3,
    idContinue = 4,
    idCancel = 5,
    idWindowCheck = 6,
};

extern const char* const kResolutionDialogTitle;
