// Inside the platform layers only: the window object behind an HWND. The window layer creates
// it (always with SDL_WINDOW_OPENGL); the graphics layer makes its GL context on `sdl`.
#pragma once

#include "win32/winuser.h"

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace win32 {
struct TControl;
struct TPicture;
} // namespace win32

struct TWin32Window {
    SDL_Window* sdl = nullptr;  // none for an off-screen window (tests without a display)

    // Kept by the window layer.
    std::string className;
    std::string caption;        // Windows-1252
    WNDPROC proc = nullptr;
    DWORD style = 0;
    int x = 0, y = 0;           // client-area position on the screen
    int clientW = 0, clientH = 0;  // client size as the program sees it (full screen: the mode size)
    bool visible = false;
    bool minimized = false;
    bool fullscreen = false;    // WS_POPUP: the window covers the desktop
    int restoreX = 0, restoreY = 0, restoreW = 0, restoreH = 0;  // the window before full screen
    bool alive = true;
    bool paintPending = false;

    // A child control (WS_CHILD): no system window of its own; its parent draws it and hands it
    // the clicks that land on it.
    HWND parent = nullptr;
    int id = 0;
    std::shared_ptr<win32::TControl> control;
    // What the layer drew for a window that has controls, and how it shows it on the screen.
    std::shared_ptr<win32::TPicture> picture;
};

namespace win32 {

// The GL attributes the graphics layer's context needs; the window layer sets them before it
// creates a window.
void ApplyGLWindowAttributes();

// Every SDL event the message loop takes (from the system or from a script) goes to the
// DirectInput layer first (DInputFeedEvent), then to these hooks, on the main thread, in the
// order they were added.
using TSdlEventHook = void (*)(const SDL_Event& event, void* user);
void AddSdlEventHook(TSdlEventHook hook, void* user);
void RemoveSdlEventHook(TSdlEventHook hook, void* user);

// Starts SDL's video, timer and event parts once; false when there is no display.
bool EnsureVideo();

} // namespace win32
