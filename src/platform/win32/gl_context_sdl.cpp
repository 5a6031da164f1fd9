// The GL context of the graphics layer over SDL's, on the SDL window behind an HWND.
#include "win32/gl_context.h"

#include "win32/sdl_window.h"

#include <SDL.h>

namespace win32 {

// Answers the graphics layer's questions and requests by passing them to SDL, using the SDL window
// held by the HWND. HasGLSurface guards the calls that need a window, so a null or off-screen one
// gives a plain result: no context, false, a zero size or 60 Hz. The desktop mode is available
// only after the window layer has started SDL's video.
bool GLDesktopMode(int& width, int& height, int& bytesPerPixel) {
    // The display is opened by the window layer (StartDisplay), never from here.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
    width = mode.w;
    height = mode.h;
    bytesPerPixel = SDL_BYTESPERPIXEL(mode.format);
    return true;
}

bool HasGLSurface(HWND window) { return window && window->sdl; }

TGLContext CreateGLContext(HWND window) { return HasGLSurface(window) ? SDL_GL_CreateContext(window->sdl) : nullptr; }

void DeleteGLContext(TGLContext context) {
    if (context) SDL_GL_DeleteContext(context);
}

bool MakeGLContextCurrent(HWND window, TGLContext context) {
    // A null context still needs a window with a surface; without one nothing is released and the
    // result is false.
    return HasGLSurface(window) && SDL_GL_MakeCurrent(window->sdl, context) == 0;
}

TGLContext CurrentGLContext() { return SDL_GL_GetCurrentContext(); }

bool GLExtensionSupported(const char* name) { return SDL_GL_ExtensionSupported(name) == SDL_TRUE; }

void SetGLSwapInterval(int interval) { SDL_GL_SetSwapInterval(interval); }

void GLDrawableSize(HWND window, int& width, int& height) {
    // Set first, so a window without a surface leaves zeros.
    width = height = 0;
    if (HasGLSurface(window)) SDL_GL_GetDrawableSize(window->sdl, &width, &height);
}

void SwapGLWindow(HWND window) {
    if (HasGLSurface(window)) SDL_GL_SwapWindow(window->sdl);
}

int GLRefreshRate(HWND window) {
    SDL_DisplayMode mode{};
    // SDL gives a rate of 0 when it is unspecified, which falls through to 60.
    if (HasGLSurface(window) && SDL_GetWindowDisplayMode(window->sdl, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 60;
}

}  // namespace win32
