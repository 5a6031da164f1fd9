// The OpenGL back end (compatibility profile, fixed function; one small GLSL program for the
// bump-environment stage). Every render target, the back buffer included, is a framebuffer
// object stored top row first, so the projection is turned upside down on the way in and
// Present turns the picture back when it copies it to the window.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include "d3d8/d3d8_core.h"
#include "d3d8/d3d8test.h"
#include "win32/sdl_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace d3d8impl {
namespace {

// Implements the device and the factory object on top of OpenGL. Direct3DCreate8 yields a
// GLObject, whose CreateDevice makes and checks a context and hands it to a GLDevice. State
// changes arrive as bits in dirty_ and reach GL at the next draw, which binds the target, sends
// stale state, then sets up arrays and draws. GL objects for textures, buffers and depth surfaces
// are made or refreshed when first needed. The free functions at the end read pixels back for
// tests. Code that touches GL must first make the device's context current.
D3D8Factory g_factory = nullptr;

// A D3DCOLOR holds alpha in the top byte, then red, green and blue, while GL wants red first.
// 0x80FF0000 becomes (1, 0, 0, 0.502).
void ColourToFloats(D3DCOLOR c, float out[4]) {
    out[0] = ((c >> 16) & 0xFF) / 255.0f;
    out[1] = ((c >> 8) & 0xFF) / 255.0f;
    out[2] = (c & 0xFF) / 255.0f;
    out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

// Shared by the depth, alpha and stencil tests. A value without a case passes everything, the same
// as D3DCMP_ALWAYS.
GLenum CompareFunc(DWORD f) {
    switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// Serves source and destination factors alike. A value without a case becomes GL_ONE.
GLenum BlendFactor(DWORD b) {
    switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

// The SAT pair stops at the ends of the range and the plain pair wraps: from 255, INCRSAT stays at
// 255 while INCR goes to 0. GL's names are the other way round, plain GL_INCR being the one that
// clamps.
GLenum StencilOp(DWORD op) {
    switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

// Strips and fans keep their vertex order, so vertices need no rearranging. A type without a case
// is drawn as a fan.
GLenum PrimitiveMode(D3DPRIMITIVETYPE t) {
    switch (t) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    default: return GL_TRIANGLE_FAN;
    }
}

// GL_CLAMP_TO_EDGE keeps the border colour out of filtered edge texels; only the BORDER mode reads
// it. A value without a case repeats.
GLint AddressMode(DWORD a) {
    switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

// The three format arguments glTexImage2D takes: how GL stores the texels, and the order and
// packing of those in memory.
struct PixelFormat {
    GLint internal;
    GLenum format, type;
};

// The packed types read a pixel as one machine word, and with GL_BGRA the _REV forms put alpha in
// the top bits and blue in the lowest, as the Direct3D formats do. The X formats get an internal
// format without alpha, so sampling gives alpha 1 whatever the unused bits hold.
PixelFormat TextureFormat(D3DFORMAT f) {
    switch (f) {
    case D3DFMT_X8R8G8B8: return {GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
    case D3DFMT_R5G6B5: return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case D3DFMT_X1R5G5B5: return {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case D3DFMT_A1R5G5B5: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case D3DFMT_A4R4G4B4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    default: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
    }
}

// The combiners of stages with a bump-environment stage, run per pixel. The vertex side stays
// fixed function, so texture coordinates arrive generated and transformed.
const char* kBumpShader = R"(#version 130
uniform sampler2D tex0, tex1, tex2, tex3;
uniform int stages;
uniform ivec4 colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
uniform mat2 bump0, bump1, bump2;
uniform vec4 factor;
uniform int fogMode;  // 0 none, 1 linear, 2 exp, 3 exp2

vec4 pick(int a, vec4 cur, vec4 t) {
    int s = a & 15;
    vec4 v = s == 1 ? cur : s == 2 ? t : s == 3 ? factor : gl_Color;
    if ((a & 16) != 0) v = vec4(1.0) - v;
    if ((a & 32) != 0) v = vec4(v.a);
    return v;
}

vec4 combine(int op, vec4 a1, vec4 a2, vec4 cur, vec4 t) {
    if (op == 2) return a1;
    if (op == 3) return a2;
    if (op == 4) return a1 * a2;
    if (op == 5) return clamp(2.0 * a1 * a2, 0.0, 1.0);
    if (op == 6) return clamp(4.0 * a1 * a2, 0.0, 1.0);
    if (op == 7) return clamp(a1 + a2, 0.0, 1.0);
    if (op == 8) return clamp(a1 + a2 - 0.5, 0.0, 1.0);
    if (op == 10) return clamp(a1 - a2, 0.0, 1.0);
    if (op == 12) return mix(a2, a1, gl_Color.a);
    if (op == 13) return mix(a2, a1, t.a);
    if (op == 14) return mix(a2, a1, factor.a);
    if (op == 16) return mix(a2, a1, cur.a);
    if (op == 24) return vec4(clamp(4.0 * dot(a1.rgb - 0.5, a2.rgb - 0.5), 0.0, 1.0));
    return cur;
}

vec4 stage(int i, vec4 cur, vec4 t) {
    vec4 c = cur;
    if (colorOp[i] != 22 && colorOp[i] != 23)
        c.rgb = combine(colorOp[i], pick(colorArg1[i], cur, t), pick(colorArg2[i], cur, t), cur, t).rgb;
    if (alphaOp[i] != 1)
        c.a = combine(alphaOp[i], pick(alphaArg1[i], cur, t), pick(alphaArg2[i], cur, t), cur, t).a;
    return c;
}

vec2 offsetOf(mat2 m, vec4 t) {
    vec2 d = (t.rg * 255.0 - 128.0) / 128.0;
    return m * d;
}

#define coord(i) (gl_TexCoord[i].st / gl_TexCoord[i].q)

void main() {
    vec4 cur = gl_Color;
    vec2 off = vec2(0.0);
    vec4 t;
    if (stages > 0) {
        t = texture2D(tex0, coord(0));
        cur = stage(0, cur, t);
        off = colorOp[0] == 22 ? offsetOf(bump0, t) : vec2(0.0);
    }
    if (stages > 1) {
        t = texture2D(tex1, coord(1) + off);
        cur = stage(1, cur, t);
        off = colorOp[1] == 22 ? offsetOf(bump1, t) : vec2(0.0);
    }
    if (stages > 2) {
        t = texture2D(tex2, coord(2) + off);
        cur = stage(2, cur, t);
        off = colorOp[2] == 22 ? offsetOf(bump2, t) : vec2(0.0);
    }
    if (stages > 3) {
        t = texture2D(tex3, coord(3) + off);
        cur = stage(3, cur, t);
    }
    if (fogMode != 0) {
        float z = abs(gl_FogFragCoord);
        float f = fogMode == 1 ? (gl_Fog.end - z) * gl_Fog.scale
                : fogMode == 2 ? exp(-gl_Fog.density * z) : exp(-pow(gl_Fog.density * z, 2.0));
        cur.rgb = mix(gl_Fog.color.rgb, cur.rgb, clamp(f, 0.0, 1.0));
    }
    gl_FragColor = cur;
}
)";

// Has to match the shader, which has four samplers, holds per-stage values in ivec4 and unrolls
// four stages. Raising it means changing the shader text and the arrays ApplyStages fills.
constexpr int kShaderStages = 4;

}  // namespace

// Owns its GL context and the GL objects made in it. Several members mirror GL's own state (bound
// framebuffer, bound textures, active unit, program, lights on), and calls are skipped on their
// word, so code that changes such a binding must update or restore the mirror.
class GLDevice final : public DeviceBase {
public:
    // The context has to be set up before BackendReset creates the back buffer in it. The device
    // surfaces follow, and the last call marks the target so that the first draw or clear binds
    // it.
    GLDevice(ObjectBase* object, HWND window, DWORD behavior, const D3DPRESENT_PARAMETERS& params,
             SDL_GLContext context)
        : DeviceBase(object, window, behavior, params), ctx_(context) {
        InitContext();
        BackendReset(params_);
        MakeDeviceSurfaces();
        BackendTargetChanged();
    }

    // Resources are released first, while the context is current and this class's
    // OnResourceDestroyed can still be reached; in the base destructor the virtual call would no
    // longer come here. Cached framebuffers, samplers and the program go next. The context is
    // detached from the window and deleted last, as each glDelete call needs it.
    ~GLDevice() override {
        Current();
        ReleaseAll();
        DestroyBackBuffer();
        for (auto& f : fbos_) glDeleteFramebuffers(1, &f.second);
        fbos_.clear();
        glDeleteSamplers(D3DTSS_STAGES, samplers_);
        glDeleteTextures(1, &white_);
        if (program_) glDeleteProgram(program_);
        SDL_GL_MakeCurrent(window_->sdl, nullptr);
        SDL_GL_DeleteContext(ctx_);
    }

    // ---- read-back for tests -------------------------------------------------------------
    std::vector<DWORD> ReadPixels(Surface* s, UINT x, UINT y, UINT w, UINT h) {
        Current();
        if (!s) s = backBuffer_;
        GLuint fbo = s == backBuffer_ ? bbFbo_ : FramebufferFor(s, nullptr);
        // Multisampled storage cannot be read with glReadPixels, so the samples are first merged
        // into the single-sampled copy and that is read.
        if (s == backBuffer_ && bbResolveFbo_) {
            Resolve();
            fbo = bbResolveFbo_;
        }
        // The position is checked before the size, so the unsigned subtractions cannot wrap. On a
        // surface 640 wide, x = 600 allows w up to 40; x = 700 is turned away before 640 - 700 is
        // worked out. Rows are stored top first, so y is used as it stands.
        if (!fbo || x > s->Width || y > s->Height || w > s->Width - x || h > s->Height - y) return {};
        std::vector<DWORD> out(static_cast<size_t>(w) * h);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, boundFbo_);
        // These formats have no alpha. An X8R8G8B8 back buffer lives in RGBA8 storage, where
        // drawing may have left any alpha value, so the result is made opaque.
        if (s->Format == D3DFMT_X8R8G8B8 || s->Format == D3DFMT_R5G6B5)
            for (DWORD& p : out) p |= 0xFF000000u;
        return out;
    }

    std::vector<DWORD> ReadWindow(UINT* width, UINT* height) {
        Current();
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_->sdl, &w, &h);
        if (width) *width = UINT(w);
        if (height) *height = UINT(h);
        if (w <= 0 || h <= 0) return {};
        std::vector<DWORD> rows(static_cast<size_t>(w) * h), out(rows.size());
        // Draws the picture into the window's back buffer without swapping, so the pixels read are
        // those a Present would show, stretched to the window's size.
        BlitToWindow();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, boundFbo_);
        for (int y = 0; y < h; ++y)  // the window's rows run bottom first
            std::memcpy(&out[size_t(y) * w], &rows[size_t(h - 1 - y) * w], size_t(w) * 4);
        return out;
    }

    // T has to match type, because GL writes w * h elements of that type straight into the vector:
    // float with GL_FLOAT, BYTE with GL_UNSIGNED_BYTE. The result is empty without a depth
    // surface, with multisampling or when the rectangle leaves the target.
    template <typename T>
    std::vector<T> ReadDepthStencil(GLenum what, GLenum type, UINT x, UINT y, UINT w, UINT h) {
        Current();
        if (!depth_ || params_.MultiSampleType != D3DMULTISAMPLE_NONE) return {};
        if (x > target_->Width || y > target_->Height || w > target_->Width - x || h > target_->Height - y) return {};
        std::vector<T> out(static_cast<size_t>(w) * h);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, FramebufferFor(target_, depth_));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, w, h, what, type, out.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, boundFbo_);
        return out;
    }

protected:
    // Another device or the application may have made its own context current, so entry points
    // that use GL call this first. Asking beforehand avoids a needless switch.
    void Current() {
        if (SDL_GL_GetCurrentContext() != ctx_) SDL_GL_MakeCurrent(window_->sdl, ctx_);
    }

