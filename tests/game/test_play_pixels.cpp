// The play scene drawn by the OpenGL back end on demo levels: pictures of each look saved beside
// the game in the build tree (play_*.png, to look at), and pixel checks of what the passes put
// on the screen: the sky box, lit stones, outlines, the stones to come, the record tower, a
// shadow on the ground where the stones' shadow falls and nowhere else, and the reflection
// picture sampled the right way up.
#include "SceneRig.h"

#include "u_MainGame.h"
#include "u_MainGame_records.h"
#include "u_MainGame_round.h"
#include "u_PlayScene.h"

#include "qd_engine.h"
#include "u_camera.h"
#include "u_qdmodel.h"

#include "DataSet.h"
#include "LevelWriter.h"
#include "cairnfall_config.h"
#include "d3d8/d3d8test.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

constexpr int W = 800, H = 600;
constexpr const char* kDemoSet = "MAIN";
constexpr int kGrandHall = 13;  // every pass at once
constexpr float kGroundY = -1.0f;  // the demo ground's top

int R(DWORD c) { return (c >> 16) & 0xFF; }
int G(DWORD c) { return (c >> 8) & 0xFF; }
int B(DWORD c) { return c & 0xFF; }

D3DXMATRIX ViewProjection() {
    D3DXMATRIX vp;
    D3DXMatrixMultiply(&vp, &Camera->View, &Camera->Projection);
    return vp;
}

// The screen pixel (and depth) of a world point through the camera.
bool Project(const D3DXVECTOR3& p, int& x, int& y, float* depth = nullptr) {
    const D3DXMATRIX vp = ViewProjection();
    D3DXVECTOR4 h;
    D3DXVec3Transform(&h, &p, &vp);
    if (h.w <= 0.0f)
        return false;
    // Pixel centres lie on whole numbers, as Direct3D has them.
    x = static_cast<int>(std::lround((h.x / h.w + 1.0f) * 0.5f * W));
    y = static_cast<int>(std::lround((1.0f - h.y / h.w) * 0.5f * H));
    if (depth)
        *depth = h.z / h.w;
    return x >= 0 && x < W && y >= 0 && y < H;
}

// Where the ray through a pixel's centre meets the ground plane.
bool GroundPointOf(int x, int y, D3DXVECTOR3& out) {
    D3DXMATRIX vp = ViewProjection(), inverse;
    if (!D3DXMatrixInverse(&inverse, nullptr, &vp))
        return false;
    const float nx = static_cast<float>(x) / W * 2.0f - 1.0f, ny = 1.0f - static_cast<float>(y) / H * 2.0f;
    D3DXVECTOR3 nearP, farP;
    const D3DXVECTOR3 a(nx, ny, 0.0f), b(nx, ny, 1.0f);
    D3DXVec3TransformCoord(&nearP, &a, &inverse);
    D3DXVec3TransformCoord(&farP, &b, &inverse);
    if (std::fabs(farP.y - nearP.y) < 1e-6f)
        return false;
    const float t = (kGroundY - nearP.y) / (farP.y - nearP.y);
    if (t < 0.0f || t > 1.0f)
        return false;
    out = nearP + (farP - nearP) * t;
    return true;
}

// A convex polygon in the ground's x-z plane, counter-clockwise.
using TPolygon = std::vector<D3DXVECTOR2>;

double Cross(const D3DXVECTOR2& o, const D3DXVECTOR2& a, const D3DXVECTOR2& b) {
    return double(a.x - o.x) * (b.y - o.y) - double(a.y - o.y) * (b.x - o.x);
}

