// The content lists (languages, music tracks, fonts, exit pictures), the menu's starting
// defaults, the cursor and the sound bank: the loading steps that read the small lists and
// set the menu up.
#include "u_Menu.h"
#include "u_Menu_internal.h"

#include "u_CheckSystem.h"
#include "u_Encrypt.h"
#include "u_texture.h"

#include "vcl/Cp1252.h"
#include "vcl/Exceptions.h"
#include "vcl/Numbers.h"
#include "vcl/Paths.h"
#include "vcl/Random.h"

#include <algorithm>
#include <cctype>
#include <iostream>

TLoadingServices LoadingServices;

namespace {

const char* const kLanguageList = "LANGS.TXT";
const char* const kMusicList = "MUSIC.TXT";
const char* const kFontList = "FONTS.TXT";
const char* const kSplashList = "SPLASH.TXT";
const char* const kCursorList = "CURSOR.TXT";
const char* const kCursorPicture = "GRAPHICS\\CURSOR.K7P";
const char* const kSoundMask = "Sounds\\S*.K7V";
const char* const kDefaultSound = "SOUNDS\\X.K7V";

// Only English and German texts exist; more listed languages would show empty pages.
constexpr int kShownLanguages = lgGerman + 1;
// Transitions exist for the exit pictures 1 to 3 only.
constexpr int kMostExitPictures = 3;
constexpr int kDefaultSlideSeconds = 5;
constexpr int kFullVolume = 100;

// Reads a content list of the working folder. False when it does not exist; one that cannot be
// read counts as missing and says so.
bool ReadList(const char* Name, vcl::TStringList& Lines) {
    Lines.Clear();
    if (!Cipher || !vcl::FileExists(Name))
        return false;
    try {
        Cipher->LoadList(Name, TEncrypt::kDecipher, Lines, FileCipherKey, false, true);
    } catch (const vcl::Exception& e) {
        std::cerr << "The list \"" << Name << "\" cannot be read: " << e.what() << "\n";
        Lines.Clear();
        return false;
    }
    return true;
}

std::uint8_t ToByte(int Value) { return static_cast<std::uint8_t>(std::clamp(Value, 0, 255)); }

// A line of "SPLASH.TXT" as a number, its default when it is missing or not one. `Repaired`
// is set when the line is missing or had to be brought into Low..High.
int SplashNumber(const vcl::TStringList& Lines, int Index, int Default, int Low, int High, bool& Repaired) {
    if (Index >= Lines.Count()) {
        Repaired = true;
        return Default;
    }
    // A line that is not a number stands for the default, as the file's format has it.
    const auto v = vcl::TryStrToInt(Lines[Index]);
    if (!v)
        return Default;
    if (*v < Low || *v > High)
        Repaired = true;
    return std::clamp(*v, Low, High);
}

// "S" followed by decimal digits and ".K7V", in any letter case: a numbered sound file.
bool IsNumberedSound(const std::string& Name) {
    const std::string up = vcl::UpperCaseAscii(Name);
    const std::size_t dot = up.size() >= 4 ? up.size() - 4 : 0;
    if (up.size() < 6 || up[0] != 'S' || up.compare(dot, 4, ".K7V") != 0)
        return false;
    for (std::size_t i = 1; i < dot; ++i)
        if (!std::isdigit(static_cast<unsigned char>(up[i])))
            return false;
    return true;
}

// One sound file into its slot. A file that cannot be read still takes its slot, so that every
// later sound keeps its number.
void LoadBankSound(const std::string& FileName, int Slot) {
    try {
        if (FAILED(LoadingServices.LoadSound(FileName, Slot)))
            std::cerr << "The sound \"" << FileName << "\" cannot be played; its slot stays silent.\n";
    } catch (const vcl::Exception& e) {
        std::cerr << "The sound \"" << FileName << "\" cannot be read (" << e.what() << "); its slot stays silent.\n";
        LoadingServices.KeepEmptySoundSlot(Slot);
    }
}

} // namespace

int CountedLines(const vcl::TStringList& Lines) {
    int n = Lines.Count();
    if (n > 0 && Lines[n - 1].empty())
        --n;
    return n;
}

bool ReadExitPictureSettings(const vcl::TStringList& Lines, TExitPictureSettings& Settings) {
    bool repaired = false;
    TExitPictureSettings read;
    read.Count = ToByte(SplashNumber(Lines, 0, 0, 0, kMostExitPictures, repaired));
    read.SlideSeconds = ToByte(SplashNumber(Lines, 1, kDefaultSlideSeconds, 0, 255, repaired));
    read.LastSlideSeconds = ToByte(SplashNumber(Lines, 2, kDefaultSlideSeconds, 0, 255, repaired));
    if (Lines.Count() < 4)
        repaired = true;
    else
        read.StayOnLastPicture = vcl::UpperCaseAscii(Lines[3]) == "TRUE";
    Settings = read;
    return !repaired;
}

