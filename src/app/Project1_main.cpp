// MainProgram: start-up in its fixed order, and how the application's services reach the
// window layer.
#include "Project1.h"

#include "u_CheckSystem.h"
#include "u_MainGame.h"
#include "u_MainGame_round.h"
#include "u_Menu.h"
#include "u_Variables.h"
#include "u_music.h"

#include "qd_engine.h"
#include "u_Cursor.h"
#include "u_Effects.h"
#include "u_SkyBox.h"
#include "u_camera.h"
#include "u_input.h"

#include "audio/mmsystem.h"
#include "win32/win32.h"
#include "win32/winuser.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kCaption = "Cairnfall";

// The start-up checks asked the application to end (the graphics runtime is missing or old).
bool g_refused = false;

[[noreturn]] void EndNow(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}

TRegistryAnswer ReadRegistry(const std::string& key, const std::string& value) {
    TRegistryAnswer answer;
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return answer;
    answer.KeyOpened = true;
    char buf[256] = {};
    DWORD size = sizeof buf - 1;
    DWORD type = 0;
    if (RegQueryValueExA(k, value.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) == ERROR_SUCCESS &&
        type == REG_SZ)
        answer.Value.assign(buf, strnlen(buf, sizeof buf));
    RegCloseKey(k);
    return answer;
}

void BindSystemServices() {
    SystemServices.ShowMessage = [](const std::string& text, TMessageStyle style) {
        const UINT icon = style == msError ? MB_ICONERROR : style == msWarning ? MB_ICONWARNING : 0;
        MessageBoxA(nullptr, text.c_str(), kCaption, MB_OK | icon);
    };
    SystemServices.Beep = [] { MessageBeep(MB_OK); };
    SystemServices.PostQuit = [] {
        g_refused = true;
        PostQuitMessage(0);
    };
    SystemServices.AnotherInstanceRuns = [] { return win32::AnotherInstanceRunning(); };
    SystemServices.ReadRegistry = ReadRegistry;
    SystemServices.DesktopBitsPerPixel = DesktopBitsOfFirstAdapter;
    SystemServices.EnumerateModes = ModesOfFirstAdapter;
    SystemServices.WaveOutDeviceCount = [] { return static_cast<int>(waveOutGetNumDevs()); };
    AppServices.EndProcess = [](int status) { EndNow(status); };
    AppServices.StopMusicAndSounds = StopMusicAndSounds;
    AppServices.StopAndFreeMusic = StopAndFreeMusic;
    MusicServices.FeedMusic = [] {
        if (MusicEngine)
            MusicEngine->TimerTick();
    };
    AppServices.TickCount = [] { return static_cast<std::uint32_t>(GetTickCount()); };
}

// Once the engine exists the device and the window go before the process ends, so the desktop
// is left as it was.
[[noreturn]] void EndProgram(int status) {
    if (Engine) {
        Engine->CleanupEnvironment();
        if (Engine->Window && IsWindow(Engine->Window))
            DestroyWindow(Engine->Window);
    }
    EndNow(status);
}

TD3DDeviceInfo* CurrentDevice() {
    if (!Engine || Engine->Graphics.NumAdapters == 0)
        return nullptr;
    TD3DAdapterInfo& adapter = Engine->Graphics.Adapters[Engine->Graphics.CurrentAdapter];
    return adapter.NumDevices > 0 ? &adapter.Devices[adapter.CurrentDevice] : nullptr;
}

// The camera keeps its field of view; near and far planes are 5 and 400.
void SetCameraAspect(float aspect) {
    if (Camera)
        Camera->SetProjection(Camera->Fov, aspect, 5.0f, 400.0f);
}

// After device creation and after every reset.
void DeviceReady() {
    Engine->SetDirectionalLight(D3DCOLORVALUE{1, 1, 1, 0}, D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 0},
                                D3DCOLORVALUE{0, 0, 0, 0}, D3DVECTOR{2.3f, -45.9f, 6.0f}, 0.0f, 0);
    CheckSystem->CreateReflectionTarget(512);
    const bool wide = WideDesktop && Engine->Fullscreen && DesktopHeight > 0;
    SetCameraAspect(wide ? float(DesktopWidth) / float(DesktopHeight)
                         : float(Engine->Width) / float(std::max<DWORD>(Engine->Height, 1)));
    if (Engine->Device)
        Engine->Device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
}

