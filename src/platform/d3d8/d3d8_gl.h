// Inside the OpenGL back end: the device, shared by its files (device and back buffer, state,
// resources, draws, the bump-environment program, read-back). Every render target, the back
// buffer included, is a framebuffer object stored top row first, so the projection is turned
// upside down on the way in and Present turns the picture back when it copies it to the window.
#pragma once

#include "d3d8/d3d8_convert.h"
#include "d3d8/d3d8_core.h"
#include "d3d8/d3d8_sent_gl.h"
#include "win32/gl_context.h"

#include <map>
#include <tuple>
#include <vector>

namespace d3d8impl {

// What a framebuffer object has attached: it is made once per combination and kept.
struct FramebufferKey {
    GLuint Colour;       // a texture's name (ColourIsTexture) or a renderbuffer's
    bool ColourIsTexture;
    UINT Level;          // of the texture
    GLuint Depth;        // a renderbuffer's name; 0: none
    bool operator<(const FramebufferKey& o) const {
        return std::tie(Colour, ColourIsTexture, Level, Depth) < std::tie(o.Colour, o.ColourIsTexture, o.Level, o.Depth);
    }
};

class GLDevice final : public DeviceBase {
public:
    GLDevice(ObjectBase* object, HWND window, DWORD behavior, const D3DPRESENT_PARAMETERS& params,
             win32::TGLContext context);
    ~GLDevice() override;

    // Read-back for tests (d3d8_readback_gl.cpp).
    std::vector<DWORD> ReadPixels(Surface* s, UINT x, UINT y, UINT w, UINT h);
    std::vector<DWORD> ReadWindow(UINT* width, UINT* height);
    template <typename T>
    std::vector<T> ReadDepthStencil(GLenum what, GLenum type, UINT x, UINT y, UINT w, UINT h);

    // Stages of the bump-environment program.
    static constexpr int kShaderStages = 4;

protected:
    // ---- device, back buffer, render targets (d3d8_device_gl.cpp) -----------------------------
    void Current();
    void InitContext();
    void ContextDefaults();
    void DestroyBackBuffer();
    HRESULT BackendReset(const D3DPRESENT_PARAMETERS& p) override;
    void Resolve();
    void BlitToWindow();
    HRESULT BackendPresent() override;
    // Waits, sleeping, until the presentation interval the device was made with has passed
    // since the previous present.
    void WaitForPresentInterval();
    GLuint FramebufferFor(Surface* colour, Surface* depth);
    // Forget the framebuffers that have this texture or this renderbuffer attached, or all.
    void DropFramebuffersOfTexture(GLuint texture);
    void DropFramebuffersOfRenderbuffer(GLuint renderbuffer);
    void DropAllFramebuffers();
    void BackendTargetChanged() override { targetDirty_ = true; }
    template <typename Uses>
    void DropFramebuffersThat(Uses uses);
    void BindTarget();
    void BackendClear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                      DWORD stencil) override;

    // ---- resources (d3d8_resource_gl.cpp) -----------------------------------------------------
    void OnResourceDestroyed(ResourceCore* r) override;
    // Uploads a new or changed texture, bound on `unit` for it.
    void EnsureTexture(Texture* t, DWORD unit);
    void EnsureBuffer(ResourceCore* r, const std::vector<BYTE>& data, GLenum target);
    GLuint DepthName(Surface* d);

    // ---- sending only what changed (d3d8_state_gl.cpp) ---------------------------------------
    void Toggle(int cap, bool on);
    void Unit(DWORD s);
    void ClientUnit(DWORD s);
    DWORD SomeUnit() const;  // the active unit, or 0 when not known
    void UnitToggle(DWORD s, Sent<bool>& slot, GLenum cap, bool on);
    void BindTexture(DWORD s, GLuint name);
    void TexEnv(DWORD s, int e, GLint value);
    void TexEnvScale(DWORD s, bool alpha, float value);
    void LoadMatrix(GLenum mode, Sent<Mat4>& slot, const Mat4& m);
    void BindBuffer(GLenum target, GLuint name);
    void UseProgram(GLuint program);
    void ForgetDeleted(char kind, GLuint name);
    void Scissor(const std::array<GLint, 4>& r);
    void Masks(bool r, bool g, bool b, bool a, bool depth, GLuint stencil);

    // ---- states and texture stages sent to GL (d3d8_state_gl.cpp) ----------------------------
    void ApplyDrawStates(bool pretransformed, bool hasDiffuse);
    void ApplyViewport();
    void ApplyMasks();
    void ApplyRenderStates();
    DWORD FogMode() const;
    void ApplyFog();
    void ApplyTransforms(bool pretransformed);
    void ApplyLights();
    void ApplyMaterial(bool colourFromVertex);
    void Combine(DWORD s, bool alpha, DWORD op, DWORD arg1, DWORD arg2);
    DWORD ActiveStages() const;
    void ApplySampler(DWORD s, const Texture* t);
    void ApplyStages(bool pretransformed);
    void ApplyTexCoords(DWORD s, bool pretransformed);

    // ---- the bump-environment program (d3d8_bump_gl.cpp) -------------------------------------
    void BuildProgram();
    bool NeedsProgram(DWORD stages) const;
    void ApplyProgram(DWORD stages, const float factor[4]);

    // ---- drawing (d3d8_draw_gl.cpp) ----------------------------------------------------------
    void BackendDraw(const DrawSource& d) override;
    void DrawArrays(const DrawSource& d, bool pre, bool hasDiffuse, bool hasNormal);

private:
    win32::TGLContext ctx_;
    LONGLONG nextPresent_ = 0;  // counter value before which the next present waits
    GLuint bbFbo_ = 0, bbColour_ = 0, bbDepth_ = 0, bbResolveFbo_ = 0, bbResolveColour_ = 0;
    GLuint boundFbo_ = 0;
    bool targetDirty_ = true;
    std::map<FramebufferKey, GLuint> fbos_;
    GLuint samplers_[D3DTSS_STAGES] = {};
    GLuint white_ = 0;
    GLuint program_ = 0;
    // Uniform locations of the program, in the order of SentUniforms.
    GLint opsAt_[6] = {}, stagesAt_ = -1, bumpAt_[3] = {}, factorAt_ = -1, fogModeAt_ = -1;
    bool programOn_ = false;
    bool colourMaterialOn_ = false;
    std::vector<float> positions_;
    bool lastPretransformed_ = false;
    SentState sent_;
};

}  // namespace d3d8impl
