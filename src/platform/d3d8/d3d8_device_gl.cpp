// The OpenGL device: its context, the back buffer and Present, render targets as framebuffer
// objects, and Clear.
#include "d3d8/d3d8_gl.h"

#include <algorithm>

namespace d3d8impl {

GLDevice::GLDevice(ObjectBase* object, HWND window, DWORD behavior, const D3DPRESENT_PARAMETERS& params,
                   win32::TGLContext context)
    : DeviceBase(object, window, behavior, params), ctx_(context) {
    // The context's own objects come first, then the back buffer storage, then the surfaces that
    // stand for it, and last the notice that there is a target. st_->params is used because it
    // holds the corrected back buffer count.
    InitContext();
    BackendReset(st_->params);
    MakeDeviceSurfaces();
    BackendTargetChanged();
}

GLDevice::~GLDevice() {
    // The steps below delete GL names, which needs this context current; the context itself
    // therefore goes last.
    Current();
    ReleaseAll();
    DestroyBackBuffer();
    for (auto& f : fbos_) glDeleteFramebuffers(1, &f.second);
    fbos_.clear();
    glDeleteSamplers(D3DTSS_STAGES, samplers_);
    glDeleteTextures(1, &white_);
    if (program_) glDeleteProgram(program_);
    // Unbound before deletion, so the thread is not left with a deleted context as its current
    // one.
    win32::MakeGLContextCurrent(st_->window, nullptr);
    win32::DeleteGLContext(ctx_);
}

// Another device may have made its own context current, so back-end entry points such as
// BackendClear call this before any GL call. It switches only when needed.
void GLDevice::Current() {
    if (win32::CurrentGLContext() != ctx_) win32::MakeGLContextCurrent(st_->window, ctx_);
}

void GLDevice::InitContext() {
    Current();
    glGenSamplers(D3DTSS_STAGES, samplers_);
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    const DWORD white = 0xFFFFFFFFu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &white);
    // The texture has a single level. Without this limit a filter that uses mip levels would treat
    // it as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    BuildProgram();
    ContextDefaults();
}

