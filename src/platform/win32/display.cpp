// The display: starting SDL's video, the GL attributes of the windows, the desktop size (or the
// off-screen stand-in for tests), and the pointer: its position, visibility and shape.
#include "win32/window_layer.h"

#include <cstdlib>

namespace win32 {

TVideoChoice ChooseVideoDrivers(const char* asked, const char* display, const char* wayland) {
    TVideoChoice c;
    if (asked && *asked) {
        c.drivers = asked;
        return c;
    }
    if (!(display && *display) && !(wayland && *wayland)) {
        c.problem = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
        return c;
    }
    c.drivers = "x11,wayland";
    return c;
}

bool EnsureVideo() {
    TLayer& l = L();
    if (l.videoTried)
        return l.videoOk;
    l.videoTried = true;
    EnsureEvents();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const TVideoChoice choice = ChooseVideoDrivers(asked, std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
    if (!choice.problem.empty()) {
        l.videoProblem = choice.problem;
        return false;
    }
    // Left to itself SDL falls back to its off-screen driver when no desktop answers, and the
    // game would run where no one sees it, for ever. Only the desktop drivers are tried unless
    // SDL_VIDEODRIVER names one.
    if (!(asked && *asked))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, choice.drivers.c_str());
    // A busy X server can refuse a connection for a moment ("Resource temporarily unavailable"
    // when its queue of new clients is full); a display that is there answers within a few tries.
    const char* display = std::getenv("DISPLAY");
    std::string why;
    const int attempts = asked && *asked ? 1 : 8;  // what was asked for is tried once
    for (int attempt = 0; attempt < attempts && !l.videoOk; ++attempt) {
        if (attempt > 0)
            SDL_Delay(Uint32(25) << (attempt - 1));  // 25 ms, doubling: about 3 s in all
        l.videoOk = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!l.videoOk)
            why = SDL_GetError();
    }
    if (l.videoOk) {
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    } else if (asked && *asked) {
        l.videoProblem = "the video driver " + std::string(asked) + " cannot start: " + why;
    } else {
        l.videoProblem = "the display " + std::string(display && *display ? display : "(Wayland)") +
                         " cannot be opened: " + why;
    }
    return l.videoOk;
}

std::string DisplayProblem() { return L().videoProblem; }

bool StartVideo() { return EnsureVideo(); }

bool StartDisplay() { return L().offscreen || EnsureVideo(); }

void ApplyGLWindowAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The back buffer, its depth and stencil and its samples are the graphics layer's own
    // framebuffer object: the window needs none of them.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
}

void SetOffscreenWindows(bool offscreen) { L().offscreen = offscreen; }

void SetOffscreenDesktop(int width, int height) {
    L().desktopW = width;
    L().desktopH = height;
}

} // namespace win32

using namespace win32;

// ---- Cursor and desktop --------------------------------------------------------------------
int ShowCursor(BOOL show) {
    TLayer& l = L();
    l.cursorCount += show ? 1 : -1;
    l.cursorHidden = l.cursorCount < 0;
    if (l.videoOk)
        SDL_ShowCursor(l.cursorHidden ? SDL_DISABLE : SDL_ENABLE);
    return l.cursorCount;
}

HCURSOR SetCursor(HCURSOR cursor) {
    static HCURSOR current = nullptr;
    HCURSOR old = current;
    current = cursor;
    TLayer& l = L();
    if (l.videoOk)
        SDL_ShowCursor(!cursor || l.cursorCount < 0 ? SDL_DISABLE : SDL_ENABLE);
    return old;
}

BOOL GetCursorPos(POINT* pt) {
    if (!pt)
        return FALSE;
    TLayer& l = L();
    if (!l.script && !l.offscreen && l.videoOk) {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        l.cursor = POINT{x, y};
    }
    *pt = l.cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    TLayer& l = L();
    l.cursor = POINT{x, y};
    if (!l.script && !l.offscreen && l.videoOk)
        SDL_WarpMouseGlobal(x, y);
    return TRUE;
}

int GetSystemMetrics(int index) {
    TLayer& l = L();
    int w = l.desktopW, h = l.desktopH;
    if (!l.offscreen && win32::EnsureVideo()) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            w = mode.w;
            h = mode.h;
        }
    }
    switch (index) {
    case SM_CXSCREEN: return w;
    case SM_CYSCREEN: return h;
    default: return 0;
    }
}
