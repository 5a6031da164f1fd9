// The window object behind an HWND: classes, creation and destruction, style (full screen),
// position and size, visibility, caption, client and screen coordinates, and the program's
// icon and cursor resources.
#include "win32/window_layer.h"

#include "win32/controls.h"

#include "vcl/Cp1252.h"

#include <algorithm>
#include <cstring>

// Each window is a heap object in the shared layer's list, and its address is the HWND given to
// the program. RegisterClassA must come before CreateWindowA for anything but a built-in control;
// creation stores the object, makes an SDL window unless the layer is offscreen, and then sends
// the first messages. Destruction clears the object's alive mark but leaves it in the list, so the
// handle check that guards the calls can still recognise an old handle. In a window, size and
// position are read back from SDL; in full screen the stored client size is the mode, and points
// are scaled to it.
struct TWin32Cursor {
    int kind = 0;
};
struct TWin32Module {
    int unused = 0;
};

namespace win32 {

// Built on the first call, so the order in which files initialise their statics does not matter.
TLayer& L() {
    static TLayer layer;
    return layer;
}

// Null becomes an empty name, which matches no registered class because RegisterClassA refuses
// empty ones.
std::string Upper(const char* s) { return vcl::UpperCaseAscii(s ? s : ""); }

// Compares addresses and never reads through h, so a stale handle can be passed in. This holds
// until ResetWindows frees the objects.
bool Live(HWND h) {
    if (!h)
        return false;
    for (auto& w : L().windows)
        if (w.get() == h)
            return w->alive;
    return false;
}

// The oldest living window without a parent; controls have one and are passed over.
HWND MainWindow() {
    for (auto& w : L().windows)
        if (w->alive && !w->parent)
            return w.get();
    return nullptr;
}

// Window pixels to the client pixels the program sees (full screen stretches the mode).
void MapToClient(HWND h, int& x, int& y) {
    if (h->fullscreen && h->sdl) {
        int pw = 0, ph = 0;
        SDL_GetWindowSize(h->sdl, &pw, &ph);
        if (pw > 0 && ph > 0 && h->clientW > 0 && h->clientH > 0) {
            // With a 1280 pixel wide screen and a 640 pixel wide mode, x = 900 gives 900 * 640 /
            // 1280 = 450. The product is formed in 64 bits so that it cannot overflow an int.
            x = static_cast<int>(static_cast<long long>(x) * h->clientW / pw);
            y = static_cast<int>(static_cast<long long>(y) * h->clientH / ph);
        }
    }
}

std::string ToUtf8(const char* cp1252) { return vcl::Cp1252ToUtf8(cp1252 ? cp1252 : ""); }

// Windows go first, while their procedures, timers and queue still exist for WM_DESTROY.
// DestroyWindow does not erase from the list, so the loop can walk it. The video and event
// start-up flags are left as they are.
void ResetWindows() {
    TLayer& l = L();
    for (auto& w : l.windows)
        if (w->alive)
            DestroyWindow(w.get());
    // DestroyWindow has already removed the timers of the windows; this stops the SDL timers of
    // the rest before their ids are lost.
    for (TTimer& t : l.timers)
        if (t.sdlTimer)
            SDL_RemoveTimer(t.sdlTimer);
    l.timers.clear();
    // Frees the objects, so every HWND handed out before this point dangles.
    l.windows.clear();
    l.classes.clear();
    l.queue.clear();
    l.quitPosted = false;
    l.quitCode = 0;
    l.scriptEndPosted = false;
    l.scriptExhausted = false;
    l.script = nullptr;
    l.offscreen = false;
    l.desktopW = 1280;
    l.desktopH = 1024;
    std::memset(l.keys, 0, sizeof l.keys);
    l.buttons = 0;
    l.cursor = POINT{};
    l.cursorCount = 0;
    l.cursorHidden = false;
    l.hooks.clear();
    ResetControls();
}

} // namespace win32

namespace {
// The icon lives until the program ends, because window classes keep only a pointer to it.
TWin32Icon* TheIcon() {
    static TWin32Icon icon{win32::IconPixels()};
    return &icon;
}
} // namespace

using namespace win32;

