// The OpenGL device sends a state only when it differs from what it last sent. These pictures
// show that what it remembers never goes stale: a state set again after a skipped one, after a
// Reset (also when GL was changed behind the device), around a render target, around the
// bump-environment program and across a texture or buffer made again still reaches GL.
#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <functional>
#include <vector>

#include "GLWindow.h"
#include "d3d8/d3d8test.h"

namespace {

constexpr UINT W = 64, H = 64;

struct ScreenVertex {  // 0x144
    float x, y, z, rhw;
    D3DCOLOR c;
    float u, v;
};
struct SceneVertex {  // 0x142
    float x, y, z;
    D3DCOLOR c;
    float u, v;
};

DWORD Rgb(DWORD c) { return c & 0xFFFFFF; }

class StateCache : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = new TestWindow(W, H);
        ASSERT_TRUE(window_->Ok()) << "no SDL video (run under xvfb-run)";
        ASSERT_TRUE(CreateWindowDevice(*window_, W, H, &d3d_, &dev_));
        params_ = WindowedParams(window_->Handle(), W, H);
        red_ = Solid(0xFFFF0000);
        green_ = Solid(0xFF00FF00);
        dev_->SetRenderState(D3DRS_LIGHTING, 0);
    }

    void TearDown() override {
        for (IDirect3DTexture8* t : {red_, green_})
            if (t) t->Release();
        if (dev_) dev_->Release();
        if (d3d_) d3d_->Release();
        delete window_;
    }

    IDirect3DTexture8* Solid(D3DCOLOR c) {
        IDirect3DTexture8* t = nullptr;
        EXPECT_EQ(dev_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
        Fill(t, {c, c, c, c});
        return t;
    }

    // Texels in rows top first.
    static void Fill(IDirect3DTexture8* t, const std::vector<DWORD>& texels) {
        D3DSURFACE_DESC d;
        t->GetLevelDesc(0, &d);
        D3DLOCKED_RECT r;
        ASSERT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < d.Height; ++y)
            std::memcpy(static_cast<BYTE*>(r.pBits) + y * r.Pitch, &texels[y * d.Width], d.Width * 4);
        ASSERT_EQ(t->UnlockRect(0), D3D_OK);
    }

    // Drops every binding (Reset refuses nothing here: no default-pool object lives).
    void Reset() {
        ASSERT_EQ(dev_->Reset(&params_), D3D_OK);
        dev_->SetRenderState(D3DRS_LIGHTING, 0);
    }

    void Clear(D3DCOLOR c) {
        ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, c, 1, 0), D3D_OK);
    }

    // A pre-transformed quad from x0 to x1 over the whole height, texture coordinates 0..1.
    void Quad(float x0, float x1, D3DCOLOR c) {
        ScreenVertex q[4] = {{x0, float(H), 0, 1, c, 0, 1}, {x0, 0, 0, 1, c, 0, 0},
                             {x1, float(H), 0, 1, c, 1, 1}, {x1, 0, 0, 1, c, 1, 0}};
        ASSERT_EQ(dev_->SetVertexShader(0x144), D3D_OK);
        ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex)), D3D_OK);
    }

    void FullScreenQuad(D3DCOLOR c) { Quad(0, float(W), c); }

    // The left half of clip space under the world, view and projection transforms.
    void LeftHalfInClipSpace() {
        const D3DCOLOR c = 0xFF4080C0;
        SceneVertex q[4] = {{-1, -1, 0.5f, c, 0, 0}, {-1, 1, 0.5f, c, 0, 0}, {0, -1, 0.5f, c, 0, 0},
                            {0, 1, 0.5f, c, 0, 0}};
        ASSERT_EQ(dev_->SetVertexShader(0x142), D3D_OK);
        dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(SceneVertex)), D3D_OK);
    }

    DWORD Pixel(UINT x, UINT y) {
        auto p = D3D8ReadPixels(dev_, nullptr, x, y, 1, 1);
        return p.empty() ? 0xDEADBEEF : Rgb(p[0]);
    }

    TestWindow* window_ = nullptr;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* dev_ = nullptr;
    D3DPRESENT_PARAMETERS params_{};
    IDirect3DTexture8* red_ = nullptr;
    IDirect3DTexture8* green_ = nullptr;
};

