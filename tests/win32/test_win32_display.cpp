// The window layer on a real X display: an OpenGL window, full screen and back, the pointer
// mapped from the stretched screen into the mode.
#include "win32/gl_context.h"
#include "win32/sdl_window.h"
#include "win32/win32.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

std::vector<MSG> seen;

LRESULT RecordingProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    MSG m;
    m.hwnd = h;
    m.message = msg;
    m.wParam = w;
    m.lParam = l;
    seen.push_back(m);
    return DefWindowProcA(h, msg, w, l);
}

// Dispatches the window messages that arrive (all, or only `only`) until `done` holds. The X
// server takes its time on a loaded machine; 20 s is the bound for one that never gets there.
void PumpUntil(const std::function<bool()>& done, UINT only = 0) {
    const Uint32 start = SDL_GetTicks();
    while (!done() && SDL_GetTicks() - start < 20000) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            if (only == 0 || m.message == only)
                DispatchMessageA(&m);
        SDL_Delay(5);
    }
}

// A real window on the display (run under Xvfb).
TEST(Win32Display, RealWindowIsOpenGLAndSwitchesToFullScreenAndBack) {
    win32::ResetForTests();
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    ASSERT_TRUE(win32::EnsureVideo()) << win32::DisplayProblem();
    WNDCLASSA wc;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "Real";
    wc.hIcon = LoadIconA(nullptr, "QD_ICON");
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND h = CreateWindowA("Real", "Caf\xE9 ", WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 100, 100, 320, 240, nullptr, 0,
                           nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->sdl, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(h->sdl) & SDL_WINDOW_OPENGL);
    EXPECT_STREQ(SDL_GetWindowTitle(h->sdl), "Caf\xC3\xA9 ");
    RECT r;
    GetClientRect(h, &r);
    EXPECT_EQ(r.right, 320);

    SetWindowLongA(h, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE | WS_SYSMENU));
    EXPECT_TRUE(SDL_GetWindowFlags(h->sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    SetWindowPos(h, HWND_NOTOPMOST, 0, 0, 640, 480, SWP_SHOWWINDOW);
    GetClientRect(h, &r);
    EXPECT_EQ(r.right, 640);
    EXPECT_EQ(r.bottom, 480);
    // The 640 x 480 picture is stretched over the desktop; the pointer is mapped back into it.
    int pw = 0, ph = 0;
    PumpUntil([&] {
        SDL_GetWindowSize(h->sdl, &pw, &ph);
        return pw == GetSystemMetrics(SM_CXSCREEN);
    });
    ASSERT_EQ(pw, 1280);
    ASSERT_EQ(ph, 1024);
    SDL_Event motion;
    std::memset(&motion, 0, sizeof motion);
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SDL_GetWindowID(h->sdl);
    motion.motion.x = 640;
    motion.motion.y = 768;
    SDL_PushEvent(&motion);
    seen.clear();
    // The pushed motion, and any the X server makes for the pointer where the window now lies
    // (those come when the server gets to them): each mapped into the 640 x 480 mode.
    const auto pushedSeen = [&] {
        return std::any_of(seen.begin(), seen.end(), [](const MSG& m) {
            return GET_X_LPARAM(m.lParam) == 320 && GET_Y_LPARAM(m.lParam) == 360;
        });
    };
    PumpUntil(pushedSeen, WM_MOUSEMOVE);
    EXPECT_TRUE(pushedSeen()) << "the motion to 640, 768 of the stretched screen arrives as 320, 360";
    for (const MSG& m : seen) {
        EXPECT_EQ(m.message, static_cast<UINT>(WM_MOUSEMOVE));
        EXPECT_LT(GET_X_LPARAM(m.lParam), 640);
        EXPECT_LT(GET_Y_LPARAM(m.lParam), 480);
    }

    SetWindowLongA(h, GWL_STYLE, static_cast<LONG>(WS_VISIBLE | WS_CAPTION | WS_SYSMENU));
    EXPECT_FALSE(SDL_GetWindowFlags(h->sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    SetWindowPos(h, HWND_NOTOPMOST, 100, 100, 320, 240, SWP_SHOWWINDOW);
    // Once the X server has caught up, the window is the captioned size again.
    PumpUntil([&] {
        GetClientRect(h, &r);
        int w = 0, wh = 0;
        SDL_GetWindowSize(h->sdl, &w, &wh);
        return r.right == 320 && r.bottom == 240 && w == 320 && wh == 240;
    });
    GetClientRect(h, &r);
    EXPECT_EQ(r.right, 320);
    EXPECT_EQ(r.bottom, 240);
    EXPECT_TRUE(DestroyWindow(h));
    win32::ResetForTests();
}

// The graphics layer's GL context: made, current, measured on a real window; nothing to be had
// on an off-screen one.
TEST(Win32Display, GLContextOnARealWindowAndNoneOffScreen) {
    win32::ResetForTests();
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    ASSERT_TRUE(win32::EnsureVideo()) << win32::DisplayProblem();
    WNDCLASSA wc;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "GL";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND h = CreateWindowA("GL", "GL", WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 100, 100, 320, 240, nullptr, 0, nullptr,
                           nullptr);
    ASSERT_NE(h, nullptr);
    int w = 0, hgt = 0, bytes = 0;
    ASSERT_TRUE(win32::GLDesktopMode(w, hgt, bytes));
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(hgt, 1024);
    EXPECT_EQ(bytes, 4) << "a 24-bit X screen is four bytes a pixel";
    ASSERT_TRUE(win32::HasGLSurface(h));
    win32::TGLContext ctx = win32::CreateGLContext(h);
    ASSERT_NE(ctx, nullptr);
    ASSERT_TRUE(win32::MakeGLContextCurrent(h, ctx));
    EXPECT_EQ(win32::CurrentGLContext(), ctx);
    EXPECT_TRUE(win32::GLExtensionSupported("GL_ARB_framebuffer_object"));
    EXPECT_FALSE(win32::GLExtensionSupported("GL_NO_such_extension"));
    win32::GLDrawableSize(h, w, hgt);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(hgt, 240);
    win32::SwapGLWindow(h);
    EXPECT_TRUE(win32::MakeGLContextCurrent(h, nullptr));
    EXPECT_EQ(win32::CurrentGLContext(), nullptr);
    win32::DeleteGLContext(ctx);
    EXPECT_TRUE(DestroyWindow(h));

    win32::ResetForTests();
    win32::SetOffscreenWindows(true);
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND off = CreateWindowA("GL", "GL", WS_VISIBLE | WS_CAPTION, 0, 0, 320, 240, nullptr, 0, nullptr, nullptr);
    ASSERT_NE(off, nullptr);
    for (HWND none : {off, static_cast<HWND>(nullptr)}) {
        EXPECT_FALSE(win32::HasGLSurface(none));
        EXPECT_EQ(win32::CreateGLContext(none), nullptr);
        EXPECT_FALSE(win32::MakeGLContextCurrent(none, nullptr));
        w = hgt = -1;
        win32::GLDrawableSize(none, w, hgt);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(hgt, 0);
        win32::SwapGLWindow(none);  // nothing to show, and no crash
    }
    win32::ResetForTests();
}

} // namespace
