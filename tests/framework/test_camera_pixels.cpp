// The camera's matrices on the OpenGL device: Direct3D's 0..1 depth must reach the clipper, so
// that geometry closer than Near is cut away at Near and not only at about Near / 2.
#include "u_camera.h"
#include "u_typedefs.h"

#include "d3d8/GLWindow.h"
#include "d3d8/d3d8test.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr UINT W = 64, H = 64;

class CameraPixels : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = new TestWindow(W, H);
        ASSERT_TRUE(window_->Ok()) << "no SDL video (run under xvfb-run)";
        ASSERT_TRUE(CreateWindowDevice(*window_, W, H, &d3d_, &dev_));
        dev_->SetRenderState(D3DRS_LIGHTING, 0);
        dev_->SetVertexShader(SceneVertexFormat);
    }
    void TearDown() override {
        if (dev_) dev_->Release();
        if (d3d_) d3d_->Release();
        delete window_;
    }

    // A square facing the camera at world depth z, half as wide as the view there.
    void Square(float z, D3DCOLOR c) {
        const float s = 0.5f * (z + 10);
        const TSceneVertex q[4] = {MakeSceneVertex(-s, -s, z, c, 0, 0), MakeSceneVertex(-s, s, z, c, 0, 0),
                                   MakeSceneVertex(s, -s, z, c, 0, 0), MakeSceneVertex(s, s, z, c, 0, 0)};
        ASSERT_EQ(D3D_OK, dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(TSceneVertex)));
    }

    DWORD Centre() {
        const std::vector<DWORD> p = D3D8ReadPixels(dev_, nullptr, W / 2, H / 2, 1, 1);
        return p.empty() ? 0xDEADBEEF : p[0] & 0xFFFFFF;
    }

    TestWindow* window_ = nullptr;
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* dev_ = nullptr;
};

} // namespace

TEST_F(CameraPixels, NearAndFarPlanesClipWhereTheCameraSays) {
    TCamera cam(dev_);
    const float zn = 2, zf = 100;
    cam.SetProjection(D3DX_PI / 2, 1, zn, zf);
    cam.Eye = {0, 0, -10};
    cam.LookAt = {0, 0, 0};
    cam.ApplyView();

    struct Case {
        const char* name;
        float distance;  // from the eye along the view
        bool visible;
    };
    const std::vector<Case> cases = {
        {"1.5 x Near", 1.5f * zn, true},
        {"0.75 x Near", 0.75f * zn, false},
        {"just inside Far", 0.99f * zf, true},
        {"past Far", 1.2f * zf, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(D3D_OK, dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0));
        Square(-10 + c.distance, 0xFFFF0000);
        EXPECT_EQ(c.visible ? 0xFF0000u : 0u, Centre());
    }

    // The depth written is the Direct3D one: q (1 - Near / distance) with q = Far / (Far - Near).
    ASSERT_EQ(D3D_OK, dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0));
    Square(-10 + 1.5f * zn, 0xFFFF0000);
    const std::vector<float> d = D3D8ReadDepth(dev_, W / 2, H / 2, 1, 1);
    ASSERT_EQ(1u, d.size());
    EXPECT_NEAR(zf / (zf - zn) * (1 - 1 / 1.5f), d[0], 1e-3f);
}
