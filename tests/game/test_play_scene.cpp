// The passes of a play frame through the recording device: their order with every pass on and
// with each switched off, and the states each pass sets for the draws it makes.
#include "PlaySceneFixture.h"

#include "u_helperfunctions.h"
#include "u_shadowvolumes.h"
#include "u_texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace scenetest;

// The two codes differ only in D3DFVF_NORMAL, which the lit models carry and the sky box does not.
// The tests use the vertex format to tell one kind of draw from another within a recorded frame.
constexpr DWORD kMeshFVF = 0x152;     // the models
constexpr DWORD kSkyFVF = 0x142;      // the sky box
// A vertex of this format is four position floats followed by the colour, so the shadow tests read
// the colour at byte 16.
constexpr DWORD kShadeFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;  // the shadow's darkening quad

// Direct3D 8 passes float states through DWORD parameters as raw bit patterns. Copying the bytes
// gives the float back, where a cast would convert the integer value instead.
float Bits(DWORD v) {
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}

// Vertices with XYZRHW are already in screen space and skip the world, view and projection
// matrices, so matrix checks have to leave such draws out.
bool Pretransformed(const D3D8RecordedDraw& d) { return (d.FVF & D3DFVF_XYZRHW) != 0; }

// The passes of a frame with everything on, as the play state runs them: the stone in hand and
// the three placed stones are drawn between the stage set-up and the tower displays; the 2D
// layer is one sprite batch, the slow-frame icon comes after it.
std::vector<std::string> FullOrder() {
    return {"UpdateCameraShake", "UpdateWobbleMatrices", "RotateLight", "RenderReflection", "DrawSkyBox",
            "UpdateCamera", "DrawBackground", "DrawSilhouette", "ApplyReflection", "DrawStone", "DrawStone",
            "DrawStone", "DrawStone", "DrawUpcomingStones", "DrawTargetTower", "ResetTextureStages",
            "DrawOutlines", "DrawShadows", "DrawGoalMarkers", "BeginSprites", "DrawRecordRing", "EndSprites",
            "DrawSlowFrameIcon"};
}

// Takes the order by value, so the caller's list stays as it was. Each name is removed wherever it
// occurs, which for "DrawStone" would be all four entries, and a name that is not in the list is
// passed over silently.
std::vector<std::string> Without(std::vector<std::string> order, std::initializer_list<const char*> names) {
    for (const char* n : names)
        order.erase(std::remove(order.begin(), order.end(), std::string(n)), order.end());
    return order;
}

// Aspect ratio and near and far planes are fixed here, so two matrices from this function differ
// only through their field of view.
D3DXMATRIX Perspective(float fov) {
    D3DXMATRIX p;
    D3DXMatrixPerspectiveFovLH(&p, fov, 640.0f / 480.0f, 5.0f, 400.0f);
    return p;
}

// Checks element by element with EXPECT, so one wrong matrix reports each differing element with
// its row and column instead of stopping at the first.
void ExpectMatrixNear(const D3DMATRIX& got, const D3DMATRIX& want, float tolerance, const char* what) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got.m[r][c], want.m[r][c], tolerance) << what << " [" << r << "][" << c << "]";
}

// The expected channels are given as 0 to 255 and scaled to 0 to 1. One step is about 0.0039, so
// the tolerance of 0.0001 still catches a channel that is off by one.
void ExpectColour(const D3DCOLORVALUE& got, int r, int g, int b, int a, const char* what) {
    EXPECT_NEAR(got.r, r / 255.0f, 1e-4f) << what;
    EXPECT_NEAR(got.g, g / 255.0f, 1e-4f) << what;
    EXPECT_NEAR(got.b, b / 255.0f, 1e-4f) << what;
    EXPECT_NEAR(got.a, a / 255.0f, 1e-4f) << what;
}

// The components are compared exactly, so this passes only if the direction reaches the device
// without being recomputed on the way.
void ExpectDirection(const D3DLIGHT8& light, const D3DVECTOR& d, const char* what) {
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL) << what;
    EXPECT_EQ(light.Direction.x, d.x) << what;
    EXPECT_EQ(light.Direction.y, d.y) << what;
    EXPECT_EQ(light.Direction.z, d.z) << what;
}

// Gives each test a started full level with a filled scene. The tests then change globals, record
// a frame and look up a pass by name; FirstDraw and EndDraw of that pass bound a half-open range
// of the recorded draws.
class PlayFrame : public PlaySceneTest {
protected:
    void SetUp() override {
        PlaySceneTest::SetUp();
        StartLevel(kFullLevel, FullLevel());
        FillScene();
    }
};

TEST_F(PlayFrame, EveryPassOnRunsInTheFrameOrder) {
    // FullOrder holds only with these settings, so the test stops here if the level did not bring
    // them, instead of reporting a confusing difference in the order.
    ASSERT_TRUE(ReflectionOn && SkyBoxOn && SkyPictureOn && ComicLook && AddOnCount == 1);
    RecordFrame();
    EXPECT_EQ(Order(), FullOrder());
    // Only passes that must produce geometry are listed; those that just set states or move
    // things, such as ApplyReflection or UpdateCamera, are not. DrawRecordRing is included, so its
    // draws have to be issued before EndSprites.
    for (const char* drawing : {"RenderReflection", "DrawSkyBox", "DrawBackground", "DrawSilhouette", "DrawStone",
                                "DrawUpcomingStones", "DrawTargetTower", "DrawOutlines", "DrawShadows",
                                "DrawGoalMarkers", "DrawRecordRing", "DrawSlowFrameIcon"}) {
        const TPass* p = Pass(drawing);
        ASSERT_NE(p, nullptr) << drawing;
        EXPECT_GT(p->EndDraw, p->FirstDraw) << drawing << " draws something";
    }
}