TPolygon ConvexHull(std::vector<D3DXVECTOR2> p) {
    std::sort(p.begin(), p.end(), [](const D3DXVECTOR2& a, const D3DXVECTOR2& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    TPolygon h(2 * p.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    for (std::size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && Cross(h[k - 2], h[k - 1], p[i - 1]) <= 0)
            --k;
        h[k++] = p[i - 1];
    }
    h.resize(k > 1 ? k - 1 : k);
    return h;
}

// The signed distance of a point from a convex polygon's border: positive inside.
double Inside(const TPolygon& poly, const D3DXVECTOR2& q) {
    double d = 1e9;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const D3DXVECTOR2& a = poly[i];
        const D3DXVECTOR2& b = poly[(i + 1) % poly.size()];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        if (len > 0)
            d = std::min(d, Cross(a, b, q) / len);
    }
    return d;
}

// The shadow a convex model at M throws on the ground for a light at L. Its volume moves every
// silhouette point by the same step E = 10 L - 9 t (t the model's position), so the shadow is the
// model pushed along E onto the ground.
TPolygon ShadowOf(TQDModel* model, const D3DMATRIX& m, const D3DXVECTOR3& light) {
    std::vector<D3DXVECTOR2> onGround;
    if (!model)
        return {};
    model->SetMatrix(m);
    const D3DXVECTOR3 e(10 * light.x - 9 * m._41, 10 * light.y - 9 * m._42, 10 * light.z - 9 * m._43);
    for (const TQDSingleObject& o : model->Objects)
        for (const TMeshVertex& v : o.Vertices) {
            D3DXVECTOR3 p;
            const D3DXVECTOR3 local(v.x, v.y, v.z);
            D3DXVec3TransformCoord(&p, &local, &o.WorldMatrix);
            const float s = (p.y - kGroundY) / e.y;
            if (e.y <= 0.0f || s > 1.0f)
                return {};  // the volume would end above the ground: not the shapes of this test
            onGround.emplace_back(p.x - s * e.x, p.z - s * e.z);
        }
    return ConvexHull(onGround);
}

class PlayPixels : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string bin = testing_support::BinDir();
        ASSERT_FALSE(bin.empty());
        std::filesystem::copy(bin + "/DATAS", data_.Path(),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        std::string why;
        ASSERT_TRUE(rig_.Open(W, H, 0, data_.Path(), why)) << why << " (run under xvfb-run)";
    }

    void Start(const std::string& set, int level) {
        std::string why;
        ASSERT_TRUE(rig_.StartLevel(set, level, why)) << why;
    }

    // A level of the test's own in the set TEST.
    void WriteLevel(int level, const mkdata::LevelSpec& spec) {
        const std::string spelled = "LEVELS\\TEST\\" + std::to_string(level) + ".LVL";
        const std::string text = mkdata::WriteLevelLines(spec).Text();
        data_.Write(mkdata::DiskPathFor(spelled),
                    mkdata::Encipher(spelled, CAIRNFALL_CIPHER_KEY, vcl::Bytes(text.begin(), text.end())));
    }

    // Frames until the camera has flown in and come to rest on the stone in hand.
    void Settle(int frames = 300) {
        for (int i = 0; i < frames; ++i)
            rig_.Frame(0.016f);
    }

    void Save(const std::string& name) {
        const std::string path = testing_support::BinDir() + "/" + name;
        EXPECT_TRUE(rig_.SavePng(path)) << path;
    }

    DWORD At(const std::vector<DWORD>& px, int x, int y) { return px[static_cast<std::size_t>(y * W + x)]; }

    // The pixel of a world point, which must be on the screen.
    DWORD PixelOf(const std::vector<DWORD>& px, const D3DXVECTOR3& p) {
        int x = 0, y = 0;
        EXPECT_TRUE(Project(p, x, y)) << p.x << " " << p.y << " " << p.z;
        return At(px, std::clamp(x, 0, W - 1), std::clamp(y, 0, H - 1));
    }

    testing_support::TempDir data_{false};
    scenerig::TSceneRig rig_;
};

