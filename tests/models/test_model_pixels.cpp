// Models and shadows on the OpenGL device: a generated stone drawn lit and textured where its
// matrix puts it, and a box's stencil shadow on the ground. Expected pixels are computed from
// the same matrices the scene uses.
#include "u_qdmodel.h"
#include "u_shadowvolumes.h"
#include "u_typedefs.h"

#include "DataSet.h"
#include "Generators.h"

#include "GLWindow.h"
#include "d3d8/d3d8test.h"
#include "support/EngineOnDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr UINT W = 256, H = 256;

class ModelPixels : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<TestWindow>(int(W), int(H));
        ASSERT_TRUE(window_->Ok()) << "no SDL video (run under xvfb-run)";
        ASSERT_TRUE(CreateWindowDevice(*window_, W, H, &d3d_, &dev_));
        engine_ = std::make_unique<EngineOnDevice>(dev_, W, H);
        mkdata::AddModels(data_, "");
    }
    void TearDown() override {
        engine_.reset();
        for (IDirect3DTexture8* t : textures_)
            t->Release();
        models_.clear();
        if (dev_)
            dev_->Release();
        if (d3d_)
            d3d_->Release();
    }

    TQDModel* Load(const std::string& spelled) {
        const mkdata::DataFile* f = data_.Find(spelled);
        EXPECT_NE(f, nullptr) << spelled;
        models_.push_back(std::make_unique<TQDModel>());
        if (f) {
            vcl::TMemoryStream s(f->bytes);
            EXPECT_EQ(models_.back()->LoadFromStream(s, false), S_OK) << spelled;
        }
        return models_.back().get();
    }

    // A texture of 2 x 2 texels, rows from the top, as the record an object is given.
    TQDTexture Record(IDirect3DTexture8* t) {
        TQDTexture r;
        t->AddRef();
        r.Texture = t;
        r.Width = r.Height = 2;
        return r;
    }
    IDirect3DTexture8* Texture(D3DCOLOR tl, D3DCOLOR tr, D3DCOLOR bl, D3DCOLOR br) {
        IDirect3DTexture8* t = nullptr;
        EXPECT_EQ(dev_->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
        D3DLOCKED_RECT r;
        EXPECT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
        const D3DCOLOR texels[2][2] = {{tl, tr}, {bl, br}};
        for (int y = 0; y < 2; ++y)
            std::memcpy(static_cast<BYTE*>(r.pBits) + y * r.Pitch, texels[y], 8);
        EXPECT_EQ(t->UnlockRect(0), D3D_OK);
        textures_.push_back(t);
        return t;
    }

    void Camera(const D3DXVECTOR3& eye, const D3DXVECTOR3& at, const D3DXVECTOR3& up) {
        D3DXMatrixLookAtLH(&view_, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&proj_, 0.8f, 1.0f, 0.5f, 200.0f);
        dev_->SetTransform(D3DTS_VIEW, &view_);
        dev_->SetTransform(D3DTS_PROJECTION, &proj_);
    }

    void Light(const D3DXVECTOR3& direction) {
        D3DLIGHT8 l{};
        l.Type = D3DLIGHT_DIRECTIONAL;
        l.Diffuse = {1, 1, 1, 1};
        l.Direction = direction;
        l.Range = 1000;
        dev_->SetLight(0, &l);
        dev_->LightEnable(0, 1);
        dev_->SetRenderState(D3DRS_LIGHTING, 1);
        dev_->SetRenderState(D3DRS_AMBIENT, 0);
        dev_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        dev_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        dev_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        dev_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
        dev_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    }

    // The pixel a world point lands on.
    POINT Project(const D3DXVECTOR3& p) const {
        D3DXMATRIX vp;
        D3DXMatrixMultiply(&vp, &view_, &proj_);
        D3DXVECTOR3 ndc;
        D3DXVec3TransformCoord(&ndc, &p, &vp);
        POINT s;
        s.x = LONG(std::floor((ndc.x + 1) / 2 * W));
        s.y = LONG(std::floor((1 - ndc.y) / 2 * H));
        return s;
    }

    DWORD Pixel(const D3DXVECTOR3& world) {
        const POINT s = Project(world);
        EXPECT_TRUE(s.x >= 0 && s.y >= 0 && s.x < LONG(W) && s.y < LONG(H));
        const auto p = D3D8ReadPixels(dev_, nullptr, UINT(s.x), UINT(s.y), 1, 1);
        return p.empty() ? 0xDEADBEEF : p[0];
    }

    void Begin(D3DCOLOR clear) {
        ASSERT_EQ(dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, clear, 1, 0), D3D_OK);
        ASSERT_EQ(dev_->BeginScene(), D3D_OK);
    }
    void End() { ASSERT_EQ(dev_->EndScene(), D3D_OK); }

    std::unique_ptr<TestWindow> window_;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* dev_ = nullptr;
    D3DXMATRIX view_, proj_;
    mkdata::DataSet data_;
    std::vector<std::unique_ptr<TQDModel>> models_;
    std::vector<IDirect3DTexture8*> textures_;
    std::unique_ptr<EngineOnDevice> engine_;
};

