// The display: starting SDL's video, the GL attributes of the windows, the desktop size (or the
// off-screen stand-in for tests), and the pointer: its position, visibility and shape.
#include "win32/window_layer.h"

namespace win32 {

bool EnsureVideo() {
    TLayer& l = L();
    if (!l.videoTried) {
        l.videoTried = true;
        EnsureEvents();
        l.videoOk = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (l.videoOk)
            SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    }
    return l.videoOk;
}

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