// The settings the back end keeps for the context's whole life, sent again at every Reset so
// that a Reset always starts from a known context.
void GLDevice::ContextDefaults() {
    // Direct3D's clip space depth runs from 0 to 1, whereas OpenGL's default is -1 to 1.
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    // Direct3D takes a flat-shaded primitive's colour from its first vertex, OpenGL by default
    // from the last.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // Keeps the specular colour out of texturing, so that it is added after the texture as in
    // Direct3D.
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glHint(GL_FOG_HINT, GL_NICEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    // Rows are read without padding: a row of three one-byte texels takes 3 bytes, where the
    // default alignment would expect 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (DWORD s = 0; s < D3DTSS_STAGES; ++s) glBindSampler(s, samplers_[s]);
    // Camera-space positions: eye-linear planes given under an identity modelview.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float planes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
    for (DWORD s = 0; s < D3DTSS_STAGES; ++s) {
        glActiveTexture(GL_TEXTURE0 + s);
        // Each plane picks one component, so S, T, R and Q receive the x, y, z and w of the
        // camera-space position.
        for (int c = 0; c < 4; ++c) glTexGenfv(coords[c], GL_EYE_PLANE, planes[c]);
    }
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
    programOn_ = false;
    colourMaterialOn_ = false;
    // The scissor test stays on between calls, so code that needs it off, such as the blits, must
    // turn it on again.
    glEnable(GL_SCISSOR_TEST);
    // Whatever GL holds besides is not known any more: everything is sent at the next draw.
    sent_.Forget();
}

// ---- back buffer ---------------------------------------------------------------------------

void GLDevice::DestroyBackBuffer() {
    // OpenGL ignores the name 0 in these deletions, so this also works before the first back
    // buffer exists or when parts of it were not made. Zeroing the names matters: Resolve takes a
    // zero bbResolveFbo_ to mean there is no multisampling.
    GLuint rbs[3] = {bbColour_, bbDepth_, bbResolveColour_};
    glDeleteRenderbuffers(3, rbs);
    GLuint fbs[2] = {bbFbo_, bbResolveFbo_};
    glDeleteFramebuffers(2, fbs);
    bbColour_ = bbDepth_ = bbResolveColour_ = bbFbo_ = bbResolveFbo_ = 0;
}

HRESULT GLDevice::BackendReset(const D3DPRESENT_PARAMETERS& p) {
    Current();
    ContextDefaults();
    DestroyBackBuffer();
    // Cached framebuffers may use the renderbuffers just deleted. OpenGL can hand out the same
    // names again, and an old key would then match a new buffer.
    DropAllFramebuffers();
    // The multisample type's number is the sample count, so a type of 4 asks for 4 samples; 0
    // gives plain storage.
    GLsizei samples = p.MultiSampleType == D3DMULTISAMPLE_NONE ? 0 : static_cast<GLsizei>(p.MultiSampleType);
    GLenum storage = gl_renderbuffer_from_d3dformat(p.BackBufferFormat);
    glGenRenderbuffers(1, &bbColour_);
    glBindRenderbuffer(GL_RENDERBUFFER, bbColour_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, storage, p.BackBufferWidth, p.BackBufferHeight);
    glGenFramebuffers(1, &bbFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, bbFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, bbColour_);
    if (p.EnableAutoDepthStencil) {
        glGenRenderbuffers(1, &bbDepth_);
        glBindRenderbuffer(GL_RENDERBUFFER, bbDepth_);
        // Depth storage is always 24 bits with 8 of stencil, whatever depth format was asked for,
        // so it can fill the combined attachment.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, p.BackBufferWidth,
                                         p.BackBufferHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, bbDepth_);
    }
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // OpenGL cannot stretch a multisampled buffer in a blit, so a single-sample copy of the same
    // size is kept for Present.
    if (samples > 0) {
        glGenRenderbuffers(1, &bbResolveColour_);
        glBindRenderbuffer(GL_RENDERBUFFER, bbResolveColour_);
        glRenderbufferStorage(GL_RENDERBUFFER, storage, p.BackBufferWidth, p.BackBufferHeight);
        glGenFramebuffers(1, &bbResolveFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, bbResolveFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, bbResolveColour_);
        complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    // Left bound and recorded in boundFbo_, the name that the blits put back when they are done.
    glBindFramebuffer(GL_FRAMEBUFFER, bbFbo_);
    boundFbo_ = bbFbo_;
    // Full screen is the window layer's business (desktop full screen from the window
    // style); Present stretches the back buffer over whatever the window covers.
    return complete ? D3D_OK : D3DERR_OUTOFVIDEOMEMORY;
}

void GLDevice::Resolve() {
    if (!bbResolveFbo_) return;
    // The scissor rectangle would otherwise cut the blit down to the current viewport.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, bbFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, bbResolveFbo_);
    GLint w = st_->params.BackBufferWidth, h = st_->params.BackBufferHeight;
    // Source and destination must match in size here, as OpenGL requires when it combines samples.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, boundFbo_);
    glEnable(GL_SCISSOR_TEST);
}

// The back buffer stretched over the whole window; our rows run top first, the window's
// bottom first.
void GLDevice::BlitToWindow() {
    Resolve();
    GLuint src = bbResolveFbo_ ? bbResolveFbo_ : bbFbo_;
    int dw = 0, dh = 0;
    win32::GLDrawableSize(st_->window, dw, dh);
    GLint w = st_->params.BackBufferWidth, h = st_->params.BackBufferHeight;
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The destination runs from dh to 0, so row 0 lands at the top of the window. Equal sizes are
    // copied exactly with GL_NEAREST; a 640 by 480 buffer in a 1280 by 960 window is smoothed with
    // GL_LINEAR.
    glBlitFramebuffer(0, 0, w, h, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, (dw == w && dh == h) ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, boundFbo_);
    glEnable(GL_SCISSOR_TEST);
}

HRESULT GLDevice::BackendPresent() {
    Current();
    BlitToWindow();
    // The wait comes after the blit and before the swap, so the time spent drawing counts towards
    // the interval.
    WaitForPresentInterval();
    win32::SwapGLWindow(st_->window);
    return D3D_OK;
}

// Refresh periods a present waits for: none with IMMEDIATE, one with DEFAULT and ONE, two to
// four with TWO to FOUR (flag values 2, 4, 8).
static int RefreshPeriods(UINT interval) {
    switch (interval) {
    case D3DPRESENT_INTERVAL_IMMEDIATE: return 0;
    case 2: return 2;
    case 4: return 3;
    case 8: return 4;
    default: return 1;
    }
}

// GL swaps do not wait (a virtual display has no retrace to wait for); the interval is kept
// here, by sleeping until a refresh period has passed since the previous present.
void GLDevice::WaitForPresentInterval() {
    const int periods = RefreshPeriods(st_->params.FullScreen_PresentationInterval);
    LONGLONG frequency = 0, now = 0;
    if (periods == 0 || !QueryPerformanceFrequency(&frequency) || !QueryPerformanceCounter(&now)) return;
    // Counter ticks for the wait: at 10000000 ticks a second, 2 periods at 60 Hz give 333333
    // ticks, about 33 ms.
    const LONGLONG period = frequency * periods / win32::GLRefreshRate(st_->window);
    if (nextPresent_ > now) {
        ::Sleep(static_cast<DWORD>((nextPresent_ - now) * 1000 / frequency));
        // Read again because the sleep may end early or late.
        QueryPerformanceCounter(&now);
    }
    // A present that is on time counts from the planned moment, so small errors do not add up. A
    // late one counts from now, so later frames do not rush to catch up: planned 1000 and now 1500
    // gives 1500 plus the period.
    nextPresent_ = std::max(nextPresent_, now) + period;
}

// ---- render targets ------------------------------------------------------------------------

GLuint GLDevice::FramebufferFor(Surface* colour, Surface* depth) {
    // The back buffer with its own depth surface, or with none when none was made, already has a
    // framebuffer. Any other pairing is looked up in the cache or built there.
    if (colour == st_->backBuffer && (depth == st_->autoDepth || (!depth && !st_->autoDepth))) return bbFbo_;
    GLuint colourName = 0;
    bool colourTexture = false;
    if (colour->Kind == SurfaceKind::BackBuffer) colourName = bbColour_;
    else if (colour->Kind == SurfaceKind::TextureLevel) {
        // Comes before Name is read, so that the texture exists in OpenGL by then.
        EnsureTexture(colour->Owner, SomeUnit());
        colourName = colour->Owner->Name;
        colourTexture = true;
    } else
        return 0;
    GLuint depthName = DepthName(depth);
    // The level is 0 for a renderbuffer, so the same buffer and depth always give the same key.
    FramebufferKey key{colourName, colourTexture, colourTexture ? colour->Level : 0, depthName};
    auto it = fbos_.find(key);
    if (it != fbos_.end()) return it->second;
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (colourTexture)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colourName, colour->Level);
    else
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourName);
    if (depthName) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthName);
    // Building the framebuffer changed the binding; this puts back the one boundFbo_ records.
    glBindFramebuffer(GL_FRAMEBUFFER, boundFbo_);
    fbos_[key] = fbo;
    return fbo;
}

