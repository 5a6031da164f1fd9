// What the play-scene tests share: the round's test set-up (demo data, recording device, real
// physics, fake clock) with the camera, the sky box, the sprite engine and the reflection target
// of a real game, the scene's passes bound as the program binds them, and a record of every
// frame cut into the passes it ran: the device calls and draws each pass made, and the order.
#pragma once

#include "RoundFixture.h"
#include "u_PlayScene.h"

#include "u_SkyBox.h"
#include "u_camera.h"
#include "u_surface.h"

#include "d3d8/d3d8test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace scenetest {

// One pass as a frame ran it: where its calls and draws begin and end in the device's records.
struct TPass {
    std::string Name;
    std::size_t FirstCall = 0, EndCall = 0;
    std::size_t FirstDraw = 0, EndDraw = 0;
};

constexpr int kFullLevel = 1;   // every pass on
constexpr int kShineLevel = 2;  // the shine stage, no reflection

// The stone colours of the test levels.
constexpr std::array<int, 3> kBoxColour{200, 80, 60};
constexpr std::array<int, 3> kCubeColour{70, 120, 200};

inline mkdata::LevelSpec FullLevel() {
    mkdata::LevelSpec l = roundtest::BlockLevel();
    l.kinds[0].colour = kBoxColour;
    l.kinds[1].colour = kCubeColour;
    l.stoneCount = 40;
    l.skyBoxName = "NIGHT";
    l.skyBoxSpin = {0, 0.05, 0};
    l.skyPicture = "DUSK";
    l.comicLook = true;
    l.outlineColour = {20, 30, 40};
    l.levelColour = {250, 240, 230};
    l.addOnSet = "DEMO";
    l.addOnLines = {"50;20;30;10;-1;"};
    l.reflection = "1111";
    l.reflectionSize = 128;
    l.reflectionBlend = 0.35;
    l.reflectionEyeZ = -40;
    l.stoneTexture = "MARBLE";
    l.shadowAlpha = 200;
    l.secondLight = {30, 60, -20};
    l.secondLightSpeed = 0.2;
    l.wobbleStones = l.wobbleTargets = true;
    l.wobble = {1, 40, 300, 400, 500, 600, 700, 800};
    l.previewCount = 3;
    l.heightGoal = 8;
    l.lightBase = {0, -40, -52};
    l.lightDirection = {38, -25, 15};
    return l;
}

inline mkdata::LevelSpec ShineLevel() {
    mkdata::LevelSpec l = FullLevel();
    l.reflection = "0000";
    l.shinePulseSpeed = 100;
    return l;
}

class PlaySceneTest : public roundtest::RoundTest {
protected:
    void SetUp() override {
        RoundTest::SetUp();
        device = Engine->Device;
        Engine->Width = 640;
        Engine->Height = 480;
        savedCamera_ = Camera;
        camera_ = std::make_unique<TCamera>(device);
        Camera = camera_.get();
        Camera->Aspect = 640.0f / 480.0f;
        Camera->SetProjection(0.7854f, Camera->Aspect, 5.0f, 400.0f);
        savedSkyBox_ = SkyBox;
        SkyBox = &skyBox_;
        MainGameServices.LoadSkyBox = [](const std::string& base, const std::string& ext, float size,
                                         std::int32_t key, bool one) { SkyBox->Load(base, ext, size, key, one); };
        MainGameServices.SetCameraUp = [](const D3DXVECTOR3& up) { Camera->Up = up; };
        Engine->Sprites = new TQDSpriteEngine;
        Engine->Sprites->Init(device);
        MakeReflectionTarget();
        MakeFontPicture();
        ShadowsOn = StencilAvailable = true;
        ScaleX = ScaleY = 0.8f;  // 640 x 480
        SlowFrameLimit = 1.0f;
        BindScene();
    }

    void TearDown() override {
        PlaySceneServices = TPlaySceneServices{};
        skyBox_.Destroy();
        SkyBox = savedSkyBox_;
        Camera = savedCamera_;
        for (IDirect3DSurface8** s : {&ReflectionSurface, &ReflectionDepthSurface, &SavedRenderTarget, &SavedDepthSurface})
            if (*s) {
                (*s)->Release();
                *s = nullptr;
            }
        if (ReflectionTexture) {
            ReflectionTexture->Release();
            ReflectionTexture = nullptr;
        }
        font_.ReleaseTexture();
        FontTexture = nullptr;
        delete Engine->Sprites;
        Engine->Sprites = nullptr;
        RoundTest::TearDown();
    }

    // ---- levels ----

