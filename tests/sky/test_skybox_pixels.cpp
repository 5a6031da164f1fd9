// The sky box on the OpenGL device, seen from inside: each face where it belongs, the north
// picture upright and not mirrored, no face culled, whatever the depth buffer holds.
#include "u_SkyBox.h"

#include "qd_engine.h"

#include "u_Encrypt.h"
#include "u_texture.h"

#include "Pictures.h"

#include "GLWindow.h"
#include "cairnfall_config.h"
#include "d3d8/d3d8test.h"
#include "support/TempDir.h"
#include "vcl/Paths.h"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr UINT W = 128, H = 128;

class SkyBoxPixels : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<TestWindow>(int(W), int(H));
        ASSERT_TRUE(window_->Ok()) << "no SDL video (run under xvfb-run)";
        ASSERT_TRUE(CreateWindowDevice(*window_, W, H, &d3d_, &dev_));
        engine_.Device = dev_;
        dev_->AddRef();
        saved_ = Engine;
        Engine = &engine_;
        // No such set and no default set: the box is built with blank faces, which get their
        // pictures below.
        box_.Load("TEXTURES\\SKYBOX\\NONE", ".K7G", 30.0f, 0, false);
        ASSERT_NE(SkyBoxBuffer, nullptr);
    }
    void TearDown() override {
        box_.Destroy();
        Engine = saved_;
        engine_.Device->Release();
        engine_.Device = nullptr;
        if (dev_)
            dev_->Release();
        if (d3d_)
            d3d_->Release();
    }

    // A 2 x 2 picture, rows from the top, held by face f.
    void Face(int f, D3DCOLOR tl, D3DCOLOR tr, D3DCOLOR bl, D3DCOLOR br) {
        IDirect3DTexture8* t = nullptr;
        ASSERT_EQ(dev_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
        D3DLOCKED_RECT r;
        ASSERT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
        const D3DCOLOR texels[2][2] = {{tl, tr}, {bl, br}};
        for (int y = 0; y < 2; ++y)
            std::memcpy(static_cast<BYTE*>(r.pBits) + y * r.Pitch, texels[y], 8);
        t->UnlockRect(0);
        SkyBoxFaces[f].ReleaseTexture();
        SkyBoxFaces[f].Texture = t;
        SkyBoxFaces[f].Width = SkyBoxFaces[f].Height = 2;
    }

    // One frame looking from the origin along `dir`: the box drawn over a depth buffer cleared
    // to the nearest value, so only a box that ignores depth shows at all.
    void Look(const D3DXVECTOR3& dir, const D3DXVECTOR3& up) {
        D3DXMATRIX view, proj;
        const D3DXVECTOR3 eye(0, 0, 0);
        D3DXMatrixLookAtLH(&view, &eye, &dir, &up);
        D3DXMatrixPerspectiveFovLH(&proj, 1.5707963f, 1.0f, 0.5f, 100.0f);
        dev_->SetTransform(D3DTS_VIEW, &view);
        dev_->SetTransform(D3DTS_PROJECTION, &proj);
        ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 0.0f, 0), D3D_OK);
        ASSERT_EQ(dev_->BeginScene(), D3D_OK);
        box_.Render(D3DVECTOR{0, 0, 0}, 0, 0, 0, 0, 0, 0);
        ASSERT_EQ(dev_->EndScene(), D3D_OK);
    }

    DWORD Pixel(UINT x, UINT y) {
        const auto p = D3D8ReadPixels(dev_, nullptr, x, y, 1, 1);
        return p.empty() ? 0xDEADBEEF : p[0] & 0xFFFFFF;
    }

    testing_support::TempDir dir_;
    std::unique_ptr<TestWindow> window_;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* dev_ = nullptr;
    TQDEngine engine_;
    TQDEngine* saved_ = nullptr;
    TSkyBox box_;
};

