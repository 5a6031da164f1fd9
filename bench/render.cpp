// Frame time of the graphics layer against plain OpenGL, in one window and one run:
// - 40 lit, textured meshes of 1000 triangles each at 1024 x 768 (layer_frame_ms,
//   plain_gl_frame_ms, d3d8_over_gl);
// - 2,000 blended 16 x 16 sprites through the sprite engine (sprites_over_gl);
// - 500 small meshes, each with a texture and a world matrix of its own (state_mesh_over_gl).
// Each scene also prints how many pixels of its last frames differ between the two sides.
// Preloaded with bin/libglcount.so it prints the GL calls per draw of each side too.
#include "render_bench.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "d3d8/d3d8test.h"
#include <stb/stb_image_write.h>
#include "win32/sdl_window.h"

namespace render_bench {

// Measures what the Direct3D 8 layer costs by drawing the same meshes once through it and once
// with direct GL calls, all in one window. The first half holds shared tools: row-vector matrices,
// a reset of GL's fixed-function state, an off-screen target and a pixel comparison. LayerFrames
// and PlainFrames each build their resources, run untimed warm-up frames, time the rest and clean
// up. main alternates them and keeps the lowest times, then hands the same device and window to
// the sprite and small-mesh scenes and prints all the figures. Both sides change GL state, so a
// run has to set up its own state before drawing.
D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1;
    return m;
}

// The offsets sit in the fourth row because vectors are rows multiplied from the left. In memory
// that is the same order as GL's column-major matrices, so PlainFrames can pass these to
// glLoadMatrixf without transposing.
D3DMATRIX Translation(float x, float y, float z) {
    D3DMATRIX m = Identity();
    m._41 = x, m._42 = y, m._43 = z;
    return m;
}

// Left-handed: w becomes z, and depth runs from 0 to 1. With zn = 1 and zf = 100, z = 1 gives
// 100/99 - 100/99 = 0, and z = 100 gives (10000 - 100)/99 = 100, which divided by w = 100 is 1. zn
// and zf must differ.
D3DMATRIX Perspective(float fov, float aspect, float zn, float zf) {
    D3DMATRIX m{};
    float ys = 1 / std::tan(fov / 2);
    m._11 = ys / aspect, m._22 = ys, m._33 = zf / (zf - zn), m._34 = 1, m._43 = -zn * zf / (zf - zn);
    return m;
}

// With row vectors a is applied first and b second, so world times view is Multiply(world, view);
// swapping the arguments gives a different transform.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

D3DMATRIX LayerProjection(const D3DMATRIX& projection) {
    D3DMATRIX f{};
    f._11 = 1.0f;
    f._22 = -1.0f;
    f._33 = 1.0f;
    f._44 = 1.0f;
    // These terms are multiplied by w and so survive the perspective divide as a constant. The
    // clip range is 2 wide over 1024 pixels, so 1/1024 is half a pixel whatever the depth.
    f._41 = 1.0f / W;
    f._42 = 1.0f / H;
    return Multiply(projection, f);
}

void PlainFixedFunction() {
    // A bound sampler object would override the filters set on the texture itself.
    glBindSampler(0, 0);
    glUseProgram(0);
    // The loop leaves the client-side unit at 7. Only the server-side unit is put back to 0 below,
    // so a caller must select client unit 0 itself before it sets texture coordinates.
    for (int u = 1; u < 8; ++u) {
        glActiveTexture(GL_TEXTURE0 + u);
        glDisable(GL_TEXTURE_2D);
        glClientActiveTexture(GL_TEXTURE0 + u);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (GLenum g : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q}) glDisable(g);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glDisable(GL_SCISSOR_TEST);
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

long long GLCalls() {
    using Count = unsigned long long (*)();
    // Looked up once, on the first call. The symbol is found only if the counting library is
    // already loaded in the process; otherwise the pointer stays null and each call returns -1.
    static Count count = reinterpret_cast<Count>(dlsym(RTLD_DEFAULT, "GLCallCount"));
    return count ? static_cast<long long>(count()) : -1;
}

// Needs a current GL context, and leaves the new framebuffer bound. Colour is attached from rb[0],
// and depth and stencil share rb[1].
PlainTarget::PlainTarget() {
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(2, rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, W, H);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, W, H);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
}

