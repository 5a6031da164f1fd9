// The engine object: frame clock, callbacks, default states, brightness overlay, input messages.
#include "qd_engine.h"

#include "d3d8/d3d8test.h"
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The log shared by all recording callbacks below. They are plain functions without a context, so
// what they write and read has to be global; the fixture clears it before each test.
std::vector<std::string> calls;
bool refuseClose = false;

void RecCreate() { calls.push_back("create"); }
void RecShutdown() { calls.push_back("shutdown"); }
// Without a refusal `canClose` is left as the engine passed it in.
void RecClose(bool& canClose) {
    calls.push_back("close");
    if (refuseClose)
        canClose = false;
}
void RecFrame() { calls.push_back("frame"); }
void RecCreated() { calls.push_back("created"); }
void RecReady() { calls.push_back("ready"); }
void RecLost() { calls.push_back("lost"); }
// Written as button, shift bits, x and y, so "down 0 8 10 20" is button 0 with bits 8 at (10, 20).
void RecMouseDown(int b, TShiftSet s, std::int16_t x, std::int16_t y) {
    calls.push_back("down " + std::to_string(b) + " " + std::to_string(s) + " " + std::to_string(x) + " " +
                    std::to_string(y));
}
void RecMouseUp(int b, TShiftSet s, std::int16_t x, std::int16_t y) {
    calls.push_back("up " + std::to_string(b) + " " + std::to_string(s) + " " + std::to_string(x) + " " +
                    std::to_string(y));
}
void RecMouseMove(TShiftSet s, std::int16_t x, std::int16_t y) {
    calls.push_back("move " + std::to_string(s) + " " + std::to_string(x) + " " + std::to_string(y));
}
void RecKeyDown(WORD k, TShiftSet s) { calls.push_back("key " + std::to_string(k) + " " + std::to_string(s)); }
void RecKeyUp(WORD k, TShiftSet s) { calls.push_back("keyup " + std::to_string(k) + " " + std::to_string(s)); }

// Spells a number the way the recorded device calls do, so that the two can be compared as text.
std::string Hex(DWORD v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}


class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset has to come before the clock and the window setting, which belong to the state
        // it clears.
        win32::ResetForTests();
        win32::SetClockSource(&clock);
        win32::SetOffscreenWindows(true);
        D3D8RecordingDesktop = TD3D8RecordingDesktop{};  // 1280 x 1024, 32 bits
        calls.clear();
        refuseClose = false;
    }
    void TearDown() override {
        // Lets go of the fake clock before the fixture that owns it is destroyed.
        win32::ResetForTests();
    }

    void Wire(TQDEngine& e) {
        e.OnCreate = RecCreate;
        e.OnShutdown = RecShutdown;
        e.OnCloseRequest = RecClose;
        e.OnFrame = RecFrame;
        e.OnDeviceCreated = RecCreated;
        e.OnDeviceReady = RecReady;
        e.OnDeviceLost = RecLost;
        e.OnMouseDown = RecMouseDown;
        e.OnMouseUp = RecMouseUp;
        e.OnMouseMove = RecMouseMove;
        e.OnKeyDown = RecKeyDown;
        e.OnKeyUp = RecKeyUp;
    }

    void Start(TQDEngine& e, DWORD w = 800, DWORD h = 600) {
        // The callbacks are wired before the start because the start itself already calls three of
        // them: create, created and ready.
        Wire(e);
        e.Width = w;
        e.Height = h;
        e.BitDepth = 32;
        e.MinStencilBits = 4;
        ASSERT_EQ(e.Start(), S_OK);
    }

    // Plays the script through the engine's own loop and returns the loop's exit code. The script
    // is taken out again afterwards, since it is a local of the calling test and would leave a
    // dangling pointer.
    int Run(TQDEngine& e, win32::TScriptedEvents& script) {
        win32::SetScriptedEvents(&script);
        const int code = e.Run();
        win32::SetScriptedEvents(nullptr);
        return code;
    }

    win32::TFakeClock clock;
};

