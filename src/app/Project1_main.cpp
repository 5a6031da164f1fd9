// MainProgram: start-up in its fixed order, and how the application's services reach the
// window layer.
#include "Project1.h"

#include "u_CheckSystem.h"
#include "u_Menu.h"
#include "u_Variables.h"

#include "audio/mmsystem.h"
#include "win32/win32.h"
#include "win32/winuser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kCaption = "Cairnfall";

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
    SystemServices.PostQuit = [] { PostQuitMessage(0); };
    SystemServices.AnotherInstanceRuns = [] { return win32::AnotherInstanceRunning(); };
    SystemServices.ReadRegistry = ReadRegistry;
    SystemServices.DesktopBitsPerPixel = DesktopBitsOfFirstAdapter;
    SystemServices.EnumerateModes = ModesOfFirstAdapter;
    SystemServices.WaveOutDeviceCount = [] { return static_cast<int>(waveOutGetNumDevs()); };
    AppServices.EndProcess = [](int status) { EndNow(status); };
    AppServices.StopMusicAndSounds = StopMusicAndSounds;
    AppServices.StopAndFreeMusic = StopAndFreeMusic;
    AppServices.TickCount = [] { return static_cast<std::uint32_t>(GetTickCount()); };
}

} // namespace

void MainProgram() {
    BindSystemServices();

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
    Variables = new TVariables;
    Cipher = new TEncrypt;
    CheckSystem = new TCheckSystem;
    Menu = new TMenu;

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

    std::fprintf(stderr, "CAIRNFALL: start-up checks passed (%ux%u %s); the window is not built yet.\n",
                 DisplaySettings.Width, DisplaySettings.Height, DisplaySettings.Fullscreen ? "fullscreen" : "window");
    EndNow(0);
}