// ---- Resources -----------------------------------------------------------------------------
HINSTANCE GetModuleHandleA(const char*) {
    static TWin32Module module;
    return &module;
}

HICON LoadIconA(HINSTANCE, const char* name) {
    // A resource name may be a small number cast to a pointer, as IDC_ARROW is (32512). Values up
    // to 0xFFFF are therefore ruled out before the name is read as text.
    if (name && reinterpret_cast<std::uintptr_t>(name) > 0xFFFF && Upper(name) == "QD_ICON")
        return TheIcon();
    return nullptr;
}

HCURSOR LoadCursorA(HINSTANCE, const char*) {
    // One shared object answers for every cursor name.
    static TWin32Cursor arrow;
    return &arrow;
}

// ---- Classes and windows -------------------------------------------------------------------
ATOM RegisterClassA(const WNDCLASSA* wc) {
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc)
        return 0;
    TLayer& l = L();
    const std::string name = Upper(wc->lpszClassName);
    for (auto& c : l.classes)
        if (c.name == name)
            return 0;  // already registered
    // The name is copied, so wc need not outlive the call, but the icon it points to must.
    l.classes.push_back({name, wc->lpfnWndProc, wc->hIcon});
    // The first class gets 0xC001. Windows are created by class name, not by this number.
    return static_cast<ATOM>(0xC000 + l.classes.size());
}

BOOL UnregisterClassA(const char* className, HINSTANCE) {
    auto& c = L().classes;
    const std::string name = Upper(className);
    const auto n = c.size();
    // Existing windows keep working, since each holds its own copy of the procedure pointer.
    c.erase(std::remove_if(c.begin(), c.end(), [&](const TWindowClass& x) { return x.name == name; }), c.end());
    return c.size() != n;
}

namespace {

// A standard control inside its parent; it has no system window of its own.
HWND CreateControl(const std::string& name, const char* caption, DWORD style, int x, int y, int w, int h,
                   HWND parent, HMENU id) {
    // Controls nest one level only: the parent must be alive and must not be a control itself.
    if (!Live(parent) || parent->parent || w <= 0 || h <= 0)
        return nullptr;
    auto win = std::make_unique<TWin32Window>();
    win->className = name;
    win->caption = caption ? caption : "";
    win->style = style;
    win->x = x;
    win->y = y;
    win->clientW = w;
    win->clientH = h;
    win->visible = (style & WS_VISIBLE) != 0;
    win->parent = parent;
    // For a child window the menu argument carries the control id.
    win->id = static_cast<int>(id);
    HWND hwnd = win.get();
    // The object stays at the same address when the list grows, so hwnd remains valid. It is
    // listed before MakeControl so that the handle already counts as live there.
    L().windows.push_back(std::move(win));
    MakeControl(hwnd, name);
    return hwnd;
}

} // namespace

