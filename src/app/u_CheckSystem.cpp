/*
 * Decides at start-up whether the program can run, and builds the list of screen modes it offers.
 * Registry, sound and display questions go through the replaceable functions in SystemServices, so
 * what remains here is the decisions and the message texts. Modes travel as ten-digit codes:
 * ScreenCode writes them, BuildDisplayModeList filters and orders them, and ParseScreenCode reads
 * them back. DesktopWidth and DesktopHeight must be set before that list is built, because window
 * entries are measured against them. Depending on the check, a failure posts a quit, ends the
 * process or returns false.
 */
#include "u_CheckSystem.h"

#include "u_Encrypt.h"
#include "u_Variables.h"

#include "vcl/Exceptions.h"
#include "vcl/Numbers.h"
#include "vcl/Paths.h"

#include <cstdio>

TCheckSystem* CheckSystem = nullptr;
bool SoundDevicePresent = false;
TSystemServices SystemServices;

namespace {

// Direct3D formats with eight bits per colour channel.
constexpr std::uint32_t kFmtR8G8B8 = 20;
constexpr std::uint32_t kFmtA8R8G8B8 = 21;
constexpr std::uint32_t kFmtX8R8G8B8 = 22;

// Exit status of a start-up check that ends the program.
constexpr int kFailedCheck = 1;

// The separator depends on the text gathered so far: an empty string in the middle gives a blank
// line, one at the start would vanish.
std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* l : lines) {
        if (!text.empty())
            text += "\r\n";
        text += l;
    }
    return text;
}

// Fixed width in both directions: with width 4, 768 becomes "0768" and 12345 becomes "2345".
std::string Digits(std::uint32_t value, std::size_t width) {
    std::string s = std::to_string(value);
    if (s.size() < width)
        s.insert(0, width - s.size(), '0');
    return s.substr(s.size() - width);
}

} // namespace

void ShowSystemMessage(const std::string& text, TMessageStyle style) { SystemServices.ShowMessage(text, style); }

// 32 bits at 1024 x 768 gives "3210240768".
std::string ScreenCode(std::uint32_t depth, std::uint32_t width, std::uint32_t height) {
    return Digits(depth, 2) + Digits(width, 4) + Digits(height, 4);
}

bool ParseScreenCode(const std::string& code, TScreenCodeParts& parts) {
    // Only the first ten characters count, so a fullscreen entry with its mode index behind the
    // code parses too. On failure the parts stay untouched.
    if (code.size() < 10)
        return false;
    // Testing for digits first also keeps std::stoul below from throwing.
    for (std::size_t i = 0; i < 10; ++i)
        if (code[i] < '0' || code[i] > '9')
            return false;
    parts.Depth = static_cast<std::uint32_t>(std::stoul(code.substr(0, 2)));
    parts.Width = static_cast<std::uint32_t>(std::stoul(code.substr(2, 4)));
    parts.Height = static_cast<std::uint32_t>(std::stoul(code.substr(6, 4)));
    return true;
}

float AspectFor(bool fullscreen, std::uint32_t desktopWidth, std::uint32_t desktopHeight,
                std::uint32_t engineWidth, std::uint32_t engineHeight, bool& wide) {
    // Cross-multiplying in 64 bits compares the ratios without rounding or overflow. 1920 x 1080
    // gives 5760 against 4320 and is wide; 1280 x 1024 gives 3840 against 4096 and counts as wide
    // too.
    wide = fullscreen && desktopHeight != 0 && std::uint64_t(desktopWidth) * 3 != std::uint64_t(desktopHeight) * 4;
    if (wide)
        return static_cast<float>(desktopWidth) / static_cast<float>(desktopHeight);
    // An engine height of zero falls back to 4:3 instead of dividing by zero.
    return engineHeight != 0 ? static_cast<float>(engineWidth) / static_cast<float>(engineHeight) : 4.0f / 3.0f;
}

bool TCheckSystem::IsAlreadyRunning() {
    return SystemServices.AnotherInstanceRuns();
}

void TCheckSystem::CheckDirectXVersion() {
    const TRegistryAnswer answer = SystemServices.ReadRegistry("\\Software\\Microsoft\\DirectX", "version");
    // Leaves before the comparison, since the empty value of an unopened key would sort as an old
    // version and bring up a second message.
    if (!answer.KeyOpened) {
        ShowSystemMessage(Lines({"DirectX not found.", "Please Install.", "", "Program terminates...   "}), msError);
        SystemServices.PostQuit();
        return;
    }
    // A plain character-by-character comparison, as the version strings sort.
    if (answer.Value < std::string("4.08.01.0000")) {
        ShowSystemMessage(Lines({"You are using an old", "version of DirectX.", "", "You need to update to   ",
                                 "DirectX 8.1.", "", "Program terminates..."}),
                          msWarning);
        SystemServices.PostQuit();
    }
}