TEST_F(PlayFrame, EachPassSwitchedOffIsLeftOutAndTheOthersKeepTheirOrder) {
    // One row per switch: how to turn it off, the order expected then, and a sign by which its
    // draws would be known. Where the last is null, the order alone is checked.
    struct Case {
        const char* name;
        std::function<void()> off;
        std::vector<std::string> order;
        std::function<bool(const D3D8RecordedDraw&)> gone;  // no draw of the frame is like this
    };
    // The reflection draws a sky of its own, which stays when the sky box is off. The sky box
    // cases therefore need this surface to leave draws into the reflection target out of their
    // count.
    IDirect3DSurface8* reflection = ReflectionSurface;
    // The sky picture and the record tower are drawn inside passes that run anyway, so their order
    // stays full and only the search for leftover draws can show that they are gone. A shadow
    // alpha of 0 has to drop the whole pass, stencil work included, just as the setting does.
    const Case cases[] = {
        {"sky box", [] { SkyBoxOn = false; }, Without(FullOrder(), {"DrawSkyBox"}),
         [reflection](const D3D8RecordedDraw& d) { return d.FVF == kSkyFVF && d.RenderTarget != reflection; }},
        {"reflection", [] { ReflectionOn = false; },
         [] {
             // Without the reflection there is no bump stage to undo, so ResetTextureStages goes
             // too. The stones still need their texture, so UseStoneTexture stands exactly where
             // ApplyReflection was.
             std::vector<std::string> o = Without(FullOrder(), {"RenderReflection", "ResetTextureStages"});
             *std::find(o.begin(), o.end(), "ApplyReflection") = "UseStoneTexture";
             return o;
         }(),
         [reflection](const D3D8RecordedDraw& d) {
             return d.RenderTarget == reflection || d.StageStates[0][D3DTSS_COLOROP] == D3DTOP_BUMPENVMAP;
         }},
        {"outlines", [] { ComicLook = false; }, Without(FullOrder(), {"DrawOutlines"}), nullptr},
        {"shadow setting", [] { ShadowsOn = false; }, Without(FullOrder(), {"DrawShadows"}),
         [](const D3D8RecordedDraw& d) { return d.RenderStates[D3DRS_STENCILENABLE] != 0; }},
        {"shadow alpha 0", [] { ShadowAlpha = 0; }, Without(FullOrder(), {"DrawShadows"}),
         [](const D3D8RecordedDraw& d) { return d.RenderStates[D3DRS_STENCILENABLE] != 0; }},
        {"silhouette", [] { SilhouetteOn = false; }, Without(FullOrder(), {"DrawSilhouette"}), nullptr},
        {"wobble", [] { WobbleStones = WobbleTargets = false; }, Without(FullOrder(), {"UpdateWobbleMatrices"}),
         nullptr},
        {"turning light", [] { SecondLightSpeed = 0.0f; }, Without(FullOrder(), {"RotateLight"}), nullptr},
        {"record ring", [] { RecordRingShown = false; }, Without(FullOrder(), {"DrawRecordRing"}), nullptr},
        {"slow frame", [] { SlowFrameLimit = 1.0f; }, Without(FullOrder(), {"DrawSlowFrameIcon"}), nullptr},
        {"sky picture", [] { SkyPictureOn = false; }, FullOrder(),
         [](const D3D8RecordedDraw& d) {
             // The texture is what singles out the sky picture, since other pretransformed draws
             // such as the slow-frame icon stay. The pointer is tested first because it is
             // dereferenced next.
             return Pretransformed(d) && NextBackgroundTexture && d.Textures[0] == NextBackgroundTexture->Texture;
         }},
        {"sky box and sky picture: the clear colour behind", [] { SkyBoxOn = SkyPictureOn = false; },
         Without(FullOrder(), {"DrawSkyBox"}),
         [reflection](const D3D8RecordedDraw& d) {
             return (d.FVF == kSkyFVF && d.RenderTarget != reflection) ||
                    (Pretransformed(d) && NextBackgroundTexture && d.Textures[0] == NextBackgroundTexture->Texture);
         }},
        {"record tower", [] { RecordTowerShown = false; }, FullOrder(),
         [](const D3D8RecordedDraw& d) {
             // The fourth matrix row holds the translation, and 6 is exactly representable as a
             // float, so the plain comparison is enough.
             return d.FVF == kMeshFVF && d.World.m[3][0] == 6.0f;  // the record socket and its stones stand at x 6
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scene for every case: the ring and the slow frame come back, the flags too.
        const bool sky = SkyBoxOn, reflectionOn = ReflectionOn, comic = ComicLook, silhouette = SilhouetteOn;
        const bool wobbleStones = WobbleStones, wobbleTargets = WobbleTargets, skyPicture = SkyPictureOn;
        const float light = SecondLightSpeed;
        const std::uint8_t alpha = ShadowAlpha;
        // Must come before the switch is thrown: filling the scene brings some of the flags back
        // and would undo the case.
        FillScene();
        c.off();
        RecordFrame();
        EXPECT_EQ(Order(), c.order);
        if (c.gone) {
            EXPECT_EQ(CountDraws(c.gone), 0);
        }
        // The ring, slow-frame and record tower settings are not put back here; the next FillScene
        // does that. The checks above use EXPECT, so a failed case still gets here and does not
        // spoil the following ones.
        SkyBoxOn = sky;
        ReflectionOn = reflectionOn;
        ComicLook = comic;
        ShadowsOn = true;
        ShadowAlpha = alpha;
        SilhouetteOn = silhouette;
        WobbleStones = wobbleStones;
        WobbleTargets = wobbleTargets;
        SecondLightSpeed = light;
        SkyPictureOn = skyPicture;
    }
    // And with everything back on, the full frame again.
    FillScene();
    // This fails if a case left a switch thrown, which the cases themselves could hide from each
    // other.
    RecordFrame();
    EXPECT_EQ(Order(), FullOrder());
}

TEST_F(PlayFrame, TheReflectionIsDrawnIntoItsTargetFromTheFarSideOfTheTower) {
    // A frame has to run first so that there is a last eye position to work from.
    Frame();
    // The reflection looks from the last frame's eye, moved to the far side.
    const D3DXVECTOR3 lookAt = LookAtPoint;
    // Read before the recorded frame, because that frame moves the camera on and the old position
    // would be lost. Only z is replaced: x and y stay those of the play camera.
    const D3DXVECTOR3 eye(CameraEyeMatrix._41, CameraEyeMatrix._42, ReflectionEyeZ);
    const D3DXVECTOR3 playEye = Camera->Eye;
    RecordFrame();
    const TPass* p = Pass("RenderReflection");
    ASSERT_NE(p, nullptr);
    const std::vector<const D3D8RecordedDraw*> draws = DrawsOf(*p);
    D3DXMATRIX expectedView;
    D3DXMatrixLookAtLH(&expectedView, &eye, &lookAt, &Camera->Up);
    int sky = 0, meshes = 0;
    for (const D3D8RecordedDraw* d : draws) {
        EXPECT_EQ(d->RenderTarget, ReflectionSurface);
        if (d->FVF == kSkyFVF) {
            // The sky faces are only counted; the checks of view, light and material below are for
            // the meshes.
            ++sky;
            continue;
        }
        ++meshes;
        ExpectMatrixNear(d->View, expectedView, 1e-4f, "reflection view");
        ExpectDirection(d->Light0, SceneLight.Direction, "reflection light");
        ExpectColour(d->Material.Diffuse, 255, 255, 255, 255, "white material");
    }
    EXPECT_EQ(sky, 6) << "ReflectSkyBox: six faces";
    EXPECT_EQ(meshes, 4) << "ground, the add-on's two objects, socket";
    const std::vector<std::string> calls = CallsOf(*p);
    // One call switches to the reflection target and the other switches back.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetRenderTarget"), 2);
    // The rfind with position 0 tests for a prefix. The text up to the flags is compared and the
    // colour, depth and stencil values after them are left open.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& s) { return s.rfind("Clear 0 0x3 ", 0) == 0; }),
              1)
        << "the reflection target, its colour and depth; the back buffer keeps the frame's own clear";
    EXPECT_LT(std::find(calls.begin(), calls.end(), "SetRenderTarget") - calls.begin(),
              std::find_if(calls.begin(), calls.end(), [](const std::string& s) { return s.rfind("Clear 0 0x3 ", 0) == 0; }) -
                  calls.begin())
        << "cleared after switching to the reflection target";
    // Afterwards the back buffer is the target again and the play camera is as it was.
    IDirect3DSurface8* back = nullptr;
    // GetBackBuffer adds a reference, which is released once the comparisons are done. Only the
    // pointer's identity matters here.
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    const TPass* after = Pass("DrawBackground");
    ASSERT_NE(after, nullptr);
    for (const D3D8RecordedDraw* d : DrawsOf(*after))
        EXPECT_EQ(d->RenderTarget, back);
    back->Release();
    // Catches a reflection pass that leaves its own eye in the shared camera. The next check
    // allows half a unit, because the camera may move a little during the recorded frame.
    EXPECT_NE(Camera->Eye, eye);
    EXPECT_NEAR(Camera->Eye.z, playEye.z, 0.5f) << "the play camera stays on the near side";
}

TEST_F(PlayFrame, WithoutItsOwnEyeTheReflectionSeesThroughThePlayCamera) {
    // A z this close to 0 counts as no eye of its own, so the reflection has to fall back on the
    // play camera's view.
    ReflectionEyeZ = 0.05f;
    Frame();
    RecordFrame();
    const TPass* p = Pass("RenderReflection");
    ASSERT_NE(p, nullptr);
    const TPass* sky = Pass("DrawSkyBox");
    ASSERT_NE(sky, nullptr);
    // Taken from the sky box and not from a later pass: like the reflection, it runs before
    // UpdateCamera, so both see the camera in the same state.
    const D3DMATRIX playView = Draws()[sky->FirstDraw].View;
    for (const D3D8RecordedDraw* d : DrawsOf(*p))
        ExpectMatrixNear(d->View, playView, 1e-6f, "same view");
}

TEST_F(PlayFrame, ReflectionFramesMoveTheCameraOncePerFrame) {
    // The same frames with and without the reflection: the camera moves alike.
    struct Path {
        std::vector<float> distance, lookAtY, eyeZ;
    };
    // Sets distance, look-at height and zoom to the same start each time, so the three runs differ
    // only in their reflection settings and can be compared frame by frame.
    auto run = [this](bool reflection, float eyeZ) {
        CameraDistance = ChosenCameraDistance = 60.0f;
        FailZoomOut = true;  // the camera backs away every frame
        LookAtPoint.y = 2.0f;
        ReflectionOn = reflection;
        ReflectionEyeZ = eyeZ;
        Path path;
        for (int i = 0; i < 20; ++i) {
            Frame();
            path.distance.push_back(CameraDistance);
            path.lookAtY.push_back(LookAtPoint.y);
            path.eyeZ.push_back(Camera->Eye.z);
        }
        return path;
    };
    const Path plain = run(false, -40.0f);
    const Path farEye = run(true, -40.0f);
    // With z at 0.05 the reflection goes through the play camera itself. If drawing it stepped the
    // camera a second time, the distance would grow about twice as fast as in the plain run and
    // the curves would part in the first frames.
    const Path ownEye = run(true, 0.05f);
    for (std::size_t i = 0; i < plain.distance.size(); ++i) {
        EXPECT_FLOAT_EQ(farEye.distance[i], plain.distance[i]) << "frame " << i;
        EXPECT_FLOAT_EQ(farEye.lookAtY[i], plain.lookAtY[i]) << "frame " << i;
        EXPECT_FLOAT_EQ(farEye.eyeZ[i], plain.eyeZ[i]) << "frame " << i;
        EXPECT_FLOAT_EQ(ownEye.distance[i], plain.distance[i]) << "frame " << i;
    }
}

TEST_F(PlayFrame, TheSkyTurnsOncePerFrameWhetherTheReflectionShowsItOrNot) {
    struct Case {
        const char* name;
        bool reflection, skyBox;
    };
    Engine->ElapsedTime = roundtest::kFrameSeconds;  // the sky box turns by the engine's frame time
    for (const Case& c : {Case{"sky box and its reflection", true, true}, Case{"sky box alone", false, true},
                          Case{"only in the reflection", true, false}}) {
        SCOPED_TRACE(c.name);
        ReflectionOn = c.reflection;
        SkyBoxOn = c.skyBox;
        // The spin carries on from case to case, so each case measures the difference over its own
        // frame and not an absolute angle.
        const float before = SkyBoxSpin[1];
        Frame();
        // With both the sky box and its reflection on, the sky is drawn twice in the frame. A turn
        // tied to the drawing would then add 0.10 times the frame time instead of 0.05.
        EXPECT_NEAR(SkyBoxSpin[1] - before, 0.05f * roundtest::kFrameSeconds, 1e-6f);
    }
}

TEST_F(PlayFrame, TheSkyBoxHasAWiderFieldOfViewThanTheScene) {
    RecordFrame();
    const TPass* sky = Pass("DrawSkyBox");
    ASSERT_NE(sky, nullptr);
    const std::vector<const D3D8RecordedDraw*> faces = DrawsOf(*sky);
    ASSERT_EQ(faces.size(), 6u);
    // In degrees, the sky is seen at about 57 and the scene at 45.
    const D3DXMATRIX wide = Perspective(1.0f), scene = Perspective(0.7854f);
    for (const D3D8RecordedDraw* d : faces) {
        ExpectMatrixNear(d->Projection, wide, 1e-5f, "sky projection");
        ExpectColour(d->Material.Diffuse, 250, 240, 230, 255, "level colour");
        // Switching the depth test off also stops depth writes, so later passes cover the sky box
        // however near its faces are.
        EXPECT_EQ(d->RenderStates[D3DRS_ZENABLE], 0u);
        // Centred on the eye: the view moves the box's centre to the origin.
        EXPECT_NEAR(d->World.m[3][0], Camera->Eye.x, 0.5f);
    }
    // The wider angle must not remain in the camera, or the passes after the sky would be drawn
    // with it.
    EXPECT_EQ(Camera->Fov, 0.7854f);
    const TPass* background = Pass("DrawBackground");
    ASSERT_NE(background, nullptr);
    for (const D3D8RecordedDraw* d : DrawsOf(*background))
        if (!Pretransformed(*d))
            ExpectMatrixNear(d->Projection, scene, 1e-5f, "scene projection");
}

TEST_F(PlayFrame, TheBackgroundIsLitFromTheBaseDirectionAndTheStonesByTheSceneLight) {
    RecordFrame();
    const TPass* p = Pass("DrawBackground");
    ASSERT_NE(p, nullptr);
    const std::vector<const D3D8RecordedDraw*> draws = DrawsOf(*p);
    // The checks below use these positions: 0 is the sky picture, 1 and 2 the add-on, 3 the record
    // socket, 4 the socket and 5 the ground. A change of order inside the pass means changing the
    // indexes too.
    ASSERT_EQ(draws.size(), 6u) << "sky picture, the add-on's two objects, record socket, socket, ground";
    // The sky picture first, over the whole back buffer.
    ASSERT_TRUE(Pretransformed(*draws[0]));
    EXPECT_EQ(draws[0]->Textures[0], NextBackgroundTexture->Texture);
    float maxX = 0, maxY = 0;
    // A vertex takes 28 bytes: 16 for the position, 4 for the colour and 8 for one pair of texture
    // coordinates.
    for (std::size_t v = 0; v + 28 <= draws[0]->Vertices.size(); v += 28) {
        float xy[2];
        std::memcpy(xy, draws[0]->Vertices.data() + v, sizeof xy);
        // Screen-space vertices are shifted by half a pixel so that texels fall on pixel centres.
        // A right edge stored as 639.5 thus stands for 640.
        maxX = std::max(maxX, xy[0] + 0.5f);
        maxY = std::max(maxY, xy[1] + 0.5f);
    }
    EXPECT_FLOAT_EQ(maxX, 640.0f);
    EXPECT_FLOAT_EQ(maxY, 480.0f);
    for (std::size_t i = 1; i < draws.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(draws[i]->RenderStates[D3DRS_LIGHTING], 1u);
        ExpectDirection(draws[i]->Light0, SceneLight.BaseDirection, "base light");
        EXPECT_EQ(std::memcmp(&draws[i]->Light0.Diffuse, &SceneLight.Diffuse, sizeof SceneLight.Diffuse), 0);
        EXPECT_EQ(std::memcmp(&draws[i]->Light0.Ambient, &SceneLight.Ambient, sizeof SceneLight.Ambient), 0);
        ExpectColour(draws[i]->Material.Diffuse, 250, 240, 230, 255, "level colour");
        EXPECT_NE(draws[i]->Textures[0], nullptr) << "each with its own picture";
    }
    EXPECT_EQ(draws[3]->World.m[3][0], 6.0f) << "the record tower's socket";
    EXPECT_EQ(draws[5]->RenderStates[D3DRS_ALPHABLENDENABLE], GroundAlpha ? 1u : 0u);
    // The stones are lit by the scene light.
    const TPass* stone = Pass("DrawStone");
    ASSERT_NE(stone, nullptr);
    ExpectDirection(Draws()[stone->FirstDraw].Light0, SceneLight.Direction, "scene light");
}

TEST_F(PlayFrame, TheStonesRunTheBumpEnvironmentStageWithTheReflectionAndTheStoneTexture) {
    RecordFrame();
    const D3DXMATRIX& p = Camera->Projection;
    // The divisor is worked out once, for a depth of 128, and not per vertex. With near 5 and far
    // 400, _33 is about 1.0127 and _34 is 1, so depth is about 130.6 and, at the scene's field of
    // view, _11 of the texture matrix about 0.0069.
    const float depth = 128.0f * p._33 + p._34;
    D3DXMATRIX t;
    t._11 = 0.5f * p._11 / depth;
    // Negative because camera y points up while texture v runs down. The 0.5 in _41 and _42 puts a
    // point straight ahead of the camera at the middle of the reflection.
    t._22 = -0.5f * p._22 / depth;
    t._33 = t._44 = 1.0f;
    t._41 = t._42 = 0.5f;
    // The second argument of Pass counts passes of the same name from 0: the stone in hand is 0
    // and the placed stones are 1 to 3.
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(testing::Message() << "stone draw " << n);
        const TPass* pass = Pass("DrawStone", n);
        ASSERT_NE(pass, nullptr);
        ASSERT_EQ(pass->EndDraw - pass->FirstDraw, 1u);
        const D3D8RecordedDraw& d = Draws()[pass->FirstDraw];
        const DWORD* s0 = d.StageStates[0];
        const DWORD* s1 = d.StageStates[1];
        const DWORD* s2 = d.StageStates[2];
        EXPECT_EQ(s0[D3DTSS_COLOROP], DWORD(D3DTOP_BUMPENVMAP));
        // The bump stage multiplies the distortion map's offsets by this matrix and adds them to
        // the coordinates of stage 1. With 0.35 on the diagonal and 0 elsewhere, an offset of 0.1
        // in u moves the reflection by 0.035 in u and leaves v alone.
        EXPECT_FLOAT_EQ(Bits(s0[D3DTSS_BUMPENVMAT00]), 0.35f);
        EXPECT_FLOAT_EQ(Bits(s0[D3DTSS_BUMPENVMAT11]), 0.35f);
        EXPECT_EQ(Bits(s0[D3DTSS_BUMPENVMAT01]), 0.0f);
        EXPECT_EQ(Bits(s0[D3DTSS_BUMPENVMAT10]), 0.0f);
        EXPECT_EQ(Bits(s0[D3DTSS_BUMPENVLSCALE]), 1.0f);
        EXPECT_EQ(Bits(s0[D3DTSS_BUMPENVLOFFSET]), 0.0f);
        EXPECT_EQ(s1[D3DTSS_COLOROP], DWORD(D3DTOP_MODULATE));
        EXPECT_EQ(s1[D3DTSS_COLORARG1], D3DTA_TEXTURE);
        EXPECT_EQ(s1[D3DTSS_COLORARG2], D3DTA_CURRENT);
        // Alpha comes from the lit vertex colour alone, so the reflection picture has no say in
        // how transparent a stone is.
        EXPECT_EQ(s1[D3DTSS_ALPHAOP], DWORD(D3DTOP_SELECTARG1));
        EXPECT_EQ(s1[D3DTSS_ALPHAARG1], D3DTA_DIFFUSE);
        EXPECT_EQ(s1[D3DTSS_TEXCOORDINDEX], D3DTSS_TCI_CAMERASPACEPOSITION);
        // Two coordinates without the projected flag mean that the device does no perspective
        // divide, which is why the divisor has to be part of the matrix.
        EXPECT_EQ(s1[D3DTSS_TEXTURETRANSFORMFLAGS], DWORD(D3DTTFF_COUNT2));
        ExpectMatrixNear(d.TextureTransforms[1], t, 1e-7f, "reflection projection");
        EXPECT_EQ(s2[D3DTSS_COLOROP], DWORD(D3DTOP_MODULATE));
        EXPECT_EQ(s2[D3DTSS_COLORARG1], D3DTA_TEXTURE);
        EXPECT_EQ(s2[D3DTSS_COLORARG2], D3DTA_CURRENT);
        EXPECT_EQ(s2[D3DTSS_TEXCOORDINDEX], 0u);
        // A disabled stage ends the chain, so anything left in later stages has no effect.
        EXPECT_EQ(d.StageStates[3][D3DTSS_COLOROP], DWORD(D3DTOP_DISABLE));
        EXPECT_EQ(d.Textures[0], DistortionTexture.Texture);
        EXPECT_EQ(d.Textures[1], ReflectionTexture);
        EXPECT_EQ(d.Textures[2], LargeOverlayTexture->Texture);
        ExpectDirection(d.Light0, SceneLight.Direction, "scene light");
    }
    // The stone in hand first, then the placed stones with their slot's wobble and kind colour.
    for (int slot = 1; slot <= 3; ++slot) {
        // Slots 1 to 3 have the same number as their draw, since draw 0 is the stone in hand.
        const D3D8RecordedDraw& d = Draws()[Pass("DrawStone", slot)->FirstDraw];
        D3DXMATRIX want;
        MultiplyMatrix(WobbleMatrices[static_cast<std::size_t>(slot)], D3DXMATRIX(StoneMatrices[static_cast<std::size_t>(slot)]),
                       want);
        ExpectMatrixNear(d.World, want, 1e-5f, "wobbled stone");
        const std::array<int, 3>& c = StoneKinds[static_cast<std::size_t>(slot)] == 1 ? kBoxColour : kCubeColour;
        ExpectColour(d.Material.Diffuse, c[0], c[1], c[2], 255, "kind colour");
    }
}