HWND CreateWindowA(const char* className, const char* caption, DWORD style, int x, int y, int w, int h,
                   HWND parent, HMENU menu, HINSTANCE, void*) {
    TLayer& l = L();
    const std::string name = Upper(className);
    if ((style & WS_CHILD) && IsControlClass(name))
        return CreateControl(name, caption, style, x, y, w, h, parent, menu);
    // Points into the class list, so it must not be used once messages go out below: a handler
    // that registers a class could move the entries.
    const TWindowClass* cls = nullptr;
    for (auto& c : l.classes)
        if (c.name == name)
            cls = &c;
    if (!cls || w <= 0 || h <= 0)
        return nullptr;

    auto win = std::make_unique<TWin32Window>();
    win->className = name;
    win->caption = caption ? caption : "";
    win->proc = cls->proc;
    win->style = style;
    // CW_USEDEFAULT is stored as 0 while SDL picks the real place; GetWindowRect later reads that
    // back. The parent argument is not stored here, so the window counts as top-level.
    win->x = x == CW_USEDEFAULT ? 0 : x;
    win->y = y == CW_USEDEFAULT ? 0 : y;
    win->clientW = w;
    win->clientH = h;
    win->visible = (style & WS_VISIBLE) != 0;
    win->fullscreen = (style & WS_POPUP) != 0;

    if (!l.offscreen) {
        if (!win32::EnsureVideo())
            return nullptr;
        // SDL reads the GL attributes when it creates the window, so they have to be set first.
        win32::ApplyGLWindowAttributes();
        Uint32 flags = SDL_WINDOW_OPENGL | (win->visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
        // Desktop full screen keeps the display's own resolution; w x h lives on only as the
        // client size that points are scaled to.
        if (win->fullscreen)
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        const int px = x == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : x;
        const int py = y == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : y;
        win->sdl = SDL_CreateWindow(win32::ToUtf8(caption).c_str(), px, py, w, h, flags);
        // The window is not in the list yet, so returning here simply frees it.
        if (!win->sdl)
            return nullptr;
        // SDL takes the buffer's size on trust, so it must hold exactly four bytes for each pixel.
        if (cls->icon && cls->icon->pixels.size() == win32::kIconSize * win32::kIconSize * 4u) {
            // The surface borrows the pixels instead of copying them, and freeing it leaves the
            // icon's data alone.
            SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
                const_cast<std::uint8_t*>(cls->icon->pixels.data()), win32::kIconSize, win32::kIconSize, 32,
                win32::kIconSize * 4, SDL_PIXELFORMAT_RGBA32);
            if (s) {
                SDL_SetWindowIcon(win->sdl, s);
                SDL_FreeSurface(s);
            }
        }
    }
    HWND hwnd = win.get();
    // Listed before the first message, because the window procedure may call functions that need a
    // live handle.
    l.windows.push_back(std::move(win));

    MINMAXINFO mmi;
    // Zero means no minimum, so a procedure that ignores the message leaves the size unrestricted.
    mmi.ptMinTrackSize = POINT{0, 0};
    SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    if (hwnd->sdl && mmi.ptMinTrackSize.x > 0 && mmi.ptMinTrackSize.y > 0)
        SDL_SetWindowMinimumSize(hwnd->sdl, mmi.ptMinTrackSize.x, mmi.ptMinTrackSize.y);
    // A refused window still gets WM_DESTROY, and any controls its procedure had made go with it.
    if (SendMessageA(hwnd, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    return hwnd;
}

BOOL IsWindow(HWND hwnd) { return Live(hwnd) ? TRUE : FALSE; }

HWND FindWindowA(const char* className, const char* caption) {
    // Class names are compared in upper case, captions exactly as they are stored.
    const std::string name = className ? Upper(className) : "";
    for (auto& w : L().windows)
        if (w->alive && !w->parent && (!className || w->className == name) && (!caption || w->caption == caption))
            return w.get();
    return nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
    if (!Live(hwnd))
        return FALSE;
    // Sent while the window is still alive and its controls exist, so the handler can use both.
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    // The recursion stops after one level, as a control cannot have controls.
    for (HWND child : ControlsOf(hwnd))
        DestroyWindow(child);
    DropPicture(hwnd);
    TLayer& l = L();
    // Timers and queued messages are dropped so that neither reaches the window after it is gone.
    for (auto it = l.timers.begin(); it != l.timers.end();) {
        if (it->hwnd == hwnd) {
            if (it->sdlTimer)
                SDL_RemoveTimer(it->sdlTimer);
            it = l.timers.erase(it);
        } else {
            ++it;
        }
    }
    l.queue.erase(std::remove_if(l.queue.begin(), l.queue.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                  l.queue.end());
    if (hwnd->sdl) {
        SDL_DestroyWindow(hwnd->sdl);
        hwnd->sdl = nullptr;
    }
    // The object itself stays in the list, which is how Live tells an old handle from a living
    // one.
    hwnd->alive = false;
    return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD, BOOL) { return rect ? TRUE : FALSE; }

LONG GetWindowLongA(HWND hwnd, int index) {
    // Zero is also the value of WS_OVERLAPPED, so a result of 0 does not prove failure.
    if (!Live(hwnd) || index != GWL_STYLE)
        return 0;
    return static_cast<LONG>(hwnd->style);
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    if (!Live(hwnd) || index != GWL_STYLE)
        return 0;
    const LONG old = static_cast<LONG>(hwnd->style);
    hwnd->style = static_cast<DWORD>(value);
    const bool full = (hwnd->style & WS_POPUP) != 0;
    // Only a change of WS_POPUP acts on the window. Other bits are just stored; setting WS_VISIBLE
    // here shows nothing.
    if (full != hwnd->fullscreen) {
        hwnd->fullscreen = full;
        if (hwnd->sdl) {
            if (full) {
                // Cover the display by hand as well: without a window manager the full-screen
                // request alone leaves the window where it was.
                SDL_GetWindowPosition(hwnd->sdl, &hwnd->restoreX, &hwnd->restoreY);
                // Saved before the window grows; afterwards SDL would report the size of the
                // display.
                SDL_GetWindowSize(hwnd->sdl, &hwnd->restoreW, &hwnd->restoreH);
                SDL_Rect bounds;
                // SDL gives a negative index on failure, and the first display is used then.
                // Without bounds, only the full-screen request below is made.
                if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(hwnd->sdl)), &bounds) == 0) {
                    SDL_SetWindowBordered(hwnd->sdl, SDL_FALSE);
                    SDL_SetWindowPosition(hwnd->sdl, bounds.x, bounds.y);
                    SDL_SetWindowSize(hwnd->sdl, bounds.w, bounds.h);
                }
                SDL_SetWindowFullscreen(hwnd->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
            } else {
                // Full screen is left first, then the border returns, and only then are the saved
                // size and position applied.
                SDL_SetWindowFullscreen(hwnd->sdl, 0);
                SDL_SetWindowBordered(hwnd->sdl, SDL_TRUE);
                // A window created in full screen never went through the saving branch, so there
                // may be no size to restore.
                if (hwnd->restoreW > 0 && hwnd->restoreH > 0) {
                    SDL_SetWindowSize(hwnd->sdl, hwnd->restoreW, hwnd->restoreH);
                    SDL_SetWindowPosition(hwnd->sdl, hwnd->restoreX, hwnd->restoreY);
                }
            }
        }
    }
    return old;
}

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
    if (!Live(hwnd))
        return FALSE;
    if (!(flags & SWP_NOMOVE)) {
        hwnd->x = x;
        hwnd->y = y;
    }
    // A zero or negative size is ignored, yet the move and show parts still take effect and the
    // call succeeds.
    if (!(flags & SWP_NOSIZE) && cx > 0 && cy > 0) {
        hwnd->clientW = cx;
        hwnd->clientH = cy;
    }
    // In full screen the SDL window must go on covering the display, so a change to 800 x 600
    // alters only the stored mode.
    if (hwnd->sdl && !hwnd->fullscreen) {
        if (!(flags & SWP_NOSIZE) && cx > 0 && cy > 0)
            SDL_SetWindowSize(hwnd->sdl, cx, cy);
        if (!(flags & SWP_NOMOVE))
            SDL_SetWindowPosition(hwnd->sdl, x, y);
    }
    if (flags & SWP_SHOWWINDOW) {
        hwnd->visible = true;
        if (hwnd->sdl)
            SDL_ShowWindow(hwnd->sdl);
    }
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    if (!Live(hwnd) || !rect)
        return FALSE;
    // The user may have resized the window, so the stored size is refreshed from SDL. In full
    // screen this would overwrite the program's mode with the display size and undo the scaling.
    if (hwnd->sdl && !hwnd->fullscreen) {
        int w = 0, h = 0;
        SDL_GetWindowSize(hwnd->sdl, &w, &h);
        if (w > 0 && h > 0) {
            hwnd->clientW = w;
            hwnd->clientH = h;
        }
    }
    *rect = RECT{0, 0, hwnd->clientW, hwnd->clientH};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    if (!Live(hwnd) || !rect)
        return FALSE;
    RECT c;
    // Left and top are 0 here, so right and bottom serve as width and height. A window at x = 100
    // with a width of 640 ends at 740.
    GetClientRect(hwnd, &c);
    if (hwnd->fullscreen) {
        *rect = c;
        return TRUE;
    }
    if (hwnd->sdl) {
        int x = 0, y = 0;
        SDL_GetWindowPosition(hwnd->sdl, &x, &y);
        hwnd->x = x;
        hwnd->y = y;
    }
    *rect = RECT{hwnd->x, hwnd->y, hwnd->x + c.right, hwnd->y + c.bottom};
    return TRUE;
}

