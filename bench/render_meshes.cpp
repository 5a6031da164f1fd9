// The state scene of the render benchmark: 500 small lit meshes a frame, each with its own
// buffers, material, texture binding and world matrix, sent with the calls a model object's
// Render makes; and plain GL doing the same per mesh. Both sides draw the same pixels.
#include "render_bench.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "d3d8/d3d8test.h"

namespace render_bench {

namespace {

// Times one lit scene through the Direct3D 8 device and through direct OpenGL calls, then counts
// the pixels on which the two differ. StateMeshScene alternates LayerRun and PlainRun and keeps
// the lowest time of each. Both build their own GPU objects but take geometry, positions, stripes
// and colours from the same helpers, so a change there reaches both. Light, filter and clear
// values are written out separately on each side and must be changed together.
constexpr int Meshes = 500, Across = 25, Rows = 6, Cols = 8;  // 6 x 8 quads: 96 triangles each
constexpr int Textures = 2, Materials = 4;

// The field order is fixed by format 0x152: position, normal, diffuse colour, one texture
// coordinate pair. PlainRun spells out the resulting byte offsets 0, 12, 24 and 28, so moving a
// field means changing those too.
struct MeshVertex {  // 0x152
    float x, y, z, nx, ny, nz;
    D3DCOLOR c;
    float u, v;
};

// Appends a sphere, so both vectors should come in empty. The vertex loops include Rows and Cols
// themselves: 7 x 9 = 63 vertices for 6 x 8 x 6 = 288 indices. The last column repeats the first
// one's positions with u = 1, which closes the texture at the seam.
void BuildMesh(std::vector<MeshVertex>& v, std::vector<std::uint16_t>& idx) {
    const float radius = 0.12f;
    for (int r = 0; r <= Rows; ++r)
        for (int c = 0; c <= Cols; ++c) {
            float th = 3.14159265f * r / Rows, ph = 2 * 3.14159265f * c / Cols;
            float x = std::sin(th) * std::cos(ph), y = std::cos(th), z = std::sin(th) * std::sin(ph);
            v.push_back({radius * x, radius * y, radius * z, x, y, z, 0xFFFFFFFF, float(c) / Cols, float(r) / Rows});
        }
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c) {
            // For r = 1 and c = 2 the corners are a = 11, b = 12, d = 20, e = 21, giving triangles
            // 11, 12, 20 and 12, 21, 20. Both wind the same way, which back-face culling depends
            // on.
            std::uint16_t a = std::uint16_t(r * (Cols + 1) + c), b = std::uint16_t(a + 1);
            std::uint16_t d = std::uint16_t(a + Cols + 1), e = std::uint16_t(d + 1);
            idx.insert(idx.end(), {a, b, d, b, e, d});
        }
}

D3DMATRIX World(int i) {
    return Translation(-6.0f + 0.5f * float(i % Across), -4.75f + 0.5f * float(i / Across), 0.0f);
}

// k = 0 makes bands by row, any other k by column, changing colour after each 8 texels.
std::vector<DWORD> Stripes(int k) {
    std::vector<DWORD> t(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            t[size_t(y) * 64 + x] = (((k ? x : y) / 8) & 1) ? 0xFFE0C080u : (k ? 0xFF4080C0u : 0xFF60A040u);
    return t;
}

D3DCOLORVALUE MaterialColour(int k) {
    const D3DCOLORVALUE c[Materials] = {{1, 1, 1, 1}, {1, 0.6f, 0.6f, 1}, {0.6f, 1, 0.6f, 1}, {0.7f, 0.7f, 1, 1}};
    return c[k];
}

const D3DMATRIX kView = Translation(0, 0, 12);
D3DMATRIX ProjectionMatrix() { return Perspective(0.8f, float(W) / H, 1, 100); }

// A failed Reset returns 1e9 and leaves the picture untouched; the caller's std::min drops such a
// time for any real measurement.
double LayerRun(IDirect3DDevice8* dev, D3DPRESENT_PARAMETERS& pp, SceneFigures& out, std::vector<DWORD>& picture) {
    if (FAILED(dev->Reset(&pp))) return 1e9;
    std::vector<MeshVertex> verts;
    std::vector<std::uint16_t> idx;
    BuildMesh(verts, idx);
    std::vector<IDirect3DVertexBuffer8*> vbs(Meshes, nullptr);
    std::vector<IDirect3DIndexBuffer8*> ibs(Meshes, nullptr);
    for (int i = 0; i < Meshes; ++i) {
        BYTE* p = nullptr;
        dev->CreateVertexBuffer(UINT(verts.size() * sizeof(MeshVertex)), D3DUSAGE_WRITEONLY, 0x152, D3DPOOL_MANAGED,
                                &vbs[size_t(i)]);
        vbs[size_t(i)]->Lock(0, 0, &p, 0);
        std::memcpy(p, verts.data(), verts.size() * sizeof(MeshVertex));
        vbs[size_t(i)]->Unlock();
        dev->CreateIndexBuffer(UINT(idx.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                               &ibs[size_t(i)]);
        ibs[size_t(i)]->Lock(0, 0, &p, 0);
        std::memcpy(p, idx.data(), idx.size() * 2);
        ibs[size_t(i)]->Unlock();
    }
    IDirect3DTexture8* tex[Textures] = {};
    for (int k = 0; k < Textures; ++k) {
        dev->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex[k]);
        D3DLOCKED_RECT r;
        tex[k]->LockRect(0, &r, nullptr, 0);
        auto px = Stripes(k);
        std::memcpy(r.pBits, px.data(), px.size() * 4);
        tex[k]->UnlockRect(0);
    }
    D3DMATERIAL8 mats[Materials] = {};
    for (int k = 0; k < Materials; ++k) mats[k].Diffuse = mats[k].Ambient = MaterialColour(k);
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Ambient = {0.3f, 0.3f, 0.3f, 1};
    light.Direction = {0.3f, -0.5f, 0.8f};
    dev->SetLight(0, &light);
    dev->LightEnable(0, 1);
    D3DMATRIX proj = ProjectionMatrix();
    dev->SetTransform(D3DTS_VIEW, &kView);
    dev->SetTransform(D3DTS_PROJECTION, &proj);
    dev->SetRenderState(D3DRS_NORMALIZENORMALS, 1);
    dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    std::vector<D3DMATRIX> worlds;
    for (int i = 0; i < Meshes; ++i) worlds.push_back(World(i));
    // count lets the call counter below submit an empty frame. glFinish waits for the GPU, so a
    // timed frame includes the drawing and not just its submission.
    auto frame = [&](int count) {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202020, 1, 0);
        dev->BeginScene();
        for (int i = 0; i < count; ++i) {
            // What TQDSingleObject::Render sends for a textured object with its material.
            dev->SetMaterial(&mats[i % Materials]);
            dev->SetTexture(0, tex[i % Textures]);
            // The vertices carry a colour, but lighting takes diffuse from the material here;
            // PlainRun gets the same by disabling GL_COLOR_MATERIAL.
            dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
            dev->SetTransform(D3DTS_WORLD, &worlds[size_t(i)]);
            dev->SetVertexShader(0x152);
            dev->SetStreamSource(0, vbs[size_t(i)], sizeof(MeshVertex));
            dev->SetIndices(ibs[size_t(i)], 0);
            dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(verts.size()), 0, UINT(idx.size() / 3));
        }
        dev->EndScene();
        dev->Present(nullptr, nullptr, nullptr, nullptr);
        glFinish();
    };
    // Counts calls once, while the figure is still negative. Three frames go first to keep
    // one-time setup out of it, then the empty frame's cost is subtracted: with 20 calls for an
    // empty frame and 5020 for a full one, (5020 - 20) / 500 gives 10 per mesh.
    if (GLCalls() >= 0 && out.layerCalls < 0) {
        for (int i = 0; i < 3; ++i) frame(Meshes);
        long long a = GLCalls();
        frame(0);
        long long b = GLCalls();
        frame(Meshes);
        long long c = GLCalls();
        out.layerCalls = double((c - b) - (b - a)) / Meshes;
    }
    double ms = TimeFrames([&] { frame(Meshes); });
    picture = D3D8ReadPixels(dev, nullptr, 0, 0, W, H);
    // Unbinds the last mesh's texture and buffers before the releases, so the device no longer
    // refers to them.
    dev->SetTexture(0, nullptr);
    dev->SetStreamSource(0, nullptr, 0);
    dev->SetIndices(nullptr, 0);
    for (auto* b : vbs) b->Release();
    for (auto* b : ibs) b->Release();
    for (auto* t : tex) t->Release();
    return ms;
}

