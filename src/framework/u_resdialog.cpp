/*
 * Shows a small Win32 window in which the player picks adapter, device, mode and window mode, and
 * writes each pick straight into the caller's TGraphicSystem. ShowResolutionDialog publishes its
 * TResolutionDialog through gChooser, creates the window and pumps messages until the window is
 * gone. The window procedure turns control notifications into calls on that object, then refills
 * the lists from the table, so the table is the one place where the choice is held. Cancelling
 * does not put earlier picks back: the caller has to go by the returned bool.
 */
#include "u_resdialog.h"

namespace {

// Anything that is not one of the 16-bit formats is shown as 32, an unknown format included.
int Depth(D3DFORMAT format) { return FormatHasBits(format, 16) ? 16 : 32; }

} // namespace

// Works down from adapter to device to mode and stops at the first level whose current index is
// out of range. The lists below that level then stay empty with index 0: an adapter with
// NumDevices 0 gives empty Devices and Modes.
void FillResolutionLists(const TGraphicSystem& table, TResolutionLists& lists) {
    lists = TResolutionLists{};
    // The limits 4, 5 and 150 in this function equal MaxAdapters, MaxDevicesPerAdapter and
    // MaxModesPerDevice, the sizes of the arrays being read. They have to change together.
    for (UINT a = 0; a < table.NumAdapters && a < 4; ++a)
        lists.Adapters.push_back(table.Adapters[a].Identifier.Description);
    if (table.CurrentAdapter >= table.NumAdapters)
        return;
    lists.AdapterIndex = static_cast<int>(table.CurrentAdapter);
    const TD3DAdapterInfo& adapter = table.Adapters[table.CurrentAdapter];
    for (UINT d = 0; d < adapter.NumDevices && d < 5; ++d)
        lists.Devices.push_back(adapter.Devices[d].Description);
    if (adapter.CurrentDevice >= adapter.NumDevices)
        return;
    lists.DeviceIndex = static_cast<int>(adapter.CurrentDevice);
    const TD3DDeviceInfo& device = adapter.Devices[adapter.CurrentDevice];
    // No mode is skipped, so a row's position in the list is its index in device.Modes; ChooseMode
    // relies on that. A 640 by 480 mode in R5G6B5 becomes "640 x 480 x 16".
    for (UINT m = 0; m < device.NumModes && m < 150; ++m) {
        const TD3DModeEntry& e = device.Modes[m];
        lists.Modes.push_back(std::to_string(e.Width) + " x " + std::to_string(e.Height) + " x " +
                              std::to_string(Depth(e.Format)));
    }
    lists.ModeIndex = static_cast<int>(device.CurrentMode);
}

// An index out of range changes nothing. That also covers a list without a selection: its -1
// becomes 4294967295 as unsigned and fails the test. Each adapter keeps its own CurrentDevice, so
// coming back to an adapter finds the device chosen there before.
void TResolutionDialog::ChooseAdapter(unsigned index) {
    if (index < Table.NumAdapters)
        Table.CurrentAdapter = index;
}

void TResolutionDialog::ChooseDevice(unsigned index) {
    if (Table.CurrentAdapter >= Table.NumAdapters)
        return;
    TD3DAdapterInfo& adapter = Table.Adapters[Table.CurrentAdapter];
    if (index < adapter.NumDevices)
        adapter.CurrentDevice = index;
}

// The mode belongs to the current device of the current adapter, so both indices are checked
// before the arrays are touched.
void TResolutionDialog::ChooseMode(unsigned index) {
    if (Table.CurrentAdapter >= Table.NumAdapters)
        return;
    TD3DAdapterInfo& adapter = Table.Adapters[Table.CurrentAdapter];
    if (adapter.CurrentDevice >= adapter.NumDevices)
        return;
    TD3DDeviceInfo& device = adapter.Devices[adapter.CurrentDevice];
    if (index < device.NumModes)
        device.CurrentMode = index;
}

