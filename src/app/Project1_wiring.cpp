// The program's wiring: the one place where the services of the application, the checks, the
// menu, the transitions and the cursor are bound to the window, audio and graphics layers and
// to the engine object. Everything else reaches those only through the services.
#include "Project1.h"

#include "u_CheckSystem.h"
#include "u_MainGame.h"
#include "u_MainGame_round.h"
#include "u_MainGame_tutorial.h"
#include "u_PlayScene.h"
#include "u_Menu.h"
#include "u_MenuText.h"
#include "u_Variables.h"
#include "u_music.h"

#include "qd_engine.h"
#include "u_Cursor.h"
#include "u_Effects.h"
#include "u_Encrypt.h"
#include "u_SkyBox.h"
#include "u_camera.h"
#include "u_input.h"

#include "audio/mmsystem.h"
#include "win32/win32.h"
#include "win32/winuser.h"

#include <algorithm>
#include <cstring>

// Fills the service tables, structs of callable entries, with functions and small lambdas that
// forward to the global Engine, Menu, MenuText, MusicEngine, CheckSystem and Cursor or to
// TMainGame. The lambdas capture nothing and read those globals when called, so an entry can be
// bound before its object exists and follows the object if it is replaced. Entries that test the
// pointer do nothing or give a neutral answer without it; the others may be called only once the
// object exists. BindEngineServices also runs BindPageServices and BindMusicEngineServices, while
// BindSystemServices and BindGameServices need calls of their own.
bool StartupRefused = false;

namespace {

// The answer tells three cases apart: key not opened, key opened without a usable value (KeyOpened
// true, Value left as constructed), and key opened with the text in Value.
TRegistryAnswer ReadRegistry(const std::string& key, const std::string& value) {
    TRegistryAnswer answer;
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return answer;
    answer.KeyOpened = true;
    char buf[256] = {};
    // One byte is held back because a REG_SZ value may be stored without its terminating zero.
    // With 255 of the 256 zeroed bytes on offer, the last always stays zero. A value longer than
    // 255 bytes makes the query fail, so Value is not assigned.
    DWORD size = sizeof buf - 1;
    DWORD type = 0;
    // Only plain strings count: a number or an expandable string is read into buf but not used.
    // strnlen cuts the text at the first zero, so a stored terminator does not end up in Value.
    if (RegQueryValueExA(k, value.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) == ERROR_SUCCESS &&
        type == REG_SZ)
        answer.Value.assign(buf, strnlen(buf, sizeof buf));
    // Reached whether or not the value was read; the early return above has no open key to close.
    RegCloseKey(k);
    return answer;
}

// After device creation and after every reset.
void DeviceReady() {
    // A device reset puts lights and render states back to their defaults, so this function has to
    // set them again each time and must not rely on anything from an earlier call.
    Engine->SetDirectionalLight(D3DCOLORVALUE{1, 1, 1, 0}, D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 0},
                                D3DCOLORVALUE{0, 0, 0, 0}, D3DVECTOR{2.3f, -45.9f, 6.0f}, 0.0f, 0);
    // The counterpart is ReleaseReflectionTarget, bound to AppServices.DeviceLost: the target is
    // let go when the device is lost and made anew here.
    CheckSystem->CreateReflectionTarget(512);
    // On a wide desktop in full screen the camera takes the desktop's shape, not the mode's. With
    // a 1920 x 1080 desktop and a 1024 x 768 mode the aspect is 1.78 instead of 1.33. In a window,
    // or with no desktop height known, the engine's own size decides, and a height of 0 counts as
    // 1 to avoid dividing by zero.
    const bool wide = WideDesktop && Engine->Fullscreen && DesktopHeight > 0;
    SetCameraAspect(wide ? float(DesktopWidth) / float(DesktopHeight)
                         : float(Engine->Width) / float(std::max<DWORD>(Engine->Height, 1)));
    // Normals are renormalised after the world transform; without this, scaled meshes would be lit
    // too brightly or too darkly.
    if (Engine->Device)
        Engine->Device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
}

