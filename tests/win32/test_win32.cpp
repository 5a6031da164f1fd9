// The window layer: SDL events in, window messages out; timers, boxes, clock, registry, lock.
#include "win32/sdl_window.h"
#include "win32/win32.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Messages in the order the window procedure received them, which is what the tests assert on. A
// message that a test takes from GetMessageA without dispatching it does not appear here. SetUp
// and Make empty the list. CountTimer also writes to it.
std::vector<MSG> seen;

// Records before the default handling runs, so anything DefWindowProcA sends in turn lands after
// its cause. Only these four fields are filled in; a test must not rely on the others.
LRESULT RecordingProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    MSG m;
    m.hwnd = h;
    m.message = msg;
    m.wParam = w;
    m.lParam = l;
    seen.push_back(m);
    return DefWindowProcA(h, msg, w, l);
}

// The window layer keeps its state for the whole process, so each test resets it on the way in and
// on the way out. Time comes from the fixture's own clock and moves only when a test or its script
// advances it.
class Win32Test : public ::testing::Test {
protected:
    // The reset comes first, so that clock, off-screen mode and window class are set on a fresh
    // layer. Table tests call this again for each row; the clock is a member and keeps its reading
    // across those calls.
    void SetUp() override {
        win32::ResetForTests();
        seen.clear();
        win32::SetClockSource(&clock);
        win32::SetOffscreenWindows(true);
        WNDCLASSA wc;
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "Test Window";
        wc.hIcon = LoadIconA(GetModuleHandleA(nullptr), "QD_ICON");
        ASSERT_NE(RegisterClassA(&wc), 0);
    }
    // Runs while the clock still exists: the layer was handed its address, and the fixture's
    // members are destroyed right after this.
    void TearDown() override { win32::ResetForTests(); }

    // Clears the record after creating the window, so the WM_GETMINMAXINFO and WM_CREATE of
    // creation do not count in a test that expects an exact number of messages.
    HWND Make(DWORD style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU) {
        HWND h = CreateWindowA("Test Window", "Test", style, 100, 100, 640, 480, nullptr, 0, nullptr, nullptr);
        seen.clear();
        return h;
    }

    // Runs the loop over the script until it ends; returns the quit code.
    int RunScript(win32::TScriptedEvents& script) {
        // The layer holds only a pointer to the script, which is a local of the test, so it is
        // taken out again below before the test can end.
        win32::SetScriptedEvents(&script);
        MSG m;
        while (GetMessageA(&m, nullptr, 0, 0) > 0) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        win32::SetScriptedEvents(nullptr);
        // The loop ended on WM_QUIT, whose wParam is the quit code; a script that has run out
        // supplies win32::kScriptEnded there.
        return static_cast<int>(m.wParam);
    }

    // Keeps the order of arrival, not the order of the kinds asked for. The result is a copy, so
    // it stays valid when the record changes later.
    std::vector<MSG> Only(std::initializer_list<UINT> kinds) const {
        std::vector<MSG> out;
        for (const MSG& m : seen)
            for (UINT k : kinds)
                if (m.message == k)
                    out.push_back(m);
        return out;
    }

    // Starts at 0, which is why tests can compare GetTickCount with plain sums of the advances.
    win32::TFakeClock clock;
};