TEST_F(PlayFrame, AfterTheStonesTheStagesAreBackForOutlinesShadowsAndTheSprites) {
    RecordFrame();
    for (const char* pass : {"DrawOutlines", "DrawShadows", "DrawRecordRing", "DrawSlowFrameIcon"}) {
        const TPass* p = Pass(pass);
        ASSERT_NE(p, nullptr) << pass;
        // Device states stay set until something changes them, so a stage left over from the
        // stones would show up in these later passes.
        for (const D3D8RecordedDraw* d : DrawsOf(*p)) {
            EXPECT_EQ(d->StageStates[1][D3DTSS_COLOROP], DWORD(D3DTOP_DISABLE)) << pass;
            EXPECT_EQ(d->StageStates[1][D3DTSS_TEXTURETRANSFORMFLAGS], DWORD(D3DTTFF_DISABLE)) << pass;
            EXPECT_NE(d->StageStates[0][D3DTSS_COLOROP], DWORD(D3DTOP_BUMPENVMAP)) << pass;
        }
    }
    const std::vector<std::string> reset = CallsOf(*Pass("ResetTextureStages"));
    // The numbers are stage, state and value: the texture transform of stage 1 off, the colour
    // operation of stage 0 back to modulate, that of stage 1 disabled. Stage 2 needs no call
    // because the chain already ends at stage 1.
    EXPECT_EQ(reset, (std::vector<std::string>{"SetTextureStageState 1 24 0", "SetTextureStageState 0 1 4",
                                                "SetTextureStageState 1 1 1"}));
    for (const D3D8RecordedDraw* d : DrawsOf(*Pass("DrawOutlines"))) {
        EXPECT_EQ(d->StageStates[0][D3DTSS_COLOROP], DWORD(D3DTOP_MODULATE));
        // Blended outline draws are left out of the colour check.
        if (d->RenderStates[D3DRS_ALPHABLENDENABLE] == 0)
            ExpectColour(d->Material.Diffuse, 20, 30, 40, 255, "outline colour");
    }
}