    void InitContext() {
        Current();
        // Clip-space z runs from 0 to 1 as in Direct3D, not from -1 to 1, so projection matrices
        // need no change in z. The origin stays at the lower left; turning the picture is left to
        // ApplyTransforms.
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
        // Flat shading takes the colour of a primitive's first vertex as in Direct3D; GL's default
        // is the last.
        glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
        // Keeps the specular part out of the primary colour, so the texture stages do not modulate
        // it and it is added after them.
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
        glHint(GL_FOG_HINT, GL_NICEST);
        glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
        // Texture rows are packed without padding. A row of three 16-bit texels is 6 bytes, and
        // with the default alignment of 4 GL would step 8 bytes to the next row.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glGenSamplers(D3DTSS_STAGES, samplers_);
        // Filters, addressing and border colour belong to a stage in Direct3D but to the texture
        // in GL. A sampler object bound to a unit overrides the texture's own settings, so one
        // texture can be used differently in two stages.
        for (DWORD s = 0; s < D3DTSS_STAGES; ++s) glBindSampler(s, samplers_[s]);
        glGenTextures(1, &white_);
        glBindTexture(GL_TEXTURE_2D, white_);
        const DWORD white = 0xFFFFFFFFu;
        // A single opaque white texel, bound for a stage that has no texture set; multiplying by
        // it leaves the other argument unchanged.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &white);
        // Declares the texture to have one level, so it counts as complete even under a filter
        // that uses mipmaps.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // Camera-space positions: eye-linear planes given under an identity modelview.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const float planes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
        for (DWORD s = 0; s < D3DTSS_STAGES; ++s) {
            glActiveTexture(GL_TEXTURE0 + s);
            // With identity planes the generated S, T, R and Q are the camera-space x, y, z and w.
            // GL transforms a plane by the inverse of the modelview current at this call, hence
            // the identity loaded above.
            for (int c = 0; c < 4; ++c) glTexGenfv(coords[c], GL_EYE_PLANE, planes[c]);
        }
        glActiveTexture(GL_TEXTURE0);
        // Stays on for the life of the context, because the scissor box is what confines clears to
        // the viewport. Blits would be cut by it too, so Resolve and BlitToWindow switch it off
        // and on again.
        glEnable(GL_SCISSOR_TEST);
        BuildProgram();
    }

