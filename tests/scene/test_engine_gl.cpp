// The engine on a real window and the OpenGL device (run under Xvfb).
#include "qd_engine.h"

#include "d3d8/d3d8test.h"
#include "win32/sdl_window.h"
#include "win32/win32.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// Runs the engine through device loss, a reset, full screen and back, then a window close, and
// compares drawn pixels with expected colours. This struct carries the first test's progress:
// CountFrame counts frames, Step advances `stage` from 0 to 5 on a window timer, and the test body
// reads the result once Run returns. It is a global because both callbacks are plain functions
// that cannot capture the test's locals. The pixel tests do not use it; their fixture starts its
// own engine for each test.
struct TRun {
    TQDEngine* engine = nullptr;
    int frames = 0;
    int stage = 0;
    // Step subtracts this from `frames`, so the waits in stages 2, 3 and 4 count only frames drawn
    // since that stage began.
    int stageFrame = 0;
    // Counts timer ticks instead of frames, because stage 1 expects no frame to be drawn and could
    // never end on a frame count.
    int lostTicks = 0;
    int framesWhileLost = 0;
    bool wasFullscreen = false;
    bool backWindowed = false;
    bool timedOut = false;
    std::chrono::steady_clock::time_point start;
} run;

void CountFrame() {
    ++run.frames;
    // Stage 1 lasts from the moment the device reports itself lost until it reports that it can be
    // reset. A frame counted here was drawn on a lost device, and the test expects none.
    if (run.stage == 1)
        ++run.framesWhileLost;
}

// The close goes through SDL's event queue, so it takes the same way in as a click on the window's
// close button. SDL copies the event, so the local may go out of scope.
void PushClose(HWND window) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    // The ID ties the event to one window; left at zero it would name none.
    e.window.windowID = SDL_GetWindowID(window->sdl);
    SDL_PushEvent(&e);
}