// The engine's sprite engine exists only while its device does.
TQDSpriteEngine* EngineSprites() { return Engine ? Engine->Sprites : nullptr; }

} // namespace

// The lambdas written out here do not use Engine, so they can serve start-up checks that run
// before there is one.
void BindSystemServices() {
    SystemServices.ShowMessage = [](const std::string& text, TMessageStyle style) {
        // Any style other than msError and msWarning gives a box without an icon. The box has no
        // owner window, and the call returns only when the user has closed it.
        const UINT icon = style == msError ? MB_ICONERROR : style == msWarning ? MB_ICONWARNING : 0;
        MessageBoxA(nullptr, text.c_str(), kProgramCaption, MB_OK | icon);
    };
    SystemServices.Beep = [] { MessageBeep(MB_OK); };
    SystemServices.PostQuit = [] {
        // PostQuitMessage only queues the quit message and returns, so the caller goes on running.
        // The flag is set first and records the refusal from that moment.
        StartupRefused = true;
        PostQuitMessage(0);
    };
    SystemServices.AnotherInstanceRuns = [] { return win32::AnotherInstanceRunning(); };
    SystemServices.ReadRegistry = ReadRegistry;
    SystemServices.DesktopBitsPerPixel = DesktopBitsOfFirstAdapter;
    SystemServices.EnumerateModes = ModesOfFirstAdapter;
    // Asking has a side effect: it starts the video layer. An empty string means that this worked;
    // otherwise the text describes the problem.
    SystemServices.DisplayProblem = [] { return win32::StartVideo() ? std::string() : win32::DisplayProblem(); };
    SystemServices.WaveOutDeviceCount = [] { return static_cast<int>(waveOutGetNumDevs()); };
    AppServices.EndProcess = [](int status) { EndProgram(status); };
    AppServices.StopMusicAndSounds = StopMusicAndSounds;
    AppServices.StopAndFreeMusic = StopAndFreeMusic;
    // The music engine is looked up on every tick, so ticks before it is created or after the
    // pointer is cleared do nothing.
    MusicServices.FeedMusic = [] {
        if (MusicEngine)
            MusicEngine->TimerTick();
    };
    AppServices.ExitCleanup = ExitCleanup;
    // The counter wraps to 0 after about 49.7 days. Compare times by unsigned subtraction, which
    // stays right across the wrap, and not with less-than.
    AppServices.TickCount = [] { return static_cast<std::uint32_t>(GetTickCount()); };
}

