// The settings file "FIRSTINT.CFG", the design resolution and the screen-mode switch.
#include "u_Menu.h"

#include "u_CheckSystem.h"
#include "u_Encrypt.h"
#include "u_Variables.h"

#include "vcl/Cp1252.h"
#include "vcl/Exceptions.h"
#include "vcl/Numbers.h"
#include "vcl/Paths.h"

#include <algorithm>
#include <cstdio>
#include <optional>

// Loads and saves the player's settings as an enciphered list of lines and turns screen codes into
// display modes. The file is read in two passes: ReadStartupSettings takes the screen code,
// language and anti-aliasing level, and ReadLateSettings takes the rest, which it limits by
// content counts and device abilities that must be known by then. WriteSettings stores the same
// lines in the same order. ApplyScreenMode changes mode and anti-aliasing level together and goes
// back to the previous pair when the device refuses. Results land in the shared globals, and
// DisplayModes must be filled before the first pass, which otherwise ends the process.
TMenu* Menu = nullptr;
TScreenServices ScreenServices;

namespace {

const char* const kSettingsFile = "FIRSTINT.CFG";
const char* const kDesignFile = "DEFRESO.TXT";
// Starts with 99, the marker WriteSettings puts in place of the colour depth for a window, so
// without a settings file a window is tried first.
const char* const kDefaultCode = "9908000600";
// Must equal the number of lines WriteSettings adds; LoadSettingsFile rejects a shorter file as a
// whole.
constexpr int kSettingsLines = 14;

// The menu offers music volume steps 0..49 (engine volume 2v + 2 percent, at most 100) and the
// brightness overlay is 18 x the step within -255..255.
constexpr std::uint8_t kMaxMusicVolume = 49;
// 14 x 18 = 252 still fits the overlay range, while 15 x 18 = 270 would not.
constexpr int kMaxBrightnessStep = 14;
// English and German are the languages the program has texts for.
constexpr std::uint8_t kProgramLanguages = lgGerman + 1;

// Direct3D 8 allows multisampling only with the discard swap effect, so ApplyMultiSample switches
// the swap effect together with the level.
constexpr std::uint32_t kSwapDiscard = 1;
constexpr std::uint32_t kSwapCopy = 3;

// Gives nothing both for text that is not a number and for a number outside lo..hi (both ends
// allowed). Callers rely on the range when they narrow the result to 8 or 16 bits.
std::optional<std::int32_t> ReadNumber(const vcl::TStringList& lines, int index, std::int32_t lo, std::int32_t hi) {
    const auto v = vcl::TryStrToInt(lines.Get(index));
    if (!v || *v < lo || *v > hi)
        return std::nullopt;
    return v;
}

std::uint8_t ReadByte(const vcl::TStringList& lines, int index, std::uint8_t fallback) {
    const auto v = ReadNumber(lines, index, 0, 255);
    return v ? static_cast<std::uint8_t>(*v) : fallback;
}

bool ReadBool(const vcl::TStringList& lines, int index, bool fallback) {
    const auto v = vcl::TryStrToBool(lines.Get(index));
    return v ? *v : fallback;
}

// The last entry of DisplayModes whose code part is `code`, or -1.
int FindMode(const std::string& code) {
    // The search runs to the end, so with duplicate codes the last one wins. The length test keeps
    // an empty or short code from matching an entry that is equally short.
    int found = -1;
    for (int i = 0; i < DisplayModes.Count(); ++i)
        if (DisplayModes[i].compare(0, 10, code) == 0 && code.size() == 10)
            found = i;
    return found;
}

void ApplyMultiSample(std::uint8_t level) {
    if (level >= 2)
        ScreenServices.SetMultiSample(level, kSwapDiscard);
    else
        ScreenServices.SetMultiSample(0, kSwapCopy);
}

TScreenState CurrentScreen() {
    return ScreenServices.Current();
}

// Only passes the request on; callers must check the result, because the device may refuse the
// mode.
HRESULT ChangeMode(std::uint32_t width, std::uint32_t height, std::int32_t depth, bool fullscreen) {
    return ScreenServices.ChangeDisplayMode(width, height, depth, fullscreen);
}

// Works in signed 64 bits because the unsigned difference would wrap for a large mode. A desktop
// 1920 wide and a mode 800 wide give x = 560; 1280 and 1600 give -160, which becomes 0.
void CentreWindow(std::uint32_t width, std::uint32_t height) {
    // A mode larger than the desktop (only ever a fullscreen one) is placed at 0.
    const std::int64_t x = (std::int64_t(DesktopWidth) - width) / 2;
    const std::int64_t y = (std::int64_t(DesktopHeight) - height) / 2;
    ScreenServices.SetWindowPosition(static_cast<std::uint32_t>(std::max<std::int64_t>(x, 0)),
                                     static_cast<std::uint32_t>(std::max<std::int64_t>(y, 0)));
}

void NoScreenMode() {
    // An engine that could neither change its mode nor go back has told the player already.
    if (!ScreenServices.EngineGaveUp()) {
        ShowSystemMessage(std::string("No valid screen-resolution     ") + "\r\n" + "was found. Are you sure" +
                              "\r\n" + "that you have a graphic-" + "\r\n" + "card installed ?????" + "\r\n" +
                              "\r\n" + "Program terminates...",
                          msError);
    }
    // EndProcess is a bound service whose default does nothing, so this call can return. Callers
    // therefore return straight after NoScreenMode.
    AppServices.EndProcess(1);
}

void UpdateWideDesktop() {
    WideDesktop = ScreenServices.UpdateAspectRatio();
}

// Keeps the late settings within what the content lists and the menu offer.
void ClampLateSettings() {
    // Choice 0 is off, 1 is random and k >= 2 is track k - 2. With 3 tracks the highest choice is
    // 4, which is track 2; with no tracks only 0 remains.
    const int maxChoice = MusicTrackCount == 0 ? 0 : MusicTrackCount + 1;
    if (MusicChoice > maxChoice)
        MusicChoice = static_cast<std::uint8_t>(maxChoice);
    MusicVolume = std::min(MusicVolume, kMaxMusicVolume);
    BrightnessStep = static_cast<std::int8_t>(std::clamp<int>(BrightnessStep, -kMaxBrightnessStep, kMaxBrightnessStep));
    // A LanguageCount of 0 means there is no list to check against, so the language is kept as it
    // is.
    if (LanguageCount > 0 && Language >= LanguageCount)
        Language = lgEnglish;
}

} // namespace