TEST_F(Win32Test, CreationSendsMinMaxInfoThenCreate) {
    std::vector<UINT> kinds;
    seen.clear();
    // Registered as "Test Window": the class name is looked up without regard to case.
    HWND h = CreateWindowA("test window", "T", WS_VISIBLE, 0, 0, 200, 100, nullptr, 0, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    for (const MSG& m : seen)
        kinds.push_back(m.message);
    EXPECT_EQ(kinds, (std::vector<UINT>{WM_GETMINMAXINFO, WM_CREATE}));
    RECT r;
    ASSERT_TRUE(GetClientRect(h, &r));
    // The requested 200 x 100 comes back whole as the client area, with nothing taken off for a
    // frame.
    EXPECT_EQ(r.right, 200);
    EXPECT_EQ(r.bottom, 100);
    EXPECT_EQ(CreateWindowA("No Such Class", "T", 0, 0, 0, 10, 10, nullptr, 0, nullptr, nullptr), nullptr);
}

TEST_F(Win32Test, DestroyedWindowHandleIsHarmless) {
    HWND h = Make();
    ASSERT_TRUE(DestroyWindow(h));
    // DestroyWindow sends the message directly; no message loop has run here.
    EXPECT_EQ(Only({WM_DESTROY}).size(), 1u);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(DestroyWindow(h));
    // From here on the handle is stale. Each call must report failure in its own way (0 or FALSE)
    // and must not reach the window procedure.
    EXPECT_EQ(SendMessageA(h, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(PostMessageA(h, WM_USER, 0, 0));
    EXPECT_EQ(SetTimer(h, 1, 100, nullptr), 0u);
}

// One row of the key table: the SDL key and modifiers that go in, and the message, virtual key
// code and Alt bit that must come out.
struct KeyCase {
    int sdlKey;
    int mods;
    bool repeat;
    UINT message;
    WPARAM vk;
    bool altBit;
};

TEST_F(Win32Test, KeyTable) {
    // The umlaut rows give the same codes as semicolon, backquote and quote, because these virtual
    // keys stand for a key position: 186 is ü on a German keyboard and the semicolon on a US one.
    const KeyCase cases[] = {
        {SDLK_a, 0, false, WM_KEYDOWN, 'A', false},
        {SDLK_7, KMOD_LSHIFT, false, WM_KEYDOWN, '7', false},
        {0xFC, 0, false, WM_KEYDOWN, 186, false},            // ü
        {0xF6, 0, false, WM_KEYDOWN, 192, false},            // ö
        {0xE4, 0, false, WM_KEYDOWN, 222, false},            // ä
        {SDLK_SEMICOLON, 0, false, WM_KEYDOWN, 186, false},
        {SDLK_BACKQUOTE, 0, false, WM_KEYDOWN, 192, false},
        {SDLK_QUOTE, 0, false, WM_KEYDOWN, 222, false},
        {SDLK_KP_5, 0, false, WM_KEYDOWN, 101, false},       // keypad digits do not type
        {SDLK_KP_0, 0, false, WM_KEYDOWN, 96, false},
        {SDLK_RETURN, 0, false, WM_KEYDOWN, VK_RETURN, false},
        {SDLK_BACKSPACE, 0, false, WM_KEYDOWN, VK_BACK, false},
        {SDLK_ESCAPE, 0, false, WM_KEYDOWN, VK_ESCAPE, false},
        {SDLK_SPACE, 0, false, WM_KEYDOWN, VK_SPACE, false},
        {SDLK_LEFT, 0, false, WM_KEYDOWN, VK_LEFT, false},
        {SDLK_F1, 0, false, WM_KEYDOWN, VK_F1, false},
        {SDLK_a, KMOD_LALT, false, WM_SYSKEYDOWN, 'A', true},   // Alt-held keys are system keys
        {SDLK_F10, 0, false, WM_SYSKEYDOWN, VK_F10, false},
        {SDLK_a, KMOD_LALT | KMOD_LCTRL, false, WM_KEYDOWN, 'A', true},  // AltGr combinations type
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.sdlKey);
        win32::ResetForTests();
        // Rows press keys and never release them, so each starts on a fresh layer; otherwise the
        // 'A' of the first row would still be down when a later row presses it again.
        SetUp();
        Make();
        win32::TScriptedEvents script(&clock);
        script.KeyDown(c.sdlKey, c.mods, c.repeat);
        RunScript(script);
        auto keys = Only({WM_KEYDOWN, WM_SYSKEYDOWN});
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(keys[0].message, c.message);
        EXPECT_EQ(keys[0].wParam, c.vk);
        // Bit 29 of lParam says that Alt is held. It is separate from the choice of message: F10
        // is a system key without it, and Ctrl+Alt+A is an ordinary key with it.
        EXPECT_EQ((keys[0].lParam >> 29) & 1, c.altBit ? 1 : 0);
    }
}

TEST_F(Win32Test, KeyRepeatUpAndShiftState) {
    Make();
    win32::TScriptedEvents script(&clock);
    // Each flag starts at the opposite of what is expected, so a callback that never runs fails
    // the test.
    bool shiftDuring = false, ctrlDuring = false, shiftAfter = true;
    // No Ctrl key event is sent: the Ctrl state read in the callback comes from the modifiers of
    // the B press alone. The callbacks sit between the events because GetKeyState changes as the
    // script proceeds.
    script.KeyDown(SDLK_LSHIFT, KMOD_LSHIFT)
        .KeyDown(SDLK_b, KMOD_LSHIFT | KMOD_LCTRL)
        .Call([&] {
            shiftDuring = GetKeyState(VK_SHIFT) < 0;
            ctrlDuring = GetKeyState(VK_CONTROL) < 0;
        })
        .KeyDown(SDLK_b, KMOD_LSHIFT, true)
        .KeyUp(SDLK_b, 0)
        .KeyUp(SDLK_LSHIFT, 0)
        .Call([&] { shiftAfter = GetKeyState(VK_SHIFT) < 0; });
    RunScript(script);
    EXPECT_TRUE(shiftDuring);
    EXPECT_TRUE(ctrlDuring);
    EXPECT_FALSE(shiftAfter);
    auto keys = Only({WM_KEYDOWN, WM_KEYUP});
    // Shift down, B down, B repeated, B up, Shift up.
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[0].wParam, static_cast<WPARAM>(VK_SHIFT));
    EXPECT_EQ((keys[1].lParam >> 30) & 1, 0);  // first press
    EXPECT_EQ((keys[2].lParam >> 30) & 1, 1);  // repeat: was down
    EXPECT_EQ(keys[3].message, WM_KEYUP);
    // Bit 31 marks a release. It is the sign bit of the 32-bit value, hence the unsigned cast
    // before shifting.
    EXPECT_EQ((static_cast<std::uint32_t>(keys[3].lParam) >> 31) & 1, 1u);
}

TEST_F(Win32Test, FocusLossReleasesKeys) {
    Make();
    win32::TScriptedEvents script(&clock);
    bool down = true;
    // The script never releases Ctrl. The release would go to whichever window has the focus by
    // then, so the key would otherwise seem stuck down.
    script.KeyDown(SDLK_LCTRL, KMOD_LCTRL).FocusLost().Call([&] { down = GetKeyState(VK_CONTROL) < 0; });
    RunScript(script);
    EXPECT_FALSE(down);
    auto act = Only({WM_ACTIVATEAPP});
    ASSERT_EQ(act.size(), 1u);
    EXPECT_EQ(act[0].wParam, static_cast<WPARAM>(FALSE));
}

TEST_F(Win32Test, MouseMessagesCarryFlagsAndSignedPositions) {
    Make();
    win32::TScriptedEvents script(&clock);
    script.MouseButton(1, true, 10, 20)
        .MouseButton(2, true, 11, 21)
        .MouseMove(-5, -10)
        .KeyDown(SDLK_LSHIFT, KMOD_LSHIFT)
        .MouseButton(2, false, 12, 22)
        .MouseButton(3, true, 30, 40)
        .MouseButton(3, true, 30, 40, 2)  // a fast second click is still a press
        .MouseButton(1, false, 700, 500);
    RunScript(script);
    // The double-click messages are in the filter so that one sent in place of a plain press would
    // show up as a wrong entry at m[5].
    auto m = Only({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_RBUTTONDOWN, WM_MOUSEMOVE,
                   WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK});
    ASSERT_EQ(m.size(), 7u);
    EXPECT_EQ(m[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(m[0].wParam, MK_LBUTTON);
    EXPECT_EQ(GET_X_LPARAM(m[0].lParam), 10);
    EXPECT_EQ(GET_Y_LPARAM(m[0].lParam), 20);
    EXPECT_EQ(m[1].message, WM_MBUTTONDOWN);
    // The flags describe the state after the event: a button just pressed is included, and one
    // just released is missing, as in m[3] and m[6].
    EXPECT_EQ(m[1].wParam, MK_LBUTTON | MK_MBUTTON);
    EXPECT_EQ(m[2].message, WM_MOUSEMOVE);
    EXPECT_EQ(m[2].wParam, MK_LBUTTON | MK_MBUTTON);
    EXPECT_EQ(GET_X_LPARAM(m[2].lParam), -5);
    EXPECT_EQ(GET_Y_LPARAM(m[2].lParam), -10);
    // y is in the high word and x in the low word, each as 16-bit two's complement: -10 is FFF6
    // and -5 is FFFB. Reading x with LOWORD would give 65531, so positions need the signed macros.
    EXPECT_EQ(static_cast<std::uint32_t>(m[2].lParam), 0xFFF6FFFBu);
    EXPECT_EQ(m[3].message, WM_MBUTTONUP);
    EXPECT_EQ(m[3].wParam, MK_LBUTTON | MK_SHIFT);
    EXPECT_EQ(m[4].message, WM_RBUTTONDOWN);
    EXPECT_EQ(m[5].message, WM_RBUTTONDOWN);
    EXPECT_EQ(m[6].message, WM_LBUTTONUP);
    EXPECT_EQ(m[6].wParam & MK_LBUTTON, 0u);
    EXPECT_EQ(Only({WM_SETCURSOR}).size(), 1u);  // before every mouse move
}

TEST_F(Win32Test, WindowEventTable) {
    struct Case {
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*script)(win32::TScriptedEvents&);
        UINT message;
        WPARAM wParam;
    };
    // Both a close request and SDL's quit arrive as WM_CLOSE, not WM_QUIT, so the window procedure
    // gets to decide whether the program ends.
    const Case cases[] = {
        {[](win32::TScriptedEvents& s) { s.Minimize(); }, WM_SIZE, SIZE_MINIMIZED},
        {[](win32::TScriptedEvents& s) { s.Restore(); }, WM_SIZE, SIZE_RESTORED},
        {[](win32::TScriptedEvents& s) { s.Hide(); }, WM_SIZE, SIZE_MAXHIDE},
        {[](win32::TScriptedEvents& s) { s.Show(); }, WM_SIZE, SIZE_RESTORED},
        {[](win32::TScriptedEvents& s) { s.FocusGained(); }, WM_ACTIVATEAPP, TRUE},
        {[](win32::TScriptedEvents& s) { s.FocusLost(); }, WM_ACTIVATEAPP, FALSE},
        {[](win32::TScriptedEvents& s) { s.CloseRequest(); }, WM_CLOSE, 0},
        {[](win32::TScriptedEvents& s) { s.Quit(); }, WM_CLOSE, 0},
        {[](win32::TScriptedEvents& s) { s.Expose(); }, WM_PAINT, 0},
        {[](win32::TScriptedEvents& s) { s.Moved(5, 6); }, WM_EXITSIZEMOVE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        win32::ResetForTests();
        SetUp();
        Make();
        win32::TScriptedEvents script(&clock);
        c.script(script);
        RunScript(script);
        // Counts only the row's own message; an event may bring others along, as a size change
        // does.
        auto m = Only({c.message});
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].wParam, c.wParam);
    }
}

TEST_F(Win32Test, SizeChangeIsReadBack) {
    HWND h = Make();
    win32::TScriptedEvents script(&clock);
    script.SizeChanged(800, 600);
    RunScript(script);
    auto m = Only({WM_SIZE, WM_EXITSIZEMOVE});
    // One SDL event gives two messages: WM_SIZE with width and height packed in lParam, then
    // WM_EXITSIZEMOVE.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(LOWORD(m[0].lParam), 800);
    EXPECT_EQ(HIWORD(m[0].lParam), 600);
    RECT r;
    GetClientRect(h, &r);
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.bottom, 600);
}

