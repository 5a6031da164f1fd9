// The resolution chooser's lists and commands over a small table.
#include "u_resdialog.h"

#include "u_scene.h"

#include "d3d8/d3d8test.h"
#include "win32/sdl_window.h"
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Tests the resolution chooser on three levels: its lists and commands without a window, its real
// window under scripted clicks, and a scene that creates its device from the choice. Each level
// works on a TGraphicSystem table, which the chooser reads for its lists and in which it stores
// the selected adapter, device, mode and window flag. The window tests queue their clicks and
// checks first and then start the chooser, which plays them back until it closes. This helper
// builds the small table for the tests without a window.
TGraphicSystem SmallTable() {
    TGraphicSystem t;
    t.NumAdapters = 1;
    TD3DAdapterInfo& a = t.Adapters[0];
    std::strcpy(a.Identifier.Description, "Display 0");
    a.NumDevices = 1;
    TD3DDeviceInfo& d = a.Devices[0];
    d.Description = "HAL";
    d.CanDoWindowed = true;
    d.NumModes = 3;
    // The first two modes have the same size and differ only in format, so the list must take the
    // depth from the format: R5G6B5 shows as 16, X8R8G8B8 as 32.
    d.Modes[0] = {640, 480, D3DFMT_R5G6B5, 0x40, D3DFMT_D24S8};
    d.Modes[1] = {640, 480, D3DFMT_X8R8G8B8, 0x40, D3DFMT_D24S8};
    d.Modes[2] = {1024, 768, D3DFMT_X8R8G8B8, 0x40, D3DFMT_D24S8};
    return t;
}

TEST(ResolutionDialog, ListsShowTheTable) {
    TGraphicSystem t = SmallTable();
    // Not the first entry, so a list that ignored the current mode would be caught.
    t.Adapters[0].Devices[0].CurrentMode = 2;
    TResolutionLists lists;
    FillResolutionLists(t, lists);
    EXPECT_EQ(lists.Adapters, std::vector<std::string>{"Display 0"});
    EXPECT_EQ(lists.Devices, std::vector<std::string>{"HAL"});
    EXPECT_EQ(lists.Modes, (std::vector<std::string>{"640 x 480 x 16", "640 x 480 x 32", "1024 x 768 x 32"}));
    EXPECT_EQ(lists.ModeIndex, 2);
}

TEST(ResolutionDialog, CommandsChangeTheChoice) {
    TGraphicSystem t = SmallTable();
    TD3DDeviceInfo& d = t.Adapters[0].Devices[0];
    TResolutionDialog dialog(t);
    dialog.ChooseMode(1);
    dialog.ChooseMode(7);  // no such entry: the choice stays
    // The table has one adapter, so index 3 is refused in the same way as mode 7.
    dialog.ChooseAdapter(3);
    EXPECT_EQ(d.CurrentMode, 1u);
    EXPECT_EQ(t.CurrentAdapter, 0u);
    dialog.Continue();  // window mode checked on a device that can
    EXPECT_TRUE(d.Windowed);
    EXPECT_TRUE(dialog.Closed);
    EXPECT_TRUE(dialog.Result);

    // The dialogs share the table, so `Windowed` is still true from the round before. The box
    // starts checked, one toggle clears it, and Continue must then write false.
    TResolutionDialog full(t);
    full.ToggleWindowed();
    full.Continue();
    EXPECT_FALSE(d.Windowed);

    d.CanDoWindowed = false;
    TResolutionDialog cannot(t);
    cannot.Continue();  // checked, but the device cannot: the flag stays
    EXPECT_FALSE(d.Windowed);

    // `Closed` is set by Continue and Cancel alike; `Result` tells the two apart.
    TResolutionDialog cancel(t);
    cancel.Cancel();
    EXPECT_FALSE(cancel.Result);
    EXPECT_TRUE(cancel.Closed);
}

} // namespace

// ---- the chooser's window, driven by scripted clicks on off-screen windows --------------------

