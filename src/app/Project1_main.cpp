// MainProgram: start-up in its fixed order, and the way the process ends.
#include "Project1.h"

#include "u_CheckSystem.h"
#include "u_MainGame.h"
#include "u_Menu.h"
#include "u_MenuText.h"
#include "u_Variables.h"
#include "u_music.h"

#include "qd_engine.h"
#include "u_Cursor.h"
#include "u_Effects.h"
#include "u_Encrypt.h"
#include "u_SkyBox.h"
#include "u_texture.h"

#include "win32/winuser.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void EndNow(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}

} // namespace

void EndProgram(int status) {
    if (Engine) {
        Engine->CleanupEnvironment();
        if (Engine->Window && IsWindow(Engine->Window))
            DestroyWindow(Engine->Window);
    }
    EndNow(status);
}

void CreateControllers() {
    Variables = new TVariables;
    Cipher = new TEncrypt;
    CheckSystem = new TCheckSystem;
    Effects = new TEffects;
    SkyBox = new TSkyBox;
    Menu = new TMenu;
    MenuText = new TMenuText;
    MainGame = new TMainGame;
    Cursor = new TCursor;
}

void CreatePictureRecords() {
    static TQDTexture background, next, cursor, font, preview, largeOverlay, smallOverlay, particle;
    BackgroundTexture = &background;
    NextBackgroundTexture = &next;
    CursorTexture = &cursor;
    FontTexture = &font;
    PreviewTexture = &preview;
    LargeOverlayTexture = &largeOverlay;
    SmallOverlayTexture = &smallOverlay;
    ParticleTexture = &particle;
}

void StartProgram() {
    BindSystemServices();
    BindGameServices();

    // 1. One instance only; nothing else exists yet.
    {
        TCheckSystem probe;
        if (probe.IsAlreadyRunning()) {
            SystemServices.Beep();
            ShowSystemMessage("You can\xB4t run multiple instances!", msWarning);
            EndNow(0);
        }
    }

    // 2. The controller objects, kept for the life of the process.
    CreateControllers();
    CreatePictureRecords();

    // 3. The desktop, and the mode the settings file may replace.
    DesktopWidth = static_cast<std::uint16_t>(GetSystemMetrics(SM_CXSCREEN));
    DesktopHeight = static_cast<std::uint16_t>(GetSystemMetrics(SM_CYSCREEN));
    DisplaySettings.Width = 640;
    DisplaySettings.Height = 480;
    DisplaySettings.Depth = 16;
    DisplaySettings.Fullscreen = true;

    // 4. and 5.
    RunStartupChecks();
    Menu->ReadStartupSettings();

    // 6. and 7. The engine, configured before anything else happens to it.
    Engine = new TQDEngine;
    Engine->Caption = kProgramCaption;
    Engine->Width = DisplaySettings.Width;
    Engine->Height = DisplaySettings.Height;
    // A mode larger than the desktop (a fullscreen one) would be centred off the screen: 0.
    Engine->WindowX = std::max(0, (int(DesktopWidth) - int(DisplaySettings.Width)) / 2);
    Engine->WindowY = std::max(0, (int(DesktopHeight) - int(DisplaySettings.Height)) / 2);
    Engine->BitDepth = DisplaySettings.Depth;
    Engine->Fullscreen = DisplaySettings.Fullscreen;
    Engine->ShowCursor = false;
    Engine->OnCreate = GameCreate;
    Engine->OnShutdown = GameShutdown;
    Engine->OnCloseRequest = GameCloseRequest;
    Engine->OnFrame = GameFrame;
    Engine->OnDeviceCreated = GameDeviceCreated;
    Engine->OnDeviceReady = GameDeviceReady;
    Engine->OnDeviceLost = GameDeviceLost;
    Engine->OnMouseDown = GameMouseDown;
    Engine->OnMouseMove = GameMouseMove;
    Engine->OnMouseUp = GameMouseUp;
    Engine->OnKeyDown = GameKeyDown;
    Engine->OnKeyUp = GameKeyUp;
    BindEngineServices();

    // 8. Shadows need 4 stencil bits; without them the game runs with shadows off.
    ChooseStencil([] { return Engine->CheckDisplaySupport(); },
                  [](int bits) { Engine->MinStencilBits = static_cast<DWORD>(bits); });

    // 9. Window and device.
    if (FAILED(Engine->Start())) {
        std::fprintf(stderr, "CAIRNFALL: the window or the graphics device cannot be made.\n");
        EndProgram(1);
    }

    // 10. What the device can do in the chosen mode decides the anti-aliasing level.
    CheckSystem->CheckMultiSampleTypes();
    DropUnsupportedAntiAliasing(Engine->Fullscreen);
    MultiSampleCaps.EditLevel = MultiSampleCaps.AntiAliasLevel;

    // 11. Sound and music; without a device the engine stays silent.
    MusicEngine = new TQDMusicEngine;
    MusicEngine->Init(Engine->Window, 128, 8);

    // 12.
    Menu->ApplyScreenMode("", true);
}

void MainProgram() {
    StartProgram();
    // 13.
    Engine->Run();

    // The run loop ends without the exit sequence only when the graphics runtime was refused
    // or the device stayed unusable.
    ExitCleanup();
    EndProgram(StartupRefused || Engine->DeviceGaveUp ? 1 : 0);
}
