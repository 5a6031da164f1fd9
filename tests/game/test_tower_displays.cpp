// The displays around the tower through the recording device: the column of stones to come, the
// record tower and the tangram target, the silhouette cells, the record ring, the wobble, the
// animated add-on objects, the turning shadow light and the menu's background picture.
#include "PlaySceneFixture.h"

#include "u_Effects.h"
#include "u_helperfunctions.h"
#include "u_qdmodel.h"
#include "u_texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

namespace {

using namespace scenetest;
using playscene::SceneLightAlong;

// MeshDraws picks out the mesh draws by this vertex format, so draws in another format are not
// counted by the tests.
constexpr DWORD kMeshFVF = 0x152;

// Takes colours as 0 to 255 and compares them as fractions. The tolerance of 1e-4 is far below one
// colour step (1 / 255, about 0.0039), so being off by a single step fails.
void ExpectColour(const D3DCOLORVALUE& got, int r, int g, int b, int a, const char* what) {
    EXPECT_NEAR(got.r, r / 255.0f, 1e-4f) << what;
    EXPECT_NEAR(got.g, g / 255.0f, 1e-4f) << what;
    EXPECT_NEAR(got.b, b / 255.0f, 1e-4f) << what;
    EXPECT_NEAR(got.a, a / 255.0f, 1e-4f) << what;
}

D3DXMATRIX Times(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DXMATRIX out;
    MultiplyMatrix(D3DXMATRIX(a), D3DXMATRIX(b), out);
    return out;
}

// Whether a draw's vertices are those of the model's first object.
bool DrawsModel(const D3D8RecordedDraw& d, const TQDModel* m) {
    // A missing or empty model counts as not drawn, so a test cannot pass by comparing nothing
    // with nothing.
    if (!m || m->Objects.empty())
        return false;
    const std::vector<TMeshVertex>& v = m->Objects[0].Vertices;
    // The size is compared first, which keeps memcmp within both buffers. The match is by content,
    // so two models with identical vertices could not be told apart here.
    return d.Vertices.size() == v.size() * sizeof(TMeshVertex) &&
           std::memcmp(d.Vertices.data(), v.data(), d.Vertices.size()) == 0;
}

class TowerDisplays : public PlaySceneTest {
protected:
    // One whole frame is played before a test starts, so the passes run on a level that has
    // already been through the normal frame work. Tests then change the globals they need and run
    // a single pass.
    void SetUp() override {
        PlaySceneTest::SetUp();
        StartLevel(kFullLevel, FullLevel());
        Frame();
    }

    // Empties the recording first, so what is found afterwards comes from this pass alone.
    // Pointers returned by an earlier MeshDraws point into the old recording and must not be used
    // after this call.
    void Run(const std::function<void()>& pass) {
        Calls().clear();
        Draws().clear();
        pass();
    }

    // A pass of the 2D layer, inside the frame's sprite batch as the play frame calls it.
    void RunInBatch(const std::function<void()>& pass) {
        Run([&pass] {
            TMainGame::BeginSpriteBatch();
            pass();
            TMainGame::EndSpriteBatch();
        });
    }

