// The settings readers over any "FIRSTINT.CFG" and "DEFRESO.TXT": whatever the file holds, the chosen mode is one
// of the offered ones and every value stays within what the menu can show.
#include "u_CheckSystem.h"
#include "u_Encrypt.h"
#include "u_Menu.h"
#include "u_Variables.h"

#include "vcl/Paths.h"
#include "vcl/Streams.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TEncrypt cipher;
    static TMenu menu;
    // One scratch folder per process, removed when the process ends (libFuzzer ends by exit).
    static const struct Scratch {
        std::string path;
        Scratch() {
            char name[] = "/tmp/cairnfall-fuzz-settings-XXXXXX";
            if (!mkdtemp(name))
                __builtin_trap();
            path = name;
        }
        ~Scratch() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } folder;
    vcl::SetWorkingFolder(folder.path);
    Cipher = &cipher;
    FileCipherKey = SettingsCipherKey = 0;  // plain files: the input is the deciphered text
    AppServices.EndProcess = [](int) { __builtin_trap(); };
    vcl::WriteDataFile("FIRSTINT.CFG", data, size);
    vcl::WriteDataFile("DEFRESO.TXT", data, size);

    DesktopDepth = 32;
    DisplayModes = vcl::TStringList{"9906400480", "9908000600", "16064004800", "32102407681"};
    SoundDevicePresent = StencilAvailable = true;
    MusicTrackCount = 2;
    LanguageCount = 2;
    menu.ReadStartupSettings();
    if (DisplayModeIndex >= DisplayModes.Count() || Language > 1 || DisplaySettings.Width == 0 ||
        DisplaySettings.DesignWidth == 0)
        __builtin_trap();
    menu.ReadLateSettings();
    if (MusicVolume > 49 || MusicChoice > 3 || BrightnessStep > 14 || BrightnessStep < -14 || Language > 1)
        __builtin_trap();
    return 0;
}
