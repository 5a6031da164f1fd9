// The window layer's standard controls: their messages, the clicks that reach them through their
// parent, and what they tell the parent.
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the parent window was told: "command <id> <code>", or the message number of anything
// else the test watches (button presses that reached the parent itself).
std::vector<std::string> told;

// Notes what it is told in order of arrival, then hands every message on to the default handling.
// The low word of w is the control's id, the high word its notification code.
LRESULT ParentProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_COMMAND)
        told.push_back("command " + std::to_string(LOWORD(w)) + " " + std::to_string(HIWORD(w)));
    else if (msg == WM_LBUTTONDOWN)
        told.push_back("press " + std::to_string(GET_X_LPARAM(l)) + "," + std::to_string(GET_Y_LPARAM(l)));
    return DefWindowProcA(h, msg, w, l);
}

// Input is prepared first and played later: Click only adds to the script, and Run then dispatches
// everything. Expectations about clicks therefore belong after Run.
class Controls : public ::testing::Test {
protected:
    void SetUp() override {
        win32::ResetForTests();
        win32::SetOffscreenWindows(true);
        told.clear();
        WNDCLASSA wc;
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "Parent";
        ASSERT_NE(RegisterClassA(&wc), 0);
        parent = CreateWindowA("Parent", "P", WS_VISIBLE | WS_CAPTION, 0, 0, 300, 200, nullptr, 0, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override {
        // Run gives the window layer a pointer to the fixture's own script, so the layer must let
        // go of it before the fixture is destroyed.
        win32::SetScriptedEvents(nullptr);
        win32::ResetForTests();
    }

    // For a child window the menu argument carries the control's id, the number that GetDlgItem
    // looks up and WM_COMMAND reports.
    HWND Make(const char* cls, const char* text, DWORD style, int id, int x, int y, int w, int h) {
        return CreateWindowA(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, static_cast<HMENU>(id),
                             nullptr, nullptr);
    }
    win32::TScriptedEvents& Click(int x, int y) { return script.MouseButton(1, true, x, y).MouseButton(1, false, x, y); }
    void Run() {
        win32::SetScriptedEvents(&script);
        MSG m;
        // Zero means quit and a negative value an error; both end the loop, so an error cannot
        // keep it spinning.
        while (GetMessageA(&m, nullptr, 0, 0) > 0)
            DispatchMessageA(&m);
        win32::SetScriptedEvents(nullptr);
    }
    static std::string Text(HWND list, UINT get, UINT len, int i) {
        // The length message leaves out the closing NUL, which the text message writes too. Five
        // letters need a buffer of 6, cut back to 5 afterwards. The index must be that of an
        // existing item, as LB_ERR is no usable length.
        std::string s(static_cast<std::size_t>(SendMessageA(list, len, static_cast<WPARAM>(i), 0)) + 1, '\0');
        SendMessageA(list, get, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
        s.resize(s.size() - 1);
        return s;
    }

    HWND parent = nullptr;
    win32::TScriptedEvents script;
};

TEST_F(Controls, ListsKeepTheirItemsAndSelection) {
    // The spelling "ComboBox" here and "COMBOBOX" further down must reach the same class.
    for (const char* cls : {"LISTBOX", "ComboBox"}) {
        SCOPED_TRACE(cls);
        const bool list = std::string(cls) == "LISTBOX";
        const UINT add = list ? LB_ADDSTRING : CB_ADDSTRING, count = list ? LB_GETCOUNT : CB_GETCOUNT,
                   set = list ? LB_SETCURSEL : CB_SETCURSEL, get = list ? LB_GETCURSEL : CB_GETCURSEL,
                   text = list ? LB_GETTEXT : CB_GETLBTEXT, len = list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN,
                   reset = list ? LB_RESETCONTENT : CB_RESETCONTENT;
        HWND h = Make(cls, "", 0, 1, 0, 0, 100, 60);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(SendMessageA(h, get, 0, 0), -1) << "nothing chosen at first";
        EXPECT_EQ(SendMessageA(h, add, 0, reinterpret_cast<LPARAM>("one")), 0);
        // The literal is split because a hex escape takes every hex digit that follows, so "\xDFe"
        // would be read as one number.
        EXPECT_EQ(SendMessageA(h, add, 0, reinterpret_cast<LPARAM>("Gr\xF6\xDF" "e")), 1);
        EXPECT_EQ(SendMessageA(h, count, 0, 0), 2);
        EXPECT_EQ(Text(h, text, len, 1), "Gr\xF6\xDF" "e");
        EXPECT_EQ(SendMessageA(h, len, 2, 0), LB_ERR);
        EXPECT_EQ(SendMessageA(h, set, 1, 0), 1);
        EXPECT_EQ(SendMessageA(h, get, 0, 0), 1);
        // A failed choice also clears the earlier one, which is why the next query gives -1 and
        // not 1.
        EXPECT_EQ(SendMessageA(h, set, 5, 0), LB_ERR) << "no such item: nothing chosen";
        EXPECT_EQ(SendMessageA(h, get, 0, 0), -1);
        SendMessageA(h, reset, 0, 0);
        EXPECT_EQ(SendMessageA(h, count, 0, 0), 0);
        // Frees id 1, so that the lookup at the end of the test finds nothing under it.
        DestroyWindow(h);
    }
    HWND check = Make("BUTTON", "Box", BS_CHECKBOX, 2, 0, 0, 80, 15);
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(GetDlgItem(parent, 2), check);
    EXPECT_EQ(GetDlgItem(parent, 1), nullptr) << "destroyed";
}

// A list shows whole rows; choosing one scrolls it into view, and item rectangles follow.
TEST_F(Controls, ListRowsAndScrolling) {
    // The height is two edges of 2 pixels, three whole rows and 7 pixels to spare, which the list
    // must cut off.
    HWND list = Make("LISTBOX", "", WS_VSCROLL, 1, 10, 10, 100, 4 + 3 * win32::kListItemHeight + 7);
    RECT c{};
    GetClientRect(list, &c);
    EXPECT_EQ(c.bottom, 4 + 3 * win32::kListItemHeight) << "the part of a row below the last whole one is cut";
    HWND loose = Make("LISTBOX", "", LBS_NOINTEGRALHEIGHT, 2, 120, 10, 100, 47);
    GetClientRect(loose, &c);
    EXPECT_EQ(c.bottom, 47);
    for (int i = 0; i < 10; ++i)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(i).c_str()));
    RECT r{};
    ASSERT_EQ(SendMessageA(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)), TRUE);
    // Row 1 starts one row below the 2-pixel edge. On the right, the edge and the scroll bar are
    // both taken off the width of 100.
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
              (std::vector<LONG>{2, 2 + win32::kListItemHeight, 100 - 2 - win32::kScrollBarWidth,
                                 2 + 2 * win32::kListItemHeight}));
    // With three rows in view, row 7 comes last when the top row is 7 - 2 = 5.
    SendMessageA(list, LB_SETCURSEL, 7, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 5) << "the chosen row is the last one shown";
    // Ten items less three visible rows leave 7 as the highest top row, so 99 is brought down to
    // that.
    SendMessageA(list, LB_SETTOPINDEX, 99, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 7) << "no further than the last row at the bottom";
    // With row 7 on top, item 8 is the second row shown. Rectangles follow the scrolling, not the
    // item's place in the whole list.
    ASSERT_EQ(SendMessageA(list, LB_GETITEMRECT, 8, reinterpret_cast<LPARAM>(&r)), TRUE);
    EXPECT_EQ(r.top, 2 + win32::kListItemHeight);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMRECT, 10, reinterpret_cast<LPARAM>(&r)), LB_ERR);
}

