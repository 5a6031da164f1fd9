// The cursor and the input engine on a real window (run under Xvfb).
#include "qd_engine.h"
#include "u_Cursor.h"
#include "u_input.h"

#include "win32/sdl_window.h"
#include "win32/win32.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

LRESULT PlainProc(HWND h, UINT msg, WPARAM w, LPARAM l) { return DefWindowProcA(h, msg, w, l); }

void Drain() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// Dispatches what arrives until `done` holds, then once more: the X server sends the events it
// made before it answers a query, so once a query shows the new state its events are in. A
// loaded machine may take a while; 20 s is the bound for a server that never gets there.
bool PumpUntil(const std::function<bool()>& done) {
    const Uint32 start = SDL_GetTicks();
    for (;;) {
        Drain();
        if (done()) {
            Drain();
            return true;
        }
        if (SDL_GetTicks() - start > 20000) return false;
        SDL_Delay(5);
    }
}

// Where the pointer is, in screen pixels (a query the server answers after every earlier request).
bool PointerAt(int x, int y) {
    POINT p{};
    return GetCursorPos(&p) && p.x == x && p.y == y;
}

} // namespace

TEST(CursorOnDisplay, PointerLeavingTheWindowIsWarpedBackWithoutMovingTheStone) {
    win32::ResetForTests();
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    ASSERT_TRUE(win32::EnsureVideo()) << win32::DisplayProblem();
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
    ASSERT_TRUE(PumpUntil([&] { return SDL_GetKeyboardFocus() == h->sdl; }));

    TQDInputEngine input(h);
    ASSERT_TRUE(input.Ready);
    TCursor cursor;

    POINT origin{0, 0};
    ASSERT_TRUE(ClientToScreen(h, &origin));
    // In the window, then a push by hand to beyond its right edge with a button held (the
    // window keeps the mouse then, so SDL goes on reporting motion outside it).
    SDL_WarpMouseInWindow(h->sdl, 300, 120);
    ASSERT_TRUE(PumpUntil([&] { return PointerAt(origin.x + 300, origin.y + 120); }));
    ASSERT_EQ(SDL_CaptureMouse(SDL_TRUE), 0);
    Drain();
    input.Update();
    ASSERT_TRUE(SetCursorPos(origin.x + 330, origin.y + 120));
    ASSERT_TRUE(PumpUntil([&] { return PointerAt(origin.x + 330, origin.y + 120); }));
    input.Update();

    cursor.ConfineToWindow();
    EXPECT_TRUE(PumpUntil([&] { return PointerAt(origin.x + 160, origin.y + 120); }))
        << "the pointer goes back to the middle of the window";
    POINT p{};
    ASSERT_EQ(input.Update(), DI_OK);
    EXPECT_EQ(input.MouseDX(), 0.0f) << "the jump back to the middle is not movement";
    EXPECT_EQ(input.MouseDY(), 0.0f);
    SDL_CaptureMouse(SDL_FALSE);

    // Inside the window the pointer is left where it is.
    ASSERT_TRUE(SetCursorPos(origin.x + 319, origin.y + 239));
    ASSERT_TRUE(PumpUntil([&] { return PointerAt(origin.x + 319, origin.y + 239); }));
    cursor.ConfineToWindow();
    Drain();
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, origin.x + 319);
    EXPECT_EQ(p.y, origin.y + 239);

    // In full screen the pointer is never moved.
    scene.Fullscreen = true;
    ASSERT_TRUE(SetCursorPos(origin.x + 400, origin.y + 120));
    ASSERT_TRUE(PumpUntil([&] { return PointerAt(origin.x + 400, origin.y + 120); }));
    cursor.ConfineToWindow();
    Drain();
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, origin.x + 400);

    input.Shutdown();
    CursorServices = TCursorServices{};
    Engine = nullptr;
}