TEST_F(SkyBoxPixels, FromInsideEveryFaceShowsAndTheNorthPictureStandsUpright) {
    const D3DCOLOR red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF, yellow = 0xFFFFFF00;
    Face(0, red, green, blue, yellow);  // N
    const D3DCOLOR solid[kSkyBoxFaceCount] = {0, 0xFF00FFFF, 0xFFFF00FF, 0xFFFFFFFF, 0xFF808080, 0xFFFF8000};
    for (int f = 1; f < kSkyBoxFaceCount; ++f)
        Face(f, solid[f], solid[f], solid[f], solid[f]);

    // Looking north (+Z) the face fills the view: its top-left texel top left, its top-right
    // texel top right.
    Look({0, 0, 1}, {0, 1, 0});
    EXPECT_EQ(Pixel(W / 4, H / 4), 0xFF0000u) << "top left";
    EXPECT_EQ(Pixel(3 * W / 4, H / 4), 0x00FF00u) << "top right";
    EXPECT_EQ(Pixel(W / 4, 3 * H / 4), 0x0000FFu) << "bottom left";
    EXPECT_EQ(Pixel(3 * W / 4, 3 * H / 4), 0xFFFF00u) << "bottom right";

    struct View {
        const char* name;
        D3DXVECTOR3 dir, up;
        int face;
    } views[] = {
        {"east", {1, 0, 0}, {0, 1, 0}, 1},  {"south", {0, 0, -1}, {0, 1, 0}, 2},
        {"west", {-1, 0, 0}, {0, 1, 0}, 3}, {"up", {0, 1, 0}, {0, 0, -1}, 4},
        {"down", {0, -1, 0}, {0, 0, 1}, 5},
    };
    for (const View& v : views) {
        Look(v.dir, v.up);
        EXPECT_EQ(Pixel(W / 2, H / 2), solid[v.face] & 0xFFFFFF) << v.name;
        EXPECT_EQ(Pixel(3, H - 4), solid[v.face] & 0xFFFFFF) << v.name << ", near a corner";
    }
}

TEST_F(SkyBoxPixels, TheSpinTurnsTheWholeSky) {
    const D3DCOLOR north = 0xFFFF0000, east = 0xFF00FF00;
    for (int f = 0; f < kSkyBoxFaceCount; ++f)
        Face(f, 0xFF202020, 0xFF202020, 0xFF202020, 0xFF202020);
    Face(0, north, north, north, north);
    Face(1, east, east, east, east);
    // A quarter turn about Y carries the north face (+Z) round to the east (+X).
    SkyBoxSpin[1] = 1.5707963f;
    D3DXMATRIX view, proj;
    const D3DXVECTOR3 eye(0, 0, 0), at(1, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, 1.5707963f, 1.0f, 0.5f, 100.0f);
    dev_->SetTransform(D3DTS_VIEW, &view);
    dev_->SetTransform(D3DTS_PROJECTION, &proj);
    ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(dev_->BeginScene(), D3D_OK);
    box_.Render(D3DVECTOR{0, 0, 0}, 0, 1.0f, 0, 0, 0, 0, false);
    ASSERT_EQ(dev_->EndScene(), D3D_OK);
    EXPECT_EQ(Pixel(W / 2, H / 2), 0xFF0000u) << "the north face now lies east";
}

// The shipped day sky seen from inside across the edge of its north and east faces: the hills
// and the sky run on across the edge without a step.
TEST_F(SkyBoxPixels, TheShippedSkyRunsOnAcrossTheFaceEdges) {
    const std::string saved = vcl::WorkingFolder();
    vcl::SetWorkingFolder(testing_support::BinDir() + "/DATAS");
    box_.Load("TEXTURES\\SKYBOX\\DEFAULT", ".K7G", 30.0f, CAIRNFALL_CIPHER_KEY, false);
    for (const TQDTexture& face : SkyBoxFaces)
        ASSERT_NE(face.Texture, nullptr);
    // Looking half-way between north and east the edge is the middle column; a little down,
    // so the hills are in view.
    Look({1, -0.2f, 1}, {0, 1, 0});
    const auto px = D3D8ReadPixels(dev_, nullptr, 0, 0, W, H);
    ASSERT_EQ(px.size(), size_t(W * H));
    // Two columns either side of the edge differ only where an outline (a hill, a cloud)
    // happens to cross between them, not all along it.
    int stepRows = 0;
    for (UINT y = 0; y < H; ++y) {
        const DWORD l = px[y * W + W / 2 - 2], r = px[y * W + W / 2 + 1];
        int worst = 0;
        for (int shift : {0, 8, 16})
            worst = std::max(worst, std::abs(int((l >> shift) & 0xFF) - int((r >> shift) & 0xFF)));
        stepRows += worst > 24;
    }
    EXPECT_LE(stepRows, 3) << "a step in the picture at the face edge";
    if (const char* shots = std::getenv("CAIRNFALL_SHOTS")) {
        std::vector<std::uint32_t> argb(px.begin(), px.end());
        const vcl::Bytes png = mkdata::EncodePng(int(W), int(H), argb, false);
        std::ofstream(std::string(shots) + "/skybox-north-east.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    vcl::SetWorkingFolder(saved);
}

} // namespace