void TResolutionDialog::Continue() {
    if (Table.CurrentAdapter < Table.NumAdapters) {
        TD3DAdapterInfo& adapter = Table.Adapters[Table.CurrentAdapter];
        if (adapter.CurrentDevice < adapter.NumDevices) {
            TD3DDeviceInfo& device = adapter.Devices[adapter.CurrentDevice];
            // A checked box on a device that cannot render in a window matches neither branch and
            // leaves Windowed as it was, which is false after EnumerateDevices.
            if (WindowChecked && device.CanDoWindowed)
                device.Windowed = true;
            else if (!WindowChecked)
                device.Windowed = false;
        }
    }
    Closed = true;
}

void TResolutionDialog::Cancel() {
    Result = false;
    Closed = true;
}

const char* const kResolutionDialogTitle = "Aufl\xF6sung ausw\xE4hlen";

namespace {

const char* const kDialogClass = "ResolutionChanger";
constexpr int kDialogWidth = 200, kDialogHeight = 240;

// The chooser on screen; there is only ever one, and only while ShowResolutionDialog runs.
TResolutionDialog* gChooser = nullptr;
// The controls are given this handle while the window is being created, so the font has to exist
// before the window and last as long as they do.
HFONT gFont = nullptr;

HWND Control(HWND window, const char* cls, const char* text, DWORD style, int id, int x, int y, int w, int h) {
    // For a child window the menu argument carries the control id. GetDlgItem finds the control by
    // it, and WM_COMMAND brings it back in the low word of wParam.
    HWND c = CreateWindowA(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, window, static_cast<HMENU>(id),
                           nullptr, nullptr);
    if (c)
        SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(gFont), TRUE);
    return c;
}

// Combo boxes and list boxes use different message numbers for the same three steps, so the caller
// passes them in. Setting the selection by message sends no selection-change notification, so
// refilling from inside Command does not call it again.
void Fill(HWND list, UINT reset, UINT add, UINT select, const std::vector<std::string>& items, int index) {
    SendMessageA(list, reset, 0, 0);
    for (const std::string& item : items)
        SendMessageA(list, add, 0, reinterpret_cast<LPARAM>(item.c_str()));
    if (!items.empty())
        SendMessageA(list, select, static_cast<WPARAM>(index), 0);
}

// Refills all three lists, because another adapter brings other devices and another device brings
// other modes.
void FillLists(HWND window) {
    TResolutionLists lists;
    FillResolutionLists(gChooser->Table, lists);
    Fill(GetDlgItem(window, idAdapterList), CB_RESETCONTENT, CB_ADDSTRING, CB_SETCURSEL, lists.Adapters,
         lists.AdapterIndex);
    Fill(GetDlgItem(window, idDeviceList), CB_RESETCONTENT, CB_ADDSTRING, CB_SETCURSEL, lists.Devices,
         lists.DeviceIndex);
    // The mode that "Weiter" takes as it stands is the one shown chosen.
    Fill(GetDlgItem(window, idModeList), LB_RESETCONTENT, LB_ADDSTRING, LB_SETCURSEL, lists.Modes, lists.ModeIndex);
}

