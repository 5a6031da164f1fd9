// The scene's device life cycle and run loop, on the recording device with scripted events.
#include "u_scene.h"

#include "d3d8/d3d8test.h"
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {


// Counts the recorded calls whose text begins with "Reset", whatever arguments follow. Gives -1
// when the device has no call record, so a missing record never looks like a device that was not
// reset.
int Resets(IDirect3DDevice8* device) {
    auto* calls = D3D8RecordedCalls(device);
    return calls ? static_cast<int>(std::count_if(calls->begin(), calls->end(),
                                                  [](const std::string& c) { return c.rfind("Reset", 0) == 0; }))
                 : -1;
}

// A scene that writes down what the loop asks of it.
class TTestScene : public TBasisScene {
public:
    // Each release and prepare entry carries the number of Resets recorded so far. "release@0"
    // followed by "prepare@1" therefore proves that exactly one Reset fell between the two, which
    // the names alone would not show.
    std::vector<std::string> events;
    std::vector<UINT> handled;
    int frames = 0;
    int shutdowns = 0;
    int timers = 0;
    bool failFrames = false;
    int leakOnRelease = 0;  // releases that keep a default-pool buffer alive (the reset then fails)
    // Holds the one reference to the buffer that blocks a reset. The next release, or the
    // destruction of the device objects, lets it go.
    IDirect3DVertexBuffer8* leaked = nullptr;

    HRESULT PrepareDeviceObjects() override {
        events.push_back("prepare@" + std::to_string(Resets(Device)));
        return S_OK;
    }
    HRESULT ReleaseVolatileObjects() override {
        // The buffer of the previous release goes first, so one leak spoils one reset. With
        // leakOnRelease at 1, the first release creates a buffer and its Reset fails; the second
        // frees it, creates none, and the next Reset can succeed.
        if (leaked) {
            leaked->Release();
            leaked = nullptr;
        }
        // Direct3D 8 refuses a Reset while a resource in the default pool is alive, so a single
        // forgotten buffer is enough to fail it. Without a device the count is not used up.
        if (leakOnRelease > 0 && Device) {
            --leakOnRelease;
            Device->CreateVertexBuffer(112, D3DUSAGE_WRITEONLY, 0x144, D3DPOOL_DEFAULT, &leaked);
        }
        events.push_back("release@" + std::to_string(Resets(Device)));
        return S_OK;
    }
    // A failing update stands for a failed frame. The frames counter counts draws, so it says
    // nothing about passes that failed here.
    HRESULT UpdateFrame() override { return failFrames ? E_FAIL : S_OK; }
    HRESULT DrawFrame() override {
        ++frames;
        events.push_back("frame");
        return S_OK;
    }
    HRESULT DestroyDeviceObjects() override {
        // A scene can end right after a failed reset with the buffer still held. Setting the
        // pointer to null keeps either release path from letting the same reference go twice.
        if (leaked) {
            leaked->Release();
            leaked = nullptr;
        }
        return S_OK;
    }
    HRESULT ShutdownApp() override {
        ++shutdowns;
        return S_OK;
    }
    // Takes down every message that gets past the scene's own filtering and answers 1 without
    // acting on it. An empty list after a message was sent means the scene kept it to itself.
    LRESULT HandleMessage(HWND, UINT message, WPARAM, LPARAM) override {
        handled.push_back(message);
        if (message == WM_TIMER)
            ++timers;
        return 1;
    }
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before the clock and the offscreen switch are set, so that both are
        // applied to a fresh state.
        win32::ResetForTests();
        win32::SetClockSource(&clock);
        win32::SetOffscreenWindows(true);
        D3D8RecordingDesktop = TD3D8RecordingDesktop{};  // 1280 x 1024, 32 bits
    }
    void TearDown() override {
        win32::ResetForTests();
    }

    // A windowed 800 x 600 scene with its device, made the way the program entry makes it.
    void Start(TTestScene& scene, bool fullscreen = false, DWORD w = 800, DWORD h = 600, DWORD bits = 32) {
        // The scene reads its wishes while the device is made, so they have to be in place before
        // CreateEnvironment. The function returns void because ASSERT_EQ requires it.
        scene.Width = w;
        scene.Height = h;
        scene.BitDepth = bits;
        scene.Fullscreen = fullscreen;
        ASSERT_EQ(scene.CreateEnvironment(nullptr), S_OK);
        // Drops what creation itself logged, so tests compare only what happens afterwards. The
        // counters for frames, timers and shutdowns are not touched.
        scene.events.clear();
        scene.handled.clear();
    }

    // Plays the script through the scene's loop and returns the loop's exit code: kScriptEnded
    // when the script ran out, 0 when the scene quit by itself. The script is a local of the
    // calling test, so it is unhooked before returning.
    int Run(TTestScene& scene, win32::TScriptedEvents& script) {
        win32::SetScriptedEvents(&script);
        const int code = scene.Run();
        win32::SetScriptedEvents(nullptr);
        return code;
    }

    // The scripts get this same clock, so an Advance step moves the time that the scene and its
    // timers see. As a fixture member it outlives the reset in TearDown.
    win32::TFakeClock clock;
};