// Needs the same context still current. The window's framebuffer is bound first, so later drawing
// does not depend on the deleted one.
PlainTarget::~PlainTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(2, rb);
    glDeleteFramebuffers(1, &fbo);
}

void PlainTarget::Bind() const { glBindFramebuffer(GL_FRAMEBUFFER, fbo); }

void PlainTarget::Present(SDL_Window* window) const {
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The target's y range runs from dh down to 0, which turns the top-first rows upright for GL's
    // bottom-up window. If the drawable is not W x H, the blit also scales.
    glBlitFramebuffer(0, 0, W, H, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    SDL_GL_SwapWindow(window);
}

std::vector<DWORD> PlainTarget::Read() const {
    std::vector<DWORD> out(size_t(W) * H);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // This format and type pair packs each pixel into one 32-bit value with alpha in the top byte.
    // Row 0 of the framebuffer is the top of the picture, so nothing is flipped here.
    glReadPixels(0, 0, W, H, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out.data());
    return out;
}

// Returns -1 when the sizes differ or there is nothing to compare, so 0 really means a match. With
// a tolerance of 2, channel values 16 and 18 agree while 16 and 19 count as different.
long DifferingPixels(const std::vector<DWORD>& a, const std::vector<DWORD>& b, int tolerance) {
    if (a.size() != b.size() || a.empty()) return -1;
    long n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift : {0, 8, 16})
            if (std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)) > tolerance) {
                ++n;
                // One channel is enough: leaving the channel loop keeps a pixel from being counted
                // up to three times.
                break;
            }
    return n;
}

}  // namespace render_bench

using namespace render_bench;

namespace {

constexpr int Meshes = 40, Rows = 20, Cols = 25;  // 20 x 25 quads = 1000 triangles

// The field order is a contract with both sides: PlainFrames uses the byte offsets 0, 12, 24 and
// 28 directly, and the layer reads the same bytes through the format code 0x152. A change here has
// to be made in all of these places.
struct MeshVertex {
    float x, y, z, nx, ny, nz;
    D3DCOLOR c;
    float u, v;
};

// Appends 21 x 26 = 546 vertices and 20 x 25 x 6 = 3000 indices. Both vectors must come in empty,
// since the indices count from vertex 0. The last column repeats the first one's positions so that
// u can reach 1 at the seam.
void BuildMesh(std::vector<MeshVertex>& v, std::vector<std::uint16_t>& idx) {
    // A sphere of radius 1 from a latitude/longitude grid.
    for (int r = 0; r <= Rows; ++r)
        for (int c = 0; c <= Cols; ++c) {
            float th = 3.14159265f * r / Rows, ph = 2 * 3.14159265f * c / Cols;
            float x = std::sin(th) * std::cos(ph), y = std::cos(th), z = std::sin(th) * std::sin(ph);
            // On a unit sphere around the origin the position is also the normal, hence x, y, z
            // twice.
            v.push_back({x, y, z, x, y, z, 0xFFFFFFFF, float(c) / Cols, float(r) / Rows});
        }
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c) {
            // A row is Cols + 1 = 26 vertices long. For r = 1, c = 2 the corners are a = 28, b =
            // 29, d = 54 and e = 55, giving triangles 28, 29, 54 and 29, 55, 54. The largest index
            // is 545, well within 16 bits.
            std::uint16_t a = std::uint16_t(r * (Cols + 1) + c), b = std::uint16_t(a + 1);
            std::uint16_t d = std::uint16_t(a + Cols + 1), e = std::uint16_t(d + 1);
            idx.insert(idx.end(), {a, b, d, b, e, d});
        }
}