    // Only a fragment shader is attached, so vertices still pass through GL's fixed transform,
    // lighting and coordinate generation. If compiling or linking fails, program_ stays 0,
    // NeedsProgram answers false and bump stages just pass the current colour on.
    void BuildProgram() {
        GLuint sh = glCreateShader(GL_FRAGMENT_SHADER);
        glShaderSource(sh, 1, &kBumpShader, nullptr);
        glCompileShader(sh);
        GLint ok = 0;
        glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            glGetShaderInfoLog(sh, sizeof log, nullptr, log);
            SDL_Log("graphics: bump-environment shader: %s", log);
            glDeleteShader(sh);
            return;
        }
        program_ = glCreateProgram();
        glAttachShader(program_, sh);
        glLinkProgram(program_);
        // Only marks the shader for deletion; GL keeps it as long as it is attached to the
        // program.
        glDeleteShader(sh);
        glGetProgramiv(program_, GL_LINK_STATUS, &ok);
        if (!ok) {
            glDeleteProgram(program_);
            program_ = 0;
            return;
        }
        glUseProgram(program_);
        const char* samplers[kShaderStages] = {"tex0", "tex1", "tex2", "tex3"};
        // Each sampler uniform holds a texture unit number, and the units equal the stage numbers.
        // glUniform acts on the program in use, hence the glUseProgram calls around the loop.
        for (int i = 0; i < kShaderStages; ++i) glUniform1i(glGetUniformLocation(program_, samplers[i]), i);
        glUseProgram(0);
    }

    // ---- back buffer ----------------------------------------------------------------------
    GLenum ColourStorage(D3DFORMAT f) const { return f == D3DFMT_R5G6B5 ? GL_RGB565 : GL_RGBA8; }

    // GL ignores the name 0 when deleting, so this also works before the first back buffer exists
    // and when there is no depth or resolve buffer. The names are cleared so that a later call
    // cannot delete objects that have since taken the same numbers.
    void DestroyBackBuffer() {
        GLuint rbs[3] = {bbColour_, bbDepth_, bbResolveColour_};
        glDeleteRenderbuffers(3, rbs);
        GLuint fbs[2] = {bbFbo_, bbResolveFbo_};
        glDeleteFramebuffers(2, fbs);
        bbColour_ = bbDepth_ = bbResolveColour_ = bbFbo_ = bbResolveFbo_ = 0;
    }

    // Rebuilds the back buffer from scratch. Cached framebuffers are dropped as well, since they
    // may have the old colour or depth renderbuffer attached. With multisampling a second,
    // single-sampled framebuffer is made for Resolve to copy into. An incomplete framebuffer is
    // reported as D3DERR_OUTOFVIDEOMEMORY.
    HRESULT BackendReset(const D3DPRESENT_PARAMETERS& p) override {
        Current();
        DestroyBackBuffer();
        DropFramebuffers(0, true);
        // The multisample type is itself the number of samples, so four samples give 4. Zero asks
        // GL for ordinary storage, which lets one call serve both cases.
        GLsizei samples = p.MultiSampleType == D3DMULTISAMPLE_NONE ? 0 : static_cast<GLsizei>(p.MultiSampleType);
        glGenRenderbuffers(1, &bbColour_);
        glBindRenderbuffer(GL_RENDERBUFFER, bbColour_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, ColourStorage(p.BackBufferFormat),
                                         p.BackBufferWidth, p.BackBufferHeight);
        glGenFramebuffers(1, &bbFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, bbFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, bbColour_);
        if (p.EnableAutoDepthStencil) {
            glGenRenderbuffers(1, &bbDepth_);
            glBindRenderbuffer(GL_RENDERBUFFER, bbDepth_);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, p.BackBufferWidth,
                                             p.BackBufferHeight);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, bbDepth_);
        }
        bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (samples > 0) {
            glGenRenderbuffers(1, &bbResolveColour_);
            glBindRenderbuffer(GL_RENDERBUFFER, bbResolveColour_);
            glRenderbufferStorage(GL_RENDERBUFFER, ColourStorage(p.BackBufferFormat), p.BackBufferWidth,
                                  p.BackBufferHeight);
            glGenFramebuffers(1, &bbResolveFbo_);
            glBindFramebuffer(GL_FRAMEBUFFER, bbResolveFbo_);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, bbResolveColour_);
            complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, bbFbo_);
        // Creating the resolve framebuffer may have changed the binding, so the drawing
        // framebuffer is bound again and recorded before returning.
        boundFbo_ = bbFbo_;
        // Full screen is the window layer's business (desktop full screen from the window
        // style); Present stretches the back buffer over whatever the window covers.
        return complete ? D3D_OK : D3DERR_OUTOFVIDEOMEMORY;
    }

    // Merges the samples of the back buffer into bbResolveFbo_, and does nothing without
    // multisampling. Source and destination have the same size, as GL demands when the source is
    // multisampled. Afterwards boundFbo_ is bound again for both reading and drawing, so the
    // recorded binding stays true.
    void Resolve() {
        if (!bbResolveFbo_) return;
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, bbFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, bbResolveFbo_);
        GLint w = params_.BackBufferWidth, h = params_.BackBufferHeight;
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, boundFbo_);
        glEnable(GL_SCISSOR_TEST);
    }

    // The back buffer stretched over the whole window; our rows run top first, the window's
    // bottom first.
    void BlitToWindow() {
        Resolve();
        // With multisampling the merged copy is the source, because GL cannot stretch a
        // multisampled one.
        GLuint src = bbResolveFbo_ ? bbResolveFbo_ : bbFbo_;
        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(window_->sdl, &dw, &dh);
        GLint w = params_.BackBufferWidth, h = params_.BackBufferHeight;
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Giving the destination y from dh down to 0 turns the picture over: stored row 0, the
        // top, lands at the window's highest y, which is its top edge. When the sizes are equal
        // each pixel is copied exactly, otherwise the picture is filtered.
        glBlitFramebuffer(0, 0, w, h, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT,
                          (dw == w && dh == h) ? GL_NEAREST : GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, boundFbo_);
        glEnable(GL_SCISSOR_TEST);
    }

    HRESULT BackendPresent() override {
        Current();
        BlitToWindow();
        SDL_GL_SwapWindow(window_->sdl);
        return D3D_OK;
    }

    // ---- render targets ---------------------------------------------------------------------
    // Identity of an attachment: the GL object and whether it is a texture.
    static std::uint64_t AttachmentKey(GLuint name, bool texture) {
        // Textures and renderbuffers are numbered separately in GL, so texture 5 and renderbuffer
        // 5 can exist together. The low bit tells them apart: 11 for the texture, 10 for the
        // renderbuffer.
        return (static_cast<std::uint64_t>(name) << 1) | (texture ? 1u : 0u);
    }

    // Gives the GL renderbuffer of a depth surface, creating its storage on first use, or 0 when
    // there is none to attach. The automatic depth surface uses the one made with the back buffer.
    // Storage has 24 depth and 8 stencil bits whatever depth format was asked for, so one kind of
    // attachment fits them all.
    GLuint DepthName(Surface* d) {
        if (!d) return 0;
        if (d->Kind == SurfaceKind::AutoDepth) return bbDepth_;
        if (d->Kind != SurfaceKind::DepthStencil || !d->Core) return 0;
        if (!d->Core->Name) {
            glGenRenderbuffers(1, &d->Core->Name);
            glBindRenderbuffer(GL_RENDERBUFFER, d->Core->Name);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(d->Samples),
                                             GL_DEPTH24_STENCIL8, d->Width, d->Height);
        }
        return d->Core->Name;
    }

    // Finds or builds the framebuffer for a pair of colour and depth surfaces. The back buffer
    // with its own depth surface, or with none where none was created, uses bbFbo_; other pairs
    // are cached in fbos_. A texture is given its GL storage before it is attached. The result is
    // 0 for a colour surface that is neither a back buffer nor a texture level, so callers have to
    // expect that.
    GLuint FramebufferFor(Surface* colour, Surface* depth) {
        if (colour == backBuffer_ && (depth == autoDepth_ || (!depth && !autoDepth_))) return bbFbo_;
        GLuint colourName = 0;
        bool colourTexture = false;
        if (colour->Kind == SurfaceKind::BackBuffer) colourName = bbColour_;
        else if (colour->Kind == SurfaceKind::TextureLevel) {
            EnsureTexture(colour->Owner);
            colourName = colour->Owner->Name;
            colourTexture = true;
        } else
            return 0;
        GLuint depthName = DepthName(depth);
        // The level takes the low 6 bits and the attachment identity sits above them. Texture 5 at
        // level 2 gives 11 * 64 + 2 = 706, and 706 >> 7 is 5 again, which is how DropFramebuffers
        // recovers the name. Changing the layout means changing that shift as well.
        auto key = std::make_pair(AttachmentKey(colourName, colourTexture) * 64 + (colour->Level & 63),
                                  static_cast<std::uint64_t>(depthName));
        auto it = fbos_.find(key);
        if (it != fbos_.end()) return it->second;
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        if (colourTexture)
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colourName, colour->Level);
        else
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourName);
        if (depthName)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthName);
        // Building the framebuffer changed the binding; callers such as the read-back functions
        // rely on the drawing target being in place afterwards.
        glBindFramebuffer(GL_FRAMEBUFFER, boundFbo_);
        fbos_[key] = fbo;
        return fbo;
    }

    // Forget the framebuffers that use a GL object about to go (name 0 with all: every one).
    void DropFramebuffers(GLuint name, bool all) {
        // The iterator moves on through erase's return value, because erasing makes the old one
        // invalid. Names are compared without regard to texture or renderbuffer, so a framebuffer
        // may be dropped merely for an equal number; it is built again when next asked for.
        for (auto it = fbos_.begin(); it != fbos_.end();) {
            bool uses = all || (it->first.first >> 7) == name || it->first.second == name;
            if (uses) {
                // GL falls back to framebuffer 0, the window, when the bound one is deleted. The
                // record follows, and the dirty flag makes the next draw or clear bind a proper
                // target.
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

    // Only notes the change. Several target changes in a row thus cost one bind, made by the next
    // draw or clear.
    void BackendTargetChanged() override { targetDirty_ = true; }

    // The viewport is marked as well, so that viewport, scissor box and depth range are sent again
    // for the new target. FramebufferFor may upload a texture and change a texture binding, which
    // is why this runs before the stages are looked at.
    void BindTarget() {
        if (!targetDirty_ || !target_) return;
        boundFbo_ = FramebufferFor(target_, depth_);
        glBindFramebuffer(GL_FRAMEBUFFER, boundFbo_);
        targetDirty_ = false;
        dirty_ |= DirtyViewport;
    }

    // Y needs no turning: targets are stored top row first, so Direct3D's Y = 0 is GL's row 0. The
    // scissor box equals the viewport because glClear ignores glViewport and heeds only the
    // scissor.
    void ApplyViewport() {
        glViewport(viewport_.X, viewport_.Y, viewport_.Width, viewport_.Height);
        glScissor(viewport_.X, viewport_.Y, viewport_.Width, viewport_.Height);
        glDepthRange(viewport_.MinZ, viewport_.MaxZ);
    }

    // Clears the viewport area, or only the parts of the given rectangles inside it. The viewport
    // is sent first whether dirty or not, since the scissor box it sets is what limits the clear,
    // and its dirty bit is then dropped.
    void BackendClear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                      DWORD stencil) override {
        Current();
        BindTarget();
        ApplyViewport();
        dirty_ &= ~DirtyViewport;
        // A clear writes whatever the write masks say.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        float c[4];
        ColourToFloats(color, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        glClearDepth(z);
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
        GLbitfield bits = 0;
        if (flags & D3DCLEAR_TARGET) bits |= GL_COLOR_BUFFER_BIT;
        if (flags & D3DCLEAR_ZBUFFER) bits |= GL_DEPTH_BUFFER_BIT;
        if (flags & D3DCLEAR_STENCIL) bits |= GL_STENCIL_BUFFER_BIT;
        if (count == 0) {
            glClear(bits);
        } else {
            for (DWORD i = 0; i < count; ++i) {
                // Each rectangle is cut to the viewport. With a viewport from 0 to 640, x from -10
                // to 100 becomes 0 to 100. One that lies outside ends up with no width or height
                // and is skipped, as glScissor rejects negative sizes.
                LONG x1 = std::max<LONG>(rects[i].x1, viewport_.X);
                LONG y1 = std::max<LONG>(rects[i].y1, viewport_.Y);
                LONG x2 = std::min<LONG>(rects[i].x2, viewport_.X + viewport_.Width);
                LONG y2 = std::min<LONG>(rects[i].y2, viewport_.Y + viewport_.Height);
                if (x2 <= x1 || y2 <= y1) continue;
                glScissor(x1, y1, x2 - x1, y2 - y1);
                glClear(bits);
            }
            // Brings the scissor box back to the whole viewport, since its dirty bit is already
            // cleared and the next draw would not send it.
            glScissor(viewport_.X, viewport_.Y, viewport_.Width, viewport_.Height);
        }
        // The masks were opened for the clear; the values from the render states have to be back
        // before the next draw.
        ApplyMasks();
    }

    // Bits 1, 2, 4 and 8 enable red, green, blue and alpha, so 7 writes colour but leaves alpha
    // alone. Called after a clear as well as with the other render states.
    void ApplyMasks() {
        DWORD cw = rs_[D3DRS_COLORWRITEENABLE];
        glColorMask((cw & 1) != 0, (cw & 2) != 0, (cw & 4) != 0, (cw & 8) != 0);
        glDepthMask(rs_[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
        glStencilMask(rs_[D3DRS_STENCILWRITEMASK] & 0xFF);
    }

    // ---- resources --------------------------------------------------------------------------
    void OnResourceDestroyed(ResourceCore* r) override {
        // A resource that was never used by GL has no name and needs no work, not even a context
        // switch.
        if (!r->Name) return;
        Current();
        switch (r->Kind) {
        case 'V':
        case 'I': glDeleteBuffers(1, &r->Name); break;
        case 'T':
            // Framebuffers holding the texture go before it does, so the cache keeps none with a
            // deleted attachment.
            DropFramebuffers(r->Name, false);
            // GL may hand the same number to the next texture. Were the old record kept,
            // ApplyStages would take the new texture for already bound and skip the bind.
            for (GLuint& t : boundTextures_)
                if (t == r->Name) t = 0;
            glDeleteTextures(1, &r->Name);
            break;
        case 'D':
            DropFramebuffers(r->Name, false);
            glDeleteRenderbuffers(1, &r->Name);
            break;
        }
        r->Name = 0;
    }

    void EnsureTexture(Texture* t) {
        // A clean texture returns here without touching any binding. Otherwise levels that changed
        // are uploaded, or all of them when the GL texture has just been created, and the upload
        // leaves the texture bound to the active unit.
        if (t->Name && !t->Dirty) return;
        PixelFormat pf = TextureFormat(t->Format);
        bool fresh = t->Name == 0;
        if (fresh) glGenTextures(1, &t->Name);
        glBindTexture(GL_TEXTURE_2D, t->Name);
        // Without a limit GL expects levels down to 1 x 1 and treats a shorter chain as incomplete
        // under mipmap filters. Three levels give a highest level of 2.
        if (fresh) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(t->Levels.size()) - 1);
        for (size_t i = 0; i < t->Levels.size(); ++i) {
            Texture::Level& l = t->Levels[i];
            if (!fresh && !l.Dirty) continue;
            bool rt = (t->Usage() & D3DUSAGE_RENDERTARGET) != 0;
            // A render target passes no data: the call only reserves storage, and drawing provides
            // the contents.
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), pf.internal, l.Width, l.Height, 0, pf.format, pf.type,
                         rt ? nullptr : l.Bits.data());
            l.Dirty = false;
        }
        t->Dirty = false;
        // The upload went through whichever unit was active, so that unit's record must name this
        // texture. When the upload came from binding a render target, the dirty bit makes the draw
        // put the stage's own texture back.
        boundTextures_[activeUnit_] = t->Name;
        dirty_ |= DirtyTextures;  // the active unit's binding changed
    }

    // Leaves the buffer bound to target on return, which the array pointers and indexed draws that
    // follow depend on. A dirty buffer is sent whole with glBufferData, which gives it new
    // storage, so draws still under way keep the old contents.
    void EnsureBuffer(ResourceCore* r, const std::vector<BYTE>& data, GLenum target) {
        if (!r->Name) glGenBuffers(1, &r->Name);
        glBindBuffer(target, r->Name);
        if (r->Dirty) {
            GLenum usage = (r->Usage() & D3DUSAGE_DYNAMIC) ? GL_STREAM_DRAW : GL_STATIC_DRAW;
            glBufferData(target, static_cast<GLsizeiptr>(data.size()), data.data(), usage);
            r->Dirty = false;
        }
    }

    // ---- state ------------------------------------------------------------------------------
    void ApplyRenderStates() {
        // Sends the whole group of render states whenever one of them is marked; callers decide by
        // the dirty bit. Fog mode, lighting and the texture factor are handled elsewhere.
        const DWORD* rs = rs_;
        if (rs[D3DRS_ZENABLE]) glEnable(GL_DEPTH_TEST);
        else glDisable(GL_DEPTH_TEST);
        glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
        switch (rs[D3DRS_CULLMODE]) {
        case D3DCULL_NONE: glDisable(GL_CULL_FACE); break;
        // Clockwise on a Direct3D screen, where y points down, is counter-clockwise in GL's
        // coordinates, where y points up, because the picture is stored upside down. With GL_CCW
        // as front, culling clockwise faces therefore means culling GL_FRONT.
        case D3DCULL_CW:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
            break;
        default:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            break;
        }
        glFrontFace(GL_CCW);
        glPolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                                         : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                                                  : GL_FILL);
        glShadeModel(rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
        if (rs[D3DRS_DITHERENABLE]) glEnable(GL_DITHER);
        else glDisable(GL_DITHER);
        if (rs[D3DRS_ALPHABLENDENABLE]) glEnable(GL_BLEND);
        else glDisable(GL_BLEND);
        glBlendFunc(BlendFactor(rs[D3DRS_SRCBLEND]), BlendFactor(rs[D3DRS_DESTBLEND]));
        glBlendEquation(rs[D3DRS_BLENDOP] == D3DBLENDOP_SUBTRACT      ? GL_FUNC_SUBTRACT
                        : rs[D3DRS_BLENDOP] == D3DBLENDOP_REVSUBTRACT ? GL_FUNC_REVERSE_SUBTRACT
                                                                      : GL_FUNC_ADD);
        if (rs[D3DRS_ALPHATESTENABLE]) glEnable(GL_ALPHA_TEST);
        else glDisable(GL_ALPHA_TEST);
        // The reference is an integer from 0 to 255 in Direct3D and a fraction in GL: 128 becomes
        // about 0.502.
        glAlphaFunc(CompareFunc(rs[D3DRS_ALPHAFUNC]), (rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f);
        if (rs[D3DRS_STENCILENABLE]) glEnable(GL_STENCIL_TEST);
        else glDisable(GL_STENCIL_TEST);
        glStencilFunc(CompareFunc(rs[D3DRS_STENCILFUNC]), static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xFF),
                      rs[D3DRS_STENCILMASK] & 0xFF);
        glStencilOp(StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                    StencilOp(rs[D3DRS_STENCILPASS]));
        ApplyMasks();
        if (rs[D3DRS_NORMALIZENORMALS]) glEnable(GL_NORMALIZE);
        else glDisable(GL_NORMALIZE);
        float fog[4];
        ColourToFloats(rs[D3DRS_FOGCOLOR], fog);
        glFogfv(GL_FOG_COLOR, fog);
        // Render states are stored as DWORDs, and these carry the bit pattern of a float.
        // Converting the integer value would turn 1.0f into 1065353216.
        glFogf(GL_FOG_START, D3DBitsFloat(rs[D3DRS_FOGSTART]));
        glFogf(GL_FOG_END, D3DBitsFloat(rs[D3DRS_FOGEND]));
        glFogf(GL_FOG_DENSITY, D3DBitsFloat(rs[D3DRS_FOGDENSITY]));
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rs[D3DRS_LOCALVIEWER] ? GL_TRUE : GL_FALSE);
        float ambient[4];
        ColourToFloats(rs[D3DRS_AMBIENT], ambient);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    }

    // GL has a single fog stage, so table fog and vertex fog both drive it, and table fog wins
    // when both are set. Pre-transformed vertices get none, since they have no camera-space depth
    // to work from. Values above D3DFOG_LINEAR count as no fog.
    DWORD FogMode() const {
        if (!rs_[D3DRS_FOGENABLE] || (fvf_ & D3DFVF_XYZRHW)) return D3DFOG_NONE;
        DWORD m = rs_[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs_[D3DRS_FOGTABLEMODE] : rs_[D3DRS_FOGVERTEXMODE];
        return m <= D3DFOG_LINEAR ? m : D3DFOG_NONE;
    }

    // Runs for every draw, as the result depends on the vertex format as well as on render states.
    void ApplyFog() {
        DWORD m = FogMode();
        if (m == D3DFOG_NONE) {
            glDisable(GL_FOG);
            return;
        }
        glEnable(GL_FOG);
        glFogi(GL_FOG_MODE, m == D3DFOG_LINEAR ? GL_LINEAR : m == D3DFOG_EXP ? GL_EXP : GL_EXP2);
    }

    // No transpose is needed. Direct3D multiplies row vectors and stores rows one after another;
    // GL multiplies column vectors and stores columns one after another. The same 16 floats
    // therefore describe the same transform, with the translation in elements 12 to 14 both times.
    static void LoadRowMajor(const D3DMATRIX& m) { glLoadMatrixf(&m.m[0][0]); }

    // Plain product a * b. With row vectors a acts first, so Multiply(world_, view_) goes from
    // model to world to camera.
    static D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
        D3DMATRIX r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
        return r;
    }

    // Loads the projection and modelview matrices. Pre-transformed vertices get a matrix from
    // pixels to clip space and an identity modelview. The matrix mode is left at GL_MODELVIEW.
    void ApplyTransforms(bool pretransformed) {
        glMatrixMode(GL_PROJECTION);
        if (pretransformed) {
            // Screen pixels to clip space; pixel centres at whole numbers as in Direct3D.
            float sx = 2.0f / viewport_.Width, sy = 2.0f / viewport_.Height;
            // In a viewport 640 wide starting at 0, pixel 0 maps to 0.5 * 2 / 640 - 1, which is
            // half a pixel in from the left edge and so the centre of GL's first pixel.
            // Subtracting the viewport's origin is needed because glViewport adds it again.
            float tx = (0.5f - static_cast<float>(viewport_.X)) * sx - 1.0f;
            float ty = (0.5f - static_cast<float>(viewport_.Y)) * sy - 1.0f;
            const float m[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, tx, ty, 0, 1};
            glLoadMatrixf(m);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
        } else {
            // Turned upside down for the top-first storage, moved half a pixel so that pixel
            // centres fall where Direct3D puts them.
            D3DMATRIX f{};
            f._11 = 1.0f;
            f._22 = -1.0f;
            f._33 = 1.0f;
            f._44 = 1.0f;
            // Clip space is 2 units wide, so 1 / Width is half a pixel: 1/640 moves x by 0.5 in a
            // viewport of 640. The fourth row is multiplied by the vertex's w, so the shift stays
            // half a pixel after the divide.
            f._41 = 1.0f / viewport_.Width;
            f._42 = 1.0f / viewport_.Height;
            LoadRowMajor(Multiply(projection_, f));
            glMatrixMode(GL_MODELVIEW);
            LoadRowMajor(Multiply(world_, view_));
        }
    }

    void ApplyLights() {
        glMatrixMode(GL_MODELVIEW);
        // GL transforms positions and directions by the modelview current at the call, so the view
        // matrix alone must be loaded here. It is left in place, so ApplyTransforms has to run
        // afterwards to add the world matrix.
        LoadRowMajor(view_);
        bool specular = rs_[D3DRS_SPECULARENABLE] != 0;
        int gl = 0;
        for (const LightSlot& slot : lights_) {
            // Enabled slots are packed into GL_LIGHT0 upwards without gaps. GL is sure to have
            // only eight lights, so enabled ones past the eighth are left out.
            if (!slot.Enabled || gl >= 8) continue;
            const D3DLIGHT8& l = slot.Light;
            GLenum id = GL_LIGHT0 + gl++;
            glEnable(id);
            const float zero[4] = {0, 0, 0, 1};
            glLightfv(id, GL_AMBIENT, &l.Ambient.r);
            glLightfv(id, GL_DIFFUSE, &l.Diffuse.r);
            // Black takes the place of the specular colour while specular is disabled, since GL
            // has no switch for it.
            glLightfv(id, GL_SPECULAR, specular ? &l.Specular.r : zero);
            if (l.Type == D3DLIGHT_DIRECTIONAL) {
                // Direct3D gives the direction the light travels; GL the way to the light.
                const float pos[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
                glLightfv(id, GL_POSITION, pos);
                glLightf(id, GL_SPOT_CUTOFF, 180.0f);
                // Directional lights do not fade, so the factors that an earlier point or spot
                // light may have left in this GL light are reset.
                glLightf(id, GL_CONSTANT_ATTENUATION, 1.0f);
                glLightf(id, GL_LINEAR_ATTENUATION, 0.0f);
                glLightf(id, GL_QUADRATIC_ATTENUATION, 0.0f);
            } else {
                const float pos[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
                glLightfv(id, GL_POSITION, pos);
                glLightf(id, GL_CONSTANT_ATTENUATION, l.Attenuation0);
                glLightf(id, GL_LINEAR_ATTENUATION, l.Attenuation1);
                glLightf(id, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
                if (l.Type == D3DLIGHT_SPOT) {
                    glLightfv(id, GL_SPOT_DIRECTION, &l.Direction.x);
                    // Phi is the full cone in radians, while GL wants half of it in degrees: a Phi
                    // of 1.0 gives about 28.6. GL accepts 0 to 90 or exactly 180, which stands for
                    // no cone, hence the limit.
                    glLightf(id, GL_SPOT_CUTOFF, std::min(90.0f, l.Phi * 0.5f * 57.29578f));
                    // GL rejects exponents outside 0 to 128, and a rejected call would leave the
                    // previous value in force.
                    glLightf(id, GL_SPOT_EXPONENT, std::min(128.0f, std::max(0.0f, l.Falloff)));
                } else {
                    glLightf(id, GL_SPOT_CUTOFF, 180.0f);
                }
            }
        }
        // Switches off the lights that the previous set used and this one does not. Going from
        // five lights to three disables numbers 3 and 4.
        for (int i = gl; i < glLightsOn_; ++i) glDisable(GL_LIGHT0 + i);
        glLightsOn_ = gl;
    }

    void ApplyMaterial(bool colourFromVertex) {
        const float zero[4] = {0, 0, 0, 1};
        bool specular = rs_[D3DRS_SPECULARENABLE] != 0;
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &material_.Ambient.r);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &material_.Diffuse.r);
        // As with the lights, black stands in while specular is disabled.
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular ? &material_.Specular.r : zero);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &material_.Emissive.r);
        // Held within the 0 to 128 that GL accepts for shininess.
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::min(128.0f, std::max(0.0f, material_.Power)));
        if (colourFromVertex) {
            bool diffuse = rs_[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
            bool ambient = rs_[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
            bool emissive = rs_[D3DRS_EMISSIVEMATERIALSOURCE] == D3DMCS_COLOR1;
            // GL can track the vertex colour in one material property, or in ambient and diffuse
            // together. When several sources ask for it, diffuse and ambient come before emissive.
            GLenum mode = diffuse && ambient ? GL_AMBIENT_AND_DIFFUSE
                          : diffuse          ? GL_DIFFUSE
                          : ambient          ? GL_AMBIENT
                          : emissive         ? GL_EMISSION
                                             : 0;
            if (mode) {
                // The property is chosen before tracking is enabled, because enabling it copies
                // the current colour into whichever property is selected at that moment.
                glColorMaterial(GL_FRONT_AND_BACK, mode);
                glEnable(GL_COLOR_MATERIAL);
                colourMaterialOn_ = true;
                return;
            }
        }
        glDisable(GL_COLOR_MATERIAL);
        colourMaterialOn_ = false;
    }

    // Strips the modifier bits, which Operand handles, and picks the input. GL_PREVIOUS in unit 0
    // is the primary colour, matching CURRENT in the first stage.
    static GLenum Source(DWORD arg) {
        switch (arg & D3DTA_SELECTMASK) {
        case D3DTA_CURRENT: return GL_PREVIOUS;
        case D3DTA_TEXTURE: return GL_TEXTURE;
        case D3DTA_TFACTOR: return GL_CONSTANT;
        default: return GL_PRIMARY_COLOR;
        }
    }
    // The alpha half can only read alpha. The colour half reads alpha too when ALPHAREPLICATE is
    // set, which spreads it over red, green and blue.
    static GLenum Operand(DWORD arg, bool alpha) {
        bool complement = (arg & D3DTA_COMPLEMENT) != 0;
        if (alpha || (arg & D3DTA_ALPHAREPLICATE)) return complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
        return complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
    }

    // One half (colour or alpha) of a stage as a GL_COMBINE unit.
    void Combine(bool alpha, DWORD op, DWORD arg1, DWORD arg2) {
        GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
        GLenum src[3] = {alpha ? GLenum(GL_SRC0_ALPHA) : GLenum(GL_SRC0_RGB),
                         alpha ? GLenum(GL_SRC1_ALPHA) : GLenum(GL_SRC1_RGB),
                         alpha ? GLenum(GL_SRC2_ALPHA) : GLenum(GL_SRC2_RGB)};
        GLenum opd[3] = {alpha ? GLenum(GL_OPERAND0_ALPHA) : GLenum(GL_OPERAND0_RGB),
                         alpha ? GLenum(GL_OPERAND1_ALPHA) : GLenum(GL_OPERAND1_RGB),
                         alpha ? GLenum(GL_OPERAND2_ALPHA) : GLenum(GL_OPERAND2_RGB)};
        GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
        // Modulate is the starting choice, so an operation without a case below multiplies its two
        // arguments.
        GLenum mode = GL_MODULATE;
        float factor = 1.0f;
        DWORD a0 = arg1, a1 = arg2;
        GLenum blendSource = 0;
        switch (op) {
        case D3DTOP_SELECTARG1: mode = GL_REPLACE; break;
        // GL_REPLACE outputs the first source only, so the second argument is moved there.
        case D3DTOP_SELECTARG2:
            mode = GL_REPLACE;
            a0 = arg2;
            break;
        case D3DTOP_MODULATE2X: factor = 2.0f; break;
        case D3DTOP_MODULATE4X: factor = 4.0f; break;
        case D3DTOP_ADD: mode = GL_ADD; break;
        case D3DTOP_ADDSIGNED: mode = GL_ADD_SIGNED; break;
        case D3DTOP_SUBTRACT: mode = GL_SUBTRACT; break;
        // GL_INTERPOLATE gives first * third + second * (1 - third). With the alpha of the chosen
        // source as third, an alpha of 0.25 takes a quarter of argument 1 and three quarters of
        // argument 2, as the Direct3D blend operations do.
        case D3DTOP_BLENDDIFFUSEALPHA: mode = GL_INTERPOLATE; blendSource = GL_PRIMARY_COLOR; break;
        case D3DTOP_BLENDTEXTUREALPHA: mode = GL_INTERPOLATE; blendSource = GL_TEXTURE; break;
        case D3DTOP_BLENDFACTORALPHA: mode = GL_INTERPOLATE; blendSource = GL_CONSTANT; break;
        case D3DTOP_BLENDCURRENTALPHA: mode = GL_INTERPOLATE; blendSource = GL_PREVIOUS; break;
        // GL_DOT3_RGBA writes the dot product to alpha as well as to colour, overriding the unit's
        // alpha half. As an alpha operation alone there is no dot product, so argument 1 is passed
        // on.
        case D3DTOP_DOTPRODUCT3: mode = alpha ? GL_REPLACE : GL_DOT3_RGBA; break;
        // These hand the incoming value to the next stage. The bump operations come here too, as
        // their effect on coordinates exists only in the shader.
        case D3DTOP_DISABLE:
        case D3DTOP_BUMPENVMAP:
        case D3DTOP_BUMPENVMAPLUMINANCE:
            mode = GL_REPLACE;
            a0 = D3DTA_CURRENT;
            break;
        default: break;  // MODULATE
        }
        glTexEnvi(GL_TEXTURE_ENV, combine, mode);
        glTexEnvi(GL_TEXTURE_ENV, src[0], Source(a0));
        glTexEnvi(GL_TEXTURE_ENV, opd[0], Operand(a0, alpha));
        glTexEnvi(GL_TEXTURE_ENV, src[1], Source(a1));
        glTexEnvi(GL_TEXTURE_ENV, opd[1], Operand(a1, alpha));
        if (blendSource) {
            glTexEnvi(GL_TEXTURE_ENV, src[2], blendSource);
            glTexEnvi(GL_TEXTURE_ENV, opd[2], GL_SRC_ALPHA);
        }
        // Sent for each operation, even when it is 1, because a factor of 2 or 4 from an earlier
        // setup would otherwise remain in the unit.
        glTexEnvf(GL_TEXTURE_ENV, scale, factor);
    }

    // Stages in use: up to the first whose colour operation is DISABLE.
    DWORD ActiveStages() const {
        // Stages after the first disabled one do not count even if they are set up: with MODULATE,
        // DISABLE, ADD the answer is 1.
        DWORD n = 0;
        while (n < D3DTSS_STAGES && tss_[n][D3DTSS_COLOROP] != D3DTOP_DISABLE) ++n;
        return n;
    }

    // Only stages in use that the shader can run are looked at. Without a bump operation, or when
    // the program could not be built, the fixed combiners do the work.
    bool NeedsProgram(DWORD stages) const {
        for (DWORD s = 0; s < stages && s < kShaderStages; ++s)
            if (tss_[s][D3DTSS_COLOROP] == D3DTOP_BUMPENVMAP || tss_[s][D3DTSS_COLOROP] == D3DTOP_BUMPENVMAPLUMINANCE)
                return program_ != 0;
        return false;
    }

    void ApplySampler(DWORD s, const Texture* t) {
        const DWORD* ts = tss_[s];
        GLuint sm = samplers_[s];
        glSamplerParameteri(sm, GL_TEXTURE_WRAP_S, AddressMode(ts[D3DTSS_ADDRESSU]));
        glSamplerParameteri(sm, GL_TEXTURE_WRAP_T, AddressMode(ts[D3DTSS_ADDRESSV]));
        float border[4];
        ColourToFloats(ts[D3DTSS_BORDERCOLOR], border);
        glSamplerParameterfv(sm, GL_TEXTURE_BORDER_COLOR, border);
        // Anisotropic and other values above LINEAR are treated as linear.
        bool magLinear = ts[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR;
        bool minLinear = ts[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
        // A texture with a single level, or no texture, ignores the mip filter. Otherwise POINT
        // picks the nearest level and the remaining values blend between two levels.
        DWORD mip = (t && t->Levels.size() > 1) ? ts[D3DTSS_MIPFILTER] : D3DTEXF_NONE;
        GLint minf = mip == D3DTEXF_NONE    ? (minLinear ? GL_LINEAR : GL_NEAREST)
                     : mip == D3DTEXF_POINT ? (minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                            : (minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR);
        glSamplerParameteri(sm, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(sm, GL_TEXTURE_MIN_FILTER, minf);
    }

    void ApplyStages(bool pretransformed) {
        // Sets up all units: texture, sampler, combiners and coordinates for stages in use, and
        // texturing off for the rest. The combiners are set even when the program will replace
        // them, so falling back needs no more than glUseProgram(0).
        DWORD stages = ActiveStages();
        bool program = NeedsProgram(stages);
        float factor[4];
        ColourToFloats(rs_[D3DRS_TEXTUREFACTOR], factor);
        for (DWORD s = 0; s < D3DTSS_STAGES; ++s) {
            // Has to come before EnsureTexture and the texture environment calls, all of which act
            // on the active unit.
            ActiveUnit(s);
            if (s >= stages) {
                glDisable(GL_TEXTURE_2D);
                continue;
            }
            Texture* t = textures_[s];
            GLuint name = white_;  // a stage without a texture reads white
            if (t) {
                EnsureTexture(t);
                name = t->Name;
            }
            // EnsureTexture may already have bound the texture to this unit during an upload and
            // recorded it, in which case nothing is left to do.
            if (boundTextures_[s] != name) {
                glBindTexture(GL_TEXTURE_2D, name);
                boundTextures_[s] = name;
            }
            ApplySampler(s, t);
            glEnable(GL_TEXTURE_2D);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
            const DWORD* ts = tss_[s];
            Combine(false, ts[D3DTSS_COLOROP], ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2]);
            Combine(true, ts[D3DTSS_ALPHAOP], ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2]);
            ApplyTexCoords(s, pretransformed);
        }
        // Leaves unit 0 active, the state that uploads outside this loop start from.
        ActiveUnit(0);
        if (program) {
            glUseProgram(program_);
            // One row for each uniform and one column for each stage, so a row can be sent as an
            // ivec4. Operations and arguments go over with their Direct3D numbers, which the
            // shader compares directly.
            GLint ops[6][4] = {};
            for (int s = 0; s < kShaderStages; ++s) {
                const DWORD* ts = tss_[s];
                ops[0][s] = static_cast<GLint>(ts[D3DTSS_COLOROP]);
                ops[1][s] = static_cast<GLint>(ts[D3DTSS_COLORARG1]);
                ops[2][s] = static_cast<GLint>(ts[D3DTSS_COLORARG2]);
                ops[3][s] = static_cast<GLint>(ts[D3DTSS_ALPHAOP]);
                ops[4][s] = static_cast<GLint>(ts[D3DTSS_ALPHAARG1]);
                ops[5][s] = static_cast<GLint>(ts[D3DTSS_ALPHAARG2]);
            }
            const char* names[6] = {"colorOp", "colorArg1", "colorArg2", "alphaOp", "alphaArg1", "alphaArg2"};
            for (int i = 0; i < 6; ++i) glUniform4iv(glGetUniformLocation(program_, names[i]), 1, ops[i]);
            // Limited to the four stages the shader has; further ones are not run while the
            // program is on.
            glUniform1i(glGetUniformLocation(program_, "stages"), static_cast<GLint>(std::min<DWORD>(stages, 4)));
            const char* bumps[3] = {"bump0", "bump1", "bump2"};
            // Only the first three stages have a matrix, because a bump stage shifts the
            // coordinates of the next one and the last has none after it.
            for (int s = 0; s < 3; ++s) {
                const DWORD* ts = tss_[s];
                // Columns: (M00, M01) and (M10, M11), so du moves along the first.
                const float m[4] = {D3DBitsFloat(ts[D3DTSS_BUMPENVMAT00]), D3DBitsFloat(ts[D3DTSS_BUMPENVMAT01]),
                                    D3DBitsFloat(ts[D3DTSS_BUMPENVMAT10]), D3DBitsFloat(ts[D3DTSS_BUMPENVMAT11])};
                glUniformMatrix2fv(glGetUniformLocation(program_, bumps[s]), 1, GL_FALSE, m);
            }
            glUniform4fv(glGetUniformLocation(program_, "factor"), 1, factor);
            glUniform1i(glGetUniformLocation(program_, "fogMode"), static_cast<GLint>(FogMode()));
            programOn_ = true;
        } else if (programOn_) {
            glUseProgram(0);
            programOn_ = false;
        }
    }

    void ApplyTexCoords(DWORD s, bool pretransformed) {
        // The high 16 bits say how coordinates are generated and the low 16 which set of the
        // vertex is used. Generation is set here, while DrawArrays looks at the set.
        DWORD index = tss_[s][D3DTSS_TEXCOORDINDEX];
        // Pre-transformed vertices have no camera-space position or normal to generate from, so
        // their own coordinates are always used.
        DWORD gen = pretransformed ? D3DTSS_TCI_PASSTHRU : (index & 0xFFFF0000u);
        const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
        const GLenum enables[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
        int generated = 0;
        if (gen == D3DTSS_TCI_CAMERASPACENORMAL || gen == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR) {
            GLint mode = gen == D3DTSS_TCI_CAMERASPACENORMAL ? GL_NORMAL_MAP : GL_REFLECTION_MAP;
            for (int c = 0; c < 3; ++c) glTexGeni(coords[c], GL_TEXTURE_GEN_MODE, mode);
            generated = 3;
        } else if (gen == D3DTSS_TCI_CAMERASPACEPOSITION) {
            for (int c = 0; c < 4; ++c) glTexGeni(coords[c], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
            generated = 4;
        }
        // All four are set each time, because a unit keeps generation enabled from the previous
        // setup until told otherwise.
        for (int c = 0; c < 4; ++c) {
            if (c < generated) glEnable(enables[c]);
            else glDisable(enables[c]);
        }
        // The stage's texture transform; two passed-through coordinates come in as (u, v, 1)
        // in Direct3D, so its third row moves them.
        glMatrixMode(GL_TEXTURE);
        DWORD flags = tss_[s][D3DTSS_TEXTURETRANSFORMFLAGS];
        if (flags == D3DTTFF_DISABLE || pretransformed) {
            glLoadIdentity();
        } else {
            D3DMATRIX m = textureMatrix_[s];
            if (generated == 0) {
                // GL supplies two coordinates as (u, v, 0, 1), so the row that Direct3D multiplies
                // by its third 1 has to be GL's fourth. A translation of (0.5, 0) in row 2 moves
                // to row 3, and u = 0.25 becomes 0.75. Generated coordinates have a real third
                // component and keep their rows.
                for (int j = 0; j < 4; ++j) {
                    m.m[3][j] = m.m[2][j];
                    m.m[2][j] = 0.0f;
                }
            }
            DWORD count = flags & 0xFF;
            if (flags & D3DTTFF_PROJECTED) {
                // Direct3D divides by the last of count coordinates, GL by the fourth. With count
                // 3 the third column is copied to the fourth, so u and v are divided by the third
                // result. A count outside 1 to 4 is brought into range first, keeping the column
                // index valid.
                int q = static_cast<int>(std::min<DWORD>(std::max<DWORD>(count, 1), 4)) - 1;
                for (int i = 0; i < 4; ++i) m.m[i][3] = m.m[i][q];
            } else {
                // Without projection the fourth result has to be 1, or GL's divide would alter the
                // coordinates.
                for (int i = 0; i < 4; ++i) m.m[i][3] = i == 3 ? 1.0f : 0.0f;
            }
            LoadRowMajor(m);
        }
        glMatrixMode(GL_MODELVIEW);
    }

    // ---- drawing ----------------------------------------------------------------------------
    void BackendDraw(const DrawSource& d) override {
        Current();
        // Comes before the dirty bits are looked at, since binding can set the viewport and
        // texture bits.
        BindTarget();
        bool pre = (d.FVF & D3DFVF_XYZRHW) != 0;
        bool hasDiffuse = (d.FVF & D3DFVF_DIFFUSE) != 0;
        bool hasNormal = (d.FVF & D3DFVF_NORMAL) != 0;
        bool lit = rs_[D3DRS_LIGHTING] && !pre;
        if (dirty_ & DirtyViewport) ApplyViewport();
        if (dirty_ & DirtyRender) ApplyRenderStates();
        ApplyFog();
        // Lights are given under the view matrix: they stay in world space.
        if (lit && (dirty_ & DirtyLights)) ApplyLights();
        if (lit) glEnable(GL_LIGHTING);
        else glDisable(GL_LIGHTING);
        bool colourMaterial = lit && hasDiffuse && rs_[D3DRS_COLORVERTEX];
        if (lit && ((dirty_ & DirtyMaterial) || colourMaterialOn_ || colourMaterial)) ApplyMaterial(colourMaterial);
        // While tracking was on, vertex colours overwrote part of GL's material. Marking the
        // material makes the next lit draw send it again.
        if (!lit && colourMaterialOn_) {
            glDisable(GL_COLOR_MATERIAL);
            colourMaterialOn_ = false;
            dirty_ |= DirtyMaterial;
        }
        // Sent for every draw, because lit and pre-transformed draws need different matrices. It
        // must follow ApplyLights, which leaves the view matrix alone in the modelview.
        ApplyTransforms(pre);
        // Stage setup is redone only when something it reads changed.
        bool stagesStale = (dirty_ & (DirtyStages | DirtyTextures)) || pre != lastPretransformed_ || programOn_;
        // New texture contents are marked on the texture itself, so each bound one is asked;
        // ApplyStages does the upload. While the program is on, the stages count as stale for each
        // draw, which keeps its uniforms current.
        for (DWORD st = 0; st < D3DTSS_STAGES && !stagesStale; ++st)
            stagesStale = textures_[st] && textures_[st]->Dirty;
        if (stagesStale) ApplyStages(pre);
        lastPretransformed_ = pre;
        unsigned applied = DirtyViewport | DirtyRender | DirtyTransforms | DirtyStages | DirtyTextures;
        // An unlit draw sends neither lights nor material, so their bits stay set for the next lit
        // draw to find.
        if (lit) applied |= DirtyLights | DirtyMaterial;
        dirty_ &= ~applied;
        DrawArrays(d, pre, hasDiffuse, hasNormal);
    }

    // Points GL at the vertex components and draws. Offsets follow the fixed order of the vertex
    // format: pre-transformed with diffuse and one coordinate set has its colour at 16 and its
    // coordinates at 20. Pre-transformed vertices are read from memory even when a vertex buffer
    // is set, because their positions are rewritten first.
    void DrawArrays(const DrawSource& d, bool pre, bool hasDiffuse, bool hasNormal) {
        UINT offset = pre ? 16 : 12;
        UINT normalOffset = offset;
        if (hasNormal) offset += 12;
        UINT diffuseOffset = offset;
        if (hasDiffuse) offset += 4;
        if (d.FVF & D3DFVF_SPECULAR) offset += 4;
        UINT texOffset = offset;
        bool hasTex = ((d.FVF & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT) > 0;
        GLsizei stride = static_cast<GLsizei>(d.Stride);

        // Pre-transformed vertices: x, y, z and 1/w become (x, y, z, 1) * w for correct perspective.
        const BYTE* base = d.Vertices;
        UINT first = d.FirstVertex, count = d.VertexCount;
        if (d.Indices) {
            first = static_cast<UINT>(d.BaseVertex);
            // Only vertices up to the highest index in the drawn range are converted: indices 3,
            // 4, 7 need 8, counted from the base vertex.
            count = d.Indices->MaxIndex(d.StartIndex, d.IndexCount) + 1;
        }
        bool clientArrays = pre || !d.Buffer;
        // Client memory is addressed by pointer, a bound buffer by offset.
        auto at = [&](UINT off) -> const void* {
            if (clientArrays) return base + off;
            return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(off));
        };
        if (clientArrays) {
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        } else {
            // Has to precede the pointer calls, because GL ties each array to the buffer bound at
            // that moment.
            EnsureBuffer(d.Buffer, d.Buffer->Data, GL_ARRAY_BUFFER);
        }
        if (pre) {
            positions_.resize(static_cast<size_t>(count) * 4);
            for (UINT i = 0; i < count; ++i) {
                float v[4];
                // Copied rather than read through a float pointer, since the caller's stride and
                // address need not suit float alignment.
                std::memcpy(v, d.Vertices + static_cast<size_t>(first + i) * d.Stride, sizeof v);
                // A stored 0.25 gives w = 4, so x = 10 becomes 40 and GL's divide returns 10,
                // while w itself makes texture interpolation perspective-correct. Zero has no
                // inverse and is treated as w = 1.
                float w = v[3] != 0.0f ? 1.0f / v[3] : 1.0f;
                float* o = &positions_[static_cast<size_t>(i) * 4];
                o[0] = v[0] * w;
                o[1] = v[1] * w;
                o[2] = v[2] * w;
                o[3] = w;
            }
            glVertexPointer(4, GL_FLOAT, 0, positions_.data());
            base = d.Vertices + static_cast<size_t>(first) * d.Stride;  // colours and coordinates from here
        } else {
            glVertexPointer(3, GL_FLOAT, stride, at(0));
        }
        glEnableClientState(GL_VERTEX_ARRAY);
        if (hasNormal) {
            glNormalPointer(GL_FLOAT, stride, at(normalOffset));
            glEnableClientState(GL_NORMAL_ARRAY);
        } else {
            glDisableClientState(GL_NORMAL_ARRAY);
            // With a zero normal the diffuse and specular terms come out as 0, so lit vertices
            // without normals get ambient and emissive light only. It is set each time because a
            // draw from a normal array leaves the current normal undefined.
            glNormal3f(0.0f, 0.0f, 0.0f);
        }
        if (hasDiffuse) {
            // A D3DCOLOR lies in memory as blue, green, red, alpha on a little-endian machine, the
            // order GL_BGRA describes.
            glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, at(diffuseOffset));
            glEnableClientState(GL_COLOR_ARRAY);
        } else {
            glDisableClientState(GL_COLOR_ARRAY);
            // Vertices without a colour count as white, so modulating with a texture leaves the
            // texture as it is.
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        }
        for (DWORD s = 0; s < D3DTSS_STAGES; ++s) {
            glClientActiveTexture(GL_TEXTURE0 + s);
            // A vertex holds at most one coordinate set, so only stages that ask for set 0 get an
            // array. Several stages may share it. The high bits, which choose generation, are
            // masked out.
            bool use = hasTex && (tss_[s][D3DTSS_TEXCOORDINDEX] & 0xFFFF) == 0 && s < ActiveStages();
            if (use) {
                glTexCoordPointer(2, GL_FLOAT, stride, at(texOffset));
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            } else {
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            }
        }
        glClientActiveTexture(GL_TEXTURE0);

        GLenum mode = PrimitiveMode(d.Type);
        if (!d.Indices) {
            // Converted positions begin at element 0, and base was moved to match, so the first
            // vertex must not be added again.
            glDrawArrays(mode, pre ? 0 : static_cast<GLint>(d.FirstVertex), static_cast<GLsizei>(d.VertexCount));
            return;
        }
        GLenum type = d.Indices->Format == D3DFMT_INDEX32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        // The offset is in bytes: starting at index 30 with 2-byte indices gives 60.
        size_t indexOffset = static_cast<size_t>(d.StartIndex) * d.Indices->IndexSize();
        if (clientArrays) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            // Client arrays already start at the base vertex.
            glDrawElements(mode, static_cast<GLsizei>(d.IndexCount), type, d.Indices->Data.data() + indexOffset);
        } else {
            EnsureBuffer(d.Indices, d.Indices->Data, GL_ELEMENT_ARRAY_BUFFER);
            // The arrays start at the beginning of the vertex buffer here, so GL adds the base
            // vertex to each index.
            glDrawElementsBaseVertex(mode, static_cast<GLsizei>(d.IndexCount), type,
                                     reinterpret_cast<const void*>(indexOffset), d.BaseVertex);
        }
    }

private:
    SDL_GLContext ctx_;
    GLuint bbFbo_ = 0, bbColour_ = 0, bbDepth_ = 0, bbResolveFbo_ = 0, bbResolveColour_ = 0;
    // The framebuffer meant to be bound for drawing. Code that binds another for a while puts this
    // one back.
    GLuint boundFbo_ = 0;
    bool targetDirty_ = true;
    // Framebuffers by colour attachment with level, and depth renderbuffer name. The map owns
    // them; entries go when an attachment is destroyed or the back buffer is rebuilt.
    std::map<std::pair<std::uint64_t, std::uint64_t>, GLuint> fbos_;
    GLuint samplers_[D3DTSS_STAGES] = {};
    // The texture last bound to each unit, with 0 for none known, which forces a bind at the next
    // stage setup.
    GLuint boundTextures_[D3DTSS_STAGES] = {};
    GLuint white_ = 0;
    GLuint program_ = 0;
    bool programOn_ = false;
    bool colourMaterialOn_ = false;
    // How many GL lights the last ApplyLights left on, counted from GL_LIGHT0.
    int glLightsOn_ = 0;
    // Converted positions of the current draw, four floats a vertex. GL reads them during the draw
    // call, so they must outlive the setup; keeping the vector also saves allocating for each
    // draw.
    std::vector<float> positions_;
    DWORD activeUnit_ = 0;
    bool lastPretransformed_ = false;

    // Unit switches for stages go through here, so that EnsureTexture knows which unit's binding
    // it replaces.
    void ActiveUnit(DWORD s) {
        glActiveTexture(GL_TEXTURE0 + s);
        activeUnit_ = s;
    }
};

// The adapter side: it checks that the window's GL context can carry the back end before a device
// is made from it.
class GLObject final : public ObjectBase {
public:
    GLObject(UINT w, UINT h, D3DFORMAT f) : ObjectBase(w, h, f, "OpenGL") {}

    // Clears the output first, so a failure leaves a null device. The context has to exist before
    // the sample limit can be asked, so it is created after the first validation and deleted again
    // on later failures. On success the device takes it over and deletes it in its destructor.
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
        // A present does not wait for the display's refresh.
        SDL_GL_SetSwapInterval(0);
        GLint samples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &samples);
        // Limited to 16 samples. A limit below 2 means no multisampling and is stored as 0.
        MaxSamples = static_cast<UINT>(std::min(16, std::max(0, samples)));
        if (MaxSamples < 2) MaxSamples = 0;
        // Checked only now because the sample limit has just been learned from the context.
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
        // These stay 0 on contexts older than 3.0, which do not know the queries, so such contexts
        // fail the version test below.
        GLint major = 0, minor = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        if (major < 3) return false;
        bool clip = major > 4 || (major == 4 && minor >= 5) || SDL_GL_ExtensionSupported("GL_ARB_clip_control");
        GLint profile = 0;
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
        // Versions 3.0 and 3.1 have no profiles and are accepted as they are. From 3.2 on the
        // compatibility bit is required, since a core profile lacks the matrix stack, lighting and
        // combiners used here.
        bool compat = (major == 3 && minor < 2) || (profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT);
        return clip && compat;
    }
};

}  // namespace d3d8impl