TEST_F(SceneTest, LostDeviceSkipsFramesThenReleasesResetsAndPrepares) {
    TTestScene scene;
    Start(scene);
    win32::TScriptedEvents script(&clock);
    // DEVICELOST means the device cannot be reset yet, DEVICENOTRESET that it now can. The script
    // does not set the level back to D3D_OK; the last frame is expected after the Reset alone.
    script.Idle()
        .Call([&] { D3D8SetCooperativeLevelForTests(scene.Device, D3DERR_DEVICELOST); })
        .Idle(2)
        .Call([&] { D3D8SetCooperativeLevelForTests(scene.Device, D3DERR_DEVICENOTRESET); })
        .Idle()
        .Idle();
    EXPECT_EQ(Run(scene, script), win32::kScriptEnded);
    const int before = 0;
    // One frame, two skipped passes, the reset pass (release, Reset, prepare) and a frame.
    EXPECT_EQ(scene.events, (std::vector<std::string>{"frame", "release@" + std::to_string(before),
                                                      "prepare@" + std::to_string(before + 1), "frame"}));
    auto* calls = D3D8RecordedCalls(scene.Device);
    ASSERT_NE(calls, nullptr);
    // One Present for each of the two frames; the skipped passes and the reset pass present
    // nothing.
    EXPECT_EQ(std::count(calls->begin(), calls->end(), "Present"), 2);
    scene.CleanupEnvironment();
}

TEST_F(SceneTest, InactiveWindowDrawsNothingButTimersArrive) {
    TTestScene scene;
    Start(scene);
    // The period equals one Advance step below, so three steps must bring exactly three timer
    // messages.
    ASSERT_NE(SetTimer(scene.Window, 1, 200, nullptr), 0u);
    win32::TScriptedEvents script(&clock);
    // Starts at -1 so that a scripted call that never ran cannot pass for a count of frames.
    int framesWhileMinimised = -1;
    script.Idle()
        .Minimize()
        .Idle(3)  // nothing waiting: an inactive loop waits instead of drawing
        .Advance(200)
        .Advance(200)
        .Advance(200)
        .Call([&] { framesWhileMinimised = scene.frames; })
        .Restore()
        .Idle(2);
    Run(scene, script);
    // The one frame is from before minimising. The two idle passes after Restore then bring the
    // total to 3.
    EXPECT_EQ(framesWhileMinimised, 1);
    EXPECT_EQ(scene.timers, 3);
    EXPECT_EQ(scene.frames, 3);
    scene.CleanupEnvironment();
}

TEST_F(SceneTest, ApplicationDeactivationStopsFramesToo) {
    TTestScene scene;
    Start(scene);
    win32::TScriptedEvents script(&clock);
    script.FocusLost().Idle(3).FocusGained().Idle();
    Run(scene, script);
    // Only the pass after the focus returns draws; the three idle passes without focus add
    // nothing.
    EXPECT_EQ(scene.frames, 1);
    EXPECT_TRUE(scene.AppActive);
    scene.CleanupEnvironment();
}