// Seven meshes to a row, 2 apart, so unit spheres just touch. Mesh 39 is column 4 of row 5, at x =
// 2, y = 5.5.
D3DMATRIX MeshWorld(int i) { return Translation(-6.0f + 2.0f * (i % 7), -4.5f + 2.0f * (i / 7), 0.0f); }

std::vector<DWORD> Checker() {
    std::vector<DWORD> t(256 * 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) t[y * 256 + x] = ((x / 32 + y / 32) & 1) ? 0xFFE0C080 : 0xFF406080;
    return t;
}

// ---- through the layer -------------------------------------------------------------------------
double LayerFrames(IDirect3DDevice8* dev, D3DPRESENT_PARAMETERS& pp, const std::vector<MeshVertex>& verts,
                   const std::vector<std::uint16_t>& idx) {
    // The plain run changed GL state behind the layer's back: start from a reset device.
    if (FAILED(dev->Reset(&pp))) return 0;
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    IDirect3DTexture8* tex = nullptr;
    dev->CreateVertexBuffer(UINT(verts.size() * sizeof(MeshVertex)), D3DUSAGE_WRITEONLY, 0x152, D3DPOOL_MANAGED, &vb);
    dev->CreateIndexBuffer(UINT(idx.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
    dev->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex);
    BYTE* p = nullptr;
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, verts.data(), verts.size() * sizeof(MeshVertex));
    vb->Unlock();
    ib->Lock(0, 0, &p, 0);
    std::memcpy(p, idx.data(), idx.size() * 2);
    ib->Unlock();
    D3DLOCKED_RECT r;
    tex->LockRect(0, &r, nullptr, 0);
    auto checker = Checker();
    // Copies all 256 rows in one piece, which relies on the locked pitch being exactly 256 x 4 =
    // 1024 bytes.
    std::memcpy(r.pBits, checker.data(), checker.size() * 4);
    tex->UnlockRect(0);

    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Ambient = {0.3f, 0.3f, 0.3f, 1};
    light.Direction = {0.3f, -0.5f, 0.8f};
    light.Attenuation0 = 1;
    dev->SetLight(0, &light);
    dev->LightEnable(0, 1);
    D3DMATERIAL8 mat{};
    mat.Diffuse = {1, 1, 1, 1};
    mat.Ambient = {1, 1, 1, 1};
    dev->SetMaterial(&mat);
    // The view pushes the meshes 12 units away, so the spheres span depths 11 to 13, inside the 1
    // to 100 range. PlainFrames must use the same values for the times to be comparable.
    D3DMATRIX view = Translation(0, 0, 12), proj = Perspective(0.8f, float(W) / H, 1, 100);
    dev->SetTransform(D3DTS_VIEW, &view);
    dev->SetTransform(D3DTS_PROJECTION, &proj);
    for (DWORD s = 0; s < 1; ++s) {
        dev->SetTextureStageState(s, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        dev->SetTextureStageState(s, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        dev->SetTextureStageState(s, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    }
    auto frame = [&] {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202020, 1, 0);
        dev->BeginScene();
        dev->SetVertexShader(0x152);
        dev->SetStreamSource(0, vb, sizeof(MeshVertex));
        dev->SetIndices(ib, 0);
        dev->SetTexture(0, tex);
        for (int i = 0; i < Meshes; ++i) {
            D3DMATRIX w = MeshWorld(i);
            dev->SetTransform(D3DTS_WORLD, &w);
            dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(verts.size()), 0, UINT(idx.size() / 3));
        }
        dev->EndScene();
        dev->Present(nullptr, nullptr, nullptr, nullptr);
        // Waits until the GPU is done, so the time covers the drawing and not just the queuing of
        // commands. The plain frame ends the same way.
        glFinish();
    };
    for (int i = 0; i < WarmUp; ++i) frame();
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < Frames; ++i) frame();
    double ms = Ms(std::chrono::steady_clock::now() - t0) / Frames;
    // Draws the scene again, because a back buffer presented with the discard swap effect need not
    // keep its contents. This comes after the timing is taken; each round overwrites the file.
    if (const char* shot = std::getenv("RENDER_SCREENSHOT")) {
        // The last frame as a PNG, to look at.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202020, 1, 0);
        dev->SetTexture(0, tex);
        dev->SetStreamSource(0, vb, sizeof(MeshVertex));
        dev->SetIndices(ib, 0);
        for (int i = 0; i < Meshes; ++i) {
            D3DMATRIX w = MeshWorld(i);
            dev->SetTransform(D3DTS_WORLD, &w);
            dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(verts.size()), 0, UINT(idx.size() / 3));
        }
        std::vector<DWORD> px = D3D8ReadPixels(dev, nullptr, 0, 0, W, H);
        std::vector<unsigned char> rgb;
        // Drops alpha and reorders the bytes: 0xFF406080 becomes 0x40, 0x60, 0x80.
        for (DWORD c : px) rgb.insert(rgb.end(), {BYTE(c >> 16), BYTE(c >> 8), BYTE(c)});
        if (!px.empty()) stbi_write_png(shot, W, H, 3, rgb.data(), W * 3);
    }
    // A Direct3D 8 device holds references to what is bound, so everything is unbound before the
    // releases below.
    dev->SetTexture(0, nullptr);
    dev->SetStreamSource(0, nullptr, 0);
    dev->SetIndices(nullptr, 0);
    vb->Release();
    ib->Release();
    tex->Release();
    return ms;
}