// One state in two settings, each with the picture it gives: setting the one already set is
// skipped, and the next change must still arrive.
struct TwoSettings {
    const char* name;
    std::function<void(int)> set;   // setting 0 or 1
    std::function<void()> draw;     // after a clear to kBackground
    UINT x, y;                      // the pixel to look at
    DWORD expected[2];
};

constexpr D3DCOLOR kBackground = 0xFF202020;

TEST_F(StateCache, AStateSetAgainAfterASkippedOneReachesGL) {
    auto stage0 = [&](DWORD op, DWORD arg) {
        dev_->SetTextureStageState(0, D3DTSS_COLOROP, op);
        dev_->SetTextureStageState(0, D3DTSS_COLORARG1, arg);
    };
    auto full = [&] { FullScreenQuad(0xFF4080C0); };
    const TwoSettings rows[] = {
        {"blend factors",
         [&](int v) {
             dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
             dev_->SetRenderState(D3DRS_SRCBLEND, v ? D3DBLEND_ZERO : D3DBLEND_ONE);
             dev_->SetRenderState(D3DRS_DESTBLEND, v ? D3DBLEND_ONE : D3DBLEND_ZERO);
         },
         full, W / 2, H / 2, {0x4080C0, 0x202020}},
        {"texture of stage 0",
         [&](int v) {
             stage0(D3DTOP_SELECTARG1, D3DTA_TEXTURE);
             dev_->SetTexture(0, v ? green_ : red_);
         },
         full, W / 2, H / 2, {0xFF0000, 0x00FF00}},
        {"texture of stage 1 while stage 0 reads the diffuse colour",
         [&](int v) {
             stage0(D3DTOP_SELECTARG1, D3DTA_DIFFUSE);
             dev_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
             dev_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
             dev_->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
             dev_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
             dev_->SetTexture(1, v ? green_ : red_);
         },
         [&] { FullScreenQuad(0xFF000040); }, W / 2, H / 2, {0xFF0040, 0x00FF40}},
        {"stage 1 on and off",
         [&](int v) {
             stage0(D3DTOP_SELECTARG1, D3DTA_DIFFUSE);
             dev_->SetTextureStageState(1, D3DTSS_COLOROP, v ? D3DTOP_DISABLE : D3DTOP_ADD);
             dev_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
             dev_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
             dev_->SetTexture(1, green_);
         },
         [&] { FullScreenQuad(0xFF000040); }, W / 2, H / 2, {0x00FF40, 0x000040}},
        {"texture factor",
         [&](int v) {
             stage0(D3DTOP_SELECTARG1, D3DTA_TFACTOR);
             dev_->SetRenderState(D3DRS_TEXTUREFACTOR, v ? 0xFF102030 : 0xFF605040);
         },
         full, W / 2, H / 2, {0x605040, 0x102030}},
        {"colour write mask (red only)",
         [&](int v) { dev_->SetRenderState(D3DRS_COLORWRITEENABLE, v ? 0x1u : 0xFu); },
         full, W / 2, H / 2, {0x4080C0, 0x402020}},
        {"cull mode",
         [&](int v) { dev_->SetRenderState(D3DRS_CULLMODE, v ? D3DCULL_CW : D3DCULL_CCW); }, full, W / 2, H / 2,
         {0x4080C0, 0x202020}},
        {"alpha test",
         [&](int v) {
             dev_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
             dev_->SetRenderState(D3DRS_ALPHATESTENABLE, v);
             dev_->SetRenderState(D3DRS_ALPHAREF, 0x80);
             dev_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
         },
         [&] { FullScreenQuad(0x404080C0); }, W / 2, H / 2, {0x4080C0, 0x202020}},
        // The left half of the viewport: the whole left half of the screen, or its left quarter.
        {"viewport",
         [&](int v) {
             D3DVIEWPORT8 vp{0, 0, v ? W / 2 : W, H, 0, 1};
             dev_->SetViewport(&vp);
         },
         [&] { LeftHalfInClipSpace(); }, W * 3 / 8, H / 2, {0x4080C0, 0x202020}},
        {"world transform",
         [&](int v) {
             D3DMATRIX m{};
             m._11 = m._22 = m._33 = m._44 = 1;
             m._41 = v ? 1.0f : 0.0f;  // half the screen to the right
             dev_->SetTransform(D3DTS_WORLD, &m);
         },
         [&] { LeftHalfInClipSpace(); }, W / 4, H / 2, {0x4080C0, 0x202020}},
    };
    for (const TwoSettings& r : rows) {
        SCOPED_TRACE(r.name);
        Reset();
        for (int v : {0, 0, 1, 1, 0, 1}) {
            r.set(v);
            Clear(kBackground);
            r.draw();
            EXPECT_EQ(Pixel(r.x, r.y), r.expected[v]) << "setting " << v;
        }
    }
    dev_->SetTexture(0, nullptr);
    dev_->SetTexture(1, nullptr);
}

