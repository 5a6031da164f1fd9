// Windows, the message queue and the translation of SDL events into window messages.
#include "win32/win32_internal.h"

#include "dinput/dinput.h"
#include "vcl/Cp1252.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace {

struct TWindowClass {
    std::string name;  // upper-cased for the look-up
    WNDPROC proc = nullptr;
    HICON icon = nullptr;
};

struct TTimer {
    HWND hwnd = nullptr;
    std::uintptr_t id = 0;
    UINT interval = 0;
    TIMERPROC proc = nullptr;
    DWORD due = 0;
    SDL_TimerID sdlTimer = 0;
};

struct THook {
    win32::TSdlEventHook fn;
    void* user;
};

struct TLayer {
    std::vector<TWindowClass> classes;
    std::vector<std::unique_ptr<TWin32Window>> windows;  // every window made; dead ones stay (stale handles)
    std::deque<MSG> queue;
    bool quitPosted = false;
    int quitCode = 0;
    bool scriptEndPosted = false;
    bool scriptExhausted = false;  // a reading found the script at its end
    std::vector<TTimer> timers;
    win32::TScriptedEvents* script = nullptr;
    bool offscreen = false;
    int desktopW = 1280, desktopH = 1024;
    std::uint8_t keys[256] = {};
    WPARAM buttons = 0;  // MK_LBUTTON | MK_RBUTTON | MK_MBUTTON as delivered
    POINT cursor;        // screen position as the delivered mouse messages left it
    int cursorCount = 0;
    bool cursorHidden = false;
    std::vector<THook> hooks;
    Uint32 wakeEvent = 0;
    bool videoTried = false, videoOk = false;
    bool eventsTried = false, eventsOk = false;
};

TLayer& L() {
    static TLayer layer;
    return layer;
}

std::string Upper(const char* s) { return vcl::UpperCaseAscii(s ? s : ""); }

bool Live(HWND h) {
    if (!h)
        return false;
    for (auto& w : L().windows)
        if (w.get() == h)
            return w->alive;
    return false;
}

HWND MainWindow() {
    for (auto& w : L().windows)
        if (w->alive)
            return w.get();
    return nullptr;
}

HWND WindowFromSdlId(Uint32 id) {
    if (id == 0)
        return MainWindow();  // scripted events name no window
    for (auto& w : L().windows)
        if (w->alive && w->sdl && SDL_GetWindowID(w->sdl) == id)
            return w.get();
    return nullptr;
}

bool EnsureEvents() {
    TLayer& l = L();
    if (!l.eventsTried) {
        l.eventsTried = true;
        l.eventsOk = SDL_InitSubSystem(SDL_INIT_TIMER | SDL_INIT_EVENTS) == 0;
        if (l.eventsOk) {
            SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
            l.wakeEvent = SDL_RegisterEvents(1);
        }
    }
    return l.eventsOk;
}

void Post(HWND h, UINT msg, WPARAM w, LPARAM lp) {
    MSG m;
    m.hwnd = h;
    m.message = msg;
    m.wParam = w;
    m.lParam = lp;
    m.time = GetTickCount();
    m.pt = L().cursor;
    L().queue.push_back(m);
}

WPARAM MouseKeyFlags() {
    TLayer& l = L();
    WPARAM f = l.buttons;
    if (l.keys[VK_SHIFT] & 0x80)
        f |= MK_SHIFT;
    if (l.keys[VK_CONTROL] & 0x80)
        f |= MK_CONTROL;
    return f;
}

// Window pixels to the client pixels the program sees (full screen stretches the mode).
void MapToClient(HWND h, int& x, int& y) {
    if (h->fullscreen && h->sdl) {
        int pw = 0, ph = 0;
        SDL_GetWindowSize(h->sdl, &pw, &ph);
        if (pw > 0 && ph > 0 && h->clientW > 0 && h->clientH > 0) {
            x = static_cast<int>(static_cast<long long>(x) * h->clientW / pw);
            y = static_cast<int>(static_cast<long long>(y) * h->clientH / ph);
        }
    }
}

void SetKey(int vk, bool down) {
    if (vk > 0 && vk < 256)
        L().keys[vk] = down ? 0x80 : 0;
}

