// What the round's tests share: a copy of the demo data in a folder of the test's own (records
// are written there), levels of the test's own beside the demo set, the engine on a recording
// device for the models, the real physics, a fake clock driving the frame dispatcher, the input
// engine fed with synthetic events, a recording of every sound the round plays, and a player
// that moves, lowers and drops the stone in hand the way a person at the mouse would.
#pragma once

#include "GameDevice.h"
#include "GameTestSupport.h"
#include "input/InputEvents.h"
#include "u_MainGame_hull.h"
#include "u_MainGame_records.h"
#include "u_MainGame_round.h"

#include "u_hvxEvents.h"
#include "u_input.h"
#include "u_smEvent.h"
#include "u_zrBody.h"
#include "u_zrMaterial.h"
#include "u_zrWorld.h"

#include "cairnfall_config.h"
#include "vcl/Numbers.h"
#include "vcl/Random.h"
#include "win32/sdl_window.h"

#include <SDL_events.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace roundtest {

// The build's cipher key: the copied demo data is enciphered with it.
constexpr std::int32_t kDataKey = CAIRNFALL_CIPHER_KEY;
// Frame time of the scripted rounds: 16 ms, as the clock moves.
constexpr std::uint32_t kFrameMs = 16;
constexpr float kFrameSeconds = 0.016f;

// The level sets of the tests: the demo set and one of the tests' own levels.
constexpr const char* kDemoSet = "MAIN";
constexpr const char* kTestSet = "TEST";

// Demo level numbers (set MAIN).
constexpr int kFirstStones = 1;  // height goal 3, boxes and cubes
constexpr int kInOrder = 4;      // order mode: slab, cube (marked), box
constexpr int kWideReach = 5;    // reach goals and a height limit

// Every sound call the round makes, and which slots are playing: a slot plays from its start
// until it is stopped or the test lets it end.
struct SoundLog {
    std::vector<std::string> events;
    std::set<int> playing;
    std::set<int> oggPlaying;
    bool oggStarts = true;

    int Count(const std::string& event) const {
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }
    int Plays(int slot) const { return Count("play " + std::to_string(slot)); }
    void Finish(int slot) { playing.erase(slot); }
};

using input_test::ButtonEvent;
using input_test::FocusEvent;
using input_test::KeyEvent;
using input_test::MotionEvent;