// An installed test factory is asked before any other check, so tests need neither a matching SDK
// version nor SDL video. Otherwise a wrong version, SDL video not being started or an unreadable
// desktop mode gives null. The object is created with the size and format of display 0.
IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
    if (d3d8impl::g_factory) return d3d8impl::g_factory();
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return nullptr;
    // A 24-bit desktop counts as 32 bits.
    D3DFORMAT format = SDL_BYTESPERPIXEL(mode.format) == 2 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
    return new d3d8impl::GLObject(static_cast<UINT>(mode.w), static_cast<UINT>(mode.h), format);
}

// Affects later Direct3DCreate8 calls only; passing null brings the GL back end back.
void D3D8SetFactoryForTests(D3D8Factory factory) { d3d8impl::g_factory = factory; }

// A null surface means the back buffer. The result is empty for a device of another back end and
// for surfaces other than back buffers and texture levels, so callers should check the size before
// indexing.
std::vector<DWORD> D3D8ReadPixels(IDirect3DDevice8* device, IDirect3DSurface8* surface, UINT x, UINT y, UINT w,
                                  UINT h) {
    auto* d = dynamic_cast<d3d8impl::GLDevice*>(device);
    if (!d) return {};
    auto* s = surface ? dynamic_cast<d3d8impl::Surface*>(surface) : nullptr;
    if (surface && (!s || (s->Kind != d3d8impl::SurfaceKind::BackBuffer && s->Kind != d3d8impl::SurfaceKind::TextureLevel)))
        return {};
    return d->ReadPixels(s, x, y, w, h);
}

// For a device of another back end the result is empty, and width and height are left untouched.
std::vector<DWORD> D3D8ReadWindow(IDirect3DDevice8* device, UINT* width, UINT* height) {
    auto* d = dynamic_cast<d3d8impl::GLDevice*>(device);
    return d ? d->ReadWindow(width, height) : std::vector<DWORD>{};
}

// Values are depths from 0 to 1, top row first, taken from the depth surface that is currently
// set.
std::vector<float> D3D8ReadDepth(IDirect3DDevice8* device, UINT x, UINT y, UINT w, UINT h) {
    auto* d = dynamic_cast<d3d8impl::GLDevice*>(device);
    return d ? d->ReadDepthStencil<float>(GL_DEPTH_COMPONENT, GL_FLOAT, x, y, w, h) : std::vector<float>{};
}

std::vector<BYTE> D3D8ReadStencil(IDirect3DDevice8* device, UINT x, UINT y, UINT w, UINT h) {
    auto* d = dynamic_cast<d3d8impl::GLDevice*>(device);
    return d ? d->ReadDepthStencil<BYTE>(GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, x, y, w, h) : std::vector<BYTE>{};
}