TEST_F(EngineTest, FrameClockSmoothsInSinglePrecision) {
    TQDEngine e;
    ASSERT_TRUE(e.UseQPC);
    // Each step keeps nine tenths of the last one and adds a tenth of the real 20 ms: 0.002, then
    // 0.0018 + 0.002 = 0.0038, and so on towards 0.02.
    const float expected[] = {0.002f, 0.0038f, 0.00542f, 0.006878f};
    for (float want : expected) {
        clock.AdvanceMs(20);
        e.UpdateFrame();
        EXPECT_NEAR(e.ElapsedTime, want, 1e-7f);
    }
    // The running time adds up the smoothed steps, so it stands at about 0.018 s after 80 ms of
    // real time.
    EXPECT_NEAR(e.AppTime, 0.002f + 0.0038f + 0.00542f + 0.006878f, 1e-6f);
    // One slow frame moves the step by a tenth of its excess.
    const float before = e.ElapsedTime;
    clock.AdvanceMs(500);
    e.UpdateFrame();
    EXPECT_NEAR(e.ElapsedTime, 0.9f * before + 0.05f, 1e-6f);
}

TEST_F(EngineTest, WithoutAHighResolutionCounterTheMillisecondTimerCounts) {
    // Set before the engine is built, because the constructor chooses the timer.
    clock.SetFrequency(0);
    TQDEngine e;
    EXPECT_FALSE(e.UseQPC);
    EXPECT_DOUBLE_EQ(e.SecondsPerTick, 0.001);
    clock.AdvanceNs(16900000);  // 16.9 ms reads as 16 ms
    // A tenth of 16 ms. Had the fraction of a millisecond been kept, this would be 0.00169.
    EXPECT_NEAR(e.GetElapsed(), 0.0016f, 1e-7f);
}

TEST_F(EngineTest, WaitFrameCountsFromTheEndOfThePreviousWait) {
    TQDEngine e;
    clock.SetStepNs(1000000);  // every reading takes a millisecond
    e.WaitFrame(0.015f);
    // The first wait has no predecessor to count from; it only sets the mark that the measured
    // ones start at.
    std::int64_t mark = e.WaitMark;
    for (int i = 0; i < 3; ++i) {
        e.WaitFrame(0.015f);
        // The clock counts nanoseconds here and moves 1 ms with each reading, so a wait of 15 ms
        // may overshoot by one reading at the most.
        EXPECT_GE(e.WaitMark - mark, 15000000);
        EXPECT_LT(e.WaitMark - mark, 16000001);
        mark = e.WaitMark;
    }
    // A frame that already took 40 ms returns after one reading.
    clock.AdvanceMs(40);
    const int reads = clock.Reads();
    e.WaitFrame(0.015f);
    EXPECT_EQ(clock.Reads() - reads, 1);
    // The reading that ends a wait is also the start of the next one, so no time is lost between
    // them.
    EXPECT_EQ(e.WaitNow, e.WaitMark);
}

TEST_F(EngineTest, FpsCountsTheFramesOfAFullSecond) {
    TQDEngine e;
    // Four calls of a quarter second make up one second. The first three still return the old 0;
    // the fourth publishes 4 and starts a new count, and the fifth returns the held value.
    e.ElapsedTime = 0.25f;
    EXPECT_EQ(e.GetFPS(), 0);
    EXPECT_EQ(e.GetFPS(), 0);
    EXPECT_EQ(e.GetFPS(), 0);
    EXPECT_EQ(e.GetFPS(), 4);
    EXPECT_EQ(e.FrameCount, 0);
    EXPECT_EQ(e.GetFPS(), 4);
}

TEST_F(EngineTest, CallbackOrderFromStartThroughAResetToTheEnd) {
    TQDEngine e;
    Start(e);
    EXPECT_EQ(calls, (std::vector<std::string>{"create", "created", "ready"}));
    calls.clear();
    win32::TScriptedEvents script(&clock);
    script.Idle()
        .Call([&] {
            // A stage left changed by a pass; the reset brings the defaults back.
            e.Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
            e.Device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
            // From here the device reports that it needs a reset, which the loop has to notice by
            // itself.
            D3D8SetCooperativeLevelForTests(e.Device, D3DERR_DEVICENOTRESET);
        })
        .Idle()
        .Idle()
        .Call([&] { e.Quit(); });
    Run(e, script);
    // One of the two idle turns goes to the reset and gives no frame. There is no second
    // "created", because a reset keeps the device, while the end gives it up with a last "lost"
    // before "shutdown".
    EXPECT_EQ(calls, (std::vector<std::string>{"frame", "lost", "ready", "frame", "lost", "shutdown"}));
}

