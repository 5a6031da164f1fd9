#include "GLWindow.h"

#include <SDL.h>

#include "win32/sdl_window.h"

struct TestWindow::Impl {
    TWin32Window window;
};

TestWindow::TestWindow(int width, int height) : impl_(new Impl) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    // What the window layer sets before it makes a window the graphics layer draws in.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    impl_->window.sdl = SDL_CreateWindow("test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                         SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
}

TestWindow::~TestWindow() {
    if (impl_->window.sdl) SDL_DestroyWindow(impl_->window.sdl);
    delete impl_;
    // SDL's video stays up for the whole run: shutting it down unloads the GL driver, and the
    // leak checker could then no longer tell the driver's own allocations from ours.
}

HWND TestWindow::Handle() { return &impl_->window; }
bool TestWindow::Ok() const { return impl_->window.sdl != nullptr; }

D3DPRESENT_PARAMETERS WindowedParams(HWND window, UINT width, UINT height, D3DFORMAT format,
                                     D3DMULTISAMPLE_TYPE samples) {
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = format;
    p.BackBufferCount = 1;
    p.MultiSampleType = samples;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window;
    p.Windowed = 1;
    p.EnableAutoDepthStencil = 1;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    return p;
}
