// The cursor and the input engine on a real window (run under Xvfb).
#include "qd_engine.h"
#include "u_Cursor.h"
#include "u_input.h"

#include "win32/sdl_window.h"
#include "win32/win32.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

LRESULT PlainProc(HWND h, UINT msg, WPARAM w, LPARAM l) { return DefWindowProcA(h, msg, w, l); }

// Lets the X server and the event pump catch up.
void Pump(int rounds = 30) {
    for (int i = 0; i < rounds; ++i) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        SDL_Delay(10);
    }
}

} // namespace

TEST(CursorOnDisplay, PointerLeavingTheWindowIsWarpedBackWithoutMovingTheStone) {
    win32::ResetForTests();
    if (!std::getenv("DISPLAY") || !win32::EnsureVideo()) GTEST_SKIP() << "no display";
    WNDCLASSA wc;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "Cursor";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND h = CreateWindowA("Cursor", "Cursor", WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 100, 80, 320, 240, nullptr, 0,
                           nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    // The engine as it stands after creating its window: the cursor reads it. The pointer calls
    // are the window layer's, as the program binds them.
    TQDEngine scene;
    Engine = &scene;
    CursorServices.GetCursorPos = ::GetCursorPos;
    CursorServices.ClientToScreen = ::ClientToScreen;
    CursorServices.SetCursorPos = ::SetCursorPos;
    scene.Window = h;
    scene.Width = 320;
    scene.Height = 240;
    ASSERT_TRUE(GetClientRect(h, &scene.ClientRect));
    SDL_RaiseWindow(h->sdl);
    Pump();
    ASSERT_EQ(SDL_GetKeyboardFocus(), h->sdl);

    TQDInputEngine input(h);
    ASSERT_TRUE(input.Ready);
    TCursor cursor;

    POINT origin{0, 0};
    ASSERT_TRUE(ClientToScreen(h, &origin));
    // In the window, then a push by hand to beyond its right edge with a button held (the
    // window keeps the mouse then, so SDL goes on reporting motion outside it).
    SDL_WarpMouseInWindow(h->sdl, 300, 120);
    Pump();
    ASSERT_EQ(SDL_CaptureMouse(SDL_TRUE), 0);
    Pump();
    input.Update();
    ASSERT_TRUE(SetCursorPos(origin.x + 330, origin.y + 120));
    Pump();
    input.Update();

    cursor.ConfineToWindow();
    Pump();
    POINT p{};
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, origin.x + 160);
    EXPECT_EQ(p.y, origin.y + 120);
    ASSERT_EQ(input.Update(), DI_OK);
    EXPECT_EQ(input.MouseDX(), 0.0f) << "the jump back to the middle is not movement";
    EXPECT_EQ(input.MouseDY(), 0.0f);
    SDL_CaptureMouse(SDL_FALSE);

    // Inside the window the pointer is left where it is.
    ASSERT_TRUE(SetCursorPos(origin.x + 319, origin.y + 239));
    Pump();
    cursor.ConfineToWindow();
    Pump();
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, origin.x + 319);
    EXPECT_EQ(p.y, origin.y + 239);

    // In full screen the pointer is never moved.
    scene.Fullscreen = true;
    ASSERT_TRUE(SetCursorPos(origin.x + 400, origin.y + 120));
    Pump();
    cursor.ConfineToWindow();
    Pump();
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, origin.x + 400);

    input.Shutdown();
    CursorServices = TCursorServices{};
    Engine = nullptr;
}