#define EXPECT_RGB_NEAR(c, r, g, b, tol)              \
    do {                                              \
        const DWORD c_ = (c);                         \
        EXPECT_NEAR(R(c_), (r), (tol)) << std::hex << c_; \
        EXPECT_NEAR(G(c_), (g), (tol)) << std::hex << c_; \
        EXPECT_NEAR(B(c_), (b), (tol)) << std::hex << c_; \
    } while (0)

} // namespace

// The box stone's front face carries the texture upright: its top-left texel at the face's top
// left, wherever the matrix puts the stone and however it turns it.
TEST_F(ModelPixels, AStoneIsDrawnLitAndTexturedWhereItsMatrixPutsIt) {
    TQDModel* stone = Load("MESHES\\STONES\\D1.K7M");
    ASSERT_TRUE(stone->Loaded);
    const D3DCOLOR red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF, white = 0xFFFFFFFF;
    IDirect3DTexture8* tex = Texture(red, green, blue, white);
    stone->Objects[0].Texture = Record(tex);
    const float lit = 235.0f / 255.0f;  // the stone material's grey under a full light

    D3DXMATRIX turn, move, m;
    D3DXMatrixRotationZ(&turn, 1.5707963f);
    D3DXMatrixTranslation(&move, 1.0f, 0.5f, 0.0f);
    D3DXMatrixMultiply(&m, &turn, &move);
    struct Case {
        const char* what;
        D3DXMATRIX matrix;
    };
    D3DXMATRIX moved;
    D3DXMatrixTranslation(&moved, -1.0f, -0.5f, 0.0f);
    for (const Case& c : {Case{"moved", moved}, Case{"turned and moved", m}}) {
        SCOPED_TRACE(c.what);
        Camera({0, 0, -5}, {0, 0, 0}, {0, 1, 0});
        Light({0, 0, 1});  // straight onto the front face
        Begin(0xFF000000);
        stone->SetMatrix(c.matrix);
        stone->Render(true, true, false);
        End();
        // The front face is x -0.5..0.5, y -0.25..0.25 at z -0.5 in the stone's space.
        struct Spot {
            float x, y;
            D3DCOLOR texel;
        };
        for (const Spot& s : {Spot{-0.25f, 0.125f, red}, Spot{0.25f, 0.125f, green}, Spot{-0.25f, -0.125f, blue},
                              Spot{0.25f, -0.125f, white}}) {
            D3DXVECTOR3 p(s.x, s.y, -0.5f), w;
            D3DXVec3TransformCoord(&w, &p, &c.matrix);
            EXPECT_RGB_NEAR(Pixel(w), R(s.texel) * lit, G(s.texel) * lit, B(s.texel) * lit, 3);
        }
        // Beside the stone: the clear colour.
        D3DXVECTOR3 beside(0.9f, 0, -0.5f), w;
        D3DXVec3TransformCoord(&w, &beside, &c.matrix);
        EXPECT_RGB_NEAR(Pixel(w), 0, 0, 0, 1);
    }

    // Lit from the side the front face gets no light at all: the normals face the viewer.
    Light({1, 0, 0});
    Begin(0xFF000000);
    stone->SetMatrix(moved);
    stone->Render(true, true, false);
    End();
    EXPECT_RGB_NEAR(Pixel(D3DXVECTOR3(-1.25f, -0.375f, -0.5f)), 0, 0, 0, 1);
}