    // Returns pointers into the recorded draws, in drawing order. They hold until the recording is
    // next cleared or added to.
    std::vector<const D3D8RecordedDraw*> MeshDraws() {
        std::vector<const D3D8RecordedDraw*> out;
        for (const D3D8RecordedDraw& d : Draws())
            if (d.FVF == kMeshFVF)
                out.push_back(&d);
        return out;
    }
};

TEST_F(TowerDisplays, TheColumnShowsTheStonesAfterTheStoneInHandAtFixedPlacesInCameraSpace) {
    struct Case {
        const char* name;
        int placed;
        std::uint8_t preview;
        int left;  // stones of the sequence from the one in hand on
        std::vector<float> ys;
    };
    // The stone in hand is slot placed + 1, so the column starts at placed + 2 and two stones left
    // give one draw. The heights are 23 - 4.3 * (j + 2) for j from 0: 14.4, 10.1 and 5.8. With 253
    // placed, slot 254 is in hand and 255 is the last to show, although five are asked for.
    const Case cases[] = {
        {"three of five", 0, 3, 5, {14.4f, 10.1f, 5.8f}},
        {"only two left: one drawn", 0, 3, 2, {14.4f}},
        {"none after the stone in hand", 6, 3, 1, {}},
        {"no column", 0, 0, 5, {}},
        {"the end of the slots", 253, 5, 2, {14.4f}},  // slot 255 is the last one read
    };
    // With the comic look on, an outline would be drawn as well and the count of draws would
    // double.
    ComicLook = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacedCount = c.placed;
        PreviewCount = c.preview;
        // Kind 0 marks a slot without a stone, so clearing the slots ends the sequence after
        // c.left stones. The kinds then alternate 2, 1, 2 and so on from the stone in hand, which
        // makes a column shifted by one slot show the wrong colour and model.
        StoneKinds.fill(0);
        for (int i = 1; i <= c.left && c.placed + i <= kMaxSequence; ++i)
            StoneKinds[static_cast<std::size_t>(c.placed + i)] = static_cast<std::uint8_t>(1 + i % 2);
        Run(TMainGame::DrawUpcomingStones);
        const std::vector<const D3D8RecordedDraw*> draws = MeshDraws();
        ASSERT_EQ(draws.size(), c.ys.size());
        for (std::size_t j = 0; j < draws.size(); ++j) {
            // In camera space: world times view.
            const D3DXMATRIX cam = Times(draws[j]->World, draws[j]->View);
            EXPECT_NEAR(cam._41, -20.0f, 1e-3f);
            EXPECT_NEAR(cam._42, c.ys[j], 1e-3f);
            EXPECT_NEAR(cam._43, 45.0f, 1e-3f);
            const int kind = StoneKinds[static_cast<std::size_t>(c.placed + 2 + static_cast<int>(j))];
            const std::array<int, 3>& colour = kind == 1 ? kBoxColour : kCubeColour;
            ExpectColour(draws[j]->Material.Diffuse, colour[0], colour[1], colour[2], 255, "kind colour");
            EXPECT_TRUE(DrawsModel(*draws[j], StoneModels[static_cast<std::size_t>(kind)]));
        }
    }
}

TEST_F(TowerDisplays, TheColumnIsTurnedByTheKindsPreviewAngleAndDrawnOverItsOutlineWithoutFog) {
    PlacedCount = 0;
    PreviewCount = 1;
    StoneKinds.fill(0);
    // Slot 1 is the stone in hand and slot 2 the one shown. Both are of kind 2, the kind whose
    // preview angle is set.
    StoneKinds[1] = StoneKinds[2] = 2;
    PreviewAngles[2] = 30;
    ComicLook = true;
    FogOn = true;
    Engine->AppTime = 0.0f;  // no sway
    Run(TMainGame::DrawUpcomingStones);
    const std::vector<const D3D8RecordedDraw*> draws = MeshDraws();
    // One stone gives two draws. The outline has to come first so that the stone is painted over
    // it.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_TRUE(DrawsModel(*draws[0], StoneOutlineModels[2])) << "the outline first";
    ExpectColour(draws[0]->Material.Diffuse, 20, 30, 40, 255, "outline colour");
    EXPECT_TRUE(DrawsModel(*draws[1], StoneModels[2]));
    for (const D3D8RecordedDraw* d : draws)
        EXPECT_EQ(d->RenderStates[D3DRS_FOGENABLE], 0u);
    DWORD fog = 0;
    device->GetRenderState(D3DRS_FOGENABLE, &fog);
    EXPECT_EQ(fog, 1u) << "fog back on afterwards";
    D3DXMATRIX want;
    // The expected turn is 30 degrees in radians, about 0.5236. The height 23 - 4.3 * 2 = 14.4 is
    // that of the first place in the column. Just the 3 x 3 turning part is compared, since the
    // test above covers the positions.
    BuildWorldMatrix(want, -20.0f, 23.0f - 4.3f * 2, 45.0f, 30.0f * 0.017453292519943295f, 0.0f, 1.5707f);
    const D3DXMATRIX cam = Times(draws[1]->World, draws[1]->View);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(cam.m[r][k], want.m[r][k], 1e-4f) << r << k;
}