TEST_F(PlayFrame, StonesOfKindsTheLevelLacksAreLeftOutOfOutlinesAndShadows) {
    ShowRecordTower(4);
    // Kinds serve as array indexes, as with StoneOutlineModels further down, so 0, a value above
    // the range and a negative one must all be skipped before any lookup.
    TargetKinds[1] = 0;   // no stone
    TargetKinds[2] = 9;   // above the level's kinds
    TargetKinds[3] = -3;
    RecordFrame();
    const TPass* outlines = Pass("DrawOutlines");
    ASSERT_NE(outlines, nullptr);
    int target = 0;
    // Stones of the record tower are recognised by x 6 and a height above 0; the height test keeps
    // the tower's own socket out of the count.
    for (const D3D8RecordedDraw* d : DrawsOf(*outlines))
        target += d->World.m[3][0] == 6.0f && d->World.m[3][1] > 0.0f;
    EXPECT_EQ(target, 1) << "only the fourth stone of the record tower has a kind";
}

TEST_F(PlayFrame, ShadowsCountIntoTheStencilThenDarkenWithTheLevelsAlpha) {
    RecordFrame();
    const TPass* p = Pass("DrawShadows");
    ASSERT_NE(p, nullptr);
    const std::vector<const D3D8RecordedDraw*> draws = DrawsOf(*p);
    std::vector<const D3D8RecordedDraw*> volumes;
    int quads = 0;
    for (const D3D8RecordedDraw* d : draws) {
        if (d->FVF == D3DFVF_XYZ) {
            volumes.push_back(d);
            EXPECT_EQ(d->RenderStates[D3DRS_STENCILENABLE], 1u);
            // The volumes are tested against the scene's depth but must not change it, or the
            // second set of faces would be tested against the first.
            EXPECT_EQ(d->RenderStates[D3DRS_ZWRITEENABLE], 0u);
            // Source times zero plus destination times one leaves the picture unchanged, so the
            // volumes are invisible and only the stencil records them.
            EXPECT_EQ(d->RenderStates[D3DRS_SRCBLEND], DWORD(D3DBLEND_ZERO));
            EXPECT_EQ(d->RenderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_ONE));
        } else if (d->FVF == kShadeFVF) {
            ++quads;
            DWORD colour;
            std::memcpy(&colour, d->Vertices.data() + 16, sizeof colour);
            EXPECT_EQ(colour >> 24, 200u) << "ShadowAlpha";
        }
    }
    // All volumes together: front faces counting up, then back faces counting down.
    ASSERT_EQ(volumes.size(), 2u);
    // The counts change where the depth test passes. A volume wholly in front of a surface gives
    // +1 and -1, so 0; a surface inside the volume hides the back face and keeps 1, which marks it
    // as shadowed.
    EXPECT_EQ(volumes[0]->RenderStates[D3DRS_CULLMODE], DWORD(D3DCULL_CCW));
    EXPECT_EQ(volumes[0]->RenderStates[D3DRS_STENCILPASS], DWORD(D3DSTENCILOP_INCR));
    EXPECT_EQ(volumes[1]->RenderStates[D3DRS_CULLMODE], DWORD(D3DCULL_CW));
    EXPECT_EQ(volumes[1]->RenderStates[D3DRS_STENCILPASS], DWORD(D3DSTENCILOP_DECR));
    // Both draws need the same triangles, otherwise the counts would not cancel outside the
    // shadows.
    EXPECT_EQ(volumes[0]->Vertices, volumes[1]->Vertices);
    // They hold the volume of every caster: the socket, the add-on, the three placed stones,
    // the record socket and the stone in hand, each built for the shadow light.
    std::size_t expected = 0;
    // Rebuilds a volume and adds its vertex count. The ASSERT leaves only this lambda, so after a
    // null volume the test goes on with a total that is too small.
    auto add = [&](TShadowVolume* v) {
        ASSERT_NE(v, nullptr);
        v->Build(SecondLight);
        expected += v->VertexCount;
    };
    // The models and volumes are shared between objects, so the matrix has to be set before each
    // build. Volume 0 serves twice, for the socket here and for the record socket below.
    SocketModel->SetMatrix(playscene::SocketMatrix());
    add(ShadowVolumes[0]);
    add(AddOnObjects[1].ShadowVolume);
    for (int i = 1; i <= 3; ++i) {
        const int k = StoneKinds[static_cast<std::size_t>(i)];
        StoneOutlineModels[static_cast<std::size_t>(k)]->SetMatrix(
            playscene::Wobbled(true, i, StoneMatrices[static_cast<std::size_t>(i)]));
        add(ShadowVolumes[static_cast<std::size_t>(k)]);
    }
    SocketModel->SetMatrix(StoneMatrices[0]);
    add(ShadowVolumes[0]);
    // Slot 4 is the stone in hand, after the three placed ones, and it takes its position from
    // SpawnMatrix.
    const int held = StoneKinds[4];
    StoneOutlineModels[static_cast<std::size_t>(held)]->SetMatrix(playscene::Wobbled(true, 4, SpawnMatrix));
    add(ShadowVolumes[static_cast<std::size_t>(held)]);
    EXPECT_GT(expected, 0u);
    // A volume vertex is a bare position, so the buffer size gives the vertex count directly.
    EXPECT_EQ(volumes[0]->Vertices.size(), expected * sizeof(D3DXVECTOR3));
    EXPECT_EQ(quads, 1);
    EXPECT_EQ(draws.back()->FVF, kShadeFVF) << "the darkening comes last";
}