void BindEngineServices() {
    AppServices.GetElapsedTime = [] { return Engine->ElapsedTime; };
    AppServices.SetElapsedTime = [](float v) { Engine->ElapsedTime = v; };
    AppServices.WaitFrame = [](float seconds) { Engine->WaitFrame(seconds); };
    AppServices.DrawBrightness = [] { Engine->DrawBrightness(); };
    AppServices.Quit = [] { Engine->Quit(); };
    AppServices.ExitCleanup = ExitCleanup;
    AppServices.DeviceReady = DeviceReady;
    AppServices.DeviceLost = ReleaseReflectionTarget;
    AppServices.EndProcess = [](int status) { EndProgram(status); };
    ScreenServices.Current = [] {
        return TScreenState{Engine->Width, Engine->Height, static_cast<std::int32_t>(Engine->BitDepth),
                            Engine->Fullscreen};
    };
    ScreenServices.SetWindowPosition = [](std::uint32_t x, std::uint32_t y) {
        Engine->WindowX = static_cast<LONG>(x);
        Engine->WindowY = static_cast<LONG>(y);
    };
    ScreenServices.ChangeDisplayMode = [](std::uint32_t w, std::uint32_t h, std::int32_t depth, bool fullscreen) {
        return Engine->ChangeDisplayMode(w, h, static_cast<DWORD>(depth), fullscreen);
    };
    ScreenServices.SetMultiSample = [](std::uint32_t type, std::uint32_t swapEffect) {
        if (TD3DDeviceInfo* device = CurrentDevice()) {
            device->MultiSampleType = type;
            device->SwapEffect = swapEffect;
        }
    };
    ScreenServices.SetBrightness = [](std::int32_t value) {
        Engine->Brightness = value;
        Engine->SetBrightness(value);
    };
    ScreenServices.UpdateAspectRatio = [] { return CheckSystem->UpdateAspectRatio(); };
}

// The play screens' handlers in the dispatcher, and what the round needs from the music engine
// and the input engine.
void BindGameServices() {
    FrameHandlers[fhPlay] = TMainGame::PlayFrame;
    FrameHandlers[fhBigHint] = TMainGame::BigHintFrame;
    FrameHandlers[fhLevelTransition] = TMainGame::LevelTransitionFrame;
    FrameHandlers[fhEnterGame] = TMainGame::EnterGameFrame;
    FrameHandlers[fhLeaveGame] = TMainGame::LeaveGameFrame;

    constexpr DWORD kGameSoundFlags = 0x4080;  // a secondary segment with default timing
    PlayServices.PlaySound = [](int slot) {
        if (MusicEngine)
            MusicEngine->PlaySound(kGameSoundFlags, slot, nullptr);
    };
    PlayServices.StopSound = [](int slot) {
        if (MusicEngine)
            MusicEngine->StopSound(slot);
    };
    PlayServices.IsSoundPlaying = [](int slot) { return MusicEngine && MusicEngine->IsSoundPlaying(slot); };
    PlayServices.SetSoundRepeats = [](int repeats, int slot) {
        if (MusicEngine)
            MusicEngine->SetSoundRepeats(repeats, slot);
    };
    PlayServices.PlayOgg = [](int slot) {
        if (MusicEngine)
            MusicEngine->PlayOgg(slot);
    };
    PlayServices.IsOggPlaying = [](int slot) { return MusicEngine && MusicEngine->IsOggPlaying(slot); };
    PlayServices.StopOgg = [](int slot) {
        if (MusicEngine)
            MusicEngine->StopOgg(slot);
    };
    PlayServices.UpdateInput = [] {
        if (Engine && Engine->Input)
            Engine->Input->Update();
    };
    PlayServices.KeyDown = [](int code) { return Engine && Engine->Input && Engine->Input->KeyDown(code); };
    PlayServices.MouseButton = [](int button) {
        return Engine && Engine->Input && Engine->Input->MouseButton(button);
    };
    PlayServices.MouseDX = [] { return Engine && Engine->Input ? Engine->Input->MouseDX() : 0.0f; };
    PlayServices.MouseDY = [] { return Engine && Engine->Input ? Engine->Input->MouseDY() : 0.0f; };
    PlayServices.KeepCursorInWindow = [] {
        if (Cursor)
            Cursor->ConfineToWindow();
    };
}

} // namespace

void CreateControllers() {
    Variables = new TVariables;
    Cipher = new TEncrypt;
    CheckSystem = new TCheckSystem;
    Effects = new TEffects;
    SkyBox = new TSkyBox;
    Menu = new TMenu;
    MainGame = new TMainGame;
    Cursor = new TCursor;
    // The cursor sits where the mouse messages last put the pointer and draws the loaded cursor
    // picture; the transitions read the frame tick, the page left and the design scale. Their
    // pictures are handed over by the loading sequence that makes them.
    Cursor->PointerPosition = [] { return POINT{MouseState.X, MouseState.Y}; };
    Cursor->Picture = []() -> const TQDTexture* { return CursorTexture; };
    EffectsShared.NowTicks = &NowTicks;
    EffectsShared.PreviousPage = &PreviousPage;
    EffectsShared.ScaleX = &ScaleX;
    EffectsShared.ScaleY = &ScaleY;
    EffectsShared.DesignWidth = &DisplaySettings.DesignWidth;
    EffectsShared.DesignHeight = &DisplaySettings.DesignHeight;
}

void MainProgram() {
    BindSystemServices();
    BindGameServices();

    // 1. One instance only; nothing else exists yet.
    {
        TCheckSystem probe;
        if (probe.IsAlreadyRunning()) {
            if (SystemServices.Beep)
                SystemServices.Beep();
            ShowSystemMessage("You can\xB4t run multiple instances!", msWarning);
            EndNow(0);
        }
    }

    // 2. The controller objects, kept for the life of the process.
    CreateControllers();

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
    Engine->Caption = kCaption;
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

    // 12. and 13.
    Menu->ApplyScreenMode("", true);
    Engine->Run();

    // The run loop ends without the exit sequence only when the graphics runtime was refused
    // or the device stayed unusable.
    ExitCleanup();
    EndProgram(g_refused || Engine->DeviceGaveUp ? 1 : 0);
}
