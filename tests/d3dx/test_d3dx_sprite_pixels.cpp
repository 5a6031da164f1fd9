// The sprite's gathered quads on the OpenGL device: whatever a caller does on the device between
// two sprites (drawing, changing a state, changing a picture) lands between them on screen, as
// it would if each sprite had been drawn at once.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "GLWindow.h"
#include "d3d8/d3d8test.h"
#include "d3dx/d3dx8core.h"

namespace {

constexpr UINT W = 64, H = 32;
constexpr D3DCOLOR kBlack = 0xFF000000;

struct ShadeVertex {  // 0x44
    float x, y, z, rhw;
    D3DCOLOR c;
};

class SpriteOrder : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = new TestWindow(W, H);
        ASSERT_TRUE(window_->Ok()) << "no SDL video (run under xvfb-run)";
        ASSERT_TRUE(CreateWindowDevice(*window_, W, H, &d3d_, &dev_));
        dev_->SetRenderState(D3DRS_LIGHTING, 0);
        ASSERT_EQ(D3DXCreateSprite(dev_, &sprite_), D3D_OK);
        white_ = Solid(0xFFFFFFFF);
    }
    void TearDown() override {
        if (sprite_) sprite_->Release();
        if (white_) white_->Release();
        if (dev_) dev_->Release();
        if (d3d_) d3d_->Release();
        delete window_;
    }

    IDirect3DTexture8* Solid(D3DCOLOR c) {
        IDirect3DTexture8* t = nullptr;
        EXPECT_EQ(dev_->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
        Paint(t, c);
        return t;
    }
    static void Paint(IDirect3DTexture8* t, D3DCOLOR c) {
        D3DLOCKED_RECT r;
        ASSERT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) std::memcpy(static_cast<BYTE*>(r.pBits) + y * r.Pitch + 4 * x, &c, 4);
        ASSERT_EQ(t->UnlockRect(0), D3D_OK);
    }

    // A 16 x 16 picture scaled to w x H at x.
    void Sprite(IDirect3DTexture8* t, float x, float w, D3DCOLOR colour) {
        D3DXVECTOR2 at(x, 0), scale(w / 16, float(H) / 16);
        ASSERT_EQ(sprite_->Draw(t, nullptr, &scale, nullptr, 0, &at, colour), D3D_OK);
    }

    // An opaque quad of the device's own, from x0 to x1 over the whole height.
    void OwnQuad(float x0, float x1, D3DCOLOR c) {
        ShadeVertex q[4] = {{x0, float(H), 0, 1, c}, {x0, 0, 0, 1, c}, {x1, float(H), 0, 1, c}, {x1, 0, 0, 1, c}};
        ASSERT_EQ(dev_->SetVertexShader(0x44), D3D_OK);
        ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ShadeVertex)), D3D_OK);
    }

    DWORD Pixel(UINT x, UINT y = H / 2) {
        auto p = D3D8ReadPixels(dev_, nullptr, x, y, 1, 1);
        return p.empty() ? 0xDEADBEEF : p[0] & 0xFFFFFF;
    }

    TestWindow* window_ = nullptr;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* dev_ = nullptr;
    ID3DXSprite* sprite_ = nullptr;
    IDirect3DTexture8* white_ = nullptr;
};

// Each row: sprites and a call of the caller's between them, and the pixels that show the order.
struct Between {
    const char* name;
    int bracketed;  // 0 outside Begin and End, 1 inside, -1 both
    std::function<void()> draw;
    struct {
        UINT x;
        DWORD rgb;
    } expected[4];
};

TEST_F(SpriteOrder, WhatACallerDoesBetweenTwoSpritesLandsBetweenThem) {
    IDirect3DTexture8* changing = Solid(0xFFFF0000);
    const Between rows[] = {
        // Red on the left, the device's blue quad over its right half, green over the quad's.
        {"a draw of the device's own", -1,
         [&] {
             Sprite(white_, 0, 32, 0xFFFF0000);
             OwnQuad(16, 48, 0xFF0000FF);
             Sprite(white_, 40, 24, 0xFF00FF00);
         },
         {{8, 0xFF0000}, {24, 0x0000FF}, {36, 0x0000FF}, {52, 0x00FF00}}},
        // Blending switched off after a half-transparent sprite: that one stays blended. Inside
        // Begin and End the next one is drawn with blending off; outside, each sprite sets its
        // own states again.
        {"a render state", 1,
         [&] {
             Sprite(white_, 0, 32, 0x80FF0000);
             dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
             Sprite(white_, 32, 32, 0x8000FF00);
         },
         {{8, 0x800000}, {24, 0x800000}, {40, 0x00FF00}, {56, 0x00FF00}}},
        {"a render state", 0,
         [&] {
             Sprite(white_, 0, 32, 0x80FF0000);
             dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
             Sprite(white_, 32, 32, 0x8000FF00);
         },
         {{8, 0x800000}, {24, 0x800000}, {40, 0x008000}, {56, 0x008000}}},
        // The picture repainted between two sprites of it: the first keeps the old colours.
        {"a picture changed", -1,
         [&] {
             Paint(changing, 0xFFFF0000);
             Sprite(changing, 0, 32, 0xFFFFFFFF);
             Paint(changing, 0xFF0000FF);
             Sprite(changing, 32, 32, 0xFFFFFFFF);
         },
         {{8, 0xFF0000}, {24, 0xFF0000}, {40, 0x0000FF}, {56, 0x0000FF}}},
    };
    for (bool bracketed : {false, true}) {
        for (const Between& r : rows) {
            if (r.bracketed >= 0 && r.bracketed != int(bracketed)) continue;
            SCOPED_TRACE(std::string(r.name) + (bracketed ? ", inside Begin and End" : ""));
            dev_->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
            ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1, 0), D3D_OK);
            if (bracketed) {
                ASSERT_EQ(sprite_->Begin(), D3D_OK);
            }
            r.draw();
            if (bracketed) {
                ASSERT_EQ(sprite_->End(), D3D_OK);
            }
            for (const auto& e : r.expected) {
                DWORD got = Pixel(e.x);
                for (int shift : {0, 8, 16})
                    EXPECT_NEAR(int((got >> shift) & 0xFF), int((e.rgb >> shift) & 0xFF), 1) << "x " << e.x;
            }
        }
    }
    changing->Release();
}

}  // namespace