TEST_F(TowerDisplays, ARecordTowerStandsInKindColoursWithItsWobble) {
    TangramLevel = false;
    ShowRecordTower(3);
    // Leaves a gap in the middle of the target, so the two draws must be slots 1 and 3. Stopping
    // at the first empty slot would give one draw.
    TargetKinds[2] = 0;  // no stone
    Frame();             // the wobble of the target slots
    Run(TMainGame::DrawTargetTower);
    const std::vector<const D3D8RecordedDraw*> draws = MeshDraws();
    ASSERT_EQ(draws.size(), 2u);
    for (int n = 0; n < 2; ++n) {
        const int slot = n == 0 ? 1 : 3;
        const int kind = TargetKinds[static_cast<std::size_t>(slot)];
        EXPECT_TRUE(DrawsModel(*draws[static_cast<std::size_t>(n)], StoneModels[static_cast<std::size_t>(kind)]));
        // The wobble acts first, about the stone's own origin, and the target matrix then puts the
        // stone in its place. In the other order the tower would swing about the world's origin.
        const D3DXMATRIX want = Times(WobbleMatrices[static_cast<std::size_t>(slot)], TargetMatrices[static_cast<std::size_t>(slot)]);
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(draws[static_cast<std::size_t>(n)]->World.m[r][k], want.m[r][k], 1e-5f);
        const std::array<int, 3>& colour = kind == 1 ? kBoxColour : kCubeColour;
        ExpectColour(draws[static_cast<std::size_t>(n)]->Material.Diffuse, colour[0], colour[1], colour[2], 255, "kind");
    }
    RecordTowerShown = false;
    Run(TMainGame::DrawTargetTower);
    EXPECT_TRUE(MeshDraws().empty());
}