// Deletes the cached framebuffers whose key the given test accepts. It goes on from the iterator
// that erase returns, since the erased one is no longer valid.
template <typename Uses>
void GLDevice::DropFramebuffersThat(Uses uses) {
    for (auto it = fbos_.begin(); it != fbos_.end();) {
        if (uses(it->first)) {
            // Deleting the bound framebuffer makes OpenGL fall back to framebuffer 0, so the
            // record follows it, and the dirty flag has BindTarget choose again before the next
            // use.
            if (boundFbo_ == it->second) {
                boundFbo_ = 0;
                targetDirty_ = true;
            }
            glDeleteFramebuffers(1, &it->second);
            it = fbos_.erase(it);
        } else
            ++it;
    }
}

// Textures and renderbuffers are numbered separately in OpenGL, so texture 5 and renderbuffer 5
// can both exist; the kind is compared along with the name.
void GLDevice::DropFramebuffersOfTexture(GLuint texture) {
    DropFramebuffersThat([&](const FramebufferKey& k) { return k.ColourIsTexture && k.Colour == texture; });
}

// Looks at colour and depth, as depth is always a renderbuffer. The name must not be 0, which in a
// key means no depth.
void GLDevice::DropFramebuffersOfRenderbuffer(GLuint renderbuffer) {
    DropFramebuffersThat([&](const FramebufferKey& k) {
        return (!k.ColourIsTexture && k.Colour == renderbuffer) || k.Depth == renderbuffer;
    });
}

