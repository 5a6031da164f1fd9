// The twelve procedures the engine calls: the frame dispatcher, the close request, device ready
// and lost, the mouse, and the player-name editor on the keyboard.
#include "u_Variables.h"

#include "vcl/Numbers.h"

namespace {

constexpr float kFrameCapSeconds = 0.015f;
constexpr float kSmallestFrameTime = 1e-8f;
constexpr std::size_t kMaxNameLength = 15;
constexpr int kPlayerItem = 11;

std::string PlayerPrefix() {
    return Language == lgGerman ? "SPIELER: " : "PLAYER: ";
}

} // namespace

void GameCreate() {}
void GameShutdown() {}
void GameDeviceCreated() {}
void GameKeyUp(WORD, std::uint8_t) {}

void GameFrame() {
    // The game screens and the exit sequence run at most about 66 frames per second.
    if (GameState >= gsPlay && AppServices.WaitFrame)
        AppServices.WaitFrame(kFrameCapSeconds);
    NowTicks = AppServices.TickCount ? AppServices.TickCount() : 0;
    float elapsed = AppServices.GetElapsedTime ? AppServices.GetElapsedTime() : 0.0f;
    if (elapsed == 0.0f) {
        elapsed = kSmallestFrameTime;
        if (AppServices.SetElapsedTime)
            AppServices.SetElapsedTime(elapsed);
    }
    SlowFrame = elapsed > SlowFrameLimit;

    const int slot = FrameHandlerSlot(GameState);
    if (slot >= 0 && FrameHandlers[static_cast<std::size_t>(slot)])
        FrameHandlers[static_cast<std::size_t>(slot)]();

    if (BrightnessStep != 0 && AppServices.DrawBrightness)
        AppServices.DrawBrightness();

    if (ExitRequested) {
        if (AppServices.ExitCleanup)
            AppServices.ExitCleanup();
        if (AppServices.Quit)
            AppServices.Quit();
        if (AppServices.EndProcess)
            AppServices.EndProcess(0);
    }
}

void GameCloseRequest(bool& canClose) {
    canClose = false;  // the window never closes by itself
    PreviousPage = pgMain;
    if (GameState == gsExitShow) {
        SlideDeadline = NowTicks;  // cut the current exit picture short
        return;
    }
    // While loading runs there is no menu to show the exit pictures over yet (no font, maybe no
    // pictures), so a close request then ends the program as if there were none.
    if (ExitPicturesLeft == 0 || GameState < gsMenu) {
        ExitRequested = true;
        return;
    }
    if (GameState > gsMenu && AppServices.StopMusicAndSounds)
        AppServices.StopMusicAndSounds();
    SlideDeadline = NowTicks;
    GameState = gsExitShow;
    if (AppServices.RebuildPage)
        AppServices.RebuildPage();
    CloseRequested = true;
}

void GameDeviceReady() {
    if (AppServices.DeviceReady)
        AppServices.DeviceReady();
}

void GameDeviceLost() {
    if (AppServices.DeviceLost)
        AppServices.DeviceLost();
}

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

void GameKeyDown(WORD key, std::uint8_t) {
    if (CurrentPage != pgLevelAndPlayer || !NameEntryActive)
        return;
    TLine& item = MenuItems[kPlayerItem];
    auto append = [&](char c) {
        if (PlayerName.size() < kMaxNameLength) {
            PlayerName += c;
            item.Text = PlayerPrefix() + PlayerName + "_";
        }
    };

    if (key == VK_BACK) {
        if (!PlayerName.empty()) {
            PlayerName.pop_back();
            item.Text = PlayerPrefix() + PlayerName + "_";
        }
    } else if (key == VK_RETURN) {
        if (!PlayerName.empty()) {
            if (vcl::Trim(PlayerName).empty())
                PlayerName = SavedPlayerName;
            item.Text = PlayerPrefix() + vcl::Trim(PlayerName);
            NameEntryActive = false;
            SavedPlayerName = PlayerName;
        }
    } else if (key == VK_ESCAPE) {
        // Escape gives the old name back and shows it at once; the page stays.
        PlayerName = SavedPlayerName;
        NameEntryActive = false;
        NameEntryEscaped = true;
        item.Text = PlayerPrefix() + PlayerName;
    } else if (key == VK_SPACE || (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
        append(static_cast<char>(key));
    } else if (key == VK_OEM_1) {
        append('\xDC');  // Ü
    } else if (key == VK_OEM_3) {
        append('\xD6');  // Ö
    } else if (key == VK_OEM_7) {
        append('\xC4');  // Ä
    }

    if (AppServices.LayoutItem)
        AppServices.LayoutItem("11-11,", LevelSetList.Count() <= 1 ? "11480," : "11520,", "111-A0104,");
}