void TranslateKey(const SDL_KeyboardEvent& k, bool down) {
    const int vk = win32::VirtualKeyFromSdl(k.keysym.sym);
    if (!vk)
        return;
    TLayer& l = L();
    const bool wasDown = (l.keys[vk] & 0x80) != 0;
    SetKey(vk, down);
    // The modifier keys read as the event's modifier state says (scripted events carry it too).
    SetKey(VK_SHIFT, (k.keysym.mod & KMOD_SHIFT) != 0 || (vk == VK_SHIFT && down));
    SetKey(VK_CONTROL, (k.keysym.mod & KMOD_CTRL) != 0 || (vk == VK_CONTROL && down));
    SetKey(VK_MENU, (k.keysym.mod & KMOD_ALT) != 0 || (vk == VK_MENU && down));
    if (vk == VK_SHIFT && !down) SetKey(VK_SHIFT, false);
    if (vk == VK_CONTROL && !down) SetKey(VK_CONTROL, false);
    if (vk == VK_MENU && !down) SetKey(VK_MENU, false);

    const bool alt = (k.keysym.mod & KMOD_ALT) != 0;
    const bool ctrl = (k.keysym.mod & KMOD_CTRL) != 0;
    // Alt-held keys (without Ctrl), Alt itself and F10 are system keys on this platform.
    const bool sys = (alt && !ctrl) || vk == VK_MENU || vk == VK_F10;
    std::uint32_t lp = 1u | (static_cast<std::uint32_t>(k.keysym.scancode & 0xFF) << 16);
    if (alt)
        lp |= 1u << 29;
    if (!down || wasDown || k.repeat)
        lp |= 1u << 30;
    if (!down)
        lp |= 1u << 31;
    const UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    Post(WindowFromSdlId(k.windowID), msg, static_cast<WPARAM>(vk), static_cast<LPARAM>(static_cast<std::int32_t>(lp)));
}

void TrackCursor(HWND h, int clientX, int clientY) {
    POINT p{clientX, clientY};
    if (h)
        ClientToScreen(h, &p);
    L().cursor = p;
}