// Presses go to the control under the pointer; a button counts when pressed and let go on it.
TEST_F(Controls, ClicksReachTheControlUnderThePointerAndItsParentIsTold) {
    Make("BUTTON", "Push", BS_PUSHBUTTON, 7, 10, 10, 60, 20);
    HWND automatic = Make("BUTTON", "Auto", BS_AUTOCHECKBOX, 8, 10, 40, 80, 15);
    HWND plain = Make("BUTTON", "Plain", BS_CHECKBOX, 9, 10, 60, 80, 15);
    HWND notifying = Make("LISTBOX", "", LBS_NOTIFY, 10, 150, 10, 100, 100);
    HWND quiet = Make("LISTBOX", "", 0, 11, 150, 120, 100, 60);
    for (HWND l : {notifying, quiet})
        for (const char* s : {"a", "b", "c"})
            SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    Click(20, 20);                                                  // the push button
    // The point 200,190 lies below the quiet list, so the release lands on no control and the
    // press must not count.
    script.MouseButton(1, true, 20, 20).MouseButton(1, false, 200, 190);  // pressed, let go elsewhere
    Click(15, 45);                                                  // the automatic box
    Click(15, 65);                                                  // the plain box
    // List top 10, edge 2, one whole row to skip row a, then 3 pixels into row b.
    Click(160, 10 + 2 + win32::kListItemHeight + 3);                 // row b of the notifying list
    Click(160, 120 + 2 + 2 * win32::kListItemHeight + 3);            // row c of the quiet list
    Click(120, 150);                                                // on no control
    Run();
    // Missing on purpose are the abandoned press and the quiet list, which lacks LBS_NOTIFY though
    // its selection still changes. Code 0 is a button click and 1 a changed selection.
    EXPECT_EQ(told, (std::vector<std::string>{"command 7 0", "command 8 0", "command 9 0", "command 10 1",
                                              "press 120,150"}));
    EXPECT_EQ(SendMessageA(automatic, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(plain, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "the parent sets a plain box";
    EXPECT_EQ(SendMessageA(notifying, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageA(quiet, LB_GETCURSEL, 0, 0), 2);
}

// An open drop-down list lies over what is below it and takes the next press wherever it lands.
TEST_F(Controls, AnOpenDropDownListTakesTheNextPress) {
    HWND combo = Make("COMBOBOX", "", CBS_DROPDOWNLIST, 3, 10, 10, 120, 100);
    Make("BUTTON", "Under", BS_PUSHBUTTON, 4, 10, 40, 120, 20);
    for (const char* s : {"x", "y", "z"})
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    std::vector<LRESULT> dropped;
    // Queued between the clicks, so it reads the state after one click is handled and before the
    // next begins.
    auto record = [&] { dropped.push_back(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)); };
    const int row = 10 + win32::kComboFieldHeight + 1;  // the top of the open list's first row
    Click(50, 20).Call(record);                          // opens
    Click(250, 150).Call(record);                        // elsewhere: closes, nothing chosen
    Click(50, 45).Call(record);                          // the button below: reached, list closed
    Click(50, 20).Call(record);                          // opens again
    // Two rows down is "z". The list covers the button there, so no second command from id 4 may
    // appear.
    Click(50, row + 2 * win32::kListItemHeight + 3).Call(record);  // "z", over the button
    Run();
    EXPECT_EQ(dropped, (std::vector<LRESULT>{TRUE, FALSE, FALSE, TRUE, FALSE}));
    EXPECT_EQ(told, (std::vector<std::string>{"command 4 0", "command 3 1"}));
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    // The message answers TRUE even when nothing opens, so only the dropped state tells.
    EXPECT_EQ(SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0), TRUE);
    EXPECT_EQ(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE) << "an empty list does not open";
}

TEST_F(Controls, ControlsGoWithTheirParentAndFindWindowSeesTopLevelWindowsOnly) {
    HWND button = Make("BUTTON", "B", BS_PUSHBUTTON, 1, 0, 0, 10, 10);
    EXPECT_EQ(Make("BUTTON", "orphan", 0, 2, 0, 0, 10, 0), nullptr) << "no size";
    EXPECT_EQ(CreateWindowA("BUTTON", "loose", WS_CHILD, 0, 0, 10, 10, nullptr, 0, nullptr, nullptr), nullptr)
        << "a control needs a parent";
    EXPECT_EQ(FindWindowA("Parent", "P"), parent);
    // The button exists, but searches by its class or its caption must both miss it because it is
    // a child.
    EXPECT_EQ(FindWindowA("BUTTON", nullptr), nullptr);
    EXPECT_EQ(FindWindowA(nullptr, "B"), nullptr);
    char caption[8] = {};
    EXPECT_EQ(GetWindowTextA(button, caption, sizeof caption), 1);
    EXPECT_STREQ(caption, "B");
    HFONT font = CreateFontA(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Verdana");
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // The control only uses the font; whoever created it has to delete it.
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_FALSE(DeleteObject(nullptr));
    // Destroying the parent must take the button along. The old handles are then used only to ask
    // about windows that are gone.
    ASSERT_TRUE(DestroyWindow(parent));
    EXPECT_FALSE(IsWindow(button));
    EXPECT_EQ(FindWindowA("Parent", nullptr), nullptr);
    EXPECT_TRUE(win32::WindowPixels(parent).empty());
}

} // namespace