TEST_F(SceneTest, ResizeTable) {
    struct Row {
        const char* what;
        int leaks;            // releases that make the reset fail
        bool move;            // a move with the client size unchanged
        int newW, newH;
        int resets;           // Resets the device saw
        bool ready;
        UINT bbW, bbH;
    };
    // In the failing row the refused Reset still counts as one, and the presentation parameters
    // keep the 640 x 480 that was asked for. What tells it from a success is Ready, and that no
    // frame is drawn.
    const Row rows[] = {
        {"move only", 0, true, 800, 600, 0, true, 800, 600},
        {"new size", 0, false, 1024, 768, 1, true, 1024, 768},
        {"failing reset", 1, false, 640, 480, 1, false, 640, 480},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TTestScene scene;
        Start(scene);
        // The difference is compared, so a Reset made during creation would not upset the table.
        const int resetsBefore = Resets(scene.Device);
        scene.leakOnRelease = r.leaks;
        win32::TScriptedEvents script(&clock);
        if (r.move)
            script.Moved(300, 200);
        else
            script.SizeChanged(r.newW, r.newH);
        script.Idle();
        Run(scene, script);
        EXPECT_EQ(Resets(scene.Device) - resetsBefore, r.resets);
        EXPECT_EQ(scene.Ready, r.ready);
        EXPECT_EQ(scene.PresentParams.BackBufferWidth, r.bbW);
        EXPECT_EQ(scene.PresentParams.BackBufferHeight, r.bbH);
        EXPECT_EQ(scene.frames, r.ready ? 1 : 0);
        // The back buffer's description is checked only after a reset that succeeded.
        if (r.ready && r.resets) {
            EXPECT_EQ(scene.BackBufferDesc.Width, r.bbW);
            EXPECT_EQ(scene.BackBufferDesc.Height, r.bbH);
        }
        scene.CleanupEnvironment();
    }
}

TEST_F(SceneTest, FailedResizeRecoversOnALaterResize) {
    TTestScene scene;
    Start(scene);
    scene.leakOnRelease = 1;
    win32::TScriptedEvents script(&clock);
    // The first resize leaks a buffer, its Reset fails, and both idle passes draw nothing. The
    // second resize frees that buffer before its Reset, which succeeds, so the single frame comes
    // from the last pass.
    script.SizeChanged(640, 480).Idle(2).SizeChanged(1024, 768).Idle();
    Run(scene, script);
    EXPECT_TRUE(scene.Ready);
    EXPECT_EQ(scene.frames, 1);
    EXPECT_EQ(scene.BackBufferDesc.Width, 1024u);
    scene.CleanupEnvironment();
}