TEST_F(TowerDisplays, AnUnsolvedTangramTargetShowsItsHullsTintedTexturedAndFlatLit) {
    struct Case {
        const char* name;
        bool hulls, tinted, textured, light;
        bool lightAfterIsScene;
    };
    // The last column tells whether the scene light is set again when the pass ends. That is false
    // for the third case alone: lit flat without a tint, the flat light stays on the device.
    const Case cases[] = {
        {"plain", false, false, false, false, true},
        {"hulls", true, false, false, false, true},
        {"tinted and lit flat", false, true, false, true, true},
        {"lit flat in kind colours: the light stays", false, false, false, true, false},
        {"textured", true, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TangramLevel = true;
        // No points in the level's record slot means the tangram is unsolved, which is when the
        // hull, tint, texture and light options apply.
        RecordPoints[static_cast<std::size_t>(RecordSlot(CurrentLevel))] = 0;
        ShowRecordTower(3);
        TargetKinds[2] = 9;   // a kind the level does not have
        TargetKinds[3] = -3;
        TargetStonesShown = c.hulls;
        TargetTinted = c.tinted;
        TargetTextured = c.textured;
        TargetLight = c.light;
        GridCellColor = TRGBBytes{11, 22, 33};
        // The case before may have left the flat light on the device, so the scene light is set
        // again to give every case the same start.
        SceneLightAlong(SceneLight.Direction);
        Run(TMainGame::DrawTargetTower);
        const std::vector<const D3D8RecordedDraw*> draws = MeshDraws();
        ASSERT_EQ(draws.size(), 1u) << "kinds out of range are left out";
        const D3D8RecordedDraw& d = *draws[0];
        const int kind = TargetKinds[1];
        // The hull switch swaps the model, and the kind still picks which one. The tint replaces
        // the kind's colour independently of that.
        EXPECT_TRUE(DrawsModel(d, (c.hulls ? StoneHullModels : StoneModels)[static_cast<std::size_t>(kind)]));
        EXPECT_EQ(D3DXMATRIX(d.World), D3DXMATRIX(TargetMatrices[1])) << "no wobble on a target";
        const std::array<int, 3>& colour = kind == 1 ? kBoxColour : kCubeColour;
        if (c.tinted)
            ExpectColour(d.Material.Diffuse, 11, 22, 33, 255, "tint");
        else
            ExpectColour(d.Material.Diffuse, colour[0], colour[1], colour[2], 255, "kind colour");
        if (c.textured) {
            EXPECT_EQ(d.Textures[0], TargetTexture.Texture);
        }
        if (c.light) {
            EXPECT_EQ(d.Light0.Direction.y, 20.0f);
            EXPECT_EQ(d.Light0.Direction.z, 100.0f);
            ExpectColour(d.Light0.Diffuse, 0, 0, 0, 0, "no diffuse");
            EXPECT_EQ(d.Light0.Ambient.r, 1.0f);
        }
        // Light0 in a draw is the light at the time of that draw. This asks the device what is
        // left after the pass.
        D3DLIGHT8 after{};
        device->GetLight(0, &after);
        EXPECT_EQ(after.Direction.z == SceneLight.Direction.z && after.Direction.x == SceneLight.Direction.x,
                  c.lightAfterIsScene || !c.light);
        SceneLightAlong(SceneLight.Direction);
    }
    // Solved: the player's tower in kind colours.
    RecordPoints[static_cast<std::size_t>(RecordSlot(CurrentLevel))] = 50;
    // The hull option stays on, yet a solved level must draw the plain stone models. Slots 2 and 3
    // still hold kinds out of range, so one draw is expected again.
    TargetStonesShown = true;
    Run(TMainGame::DrawTargetTower);
    ASSERT_EQ(MeshDraws().size(), 1u);
    EXPECT_TRUE(DrawsModel(*MeshDraws()[0], StoneModels[static_cast<std::size_t>(TargetKinds[1])]));
}

TEST_F(TowerDisplays, TheSilhouetteShowsEveryTargetCellNoStoneCovers) {
    ShowSilhouette();
    GridCellColor = TRGBBytes{90, 100, 110};
    GridCellAlpha = 150;
    GridZ = 1.01f;
    SilhouetteLight = true;
    Run(TMainGame::DrawSilhouette);
    const std::vector<const D3D8RecordedDraw*> draws = MeshDraws();
    ASSERT_EQ(draws.size(), 7u) << "12 cells, 5 covered";
    // The cell is taken from the translation row of the world matrix. Seven draws that give seven
    // different cells also show that no cell is drawn twice.
    std::set<std::pair<int, int>> cells;
    for (const D3D8RecordedDraw* d : draws) {
        EXPECT_TRUE(DrawsModel(*d, GridCellModel));
        cells.insert({static_cast<int>(d->World.m[3][0]), static_cast<int>(d->World.m[3][1])});
        EXPECT_EQ(d->World.m[3][2], 1.01f);
        EXPECT_EQ(d->RenderStates[D3DRS_ALPHABLENDENABLE], 1u);
        EXPECT_EQ(d->Textures[0], TargetTexture.Texture);
        ExpectColour(d->Material.Diffuse, 90, 100, 110, 150, "cell colour");
        EXPECT_EQ(d->Light0.Direction.z, 100.0f) << "the flat light";
    }
    const std::set<std::pair<int, int>> open{{5, 0}, {4, 1}, {5, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 2}};
    EXPECT_EQ(cells, open);
    // The pass changes the light and the material for its cells. Both must be back afterwards, or
    // whatever is drawn next would take on the flat light and the cell colour.
    D3DLIGHT8 after{};
    device->GetLight(0, &after);
    EXPECT_EQ(after.Direction.x, SceneLight.Direction.x);
    D3DMATERIAL8 material{};
    device->GetMaterial(&material);
    ExpectColour(material.Diffuse, 250, 240, 230, 255, "level colour again");
}

TEST_F(TowerDisplays, TheRecordRingGrowsFadesAndEndsAtRadius280) {
    RecordRingShown = true;
    RecordRingRadius = 0.0f;
    frameTime = 1.0f / 60.0f;
    // 60 frames a second: 3.17 a frame, nothing drawn until the radius reaches 10.
    int framesShown = 0, framesDrawn = 0;
    // The limit of 200 frames ends the loop if the ring never finishes. At 190 / 60 = 3.17 a frame
    // the radius passes 280 in frame 89 (88 frames give 278.7, 89 give 281.8).
    for (int i = 0; i < 200 && RecordRingShown; ++i) {
        const float before = RecordRingRadius;
        RunInBatch(TMainGame::DrawRecordRing);
        ++framesShown;
        // The pass moves the radius on before it draws, and sets it back to 0 in the frame that
        // ends the ring.
        EXPECT_NEAR(RecordRingRadius, RecordRingShown ? before + 190.0f / 60.0f : 0.0f, 1e-3f);
        if (!Draws().empty())
            ++framesDrawn;
        if (i < 3) {
            EXPECT_TRUE(Draws().empty()) << "radius " << RecordRingRadius;
        }
    }
    EXPECT_FALSE(RecordRingShown);
    EXPECT_EQ(RecordRingRadius, 0.0f);
    EXPECT_NEAR(framesShown / 60.0f, 280.0f / 190.0f, 2.0f / 60.0f) << "about 1.4 s";
    // Frames 1 to 3 reach 3.17, 6.33 and 9.5 and draw nothing, frame 4 reaches 12.67 and draws. Of
    // 89 frames that leaves 85 with sparks.
    EXPECT_EQ(framesDrawn, framesShown - 4) << "three frames below 10, the last one ends it";
}

TEST_F(TowerDisplays, AtRadius140TheSparksAreHalfTransparentAndLargestAddedToThePicture) {
    for (float scale : {0.8f, 1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        ScaleX = ScaleY = scale;
        RecordRingShown = true;
        frameTime = 0.01f;
        // The pass first adds 190 * 0.01 = 1.9, so it draws at a radius of 140, half of the final
        // 280.
        RecordRingRadius = 140.0f - 1.9f;
        RunInBatch(TMainGame::DrawRecordRing);
        ASSERT_NEAR(RecordRingRadius, 140.0f, 1e-4f);
        std::vector<std::array<float, 2>> corners;
        std::vector<DWORD> colours;
        for (const D3D8RecordedDraw& d : Draws()) {
            ASSERT_EQ(d.FVF & D3DFVF_XYZRHW, DWORD(D3DFVF_XYZRHW));
            EXPECT_EQ(d.RenderStates[D3DRS_DESTBLEND], DWORD(D3DBLEND_ONE));
            EXPECT_EQ(d.RenderStates[D3DRS_ALPHABLENDENABLE], 1u);
            EXPECT_EQ(d.Textures[0], ParticleTexture->Texture);
            // A vertex takes 28 bytes: the screen position comes first, with x and y in its first
            // 8 bytes, and the colour sits at byte 16.
            for (std::size_t v = 0; v + 28 <= d.Vertices.size(); v += 28) {
                std::array<float, 2> xy;
                DWORD c;
                std::memcpy(xy.data(), d.Vertices.data() + v, 8);
                std::memcpy(&c, d.Vertices.data() + v + 16, 4);
                corners.push_back(xy);
                colours.push_back(c);
            }
        }
        // 30 sparks, each a quad of 4 corners (a strip) or 6 (two triangles of a batch).
        ASSERT_TRUE(corners.size() == 4u * 30 || corners.size() == 6u * 30) << corners.size() << " corners";
        const std::size_t k = corners.size() / 30;
        // The size is rounded to whole pixels: 128 * 0.8 = 102.4 gives 102, and the scales 1 and 2
        // give 128 and 256.
        const float size = std::nearbyint(128.0f * scale);
        double cx = 0, cy = 0;
        for (std::size_t s = 0; s < 30; ++s) {
            // The smallest and largest corner of a spark give its size whether it was recorded
            // with 4 or 6 corners, and in whatever order they come.
            float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
            for (std::size_t v = k * s; v < k * (s + 1); ++v) {
                x0 = std::min(x0, corners[v][0]);
                y0 = std::min(y0, corners[v][1]);
                x1 = std::max(x1, corners[v][0]);
                y1 = std::max(y1, corners[v][1]);
                EXPECT_EQ(colours[v], colours[k * s]) << "one colour per spark";
            }
            EXPECT_NEAR(x1 - x0, size, 1e-3f);
            EXPECT_NEAR(y1 - y0, size, 1e-3f);
            cx += x0 + 0.5 + (x1 - x0) / 2;
            cy += y0 + 0.5 + (y1 - y0) / 2;
            // The colours are alpha, red, green, blue and repeat every three sparks as red, green
            // and a lighter blue. The alpha 0x80 is 128 of 255, the half transparency at this
            // radius.
            const DWORD want[3] = {0x80FF0000u, 0x8000FF00u, 0x803232FFu};
            EXPECT_EQ(colours[k * s], want[s % 3]) << "spark " << s;
        }
        // The ring stays centred on the screen at any resolution.
        EXPECT_NEAR(cx / 30, 400.0 * scale, 1.0);
        EXPECT_NEAR(cy / 30, 300.0 * scale, 1.0);
        // The sparks are added to the picture, but the sprites after them need ordinary alpha
        // blending, so the pass has to set it back.
        DWORD src = 0, dest = 0;
        device->GetRenderState(D3DRS_SRCBLEND, &src);
        device->GetRenderState(D3DRS_DESTBLEND, &dest);
        EXPECT_EQ(src, DWORD(D3DBLEND_SRCALPHA));
        EXPECT_EQ(dest, DWORD(D3DBLEND_INVSRCALPHA));
    }
}

TEST_F(TowerDisplays, WobbleScalesStayNearOneAndZeroDivisorsDropTheirTerm) {
    // The cases below name the values by index. W1 is the base scale and W2 divides the swing: 1
    // plus or minus 1 / 10 gives the limits 0.9 and 1.1 checked here. W3 and W4 are the time
    // divisors of the x and y scale.
    WobbleValues = {0, 1, 10, 300, 400, 500, 600, 700, 800};
    PlacedCount = 3;
    TargetStoneCount = 0;
    for (std::uint32_t t = 0; t < 200000; t += 997) {
        NowTicks = t;
        TMainGame::UpdateWobbleMatrices();
        // With three stones placed, slot 4 is the stone in hand, which wobbles too.
        for (int i = 1; i <= 4; ++i) {
            D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), tx, ty;
            // Turning keeps a vector's length, so the length of a transformed axis is the scale
            // along that axis alone.
            D3DXVec3TransformNormal(&tx, &x, &WobbleMatrices[static_cast<std::size_t>(i)]);
            D3DXVec3TransformNormal(&ty, &y, &WobbleMatrices[static_cast<std::size_t>(i)]);
            ASSERT_GE(D3DXVec3Length(&tx), 0.9f - 1e-5f);
            ASSERT_LE(D3DXVec3Length(&tx), 1.1f + 1e-5f);
            ASSERT_GE(D3DXVec3Length(&ty), 0.9f - 1e-5f);
            ASSERT_LE(D3DXVec3Length(&ty), 1.1f + 1e-5f);
        }
    }
    // The matrix of slot i is Ry * Rz * S at t = NowTicks + 50 i, the scaling acting first.
    NowTicks = 123456;
    TMainGame::UpdateWobbleMatrices();
    for (int i : {1, 4}) {
        const double t = 123456.0 + 50.0 * i;
        D3DXMATRIX s, z, y, sz, want;
        D3DXMatrixScaling(&s, static_cast<float>(std::sin(t / 300) / 10 + 1), static_cast<float>(std::cos(t / 400) / 10 + 1), 1);
        // The sine of the slot number shifts the divisor a little, so stones do not swing in step:
        // slot 1 uses 500 - 2 * 0.841 = 498.3. The turn about y does the same with a cosine.
        D3DXMatrixRotationZ(&z, static_cast<float>(std::sin(t / (500 - 2 * std::sin(i))) / 600));
        D3DXMatrixRotationY(&y, static_cast<float>(std::cos(t / (700 - 3 * std::cos(i))) / 800));
        D3DXMatrixMultiply(&sz, &s, &z);
        D3DXMatrixMultiply(&want, &sz, &y);
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(WobbleMatrices[static_cast<std::size_t>(i)].m[r][k], want.m[r][k], 1e-5f) << i;
    }

    struct Case {
        const char* name;
        std::array<float, 9> w;
        bool scaleFixed, noZ, noY;
    };
    // A divisor of 0 must drop its term, not put an infinity or NaN into the matrix. Without a
    // scaling term the scale is W1 alone, which is 0 when all values are zero. W6 and W8 divide
    // the turns about z and y.
    const Case cases[] = {
        {"W2 = 0", {0, 1, 0, 300, 400, 500, 600, 700, 800}, true, false, false},
        {"W3 = W4 = 0", {0, 1, 10, 0, 0, 500, 600, 700, 800}, true, false, false},
        {"W6 = 0", {0, 1, 10, 300, 400, 500, 0, 700, 800}, false, true, false},
        {"W8 = 0", {0, 1, 10, 300, 400, 500, 600, 700, 0}, false, false, true},
        {"all zero", {0, 0, 0, 0, 0, 0, 0, 0, 0}, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WobbleValues = c.w;
        NowTicks = 77777;
        TMainGame::UpdateWobbleMatrices();
        for (int i = 1; i <= 4; ++i) {
            const D3DXMATRIX& m = WobbleMatrices[static_cast<std::size_t>(i)];
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k)
                    ASSERT_TRUE(std::isfinite(m.m[r][k]));
            if (c.scaleFixed) {
                D3DXVECTOR3 x(1, 0, 0), tx;
                D3DXVec3TransformNormal(&tx, &x, &m);
                EXPECT_NEAR(D3DXVec3Length(&tx), std::fabs(c.w[1]), 1e-6f) << "no scaling term";
            }
            if (c.scaleFixed && c.noZ && c.noY) {
                EXPECT_EQ(m._11, c.w[1]);
                EXPECT_EQ(m._22, c.w[1]);
                EXPECT_EQ(m._12, 0.0f);
            }
            // The elements show which turn is missing: _12 comes from the turn about z and _13
            // from the one about y, so an exact 0 means that turn was left out.
            if (c.noZ) {
                EXPECT_EQ(m._12, 0.0f) << "no turn about z";
            }
            if (c.noY) {
                EXPECT_EQ(m._13, 0.0f) << "no turn about y";
            }
        }
    }
    // The last slot is 255, however many stones the tower or the target has.
    WobbleValues = {0, 1, 10, 300, 400, 500, 600, 700, 800};
    // The slots needed are the placed stones plus the one in hand, or the target's stones if they
    // are more. 254 + 1 and 255 both reach the last slot, and going further would write past the
    // array.
    for (auto [placed, target] : {std::pair{254, 0}, {0, 255}, {254, 255}}) {
        PlacedCount = placed;
        TargetStoneCount = static_cast<std::uint8_t>(target);
        WobbleMatrices[255] = D3DXMATRIX();
        TMainGame::UpdateWobbleMatrices();
        EXPECT_NE(WobbleMatrices[255]._44, 0.0f) << placed << " " << target;
    }
}

TEST_F(TowerDisplays, AddOnObjectsLoopRunWithPausesOrStandStill) {
    struct Case {
        const char* name;
        std::uint8_t mode;
        float position, speed;
        std::int32_t speedBase, speedRange, pauseBase, pauseRange;
        std::uint32_t nextStart;  // relative to now; 0: already passed
        float wantPosition;
        bool redrawn;             // a new speed (and for mode 1 a new start) was drawn
    };
    // Half a second passes, so the position moves by speed * 0.5: 95 + 15 = 110 wraps to 10, 0 +
    // 150 to 50, and 5 - 15 = -10 to 90. A run does not wrap: 90 + 15 passes 100 and goes back to
    // 0, and the backward one goes back to 100. A loop draws a new speed when it wraps with a
    // speed range other than 0.
    const Case cases[] = {
        {"loop wraps", 0, 95, 30, 100, 0, 0, 0, 0, 10, false},
        {"loop wraps and draws a new speed", 0, 95, 30, 100, 50, 0, 0, 0, 10, true},
        {"loop within the frames", 0, 20, 30, 100, 50, 0, 0, 0, 35, false},
        {"loop at exactly 100 does not wrap", 0, 85, 30, 100, 50, 0, 0, 0, 100, false},
        {"loop far past 100", 0, 0, 300, 100, 0, 0, 0, 0, 50, false},
        {"loop backwards wraps below 0", 0, 5, -30, -3000, 0, 0, 0, 0, 90, false},
        {"run ends at 100 and pauses", 1, 90, 30, 100, 0, 30, 0, 0, 0, true},
        {"run within the frames", 1, 50, 30, 100, 0, 30, 0, 0, 65, false},
        {"backward run ends at 0 and starts at the end", 1, 5, -30, -3000, 0, 30, 0, 0, 100, true},
        {"not animated", 255, 40, 30, 100, 0, 0, 0, 0, 40, false},
        {"pausing", 1, 40, 30, 100, 0, 30, 0, 1, 40, false},
    };
    frameTime = 0.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NowTicks = 500000;
        TAddOnObject& o = AddOnObjects[1];
        o.Mode = c.mode;
        o.Position = c.position;
        o.Speed = c.speed;
        o.SpeedBase = c.speedBase;
        o.SpeedRange = c.speedRange;
        o.PauseBase = c.pauseBase;
        o.PauseRange = c.pauseRange;
        // One tick in the past lets the object move. One tick in the future keeps it pausing, so
        // its position must stay as it was.
        o.NextStart = c.nextStart ? NowTicks + c.nextStart : NowTicks - 1;
        const std::uint32_t start = o.NextStart;
        TMainGame::DrawBackground();
        EXPECT_NEAR(o.Position, c.wantPosition, 1e-3f);
        if (c.redrawn) {
            // The base and range are hundredths: 100 and 50 give a speed from 1.00 to below 1.50.
            // With a range of 0 the result must be the base itself, which the max(1, ...) allows
            // for.
            EXPECT_GE(o.Speed, c.speedBase / 100.0f);
            EXPECT_LT(o.Speed, (c.speedBase + std::max(1, c.speedRange)) / 100.0f);
            if (c.mode == 1) {
                EXPECT_EQ(o.NextStart, NowTicks + 3000u) << "a pause of 30 tenths";
            }
        } else {
            EXPECT_EQ(o.Speed, c.speed);
            EXPECT_EQ(o.NextStart, start);
        }
        // The model shows the frame it was set to.
        if (c.mode != 255 && c.nextStart == 0) {
            // The model keeps its frame as a fraction of its animation range, wrapped into 0 to 1.
            // An object at the end of that range therefore shows the same fraction as one at its
            // start.
            const TQDModel& m = *o.Model;
            const float range = m.AnimEnd - m.AnimStart;
            float want = (c.wantPosition - m.AnimStart) / range;
            want -= std::floor(want);
            EXPECT_NEAR(m.AnimPos, want, 1e-4f);
        }
    }
}