    // Starts a game on a test level in play, with the round's first stone in hand.
    void StartLevel(int level, const mkdata::LevelSpec& spec) {
        WriteTestLevel(level, spec);
        // The fixed meshes and pictures (markers, grid cell, sparks), as start-up loads them.
        UseSet(roundtest::kTestSet);
        CurrentLevel = static_cast<std::int16_t>(level);
        ASSERT_TRUE(TMainGame::LoadLevel(0));
        ASSERT_TRUE(TMainGame::LoadLevelResources(true, true, true));
        StartAt(roundtest::kTestSet, level);
        ASSERT_TRUE(RunUntil(Holding, 400));
    }

    // Three placed stones floating beside the socket (no gravity on them), a record tower of two,
    // a silhouette, the record ring half way and a slow frame: every pass has something to draw.
    void FillScene() {
        PlaceBody(1, 1, roundtest::Translation(-6.0f, 1.0f, 0.0f));
        PlaceBody(2, 2, roundtest::Translation(-6.0f, 2.0f, 0.0f));
        PlaceBody(3, 1, roundtest::Translation(-6.0f, 3.0f, 0.0f));
        ShowRecordTower(2);
        ShowSilhouette();
        RecordRingShown = true;
        RecordRingRadius = 100.0f;
        SlowFrameLimit = 0.01f;  // the frames of 16 ms count as slow: the icon shows
    }