TEST_F(Win32Test, QuitComesAfterPostedMessages) {
    HWND h = Make();
    // Posted before WM_USER yet delivered after it: quitting waits until the posted messages have
    // been fetched.
    PostQuitMessage(3);
    PostMessageA(h, WM_USER, 7, 0);
    MSG m;
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_USER);
    EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(Win32Test, TimersFollowTheClockAndArriveWhileWaiting) {
    HWND h = Make();
    std::vector<DWORD> at;
    ASSERT_EQ(SetTimer(h, 1, 200, nullptr), 1u);
    win32::TScriptedEvents script(&clock);
    // The loop waits (GetMessage) the whole time: no input arrives, only time passes.
    script.Advance(199).Advance(1).Advance(200).Advance(1000).Call([&] { KillTimer(h, 1); }).Advance(400);
    win32::SetScriptedEvents(&script);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0)
        if (m.message == WM_TIMER) {
            EXPECT_EQ(m.wParam, 1u);
            at.push_back(GetTickCount());
        }
    EXPECT_EQ(m.wParam, static_cast<WPARAM>(win32::kScriptEnded));
    // 200, 400; after a long gap only one message, and none once killed.
    EXPECT_EQ(at, (std::vector<DWORD>{200, 400, 1400}));
}

// Leaves the window null, so that an entry made here can be told from one RecordingProc made for
// the same timer.
void CountTimer(HWND, UINT, std::uintptr_t id, DWORD) { seen.push_back(MSG{nullptr, WM_TIMER, id, 0, 0, {}}); }