// Returns whether the window was visible before, not whether the call worked: the first show of a
// hidden window gives FALSE.
BOOL ShowWindow(HWND hwnd, int cmd) {
    if (!Live(hwnd))
        return FALSE;
    const BOOL was = hwnd->visible ? TRUE : FALSE;
    switch (cmd) {
    case SW_HIDE:
        hwnd->visible = false;
        if (hwnd->sdl)
            SDL_HideWindow(hwnd->sdl);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        // A minimised window keeps its visible mark as it was.
        if (hwnd->sdl)
            SDL_MinimizeWindow(hwnd->sdl);
        break;
    case SW_RESTORE:
        if (hwnd->sdl)
            SDL_RestoreWindow(hwnd->sdl);
        [[fallthrough]];
    // Any other command, SW_SHOW and SW_SHOWNORMAL among them, shows the window.
    default:
        hwnd->visible = true;
        if (hwnd->sdl)
            SDL_ShowWindow(hwnd->sdl);
        break;
    }
    return was;
}

BOOL SetWindowTextA(HWND hwnd, const char* text) {
    if (!Live(hwnd))
        return FALSE;
    // Kept in Windows-1252, the form FindWindowA compares and GetWindowTextA returns; only the SDL
    // title is converted.
    hwnd->caption = text ? text : "";
    if (hwnd->sdl)
        SDL_SetWindowTitle(hwnd->sdl, win32::ToUtf8(text).c_str());
    return TRUE;
}