TEST_F(SceneTest, DisplayModeChangeTable) {
    struct Row {
        const char* what;
        DWORD w, h, bits;
        bool fullscreen;
        bool canWindow;
        int leaks;
        HRESULT result;
        DWORD endW, endH;
        bool endFullscreen;
    };
    // Every row starts from an 800 x 600 window, so an end state of 800 x 600 without full screen
    // means the change was refused or taken back.
    const Row rows[] = {
        {"full screen mode in the table", 1024, 768, 32, true, true, 0, S_OK, 1024, 768, true},
        {"16-bit full screen", 640, 480, 16, true, true, 0, S_OK, 640, 480, true},
        {"mode not in the table", 1000, 700, 32, true, true, 0, E_FAIL, 800, 600, false},
        {"window on a device that cannot", 640, 480, 32, false, false, 0, E_FAIL, 800, 600, false},
        {"another window size", 640, 480, 32, false, true, 0, S_OK, 640, 480, false},
        {"failing reset goes back", 1024, 768, 32, true, true, 1, D3DERR_INVALIDCALL, 800, 600, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TTestScene scene;
        Start(scene);
        TD3DDeviceInfo& device = scene.Graphics.Adapters[scene.Graphics.CurrentAdapter]
                                     .Devices[scene.Graphics.Adapters[scene.Graphics.CurrentAdapter].CurrentDevice];
        // Set after Start, which itself makes a windowed device, so that only the mode change
        // meets the altered flag.
        device.CanDoWindowed = r.canWindow;
        // With one leak the Reset into the new mode fails, while the release on the way back frees
        // the buffer and the old mode's Reset succeeds. The caller still gets the first failure,
        // D3DERR_INVALIDCALL, although the scene is usable again.
        scene.leakOnRelease = r.leaks;
        const HRESULT hr = scene.ChangeDisplayMode(r.w, r.h, r.bits, r.fullscreen);
        EXPECT_EQ(hr, r.result);
        EXPECT_EQ(scene.Width, r.endW);
        EXPECT_EQ(scene.Height, r.endH);
        EXPECT_EQ(scene.Fullscreen, r.endFullscreen);
        EXPECT_EQ(scene.Windowed, !r.endFullscreen);
        EXPECT_TRUE(scene.Ready);
        EXPECT_FALSE(scene.DeviceGaveUp);
        EXPECT_EQ(scene.PresentParams.BackBufferWidth, r.endW);
        EXPECT_EQ(scene.PresentParams.BackBufferHeight, r.endH);
        EXPECT_EQ(scene.PresentParams.Windowed, r.endFullscreen ? FALSE : TRUE);
        // The window itself has to follow the mode: a popup without a frame in full screen, an
        // ordinary window otherwise, also after a change that was taken back.
        const DWORD style = static_cast<DWORD>(GetWindowLongA(scene.Window, GWL_STYLE));
        EXPECT_EQ((style & WS_POPUP) != 0, r.endFullscreen);
        // Only a full-screen mode comes from the device's table, so CurrentMode is checked only
        // there; it must point at the size and depth asked for.
        if (r.endFullscreen) {
            const TD3DModeEntry& m = device.Modes[device.CurrentMode];
            EXPECT_EQ(m.Width, r.w);
            EXPECT_EQ(m.Height, r.h);
            EXPECT_TRUE(FormatHasBits(m.Format, r.bits));
        }
        // The device draws again in whatever mode it ended in.
        EXPECT_EQ(scene.PresentFrame(), S_OK);
        scene.CleanupEnvironment();
    }
}

// Direct3D takes only the default presentation interval in a window; the full screen presents at
// once. A mode change used to keep the interval the device was made with, so a device made in
// full screen could not be reset into a window.
TEST_F(SceneTest, PresentationParametersFollowTheModeAfterEveryChange) {
    // All four pairs of start and target, so that staying in the same kind of mode is checked as
    // well as crossing over.
    const struct {
        bool startFullscreen;
        bool toFullscreen;
    } rows[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.startFullscreen ? "full screen" : "window") + " to " +
                     (r.toFullscreen ? "full screen" : "window"));
        TTestScene scene;
        // Starts at a size other than the 800 x 600 asked for below, so that even window to window
        // is a real change.
        Start(scene, r.startFullscreen, 1024, 768);
        EXPECT_EQ(scene.PresentParams.FullScreen_PresentationInterval,
                  r.startFullscreen ? D3DPRESENT_INTERVAL_IMMEDIATE : D3DPRESENT_INTERVAL_DEFAULT);
        ASSERT_EQ(scene.ChangeDisplayMode(800, 600, 32, r.toFullscreen), S_OK);
        const D3DPRESENT_PARAMETERS& p = scene.PresentParams;
        EXPECT_EQ(p.FullScreen_PresentationInterval,
                  r.toFullscreen ? D3DPRESENT_INTERVAL_IMMEDIATE : D3DPRESENT_INTERVAL_DEFAULT);
        EXPECT_EQ(p.Windowed, r.toFullscreen ? FALSE : TRUE);
        EXPECT_EQ(p.BackBufferWidth, 800u);
        EXPECT_EQ(p.BackBufferHeight, 600u);
        // From here on the values are the same in a window and in full screen; a change must carry
        // them over, and the device keeps the scene's window.
        EXPECT_EQ(p.BackBufferCount, 1u);
        EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_DISCARD);
        EXPECT_TRUE(p.EnableAutoDepthStencil);
        EXPECT_EQ(p.hDeviceWindow, scene.Window);
        scene.CleanupEnvironment();
    }
}