inline D3DXMATRIX Translation(float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

// Turned by the angle (degrees) about z, at (x, y, z).
inline D3DXMATRIX TurnedZ(double degrees, float x, float y, float z) {
    D3DXMATRIX r;
    D3DXMatrixRotationZ(&r, static_cast<float>(degrees * 3.14159265358979323846 / 180.0));
    r._41 = x;
    r._42 = y;
    r._43 = z;
    return r;
}

// A level of the tests' own: boxes (kind 1) and cubes (kind 2) of the demo shapes, with no goal,
// limit or random draw unless a test sets one.
inline mkdata::LevelSpec BlockLevel() {
    mkdata::LevelSpec l;
    mkdata::LevelKind box;
    box.shape = 1;
    box.mass = 1.0;
    box.points = 10;
    box.tiltBonus = 5;
    mkdata::LevelKind cube;
    cube.shape = 8;
    cube.mass = 1.5;
    cube.points = 15;
    cube.tiltBonus = 7;
    l.kinds = {box, cube};
    l.shapeValues = {2, 2, 2, 1, 0, 2, 0, 1, 2, 2};
    l.stoneCount = 10;
    l.skyBoxName = "DEFAULT";
    l.startMessages = {"GO;;;0", "LOS;;;0"};
    l.successMessages = {"YES;;;1", "JA;;;1"};
    l.failureMessages = {"NO;;;0", "NEIN;;;0"};
    return l;
}

class RoundTest : public gametest::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        const std::string bin = testing_support::BinDir();
        ASSERT_FALSE(bin.empty());
        std::filesystem::copy(bin + "/DATAS", dir.Path(),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        FileCipherKey = SettingsCipherKey = kDataKey;
        Cipher = &cipher_;
        LevelSetList = vcl::TStringList{kDemoSet, kTestSet};
        PreviewTexture = &preview_;
        SmallOverlayTexture = &small_;
        LargeOverlayTexture = &large_;
        NextBackgroundTexture = &sky_;
        ParticleTexture = &particle_;
        SoundCount = 16;
        SoundOn = true;

        AppServices.TickCount = [this] { return clock; };
        AppServices.GetElapsedTime = [this] { return frameTime; };
        AppServices.SetElapsedTime = [this](float v) { frameTime = v; };
        AppServices.PlayFrame = TMainGame::PlayFrame;
        AppServices.BigHintFrame = TMainGame::BigHintFrame;
        AppServices.LevelTransitionFrame = TMainGame::LevelTransitionFrame;
        AppServices.EnterGameFrame = TMainGame::EnterGameFrame;
        AppServices.LeaveGameFrame = TMainGame::LeaveGameFrame;
        AppServices.MenuFrame = [this] { ++menuFrames; };

        BindSounds();
        BindInput();
        // The camera's intro flight is another unit's; here it ends as soon as the camera moves.
        PlaySceneServices.UpdateCamera = [] { CameraIntro = false; };
        PlaySceneServices.UpdateHudTexts = [this](std::uint8_t mode) { hudModes.push_back(mode); };
        PlayServices.BuildMenuPage = [this] { ++menuPagesBuilt; };
        PlayServices.LoadMenuBackground = [this](const std::string& file) { menuPictures.push_back(file); };

        clock = 100000;
        vcl::SetRandSeed(20261226u);
        TMainGame::CreatePhysicsWorld();
        // The loading sequence reads the tile footprints once, for the tangram levels.
        ASSERT_TRUE(TMainGame::LoadTileFootprints());
    }

    void TearDown() override {
        DInputFeedEvent(FocusEvent(false));  // nothing stays held for the next test
        TMainGame::FreeHeldStone();
        for (TZRBody*& b : StoneBodies) {
            delete b;
            b = nullptr;
        }
        extraBodies.clear();
        PlayServices = TPlayServices{};
        PlaySceneServices = TPlaySceneServices{};
        for (TQDTexture* t : {&BlackTexture, &AddOnTextures[1], &AddOnTextures[2], &AddOnTextures[3], &TargetTexture,
                              &LowMarkerTexture, &HighMarkerTexture, &ShineTexture, &DistortionTexture, &PanelTexture})
            t->ReleaseTexture();
        PreviewTexture = SmallOverlayTexture = LargeOverlayTexture = NextBackgroundTexture = ParticleTexture = nullptr;
        ResetRoundGlobals();
        TileFootprints.fill(TTileFootprint{});
        GameTest::TearDown();
        Cipher = nullptr;
    }

    // The round's own globals back to their start, so no test sees another's round.
    static void ResetRoundGlobals() {
        PlacedCount = 0;
        StoneMatrices.fill(D3DMATRIX{});
        StoneKinds.fill(0);
        HighestStone = 0;
        RoundSolved = SetComplete = NewRecordPending = RestartRequested = RestartWithRecord = ManualRestart = false;
        FailedStone = 0;
        FailCause = fcNone;
        EndTimer = NextStoneDeadline = 0;
        StableTime = QuietTimer = LimitTimer = NoStoneTimer = SettleTimer = 0.0f;
        CountdownRunning = StableCondition = LimitExceeded = false;
        ScreenFade = 0.0f;
        SpawnPointPending = true;
        TargetStoneCount = 0;
        TangramLevel = TangramTarget = false;
        WobbleAngleX = WobbleAngleY = 0.0f;
        GoalMarkers.fill(TGoalMarker{});
        SwapLatch = SwapRefusalLatch = false;
    }

    // ---- the set and level of a test ----

    void UseSet(const char* set) {
        CurrentLevelSet = static_cast<std::uint8_t>(std::string(set) == kDemoSet ? 0 : 1);
        TMainGame::ScanLevelRange();
        TMainGame::LoadHiscores();
    }

    void WriteTestLevel(int level, const mkdata::LevelSpec& values) {
        gametest::WriteList(dir, "LEVELS\\" + std::string(kTestSet) + "\\" + std::to_string(level) + ".LVL", kDataKey,
                            mkdata::WriteLevelLines(values));
    }

    // Loads the current level in full with its meshes and pictures, as a game's start and its
    // first level transition do, without running any frame.
    void LoadCurrentLevel() {
        ASSERT_TRUE(TMainGame::LoadLevel(0));
        ASSERT_TRUE(TMainGame::LoadLevelResources(true, true, true));
        CameraIntro = false;
    }

    // Starts a game on the level and plays frames until the first play frame.
    void StartAt(const char* set, int level) {
        UseSet(set);
        CurrentLevel = static_cast<std::int16_t>(level);
        GameState = gsMenu;
        ASSERT_TRUE(TMainGame::StartGame());
        ASSERT_TRUE(RunUntil([] { return GameState == gsPlay; }, 400)) << "state " << int(GameState);
    }

    // ---- frames ----

    void Frame() {
        clock += kFrameMs;
        frameTime = kFrameSeconds;
        GameFrame();
        if (states.empty() || states.back() != GameState)
            states.push_back(GameState);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    bool RunUntil(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            Frame();
        }
        return done();
    }

    // ---- input ----

    static void Key(SDL_Scancode code, bool down) { DInputFeedEvent(KeyEvent(code, down)); }
    static void Button(Uint8 button, bool down) { DInputFeedEvent(ButtonEvent(button, down)); }
    static void Move(int dx, int dy) { DInputFeedEvent(MotionEvent(dx, dy)); }
    // Held for one frame, released before the next.
    void Tap(SDL_Scancode code) {
        Key(code, true);
        Frame();
        Key(code, false);
    }

    // The stone in hand is shown, held and may be moved.
    static bool Holding() {
        return GameState == gsPlay && HeldStone && AppearValue >= 255.0f && LastStoneSettled && !CountdownRunning &&
               FailedStone == 0 && EndTimer == 0;
    }

    // Target units one mouse count moves the stone in hand.
    static float StepX() { return CameraDistance / 80.0f * 0.03f * static_cast<float>(MouseFactorX); }
    static float StepY() { return CameraDistance / 80.0f * 0.03f * static_cast<float>(MouseFactorY); }

    // Moves the target by whole mouse counts until it is as near x and y as the counts allow. A
    // movement read by one frame's input moves the target in the next, so each is given two.
    void MoveTargetTo(float x, float y) {
        for (int i = 0; i < 60 && Holding(); ++i) {
            const int dx = static_cast<int>(std::lround((x - TargetMatrix._41) / StepX()));
            const int dy = static_cast<int>(std::lround((TargetMatrix._42 - y) / StepY()));
            if (dx == 0 && dy == 0)
                return;
            Move(dx, dy);
            Frames(2);
        }
    }

    // The held body has come to rest near its target.
    static bool HeldAtRest() {
        if (!HeldStone)
            return false;
        D3DXVECTOR3 v;
        HeldStone->GetVelocity(v);
        return D3DXVec3Length(&v) < 0.02f && std::fabs(SpawnMatrix._41 - TargetMatrix._41) < 0.02f;
    }

    // Places the stone in hand the way a player does: over x, lowered until it hangs just above
    // the tower, then let go with the space bar (or dropped earlier by touching the tower).
    // True when the stone was dropped. A countdown that starts on the way (the tower below met
    // the goal) leaves the stone in hand where it is, as a player would.
    bool PlaceStone(float x) {
        if (!RunUntil(Holding, 600))
            return false;
        const int placed = PlacedCount;
        const std::uint8_t kind = KindOfSlot(PlacedCount + 1);
        const THullExtent hull = HullExtent(kind, Translation(0, 0, 0));
        const float hang = std::fabs(hull.MinY) + 0.25f;  // the pull hangs the body a little low
        MoveTargetTo(x, TargetMatrix._42);
        // Lowered in two moves, each waited out: the pull overshoots a long move.
        for (float above : {0.6f, 0.0f}) {
            MoveTargetTo(x, TowerTop(x) + hang + above);
            RunUntil([placed] { return HeldAtRest() || PlacedCount > placed || CountdownRunning; }, 300);
        }
        if (PlacedCount == placed && Holding() && !CountdownRunning) {
            Key(SDL_SCANCODE_SPACE, true);
            Frame();
            Key(SDL_SCANCODE_SPACE, false);
        }
        Frame();
        return PlacedCount == placed + 1;
    }

    // The highest point of the placed stones' hulls over x (the socket's top, 0, without any).
    static float TowerTop(float x) {
        float top = 0.0f;
        for (int i = 1; i <= PlacedCount; ++i) {
            D3DMATRIX m;
            StoneBodies[static_cast<std::size_t>(i)]->GetMatrix(m);
            const THullExtent e = HullExtent(StoneKinds[static_cast<std::size_t>(i)], m);
            if (e.Valid && e.MinX <= x && e.MaxX >= x)
                top = std::max(top, e.MaxY);
        }
        return top;
    }

    // ---- bodies a test places itself ----

    // A placed stone of the kind at the matrix, at rest; no force moves it (no event), and only
    // the test's own speeds are read from it.
    TZRBody* PlaceBody(int slot, std::uint8_t kind, const D3DMATRIX& m) {
        auto* b = new TZRBody(PhysicsWorld->GetHandle(), StoneCollisions[kind]->GetHandle());
        b->SetMassMatrix(1.0f, 1.0f, 1.0f, 1.0f);
        b->SetMatrix(m);
        b->SetVelocity(D3DXVECTOR3(0, 0, 0));
        delete StoneBodies[static_cast<std::size_t>(slot)];
        StoneBodies[static_cast<std::size_t>(slot)] = b;
        StoneKinds[static_cast<std::size_t>(slot)] = kind;
        PlacedCount = std::max(PlacedCount, slot);
        return b;
    }

    // ---- records ----

    static std::uint16_t RecordOf(int level) { return RecordPoints[static_cast<std::size_t>(RecordSlot(level))]; }
    static std::uint8_t RecordStonesOf(int level) {
        return RecordStones[static_cast<std::size_t>(RecordSlot(level))];
    }

    std::uint32_t clock = 0;
    float frameTime = kFrameSeconds;
    std::vector<std::uint8_t> states;
    SoundLog sounds;
    std::vector<std::uint8_t> hudModes;
    int menuFrames = 0;
    int menuPagesBuilt = 0;
    std::vector<std::string> menuPictures;
    std::vector<std::unique_ptr<TZRBody>> extraBodies;

private:
    void BindSounds() {
        PlayServices.PlaySound = [this](int slot) {
            sounds.events.push_back("play " + std::to_string(slot));
            sounds.playing.insert(slot);
        };
        PlayServices.StopSound = [this](int slot) {
            sounds.events.push_back("stop " + std::to_string(slot));
            sounds.playing.erase(slot);
        };
        PlayServices.IsSoundPlaying = [this](int slot) { return sounds.playing.count(slot) > 0; };
        PlayServices.SetSoundRepeats = [this](int repeats, int slot) {
            sounds.events.push_back("repeats " + std::to_string(slot) + " " + std::to_string(repeats));
        };
        PlayServices.PlayOgg = [this](int slot) {
            sounds.events.push_back("ogg play " + std::to_string(slot));
            if (sounds.oggStarts)
                sounds.oggPlaying.insert(slot);
        };
        PlayServices.IsOggPlaying = [this](int slot) { return sounds.oggPlaying.count(slot) > 0; };
        PlayServices.StopOgg = [this](int slot) {
            sounds.events.push_back("ogg stop " + std::to_string(slot));
            sounds.oggPlaying.erase(slot);
        };
    }

    void BindInput() {
        DInputFeedEvent(FocusEvent(false));
        DInputFeedEvent(FocusEvent(true));
        PlayServices.UpdateInput = [this] { input_.Update(); };
        PlayServices.KeyDown = [this](int code) { return input_.KeyDown(code); };
        PlayServices.MouseButton = [this](int button) { return input_.MouseButton(button); };
        PlayServices.MouseDX = [this] { return input_.MouseDX(); };
        PlayServices.MouseDY = [this] { return input_.MouseDY(); };
    }

    gametest::RecordingDevice device_;
    TEncrypt cipher_;
    TQDTexture preview_, small_, large_, sky_, particle_;
    TWin32Window window_;
    TQDInputEngine input_{&window_};
};

} // namespace roundtest
