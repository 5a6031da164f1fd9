// The text a setting shows after its label on the setup page, and the language items of the
// language choice.
#include "u_MenuText.h"
#include "u_MenuText_internal.h"

#include "u_CheckSystem.h"  // SoundDevicePresent

#include "vcl/Numbers.h"

#include <algorithm>

using namespace menutext_detail;

namespace {

constexpr std::uint8_t kScreenMode = 0;
constexpr std::uint8_t kShadows = 1;
constexpr std::uint8_t kSound = 10;
constexpr std::uint8_t kMusic = 11;
constexpr std::uint8_t kAntiAliasing = 15;
constexpr std::uint8_t kLanguageName = 30;
constexpr std::uint8_t kLanguageItems = 98;
constexpr std::uint8_t kInformationText = 101;

constexpr int kHighestSampleLevel = 16;
// The language choice has items 1 to 8; item 10 is its title.
constexpr int kMostLanguageItems = 8;

std::string OnOff(bool On) {
    return On ? Say("ON", "AN") : Say("OFF", "AUS");
}

// Four digits of a screen code, without a leading zero ("0768" -> "768").
std::string CodeNumber(const std::string& Digits) {
    return !Digits.empty() && Digits[0] == '0' ? Digits.substr(1) : Digits;
}

std::string ScreenModeText() {
    const std::string code = DisplayModes.Get(DisplayModeIndex);
    if (code.size() < 10)
        return std::string();
    const std::string depth = code.substr(0, 2);
    std::string text = depth == "99" ? "WINDOW " : "FULLSCREEN, " + depth + " BIT ";
    return text + CodeNumber(code.substr(2, 4)) + " X " + CodeNumber(code.substr(6, 4));
}

// Line Index of a content list, or nothing when the list or the line is missing.
std::string ListLine(const char* FileName, int Index) {
    vcl::TStringList lines;
    ReadList(FileName, lines);
    return lines.Get(Index);
}

std::string MusicText() {
    if (MusicChoice == 0)
        return Say("OFF", "AUS");
    if (MusicChoice == 1)
        return Say("RANDOM", "ZUFALL");
    if (MusicChoice > 99)
        return std::string();
    return ListLine("MUSIC.TXT", Language * MusicTrackCount + MusicChoice - 2);
}

// The level being chosen, brought to one that the chosen mode can do: off when it can do none,
// else the highest it can do at or below the level; 1 is no level of its own and means off.
std::string AntiAliasingText() {
    const std::string code = DisplayModes.Get(DisplayModeIndex);
    const std::array<bool, 17>& table =
        code.compare(0, 2, "99") == 0 ? MultiSampleCaps.Windowed : MultiSampleCaps.Fullscreen;
    int level = std::min<int>(MultiSampleCaps.EditLevel, kHighestSampleLevel);
    if (!table[1])
        level = 0;
    while (level > 0 && !table[static_cast<std::size_t>(level)])
        --level;
    if (level == 1)
        level = 0;
    MultiSampleCaps.EditLevel = static_cast<std::uint8_t>(level);
    return level == 0 ? Say("OFF", "AUS") : vcl::IntToStr(level) + Say("-FOLD", "-FACH");
}

void LayLanguageItems() {
    vcl::TStringList names;
    ReadList("LANGS.TXT", names);
    const int count = std::min<int>({LanguageCount, names.Count(), kMostLanguageItems});
    for (int k = 1; k <= count; ++k) {
        const std::string n = vcl::IntToStr(k);
        SetText(k, names[k - 1]);
        Lay(n + "-11,", n + vcl::IntToStr(200 + 40 * (k - 1)) + ",", "0" + n + "1-A0101,");
    }
}

} // namespace

std::string TMenuText::FormatSetting(std::uint8_t Kind) {
    switch (Kind) {
    case kScreenMode:
        return ScreenModeText();
    case kShadows:
        return OnOff(ShadowsOn && StencilAvailable);
    case kSound:
        return OnOff(SoundOn && SoundDevicePresent);
    case kMusic:
        return MusicText();
    case kAntiAliasing:
        return AntiAliasingText();
    case kLanguageName:
        return ListLine("LANGS.TXT", Language);
    case kLanguageItems:
        LayLanguageItems();
        return std::string();
    case kInformationText:
        LayInformationText();
        return std::string();
    default:
        return std::string();
    }
}