TEST_F(EngineTest, ResetRestoresDefaultsAndRebuildsTheOverlayAtTheNewSize) {
    TQDEngine e;
    Start(e);
    // States away from their defaults, so that finding the defaults after the mode change proves
    // they were set again.
    e.Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    e.Device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    e.SetBrightness(36);
    ASSERT_EQ(e.ChangeDisplayMode(1024, 768, 32, true), S_OK);
    DWORD v = 0;
    e.Device->GetRenderState(D3DRS_CULLMODE, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DCULL_CCW));
    e.Device->GetRenderState(D3DRS_AMBIENT, &v);
    EXPECT_EQ(v, 0xFF000000u);
    e.Device->GetTextureStageState(1, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DTOP_DISABLE));
    e.Device->GetTextureStageState(0, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DTOP_MODULATE));
    // The last of the eight stages, to show that the defaults reach all the way up and not just
    // the stages in use.
    e.Device->GetTextureStageState(7, D3DTSS_ALPHAARG2, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DTA_DIFFUSE));
    ASSERT_TRUE(e.OverlayReady);
    // The corners follow the strip's order: the first is at the bottom left, the third at the
    // bottom right and the fourth above that. Old corners would still carry the 800 x 600 size.
    EXPECT_EQ(e.OverlayQuad[0].y, 768.0f);
    EXPECT_EQ(e.OverlayQuad[2].x, 1024.0f);
    EXPECT_EQ(e.OverlayQuad[2].y, 768.0f);
    EXPECT_EQ(e.OverlayQuad[3].x, 1024.0f);
    EXPECT_EQ(e.OverlayQuad[0].Color, 0x24FFFFFFu);  // the brightness survives the reset
    e.CleanupEnvironment();
}

TEST_F(EngineTest, DeviceObjectsLiveFromCreationToCleanupAndTheCameraIsReapplied) {
    TQDEngine e;
    Start(e);
    ASSERT_NE(Camera, nullptr);
    ASSERT_NE(e.Font, nullptr);
    ASSERT_NE(e.Sprites, nullptr);
    Camera->Fov = 1.0f;
    Camera->Aspect = 4.0f / 3.0f;
    Camera->SetProjection(1.0f, 4.0f / 3.0f, 5.0f, 400.0f);
    const D3DXMATRIX wanted = Camera->Projection;
    // Overwrites the device's projection with an identity matrix behind the camera's back. If the
    // camera's matrix is there again after the reset, the engine must have put it there.
    D3DMATRIX other{};
    other._11 = other._22 = other._33 = other._44 = 1.0f;
    e.Device->SetTransform(D3DTS_PROJECTION, &other);
    // A reset (the sprite and the font let go of their device objects first) puts the camera back.
    ASSERT_EQ(e.ChangeDisplayMode(640, 480, 32, false), S_OK);
    D3DMATRIX p{};
    e.Device->GetTransform(D3DTS_PROJECTION, &p);
    EXPECT_EQ(std::memcmp(&p, &wanted, sizeof p), 0);
    EXPECT_EQ(D3D8LiveDefaultPoolObjects(e.Device), 1u);  // the brightness quad, made again
    e.CleanupEnvironment();
    EXPECT_EQ(e.Font, nullptr);
    EXPECT_EQ(e.Sprites, nullptr);
    EXPECT_NE(Camera, nullptr);  // the camera stays
}