void TranslateWindowEvent(const SDL_WindowEvent& e) {
    HWND h = WindowFromSdlId(e.windowID);
    if (!h)
        return;
    const LPARAM size = MAKELPARAM(h->clientW, h->clientH);
    switch (e.event) {
    case SDL_WINDOWEVENT_SHOWN:
        h->visible = true;
        h->minimized = false;
        Post(h, WM_SIZE, SIZE_RESTORED, size);
        break;
    case SDL_WINDOWEVENT_HIDDEN:
        h->visible = false;
        Post(h, WM_SIZE, SIZE_MAXHIDE, 0);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        h->paintPending = true;
        break;
    case SDL_WINDOWEVENT_MOVED:
        if (!h->fullscreen) {
            h->x = e.data1;
            h->y = e.data2;
        }
        Post(h, WM_MOVE, 0, MAKELPARAM(h->x, h->y));
        Post(h, WM_EXITSIZEMOVE, 0, 0);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (!h->fullscreen) {
            h->clientW = e.data1;
            h->clientH = e.data2;
        }
        Post(h, WM_SIZE, h->minimized ? SIZE_MINIMIZED : SIZE_RESTORED, MAKELPARAM(h->clientW, h->clientH));
        Post(h, WM_EXITSIZEMOVE, 0, 0);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        h->minimized = true;
        Post(h, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
        h->minimized = false;
        Post(h, WM_SIZE, SIZE_RESTORED, size);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        Post(h, WM_ACTIVATEAPP, TRUE, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Keys held while the focus goes read as released.
        std::memset(L().keys, 0, sizeof L().keys);
        L().buttons = 0;
        Post(h, WM_ACTIVATEAPP, FALSE, 0);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        Post(h, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

void Translate(const SDL_Event& e) {
    TLayer& l = L();
    DInputFeedEvent(e);
    for (const THook& hook : std::vector<THook>(l.hooks))
        hook.fn(e, hook.user);
    switch (e.type) {
    case SDL_QUIT:
        if (HWND h = MainWindow())
            Post(h, WM_CLOSE, 0, 0);
        else
            PostQuitMessage(0);
        break;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(e.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(e.key, e.type == SDL_KEYDOWN);
        break;
    case SDL_MOUSEMOTION: {
        HWND h = WindowFromSdlId(e.motion.windowID);
        if (!h)
            break;
        int x = e.motion.x, y = e.motion.y;
        MapToClient(h, x, y);
        TrackCursor(h, x, y);
        Post(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), HTCLIENT | (static_cast<LPARAM>(WM_MOUSEMOVE) << 16));
        Post(h, WM_MOUSEMOVE, MouseKeyFlags(), MAKELPARAM(x, y));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        HWND h = WindowFromSdlId(e.button.windowID);
        if (!h)
            break;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        WPARAM flag = 0;
        UINT msg = 0;
        switch (e.button.button) {
        case SDL_BUTTON_LEFT: flag = MK_LBUTTON; msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case SDL_BUTTON_RIGHT: flag = MK_RBUTTON; msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        case SDL_BUTTON_MIDDLE: flag = MK_MBUTTON; msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        default: return;
        }
        if (down)
            l.buttons |= flag;
        else
            l.buttons &= ~flag;
        int x = e.button.x, y = e.button.y;
        MapToClient(h, x, y);
        TrackCursor(h, x, y);
        // Every press is a button-down: a fast second click is not turned into a double click.
        Post(h, msg, MouseKeyFlags(), MAKELPARAM(x, y));
        break;
    }
    case SDL_MOUSEWHEEL: {
        HWND h = WindowFromSdlId(e.wheel.windowID);
        if (!h)
            break;
        const int delta = e.wheel.y * WHEEL_DELTA;
        Post(h, WM_MOUSEWHEEL, MouseKeyFlags() | (static_cast<WPARAM>(static_cast<WORD>(delta)) << 16),
             MAKELPARAM(l.cursor.x, l.cursor.y));
        break;
    }
    default:
        break;
    }
}

// ---- Scripted events -----------------------------------------------------------------------
enum EntryKind {
    kKeyDown = 1, kKeyUp, kMotion, kButton, kWheel, kWindow, kQuit, kIdle, kAdvance, kCall
};

SDL_Event ScriptEvent(const win32::TScriptedEvents::Entry& en) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    switch (en.kind) {
    case kKeyDown:
    case kKeyUp:
        e.type = en.kind == kKeyDown ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = en.kind == kKeyDown ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = static_cast<Uint8>(en.c);
        e.key.keysym.sym = en.a;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(en.a);
        e.key.keysym.mod = static_cast<Uint16>(en.b);
        break;
    case kMotion:
        e.type = SDL_MOUSEMOTION;
        e.motion.x = en.a;
        e.motion.y = en.b;
        break;
    case kButton:
        e.type = en.c ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = static_cast<Uint8>(en.d & 0xFF);
        e.button.clicks = static_cast<Uint8>((en.d >> 8) & 0xFF);
        e.button.state = en.c ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = en.a;
        e.button.y = en.b;
        break;
    case kWheel:
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = en.a;
        break;
    case kWindow:
        e.type = SDL_WINDOWEVENT;
        e.window.event = static_cast<Uint8>(en.a);
        e.window.data1 = en.b;
        e.window.data2 = en.c;
        break;
    case kQuit:
        e.type = SDL_QUIT;
        break;
    default:
        break;
    }
    return e;
}

bool QueueDueTimers();

void ScriptEnded() {
    TLayer& l = L();
    if (!l.scriptEndPosted) {
        l.scriptEndPosted = true;
        PostQuitMessage(win32::kScriptEnded);
    }
}

// One reading of the event source. `wait`: block (the script skips its idle readings).
// Returns false when nothing came.
bool ReadSource(bool wait, int timeoutMs) {
    TLayer& l = L();
    if (l.script) {
        for (;;) {
            const auto* en = l.script->Next();
            if (!en) {
                l.scriptExhausted = true;  // NextMessage ends the loop once nothing else is pending
                return false;
            }
            if (en->kind == kIdle) {
                if (wait)
                    continue;
                return false;
            }
            if (en->kind == kAdvance) {
                if (auto* c = l.script->FakeClock())
                    c->AdvanceMs(en->a);
                QueueDueTimers();
                if (!l.queue.empty())
                    return true;
                continue;  // time passing is not a reading of its own
            }
            if (en->kind == kCall) {
                if (en->fn)
                    en->fn();
                return true;
            }
            Translate(ScriptEvent(*en));
            return true;
        }
    }
    if (!EnsureEvents())
        return false;
    SDL_Event e;
    int got = 0;
    if (!wait)
        got = SDL_PollEvent(&e);
    else if (timeoutMs < 0)
        got = SDL_WaitEvent(&e);
    else
        got = SDL_WaitEventTimeout(&e, timeoutMs);
    if (!got)
        return false;
    if (e.type != l.wakeEvent)
        Translate(e);
    return true;
}

bool TimerQueued(const TTimer& t) {
    for (const MSG& m : L().queue)
        if (m.message == WM_TIMER && m.hwnd == t.hwnd && m.wParam == t.id)
            return true;
    return false;
}

bool QueueDueTimers() {
    TLayer& l = L();
    bool any = false;
    const DWORD now = GetTickCount();
    for (TTimer& t : l.timers) {
        if (static_cast<std::int32_t>(now - t.due) < 0)
            continue;
        t.due += t.interval;
        if (static_cast<std::int32_t>(now - t.due) >= 0)
            t.due = now + t.interval;  // far behind: missed periods are not made up
        if (TimerQueued(t))
            continue;
        Post(t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc));
        any = true;
    }
    return any;
}

int MsUntilNextTimer() {
    TLayer& l = L();
    if (l.timers.empty())
        return -1;
    const DWORD now = GetTickCount();
    std::int32_t best = 0x7FFFFFFF;
    for (const TTimer& t : l.timers)
        best = std::min(best, static_cast<std::int32_t>(t.due - now));
    return best < 0 ? 0 : best;
}

bool TakeMessage(MSG* msg, bool remove) {
    TLayer& l = L();
    if (!l.queue.empty()) {
        *msg = l.queue.front();
        if (remove)
            l.queue.pop_front();
        return true;
    }
    return false;
}

// Fills the queue from the source, then the quit, paint and timer messages.
bool NextMessage(MSG* msg, bool remove) {
    TLayer& l = L();
    if (TakeMessage(msg, remove))
        return true;
    while (l.queue.empty() && ReadSource(false, 0)) {
    }
    if (TakeMessage(msg, remove))
        return true;
    if (l.quitPosted) {
        MSG m;
        m.message = WM_QUIT;
        m.wParam = static_cast<WPARAM>(l.quitCode);
        m.time = GetTickCount();
        if (remove)
            l.quitPosted = false;
        *msg = m;
        return true;
    }
    for (auto& w : l.windows) {
        if (w->alive && w->paintPending) {
            MSG m;
            m.hwnd = w.get();
            m.message = WM_PAINT;
            m.time = GetTickCount();
            if (remove)
                w->paintPending = false;
            *msg = m;
            return true;
        }
    }
    if (QueueDueTimers())
        return TakeMessage(msg, remove);
    if (l.script && l.scriptExhausted) {
        l.scriptEndPosted = false;  // a loop that reads on after the end is told again
        ScriptEnded();
        return NextMessage(msg, remove);
    }
    return false;
}

Uint32 WakeTimer(Uint32 interval, void*) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = L().wakeEvent;
    SDL_PushEvent(&e);
    return interval;
}

TWin32Icon* TheIcon();

} // namespace

struct TWin32Icon {
    std::vector<std::uint8_t> pixels;
};
struct TWin32Cursor {
    int kind = 0;
};
struct TWin32Module {
    int unused = 0;
};

namespace {
TWin32Icon* TheIcon() {
    static TWin32Icon icon{win32::IconPixels()};
    return &icon;
}
} // namespace

namespace win32 {

std::string ToUtf8(const char* cp1252) { return vcl::Cp1252ToUtf8(cp1252 ? cp1252 : ""); }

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

void AddSdlEventHook(TSdlEventHook hook, void* user) { L().hooks.push_back({hook, user}); }

void RemoveSdlEventHook(TSdlEventHook hook, void* user) {
    auto& h = L().hooks;
    h.erase(std::remove_if(h.begin(), h.end(), [&](const THook& x) { return x.fn == hook && x.user == user; }),
            h.end());
}

void SetScriptedEvents(TScriptedEvents* script) {
    L().script = script;
    L().scriptEndPosted = false;
    L().scriptExhausted = false;
}

void SetOffscreenWindows(bool offscreen) { L().offscreen = offscreen; }

void SetOffscreenDesktop(int width, int height) {
    L().desktopW = width;
    L().desktopH = height;
}

TScriptedEvents& TScriptedEvents::Push(Entry e) {
    entries_.push_back(std::move(e));
    return *this;
}
const TScriptedEvents::Entry* TScriptedEvents::Next() { return next_ < entries_.size() ? &entries_[next_++] : nullptr; }
TScriptedEvents& TScriptedEvents::KeyDown(int key, int mods, bool repeat) { return Push({kKeyDown, key, mods, repeat ? 1 : 0, 0, {}}); }
TScriptedEvents& TScriptedEvents::KeyUp(int key, int mods) { return Push({kKeyUp, key, mods, 0, 0, {}}); }
TScriptedEvents& TScriptedEvents::MouseMove(int x, int y) { return Push({kMotion, x, y, 0, 0, {}}); }
TScriptedEvents& TScriptedEvents::MouseButton(int button, bool down, int x, int y, int clicks) {
    return Push({kButton, x, y, down ? 1 : 0, (button & 0xFF) | ((clicks & 0xFF) << 8), {}});
}
TScriptedEvents& TScriptedEvents::Wheel(int notches) { return Push({kWheel, notches, 0, 0, 0, {}}); }
TScriptedEvents& TScriptedEvents::Minimize() { return Push({kWindow, SDL_WINDOWEVENT_MINIMIZED, 0, 0, 0, {}}); }
TScriptedEvents& TScriptedEvents::Restore() { return Push({kWindow, SDL_WINDOWEVENT_RESTORED, 0, 0, 0, {}}); }
TScriptedEvents& TScriptedEvents::Hide() { return Push({kWindow, SDL_WINDOWEVENT_HIDDEN, 0, 0, 0, {}}); }
TScriptedEvents& TScriptedEvents::Show() { return Push({kWindow, SDL_WINDOWEVENT_SHOWN, 0, 0, 0, {}}); }
TScriptedEvents& TScriptedEvents::FocusGained() { return Push({kWindow, SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0, 0, {}}); }
TScriptedEvents& TScriptedEvents::FocusLost() { return Push({kWindow, SDL_WINDOWEVENT_FOCUS_LOST, 0, 0, 0, {}}); }
TScriptedEvents& TScriptedEvents::Expose() { return Push({kWindow, SDL_WINDOWEVENT_EXPOSED, 0, 0, 0, {}}); }
TScriptedEvents& TScriptedEvents::Moved(int x, int y) { return Push({kWindow, SDL_WINDOWEVENT_MOVED, x, y, 0, {}}); }
TScriptedEvents& TScriptedEvents::SizeChanged(int w, int h) { return Push({kWindow, SDL_WINDOWEVENT_SIZE_CHANGED, w, h, 0, {}}); }
TScriptedEvents& TScriptedEvents::CloseRequest() { return Push({kWindow, SDL_WINDOWEVENT_CLOSE, 0, 0, 0, {}}); }
TScriptedEvents& TScriptedEvents::Quit() { return Push({kQuit, 0, 0, 0, 0, {}}); }
TScriptedEvents& TScriptedEvents::Idle(int n) {
    for (int i = 0; i < n; ++i)
        Push({kIdle, 0, 0, 0, 0, {}});
    return *this;
}
TScriptedEvents& TScriptedEvents::Advance(int ms) { return Push({kAdvance, ms, 0, 0, 0, {}}); }
TScriptedEvents& TScriptedEvents::Call(std::function<void()> fn) { return Push({kCall, 0, 0, 0, 0, std::move(fn)}); }

void ResetWindows() {
    TLayer& l = L();
    for (auto& w : l.windows)
        if (w->alive)
            DestroyWindow(w.get());
    for (TTimer& t : l.timers)
        if (t.sdlTimer)
            SDL_RemoveTimer(t.sdlTimer);
    l.timers.clear();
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
}

} // namespace win32

// ---- Resources -----------------------------------------------------------------------------
HINSTANCE GetModuleHandleA(const char*) {
    static TWin32Module module;
    return &module;
}

HICON LoadIconA(HINSTANCE, const char* name) {
    if (name && reinterpret_cast<std::uintptr_t>(name) > 0xFFFF && Upper(name) == "QD_ICON")
        return TheIcon();
    return nullptr;
}

HCURSOR LoadCursorA(HINSTANCE, const char*) {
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
    l.classes.push_back({name, wc->lpfnWndProc, wc->hIcon});
    return static_cast<ATOM>(0xC000 + l.classes.size());
}

BOOL UnregisterClassA(const char* className, HINSTANCE) {
    auto& c = L().classes;
    const std::string name = Upper(className);
    const auto n = c.size();
    c.erase(std::remove_if(c.begin(), c.end(), [&](const TWindowClass& x) { return x.name == name; }), c.end());
    return c.size() != n;
}

HWND CreateWindowA(const char* className, const char* caption, DWORD style, int x, int y, int w, int h, HWND,
                   HMENU, HINSTANCE, void*) {
    TLayer& l = L();
    const std::string name = Upper(className);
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
    win->x = x == CW_USEDEFAULT ? 0 : x;
    win->y = y == CW_USEDEFAULT ? 0 : y;
    win->clientW = w;
    win->clientH = h;
    win->visible = (style & WS_VISIBLE) != 0;
    win->fullscreen = (style & WS_POPUP) != 0;

    if (!l.offscreen) {
        if (!win32::EnsureVideo())
            return nullptr;
        win32::ApplyGLWindowAttributes();
        Uint32 flags = SDL_WINDOW_OPENGL | (win->visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
        if (win->fullscreen)
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        const int px = x == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : x;
        const int py = y == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : y;
        win->sdl = SDL_CreateWindow(win32::ToUtf8(caption).c_str(), px, py, w, h, flags);
        if (!win->sdl)
            return nullptr;
        if (cls->icon && cls->icon->pixels.size() == win32::kIconSize * win32::kIconSize * 4u) {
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
    l.windows.push_back(std::move(win));

    MINMAXINFO mmi;
    mmi.ptMinTrackSize = POINT{0, 0};
    SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    if (hwnd->sdl && mmi.ptMinTrackSize.x > 0 && mmi.ptMinTrackSize.y > 0)
        SDL_SetWindowMinimumSize(hwnd->sdl, mmi.ptMinTrackSize.x, mmi.ptMinTrackSize.y);
    if (SendMessageA(hwnd, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    return hwnd;
}

BOOL IsWindow(HWND hwnd) { return Live(hwnd) ? TRUE : FALSE; }

BOOL DestroyWindow(HWND hwnd) {
    if (!Live(hwnd))
        return FALSE;
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    TLayer& l = L();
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
    hwnd->alive = false;
    return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD, BOOL) { return rect ? TRUE : FALSE; }

LONG GetWindowLongA(HWND hwnd, int index) {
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
    if (full != hwnd->fullscreen) {
        hwnd->fullscreen = full;
        if (hwnd->sdl) {
            if (full) {
                // Cover the display by hand as well: without a window manager the full-screen
                // request alone leaves the window where it was.
                SDL_GetWindowPosition(hwnd->sdl, &hwnd->restoreX, &hwnd->restoreY);
                SDL_GetWindowSize(hwnd->sdl, &hwnd->restoreW, &hwnd->restoreH);
                SDL_Rect bounds;
                if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(hwnd->sdl)), &bounds) == 0) {
                    SDL_SetWindowBordered(hwnd->sdl, SDL_FALSE);
                    SDL_SetWindowPosition(hwnd->sdl, bounds.x, bounds.y);
                    SDL_SetWindowSize(hwnd->sdl, bounds.w, bounds.h);
                }
                SDL_SetWindowFullscreen(hwnd->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
            } else {
                SDL_SetWindowFullscreen(hwnd->sdl, 0);
                SDL_SetWindowBordered(hwnd->sdl, SDL_TRUE);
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
    if (!(flags & SWP_NOSIZE) && cx > 0 && cy > 0) {
        hwnd->clientW = cx;
        hwnd->clientH = cy;
    }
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
        if (hwnd->sdl)
            SDL_MinimizeWindow(hwnd->sdl);
        break;
    case SW_RESTORE:
        if (hwnd->sdl)
            SDL_RestoreWindow(hwnd->sdl);
        [[fallthrough]];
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
    hwnd->caption = text ? text : "";
    if (hwnd->sdl)
        SDL_SetWindowTitle(hwnd->sdl, win32::ToUtf8(text).c_str());
    return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) {
    if (!Live(hwnd))
        return FALSE;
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
                pt->x = static_cast<LONG>(static_cast<long long>(pt->x) * pw / hwnd->clientW);
                pt->y = static_cast<LONG>(static_cast<long long>(pt->y) * ph / hwnd->clientH);
            }
        }
        return TRUE;
    }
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
        MapToClient(hwnd, x, y);
        pt->x = x;
        pt->y = y;
        return TRUE;
    }
    int x = hwnd->x, y = hwnd->y;
    if (hwnd->sdl)
        SDL_GetWindowPosition(hwnd->sdl, &x, &y);
    pt->x -= x;
    pt->y -= y;
    return TRUE;
}

// ---- Messages ------------------------------------------------------------------------------
LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) { return 0; }

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!Live(hwnd) || !hwnd->proc)
        return 0;
    return hwnd->proc(hwnd, msg, wParam, lParam);
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd && !Live(hwnd))
        return FALSE;
    Post(hwnd, msg, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    L().quitPosted = true;
    L().quitCode = exitCode;
}

