// The engine's callbacks apart from the keyboard: the frame dispatcher, the close request,
// device ready and lost, and the mouse.
#include "u_Variables.h"

namespace {

constexpr float kFrameCapSeconds = 0.015f;
constexpr float kSmallestFrameTime = 1e-8f;

} // namespace

void GameCreate() {}
void GameShutdown() {}
void GameDeviceCreated() {}

void GameFrame() {
    // The game screens and the exit sequence run at most about 66 frames per second.
    if (GameState >= gsPlay)
        AppServices.WaitFrame(kFrameCapSeconds);
    NowTicks = AppServices.TickCount();
    float elapsed = AppServices.GetElapsedTime();
    if (elapsed == 0.0f) {
        elapsed = kSmallestFrameTime;
        AppServices.SetElapsedTime(elapsed);
    }
    SlowFrame = elapsed > SlowFrameLimit;

    switch (GameState) {
    case gsFirstLoadingFrame:
    case gsLoading:
        AppServices.LoadingFrame();
        break;
    case gsMenu:
        AppServices.MenuFrame();
        break;
    case gsPlay:
        AppServices.PlayFrame();
        break;
    case gsBigHint:
        AppServices.BigHintFrame();
        break;
    case gsEnterGame:
        AppServices.EnterGameFrame();
        break;
    case gsExitShow:
        AppServices.ExitShowFrame();
        break;
    default:
        if (GameState >= gsFirstRoundTransition && GameState <= gsLastRoundTransition)
            AppServices.LevelTransitionFrame();
        else if (GameState >= gsFirstLeaveGame && GameState <= gsLastLeaveGame)
            AppServices.LeaveGameFrame();
        break;
    }

    if (BrightnessStep != 0)
        AppServices.DrawBrightness();

    if (ExitRequested) {
        AppServices.ExitCleanup();
        AppServices.Quit();
        AppServices.EndProcess(0);
    }
}

void GameCloseRequest(bool& canClose) {
    canClose = false;  // the window never closes by itself
    PreviousPage = pgMain;
    if (GameState == gsExitShow) {
        // A last picture that stays for good would only restart its time: the program ends.
        if (ExitPicturesLeft == 0 && StayOnLastPicture)
            ExitRequested = true;
        SlideDeadline = NowTicks;  // cut the current exit picture short
        return;
    }
    // While loading runs there is no menu to show the exit pictures over yet (no font, maybe no
    // pictures), so a close request then ends the program as if there were none.
    if (ExitPicturesLeft == 0 || GameState < gsMenu) {
        ExitRequested = true;
        return;
    }
    if (GameState > gsMenu)
        AppServices.StopMusicAndSounds();
    SlideDeadline = NowTicks;
    GameState = gsExitShow;
    AppServices.RebuildPage();
    CloseRequested = true;
}

void GameDeviceReady() { AppServices.DeviceReady(); }

void GameDeviceLost() { AppServices.DeviceLost(); }

void GameMouseDown(int button, std::uint8_t, std::int16_t, std::int16_t) {
    switch (button) {
    case 0:
        MouseState.LeftClicked = MouseState.LeftDown = true;
        break;
    case 1:
        MouseState.RightClicked = MouseState.RightDown = true;
        break;
    case 2:
        MouseState.MiddleClicked = MouseState.MiddleDown = true;
        break;
    default:
        break;
    }
}

void GameMouseMove(std::uint8_t, std::int16_t x, std::int16_t y) {
    MouseState.X = x;
    MouseState.Y = y;
}

void GameMouseUp(int button, std::uint8_t, std::int16_t, std::int16_t) {
    // Only the held flag goes; the click latch waits for its consumer.
    switch (button) {
    case 0:
        MouseState.LeftDown = false;
        break;
    case 1:
        MouseState.RightDown = false;
        break;
    case 2:
        MouseState.MiddleDown = false;
        break;
    default:
        break;
    }
}