// What GL holds may change behind the device (the benchmark's plain-GL runs do): after a Reset,
// or after a lost device was reset, every state is sent again, even one set to the value it was
// given before. Each row changes GL the way that would show if it were skipped.
struct BehindTheBack {
    const char* name;
    std::function<void()> set;
    std::function<void()> changeGL;
    DWORD expected;        // left of the middle
    DWORD expectedCorner;  // bottom right
};

TEST_F(StateCache, AfterAResetEveryStateIsSentAgainEvenWhereGLWasChangedBehindIt) {
    // Two texels, red then green, stretched over the screen: point sampling keeps the edge
    // between them sharp, a linear filter would mix them just left of the middle.
    IDirect3DTexture8* two = nullptr;
    ASSERT_EQ(dev_->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &two), D3D_OK);
    Fill(two, {0xFFFF0000, 0xFF00FF00});
    auto texture = [&](IDirect3DTexture8* t) {
        dev_->SetTexture(0, t);
        dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    };
    const BehindTheBack rows[] = {
        {"blending",
         [&] {
             dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
             dev_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
             dev_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
         },
         [] {
             glDisable(GL_BLEND);
             glBlendFunc(GL_ONE, GL_ZERO);
         },
         0x60A0E0, 0x60A0E0},  // the quad added to the background
        {"texture binding and unit switch",
         [&] { texture(red_); },
         [] {
             glActiveTexture(GL_TEXTURE0);
             glBindTexture(GL_TEXTURE_2D, 0);
             glDisable(GL_TEXTURE_2D);
         },
         0xFF0000, 0xFF0000},
        {"texture environment",
         [&] {
             dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
             dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
             dev_->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF123456);
         },
         [] {
             glActiveTexture(GL_TEXTURE0);
             const float black[4] = {0, 0, 0, 0};
             glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, black);
             glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PRIMARY_COLOR);
         },
         0x123456, 0x123456},
        {"sampler of stage 0",
         [&] { texture(two); },
         [] { glBindSampler(0, 0); },  // the texture's own filter (linear) would apply
         0xFF0000, 0x00FF00},
        {"viewport and scissor",
         [] {},
         [] {
             glViewport(0, 0, 8, 8);
             glScissor(0, 0, 8, 8);
         },
         0x4080C0, 0x4080C0},
        {"write masks",
         [] {},
         [] { glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE); },
         0x4080C0, 0x4080C0},
        {"projection",
         [] {},
         [] {
             glMatrixMode(GL_PROJECTION);
             glLoadIdentity();
         },
         0x4080C0, 0x4080C0},
    };
    for (bool lost : {false, true}) {
        for (const BehindTheBack& r : rows) {
            SCOPED_TRACE(std::string(r.name) + (lost ? ", device lost first" : ""));
            Reset();
            r.set();
            Clear(kBackground);
            FullScreenQuad(0xFF4080C0);
            // The middle of the red texel of the two-texel picture, where a linear filter
            // would already mix in green.
            EXPECT_EQ(Pixel(W / 2 - 4, H / 2), r.expected) << "before";
            r.changeGL();
            if (lost) {
                D3D8SetCooperativeLevelForTests(dev_, D3DERR_DEVICELOST);
                EXPECT_EQ(dev_->Reset(&params_), D3DERR_DEVICELOST);
                D3D8SetCooperativeLevelForTests(dev_, D3DERR_DEVICENOTRESET);
            }
            Reset();
            r.set();
            Clear(kBackground);
            FullScreenQuad(0xFF4080C0);
            EXPECT_EQ(Pixel(W / 2 - 4, H / 2), r.expected) << "after the reset";
            EXPECT_EQ(Pixel(W - 2, H - 2), r.expectedCorner) << "the far corner";
        }
    }
    dev_->SetTexture(0, nullptr);
    two->Release();
}