TEST_F(EngineTest, BrightnessTable) {
    TQDEngine e;
    Start(e);
    // From 0 up the quad is white with the value as alpha, held at 255, so 36 gives 0x24. Below 0
    // it is black with alpha -value - 1, held at 255 too: -18 gives 17 or 0x11, and -1 gives 0,
    // which changes nothing.
    const std::pair<std::int32_t, D3DCOLOR> rows[] = {
        {0, 0x00FFFFFF},    {36, 0x24FFFFFF},  {255, 0xFFFFFFFF}, {-18, 0x11000000},
        {-1, 0x00000000},   {-256, 0xFF000000}, {270, 0xFFFFFFFF}, {-2304, 0xFF000000},
    };
    for (const auto& [value, colour] : rows) {
        SCOPED_TRACE(value);
        e.SetBrightness(value);
        // The value is kept as it was given; only the alpha in the vertices is limited, so 270
        // reads back as 270.
        EXPECT_EQ(e.Brightness, value);
        auto* draws = D3D8RecordedDraws(e.Device);
        ASSERT_NE(draws, nullptr);
        // Emptied for every row, so that the single draw found below is this row's own.
        draws->clear();
        e.DrawBrightness();
        ASSERT_EQ(draws->size(), 1u);
        const D3D8RecordedDraw& d = draws->front();
        EXPECT_EQ(d.Type, D3DPT_TRIANGLESTRIP);
        EXPECT_EQ(d.PrimitiveCount, 2u);
        EXPECT_EQ(d.FVF, ScreenVertexFormat);
        ASSERT_EQ(d.Vertices.size(), 4 * sizeof(TScreenVertex));
        for (int i = 0; i < 4; ++i) {
            TScreenVertex v;
            std::memcpy(&v, d.Vertices.data() + i * sizeof v, sizeof v);
            EXPECT_EQ(v.Color, colour);
        }
        // Starts at 1 so that a query that wrote nothing would fail the last check.
        DWORD src = 0, dst = 0, blend = 1;
        e.Device->GetRenderState(D3DRS_SRCBLEND, &src);
        e.Device->GetRenderState(D3DRS_DESTBLEND, &dst);
        e.Device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
        // Brightening adds the white quad, weighted by its alpha, to the picture. Darkening scales
        // the picture by one minus alpha, and the black source adds nothing whatever its factor.
        EXPECT_EQ(src, static_cast<DWORD>(value >= 0 ? D3DBLEND_SRCALPHA : D3DBLEND_SRCALPHASAT));
        EXPECT_EQ(dst, static_cast<DWORD>(value >= 0 ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA));
        // Blending has to be off again after the overlay, or whatever is drawn next would be
        // blended as well.
        EXPECT_EQ(blend, static_cast<DWORD>(FALSE));
    }
    e.CleanupEnvironment();
}

TEST_F(EngineTest, BrightnessIsNotKeptWithoutTheOverlay) {
    TQDEngine e;
    // The engine was never started, so there is no quad to colour and the value is dropped.
    e.SetBrightness(50);
    EXPECT_EQ(e.Brightness, 0);
    e.DrawBrightness();  // no device, no overlay: nothing happens
}

TEST_F(EngineTest, KeyMessagesCarryVirtualKeysAndShiftBits) {
    TQDEngine e;
    Start(e);
    calls.clear();
    win32::TScriptedEvents script(&clock);
    script.KeyDown('a')
        .KeyDown(0x400000E1, 0x0001)  // left shift
        .KeyDown('7', 0x0001 | 0x0040)  // with shift and ctrl
        .KeyUp('7', 0x0001)
        .KeyDown(0xFC, 0)               // ü
        .KeyDown(0x4000005D, 0)         // keypad 5
        .KeyDown('a', 0x0100)           // Alt+A: a system key, not delivered
        .KeyDown('a', 0x0100 | 0x0040); // AltGr+A types, with the Alt bit
    Run(e, script);
    // Eight events give seven calls, the missing one being Alt+A. Shift counts 1, Alt 2 and Ctrl
    // 4, so 7 with shift and ctrl carries 5 and AltGr+A carries 6. Letters arrive as their upper
    // case codes: 'a' is 65.
    EXPECT_EQ(calls, (std::vector<std::string>{"key 65 0", "key 16 1", "key 55 5", "keyup 55 1", "key 186 0",
                                               "key 101 0", "key 65 6"}));
    e.CleanupEnvironment();
}

TEST_F(EngineTest, MouseMessagesCarryButtonsShiftBitsAndSignedPositions) {
    TQDEngine e;
    Start(e);
    calls.clear();
    win32::TScriptedEvents script(&clock);
    script.MouseButton(1, true, 10, 20)
        .MouseButton(2, true, 11, 21)
        .MouseMove(-5, -10)
        .MouseButton(2, false, 12, 22)
        .KeyDown(0x400000E0, 0x0040)  // left ctrl
        .MouseButton(3, true, 300, 200)
        .MouseButton(3, false, 300, 200)
        .MouseButton(1, false, 900, 700);
    Run(e, script);
    // The script's buttons 1, 2 and 3 arrive as 0, 2 and 1, with the bits 8, 32 and 16 while held.
    // A press includes its own bit and a release no longer does: 8 + 16 + 4 for ctrl makes 28
    // going down, then 12 coming up.
    EXPECT_EQ(calls, (std::vector<std::string>{"down 0 8 10 20", "down 2 40 11 21", "move 40 -5 -10",
                                               "up 2 8 12 22", "key 17 4", "down 1 28 300 200", "up 1 12 300 200",
                                               "up 0 4 900 700"}));
    e.CleanupEnvironment();
}