TEST_F(PlayPixels, FirstStonesShowsTheSkyBoxTheSocketTheGroundLitStonesAndTheStonesToCome) {
    Start(kDemoSet, 1);
    rig_.BuildTower(2);
    Settle();
    ASSERT_EQ(GameState, gsPlay);
    ASSERT_EQ(FailedStone, 0);
    ASSERT_FALSE(CountdownRunning);
    Save("play_first_stones.png");
    const std::vector<DWORD> px = rig_.Pixels();
    // The top rows show the sky box's pictures: a blue sky, nowhere the clear colour.
    for (int x = 4; x < W; x += 40) {
        const DWORD c = At(px, x, 4);
        EXPECT_NE(c | 0xFF000000u, Engine->ClearColor | 0xFF000000u) << x;
        EXPECT_GT(B(c), R(c)) << "sky at " << x;
    }
    // The ground below the tower is the tiled green of the ground picture.
    const DWORD ground = PixelOf(px, D3DXVECTOR3(6.0f, kGroundY, -4.0f));
    EXPECT_GT(G(ground), R(ground));
    EXPECT_GT(G(ground), B(ground));
    // The socket's front, textured in greys.
    const DWORD socket = PixelOf(px, D3DXVECTOR3(0.9f, -0.5f, -0.76f));
    EXPECT_LT(std::abs(R(socket) - B(socket)), 40);
    EXPECT_GT(R(socket), 60);
    // The placed stones in their kinds' colours, lit and textured: the box (200, 80, 60) red.
    const D3DMATRIX& box = StoneMatrices[1];
    const DWORD stone = PixelOf(px, D3DXVECTOR3(box._41, box._42, box._43 - 0.52f));
    EXPECT_GT(R(stone), G(stone) + 40) << std::hex << stone;
    EXPECT_GT(R(stone), 70);
    // Lit from the scene light: the top face and the front face differ in brightness.
    const DWORD top = PixelOf(px, D3DXVECTOR3(StoneMatrices[2]._41, StoneMatrices[2]._42 + 0.51f, StoneMatrices[2]._43));
    EXPECT_NE(top, PixelOf(px, D3DXVECTOR3(StoneMatrices[2]._41, StoneMatrices[2]._42, StoneMatrices[2]._43 - 0.52f)));
    // The column of stones to come, left of the tower in camera space: the first of them at
    // (-20, 14.4, 45) is drawn in its kind's colour over the sky.
    D3DXMATRIX viewInverse;
    D3DXMatrixInverse(&viewInverse, nullptr, &Camera->View);
    D3DXVECTOR3 preview, cam(-20.0f, 14.4f, 45.0f);
    D3DXVec3TransformCoord(&preview, &cam, &viewInverse);
    const DWORD next = PixelOf(px, preview);
    const int kind = StoneKinds[static_cast<std::size_t>(PlacedCount + 2)];
    ASSERT_GT(kind, 0);
    if (KindColors[static_cast<std::size_t>(kind)].R > KindColors[static_cast<std::size_t>(kind)].B)
        EXPECT_GT(R(next), B(next)) << std::hex << next;
    else
        EXPECT_GT(B(next), R(next) + 20) << std::hex << next;
}

TEST_F(PlayPixels, TheComicTowerOutlinesItsStones) {
    Start(kDemoSet, 2);
    rig_.BuildTower(3);
    Settle();
    ASSERT_TRUE(ComicLook);
    Save("play_comic_tower.png");
    // The same frame without and with the outline pass (the add-on's rotor held still).
    AddOnObjects[1].NextStart = NowTicks + 100000;
    ComicLook = false;
    rig_.Frame(0.001f);
    const std::vector<DWORD> plain = rig_.Pixels();
    ComicLook = true;
    rig_.Frame(0.001f);
    const std::vector<DWORD> outlined = rig_.Pixels();
    auto sum = [](DWORD c) { return R(c) + G(c) + B(c); };
    int darker = 0, brighter = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // The column of stones to come sways with the clock: its edges move between frames.
        if (static_cast<int>(i % W) < 150)
            continue;
        const int d = sum(outlined[i]) - sum(plain[i]);
        darker += d < -30;
        brighter += d > 30;
    }
    EXPECT_GT(darker, 300) << "dark rims around the socket, the stones and the add-on";
    EXPECT_EQ(brighter, 0) << "outlines only add the dark outline colour";
    // Inside a stone nothing changes; on its rim the colour turns dark.
    for (int i = 1; i <= PlacedCount; ++i) {
        const D3DMATRIX& m = StoneMatrices[static_cast<std::size_t>(i)];
        int cx = 0, cy = 0;
        ASSERT_TRUE(Project(D3DXVECTOR3(m._41, m._42, m._43), cx, cy));
        EXPECT_LE(std::abs(sum(At(outlined, cx, cy)) - sum(At(plain, cx, cy))), 6) << "stone " << i;
        if (StoneKinds[static_cast<std::size_t>(i)] != 2)
            continue;
        // The beam is three units wide: walking out of its middle to the left and to the right,
        // its edge is outlined on both sides.
        for (int dx : {-1, 1}) {
            bool rim = false;
            for (int k = 1; k < 150 && !rim; ++k) {
                const int x = cx + dx * k;
                rim = x >= 0 && x < W && sum(At(outlined, x, cy)) < sum(At(plain, x, cy)) - 30;
            }
            EXPECT_TRUE(rim) << "stone " << i << (dx < 0 ? " left" : " right");
        }
    }
}