TEST_F(PlayFrame, AnAppearingStoneDarkensItsOwnShadowAsFarAsItHasAppeared) {
    struct Case {
        float appear;
        std::vector<DWORD> alphas;  // of the darkening quads, in order
    };
    // Two alphas mean that the new stone's shadow is darkened separately. 254.5 gives 199.6 and
    // 1.0 gives 0.78, so rounding to 200 and 1 is needed where cutting off would give 199 and 0.
    // Between 254.5 and 254.6 the stone starts to count as fully there.
    const Case cases[] = {
        {127.65f, {200, 100}},  // round(127.65 * 200 / 255)
        {254.5f, {200, 200}},
        {254.6f, {200}},        // drawn with the others
        {1.0f, {200, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appear);
        FillScene();
        RecordFrame();  // let the held stone's frame pass, then hold the fade where the case wants it
        AppearValue = c.appear;
        LastStoneSettled = true;
        // The stone in hand's own step would move the fade on; the shadow pass alone is run.
        Calls().clear();
        Draws().clear();
        TMainGame::DrawShadows();
        std::vector<DWORD> alphas;
        bool stencilCleared = false;
        for (const std::string& call : Calls())
            stencilCleared = stencilCleared || call.rfind("Clear 0 0x4 ", 0) == 0;
        for (const D3D8RecordedDraw& d : Draws())
            if (d.FVF == kShadeFVF) {
                DWORD colour;
                std::memcpy(&colour, d.Vertices.data() + 16, sizeof colour);
                alphas.push_back(colour >> 24);
            }
        EXPECT_EQ(alphas, c.alphas);
        // Without the clear, the second quad would also darken the shadows already counted for the
        // other casters.
        EXPECT_EQ(stencilCleared, c.alphas.size() == 2) << "the stencil is cleared between the two";
    }
}

TEST_F(PlayFrame, TheGoalMarkersAreDrawnFlatOverEverythingAndTheStatesComeBack) {
    RecordFrame();
    const TPass* p = Pass("DrawGoalMarkers");
    ASSERT_NE(p, nullptr);
    const std::vector<const D3D8RecordedDraw*> draws = DrawsOf(*p);
    ASSERT_EQ(draws.size(), 1u) << "the height goal";
    const D3D8RecordedDraw& d = *draws[0];
    EXPECT_EQ(d.RenderStates[D3DRS_ZENABLE], 0u);
    // White ambient together with a black light takes the shading away: surfaces get the same
    // colour whichever way they face.
    EXPECT_EQ(d.RenderStates[D3DRS_AMBIENT], 0x00FFFFFFu);
    EXPECT_EQ(d.RenderStates[D3DRS_ALPHABLENDENABLE], 1u);
    EXPECT_EQ(d.Textures[0], LowMarkerTexture.Texture);
    ExpectColour(d.Material.Diffuse, 0, 150, 0, 180, "a goal not met: dark green");
    ExpectColour(d.Light0.Diffuse, 0, 0, 0, 0, "black light");
    EXPECT_EQ(d.World.m[3][1], HeightGoal);
    // Both start with values the checks below would reject, so a query that fails to write its
    // result cannot pass.
    DWORD z = 0, ambient = 1;
    device->GetRenderState(D3DRS_ZENABLE, &z);
    device->GetRenderState(D3DRS_AMBIENT, &ambient);
    EXPECT_EQ(z, DWORD(D3DZB_TRUE));
    EXPECT_EQ(ambient, 0u);
}

TEST_F(PlayFrame, TheSlowFrameIconComesFromTheFontPicture) {
    RecordFrame();
    const TPass* p = Pass("DrawSlowFrameIcon");
    ASSERT_NE(p, nullptr);
    const std::vector<const D3D8RecordedDraw*> draws = DrawsOf(*p);
    ASSERT_EQ(draws.size(), 1u);
    const D3D8RecordedDraw& d = *draws[0];
    EXPECT_EQ(d.Textures[0], FontTexture->Texture);
    float xy[2];
    DWORD colour;
    std::memcpy(xy, d.Vertices.data(), sizeof xy);
    std::memcpy(&colour, d.Vertices.data() + 16, sizeof colour);
    // 372 times 0.8 is 297.6, which rounds to 298; with the half-pixel shift the vertex holds
    // 297.5.
    EXPECT_FLOAT_EQ(xy[0] + 0.5f, std::nearbyint(372 * 0.8f));
    EXPECT_FLOAT_EQ(xy[1] + 0.5f, 8.0f);
    EXPECT_EQ(colour, 0x96FFFFFFu);
    float uv[2];
    // The texture coordinates follow 16 bytes of position and 4 of colour.
    std::memcpy(uv, d.Vertices.data() + 20, sizeof uv);
    EXPECT_FLOAT_EQ(uv[1], 456.0f / 512.0f) << "the icon's rows of the font picture";
}

// The shine stage: a level without the reflection.
class ShineFrame : public PlaySceneTest {};

TEST_F(ShineFrame, TheShinePulseRunsAsATriangleWaveOnStageOne) {
    // This fixture starts no level of its own, so each test that draws has to do so itself.
    StartLevel(kShineLevel, ShineLevel());
    ASSERT_TRUE(ShineStageOn);
    ASSERT_FALSE(ReflectionOn);
    // From the round's start: 100 a second.
    TMainGame::SetShineStage(true);
    EXPECT_EQ(ShinePulse, 0.0f);
    struct Step {
        float dt;
        float pulse;
    };
    // The pulse climbs from 0 to 255, jumps to -255 and climbs again. After 255, a step of 0.01
    // seconds would give 256, so it becomes exactly -255 and the excess is dropped; one second
    // later it is -155.
    const Step steps[] = {{1.0f, 100.0f}, {1.55f, 255.0f}, {0.01f, -255.0f}, {1.0f, -155.0f}, {1.55f, 0.0f},
                          {0.5f, 50.0f}};
    for (const Step& s : steps) {
        frameTime = s.dt;
        Calls().clear();
        TMainGame::UpdateShinePulse();
        EXPECT_NEAR(ShinePulse, s.pulse, 1e-3f);
        DWORD factor = 0, op = 0;
        device->GetRenderState(D3DRS_TEXTUREFACTOR, &factor);
        device->GetTextureStageState(1, D3DTSS_COLOROP, &op);
        // The blend factor is the absolute value, so the jump from 255 to -255 does not show:
        // brightness rises to 255 and falls back to 0, taking 5.1 seconds at 100 a second.
        EXPECT_EQ(factor >> 24, static_cast<DWORD>(std::lround(std::fabs(s.pulse))));
        EXPECT_EQ(factor & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(op, DWORD(D3DTOP_BLENDFACTORALPHA));
    }
}

TEST_F(ShineFrame, TheStonesShineThroughStageOneAndTheStageIsOffAfterThem) {
    StartLevel(kShineLevel, ShineLevel());
    FillScene();
    RecordFrame();
    const std::vector<std::string> order = Order();
    const auto at = [&](const char* n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
    // The two neighbours are checked exactly: the pulse is set up straight after the stone texture
    // and ended straight after the last stones, before the outlines could pick it up.
    EXPECT_EQ(at("UpdateShinePulse"), at("UseStoneTexture") + 1);
    EXPECT_EQ(at("EndShinePulse"), at("DrawTargetTower") + 1);
    const TPass* stone = Pass("DrawStone");
    ASSERT_NE(stone, nullptr);
    const D3D8RecordedDraw& d = Draws()[stone->FirstDraw];
    EXPECT_EQ(d.StageStates[0][D3DTSS_COLOROP], DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(d.Textures[0], LargeOverlayTexture->Texture);
    EXPECT_EQ(d.StageStates[1][D3DTSS_COLOROP], DWORD(D3DTOP_BLENDFACTORALPHA));
    EXPECT_EQ(d.StageStates[1][D3DTSS_TEXCOORDINDEX], 0u);
    EXPECT_EQ(d.StageStates[1][D3DTSS_TEXTURETRANSFORMFLAGS], DWORD(D3DTTFF_COUNT2));
    EXPECT_EQ(d.Textures[1], ShineTexture.Texture);
    D3DXMATRIX shine;
    D3DXMatrixIdentity(&shine);
    shine._41 = shine._42 = 0.5f;
    ExpectMatrixNear(d.TextureTransforms[1], shine, 0.0f, "shine matrix");
    EXPECT_EQ(d.RenderStates[D3DRS_TEXTUREFACTOR] >> 24, static_cast<DWORD>(std::lround(std::fabs(ShinePulse))));
    for (const D3D8RecordedDraw* o : DrawsOf(*Pass("DrawOutlines")))
        EXPECT_EQ(o->StageStates[1][D3DTSS_COLOROP], DWORD(D3DTOP_DISABLE));
}

TEST_F(ShineFrame, WhereTheReflectionAndTheShineBothWantStageOneTheReflectionWins) {
    mkdata::LevelSpec both = FullLevel();
    // The full level already has the reflection, so the pulse speed alone makes both effects ask
    // for stage 1.
    both.shinePulseSpeed = 100;
    StartLevel(kFullLevel, both);
    ASSERT_TRUE(ShineStageOn);
    ASSERT_TRUE(ReflectionOn);
    FillScene();
    RecordFrame();
    // Looks for either sign of the shine over the whole frame, so a stage that is set and then
    // only partly overwritten is noticed too.
    EXPECT_EQ(CountDraws([](const D3D8RecordedDraw& d) {
                  return d.StageStates[1][D3DTSS_COLOROP] == D3DTOP_BLENDFACTORALPHA || d.Textures[1] == ShineTexture.Texture;
              }),
              0);
    const TPass* stone = Pass("DrawStone");
    ASSERT_NE(stone, nullptr);
    EXPECT_EQ(Draws()[stone->FirstDraw].StageStates[1][D3DTSS_COLOROP], DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(Draws()[stone->FirstDraw].Textures[1], ReflectionTexture);
}

// The shipped distortion map: red and green 128 mean no offset, du = (R - 128) / 128 and
// dv = (G - 128) / 128; a gentle ripple around that, evened out over the picture.
TEST_F(ShineFrame, TheShippedDistortionMapRipplesAroundNoOffset) {
    TQDTexture map;
    ASSERT_EQ(LoadTexture("TEXTURES\\DISORT.K7G", 0, 1, map, TEncrypt::kDecipher, FileCipherKey, false, true), D3D_OK);
    D3DLOCKED_RECT r{};
    ASSERT_EQ(map.Texture->LockRect(0, &r, nullptr, D3DLOCK_READONLY), D3D_OK);
    double sumU = 0, sumV = 0, largest = 0;
    int n = 0;
    for (int y = 0; y < map.Height; ++y)
        for (int x = 0; x < map.Width; ++x) {
            DWORD c;
            // Rows are stepped by the pitch, which may be larger than the width times 4 bytes.
            std::memcpy(&c, static_cast<const BYTE*>(r.pBits) + y * r.Pitch + 4 * x, sizeof c);
            // The cast to int comes before the subtraction because DWORD is unsigned: red 100 has
            // to give -28, and so -0.21875, not a huge positive number.
            const double du = (static_cast<int>((c >> 16) & 0xFF) - 128) / 128.0;
            const double dv = (static_cast<int>((c >> 8) & 0xFF) - 128) / 128.0;
            sumU += du;
            sumV += dv;
            largest = std::max({largest, std::fabs(du), std::fabs(dv)});
            ++n;
        }
    map.Texture->UnlockRect(0);
    // Guards the two divisions below against an empty picture.
    ASSERT_GT(n, 0);
    EXPECT_NEAR(sumU / n, 0.0, 0.01) << "no drift to one side";
    EXPECT_NEAR(sumV / n, 0.0, 0.01);
    // In steps of 1/128, the largest offset must be at least 3 (0.023) and at most 19 (0.148).
    EXPECT_GT(largest, 0.02) << "a ripple";
    EXPECT_LT(largest, 0.15) << "a gentle one";
}

} // namespace