// Most entries bound here use Engine without a test, so binding is possible early but calling them
// is not. The ones that draw sprites go through EngineSprites and tolerate a missing engine.
void BindEngineServices() {
    AppServices.GetElapsedTime = [] { return Engine->ElapsedTime; };
    AppServices.SetElapsedTime = [](float v) { Engine->ElapsedTime = v; };
    AppServices.WaitFrame = [](float seconds) { Engine->WaitFrame(seconds); };
    AppServices.DrawBrightness = [] { Engine->DrawBrightness(); };
    AppServices.Quit = [] { Engine->Quit(); };
    AppServices.DeviceReady = DeviceReady;
    AppServices.DeviceLost = ReleaseReflectionTarget;

    // Returns a copy taken at the time of the call, so a caller must ask again after a mode
    // change. The values are matched to TScreenState by position: width, height, bit depth, full
    // screen.
    ScreenServices.Current = [] {
        return TScreenState{Engine->Width, Engine->Height, static_cast<std::int32_t>(Engine->BitDepth),
                            Engine->Fullscreen};
    };
    // Only stores the position in the engine's fields. The casts turn large unsigned values back
    // into negative coordinates, so 0xFFFFFFF6 becomes -10, left of or above the origin.
    ScreenServices.SetWindowPosition = [](std::uint32_t x, std::uint32_t y) {
        Engine->WindowX = static_cast<LONG>(x);
        Engine->WindowY = static_cast<LONG>(y);
    };
    ScreenServices.ChangeDisplayMode = [](std::uint32_t w, std::uint32_t h, std::int32_t depth, bool fullscreen) {
        return Engine->ChangeDisplayMode(w, h, static_cast<DWORD>(depth), fullscreen);
    };
    // Changes only the record of the current device, which the next reset reads, so it has to be
    // called before the mode change or reset it is meant for. Without a current device the request
    // is dropped.
    ScreenServices.SetMultiSample = [](std::uint32_t type, std::uint32_t swapEffect) {
        if (TD3DDeviceInfo* device = Engine->CurrentDeviceInfo()) {
            device->MultiSampleType = type;
            device->SwapEffect = swapEffect;
        }
    };
    ScreenServices.SetBrightness = [](std::int32_t value) {
        // The field is written before the call, so it already holds the new value while
        // SetBrightness runs.
        Engine->Brightness = value;
        Engine->SetBrightness(value);
    };
    ScreenServices.UpdateAspectRatio = [] { return CheckSystem->UpdateAspectRatio(); };
    ScreenServices.EngineGaveUp = [] { return Engine && Engine->DeviceGaveUp; };

    EffectsServices.DrawSpriteSized = [](std::int32_t x, std::int32_t y, float w, float h, const TQDTexture& t,
                                         bool asFactors, D3DCOLOR color) {
        // The sprite engine is fetched anew for each draw because it goes away with its device; a
        // pointer kept across a reset could dangle.
        if (TQDSpriteEngine* s = EngineSprites())
            s->DrawSpriteSized(x, y, w, h, t, asFactors, color);
    };
    EffectsServices.DrawSpriteRectSized = [](std::int32_t x, std::int32_t y, float w, float h, const RECT& r,
                                             const TQDTexture& t, bool asFactors, D3DCOLOR color) {
        if (TQDSpriteEngine* s = EngineSprites())
            s->DrawSpriteRectSized(x, y, w, h, r, t, asFactors, color);
    };
    EffectsServices.DrawSpriteRotatedSigned = [](std::int32_t x, std::int32_t y, float w, float h, const RECT& r,
                                                 const TQDTexture& t, float angle, std::int32_t cx, std::int32_t cy,
                                                 std::int8_t sign, std::int32_t unused, bool asFactors,
                                                 D3DCOLOR color) {
        if (TQDSpriteEngine* s = EngineSprites())
            s->DrawSpriteRotatedSigned(x, y, w, h, r, t, angle, cx, cy, sign, unused, asFactors, color);
    };
    EffectsServices.PreviewOverlay = LeavingPagePreview;

    // Positions are unsigned 16-bit values here, unlike the signed ones of EffectsServices, so a
    // caller cannot pass a position left of or above the screen.
    CursorServices.DrawSprite = [](WORD x, WORD y, const TQDTexture& t, D3DCOLOR color) {
        if (TQDSpriteEngine* s = EngineSprites())
            s->DrawSprite(x, y, t, color);
    };
    CursorServices.DrawSpriteSized = [](WORD x, WORD y, float w, float h, const TQDTexture& t, bool asFactors,
                                        D3DCOLOR color) {
        if (TQDSpriteEngine* s = EngineSprites())
            s->DrawSpriteSized(x, y, w, h, t, asFactors, color);
    };
    CursorServices.GetCursorPos = ::GetCursorPos;
    CursorServices.ClientToScreen = ::ClientToScreen;
    CursorServices.SetCursorPos = ::SetCursorPos;

    // The menu's items: the frame's clock, the display width, the sprites and the sounds. The
    // page builder's entries (BuildPage, BuildHint, HandleItemClick) are bound in BindPageServices.
    MenuServices.PlaySound = [](DWORD flags, int slot) {
        if (MusicEngine)
            MusicEngine->PlaySound(flags, slot, nullptr);
    };
    MenuServices.ElapsedTime = [] { return Engine->ElapsedTime; };
    MenuServices.ScreenWidth = [] { return static_cast<std::uint32_t>(Engine->Width); };
    MenuServices.Sprites = EngineSprites;
    // The fourth argument of TMenu::LayoutItem, the wrap list, is left at its empty default:
    // selectors laid out through this entry are not made to wrap around.
    AppServices.LayoutItem = [](const std::string& placement, const std::string& rows, const std::string& behavior) {
        Menu->LayoutItem(placement, rows, behavior);
    };
    // Looks up MenuServices.BuildPage when called, so it may be bound before BindPageServices
    // fills that entry. Passing true also resets the hint lines and builds them for the hovered
    // item.
    AppServices.RebuildPage = [] { MenuServices.BuildPage(true); };
    BindPageServices();

    // The game's level set-up: its look (sky box, clear colour, fog, light, camera), level sounds.
    playscene::BindLevelLookServices();
    MainGameServices.LoadSound = [](const std::string& file, int slot) {
        if (MusicEngine)
            MusicEngine->LoadSound(file, slot, 1, FileCipherKey, false, true);
    };
    AppServices.FreeGameObjects = TMainGame::FreeGameObjects;

    // The game's level music in Ogg slot 1; the exit writes the progress file.
    MainGameServices.LoadOgg = [](const std::string& file, int slot, std::int32_t key) {
        if (MusicEngine)
            MusicEngine->LoadOgg(file, slot, 1, key, false, true);
    };
    MainGameServices.SetOggLoops = [](int loops, int slot) {
        if (MusicEngine)
            MusicEngine->SetOggLoops(loops, slot);
    };
    MainGameServices.SetOggVolume = [](int percent, int slot) {
        if (MusicEngine)
            MusicEngine->SetOggVolume(percent, slot);
    };
    AppServices.SaveConfigAtExit = TMainGame::SaveConfigAtExit;

    // The loading sequence, the menu and the exit sequence.
    AppServices.LoadingFrame = [] {
        if (Menu)
            Menu->LoadingFrame();
    };
    AppServices.MenuFrame = [] {
        if (Menu)
            Menu->MenuFrame();
    };
    AppServices.ExitShowFrame = [] {
        if (Menu)
            Menu->ExitShowFrame();
    };
    MenuFrameServices.ScreenHeight = [] { return static_cast<std::uint32_t>(Engine->Height); };
    MenuFrameServices.UpdateInput = [] {
        if (Engine->Input)
            Engine->Input->Update();
    };
    // Without an input object every key reads as not held. Engine itself is not tested here,
    // unlike in PlayServices.KeyDown.
    MenuFrameServices.KeyDown = [](int code) { return Engine->Input && Engine->Input->KeyDown(code); };
    MenuFrameServices.DrawSystemText = [](std::int32_t x, std::int32_t y, const std::string& text, D3DCOLOR color) {
        if (Engine->Font)
            Engine->Font->DrawText(x, y, text, color);
    };
    MenuFrameServices.GetFPS = [] { return Engine->GetFPS(); };
    MenuFrameServices.Sleep = [](std::uint32_t ms) { ::Sleep(ms); };
    LoadingServices.NormalizeNormals = [] {
        if (Engine->Device)
            Engine->Device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    };
    // The game's loaders, one per loading step.
    LoadingServices.InitGameDefaults = TMainGame::InitGameDefaults;
    LoadingServices.LoadConfig = TMainGame::LoadConfig;
    LoadingServices.LoadHiscores = TMainGame::LoadHiscores;
    LoadingServices.CreatePhysicsWorld = TMainGame::CreatePhysicsWorld;
    LoadingServices.LoadLevel = [](std::uint8_t preview) { TMainGame::LoadLevel(preview); };
    LoadingServices.LoadLevelResources = [](bool textures, bool meshes, bool fixed) {
        TMainGame::LoadLevelResources(textures, meshes, fixed);
    };
    LoadingServices.LoadTileFootprints = [] { TMainGame::LoadTileFootprints(); };
    BindMusicEngineServices();
}

