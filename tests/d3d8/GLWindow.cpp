#include "GLWindow.h"

#include <SDL.h>

#include "win32/sdl_window.h"

struct TestWindow::Impl {
    TWin32Window window;
};

TestWindow::TestWindow(int width, int height) : impl_(new Impl) {
    // The window layer's start: the desktop only (never the off-screen stand-in), waited for a moment
    // when the server is busy.
    if (!win32::EnsureVideo()) return;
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

bool CreateWindowDevice(TestWindow& window, UINT width, UINT height, IDirect3D8** d3d, IDirect3DDevice8** device) {
    *device = nullptr;
    *d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!*d3d)
        return false;
    D3DPRESENT_PARAMETERS params = WindowedParams(window.Handle(), width, height);
    if ((*d3d)->CreateDevice(0, D3DDEVTYPE_HAL, window.Handle(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &params,
                             device) != D3D_OK) {
        *device = nullptr;
        (*d3d)->Release();
        *d3d = nullptr;
        return false;
    }
    return true;
}