TEST_F(TowerDisplays, ANegativePauseStartsTheNextRunAtOnce) {
    TAddOnObject& o = AddOnObjects[1];
    o.Mode = 1;
    NowTicks = 1000;
    struct Case {
        std::int32_t base, range;
    };
    // A negative pause counts as none, so the next start is the present time and not one before
    // it. Base -5 with range 3 stays below 0 whatever is drawn, and the last case is so low that
    // turning tenths into ticks in 32 bits would overflow.
    for (const Case& c : {Case{-50, 0}, Case{-5, 3}, Case{-2147483647, 10}}) {
        o.PauseBase = c.base;
        o.PauseRange = c.range;
        TMainGame::RandomizeAddOnTiming(1, false);
        EXPECT_EQ(o.NextStart, 1000u) << c.base;
    }
    // The counterpart with a real pause: 4 tenths are 400 ticks, so 1000 becomes 1400.
    o.PauseBase = 4;
    o.PauseRange = 0;
    TMainGame::RandomizeAddOnTiming(1, false);
    EXPECT_EQ(o.NextStart, 1400u);
}

TEST_F(TowerDisplays, TheShadowLightTurnsAboutTheVerticalAxis) {
    struct Case {
        D3DXVECTOR3 from;
        float speed, dt;
    };
    // The first two cases are quarter turns in opposite directions: (10, 5, 0) goes to (0, 5, -10)
    // for the positive speed and to (0, 5, 10) for the negative one. The others use small angles,
    // such as 0.3 * 0.5 = 0.15.
    const Case cases[] = {
        {{10, 5, 0}, 1.5707963f, 1.0f},
        {{10, 5, 0}, -1.5707963f, 1.0f},
        {{3, 7, 4}, 0.3f, 0.5f},
        {{-30, 60, 20}, 0.2f, 0.016f},
    };
    for (const Case& c : cases) {
        SecondLight = c.from;
        SecondLightSpeed = c.speed;
        frameTime = c.dt;
        TMainGame::RotateLight();
        const double a = c.speed * c.dt;
        EXPECT_NEAR(SecondLight.x, c.from.x * std::cos(a) + c.from.z * std::sin(a), 1e-4);
        // The height is compared exactly, because a turn about the vertical axis must leave it
        // untouched.
        EXPECT_EQ(SecondLight.y, c.from.y);
        EXPECT_NEAR(SecondLight.z, -c.from.x * std::sin(a) + c.from.z * std::cos(a), 1e-4);
    }
}

TEST_F(TowerDisplays, TheMenusBackgroundPictureStartsWithThePageTransitionsEffect) {
    TEffects effects;
    TEffects* saved = Effects;
    // The pass reaches the effects through this global pointer. A local object stands in for the
    // test so its sound setting can be read, and the old pointer has to be put back before the
    // object goes out of scope.
    Effects = &effects;
    // A name other than the menu picture's makes the first call start the change. After it the
    // names match, so the second call must leave EffectType at the 0 set by hand.
    BackgroundFileName = "DEFAULT.K7G";
    PageTransition.BackgroundEffect = 3;
    PageTransition.BackgroundDuration = 700;
    TMainGame::ShowBackgroundPicture();
    EXPECT_EQ(BackgroundFileName, "BACKPIC.K7G");
    EXPECT_EQ(EffectType, 3);
    EXPECT_EQ(EffectDuration, 700u);
    EXPECT_EQ(effects.TransitionSound, 0);
    // Shown already: nothing starts again.
    EffectType = 0;
    TMainGame::ShowBackgroundPicture();
    EXPECT_EQ(EffectType, 0);
    Effects = saved;
}

} // namespace