void BindMusicEngineServices() {
    // Without a music engine the answer is E_FAIL, the same as the entry's unbound default, so the
    // loading sequence needs no separate case for a machine without sound.
    LoadingServices.LoadSound = [](const std::string& name, int slot) -> HRESULT {
        return MusicEngine ? MusicEngine->LoadSound(name, slot, TEncrypt::kDecipher, FileCipherKey, false, true)
                           : E_FAIL;
    };
    LoadingServices.KeepEmptySoundSlot = [](int slot) {
        if (MusicEngine) {
            // An empty stream of size 0 occupies the slot. Sound n belongs in slot n + 2, so if
            // sound 3 has no file, slot 5 must still be taken or sound 4 would land there instead
            // of in slot 6.
            vcl::TMemoryStream nothing;
            MusicEngine->SetSound(nothing, 0, slot, false);
        }
    };
    LoadingServices.SetSoundVolume = [](int percent, int slot) {
        if (MusicEngine)
            MusicEngine->SetSoundVolume(percent, slot);
    };
    LoadingServices.LoadOgg = [](const std::string& name, int slot) -> HRESULT {
        return MusicEngine ? MusicEngine->LoadOgg(name, slot, TEncrypt::kDecipher, FileCipherKey, false, true) : E_FAIL;
    };
    LoadingServices.SetOggLoops = [](int loops, int slot) {
        if (MusicEngine)
            MusicEngine->SetOggLoops(loops, slot);
    };
    LoadingServices.SetOggVolume = [](int percent, int slot) {
        if (MusicEngine)
            MusicEngine->SetOggVolume(percent, slot);
    };
    LoadingServices.PlayOgg = [](int slot) {
        if (MusicEngine)
            MusicEngine->PlayOgg(slot);
    };
}