namespace {

// Client pixels of the chooser's controls as its window lays them out.
struct Pt {
    int x, y;
};
// The buttons are hit in their middle: Weiter lies at 20, 185 and is 72 x 20, so 20 + 36 = 56 and
// 185 + 10 = 195. These points depend on the layout checked in the first window test and must move
// with it.
constexpr Pt kContinue{56, 195}, kCancel{134, 195}, kWindowBox{16, 172};
constexpr Pt kAdapterField{60, 20}, kDeviceField{60, 45};
// Top edge of the mode list. ModeRow adds the 2-pixel frame, the rows above and half a row: with
// rows 12 high, row 1 is hit at 60 + 2 + 12 + 6 = 80.
constexpr int kListTop = 60;
// The middle of the mode list's row `row` (0 = the first row shown).
Pt ModeRow(int row) { return {70, kListTop + 2 + row * win32::kListItemHeight + win32::kListItemHeight / 2}; }
// The middle of item `i` of the drop-down list whose field is at `top`, once it is open.
Pt DroppedItem(int top, int i) {
    // The open list starts right below its field, and the 1 skips its border.
    return {60, top + win32::kComboFieldHeight + 1 + i * win32::kListItemHeight + win32::kListItemHeight / 2};
}

// Adapters with one HAL device each; adapter a's mode m is (640 + 32m + 100a) x (480 + 24m),
// 16 bits for even m, 32 for odd m.
TGraphicSystem TableOf(int adapters, int modes) {
    TGraphicSystem t;
    // The counts are not checked here; callers must stay within the table's fixed arrays.
    t.NumAdapters = static_cast<UINT>(adapters);
    for (int a = 0; a < adapters; ++a) {
        TD3DAdapterInfo& info = t.Adapters[a];
        std::snprintf(info.Identifier.Description, sizeof info.Identifier.Description, "Display %d", a);
        info.NumDevices = 1;
        TD3DDeviceInfo& d = info.Devices[0];
        d.Description = "HAL";
        d.CanDoWindowed = true;
        d.NumModes = static_cast<UINT>(modes);
        // Mode 3 of adapter 2 is 640 + 96 + 200 = 936 by 480 + 72 = 552 with 32 bits. The shift of
        // 100 per adapter makes it visible when a list shows the modes of the wrong one.
        for (int m = 0; m < modes; ++m)
            d.Modes[m] = {static_cast<UINT>(640 + 32 * m + 100 * a), static_cast<UINT>(480 + 24 * m),
                          m % 2 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5, 0x40, D3DFMT_D24S8};
    }
    return t;
}

// Repeats the formula of TableOf as list text, so the two must change together. ModeText(1, 2) is
// "804 x 528 x 16".
std::string ModeText(int adapter, int m) {
    return std::to_string(640 + 32 * m + 100 * adapter) + " x " + std::to_string(480 + 24 * m) + " x " +
           (m % 2 ? "32" : "16");
}

class ChooserWindow : public ::testing::Test {
protected:
    void SetUp() override {
        win32::ResetForTests();
        win32::SetOffscreenWindows(true);
        // A fixed desktop size makes the centred position of the window predictable.
        win32::SetOffscreenDesktop(1280, 1024);
    }
    void TearDown() override {
        // Detaches the script first: it is a member of the fixture and soon destroyed, and an
        // assertion that left the test early may have skipped the detaching there.
        win32::SetScriptedEvents(nullptr);
        win32::ResetForTests();
    }