// A render target's texture is bound for its upload on whatever unit is active: back on the
// back buffer, the stage's own texture, set once and never again, is what a draw reads, and
// the viewport is the back buffer's again.
TEST_F(StateCache, ARenderTargetLeavesTheStageTextureAndTheViewportAsTheyWere) {
    IDirect3DTexture8* target = nullptr;
    ASSERT_EQ(dev_->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target),
              D3D_OK);
    IDirect3DSurface8 *level = nullptr, *back = nullptr, *depth = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(dev_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    ASSERT_EQ(dev_->GetDepthStencilSurface(&depth), D3D_OK);
    dev_->SetTexture(0, green_);
    Clear(kBackground);
    FullScreenQuad(0xFFFFFFFF);
    // Stage 0's operation changes last, so unit 0 is the active one when the target is first
    // bound for its upload.
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    FullScreenQuad(0xFFFFFFFF);
    EXPECT_EQ(Pixel(W / 2, H / 2), 0x00FF00u);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first use of the target" : "target used before");
        ASSERT_EQ(dev_->SetRenderTarget(level, nullptr), D3D_OK);
        ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1, 0), D3D_OK);
        ASSERT_EQ(dev_->SetRenderTarget(back, depth), D3D_OK);
        dev_->SetTexture(0, green_);  // already set: nothing to send
        Clear(kBackground);
        FullScreenQuad(0xFFFFFFFF);
        EXPECT_EQ(Pixel(W / 2, H / 2), 0x00FF00u) << "the stage's texture, not the target's";
        EXPECT_EQ(Pixel(W - 1, H - 1), 0x00FF00u) << "the back buffer's whole viewport";
        dev_->SetTexture(0, target);
        FullScreenQuad(0xFFFFFFFF);
        EXPECT_EQ(Pixel(W / 2, H / 2), 0x0000FFu) << "the target's picture";
        dev_->SetTexture(0, green_);
        FullScreenQuad(0xFFFFFFFF);
        EXPECT_EQ(Pixel(W / 2, H / 2), 0x00FF00u);
    }
    dev_->SetTexture(0, nullptr);
    level->Release();
    back->Release();
    depth->Release();
    target->Release();
}