// ---- the same with plain OpenGL ---------------------------------------------------------------
double PlainFrames(SDL_Window* window, const std::vector<MeshVertex>& verts, const std::vector<std::uint16_t>& idx) {
    GLuint fbo, rb[2], buf[2], tex;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(2, rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, W, H);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, W, H);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
    glGenBuffers(2, buf);
    glBindBuffer(GL_ARRAY_BUFFER, buf[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(MeshVertex)), verts.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buf[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 2), idx.data(), GL_STATIC_DRAW);
    glGenTextures(1, &tex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    auto checker = Checker();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, checker.data());
    // Only level 0 is supplied. Together with the non-mipmap minifying filter this keeps the
    // texture complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    PlainFixedFunction();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glViewport(0, 0, W, H);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    // Vertex colours drive only the diffuse term; the ambient one keeps the white set below, as
    // the layer's material has it.
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    const float ambient[4] = {0.3f, 0.3f, 0.3f, 1}, white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    // GL adds a global ambient light of 0.2 by default, which would brighten this side.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
    D3DMATRIX proj = Perspective(0.8f, float(W) / H, 1, 100);
    // Negates the column that yields y, so rows are stored top first and the final blit turns them
    // back. The flip also reverses the winding on screen, so it affects which faces culling
    // removes.
    proj._12 = -proj._12, proj._22 = -proj._22, proj._32 = -proj._32, proj._42 = -proj._42;
    D3DMATRIX view = Translation(0, 0, 12);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(&proj.m[0][0]);
    glMatrixMode(GL_MODELVIEW);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // While a buffer is bound to GL_ARRAY_BUFFER, the pointer calls take byte offsets into it, so
    // buf[0] has to stay bound through the four calls below.
    auto off = [](size_t o) { return reinterpret_cast<const void*>(o); };
    glVertexPointer(3, GL_FLOAT, sizeof(MeshVertex), off(0));
    glNormalPointer(GL_FLOAT, sizeof(MeshVertex), off(12));
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(MeshVertex), off(24));
    glTexCoordPointer(2, GL_FLOAT, sizeof(MeshVertex), off(28));
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    auto frame = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        // 0.125 x 255 = 31.9 rounds to 32, the 0x20 of the layer's clear colour.
        glClearColor(0.125f, 0.125f, 0.125f, 1);
        glClearDepth(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadMatrixf(&view.m[0][0]);
        // GL wants the direction towards the light, so this is the layer's direction negated; w =
        // 0 makes it directional. GL transforms it by the current modelview matrix, so it must be
        // set while only the view is loaded, before any mesh matrix.
        const float dir[4] = {-0.3f, 0.5f, -0.8f, 0};
        glLightfv(GL_LIGHT0, GL_POSITION, dir);
        for (int i = 0; i < Meshes; ++i) {
            D3DMATRIX mv = Multiply(MeshWorld(i), view);
            glLoadMatrixf(&mv.m[0][0]);
            glDrawElements(GL_TRIANGLES, GLsizei(idx.size()), GL_UNSIGNED_SHORT, nullptr);
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, W, H, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        SDL_GL_SwapWindow(window);
        glFinish();
    };
    for (int i = 0; i < WarmUp; ++i) frame();
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < Frames; ++i) frame();
    double ms = Ms(std::chrono::steady_clock::now() - t0) / Frames;
    glDeleteTextures(1, &tex);
    glDeleteBuffers(2, buf);
    glDeleteRenderbuffers(2, rb);
    glDeleteFramebuffers(1, &fbo);
    return ms;
}

}  // namespace

