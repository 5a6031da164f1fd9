// Read-back for tests: what the OpenGL device drew, from a render target, its depth and stencil
// buffer, or the window Present shows it in.
#include "d3d8/d3d8_gl.h"
#include "d3d8/d3d8test.h"

#include <cstring>

namespace d3d8impl {

// Copies what the device has drawn into vectors, for the free functions at the end, which find the
// GLDevice behind the interface and return nothing for another kind of device. Each read sends the
// held draws and makes the context current first, so that it sees the draws made so far. It then
// binds a source framebuffer, reads tightly packed rows and binds boundFbo_ again, which keeps
// that field true for the drawing code. Rows come out top first.
std::vector<DWORD> GLDevice::ReadPixels(Surface* s, UINT x, UINT y, UINT w, UINT h) {
    SendHeldDraws();
    Current();
    if (!s) s = st_->backBuffer;
    GLuint fbo = s == st_->backBuffer ? bbFbo_ : FramebufferFor(s, nullptr);
    // glReadPixels cannot read a multisampled framebuffer, so where a resolve framebuffer exists
    // the picture is resolved into it and read from there.
    if (s == st_->backBuffer && bbResolveFbo_) {
        Resolve();
        fbo = bbResolveFbo_;
    }
    // Subtracting keeps the test from wrapping: with x 10 and w 0xFFFFFFFF, x + w would be 9 and
    // pass, but w is compared with Width - 10.
    if (!fbo || x > s->Width || y > s->Height || w > s->Width - x || h > s->Height - y) return {};
    std::vector<DWORD> out(static_cast<size_t>(w) * h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, boundFbo_);
    // These formats have no alpha, so the top byte is made opaque.
    if (s->Format == D3DFMT_X8R8G8B8 || s->Format == D3DFMT_R5G6B5)
        for (DWORD& p : out) p |= 0xFF000000u;
    return out;
}

std::vector<DWORD> GLDevice::ReadWindow(UINT* width, UINT* height) {
    SendHeldDraws();
    Current();
    int w = 0, h = 0;
    win32::GLDrawableSize(st_->window, w, h);
    if (width) *width = UINT(w);
    if (height) *height = UINT(h);
    if (w <= 0 || h <= 0) return {};
    std::vector<DWORD> rows(static_cast<size_t>(w) * h), out(rows.size());
    // The window's back buffer is undefined after a swap, so the picture is copied into it anew
    // before the read.
    BlitToWindow();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, boundFbo_);
    // With 480 rows, output row 0 comes from row 479 as read.
    for (int y = 0; y < h; ++y)  // the window's rows run bottom first
        std::memcpy(&out[size_t(y) * w], &rows[size_t(h - 1 - y) * w], size_t(w) * 4);
    return out;
}

// T must be the type that `type` names, since GL writes straight into the vector.
template <typename T>
std::vector<T> GLDevice::ReadDepthStencil(GLenum what, GLenum type, UINT x, UINT y, UINT w, UINT h) {
    SendHeldDraws();
    Current();
    // Multisampled depth cannot be read with glReadPixels and is not resolved here, so the result
    // is empty.
    if (!st_->depth || st_->params.MultiSampleType != D3DMULTISAMPLE_NONE) return {};
    if (x > st_->target->Width || y > st_->target->Height || w > st_->target->Width - x || h > st_->target->Height - y) return {};
    std::vector<T> out(static_cast<size_t>(w) * h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, FramebufferFor(st_->target, st_->depth));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, what, type, out.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, boundFbo_);
    return out;
}

}  // namespace d3d8impl

std::vector<DWORD> D3D8ReadPixels(IDirect3DDevice8* device, IDirect3DSurface8* surface, UINT x, UINT y, UINT w,
                                  UINT h) {
    auto* d = dynamic_cast<d3d8impl::GLDevice*>(device);
    if (!d) return {};
    auto* s = surface ? dynamic_cast<d3d8impl::Surface*>(surface) : nullptr;
    // A null surface stands for the back buffer; one of another kind, such as a depth surface,
    // gives an empty result.
    if (surface &&
        (!s || (s->Kind != d3d8impl::SurfaceKind::BackBuffer && s->Kind != d3d8impl::SurfaceKind::TextureLevel)))
        return {};
    return d->ReadPixels(s, x, y, w, h);
}

std::vector<DWORD> D3D8ReadWindow(IDirect3DDevice8* device, UINT* width, UINT* height) {
    auto* d = dynamic_cast<d3d8impl::GLDevice*>(device);
    return d ? d->ReadWindow(width, height) : std::vector<DWORD>{};
}

std::vector<float> D3D8ReadDepth(IDirect3DDevice8* device, UINT x, UINT y, UINT w, UINT h) {
    auto* d = dynamic_cast<d3d8impl::GLDevice*>(device);
    return d ? d->ReadDepthStencil<float>(GL_DEPTH_COMPONENT, GL_FLOAT, x, y, w, h) : std::vector<float>{};
}

std::vector<BYTE> D3D8ReadStencil(IDirect3DDevice8* device, UINT x, UINT y, UINT w, UINT h) {
    auto* d = dynamic_cast<d3d8impl::GLDevice*>(device);
    return d ? d->ReadDepthStencil<BYTE>(GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, x, y, w, h) : std::vector<BYTE>{};
}