TEST_F(EngineTest, CloseWithoutACallbackEndsTheLoop) {
    TQDEngine e;
    Start(e);
    e.OnCloseRequest = nullptr;
    calls.clear();
    win32::TScriptedEvents script(&clock);
    script.Idle().CloseRequest().Idle(5);
    // Five idle turns are still left in the script, so 0 means that the closing window ended the
    // loop.
    EXPECT_EQ(Run(e, script), 0);
    EXPECT_FALSE(IsWindow(e.Window));
    EXPECT_EQ(e.Device, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"frame", "lost", "shutdown"}));
}

TEST_F(EngineTest, RefusedCloseKeepsTheWindow) {
    TQDEngine e;
    Start(e);
    refuseClose = true;
    calls.clear();
    // Sent straight to the window, without the loop, so the refusal can be checked on its own.
    EXPECT_EQ(SendMessageA(e.Window, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(IsWindow(e.Window));
    EXPECT_NE(e.Device, nullptr);
    EXPECT_EQ(calls, std::vector<std::string>{"close"});
    e.CleanupEnvironment();
}

// Both are globals because the two callbacks below receive no engine to work with; the test sets
// them anew for each case.
TQDEngine* g_quitting = nullptr;
bool g_closeSeen = false;
void CloseThenQuitInAFrame(bool& canClose) {
    calls.push_back("close");
    canClose = false;  // as the game does: it ends from inside a frame
    g_closeSeen = true;
}
// Quits from inside a frame, and only once a close was asked for. If no frames come after the
// request, the program never ends.
void QuitOnceClosed() {
    calls.push_back("frame");
    if (g_closeSeen)
        g_quitting->Quit();
}

// The program decides in a frame how a close request ends it, so a close request that arrives
// while the window has no focus (or is minimised) still leads to frames and to the end, as it
// does with focus, instead of waiting for the focus to come back.
TEST_F(EngineTest, ACloseRequestEndsTheProgramWithOrWithoutFocus) {
    // Each case changes the window's state between the first idle turn and the close request; the
    // rest of the script is the same.
    const struct {
        const char* what;
        std::function<void(win32::TScriptedEvents&)> before;
    } cases[] = {
        {"with focus", [](win32::TScriptedEvents&) {}},
        {"after the focus went to another window", [](win32::TScriptedEvents& s) { s.FocusLost(); }},
        {"minimised", [](win32::TScriptedEvents& s) { s.Minimize(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TQDEngine e;
        Start(e);
        e.OnCloseRequest = CloseThenQuitInAFrame;
        e.OnFrame = QuitOnceClosed;
        g_quitting = &e;
        g_closeSeen = false;
        win32::TScriptedEvents script(&clock);
        script.Idle();
        c.before(script);
        script.Idle(2).CloseRequest().Idle(3);
        // Drops what the start logged, so the list begins with the loop.
        calls.clear();
        EXPECT_EQ(Run(e, script), 0) << "the loop ended, not the script";
        const auto close = std::find(calls.begin(), calls.end(), "close");
        ASSERT_NE(close, calls.end());
        // The search starts at the close request, because frames drawn before it prove nothing.
        EXPECT_NE(std::find(close, calls.end(), "frame"), calls.end()) << "a frame after the close request";
        EXPECT_EQ(calls.back(), "shutdown");
        EXPECT_EQ(e.Device, nullptr);
        // The next case needs a fresh window system, and the reset takes the clock and the
        // offscreen setting with it, so both are set again.
        win32::ResetForTests();
        win32::SetClockSource(&clock);
        win32::SetOffscreenWindows(true);
    }
}

TEST_F(EngineTest, APauseIsNotFrameTime) {
    TQDEngine e;
    Start(e);
    win32::TScriptedEvents script(&clock);
    // Stays at -1 if the script never gets as far as reading the step, which the first check would
    // then report.
    float afterPause = -1;
    // Ten minutes pass while the window is minimised. Counted as frame time they would add a tenth
    // of 600 s to the smoothed step; two normal frames of 20 ms leave it below 0.004.
    script.Advance(20).Idle().Minimize().Advance(600000).Restore().Advance(20).Idle().Call(
        [&] { afterPause = e.ElapsedTime; });
    Run(e, script);
    EXPECT_GT(afterPause, 0.0f);
    EXPECT_LT(afterPause, 0.01f);
    e.CleanupEnvironment();
}

TEST_F(EngineTest, DrawFrameClearsWhatTheDepthAndStencilBitsAsk) {
    TQDEngine e;
    Start(e);
    auto* log = D3D8RecordedCalls(e.Device);
    ASSERT_NE(log, nullptr);
    // Drops the calls made by the start, so that the first entry is the frame's own clear.
    log->clear();
    e.ClearColor = 0xFF102030;
    e.DrawFrame();
    ASSERT_GE(log->size(), 1u);
    EXPECT_EQ(log->front().rfind("Clear", 0), 0u);
    // The target, depth and stencil (the engine asks for stencil bits), in the clear colour.
    EXPECT_EQ(log->front().rfind("Clear 0 " + Hex(7) + " " + Hex(0xFF102030) + " 1", 0), 0u) << log->front();
    e.CleanupEnvironment();
}

TEST_F(EngineTest, RenderHelpers) {
    TQDEngine e;
    Start(e);
    DWORD v = 0;
    e.TableFog = false;
    e.SetFog(0xFF808080, 10.0f, 200.0f);
    e.Device->GetRenderState(D3DRS_FOGVERTEXMODE, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DFOG_LINEAR));
    e.Device->GetRenderState(D3DRS_FOGTABLEMODE, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DFOG_NONE));
    e.Device->GetRenderState(D3DRS_FOGEND, &v);
    EXPECT_EQ(D3DBitsFloat(v), 200.0f);
    // Set on the same device right after vertex fog. The old mode has to be switched off as the
    // new one goes on, and the checks below look at both.
    e.TableFog = true;
    e.SetFog(0xFF808080, 10.0f, 200.0f);
    e.Device->GetRenderState(D3DRS_FOGTABLEMODE, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DFOG_LINEAR));
    e.Device->GetRenderState(D3DRS_FOGVERTEXMODE, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DFOG_NONE));

    const D3DCOLORVALUE white{1, 1, 1, 1}, grey{0.5f, 0.5f, 0.5f, 1}, black{0, 0, 0, 0};
    e.SetDirectionalLight(white, grey, black, D3DVECTOR{0, -1, 0}, 100000.0f, 2);
    D3DLIGHT8 light{};
    e.Device->GetLight(2, &light);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(light.Direction.y, -1.0f);
    EXPECT_EQ(light.Attenuation0, 1.0f);
    // The second colour passed in is the ambient one, hence the grey and not the white.
    EXPECT_EQ(light.Ambient.r, 0.5f);
    BOOL on = FALSE;
    e.Device->GetLightEnable(2, &on);
    EXPECT_TRUE(on);

    // Two different scales, so that swapped axes or a missing factor would show.
    D3DMATRIX m{};
    m._11 = 2.0f;
    m._22 = 4.0f;
    e.SetEnvironmentMap(1, m, 1);
    D3DMATRIX t{};
    e.Device->GetTransform(D3DTS_TEXTURE1, &t);
    // The matrix is followed by a step that takes normals from -1..1 to texture coordinates 0..1
    // with y turned over: 2 * 0.5 = 1, 4 * -0.5 = -2, and an offset of 0.5 on both axes.
    EXPECT_EQ(t._11, 1.0f);
    EXPECT_EQ(t._22, -2.0f);
    EXPECT_EQ(t._41, 0.5f);
    EXPECT_EQ(t._42, 0.5f);
    e.Device->GetTextureStageState(1, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DTOP_MODULATE2X));
    e.Device->GetTextureStageState(1, D3DTSS_TEXCOORDINDEX, &v);
    EXPECT_EQ(v, D3DTSS_TCI_CAMERASPACENORMAL);
    e.DisableStage(1);
    e.Device->GetTextureStageState(1, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DTOP_DISABLE));
    e.CleanupEnvironment();
}

} // namespace