    // Only appends to the script; nothing happens until the chooser runs. Returning the script
    // lets a test chain a Call that looks at the state right after the click.
    win32::TScriptedEvents& Click(Pt p) { return script.MouseButton(1, true, p.x, p.y).MouseButton(1, false, p.x, p.y); }
    // Runs the chooser over the script.
    bool Run(TGraphicSystem& t) {
        win32::SetScriptedEvents(&script);
        // Does not return until the chooser closes, so the open window can be examined only from
        // callbacks in the script, and the script must end with something that closes it.
        const bool result = ShowResolutionDialog(t);
        win32::SetScriptedEvents(nullptr);
        return result;
    }
    // Looks the window up afresh on each call and yields null once it is gone, which the tests use
    // to prove that it was closed.
    static HWND Window() { return FindWindowA("ResolutionChanger", kResolutionDialogTitle); }
    static HWND Item(int id) { return GetDlgItem(Window(), id); }
    static std::vector<std::string> Texts(int id) {
        HWND h = Item(id);
        // The mode list is a list box and the other two are combo boxes, which use different
        // messages for the same questions.
        const bool combo = id != idModeList;
        std::vector<std::string> out;
        const LRESULT n = SendMessageA(h, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            // The reported length leaves out the terminating zero, but the control writes one. The
            // buffer is therefore one longer and is cut back after the copy.
            std::string text(static_cast<std::size_t>(
                                 SendMessageA(h, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)) + 1,
                             '\0');
            SendMessageA(h, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
            text.resize(text.size() - 1);
            out.push_back(text);
        }
        return out;
    }
    static LRESULT Selected(int id) { return SendMessageA(Item(id), id == idModeList ? LB_GETCURSEL : CB_GETCURSEL, 0, 0); }
    static std::string Caption(HWND h) {
        char buf[128] = {};
        GetWindowTextA(h, buf, sizeof buf);
        return buf;
    }

    win32::TScriptedEvents script;
};

TEST_F(ChooserWindow, OpensTitledInTheMiddleOfTheScreenWithItsControls) {
    TGraphicSystem t = TableOf(2, 3);
    // Neither selection is the first entry, so a window that simply started at 0 would fail.
    t.CurrentAdapter = 1;
    t.Adapters[1].Devices[0].CurrentMode = 2;
    bool seen = false;
    // The checks run inside the chooser's loop. An ASSERT in this lambda leaves only the lambda,
    // and `seen` makes sure that the callback ran at all.
    script.Call([&] {
        seen = true;
        HWND w = Window();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(Caption(w), "Aufl\xF6sung ausw\xE4hlen");
        RECT r{}, c{};
        GetWindowRect(w, &r);
        GetClientRect(w, &c);
        // Centred on the desktop: (1280 - 200) / 2 = 540 and (1024 - 240) / 2 = 392.
        EXPECT_EQ(r.left, 540);
        EXPECT_EQ(r.top, 392);
        EXPECT_EQ(c.right, 200);
        EXPECT_EQ(c.bottom, 240);
        const struct {
            int id;
            int x, y, w, h;
            const char* caption;
        } controls[] = {
            {idAdapterList, 10, 10, 175, 150, ""}, {idDeviceList, 10, 35, 175, 150, ""},
            // 110 high as asked, shortened to its whole rows: eight of 12 pixels in a 2-pixel frame.
            {idModeList, 10, 60, 175, 100, ""},    {idWindowCheck, 10, 165, 175, 15, "Fenstermodus (800x600)"},
            {idContinue, 20, 185, 72, 20, "Weiter"}, {idCancel, 98, 185, 72, 20, "Abbrechen"},
        };
        for (const auto& k : controls) {
            SCOPED_TRACE(k.id);
            HWND h = Item(k.id);
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(Caption(h), k.caption);
            // Compared as vectors so that a failure prints the four numbers together.
            EXPECT_EQ((std::vector<int>{h->x, h->y, h->clientW, h->clientH}), (std::vector<int>{k.x, k.y, k.w, k.h}));
        }
        EXPECT_EQ(Texts(idAdapterList), (std::vector<std::string>{"Display 0", "Display 1"}));
        EXPECT_EQ(Selected(idAdapterList), 1);
        EXPECT_EQ(Texts(idDeviceList), std::vector<std::string>{"HAL"});
        EXPECT_EQ(Selected(idDeviceList), 0);
        EXPECT_EQ(Texts(idModeList), (std::vector<std::string>{ModeText(1, 0), ModeText(1, 1), ModeText(1, 2)}));
        EXPECT_EQ(Selected(idModeList), 2) << "the mode that goes on as it stands";
        EXPECT_EQ(SendMessageA(Item(idWindowCheck), BM_GETCHECK, 0, 0), BST_CHECKED);
    });
    Click(kCancel);
    EXPECT_FALSE(Run(t));
    EXPECT_TRUE(seen);
    EXPECT_EQ(Window(), nullptr) << "the window is gone when the chooser returns";
}

TEST_F(ChooserWindow, ClicksPickTheModeAndTheWindowMode) {
    // The list has room for eight rows but holds five modes, so a click on row 7 lands inside the
    // list below the last entry and the preset mode 1 stays.
    const struct {
        const char* what;
        int row;
        bool untick;
        UINT mode;
        bool windowed;
    } rows[] = {
        {"a mode, full screen", 3, true, 3, false},
        {"the first mode, in a window", 0, false, 0, true},
        {"a click below the last mode chooses nothing", 7, false, 1, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        TGraphicSystem t = TableOf(1, 5);
        TD3DDeviceInfo& d = t.Adapters[0].Devices[0];
        d.CurrentMode = 1;
        // Starts as the opposite of the expected value, so the flag is right only if Continue
        // wrote it. The box itself starts ticked whatever the flag says.
        d.Windowed = !r.windowed;
        // Drops the steps of the previous row, which would otherwise stay in the script.
        script = win32::TScriptedEvents{};
        Click(ModeRow(r.row));
        if (r.untick)
            Click(kWindowBox);
        Click(kContinue);
        EXPECT_TRUE(Run(t));
        EXPECT_EQ(d.CurrentMode, r.mode);
        EXPECT_EQ(d.Windowed, r.windowed);
    }
}

TEST_F(ChooserWindow, TheWindowBoxTurnsOverAtEveryClickAndAPressMovedOffItCountsNothing) {
    TGraphicSystem t = TableOf(1, 2);
    TD3DDeviceInfo& d = t.Adapters[0].Devices[0];
    std::vector<LRESULT> checks;
    auto record = [&] { checks.push_back(SendMessageA(Item(idWindowCheck), BM_GETCHECK, 0, 0)); };
    Click(kWindowBox).Call(record);
    Click(kWindowBox).Call(record);
    Click(kWindowBox).Call(record);
    // Pressed on the box, let go on the list: no click.
    script.MouseButton(1, true, kWindowBox.x, kWindowBox.y).MouseButton(1, false, 100, 100).Call(record);
    Click(kContinue);
    EXPECT_TRUE(Run(t));
    // The box starts ticked, so three clicks leave it unticked, and the press that is let go
    // elsewhere must not change that.
    EXPECT_EQ(checks, (std::vector<LRESULT>{BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED, BST_UNCHECKED}));
    EXPECT_FALSE(d.Windowed);
}

TEST_F(ChooserWindow, TheModeListScrollsToModesBelowItsEnd) {
    TGraphicSystem t = TableOf(1, 20);
    TD3DDeviceInfo& d = t.Adapters[0].Devices[0];
    // Filled by the first callback and used by the later ones, so that callback must come first in
    // the script.
    HWND list = nullptr;
    LRESULT topAfterWheel = -1, topAfterArrows = -1;
    script.Call([&] {
        list = Item(idModeList);
        RECT item{};
        ASSERT_EQ(SendMessageA(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item)), TRUE);
        EXPECT_EQ(item.top, 2);
        EXPECT_EQ(item.bottom - item.top, win32::kListItemHeight);
        EXPECT_EQ(item.right, 175 - 2 - win32::kScrollBarWidth) << "room for the scroll bar";
    });
    // The pointer is moved over the list before the wheel turns. Two notches of three modes each
    // bring mode 6 to the top.
    script.MouseMove(70, 100).Wheel(-2).Call([&] { topAfterWheel = SendMessageA(list, LB_GETTOPINDEX, 0, 0); });
    // The arrow at the bottom of the scroll bar, twice; then the arrow at the top, once.
    const Pt down{10 + 175 - 2 - win32::kScrollBarWidth / 2, kListTop + 100 - 2 - win32::kScrollBarWidth / 2};
    const Pt up{down.x, kListTop + 2 + win32::kScrollBarWidth / 2};
    Click(down);
    Click(down);
    Click(up).Call([&] { topAfterArrows = SendMessageA(list, LB_GETTOPINDEX, 0, 0); });
    // Row 0 is the first visible row, not the first mode. The list stands at 6 + 1 + 1 - 1 = 7 by
    // now, so this click picks mode 7.
    Click(ModeRow(0));
    Click(kContinue);
    EXPECT_TRUE(Run(t));
    EXPECT_EQ(topAfterWheel, 6) << "three modes a notch";
    EXPECT_EQ(topAfterArrows, 7);
    EXPECT_EQ(d.CurrentMode, 7u);
}

TEST_F(ChooserWindow, TheAdapterListDropsDownAndItsChoiceRefillsTheModes) {
    TGraphicSystem t = TableOf(3, 4);
    // Fewer modes than the other adapters, so rows left over from the old list would show up.
    t.Adapters[2].Devices[0].NumModes = 2;
    LRESULT droppedAfterClick = -1, droppedAfterPick = -1;
    std::vector<std::string> modesAfterPick;
    Click(kAdapterField).Call([&] { droppedAfterClick = SendMessageA(Item(idAdapterList), CB_GETDROPPEDSTATE, 0, 0); });
    // The open list lies over the device list: the click picks the third adapter, not a device.
    Click(DroppedItem(10, 2)).Call([&] {
        droppedAfterPick = SendMessageA(Item(idAdapterList), CB_GETDROPPEDSTATE, 0, 0);
        modesAfterPick = Texts(idModeList);
    });
    // Opened and closed again by a click elsewhere: nothing changes.
    Click(kDeviceField);
    // A bare spot below the buttons, which end at y = 205.
    Click({150, 230});
    // Clicked after the adapter was changed, so the choice must be stored with adapter 2.
    Click(ModeRow(1));
    Click(kContinue);
    EXPECT_TRUE(Run(t));
    EXPECT_EQ(droppedAfterClick, TRUE);
    EXPECT_EQ(droppedAfterPick, FALSE);
    EXPECT_EQ(modesAfterPick, (std::vector<std::string>{ModeText(2, 0), ModeText(2, 1)}));
    EXPECT_EQ(t.CurrentAdapter, 2u);
    EXPECT_EQ(t.Adapters[2].CurrentDevice, 0u);
    EXPECT_EQ(t.Adapters[2].Devices[0].CurrentMode, 1u);
    EXPECT_EQ(t.Adapters[0].Devices[0].CurrentMode, 0u) << "the first adapter's choice stays";
}

TEST_F(ChooserWindow, CancelCloseAndQuitLeaveWithoutAChoice) {
    const struct {
        const char* what;
        // Adds its way of leaving to the script after the click on a mode, so each row abandons a
        // choice already made.
        std::function<void(win32::TScriptedEvents&)> leave;
        bool quitAfter;
    } rows[] = {
        {"Abbrechen", [&](win32::TScriptedEvents&) { Click(kCancel); }, false},
        {"the window manager's close button", [](win32::TScriptedEvents& s) { s.CloseRequest(); }, false},
        {"the desktop asks the program to end", [](win32::TScriptedEvents& s) { s.Quit(); }, false},
        {"the program asked to end", [](win32::TScriptedEvents& s) { s.Call([] { PostQuitMessage(3); }); }, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        TGraphicSystem t = TableOf(1, 3);
        TD3DDeviceInfo& d = t.Adapters[0].Devices[0];
        script = win32::TScriptedEvents{};
        Click(ModeRow(2));
        r.leave(script);
        EXPECT_FALSE(Run(t));
        EXPECT_EQ(Window(), nullptr);
        EXPECT_FALSE(d.Windowed) << "the window flag is not touched";
        MSG m;
        // Removing the message keeps it from the next row. `m` is read only if a message was
        // found, as it is not initialised.
        const bool quit = PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE) && m.message == WM_QUIT;
        EXPECT_EQ(quit, r.quitAfter) << "a request to end stays for the next loop";
        if (quit) {
            EXPECT_EQ(m.wParam, 3u) << "with its exit code";
        }
        // Each row begins with a fresh layer, and off-screen windows are asked for again as in
        // SetUp. The desktop size is not, since this test checks no window position.
        win32::ResetForTests();
        win32::SetOffscreenWindows(true);
    }
}

// The window as the layer draws it: the face colour, white lists with the chosen mode marked,
// the tick in the window box, text on the buttons.
TEST_F(ChooserWindow, TheWindowIsDrawnWithItsControls) {
    TGraphicSystem t = TableOf(1, 4);
    t.Adapters[0].Devices[0].CurrentMode = 1;
    std::vector<std::uint32_t> ticked, unticked;
    // Idle stands before each capture to let the window paint first; a capture straight after the
    // click could show the old tick.
    script.Idle().Call([&] { ticked = win32::WindowPixels(Window()); });
    Click(kWindowBox).Idle().Call([&] { unticked = win32::WindowPixels(Window()); });
    Click(kCancel);
    EXPECT_FALSE(Run(t));
    // The helpers below index without a bounds check, so a wrong size has to end the test here.
    ASSERT_EQ(ticked.size(), 200u * 240u);
    ASSERT_EQ(unticked.size(), ticked.size());
    // Pixels lie row by row, 200 to a row: the point 3, 3 is entry 603. The mask drops the top
    // byte, which is no part of the colour.
    auto at = [](const std::vector<std::uint32_t>& p, int x, int y) { return p[static_cast<std::size_t>(y) * 200 + x] & 0xFFFFFF; };
    // Counts the pixels whose lowest and third bytes are both below 0x60; right and bottom edges
    // are excluded. Face and white do not count, and neither does the highlight, whose lowest byte
    // is 0x6A.
    auto darkIn = [&](const std::vector<std::uint32_t>& p, int l, int top, int r, int b) {
        int n = 0;
        for (int y = top; y < b; ++y)
            for (int x = l; x < r; ++x)
                n += (at(p, x, y) & 0xFF) < 0x60 && ((at(p, x, y) >> 16) & 0xFF) < 0x60;
        return n;
    };
    const std::uint32_t face = 0xD4D0C8, white = 0xFFFFFF, highlight = 0x0A246A;
    EXPECT_EQ(at(ticked, 3, 3), face);
    EXPECT_EQ(at(ticked, 195, 230), face);
    EXPECT_EQ(at(ticked, 180, 150), white) << "inside the mode list, right of its rows";
    // Right of the mode texts: the chosen row is marked across the list, the others are not.
    EXPECT_EQ(at(ticked, 150, ModeRow(1).y), highlight) << "the chosen mode is marked";
    EXPECT_EQ(at(ticked, 150, ModeRow(0).y), white);
    EXPECT_EQ(at(ticked, 150, ModeRow(2).y), white);
    EXPECT_GT(darkIn(ticked, 14, ModeRow(0).y - 4, 100, ModeRow(0).y + 4), 10) << "the first mode's text";
    EXPECT_GT(darkIn(ticked, 22, 187, 90, 203), 10) << "Weiter";
    EXPECT_GT(darkIn(ticked, 100, 187, 168, 203), 10) << "Abbrechen";
    // This area lies inside the box, clear of its border, because the unticked picture must have
    // no dark pixel in it.
    EXPECT_GT(darkIn(ticked, 13, 168, 21, 177), 5) << "the tick";
    EXPECT_EQ(darkIn(unticked, 13, 168, 21, 177), 0) << "no tick";
    EXPECT_GT(darkIn(ticked, 14, 14, 150, 26), 10) << "the adapter's name in its field";
}

// The scene with the chooser: the device is made in the mode the player picked; a cancelled
// chooser leaves no Direct3D object and no window.
class SceneWithChooser : public ChooserWindow {
protected:
    void SetUp() override {
        ChooserWindow::SetUp();
        // Has the same size as the off-screen desktop set by the base class, so window layer and
        // device agree about the screen.
        D3D8RecordingDesktop = TD3D8RecordingDesktop{1280, 1024, D3DFMT_X8R8G8B8, true};
    }
    void TearDown() override {
        // The recording desktop is a global and would carry over into later tests if it were not
        // put back.
        D3D8RecordingDesktop = TD3D8RecordingDesktop{};
        ChooserWindow::TearDown();
    }
};

// The recording desktop's mode table: the row of a mode in the chooser's list.
int RowOf(const TGraphicSystem& g, UINT w, UINT h, int depth) {
    // Searches only the first device of the first adapter. The table index doubles as the list row
    // because the chooser shows the modes in table order. A depth other than 16 is treated as 32,
    // and -1 means that there is no such mode.
    const TD3DDeviceInfo& d = g.Adapters[0].Devices[0];
    for (UINT m = 0; m < d.NumModes; ++m)
        if (d.Modes[m].Width == w && d.Modes[m].Height == h && FormatHasBits(d.Modes[m].Format, depth == 16 ? 16 : 32))
            return static_cast<int>(m);
    return -1;
}

TEST_F(SceneWithChooser, TheDeviceIsMadeInTheChosenMode) {
    TBasisScene probe;
    // Same stencil demand as the scene below, so that both are asked to build their table under
    // the same conditions.
    probe.MinStencilBits = 4;
    ASSERT_TRUE(probe.CheckDisplaySupport());  // the table the scene will enumerate
    const int row = RowOf(probe.Graphics, 1024, 768, 32);
    // A row of -1 would aim the click above the first row, and a row from 8 on would lie below the
    // visible part of the list.
    ASSERT_GE(row, 0);
    ASSERT_LT(row, 8) << "shown without scrolling";

    TBasisScene scene;
    scene.ShowDialog = true;
    scene.MinStencilBits = 4;
    // Differs from the chosen 1024 x 768, so the sizes checked afterwards can only come from the
    // chooser.
    scene.Width = 800;
    scene.Height = 600;
    Click(ModeRow(row));
    Click(kWindowBox);
    Click(kContinue);
    // Attached before CreateEnvironment, which opens the chooser and waits for it; the steps must
    // be ready by then.
    win32::SetScriptedEvents(&script);
    ASSERT_EQ(scene.CreateEnvironment(nullptr), S_OK);
    win32::SetScriptedEvents(nullptr);
    EXPECT_FALSE(scene.Windowed);
    EXPECT_TRUE(scene.Fullscreen);
    EXPECT_EQ(scene.Width, 1024u);
    EXPECT_EQ(scene.Height, 768u);
    EXPECT_EQ(scene.BitDepth, 32u);
    EXPECT_EQ(scene.PresentParams.Windowed, FALSE);
    EXPECT_EQ(scene.PresentParams.BackBufferWidth, 1024u);
    EXPECT_EQ(scene.PresentParams.BackBufferHeight, 768u);
    EXPECT_NE(scene.Device, nullptr);
    scene.CleanupEnvironment();
}

TEST_F(SceneWithChooser, ACancelledChooserMakesNoDeviceAndNoWindow) {
    TBasisScene scene;
    scene.ShowDialog = true;
    // Picks a mode first, so that cancelling has to discard a real selection.
    Click(ModeRow(1));
    Click(kCancel);
    win32::SetScriptedEvents(&script);
    EXPECT_EQ(scene.CreateEnvironment(nullptr), E_FAIL);
    win32::SetScriptedEvents(nullptr);
    EXPECT_EQ(scene.D3D, nullptr);
    EXPECT_EQ(scene.Device, nullptr);
    EXPECT_EQ(scene.Window, nullptr);
    // With neither class nor title given, FindWindowA matches any window, so null means that none
    // is left.
    EXPECT_EQ(FindWindowA(nullptr, nullptr), nullptr) << "neither the chooser nor the scene's window is left";
}

} // namespace