int GetWindowTextA(HWND hwnd, char* text, int max) {
    if (!Live(hwnd) || !text || max <= 0)
        return 0;
    // With max = 5 the caption "Hello" is cut to "Hell", leaving one byte for the zero.
    const int n = std::min<int>(max - 1, static_cast<int>(hwnd->caption.size()));
    std::memcpy(text, hwnd->caption.data(), static_cast<std::size_t>(n));
    text[n] = '\0';
    return n;
}

BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) {
    if (!Live(hwnd))
        return FALSE;
    // The whole window is marked whatever the rectangle, and repeated calls merge into one pending
    // paint.
    hwnd->paintPending = true;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
    if (!Live(hwnd) || !pt)
        return FALSE;
    if (hwnd->fullscreen) {
        if (hwnd->sdl) {
            int pw = 0, ph = 0;
            SDL_GetWindowSize(hwnd->sdl, &pw, &ph);
            if (pw > 0 && ph > 0 && hwnd->clientW > 0 && hwnd->clientH > 0) {
                // The reverse of MapToClient: 450 * 1280 / 640 = 900. Both directions cut off
                // fractions, so a round trip can lose a pixel: with a 640 mode on a 1000 pixel
                // wide screen, 1 becomes 1 and then 0.
                pt->x = static_cast<LONG>(static_cast<long long>(pt->x) * pw / hwnd->clientW);
                pt->y = static_cast<LONG>(static_cast<long long>(pt->y) * ph / hwnd->clientH);
            }
        }
        // Full screen adds no window offset, and without an SDL window the point stays unchanged.
        return TRUE;
    }
    // The stored position serves when there is no SDL window; otherwise SDL is asked, since the
    // user may have moved it.
    int x = hwnd->x, y = hwnd->y;
    if (hwnd->sdl)
        SDL_GetWindowPosition(hwnd->sdl, &x, &y);
    pt->x += x;
    pt->y += y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
    if (!Live(hwnd) || !pt)
        return FALSE;
    if (hwnd->fullscreen) {
        int x = pt->x, y = pt->y;
        // Scales only, as the full-screen origin is taken to be 0, 0, matching ClientToScreen.
        MapToClient(hwnd, x, y);
        pt->x = x;
        pt->y = y;
        return TRUE;
    }
    int x = hwnd->x, y = hwnd->y;
    if (hwnd->sdl)
        SDL_GetWindowPosition(hwnd->sdl, &x, &y);
    // Takes off the same offset ClientToScreen adds, so in a window the two cancel exactly while
    // it stays put.
    pt->x -= x;
    pt->y -= y;
    return TRUE;
}