TEST_F(Win32Test, TimerProcedureRunsOnDispatch) {
    HWND h = Make();
    SetTimer(h, 9, 50, CountTimer);
    win32::TScriptedEvents script(&clock);
    script.Advance(50).Advance(50);
    RunScript(script);
    auto t = Only({WM_TIMER});
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].hwnd, nullptr);  // from the procedure, not the window procedure
    EXPECT_EQ(t[0].wParam, 9u);
}

TEST_F(Win32Test, RealTimerWakesAWaitingLoop) {
    // Back to real time, and before SetTimer, so that the timer's due time is reckoned on the
    // clock that will run it.
    win32::SetClockSource(nullptr);
    HWND h = Make();
    // Taken before the timer is set: a pause between the two would shorten the measured wait.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_NE(SetTimer(h, 1, 20, nullptr), 0u);
    MSG m;
    int timers = 0;
    while (timers < 3 && GetMessageA(&m, nullptr, 0, 0) > 0)
        if (m.message == WM_TIMER)
            ++timers;
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(timers, 3);
    // Three periods of 20 ms are 60 ms; the bound leaves 5 ms for rounding.
    EXPECT_GE(ms, 55);
    // How soon a sleeping thread runs again depends on the machine's load; the bound is for a
    // timer that does not wake the loop at all.
    EXPECT_LT(ms, 20000);
}