// A box above the ground under a light up and to the right: the ground in its shadow is drawn at
// half its brightness, the ground elsewhere and the box itself stay as they are, and a fully
// transparent texture left on stage 0 does not take the shadow away.
TEST_F(ModelPixels, ABoxCastsAStencilShadowOnTheGround) {
    TQDModel* ground = Load("Meshes\\G.K7M");
    TQDModel* box = Load("MESHES\\STONES\\DUMMY1.K7M");
    ASSERT_TRUE(ground->Loaded && box->Loaded);
    IDirect3DTexture8* whiteTex = Texture(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
    IDirect3DTexture8* clearTex = Texture(0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF);
    ground->Objects[0].Texture = Record(whiteTex);
    box->Objects[0].Texture = Record(whiteTex);
    TQDModel* boxVariable = box;
    auto volume = std::make_unique<TShadowVolume>(boxVariable, 1);
    D3DXMATRIX lift;
    D3DXMatrixTranslation(&lift, 0, 0.5f, 0);  // the box spans y 0.25..0.75, the ground lies at y -1
    const D3DXVECTOR3 light(5, 10, 0);

    auto frame = [&](bool withShadow, std::uint8_t alpha) {
        Camera({0, 10, 0}, {0, 0, 0}, {0, 0, 1});
        Light({0, -1, 0});
        Begin(0xFF000000);
        ground->SetMatrix(IdentityMatrix);
        ground->Render(true, true, false);
        box->SetMatrix(lift);
        box->Render(true, true, false);
        if (withShadow) {
            volume->Build(light);
            volume->Render();
            dev_->SetTexture(0, clearTex);  // whatever the last pass left bound
            DarkenShadowedArea(alpha);
        }
        End();
    };

    frame(false, 0);
    const DWORD groundLit = Pixel({2, -1, 0});
    ASSERT_GT(R(groundLit), 100);
    const DWORD boxTop = Pixel({0.3f, 0.75f, 0.3f});

    frame(true, 128);
    // The volume runs from the silhouette 10 x L - 9 x t away: down and to -x.
    const int half = int(std::lround(R(groundLit) * 127.0 / 255.0));
    EXPECT_RGB_NEAR(Pixel({-1.0f, -1, 0}), half, half, half, 3);
    EXPECT_RGB_NEAR(Pixel({-1.2f, -1, 0.4f}), half, half, half, 3);
    for (const D3DXVECTOR3& lit : {D3DXVECTOR3(2, -1, 0), D3DXVECTOR3(-1.0f, -1, 1.2f), D3DXVECTOR3(-2.2f, -1, 0),
                                   D3DXVECTOR3(1.0f, -1, -1.0f)})
        EXPECT_EQ(Pixel(lit), groundLit) << lit.x << "," << lit.z;
    EXPECT_EQ(Pixel({0.3f, 0.75f, 0.3f}), boxTop);
    EXPECT_GT(volume->VertexCount, 0u);

    // At alpha 0 the quad changes nothing.
    frame(true, 0);
    EXPECT_EQ(Pixel({-1.0f, -1, 0}), groundLit);
}