// These lambdas use MenuText, and StartMenuMusic uses Menu, without a test: both objects must
// exist before a page is built or an item clicked.
void BindPageServices() {
    MenuServices.BuildPage = [](bool resetHints) { MenuText->BuildPage(resetHints); };
    MenuServices.BuildHint = [] { MenuText->BuildHint(); };
    MenuServices.HandleItemClick = [](std::uint8_t item) { MenuText->HandleItemClick(item); };

    MenuTextServices.StartGame = TMainGame::StartGame;
    MenuTextServices.StepLevelNumber = TMainGame::StepLevelNumber;
    MenuTextServices.LoadLevel = [](std::uint8_t preview) { TMainGame::LoadLevel(preview); };
    MenuTextServices.SelectLevelSet = TMainGame::SelectLevelSet;
    MenuTextServices.StartMenuMusic = [] { Menu->StartMenuMusic(); };
    MenuTextServices.StopOgg = [](int slot) {
        if (MusicEngine)
            MusicEngine->StopOgg(slot);
    };
    MenuTextServices.SetOggVolume = [](int percent, int slot) {
        if (MusicEngine)
            MusicEngine->SetOggVolume(percent, slot);
    };
}

void BindGameServices() {
    AppServices.PlayFrame = TMainGame::PlayFrame;
    AppServices.BigHintFrame = TMainGame::BigHintFrame;
    AppServices.LevelTransitionFrame = TMainGame::LevelTransitionFrame;
    AppServices.EnterGameFrame = TMainGame::EnterGameFrame;
    AppServices.LeaveGameFrame = TMainGame::LeaveGameFrame;

    // The same value as kMenuSoundFlags. A secondary segment plays over the primary one instead of
    // replacing it. Being constexpr, the constant can be used in the lambda below without a
    // capture; a run-time local could not.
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
    // The engine's input exists once the engine has started.
    PlayServices.UpdateInput = [] {
        if (Engine && Engine->Input)
            Engine->Input->Update();
    };
    // The tests run left to right and stop at the first null pointer, so this can be polled before
    // the engine or its input exists and then answers false.
    PlayServices.KeyDown = [](int code) { return Engine && Engine->Input && Engine->Input->KeyDown(code); };
    PlayServices.MouseButton = [](int button) {
        return Engine && Engine->Input && Engine->Input->MouseButton(button);
    };
    // 0.0f stands for no movement, so a missing input leaves whatever the mouse steers where it
    // is.
    PlayServices.MouseDX = [] { return Engine && Engine->Input ? Engine->Input->MouseDX() : 0.0f; };
    PlayServices.MouseDY = [] { return Engine && Engine->Input ? Engine->Input->MouseDY() : 0.0f; };
    PlayServices.MouseDZ = [] { return Engine && Engine->Input ? Engine->Input->MouseDZ() : 0.0f; };
    PlayServices.KeepCursorInWindow = [] {
        if (Cursor)
            Cursor->ConfineToWindow();
    };
    // Goes through AppServices.RebuildPage to MenuServices.BuildPage(true), so BindEngineServices
    // must have run before this is called.
    PlayServices.BuildMenuPage = [] { AppServices.RebuildPage(); };
    // The menu under the fades into and out of the game, and the pictures it returns to.
    PlayServices.DrawMenuScreen = [] { Menu->DrawMenuScreen(); };
    // The texture global is read at the time of the call, so the picture goes to whatever
    // BackgroundTexture names then.
    PlayServices.LoadMenuBackground = [](const std::string& file) { LoadMenuPicture(file, BackgroundTexture); };
    PlayServices.LoadPreviewFrame = [](const std::string& file) { LoadMenuPicture(file, LargeOverlayTexture); };
    // The item's text, x offset and letter spacing must be set first, since the parser measures
    // with them. A faulty string raises ELayoutError after the tokens before the fault have been
    // applied.
    PlayServices.ParsePlacement = [](const std::string& placement) { Menu->ParsePlacement(placement); };
    PlayServices.DrawItemTexts = [] { Menu->DrawItemTexts(); };
    PlayServices.UpdateMenuHover = [] { Menu->UpdateHover(); };

    // The heads-up texts, the message panel, the big hint and the tutorial. The level load and
    // the round reset start the script's step on a round without stones.
    PlaySceneServices.UpdateHudTexts = TMainGame::UpdateHudTexts;
    PlaySceneServices.DrawMessagePanel = TMainGame::DrawMessagePanel;
    // The answer is taken from BigHintNumber after the load, because LoadBigHint settles it: 0
    // means there is no big hint to show.
    PlaySceneServices.LoadBigHint = [] {
        TMainGame::LoadBigHint();
        return BigHintNumber > 0;
    };
    PlaySceneServices.DrawBigHint = TMainGame::DrawBigHint;
    PlaySceneServices.UpdateTutorial = TMainGame::UpdateTutorial;
    MainGameServices.ApplyTutorialStep = StartTutorialAt;
    MainGameServices.LoadPanelLayout = TMainGame::LoadPanelLayout;

    // The menu's keys and readout, and its music, while the game returns to the menu.
    PlayServices.PollMenuKeys = [] { Menu->PollMenuKeys(); };
    // Menu is used without a test in these entries, so the game may return to the menu only while
    // the menu object exists.
    PlayServices.HandleMenuEscape = [] { Menu->HandleEscape(); };
    PlayServices.DrawFps = [] { Menu->DrawFps(); };
    PlayServices.StartMenuMusic = [] { Menu->StartMenuMusic(); };

    // The play scene: camera, passes and tower displays draw on the engine's device.
    playscene::BindServices();
}