TEST_F(Win32Test, MessageBoxSinkGetsWindows1252Bytes) {
    std::string text, caption;
    UINT type = 0;
    win32::SetMessageBoxSink([&](const std::string& t, const std::string& c, UINT ty) {
        text = t;
        caption = c;
        type = ty;
        return IDOK;
    });
    EXPECT_EQ(MessageBoxA(nullptr, "You can\xB4t run multiple instances!", "Warn", MB_OK | MB_ICONWARNING), IDOK);
    // The sink gets the caller's bytes unconverted: B4 is still a single byte, not UTF-8.
    EXPECT_EQ(text, "You can\xB4t run multiple instances!");
    EXPECT_EQ(caption, "Warn");
    EXPECT_EQ(type, MB_OK | MB_ICONWARNING);
}

TEST_F(Win32Test, HeadlessMessageBoxWritesUtf8ToStderrAndReturns) {
    ASSERT_TRUE(win32::Headless());
    ::testing::internal::CaptureStderr();
    // The literal is split after \xDF because a hex escape takes in every hex digit that follows,
    // and the "e" of "er" is one.
    EXPECT_EQ(MessageBoxA(nullptr, "gr\xF6\xDF" "er\r\nzweite Zeile", "Fataler Fehler", MB_OK), IDOK);
    // With nobody to answer, a yes/no question counts as answered with yes instead of blocking.
    EXPECT_EQ(MessageBoxA(nullptr, "q", "c", MB_YESNO), IDYES);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // F6 becomes C3 B6, DF becomes C3 9F, and the carriage return is dropped.
    EXPECT_NE(err.find("[Fataler Fehler] gr\xC3\xB6\xC3\x9F" "er\nzweite Zeile"), std::string::npos);
}