// Steps the run along from a window timer, which keeps coming while no frame is drawn.
void Step(HWND window, UINT, std::uintptr_t, DWORD) {
    // Needs `run.engine` set before the first tick.
    TQDEngine& e = *run.engine;
    // A stage that never completes would keep Run going forever. After twenty seconds the engine
    // is told to quit and `timedOut` makes the test fail. The steady clock is not moved by changes
    // to the system time.
    if (std::chrono::steady_clock::now() - run.start > std::chrono::seconds(20)) {
        run.timedOut = true;
        e.Quit();
        return;
    }
    // Entering a stage at frame 12 makes `since` reach 5 at frame 17. Several frames can pass
    // between two ticks, so the stages test for at least five, not exactly five.
    const int since = run.frames - run.stageFrame;
    switch (run.stage) {
    case 0:
        if (since >= 5) {
            D3D8SetCooperativeLevelForTests(e.Device, D3DERR_DEVICELOST);
            run.stage = 1;
            run.stageFrame = run.frames;
        }
        break;
    case 1:
        // The third tick ends the loss, about 60 ms in at 20 ms a tick. From here the engine has
        // to reset the device itself: stage 2 waits for new frames, and without them the time
        // limit strikes.
        if (++run.lostTicks == 3) {
            D3D8SetCooperativeLevelForTests(e.Device, D3DERR_DEVICENOTRESET);
            run.stage = 2;
            run.stageFrame = run.frames;
        }
        break;
    case 2:
        if (since >= 5) {
            EXPECT_EQ(e.ChangeDisplayMode(640, 480, 32, true), S_OK);
            // SDL_WINDOW_FULLSCREEN_DESKTOP includes the bit of SDL_WINDOW_FULLSCREEN, so a
            // non-zero result accepts either kind of full screen, while the check for zero in
            // stage 3 demands that both bits are clear.
            run.wasFullscreen = (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
            run.stage = 3;
            run.stageFrame = run.frames;
        }
        break;
    case 3:
        if (since >= 5) {
            EXPECT_EQ(e.ChangeDisplayMode(320, 240, 32, false), S_OK);
            run.backWindowed = (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
            run.stage = 4;
            run.stageFrame = run.frames;
        }
        break;
    case 4:
        if (since >= 5) {
            PushClose(window);
            // Stage 5 has no case of its own, so ticks that arrive before the window is gone do
            // not push a second close.
            run.stage = 5;
        }
        break;
    default:
        break;
    }
}

bool HaveDisplay() { return std::getenv("DISPLAY") != nullptr; }

TEST(EngineOnScreen, RunsSurvivesLossSwitchesModesAndEndsOnClose) {
    // The first test of the program: nothing has opened the display yet, Start does.
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    win32::ResetForTests();
    TQDEngine e;
    // Filled before Start and SetTimer, since the callbacks read it as soon as frames and ticks
    // arrive. The fresh value also clears counts left by an earlier pass when the tests are
    // repeated in one process.
    run = TRun{};
    run.engine = &e;
    run.start = std::chrono::steady_clock::now();
    e.Width = 320;
    e.Height = 240;
    e.BitDepth = 32;
    e.MinStencilBits = 4;
    e.Caption = "CAIRNFALL test";
    e.OnFrame = CountFrame;
    ASSERT_EQ(e.Start(), S_OK);
    ASSERT_NE(e.Window->sdl, nullptr);
    // SetTimer returns zero on failure. Without the timer nothing would step the run along, not
    // even the time limit, so the test must stop here.
    ASSERT_NE(SetTimer(e.Window, 7, 20, Step), 0u);
    EXPECT_EQ(e.Run(), 0);
    EXPECT_FALSE(run.timedOut);
    // Stage 5 is reached only by passing through the earlier stages in order.
    EXPECT_EQ(run.stage, 5);
    EXPECT_EQ(run.framesWhileLost, 0);
    EXPECT_TRUE(run.wasFullscreen);
    EXPECT_TRUE(run.backWindowed);
    // Stages 0, 2, 3 and 4 wait for five frames each: 4 * 5 = 20.
    EXPECT_GE(run.frames, 20);
    // The test makes no cleanup call of its own, so the window and the device must already be gone
    // when Run returns.
    EXPECT_FALSE(IsWindow(e.Window));
    EXPECT_EQ(e.Device, nullptr);
    win32::ResetForTests();
}

// One engine on a real window for the pixel checks.
class EnginePixels : public ::testing::Test {
protected:
    // GoogleTest calls TearDown even when SetUp skips or fails, so CleanupEnvironment also runs on
    // an engine that was not started.
    void SetUp() override {
        if (!HaveDisplay())
            GTEST_SKIP() << "no display";
        ASSERT_TRUE(win32::EnsureVideo()) << win32::DisplayProblem();
        win32::ResetForTests();
        engine.Width = 64;
        engine.Height = 64;
        engine.BitDepth = 32;
        ASSERT_EQ(engine.Start(), S_OK);
    }
    void TearDown() override {
        engine.CleanupEnvironment();
        win32::ResetForTests();
    }
    DWORD Pixel(int x, int y) {
        auto px = D3D8ReadPixels(engine.Device, nullptr, x, y, 1, 1);
        // A failed read yields 0, which is far from at least one expected channel in each check
        // below and so shows up as a wrong colour.
        return px.empty() ? 0 : px[0];
    }
    TQDEngine engine;
};

TEST_F(EnginePixels, BrightnessDarkensAndBrightensGrey) {
    // Starting from grey 128, +36 adds the full 36 (164), while -18 takes off only 9 (119).
    const std::pair<int, int> rows[] = {{0, 128}, {-18, 119}, {36, 164}};
    for (const auto& [value, grey] : rows) {
        SCOPED_TRACE(value);
        engine.ClearColor = 0xFF808080;
        engine.SetBrightness(value);
        engine.Device->Clear(0, nullptr, D3DCLEAR_TARGET, engine.ClearColor, 1.0f, 0);
        ASSERT_EQ(engine.Device->BeginScene(), S_OK);
        // Has to draw between BeginScene and EndScene, over the grey that Clear has just laid
        // down.
        engine.DrawBrightness();
        engine.Device->EndScene();
        // Two opposite corners and an inner point, so that an overlay which stops short of an edge
        // is noticed.
        for (const auto& [x, y] : {std::pair{0, 0}, {63, 63}, {20, 40}}) {
            const DWORD c = Pixel(x, y);
            EXPECT_NEAR(static_cast<int>((c >> 16) & 0xFF), grey, 1) << x << "," << y;
            EXPECT_NEAR(static_cast<int>(c & 0xFF), grey, 1) << x << "," << y;
        }
    }
}

// The device reads these vertices as raw bytes, so the order and size of the members must agree
// with the vertex format set before DrawPrimitiveUP.
struct TLitVertex {
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR Color;
    float tu, tv;
};

TEST_F(EnginePixels, SphereMapLooksUpByTheCameraSpaceNormal) {
    IDirect3DDevice8* d = engine.Device;
    // A picture whose red is u and whose green is v.
    IDirect3DTexture8* tex = nullptr;
    ASSERT_EQ(d->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), S_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), S_OK);
    // Pitch is the length of a row in bytes and may exceed 256 * 4, so the row is found through a
    // byte pointer before the cast to DWORD. The texel at x = 204, y = 26 becomes 0xFFCC1A00.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] =
                0xFF000000u | (static_cast<DWORD>(x) << 16) | (static_cast<DWORD>(y) << 8);
    tex->UnlockRect(0);

    // With identity matrices the normals in the table are already camera-space normals, and
    // corners at -1 and 1 cover the whole target.
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    d->SetTransform(D3DTS_WORLD, &identity);
    d->SetTransform(D3DTS_VIEW, &identity);
    d->SetTransform(D3DTS_PROJECTION, &identity);
    engine.SetLighting(false);
    // Without culling the winding of the strip does not matter. Without the depth test the quad
    // cannot be rejected, which matters because Clear below resets only the colour.
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetTexture(0, tex);
    engine.SetEnvironmentMap(0, identity, 0);

    // Expected values follow u = 0.5 + nx / 2 and v = 0.5 - ny / 2, scaled to a byte. In the
    // second row ny = -0.6 gives v = 0.8, about 204. nz does not enter the result; it brings the
    // normal to length 1.
    const struct {
        float nx, ny, nz;
        int red, green;
    } rows[] = {
        {0.6f, 0.8f, 0.0f, 204, 26},   // u = 0.5 + 0.3, v = 0.5 - 0.4
        {0.0f, -0.6f, -0.8f, 128, 204},
        {-0.8f, 0.0f, -0.6f, 26, 128},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.red);
        TLitVertex quad[4];
        const float xy[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        // The four corners share one normal, so the lookup is constant across the quad. Their own
        // texture coordinates are 0, 0, where the picture is black, so a device that used those
        // instead of the normal would fail the check.
        for (int i = 0; i < 4; ++i)
            quad[i] = TLitVertex{xy[i][0], xy[i][1], 0.5f, r.nx, r.ny, r.nz, 0xFFFFFFFF, 0, 0};
        d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(d->BeginScene(), S_OK);
        d->SetVertexShader(0x152);
        d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TLitVertex));
        d->EndScene();
        const DWORD c = Pixel(32, 32);
        EXPECT_NEAR(static_cast<int>((c >> 16) & 0xFF), r.red, 3);
        EXPECT_NEAR(static_cast<int>((c >> 8) & 0xFF), r.green, 3);
    }
    // The stage lets go of the texture before the test releases its own reference.
    d->SetTexture(0, nullptr);
    tex->Release();
}

} // namespace