bool ReadCursorSettings(const vcl::TStringList& Lines, TCursorSettings& Settings) {
    if (Lines.Count() < 3)
        return false;
    const auto x = vcl::TryStrToInt(Lines[0]);
    const auto y = vcl::TryStrToInt(Lines[1]);
    if (!x || !y || *x < -128 || *x > 127 || *y < -128 || *y > 127)
        return false;
    // The colour is written as an unsigned number, which may not fit a signed 32-bit one.
    const std::string c = vcl::Trim(Lines[2]);
    if (c.empty() || c.size() > 10 || !std::all_of(c.begin(), c.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return false;
    const unsigned long long colour = std::stoull(c);
    if (colour > 0xFFFFFFFFull)
        return false;
    Settings.HotSpotX = static_cast<std::int8_t>(*x);
    Settings.HotSpotY = static_cast<std::int8_t>(*y);
    Settings.Color = static_cast<std::uint32_t>(colour);
    return true;
}

void TMenu::ReadContentLists() {
    vcl::TStringList list;

    // An empty language list names no language: the program still has its first one.
    int languages = 1;
    if (ReadList(kLanguageList, list)) {
        languages = std::max(CountedLines(list), 1);
        if (CountedLines(list) == 0)
            std::cerr << "The list \"" << kLanguageList << "\" is empty; the program shows English only.\n";
    }
    LanguageCount = static_cast<std::uint8_t>(std::min(languages, kShownLanguages));

    // The music list holds one block of names per listed language.
    MusicTrackCount = ReadList(kMusicList, list) ? ToByte(CountedLines(list) / languages) : 0;

    // An empty font list counts as a missing one: the program's own font name is tried.
    FontCount = 1;
    if (ReadList(kFontList, list) && CountedLines(list) > 0)
        FontCount = ToByte(CountedLines(list));

    if (ReadList(kSplashList, list)) {
        TExitPictureSettings s;
        if (!ReadExitPictureSettings(list, s))
            std::cerr << "The list \"" << kSplashList << "\" is incomplete or out of range; its defaults are used.\n";
        ExitPicturesLeft = s.Count;
        SlideSeconds = s.SlideSeconds;
        LastSlideSeconds = s.LastSlideSeconds;
        StayOnLastPicture = s.StayOnLastPicture;
    } else {
        ExitPicturesLeft = 0;
    }
}

void TMenu::SetMenuDefaults() {
    vcl::Randomize();
    ShadowsOn = StencilAvailable;
    ChangeBackground = true;
    SoundOn = SoundDevicePresent;
    const TColorFade styles[kFadeStyles] = {
        {0, 255, 140, 250, 850, 1250, 0x00FF00, 0x00FFFF, true},
        {170, 255, 140, 250, 650, 650, 0xCC9900, 0xFFFF00, false},
        {170, 170, 140, 250, 750, 450, 0xAA0000, 0xAA0000, true},
        {240, 240, 50, 255, 750, 450, 0x00FF00, 0x00FF00, true},
        {240, 240, 50, 255, 750, 450, 0x007777, 0x00FFFF, true},
        {240, 240, 50, 255, 750, 450, 0x007777, 0x007777, true},
    };
    std::copy(std::begin(styles), std::end(styles), ColorFades.begin());
    HintLines.FadeIndex = 0;
    HintLines.LetterSpacing = -4;
    HintsOn = true;
}

void TMenu::LoadCursor() {
    if (CursorTexture && vcl::FileExists(kCursorPicture)) {
        try {
            LoadTexture(kCursorPicture, 0, 1, *CursorTexture, TEncrypt::kDecipher, FileCipherKey, false, true);
        } catch (const vcl::Exception& e) {
            std::cerr << "The cursor picture cannot be read: " << e.what() << "\n";
        }
    }
    TCursorSettings cursor;
    vcl::TStringList list;
    if (ReadList(kCursorList, list) && !ReadCursorSettings(list, cursor)) {
        std::cerr << "The list \"" << kCursorList << "\" is damaged; the cursor keeps its own hot spot and colour.\n";
        cursor = TCursorSettings{};
    }
    MouseState.HotSpotX = cursor.HotSpotX;
    MouseState.HotSpotY = cursor.HotSpotY;
    MouseState.CursorColor = cursor.Color;
}

void TMenu::LoadSoundBank(bool WithDefault) {
    if (!SoundDevicePresent || !Cipher)
        return;
    vcl::TStringList names;
    Cipher->ListFiles(kSoundMask, names);
    int count = 0;
    for (int i = 0; i < names.Count(); ++i)
        if (IsNumberedSound(names[i]))
            ++count;
    SoundCount = ToByte(count);
    for (int n = 0; n < SoundCount; ++n) {
        if (n == 0 && WithDefault)
            LoadBankSound(vcl::FileExists(kDefaultSound) ? kDefaultSound : "SOUNDS\\S0.K7V", 1);
        LoadBankSound("SOUNDS\\S" + vcl::IntToStr(n) + ".K7V", n + 2);
        LoadingServices.SetSoundVolume(kFullVolume, n + 2);
    }
}

void TMenu::StartMenuMusic() {
    const char* const music = "MUSIC\\MENU.OGG";
    if (!vcl::FileExists(music))
        return;
    // Always Ogg slot 1: with no piece loaded yet that appends it, and later it is replaced,
    // whatever else may have filled slot 1 in between.
    constexpr int kMenuMusicSlot = 1;
    try {
        LoadingServices.LoadOgg(music, kMenuMusicSlot);
    } catch (const vcl::Exception& e) {
        std::cerr << "The menu music cannot be read: " << e.what() << "\n";
        return;
    }
    MenuMusicFirstLoad = false;
    LoadingServices.SetOggLoops(-1, kMenuMusicSlot);
    LoadingServices.SetOggVolume(2 * MusicVolume + 2, kMenuMusicSlot);
    LoadingServices.PlayOgg(kMenuMusicSlot);
}