TEST_F(Win32Test, BeepGoesToTheSink) {
    std::vector<UINT> beeps;
    win32::SetBeepSink([&](UINT t) { beeps.push_back(t); });
    MessageBeep(0);
    EXPECT_EQ(beeps, std::vector<UINT>{0});
}

TEST_F(Win32Test, ClockReadings) {
    LONGLONG f = 0, c = 0;
    clock.AdvanceMs(1500);
    EXPECT_TRUE(QueryPerformanceFrequency(&f));
    // One count is a nanosecond, so 1500 ms read as 1,500,000,000 counts.
    EXPECT_EQ(f, 1000000000);
    EXPECT_TRUE(QueryPerformanceCounter(&c));
    EXPECT_EQ(c, 1500000000);
    EXPECT_EQ(GetTickCount(), 1500u);
    clock.SetFrequency(0);  // no high-resolution counter
    EXPECT_FALSE(QueryPerformanceFrequency(&f));
    // The failed call also sets the output to 0, overwriting the earlier frequency. The
    // millisecond tick count does not depend on the counter and goes on.
    EXPECT_EQ(f, 0);
    EXPECT_FALSE(QueryPerformanceCounter(&c));
    EXPECT_EQ(GetTickCount(), 1500u);
}

TEST_F(Win32Test, DirectXVersionFollowsTheGraphicsProbe) {
    HKEY key = nullptr;
    // The path is accepted with a leading backslash, and without one in the next test.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "\\Software\\Microsoft\\DirectX", 0, KEY_READ, &key), ERROR_SUCCESS);
    win32::SetGraphicsProbe([] { return true; });
    DWORD type = 0, size = 0;
    // With no buffer the call reports just type and size. The value name is matched without regard
    // to case.
    ASSERT_EQ(RegQueryValueExA(key, "version", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // Twelve characters and the terminating zero.
    EXPECT_EQ(size, 13u);
    BYTE small[4];
    DWORD smallSize = sizeof small;
    EXPECT_EQ(RegQueryValueExA(key, "Version", nullptr, nullptr, small, &smallSize), ERROR_MORE_DATA);
    char buf[32] = {};
    size = sizeof buf;
    ASSERT_EQ(RegQueryValueExA(key, "Version", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
    EXPECT_STREQ(buf, "4.09.00.0904");
    EXPECT_EQ(RegQueryValueExA(key, "Other", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    win32::SetGraphicsProbe([] { return false; });
    // The probe is asked at each query, not when the key is opened: the same open key loses its
    // value once the probe says no.
    EXPECT_EQ(RegQueryValueExA(key, "Version", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    HKEY other = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Other", 0, KEY_READ, &other), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(other, nullptr);
}

TEST_F(Win32Test, RealGraphicsProbeFindsAUsableContext) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    ASSERT_TRUE(win32::EnsureVideo()) << win32::DisplayProblem();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX", 0, KEY_READ, &key), ERROR_SUCCESS);
    char buf[32] = {};
    DWORD size = sizeof buf;
    EXPECT_EQ(RegQueryValueExA(key, "Version", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
    EXPECT_STREQ(buf, "4.09.00.0904");
}

TEST_F(Win32Test, SingleInstanceLock) {
    char dir[] = "/tmp/cairnfall-lock-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/cairnfall.lock";
    // Another process holding the lock is an open file description of its own.
    const int other = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(other, 0);
    // flock ties a lock to the open file description, so two opens conflict even within one
    // process. That lets the test play the other instance without starting one.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_TRUE(win32::AnotherInstanceRunning(path));
    ::close(other);
    EXPECT_FALSE(win32::AnotherInstanceRunning(path));  // takes it now
    EXPECT_FALSE(win32::AnotherInstanceRunning(path));  // and keeps it
    const int third = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(third, 0);
    // The question itself took the lock: a fresh open of the same file is refused until
    // ReleaseInstanceLock.
    EXPECT_NE(::flock(third, LOCK_EX | LOCK_NB), 0);
    ::close(third);
    win32::ReleaseInstanceLock();
    ::unlink(path.c_str());
    ::rmdir(dir);
}

TEST_F(Win32Test, LockPathPrefersTheRuntimeFolder) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied, because setenv may invalidate the pointer getenv returned.
    const std::string keep = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1234", 1);
    EXPECT_EQ(win32::InstanceLockPath(), "/run/user/1234/cairnfall.lock");
    ::setenv("XDG_RUNTIME_DIR", "relative/dir", 1);  // not a usable folder
    // rfind at position 0 tests for a prefix: the fallback path must be absolute.
    EXPECT_EQ(win32::InstanceLockPath().rfind("/", 0), 0u);
    EXPECT_NE(win32::InstanceLockPath().find("cairnfall-"), std::string::npos);
    if (saved)
        ::setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(Win32Test, ShowCursorCounts) {
    // Returns the new count, which starts at 0; under the Win32 rule the cursor shows while it is
    // 0 or more, so two hides need two shows.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
}

TEST_F(Win32Test, FullScreenKeepsTheModeSizeAndMapsBack) {
    HWND h = Make();
    SetWindowLongA(h, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE | WS_SYSMENU));
    // The style switches to full screen, and the size given here is the mode the program draws in,
    // which the client area reports whatever the desktop measures.
    SetWindowPos(h, HWND_NOTOPMOST, 0, 0, 1024, 768, SWP_SHOWWINDOW);
    RECT r;
    GetClientRect(h, &r);
    EXPECT_EQ(r.right, 1024);
    EXPECT_EQ(r.bottom, 768);
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 1024);
    SetWindowLongA(h, GWL_STYLE, static_cast<LONG>(WS_VISIBLE | WS_CAPTION | WS_SYSMENU));
    SetWindowPos(h, HWND_NOTOPMOST, 100, 50, 640, 480, SWP_SHOWWINDOW);
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 50);
    // Right and bottom are one past the edge: 100 + 640 and 50 + 480. The caption adds nothing to
    // the window's rectangle.
    EXPECT_EQ(r.right, 740);
    EXPECT_EQ(r.bottom, 530);
}

TEST_F(Win32Test, HooksSeeEveryEventFirst) {
    Make();
    std::vector<Uint32> types;
    // Captures nothing, so it converts to a plain function pointer; the list travels through the
    // user pointer instead.
    auto hook = [](const SDL_Event& e, void* user) { static_cast<std::vector<Uint32>*>(user)->push_back(e.type); };
    win32::AddSdlEventHook(hook, &types);
    win32::TScriptedEvents script(&clock);
    script.KeyDown(SDLK_x).MouseMove(1, 1);
    RunScript(script);
    // Hooks see raw SDL events, so the mouse move counts once although it yields both WM_SETCURSOR
    // and WM_MOUSEMOVE.
    EXPECT_EQ(types, (std::vector<Uint32>{SDL_KEYDOWN, SDL_MOUSEMOTION}));
    // Hook and user pointer together name the registration. It has to go before the list it points
    // to leaves scope.
    win32::RemoveSdlEventHook(hook, &types);
}

} // namespace
