// The Direct3D object over OpenGL: Direct3DCreate8 reads the desktop, CreateDevice makes a GL
// context on the device window and checks that it can do what the device needs.
#include "d3d8/d3d8_gl.h"

#include <algorithm>

namespace d3d8impl {

// Makes the OpenGL device. Direct3DCreate8 measures the desktop and builds the object;
// CreateDevice then validates the call, makes a context current on the window, learns the sample
// limit from it and hands the context to a new GLDevice. The order matters: the GL queries need a
// current context, and the present parameters are checked against the limit one of them returns.
class GLObject final : public ObjectBase {
public:
    GLObject(UINT w, UINT h, D3DFORMAT f) : ObjectBase(w, h, f, "OpenGL") {}

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND window, DWORD behavior, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice8** device) override {
        if (!device) return D3DERR_INVALIDCALL;
        *device = nullptr;
        HRESULT hr = ValidateCreate(adapter, type, window, params);
        if (FAILED(hr)) return hr;
        // ValidateCreate has refused null parameters by now. Their window, when given, wins over
        // the argument.
        HWND target = params->hDeviceWindow ? params->hDeviceWindow : window;
        if (!win32::HasGLSurface(target)) return D3DERR_INVALIDCALL;
        win32::TGLContext ctx = win32::CreateGLContext(target);
        if (!ctx) return D3DERR_NOTAVAILABLE;
        if (!win32::MakeGLContextCurrent(target, ctx) || !ContextUsable()) {
            win32::DeleteGLContext(ctx);
            return D3DERR_NOTAVAILABLE;
        }
        // Swaps do not wait for the display; the device spaces its presents itself in
        // WaitForPresentInterval.
        win32::SetGLSwapInterval(0);
        GLint samples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &samples);
        // Held to 0 to 16, the counts Direct3D can name: 32 becomes 16, and 1 becomes 0 on the
        // next line.
        MaxSamples = static_cast<UINT>(std::min(16, std::max(0, samples)));
        if (MaxSamples < 2) MaxSamples = 0;
        if (!ValidPresentParameters(*params)) {
            win32::MakeGLContextCurrent(target, nullptr);
            win32::DeleteGLContext(ctx);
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
        // GL before 3.0 does not know the version queries and leaves major at 0, so it is refused
        // too.
        if (major < 3) return false;
        bool clip = major > 4 || (major == 4 && minor >= 5) || win32::GLExtensionSupported("GL_ARB_clip_control");
        GLint profile = 0;
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
        // Profiles came with 3.2, so 3.0 and 3.1 pass without the bit, while a 4.6 core context is
        // refused.
        bool compat = (major == 3 && minor < 2) || (profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT);
        return clip && compat;
    }
};

}  // namespace d3d8impl

IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    int width = 0, height = 0, bytesPerPixel = 0;
    if (!win32::GLDesktopMode(width, height, bytesPerPixel)) return nullptr;
    // A 24-bit desktop counts as 32 bits.
    D3DFORMAT format = bytesPerPixel == 2 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
    return new d3d8impl::GLObject(static_cast<UINT>(width), static_cast<UINT>(height), format);
}
