// Inside the window layer: the state its files share (windows and classes, the queue, timers,
// keys and buttons, the script, the event hooks) and the calls they make on one another.
#pragma once

#include "win32/win32_internal.h"

#include <SDL.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

struct TWin32Icon {
    std::vector<std::uint8_t> pixels;
};

namespace win32 {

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
    TSdlEventHook fn;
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
    TScriptedEvents* script = nullptr;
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
    std::string videoProblem;  // why the video could not start
    bool eventsTried = false, eventsOk = false;
};

TLayer& L();

// ---- window.cpp ----------------------------------------------------------------------------
std::string Upper(const char* s);
bool Live(HWND h);
HWND MainWindow();
// Window pixels to the client pixels the program sees (full screen stretches the mode).
void MapToClient(HWND h, int& x, int& y);

// ---- messages.cpp --------------------------------------------------------------------------
bool EnsureEvents();
void Post(HWND h, UINT msg, WPARAM w, LPARAM lp);
bool QueueDueTimers();

// ---- events_sdl.cpp ------------------------------------------------------------------------
// One SDL event, from the system or from a script: to the DirectInput layer, the hooks, then
// into window messages on the queue.
void TranslateSdlEvent(const SDL_Event& e);

// ---- script.cpp ----------------------------------------------------------------------------
// One reading of the script that stands in for the system's queue. `wait`: the loop blocks, so
// idle readings are skipped. False when nothing came (or the script has run out).
bool ReadScript(bool wait);

} // namespace win32