// Fills lines only on success; on a missing cipher, a missing file, a failed decipher or bad
// content the caller's list stays untouched.
bool LoadSettingsFile(vcl::TStringList& lines) {
    if (!Cipher || !vcl::FileExists(kSettingsFile))
        return false;
    // Deciphering goes into a separate list, so a failure halfway cannot leave partial lines with
    // the caller.
    vcl::TStringList read;
    try {
        Cipher->LoadList(kSettingsFile, TEncrypt::kDecipher, read, SettingsCipherKey, false, true);
    } catch (const vcl::Exception&) {
        return false;
    }
    // Only the screen code and the language are checked here, as ReadStartupSettings uses both
    // without a fallback. The other lines get their own fallback where they are read.
    TScreenCodeParts code;
    if (read.Count() < kSettingsLines || !ParseScreenCode(read[0], code) || read[0].size() != 10 ||
        !ReadNumber(read, 1, 0, 255))
        return false;
    lines = read;
    return true;
}

// Chooses language, start-up mode and design size. Each value gets a default first, then the
// file's value, and for the language the command line has the last word.
void TMenu::ReadStartupSettings() {
    MenuMusicFirstLoad = true;
    std::string code = kDefaultCode;
    Language = lgEnglish;
    vcl::TStringList lines;
    if (LoadSettingsFile(lines)) {
        code = lines[0];
        // The dereference relies on LoadSettingsFile having accepted this line as a number in
        // 0..255.
        Language = static_cast<std::uint8_t>(*ReadNumber(lines, 1, 0, 255));
        // Needed this early because ApplyScreenMode with AtStart set applies this level.
        MultiSampleCaps.AntiAliasLevel = ReadByte(lines, 12, 0);
    }
    if (Language >= kProgramLanguages)
        Language = lgEnglish;

    const std::string param = vcl::UpperCaseAscii(ParamStr(1));
    if (param == "-E")
        Language = lgEnglish;
    else if (param == "-G")
        Language = lgGerman;

    // The saved mode may no longer be offered. Then the first fullscreen entry is taken, and only
    // if there is none the first window entry; the index < 0 condition stops each loop at its
    // first hit.
    int index = FindMode(code);
    if (index < 0) {
        for (int i = 0; i < DisplayModes.Count() && index < 0; ++i)
            if (DisplayModes[i].compare(0, 2, "99") != 0)
                index = i;
        for (int i = 0; i < DisplayModes.Count() && index < 0; ++i)
            if (DisplayModes[i].compare(0, 2, "99") == 0)
                index = i;
        TScreenCodeParts parts;
        if (index < 0 || !ParseScreenCode(DisplayModes[index], parts)) {
            NoScreenMode();
            return;
        }
        // The code is replaced along with the index, since the settings below are parsed from it
        // and must describe the same mode.
        code = DisplayModes[index].substr(0, 10);
    }
    DisplayModeIndex = static_cast<std::uint16_t>(index);

    TScreenCodeParts parts;
    ParseScreenCode(code, parts);
    if (parts.Window()) {
        DisplaySettings.Fullscreen = false;
        // A window takes the desktop's depth, because the depth part of its code is just the
        // marker 99.
        DisplaySettings.Depth = static_cast<std::uint8_t>(DesktopDepth);
    } else {
        DisplaySettings.Fullscreen = true;
        DisplaySettings.Depth = static_cast<std::uint8_t>(parts.Depth);
    }
    DisplaySettings.Width = static_cast<std::uint16_t>(parts.Width);
    DisplaySettings.Height = static_cast<std::uint16_t>(parts.Height);

    // A design size of 0 or one that is not a number would scale the layout by infinity.
    DisplaySettings.DesignWidth = 800;
    DisplaySettings.DesignHeight = 600;
    if (Cipher && vcl::FileExists(kDesignFile)) {
        vcl::TStringList design;
        try {
            Cipher->LoadList(kDesignFile, TEncrypt::kDecipher, design, FileCipherKey, false, true);
            const auto w = ReadNumber(design, 0, 1, 65535);
            const auto h = ReadNumber(design, 1, 1, 65535);
            // Both sizes must be valid, or 800 x 600 stays; one value from the file is never mixed
            // with one default.
            if (w && h) {
                DisplaySettings.DesignWidth = static_cast<std::uint16_t>(*w);
                DisplaySettings.DesignHeight = static_cast<std::uint16_t>(*h);
            }
        } catch (const vcl::Exception&) {
        }
    }
}