void GLDevice::DropAllFramebuffers() {
    DropFramebuffersThat([](const FramebufferKey&) { return true; });
}

// Changes of target only set the flag; the framebuffer is found and bound here, when it is needed.
// The viewport is then marked to be sent again for the new target.
void GLDevice::BindTarget() {
    if (!targetDirty_ || !st_->target) return;
    boundFbo_ = FramebufferFor(st_->target, st_->depth);
    glBindFramebuffer(GL_FRAMEBUFFER, boundFbo_);
    targetDirty_ = false;
    st_->dirty |= DirtyViewport;
}

void GLDevice::BackendClear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                            DWORD stencil) {
    Current();
    BindTarget();
    ApplyViewport();
    // Cleared only after BindTarget, which may have set the flag, and ApplyViewport, which has
    // just dealt with it.
    st_->dirty &= ~DirtyViewport;
    // A clear writes whatever the write masks say.
    Masks(true, true, true, true, true, 0xFF);
    float c[4];
    gl_from_d3dcolor(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    glClearDepth(z);
    // Only the low 8 bits fit the stencil buffer: 0x1FF clears to 0xFF.
    glClearStencil(static_cast<GLint>(stencil & 0xFF));
    GLbitfield bits = gl_from_d3dclear(flags);
    if (count == 0) {
        glClear(bits);
    } else {
        for (DWORD i = 0; i < count; ++i) {
            // Each rectangle is cut to the viewport: x from 0 to 100 in a viewport from 50 to 150
            // clears 50 to 100. The scissor does the cutting because glClear ignores the viewport.
            LONG x1 = std::max<LONG>(rects[i].x1, st_->viewport.X);
            LONG y1 = std::max<LONG>(rects[i].y1, st_->viewport.Y);
            LONG x2 = std::min<LONG>(rects[i].x2, st_->viewport.X + st_->viewport.Width);
            LONG y2 = std::min<LONG>(rects[i].y2, st_->viewport.Y + st_->viewport.Height);
            // A rectangle wholly outside the viewport, or an empty or reversed one, is skipped; a
            // negative scissor size would be an OpenGL error.
            if (x2 <= x1 || y2 <= y1) continue;
            Scissor({GLint(x1), GLint(y1), GLint(x2 - x1), GLint(y2 - y1)});
            glClear(bits);
        }
        // Puts the scissor back to the viewport, so later draws are not cut to the last rectangle.
        Scissor({GLint(st_->viewport.X), GLint(st_->viewport.Y), GLint(st_->viewport.Width),
                 GLint(st_->viewport.Height)});
    }
    // Returns to the write masks the render states ask for, which were opened for the clear.
    ApplyMasks();
}

}  // namespace d3d8impl
