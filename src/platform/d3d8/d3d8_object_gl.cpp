// The Direct3D object over OpenGL: Direct3DCreate8 reads the desktop, CreateDevice makes a GL
// context on the device window and checks that it can do what the device needs.
#include "d3d8/d3d8_gl.h"

#include "win32/sdl_window.h"

#include <algorithm>

namespace d3d8impl {

class GLObject final : public ObjectBase {
public:
    GLObject(UINT w, UINT h, D3DFORMAT f) : ObjectBase(w, h, f, "OpenGL") {}

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND window, DWORD behavior, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice8** device) override {
        if (!device) return D3DERR_INVALIDCALL;
        *device = nullptr;
        HRESULT hr = ValidateCreate(adapter, type, window, params);
        if (FAILED(hr)) return hr;
        HWND target = params->hDeviceWindow ? params->hDeviceWindow : window;
        if (!target || !target->sdl) return D3DERR_INVALIDCALL;
        SDL_GLContext ctx = SDL_GL_CreateContext(target->sdl);
        if (!ctx) return D3DERR_NOTAVAILABLE;
        if (SDL_GL_MakeCurrent(target->sdl, ctx) != 0 || !ContextUsable()) {
            SDL_GL_DeleteContext(ctx);
            return D3DERR_NOTAVAILABLE;
        }
        SDL_GL_SetSwapInterval(0);
        GLint samples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &samples);
        MaxSamples = static_cast<UINT>(std::min(16, std::max(0, samples)));
        if (MaxSamples < 2) MaxSamples = 0;
        if (!ValidPresentParameters(*params)) {
            SDL_GL_MakeCurrent(target->sdl, nullptr);
            SDL_GL_DeleteContext(ctx);
            return D3DERR_INVALIDCALL;
        }
        *device = new GLDevice(this, target, behavior, *params, ctx);
        return D3D_OK;
    }

private:
    // Framebuffer objects, combiners, stencil wrapping and Direct3D's depth range are needed.
    static bool ContextUsable() {
        GLint major = 0, minor = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        if (major < 3) return false;
        bool clip = major > 4 || (major == 4 && minor >= 5) || SDL_GL_ExtensionSupported("GL_ARB_clip_control");
        GLint profile = 0;
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
        bool compat = (major == 3 && minor < 2) || (profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT);
        return clip && compat;
    }
};

}  // namespace d3d8impl

IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return nullptr;
    // A 24-bit desktop counts as 32 bits.
    D3DFORMAT format = SDL_BYTESPERPIXEL(mode.format) == 2 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
    return new d3d8impl::GLObject(static_cast<UINT>(mode.w), static_cast<UINT>(mode.h), format);
}