int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "render: no display: %s\n", SDL_GetError());
        return 1;
    }
    // Attributes count only for windows created afterwards. The plain side uses the fixed-function
    // pipeline, which a core profile does not have.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    TWin32Window window;
    window.sdl = SDL_CreateWindow("render", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, W, H, SDL_WINDOW_OPENGL);
    // A failed window leaves d3d null, and the test below then stops before CreateDevice is called
    // through it.
    IDirect3D8* d3d = window.sdl ? Direct3DCreate8(D3D_SDK_VERSION) : nullptr;
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = W;
    pp.BackBufferHeight = H;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = &window;
    pp.Windowed = 1;
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    IDirect3DDevice8* dev = nullptr;
    if (!d3d || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, &window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev))) {
        std::fprintf(stderr, "render: no device\n");
        return 1;
    }
    std::vector<MeshVertex> verts;
    std::vector<std::uint16_t> idx;
    BuildMesh(verts, idx);
    // Alternate the two a few times and keep each one's best, so that a busy machine does not
    // favour whichever ran in a quiet moment.
    double layer = 1e9, plain = 1e9;
    for (int round = 0; round < 5; ++round) {
        layer = std::min(layer, LayerFrames(dev, pp, verts, idx));
        plain = std::min(plain, PlainFrames(window.sdl, verts, idx));
    }
    // A ratio above 1 means the layer is slower than plain GL.
    std::printf("layer_frame_ms=%.3f\nplain_gl_frame_ms=%.3f\nd3d8_over_gl=%.3f\n", layer, plain, layer / plain);
    SceneFigures sprites, meshes;
    SpriteScene(dev, pp, window.sdl, 5, sprites);
    StateMeshScene(dev, pp, window.sdl, 5, meshes);
    const struct {
        const char* name;
        const SceneFigures& f;
    } scenes[] = {{"sprite", sprites}, {"state_mesh", meshes}};
    for (const auto& s : scenes) {
        std::printf("%s_layer_frame_ms=%.3f\n%s_plain_gl_frame_ms=%.3f\n%s_pixels_differing=%ld\n", s.name,
                    s.f.layerMs, s.name, s.f.plainMs, s.name, s.f.differing);
        // A negative count means no counter was preloaded, so both call lines are left out instead
        // of printing -1.
        if (s.f.layerCalls >= 0)
            std::printf("%s_layer_gl_calls_per_draw=%.3f\n%s_plain_gl_calls_per_draw=%.3f\n", s.name, s.f.layerCalls,
                        s.name, s.f.plainCalls);
    }
    std::printf("sprites_over_gl=%.3f\nstate_mesh_over_gl=%.3f\n", sprites.layerMs / sprites.plainMs,
                meshes.layerMs / meshes.plainMs);
    // Torn down in reverse order of creation: the device, the object that made it, then the window
    // it draws into.
    dev->Release();
    d3d->Release();
    SDL_DestroyWindow(window.sdl);
    SDL_Quit();
    return 0;
}