TEST_F(SceneTest, ModeChangeThatCannotGoBackEndsTheProgram) {
    std::vector<std::string> boxes;
    // Catches the message boxes and answers OK at once, so that nothing waits for a person.
    win32::SetMessageBoxSink([&](const std::string& text, const std::string&, UINT) {
        boxes.push_back(text);
        return IDOK;
    });
    TTestScene scene;
    Start(scene);
    // Two leaks spoil both attempts. The release for the new mode creates a buffer and that Reset
    // fails; the release for going back frees it but creates another, so the old mode's Reset
    // fails too.
    scene.leakOnRelease = 2;
    EXPECT_FALSE(SUCCEEDED(scene.ChangeDisplayMode(1024, 768, 32, true)));
    EXPECT_TRUE(scene.DeviceGaveUp);
    EXPECT_TRUE(scene.QuitRequested);
    EXPECT_EQ(scene.Width, 800u);  // a failing mode is never what the settings see
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("No valid screen-resolution", 0), 0u);
    // On its way out the scene tries no further mode and says nothing more.
    const int resets = Resets(scene.Device);
    // The 800 x 600 window is what the scene began with, so the refusal comes from the scene
    // having given up and not from the mode. Neither a Reset nor a second message box may follow.
    EXPECT_EQ(scene.ChangeDisplayMode(800, 600, 32, false), E_FAIL);
    EXPECT_EQ(Resets(scene.Device), resets);
    EXPECT_EQ(boxes.size(), 1u);
    win32::TScriptedEvents script(&clock);
    script.Idle(5);
    Run(scene, script);
    // The test does not clean up itself: the loop sees the quit request and does so on its way
    // out.
    EXPECT_EQ(scene.Device, nullptr);
    EXPECT_EQ(scene.shutdowns, 1);
}