void TMenu::ReadLateSettings() {
    vcl::TStringList lines;
    if (!LoadSettingsFile(lines)) {
        MusicVolume = 39;
        // With several tracks the default is random. Otherwise it is 2, the first track, which
        // ClampLateSettings lowers to 0 when there are no tracks.
        MusicChoice = MusicTrackCount > 1 ? 1 : 2;
    } else {
        MeshSet = ReadByte(lines, 2, 0);
        TextureSet = ReadByte(lines, 3, 0);
        MusicChoice = ReadByte(lines, 4, 0);
        MusicVolume = ReadByte(lines, 6, 0);
        SoundOn = ReadBool(lines, 7, true);
        FontChoice = ReadByte(lines, 9, 0);
        const auto brightness = ReadNumber(lines, 10, -128, 127);
        BrightnessStep = static_cast<std::int8_t>(brightness ? *brightness : 0);
        HintsOn = ReadBool(lines, 11, true);
        ShadowsOn = ReadBool(lines, 13, true);
    }
    PlayingMusicChoice = 0;
    // Must come after the values are read and before SetBrightness, which would otherwise get an
    // overlay value beyond its range.
    ClampLateSettings();
    // What the machine cannot do stays off, with or without a settings file.
    if (!SoundDevicePresent) {
        MusicChoice = 0;
        SoundOn = false;
    }
    if (!StencilAvailable)
        ShadowsOn = false;
    ScreenServices.SetBrightness(BrightnessStep * 18);
}

void TMenu::WriteSettings() {
    if (LoadingStep < kLoadingFinished)
        return;  // the program ends before loading finished: the file stays as it was
    // The mode is taken from the screen as it is now, not from DisplaySettings, which holds the
    // start-up choice.
    const TScreenState screen = CurrentScreen();
    vcl::TStringList lines;
    lines.Add(ScreenCode(screen.Fullscreen ? static_cast<std::uint32_t>(screen.BitDepth) : 99, screen.Width,
                         screen.Height));
    lines.Add(vcl::IntToStr(Language));
    lines.Add(vcl::IntToStr(MeshSet));
    lines.Add(vcl::IntToStr(TextureSet));
    lines.Add(vcl::IntToStr(MusicChoice));
    lines.Add(vcl::IntToStr(PlayingMusicChoice));
    lines.Add(vcl::IntToStr(MusicVolume));
    lines.Add(vcl::BoolToStr(SoundOn));
    // Holds position 8 so that the font choice stays at index 9.
    lines.Add("-1");
    lines.Add(vcl::IntToStr(FontChoice));
    lines.Add(vcl::IntToStr(BrightnessStep));
    lines.Add(vcl::BoolToStr(HintsOn));
    lines.Add(vcl::IntToStr(MultiSampleCaps.AntiAliasLevel));
    lines.Add(vcl::BoolToStr(ShadowsOn));
    // The new file replaces the old one in one step, so a failed write keeps the old settings.
    try {
        Cipher->SaveList(kSettingsFile, TEncrypt::kEncipher, lines, SettingsCipherKey, false, true);
    } catch (const vcl::Exception& e) {
        std::fprintf(stderr, "CAIRNFALL: settings not saved: %s\n", e.what());
    }
}

