// Resources in GL objects: textures uploaded from their CPU copy when changed, buffers as GL
// buffers, created depth surfaces as renderbuffers; each GL object goes with its resource.
#include "d3d8/d3d8_gl.h"

namespace d3d8impl {

// Name 0 means there is no GL object to free. Otherwise Kind, set by the resource's constructor,
// picks the matching delete call.
void GLDevice::OnResourceDestroyed(ResourceCore* r) {
    if (!r->Name) return;
    Current();
    switch (r->Kind) {
    case 'V':
    case 'I':
        glDeleteBuffers(1, &r->Name);
        ForgetDeleted(r->Kind, r->Name);
        break;
    case 'T':
        // Framebuffers that use the texture go first, while its name still stands for it.
        DropFramebuffersOfTexture(r->Name);
        glDeleteTextures(1, &r->Name);
        ForgetDeleted(r->Kind, r->Name);
        break;
    case 'D':
        DropFramebuffersOfRenderbuffer(r->Name);
        glDeleteRenderbuffers(1, &r->Name);
        break;
    }
    r->Name = 0;
}

void GLDevice::EnsureTexture(Texture* t, DWORD unit) {
    if (t->Name && !t->Dirty) return;
    GLPixelFormat pf = gl_from_d3dformat(t->Format);
    bool fresh = t->Name == 0;
    if (fresh) glGenTextures(1, &t->Name);
    BindTexture(unit, t->Name);
    // GL expects a mip chain down to 1 x 1 unless told where it ends: three levels give a last
    // level of 2.
    if (fresh) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(t->Levels.size()) - 1);
    for (size_t i = 0; i < t->Levels.size(); ++i) {
        Texture::Level& l = t->Levels[i];
        if (!fresh && !l.Dirty) continue;
        bool rt = (t->Usage() & D3DUSAGE_RENDERTARGET) != 0;
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), pf.internal, l.Width, l.Height, 0, pf.format, pf.type,
                     rt ? nullptr : l.Bits.data());
        l.Dirty = false;
    }
    t->Dirty = false;
    st_->dirty |= DirtyTextures;  // the unit's binding changed
}

// Creates the buffer at first use and binds it even when its data is unchanged. Changed data is
// sent whole, not just the locked range.
void GLDevice::EnsureBuffer(ResourceCore* r, const std::vector<BYTE>& data, GLenum target) {
    if (!r->Name) glGenBuffers(1, &r->Name);
    BindBuffer(target, r->Name);
    if (r->Dirty) {
        GLenum usage = (r->Usage() & D3DUSAGE_DYNAMIC) ? GL_STREAM_DRAW : GL_STATIC_DRAW;
        glBufferData(target, static_cast<GLsizeiptr>(data.size()), data.data(), usage);
        r->Dirty = false;
    }
}

// Gives the renderbuffer for a depth surface, created at first use, or 0 for null and for kinds
// that have none. The sample type serves as the count: D3DMULTISAMPLE_NONE is 0, which asks GL for
// plain storage.
GLuint GLDevice::DepthName(Surface* d) {
    if (!d) return 0;
    if (d->Kind == SurfaceKind::AutoDepth) return bbDepth_;
    if (d->Kind != SurfaceKind::DepthStencil || !d->Core) return 0;
    if (!d->Core->Name) {
        glGenRenderbuffers(1, &d->Core->Name);
        glBindRenderbuffer(GL_RENDERBUFFER, d->Core->Name);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(d->Samples), GL_DEPTH24_STENCIL8,
                                         d->Width, d->Height);
    }
    return d->Core->Name;
}

}  // namespace d3d8impl