// The bump-environment program and the fixed-function stages take turns: each keeps its own
// settings (the program its uniforms, the units their combiners) while the other draws.
TEST_F(StateCache, BumpProgramAndFixedStagesTakeTurnsWithoutLosingTheirSettings) {
    IDirect3DTexture8* stripes = nullptr;
    ASSERT_EQ(dev_->CreateTexture(8, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &stripes), D3D_OK);
    auto colourOf = [](int k) { return DWORD(D3DCOLOR_ARGB(255, 30 * k, 255 - 30 * k, 0)); };
    std::vector<DWORD> columns;
    for (int k = 0; k < 8; ++k) columns.push_back(colourOf(k));
    Fill(stripes, columns);
    // du = 0.5: with M00 = 0.25 the lookup moves one column, with 0.5 two.
    IDirect3DTexture8* bump = Solid(D3DCOLOR_ARGB(255, 192, 128, 0));
    dev_->SetTexture(0, bump);
    dev_->SetTexture(1, stripes);
    dev_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev_->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    auto bumpStage = [&](float m00) {
        dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
        dev_->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, D3DFloatBits(m00));
    };
    auto fixedStage = [&] {
        dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    };
    const struct {
        const char* name;
        std::function<void()> set;
        int shift;  // columns the lookup moves
    } steps[] = {
        {"bump, one column", [&] { bumpStage(0.25f); }, 1},
        {"fixed function", fixedStage, 0},
        {"bump again with the matrix it had", [&] { bumpStage(0.25f); }, 1},
        {"bump, two columns", [&] { bumpStage(0.5f); }, 2},
        {"fixed function again", fixedStage, 0},
        {"bump, one column again", [&] { bumpStage(0.25f); }, 1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.set();
        Clear(0xFF000000);
        FullScreenQuad(0xFFFFFFFF);
        for (int k = 0; k < 8; ++k) EXPECT_EQ(Pixel(8 * k + 4, H / 2), Rgb(colourOf((k + s.shift) % 8))) << k;
    }
    dev_->SetTexture(0, nullptr);
    dev_->SetTexture(1, nullptr);
    bump->Release();
    stripes->Release();
}

// Deleting a GL object drops GL's bindings of it, and a new object often gets the old name: a
// texture or a vertex buffer made again after one was released is bound and pointed at again.
TEST_F(StateCache, ATextureOrBufferMadeAgainAfterOneWasReleasedIsBoundAgain) {
    dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    IDirect3DTexture8* first = Solid(0xFF102030);
    dev_->SetTexture(0, first);
    Clear(kBackground);
    FullScreenQuad(0xFFFFFFFF);
    EXPECT_EQ(Pixel(W / 2, H / 2), 0x102030u);
    // Released while GL still has it bound on unit 0 (no draw in between).
    dev_->SetTexture(0, nullptr);
    first->Release();
    IDirect3DTexture8* second = Solid(0xFF405060);
    dev_->SetTexture(0, second);
    Clear(kBackground);
    FullScreenQuad(0xFFFFFFFF);
    EXPECT_EQ(Pixel(W / 2, H / 2), 0x405060u);
    dev_->SetTexture(0, nullptr);
    second->Release();

    dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    auto buffer = [&](float x0, float x1, D3DCOLOR c) {
        IDirect3DVertexBuffer8* vb = nullptr;
        EXPECT_EQ(dev_->CreateVertexBuffer(4 * sizeof(SceneVertex), D3DUSAGE_WRITEONLY, 0x142, D3DPOOL_MANAGED, &vb),
                  D3D_OK);
        BYTE* p = nullptr;
        EXPECT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
        SceneVertex q[4] = {{x0, -1, 0.5f, c, 0, 0}, {x0, 1, 0.5f, c, 0, 0}, {x1, -1, 0.5f, c, 0, 0},
                            {x1, 1, 0.5f, c, 0, 0}};
        std::memcpy(p, q, sizeof q);
        vb->Unlock();
        return vb;
    };
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev_->SetVertexShader(0x142);
    IDirect3DVertexBuffer8* left = buffer(-1, 0, 0xFF0000FF);
    dev_->SetStreamSource(0, left, sizeof(SceneVertex));
    Clear(kBackground);
    ASSERT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_EQ(Pixel(W / 4, H / 2), 0x0000FFu);
    dev_->SetStreamSource(0, nullptr, 0);
    left->Release();
    IDirect3DVertexBuffer8* right = buffer(0, 1, 0xFFFFFF00);
    dev_->SetStreamSource(0, right, sizeof(SceneVertex));
    Clear(kBackground);
    ASSERT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_EQ(Pixel(W / 4, H / 2), 0x202020u);
    EXPECT_EQ(Pixel(W * 3 / 4, H / 2), 0xFFFF00u);
    dev_->SetStreamSource(0, nullptr, 0);
    right->Release();
}

}  // namespace