bool TCheckSystem::HasSoundDevice() {
    return SystemServices.WaveOutDeviceCount() > 0;
}

void TCheckSystem::BuildDisplayModeList(std::int32_t minWidth, std::int32_t minHeight, std::int32_t maxWidth,
                                        std::int32_t maxHeight, std::int32_t minDepth, std::int32_t maxDepth,
                                        bool only43) {
    const int bits = SystemServices.DesktopBitsPerPixel();
    // A desktop of 8 bits per channel counts as 32 bits, however it is packed.
    DesktopDepth = static_cast<std::uint16_t>(bits == 24 ? 32 : bits);

    const TModeSource source = SystemServices.EnumerateModes();
    if (!source.HasDirect3D) {
        ShowSystemMessage(Lines({"Error initiating Direct3D.", "Please check your DirectX Version !"}), msPlain);
        // If EndProcess comes back, the return after it leaves the previous DisplayModes in place.
        AppServices.EndProcess(kFailedCheck);
        return;
    }
    DisplayModes.Clear();
    if (source.Modes.empty()) {
        ShowSystemMessage(Lines({"Can`t init HAL-modes.", "Program terminates!"}), msPlain);
        AppServices.EndProcess(kFailedCheck);
        return;
    }

    vcl::TStringList fullscreen;
    for (std::size_t i = 0; i < source.Modes.size(); ++i) {
        const TModeEntry& m = source.Modes[i];
        // Every format other than these three is listed as 16 bits.
        const std::int64_t depth =
            (m.Format == kFmtR8G8B8 || m.Format == kFmtA8R8G8B8 || m.Format == kFmtX8R8G8B8) ? 32 : 16;
        const std::string code = ScreenCode(static_cast<std::uint32_t>(depth), m.Width, m.Height);
        bool seen = false;
        // Entries carry a mode index after the code, so only ten characters are compared. The
        // first mode with a given code wins: the same size in two 32-bit formats is listed once.
        for (const auto& e : fullscreen.Lines())
            if (e.compare(0, 10, code) == 0)
                seen = true;
        if (seen)
            continue;
        const std::int64_t w = m.Width, h = m.Height;
        if (depth < minDepth || depth > maxDepth || w < minWidth || w > maxWidth || h < minHeight || h > maxHeight)
            continue;
        // Exact integer test for 4:3: 1024 x 768 gives 3072 on both sides.
        if (only43 && h * 4 != w * 3)
            continue;
        // The index points into source.Modes, not into the filtered list; mode 7 at 32 bits and
        // 1024 x 768 becomes "32102407687".
        fullscreen.Add(code + std::to_string(i));
    }

    vcl::TStringList windows;
    for (const auto& e : fullscreen.Lines()) {
        TScreenCodeParts p;
        // A window must be smaller than the desktop in both directions and share its depth. The
        // eight characters kept are width and height, so "32102407687" becomes "9910240768"
        // without a mode index.
        if (ParseScreenCode(e, p) && p.Depth == DesktopDepth && p.Width < DesktopWidth && p.Height < DesktopHeight)
            windows.Add("99" + e.substr(2, 8));
    }
    for (const auto& e : fullscreen.Lines())
        windows.Add(e);
    DisplayModes = windows;

    if (DisplayModes.Empty()) {
        ShowSystemMessage(
            Lines({"Error reading resolutions.", "Please reboot your PC", "and try again.", "", "Program terminates..."}),
            msError);
        AppServices.EndProcess(kFailedCheck);
    }
}

bool TCheckSystem::CheckFileList(const std::string& fileName, std::string* problem) {
    const auto fail = [&](const std::string& why) {
        if (problem)
            *problem = why;
        return false;
    };
    if (!vcl::FileExists(fileName) || !Cipher)
        return fail("missing file: " + fileName);
    vcl::TStringList list;
    try {
        // A vcl::Exception raised while loading becomes a failed check with its message as the
        // reason.
        Cipher->LoadList(fileName, TEncrypt::kDecipher, list, FileCipherKey, false, true);
    } catch (const vcl::Exception& e) {
        return fail(e.what());
    }
    if (list.Empty())
        return fail(fileName + " is empty");
    // A first line that is no number yields 999999, which fails the count test unless the list
    // really is that long.
    const std::int64_t count = vcl::StrToIntDef(list[0], 999999);
    std::string why;
    // The count line is itself part of the list, so "3" needs four lines.
    if (count + 1 != list.Count())
        why = fileName + " says " + list[0] + " files but lists " + std::to_string(list.Count() - 1);
    // Every listed line is tested, whatever the count says; the first missing file is the one
    // named, since that is what the player has to restore.
    for (int i = 1; i < list.Count(); ++i)
        if (!vcl::FileExists(list[i])) {
            why = "missing file: " + list[i];
            break;
        }
    return why.empty() ? true : fail(why);
}