BOOL PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT removeFlags) {
    if (!msg)
        return FALSE;
    return NextMessage(msg, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageA(MSG* msg, HWND, UINT, UINT) {
    if (!msg)
        return -1;
    for (;;) {
        if (NextMessage(msg, true))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        ReadSource(true, MsUntilNextTimer());
    }
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg)
        return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

std::uintptr_t SetTimer(HWND hwnd, std::uintptr_t id, UINT elapseMs, TIMERPROC proc) {
    if (!Live(hwnd))
        return 0;
    TLayer& l = L();
    const UINT interval = std::max<UINT>(elapseMs, 10);
    for (TTimer& t : l.timers) {
        if (t.hwnd == hwnd && t.id == id) {  // a running timer is replaced
            if (t.sdlTimer)
                SDL_RemoveTimer(t.sdlTimer);
            l.timers.erase(l.timers.begin() + (&t - l.timers.data()));
            break;
        }
    }
    TTimer t;
    t.hwnd = hwnd;
    t.id = id;
    t.interval = interval;
    t.proc = proc;
    t.due = GetTickCount() + interval;
    // With the system's queue an SDL timer wakes a waiting loop; the due time decides.
    if (!l.script && EnsureEvents())
        t.sdlTimer = SDL_AddTimer(interval, WakeTimer, nullptr);
    l.timers.push_back(t);
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, std::uintptr_t id) {
    TLayer& l = L();
    for (auto it = l.timers.begin(); it != l.timers.end(); ++it) {
        if (it->hwnd == hwnd && it->id == id) {
            if (it->sdlTimer)
                SDL_RemoveTimer(it->sdlTimer);
            l.timers.erase(it);
            l.queue.erase(std::remove_if(l.queue.begin(), l.queue.end(),
                                         [&](const MSG& m) {
                                             return m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == id;
                                         }),
                          l.queue.end());
            return TRUE;
        }
    }
    return FALSE;
}

SHORT GetKeyState(int vk) {
    if (vk <= 0 || vk >= 256)
        return 0;
    TLayer& l = L();
    bool down = (l.keys[vk] & 0x80) != 0;
    if (vk == VK_LBUTTON) down = (l.buttons & MK_LBUTTON) != 0;
    if (vk == VK_RBUTTON) down = (l.buttons & MK_RBUTTON) != 0;
    if (vk == VK_MBUTTON) down = (l.buttons & MK_MBUTTON) != 0;
    return down ? static_cast<SHORT>(0x8000 - 0x10000) : 0;
}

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