void Create(HWND window) {
    // SWP_NOSIZE makes the two zero sizes ignored. On a 1024 x 768 screen the corner lands at 512
    // - 100 = 412 and 384 - 120 = 264.
    SetWindowPos(window, HWND_TOP, GetSystemMetrics(SM_CXSCREEN) / 2 - kDialogWidth / 2,
                 GetSystemMetrics(SM_CYSCREEN) / 2 - kDialogHeight / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Control(window, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, idAdapterList, 10, 10, 175, 150);
    Control(window, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, idDeviceList, 10, 35, 175, 150);
    // LBS_NOTIFY is needed for LBN_SELCHANGE to be sent at all. There is no sorting style, since
    // sorted rows would no longer match the indices in the table.
    Control(window, "LISTBOX", "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER, idModeList, 10, 60, 175, 110);
    HWND check = Control(window, "BUTTON", "Fenstermodus (800x600)", BS_CHECKBOX, idWindowCheck, 10, 165, 175, 15);
    SendMessageA(check, BM_SETCHECK, gChooser->WindowChecked ? BST_CHECKED : BST_UNCHECKED, 0);
    Control(window, "BUTTON", "Weiter", BS_PUSHBUTTON, idContinue, 20, 185, 72, 20);
    Control(window, "BUTTON", "Abbrechen", BS_PUSHBUTTON, idCancel, 98, 185, 72, 20);
    FillLists(window);
}

void Command(HWND window, int id, WORD code, HWND control) {
    switch (id) {
    case idAdapterList:
        if (code == CBN_SELCHANGE) {
            gChooser->ChooseAdapter(static_cast<unsigned>(SendMessageA(control, CB_GETCURSEL, 0, 0)));
            FillLists(window);
        }
        break;
    case idDeviceList:
        if (code == CBN_SELCHANGE) {
            gChooser->ChooseDevice(static_cast<unsigned>(SendMessageA(control, CB_GETCURSEL, 0, 0)));
            FillLists(window);
        }
        break;
    case idModeList:
        if (code == LBN_SELCHANGE)
            gChooser->ChooseMode(static_cast<unsigned>(SendMessageA(control, LB_GETCURSEL, 0, 0)));
        break;
    case idWindowCheck:
        if (code == BN_CLICKED) {
            // A BS_CHECKBOX button does not change its own mark when clicked, so the flag is
            // flipped first and the mark is then set from it.
            gChooser->ToggleWindowed();
            SendMessageA(control, BM_SETCHECK, gChooser->WindowChecked ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        break;
    case idContinue:
        if (code == BN_CLICKED) {
            gChooser->Continue();
            // Destroying the window is what ends the loop in ShowResolutionDialog. No quit message
            // is posted, as that would also end the program's next message loop.
            DestroyWindow(window);
        }
        break;
    case idCancel:
        if (code == BN_CLICKED) {
            gChooser->Cancel();
            DestroyWindow(window);
        }
        break;
    default:
        break;
    }
}

} // namespace

LRESULT ResolutionDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Without a chooser there is no object to act on, so messages get the default treatment.
    if (!gChooser)
        return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_CREATE:
        // WM_CREATE arrives while CreateWindowA is still running, so gChooser and gFont must be
        // set before that call.
        Create(window);
        return 0;
    case WM_COMMAND:
        Command(window, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_CLOSE:
        // The window manager's close button, which the chooser itself does not offer: the player
        // leaves without a choice.
        gChooser->Cancel();
        DestroyWindow(window);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool ShowResolutionDialog(TGraphicSystem& table) {
    TResolutionDialog dialog(table);
    gChooser = &dialog;
    // A negative height asks for the height of the characters themselves, here 10 units, rather
    // than of the whole text cell.
    gFont = CreateFontA(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Verdana");
    WNDCLASSA wc;
    wc.lpfnWndProc = ResolutionDialogProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kDialogClass;
    RegisterClassA(&wc);  // refused when it exists already from an earlier chooser: that one serves
    HWND window = CreateWindowA(kDialogClass, kResolutionDialogTitle, WS_VISIBLE | WS_CAPTION, 0, 0, kDialogWidth,
                                kDialogHeight, nullptr, 0, nullptr, nullptr);
    // With no window the loop below is never entered, and the function returns false as for a
    // player who cancelled.
    if (!window)
        dialog.Cancel();
    MSG msg;
    while (IsWindow(window)) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            // The program is asked to end while the chooser is open: no choice, and the request
            // stays for the loop that comes next.
            dialog.Cancel();
            DestroyWindow(window);
            // wParam holds the exit code of the quit message, so the next loop ends with the same
            // code.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got < 0)
            break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    DeleteObject(gFont);
    gFont = nullptr;
    gChooser = nullptr;
    return dialog.Result;
}