    static void ShowRecordTower(int stones) {
        RecordTowerShown = true;
        TargetStoneCount = static_cast<std::uint8_t>(stones);
        StoneMatrices[0] = roundtest::Translation(6.0f, 0.0f, 0.0f);
        for (int i = 1; i <= stones; ++i) {
            TargetKinds[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(1 + (i + 1) % 2);
            TargetMatrices[static_cast<std::size_t>(i)] = roundtest::Translation(6.0f, 0.25f + 0.75f * (i - 1), 0.0f);
        }
    }

    // A box of 4 x 3 cells at x 2..5, y 0..2, all of them silhouette cells; cells (2, 0) to
    // (4, 0) and (2, 1), (3, 1) covered.
    static void ShowSilhouette() {
        SilhouetteOn = true;
        TargetBox.MinX = 2;
        TargetBox.MaxX = 5;
        TargetBox.MinY = 0;
        TargetBox.MaxY = 2;
        TargetCells.fill(0);
        CoverageGrid.fill(0);
        for (int x = 2; x <= 5; ++x)
            for (int y = 0; y <= 2; ++y)
                TargetCells[static_cast<std::size_t>(GridIndex(x, y))] = 1;
        for (auto [x, y] : {std::pair{2, 0}, {3, 0}, {4, 0}, {2, 1}, {3, 1}})
            CoverageGrid[static_cast<std::size_t>(GridIndex(x, y))] = 1;
    }

    // ---- recorded frames ----

    std::vector<std::string>& Calls() { return *D3D8RecordedCalls(device); }
    std::vector<D3D8RecordedDraw>& Draws() { return *D3D8RecordedDraws(device); }

    // One frame, its passes recorded from a clean log.
    void RecordFrame() {
        Calls().clear();
        Draws().clear();
        passes.clear();
        Frame();
    }

    // The names of the passes of the last recorded frame, in their order.
    std::vector<std::string> Order() const {
        std::vector<std::string> names;
        for (const TPass& p : passes)
            names.push_back(p.Name);
        return names;
    }
    const TPass* Pass(const std::string& name, int nth = 0) const {
        for (const TPass& p : passes)
            if (p.Name == name && nth-- == 0)
                return &p;
        return nullptr;
    }
    std::vector<std::string> CallsOf(const TPass& p) {
        return std::vector<std::string>(Calls().begin() + static_cast<std::ptrdiff_t>(p.FirstCall),
                                        Calls().begin() + static_cast<std::ptrdiff_t>(p.EndCall));
    }
    std::vector<const D3D8RecordedDraw*> DrawsOf(const TPass& p) {
        std::vector<const D3D8RecordedDraw*> out;
        for (std::size_t i = p.FirstDraw; i < p.EndDraw; ++i)
            out.push_back(&Draws()[i]);
        return out;
    }
    bool Called(const TPass& p, const std::string& line) {
        const std::vector<std::string> calls = CallsOf(p);
        return std::find(calls.begin(), calls.end(), line) != calls.end();
    }
    // The draws of the whole frame that satisfy a condition.
    int CountDraws(const std::function<bool(const D3D8RecordedDraw&)>& match) {
        return static_cast<int>(std::count_if(Draws().begin(), Draws().end(), match));
    }

    IDirect3DDevice8* device = nullptr;
    std::vector<TPass> passes;

    // Pass runs as a pass of its own name in the frame's record.
    template <typename F>
    std::function<void()> Marked(const char* name, F pass) {
        return [this, name, pass] {
            TPass p;
            p.Name = name;
            p.FirstCall = Calls().size();
            p.FirstDraw = Draws().size();
            pass();
            p.EndCall = Calls().size();
            p.EndDraw = Draws().size();
            passes.push_back(p);
        };
    }

private:
    void BindScene() {
        PlaySceneServices.UpdateCameraShake = Marked("UpdateCameraShake", TMainGame::UpdateCameraShake);
        PlaySceneServices.UpdateCamera = Marked("UpdateCamera", TMainGame::UpdateCamera);
        PlaySceneServices.UpdateWobbleMatrices = Marked("UpdateWobbleMatrices", TMainGame::UpdateWobbleMatrices);
        PlaySceneServices.RotateLight = Marked("RotateLight", TMainGame::RotateLight);
        PlaySceneServices.RenderReflection = Marked("RenderReflection", TMainGame::RenderReflection);
        PlaySceneServices.DrawSkyBox = Marked("DrawSkyBox", TMainGame::DrawSkyBox);
        PlaySceneServices.DrawBackground = Marked("DrawBackground", TMainGame::DrawBackground);
        PlaySceneServices.DrawSilhouette = Marked("DrawSilhouette", TMainGame::DrawSilhouette);
        PlaySceneServices.ApplyReflection = Marked("ApplyReflection", TMainGame::ApplyReflection);
        PlaySceneServices.UseStoneTexture = Marked("UseStoneTexture", TMainGame::UseStoneTexture);
        PlaySceneServices.UpdateShinePulse = Marked("UpdateShinePulse", TMainGame::UpdateShinePulse);
        PlaySceneServices.EndShinePulse = Marked("EndShinePulse", TMainGame::EndShinePulse);
        PlaySceneServices.DrawUpcomingStones = Marked("DrawUpcomingStones", TMainGame::DrawUpcomingStones);
        PlaySceneServices.DrawTargetTower = Marked("DrawTargetTower", TMainGame::DrawTargetTower);
        PlaySceneServices.ResetTextureStages = Marked("ResetTextureStages", TMainGame::ResetTextureStages);
        PlaySceneServices.DrawOutlines = Marked("DrawOutlines", TMainGame::DrawOutlines);
        PlaySceneServices.DrawShadows = Marked("DrawShadows", TMainGame::DrawShadows);
        PlaySceneServices.DrawGoalMarkers = Marked("DrawGoalMarkers", TMainGame::DrawGoalMarkers);
        PlaySceneServices.DrawRecordRing = Marked("DrawRecordRing", TMainGame::DrawRecordRing);
        PlaySceneServices.DrawSlowFrameIcon = Marked("DrawSlowFrameIcon", TMainGame::DrawSlowFrameIcon);
        PlaySceneServices.DrawScreenFade = [this](std::uint8_t alpha) {
            Marked("DrawScreenFade", [alpha] { TMainGame::DrawScreenFade(alpha); })();
        };
        PlaySceneServices.BeginSprites = Marked("BeginSprites", TMainGame::BeginSpriteBatch);
        PlaySceneServices.EndSprites = Marked("EndSprites", TMainGame::EndSpriteBatch);
        PlaySceneServices.SetShineStage = [this](bool on) { Marked("SetShineStage", [on] { TMainGame::SetShineStage(on); })(); };
        PlaySceneServices.SetRoundLight = Marked("SetRoundLight", TMainGame::SetRoundLight);
        PlaySceneServices.DrawStone = [this](std::uint8_t slot, std::uint8_t kind, const D3DMATRIX& m, std::uint8_t a,
                                             bool blend) {
            Marked("DrawStone", [=] { TMainGame::DrawStone(slot, kind, m, a, blend); })();
        };
        // The round's own stub of the camera stays out: the real camera runs.
    }

    void MakeReflectionTarget() {
        ASSERT_EQ(device->CreateTexture(512, 512, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                        &ReflectionTexture),
                  D3D_OK);
        ASSERT_EQ(ReflectionTexture->GetSurfaceLevel(0, &ReflectionSurface), D3D_OK);
        ASSERT_EQ(device->CreateDepthStencilSurface(512, 512, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &ReflectionDepthSurface),
                  D3D_OK);
        ReflectionTargetReady = true;
    }

    void MakeFontPicture() {
        ASSERT_EQ(device->CreateTexture(512, 512, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &font_.Texture), D3D_OK);
        font_.Width = font_.Height = 512;
        FontTexture = &font_;
    }

    std::unique_ptr<TCamera> camera_;
    TSkyBox skyBox_;
    TQDTexture font_;
    TCamera* savedCamera_ = nullptr;
    TSkyBox* savedSkyBox_ = nullptr;
};

} // namespace scenetest