void TMenu::SaveSettings() {
    WriteSettings();
}

// With AtStart set, Code is ignored: the current mode is set again just to bring the saved
// anti-aliasing level to the device. Otherwise EditLevel and Code are applied together, and
// nothing happens when neither differs from the current state.
void TMenu::ApplyScreenMode(const std::string& Code, bool AtStart) {
    const TScreenState before = CurrentScreen();
    // Kept before EditLevel overwrites it, so that a refused mode can be undone.
    const std::uint8_t levelBefore = MultiSampleCaps.AntiAliasLevel;
    bool resetRequired = false;
    if (AtStart || MultiSampleCaps.EditLevel != MultiSampleCaps.AntiAliasLevel) {
        if (!AtStart)
            MultiSampleCaps.AntiAliasLevel = MultiSampleCaps.EditLevel;
        ApplyMultiSample(MultiSampleCaps.AntiAliasLevel);
        if (AtStart) {
            const std::int32_t depth = before.Fullscreen ? before.BitDepth : DesktopDepth;
            if (FAILED(ChangeMode(before.Width, before.Height, depth, before.Fullscreen))) {
                // The device cannot take the saved level after all: run without anti-aliasing.
                MultiSampleCaps.AntiAliasLevel = 0;
                ApplyMultiSample(0);
                if (FAILED(ChangeMode(before.Width, before.Height, depth, before.Fullscreen))) {
                    NoScreenMode();
                    return;
                }
            }
            UpdateWideDesktop();
            return;
        }
        // Forces the mode change below even when size and depth stay the same.
        resetRequired = true;
    }

    TScreenCodeParts mode;
    if (!ParseScreenCode(Code, mode)) {
        if (!resetRequired)
            return;
        // The level is taken already, and only a reset gives it to the device: without a mode to
        // go to, that reset runs in the mode the screen has now.
        mode.Depth = before.Fullscreen ? static_cast<std::uint32_t>(before.BitDepth) : 99;
        mode.Width = before.Width;
        mode.Height = before.Height;
    }
    const bool window = mode.Window();
    // Depth counts only in fullscreen, as a window always runs at the desktop's depth.
    if (!resetRequired && mode.Width == before.Width && mode.Height == before.Height &&
        window == !before.Fullscreen && (window || static_cast<std::int32_t>(mode.Depth) == before.BitDepth))
        return;

    AppServices.StopMusicAndSounds();
    CentreWindow(mode.Width, mode.Height);
    const HRESULT hr = window ? ChangeMode(mode.Width, mode.Height, DesktopDepth, false)
                              : ChangeMode(mode.Width, mode.Height, static_cast<std::int32_t>(mode.Depth), true);
    if (FAILED(hr)) {
        // Back to the mode and level that worked; the failing mode is never kept or saved.
        MultiSampleCaps.AntiAliasLevel = levelBefore;
        MultiSampleCaps.EditLevel = levelBefore;
        ApplyMultiSample(levelBefore);
        CentreWindow(before.Width, before.Height);
        const std::int32_t depth = before.Fullscreen ? before.BitDepth : DesktopDepth;
        if (FAILED(ChangeMode(before.Width, before.Height, depth, before.Fullscreen))) {
            NoScreenMode();
            return;
        }
        // The menu's selected entry must follow the restored mode. If that mode is not in the
        // list, the index is left alone.
        const int index = FindMode(ScreenCode(before.Fullscreen ? static_cast<std::uint32_t>(before.BitDepth) : 99,
                                              before.Width, before.Height));
        if (index >= 0)
            DisplayModeIndex = static_cast<std::uint16_t>(index);
    }

    // Read again because after a refusal the screen is back in the old mode. A width of 1024 with
    // a design width of 800 gives ScaleX = 1.28.
    const TScreenState now = CurrentScreen();
    ScaleX = static_cast<float>(now.Width) / static_cast<float>(std::max<std::uint16_t>(DisplaySettings.DesignWidth, 1));
    ScaleY =
        static_cast<float>(now.Height) / static_cast<float>(std::max<std::uint16_t>(DisplaySettings.DesignHeight, 1));
    // Runs after ScaleX and ScaleY are set for the new screen size.
    UpdateFontScale();
    UpdateWideDesktop();
}