TEST_F(SceneTest, DeviceChoiceTable) {
    struct Row {
        const char* what;
        bool fullscreen;
        DWORD w, h, bits;
        HRESULT result;
        bool windowed;
    };
    // A window may have any size, as 1000 x 700 shows, while full screen needs a mode with both
    // the size and the depth. In the failing rows the last column is not looked at.
    const Row rows[] = {
        {"window", false, 800, 600, 32, S_OK, true},
        {"window of a size with no full-screen mode", false, 1000, 700, 32, S_OK, true},
        {"full screen 32", true, 1024, 768, 32, S_OK, false},
        {"full screen 16", true, 800, 600, 16, S_OK, false},
        {"full screen size not offered", true, 1000, 700, 32, E_FAIL, false},
        {"full screen depth not offered", true, 800, 600, 24, E_FAIL, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TTestScene scene;
        scene.Width = r.w;
        scene.Height = r.h;
        scene.BitDepth = r.bits;
        scene.Fullscreen = r.fullscreen;
        // Called directly and not through Start, which insists on success.
        EXPECT_EQ(scene.CreateEnvironment(nullptr), r.result);
        // A failed creation must leave neither device nor Direct3D object behind, so these rows
        // need no cleanup.
        if (FAILED(r.result)) {
            EXPECT_EQ(scene.Device, nullptr);
            EXPECT_EQ(scene.D3D, nullptr);
            EXPECT_FALSE(scene.Ready);
            continue;
        }
        EXPECT_TRUE(scene.Ready);
        EXPECT_TRUE(scene.Active);
        EXPECT_EQ(scene.Windowed, r.windowed);
        EXPECT_EQ(scene.PresentParams.Windowed, r.windowed ? TRUE : FALSE);
        EXPECT_EQ(scene.PresentParams.BackBufferWidth, r.w);
        EXPECT_EQ(scene.PresentParams.BackBufferHeight, r.h);
        if (r.fullscreen) {
            const TD3DAdapterInfo& a = scene.Graphics.Adapters[scene.Graphics.CurrentAdapter];
            const TD3DDeviceInfo& d = a.Devices[a.CurrentDevice];
            // In full screen the back buffer must have the very format of the chosen table entry,
            // not just one of the same depth.
            EXPECT_EQ(scene.PresentParams.BackBufferFormat, d.Modes[d.CurrentMode].Format);
            EXPECT_TRUE(FormatHasBits(scene.PresentParams.BackBufferFormat, r.bits));
        }
        scene.CleanupEnvironment();
    }
}

TEST_F(SceneTest, TheChooserDecidesWhenAsked) {
    TTestScene scene;
    scene.ShowDialog = true;
    scene.Fullscreen = true;  // the chooser's window check box wins over the request
    scene.Width = 1024;
    scene.Height = 768;
    scene.BitDepth = 32;
    // The player goes on with what the chooser shows ("Weiter").
    win32::TScriptedEvents script(&clock);
    script.MouseButton(1, true, 56, 195).MouseButton(1, false, 56, 195);
    // The script is hooked up by hand because the chooser takes its clicks inside
    // CreateEnvironment, before any loop runs.
    win32::SetScriptedEvents(&script);
    ASSERT_EQ(scene.CreateEnvironment(nullptr), S_OK);
    win32::SetScriptedEvents(nullptr);
    EXPECT_TRUE(scene.Windowed);
    EXPECT_EQ(scene.PresentParams.Windowed, TRUE);
    scene.CleanupEnvironment();
}

TEST_F(SceneTest, FullScreenMessageFilter) {
    // Windows uses the low four bits of a WM_SYSCOMMAND parameter itself, so they must be masked
    // off before comparing: SC_MOVE | 2 is 0xF012, and with 0xFFF0 it becomes 0xF010, plain
    // SC_MOVE. The six entries are thus five commands.
    const WPARAM swallowed[] = {SC_SIZE, SC_MOVE, SC_MAXIMIZE, SC_KEYMENU, SC_MONITORPOWER, SC_MOVE | 2};
    for (bool fullscreen : {true, false}) {
        SCOPED_TRACE(fullscreen);
        TTestScene scene;
        Start(scene, fullscreen, 800, 600, 32);
        for (WPARAM cmd : swallowed) {
            scene.handled.clear();
            const LRESULT r = SendMessageA(scene.Window, WM_SYSCOMMAND, cmd, 0);
            if (fullscreen) {
                EXPECT_EQ(r, 1);
                // The test's handler answers 1 as well, so the result alone proves nothing; the
                // empty list shows that the message was stopped before it.
                EXPECT_TRUE(scene.handled.empty());
            } else {
                EXPECT_EQ(scene.handled, std::vector<UINT>{WM_SYSCOMMAND});
            }
        }
        scene.handled.clear();
        SendMessageA(scene.Window, WM_SYSCOMMAND, SC_MINIMIZE, 0);  // not one of the five
        EXPECT_EQ(scene.handled, std::vector<UINT>{WM_SYSCOMMAND});
        scene.handled.clear();
        const LRESULT cursor = SendMessageA(scene.Window, WM_SETCURSOR, 0, HTCLIENT);
        if (fullscreen) {
            // TRUE tells Windows that the cursor has been dealt with, so no default cursor is set
            // over the full-screen picture.
            EXPECT_EQ(cursor, TRUE);
            EXPECT_TRUE(scene.handled.empty());
        } else {
            EXPECT_EQ(scene.handled, std::vector<UINT>{WM_SETCURSOR});
        }
        scene.CleanupEnvironment();
    }
}

TEST_F(SceneTest, MinimumTrackingSizeAndPaintWhileNotReady) {
    TTestScene scene;
    Start(scene);
    // Zeroed first, so the 100 x 100 below can only come from the answer to the message.
    MINMAXINFO mmi{};
    SendMessageA(scene.Window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    EXPECT_EQ(mmi.ptMinTrackSize.x, 100);
    EXPECT_EQ(mmi.ptMinTrackSize.y, 100);
    SendMessageA(scene.Window, WM_PAINT, 0, 0);
    EXPECT_EQ(scene.frames, 0);  // ready: the loop draws, paint does not
    // Set by hand while the device still works, so that the flag alone decides whether a paint
    // message draws.
    scene.Ready = false;
    SendMessageA(scene.Window, WM_PAINT, 0, 0);
    EXPECT_EQ(scene.frames, 1);
    scene.CleanupEnvironment();
}

TEST_F(SceneTest, CleanupTwiceIsHarmless) {
    TTestScene scene;
    Start(scene);
    scene.CleanupEnvironment();
    scene.CleanupEnvironment();
    // Two cleanups but one shutdown: the second finds the scene already ended and does not call
    // ShutdownApp again.
    EXPECT_EQ(scene.shutdowns, 1);
    EXPECT_EQ(scene.Device, nullptr);
    EXPECT_EQ(scene.D3D, nullptr);
    EXPECT_FALSE(scene.Active);
    EXPECT_FALSE(scene.Ready);
}

TEST_F(SceneTest, QuitRequestCleansUpAndEndsTheLoop) {
    TTestScene scene;
    Start(scene);
    win32::TScriptedEvents script(&clock);
    // The request comes during the second pass: that pass ends, and the loop with it.
    script.Idle().Call([&] { scene.QuitRequested = true; }).Idle(5);
    // The code is 0 and not kScriptEnded, and idle steps are left over: the loop ended by the
    // request, not for want of events.
    EXPECT_EQ(Run(scene, script), 0);
    EXPECT_EQ(scene.frames, 2);
    EXPECT_FALSE(script.Done());
    EXPECT_EQ(scene.shutdowns, 1);
    EXPECT_EQ(scene.Device, nullptr);
}

TEST_F(SceneTest, AFailedFrameAsksToCloseAndAnUnusableDeviceEndsTheLoop) {
    TTestScene scene;
    Start(scene);
    scene.failFrames = true;
    win32::TScriptedEvents script(&clock);
    // The idle steps fall at 0, 500, 1000 ms and so on; the eleventh is at 5000 ms, which gives
    // the 11 close requests expected below. The test's handler only records WM_CLOSE, so the
    // window stays and the loop can go on trying.
    for (int i = 0; i < 12; ++i)
        script.Idle().Advance(500);
    script.Idle(20);
    Run(scene, script);
    const long closes = std::count(scene.handled.begin(), scene.handled.end(), WM_CLOSE);
    EXPECT_TRUE(scene.DeviceGaveUp);
    // One close request per failed pass, for the five seconds the loop keeps trying.
    EXPECT_EQ(closes, 11);
    EXPECT_EQ(scene.shutdowns, 1);
}

TEST_F(SceneTest, FramesThatRecoverDoNotEndTheLoop) {
    TTestScene scene;
    Start(scene);
    scene.failFrames = true;
    win32::TScriptedEvents script(&clock);
    // Two failing spells of 4000 ms each, both under the five seconds the loop allows. The first
    // and last failures lie 12000 ms apart, so the good frame between them has to start the count
    // afresh.
    script.Idle().Advance(4000).Idle().Call([&] { scene.failFrames = false; }).Idle().Advance(4000);
    script.Call([&] { scene.failFrames = true; }).Idle().Advance(4000).Idle();
    EXPECT_EQ(Run(scene, script), win32::kScriptEnded);
    EXPECT_FALSE(scene.DeviceGaveUp);
    scene.CleanupEnvironment();
}

TEST_F(SceneTest, WindowBeyondTheDesktopIsPlacedAtZero) {
    TTestScene scene;
    // Set before Start, which leaves the position alone, so that the window is created with these
    // negative coordinates.
    scene.WindowX = -320;
    scene.WindowY = -60;
    Start(scene);
    RECT r;
    GetWindowRect(scene.Window, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    // A change to another window size must not bring the negative position back.
    EXPECT_EQ(scene.ChangeDisplayMode(640, 480, 32, false), S_OK);
    EXPECT_EQ(scene.WindowBounds.left, 0);
    EXPECT_EQ(scene.WindowBounds.top, 0);
    scene.CleanupEnvironment();
}

TEST_F(SceneTest, CheckDisplaySupport) {
    TTestScene scene;
    scene.Fullscreen = true;
    scene.Width = 1024;
    scene.Height = 768;
    scene.BitDepth = 16;
    // Asked without a device having been made. In full screen 1000 x 768 fails for want of a mode;
    // the same size passes for a window, which needs none.
    EXPECT_TRUE(scene.CheckDisplaySupport());
    scene.Width = 1000;
    EXPECT_FALSE(scene.CheckDisplaySupport());
    scene.Fullscreen = false;
    EXPECT_TRUE(scene.CheckDisplaySupport());
}

} // namespace