TEST_F(PlayPixels, TheGrandHallShowsTheReflectionTheRecordTowerAndEveryOtherPass) {
    Start(kDemoSet, kGrandHall);
    rig_.BuildTower(8);
    Settle(200);
    ASSERT_TRUE(ReflectionOn && ComicLook && AddOnCount > 0);
    ASSERT_TRUE(rig_.ShowRecordTower());
    Settle(60);
    ASSERT_EQ(FailedStone, 0);
    Save("play_grand_hall.png");
    const std::vector<DWORD> px = rig_.Pixels();
    // The record tower's stones beside the socket, in their kinds' colours.
    int shown = 0;
    for (int i = 1; i <= TargetStoneCount; ++i) {
        const D3DMATRIX& t = TargetMatrices[static_cast<std::size_t>(i)];
        const DWORD c = PixelOf(px, D3DXVECTOR3(t._41, t._42, t._43 - 0.3f));
        const DWORD beside = PixelOf(px, D3DXVECTOR3(t._41 + 2.5f, t._42, t._43));
        shown += c != beside;
    }
    EXPECT_GE(shown, TargetStoneCount - 1) << "the record tower stands at the record offset";
    // The reflection picture: the sky (the bright sky box) at the top, the hall's floor below.
    const std::vector<DWORD> reflection = D3D8ReadPixels(rig_.Device(), ReflectionSurface, 0, 0, 512, 512);
    ASSERT_EQ(reflection.size(), 512u * 512u);
    auto rowBrightness = [&](int y) {
        long sum = 0;
        for (int x = 0; x < 512; ++x) {
            const DWORD c = reflection[static_cast<std::size_t>(y * 512 + x)];
            sum += B(c) - R(c);
        }
        return sum / 512;
    };
    EXPECT_GT(rowBrightness(10), 20) << "blue sky at the top of the reflection";
}

TEST_F(PlayPixels, TheReflectionIsSampledTheRightWayUp) {
    Start(kDemoSet, kGrandHall);
    rig_.BuildTower(1);
    Settle(200);
    IDirect3DDevice8* d = rig_.Device();
    IDirect3DSurface8 *back = nullptr, *depth = nullptr;
    ASSERT_EQ(d->GetRenderTarget(&back), D3D_OK);
    ASSERT_EQ(d->GetDepthStencilSurface(&depth), D3D_OK);
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000u, 1.0f, 0);
    d->BeginScene();
    // A reflection picture red in its top half and blue in its bottom half.
    d->SetRenderTarget(ReflectionSurface, ReflectionDepthSurface);
    const D3DRECT top{0, 0, 512, 256}, bottom{0, 256, 512, 512};
    d->Clear(1, &top, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
    d->Clear(1, &bottom, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    d->SetRenderTarget(back, depth);
    TMainGame::ApplyReflection();
    // Two stones, above and below the middle of the view.
    D3DXMATRIX viewInverse;
    D3DXMatrixInverse(&viewInverse, nullptr, &Camera->View);
    const std::uint8_t kind = StoneKinds[1];
    D3DXVECTOR3 at[2];
    for (int i = 0; i < 2; ++i) {
        const D3DXVECTOR3 cam(0.0f, i == 0 ? 9.0f : -9.0f, 45.0f);
        D3DXVec3TransformCoord(&at[i], &cam, &viewInverse);
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, at[i].x, at[i].y, at[i].z);
        TMainGame::DrawStone(static_cast<std::uint8_t>(i + 1), kind, m, 255, false);
    }
    TMainGame::ResetTextureStages();
    d->EndScene();
    back->Release();
    depth->Release();
    const std::vector<DWORD> px = rig_.Pixels();
    const DWORD upper = PixelOf(px, at[0]), lower = PixelOf(px, at[1]);
    EXPECT_GT(R(upper), B(upper) + 20) << std::hex << upper << ": the upper stone shows the top (red)";
    EXPECT_GT(B(lower), R(lower) + 20) << std::hex << lower << ": the lower stone shows the bottom (blue)";
}

