// Inside the platform layers only: the window object behind an HWND. The window layer creates
// it (always with SDL_WINDOW_OPENGL); the graphics layer makes its GL context on `sdl`.
#pragma once

struct SDL_Window;

struct TWin32Window {
    SDL_Window* sdl = nullptr;
};