double PlainRun(SDL_Window* window, SceneFigures& out, std::vector<DWORD>& picture) {
    PlainTarget target;
    target.Bind();
    std::vector<MeshVertex> verts;
    std::vector<std::uint16_t> idx;
    BuildMesh(verts, idx);
    std::vector<GLuint> vbs(Meshes), ibs(Meshes);
    glGenBuffers(Meshes, vbs.data());
    glGenBuffers(Meshes, ibs.data());
    for (int i = 0; i < Meshes; ++i) {
        glBindBuffer(GL_ARRAY_BUFFER, vbs[size_t(i)]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(MeshVertex)), verts.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibs[size_t(i)]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 2), idx.data(), GL_STATIC_DRAW);
    }
    GLuint tex[Textures];
    glGenTextures(Textures, tex);
    glActiveTexture(GL_TEXTURE0);
    for (int k = 0; k < Textures; ++k) {
        glBindTexture(GL_TEXTURE_2D, tex[k]);
        auto px = Stripes(k);
        // BGRA with the packed REV type reads each DWORD as 0xAARRGGBB, the layout Stripes writes.
        // Since just level 0 is uploaded, the filters must not ask for mipmaps; GL's default
        // minification filter would, leaving the texture incomplete.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, px.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    PlainFixedFunction();
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_FOG);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glViewport(0, 0, W, H);
    glDepthRange(0, 1);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    for (int l = 1; l < 8; ++l) glDisable(GL_LIGHT0 + l);
    glDisable(GL_COLOR_MATERIAL);
    glEnable(GL_NORMALIZE);
    const float ambient[4] = {0.3f, 0.3f, 0.3f, 1}, white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 0};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    // GL starts with a scene ambient of 0.2 grey, which would brighten the meshes; black removes
    // it and leaves the ambient of light 0.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
    D3DMATRIX proj = LayerProjection(ProjectionMatrix());
    glMatrixMode(GL_PROJECTION);
    // No transpose is needed: a row-major matrix for row vectors has the same memory layout as
    // GL's column-major one for column vectors.
    glLoadMatrixf(&proj.m[0][0]);
    glMatrixMode(GL_MODELVIEW);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    auto off = [](size_t o) { return reinterpret_cast<const void*>(o); };
    std::vector<D3DMATRIX> modelViews;
    // World comes first because vectors multiply from the left; mesh 0 ends up at (-6, -4.75, 12).
    // The products are made before timing starts, as are the world matrices in LayerRun.
    for (int i = 0; i < Meshes; ++i) modelViews.push_back(Multiply(World(i), kView));
    auto frame = [&](int count) {
        target.Bind();
        // 0.125 x 255 = 31.875 rounds to 32, the 0x20 of LayerRun's clear colour.
        glClearColor(0.125f, 0.125f, 0.125f, 1);
        glClearDepth(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // GL transforms a light position by the modelview matrix current at the call, so the view
        // must be loaded before GL_POSITION is set; the previous frame left a mesh's matrix there.
        // The vector is LayerRun's direction negated, as GL points towards the light, and w = 0
        // makes it directional.
        glLoadMatrixf(&kView.m[0][0]);
        const float dir[4] = {-0.3f, 0.5f, -0.8f, 0};
        glLightfv(GL_LIGHT0, GL_POSITION, dir);
        for (int i = 0; i < count; ++i) {
            D3DCOLORVALUE m = MaterialColour(i % Materials);
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m.r);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m.r);
            glBindTexture(GL_TEXTURE_2D, tex[i % Textures]);
            glLoadMatrixf(&modelViews[size_t(i)].m[0][0]);
            // The pointer calls record the buffer bound at that moment, so the bind has to precede
            // them; the off values are then byte offsets into it.
            glBindBuffer(GL_ARRAY_BUFFER, vbs[size_t(i)]);
            glVertexPointer(3, GL_FLOAT, sizeof(MeshVertex), off(0));
            glNormalPointer(GL_FLOAT, sizeof(MeshVertex), off(12));
            glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(MeshVertex), off(24));
            glTexCoordPointer(2, GL_FLOAT, sizeof(MeshVertex), off(28));
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibs[size_t(i)]);
            glDrawElements(GL_TRIANGLES, GLsizei(idx.size()), GL_UNSIGNED_SHORT, nullptr);
        }
        target.Present(window);
        glFinish();
    };
    if (GLCalls() >= 0 && out.plainCalls < 0) {
        for (int i = 0; i < 3; ++i) frame(Meshes);
        long long a = GLCalls();
        frame(0);
        long long b = GLCalls();
        frame(Meshes);
        long long c = GLCalls();
        out.plainCalls = double((c - b) - (b - a)) / Meshes;
    }
    double ms = TimeFrames([&] { frame(Meshes); });
    picture = target.Read();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(Meshes, vbs.data());
    glDeleteBuffers(Meshes, ibs.data());
    glDeleteTextures(Textures, tex);
    glDisable(GL_LIGHTING);
    glDisable(GL_NORMALIZE);
    return ms;
}

}  // namespace

// out must arrive with negative call counts, or counting is skipped, and with times high enough
// for std::min to replace. Each successful run overwrites its side's picture, so the comparison
// sees the latest ones.
void StateMeshScene(IDirect3DDevice8* dev, D3DPRESENT_PARAMETERS& pp, SDL_Window* window, int rounds,
                    SceneFigures& out) {
    std::vector<DWORD> layer, plain;
    for (int round = 0; round < rounds; ++round) {
        out.layerMs = std::min(out.layerMs, LayerRun(dev, pp, out, layer));
        out.plainMs = std::min(out.plainMs, PlainRun(window, out, plain));
    }
    out.differing = DifferingPixels(layer, plain, 2);
}

}  // namespace render_bench