TEST_F(PlayPixels, TheShadowDarkensTheGroundWhereTheStonesShadowFallsAndNowhereElse) {
    mkdata::LevelSpec l;
    l.kinds[0].shape = 1;  // boxes
    l.kinds[0].colour = {200, 200, 200};
    l.shapeValues = {2, 2, 2, 1, 0, 2, 0, 1, 2, 2};
    l.skyBoxName = "DEFAULT";
    l.secondLight = {-12, 8, -6};
    l.secondLightSpeed = 0;
    l.shadowAlpha = 128;
    l.stoneCount = 10;
    l.heightGoal = 20;  // out of reach: the round goes on with the next stone in hand
    l.startMessages = {"GO;;;0", "LOS;;;0"};
    l.successMessages = {"YES;;;1", "JA;;;1"};
    l.failureMessages = {"NO;;;0", "NEIN;;;0"};
    WriteLevel(1, l);
    Start("TEST", 1);
    rig_.BuildTower(5);
    Settle();
    ASSERT_EQ(FailedStone, 0);
    ASSERT_FALSE(CountdownRunning);
    ASSERT_NE(HeldStone, nullptr);

    ShadowsOn = false;
    rig_.Frame(0.001f);
    const std::vector<DWORD> plain = rig_.Pixels();
    const std::vector<float> depth = D3D8ReadDepth(rig_.Device(), 0, 0, W, H);
    ShadowsOn = true;
    rig_.Frame(0.001f);
    const std::vector<DWORD> shaded = rig_.Pixels();
    Save("play_shadow.png");
    ASSERT_EQ(depth.size(), plain.size());

    // The casters: the socket, the placed stones and the stone in hand.
    const D3DXVECTOR3 light = SecondLight;
    std::vector<TPolygon> shadows;
    D3DXMATRIX socket;
    D3DXMatrixIdentity(&socket);
    shadows.push_back(ShadowOf(SocketModel, socket, light));
    for (int i = 1; i <= PlacedCount; ++i)
        shadows.push_back(ShadowOf(StoneOutlineModels[StoneKinds[static_cast<std::size_t>(i)]],
                                   StoneMatrices[static_cast<std::size_t>(i)], light));
    shadows.push_back(ShadowOf(StoneOutlineModels[StoneKinds[static_cast<std::size_t>(PlacedCount + 1)]], SpawnMatrix,
                               light));

    const double kMargin = 0.15;  // ground units kept clear of every shadow's border
    int darkened = 0, unchanged = 0;
    for (int y = H / 3; y < H; y += 2)
        for (int x = 0; x < W; x += 2) {
            D3DXVECTOR3 g;
            if (!GroundPointOf(x, y, g) || std::fabs(g.x) > 19.5f || std::fabs(g.z) > 19.5f)
                continue;
            int px = 0, py = 0;
            float groundDepth = 0;
            if (!Project(g, px, py, &groundDepth))
                continue;
            if (std::fabs(depth[static_cast<std::size_t>(y * W + x)] - groundDepth) > 1e-4f)
                continue;  // something stands in front of the ground here
            double inside = -1e9;
            for (const TPolygon& s : shadows)
                inside = std::max(inside, Inside(s, D3DXVECTOR2(g.x, g.z)));
            if (std::fabs(inside) < kMargin)
                continue;
            const DWORD before = At(plain, x, y), after = At(shaded, x, y);
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y << " ground " << g.x << "," << g.z);
            if (inside > 0) {
                ++darkened;
                for (int shift : {16, 8, 0}) {
                    const int b = static_cast<int>((before >> shift) & 0xFF), a = static_cast<int>((after >> shift) & 0xFF);
                    ASSERT_NEAR(a, b * (255 - 128) / 255.0, 2.0) << std::hex << before << " -> " << after;
                }
            } else {
                ++unchanged;
                // Only the camera's last sub-pixel settling may move a colour by a step or two.
                for (int shift : {16, 8, 0})
                    ASSERT_NEAR(static_cast<int>((after >> shift) & 0xFF), static_cast<int>((before >> shift) & 0xFF), 2)
                        << std::hex << before << " -> " << after;
            }
        }
    EXPECT_GT(darkened, 150) << "the stones' shadow lies on the ground in view";
    EXPECT_GT(unchanged, 10000);
}

} // namespace
