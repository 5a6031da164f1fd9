// The loading sequence: one step per frame behind the splash picture and its progress bar,
// then the menu music, the first page and the menu state.
#include "u_Menu.h"
#include "u_Menu_internal.h"

#include "u_Effects.h"
#include "u_Encrypt.h"
#include "u_surface.h"
#include "u_texture.h"

#include "vcl/Exceptions.h"
#include "vcl/Paths.h"

#include <algorithm>
#include <iostream>

namespace {

const char* const kSplash = "GRAPHICS\\SPLASH.K7G";
const char* const kSplashDefault = "GRAPHICS\\DEFAULT.K7G";
const char* const kProgressCover = "GRAPHICS\\SPLASHB.K7G";
constexpr D3DCOLOR kOpaqueWhite = 0xFFFFFFFF;

// The bar printed on the splash, in design units (hundredths, so that the steps come out
// exactly): it spans x 362..757 from y 497, 36 high, and grows by 3.95 per step.
constexpr int kBarRightHundredths = 75700;
constexpr int kStepHundredths = 395;
constexpr int kBarTop = 497;
constexpr int kBarHeight = 36;
// From this step on the bar shows full.
constexpr std::uint8_t kBarFullStep = 95;
// At this step loading is over.
constexpr std::uint8_t kLastLoadingStep = 101;

// Transitions and sounds of the first page.
constexpr std::uint8_t kCrossFade = 3;
constexpr std::uint8_t kCornerRotation = 2;
constexpr std::uint32_t kMainPageFade = 500;
constexpr std::uint32_t kLanguagePageTurn = 1500;
constexpr std::uint8_t kLanguagePageSound = 4;

// A picture of the loading screen into Texture; false when it is missing or unreadable.
bool LoadPicture(const char* FileName, TQDTexture* Texture) {
    if (!Texture || !vcl::FileExists(FileName))
        return false;
    try {
        return SUCCEEDED(LoadTexture(FileName, 0, 1, *Texture, TEncrypt::kDecipher, FileCipherKey, false, true));
    } catch (const vcl::Exception& e) {
        std::cerr << "The picture \"" << FileName << "\" cannot be read: " << e.what() << "\n";
        return false;
    }
}

float Scale(std::uint32_t Pixels, std::uint16_t Design, std::uint16_t DefaultDesign) {
    // A design size of 0 falls back to the default one, so nothing is scaled by infinity.
    const std::uint16_t d = Design ? Design : DefaultDesign;
    return static_cast<float>(Pixels) / static_cast<float>(d);
}

void DrawFullScreen(TQDSpriteEngine* Sprites, const TQDTexture* Picture) {
    if (Sprites && Picture)
        Sprites->DrawSpriteSized(0, 0, static_cast<float>(MenuServices.ScreenWidth()),
                                 static_cast<float>(MenuFrameServices.ScreenHeight()), *Picture, false,
                                 kOpaqueWhite);
}

void FontFailed() {
    // Nothing can be written on the menu's pages without their font: the program ends before
    // anything is saved (loading has not finished, so the settings stay as they were).
    std::cerr << "CAIRNFALL: no usable bitmap font; the program ends.\n";
    AppServices.Quit();
    AppServices.EndProcess(1);
}

using TStep = void (*)(TMenu&);
struct TLoadingStep {
    std::uint8_t Step;
    TStep Run;
};

// The order matters: the lists come before the settings that choose among them, the sound
// device's defaults before the settings, the game's defaults before the progress file that
// overrides them, and the level set that file chooses before its records and its first level.
const TLoadingStep kSteps[] = {
    {10, [](TMenu& m) { m.ReadContentLists(); }},
    {20, [](TMenu& m) { m.SetMenuDefaults(); }},
    {30, [](TMenu& m) { m.LoadCursor(); }},
    {40, [](TMenu&) { LoadingServices.InitGameDefaults(); }},
    {50, [](TMenu& m) { m.ReadLateSettings(); }},
    {55, [](TMenu& m) { m.LoadSoundBank(true); }},
    {60, [](TMenu&) { LoadingServices.LoadConfig(); }},
    {65, [](TMenu&) { LoadingServices.LoadHiscores(); }},
    {70, [](TMenu&) { LoadingServices.CreatePhysicsWorld(); }},
    {75, [](TMenu&) { LoadingServices.LoadLevel(1); }},
    {80, [](TMenu&) { LoadingServices.LoadLevelResources(false, true, true); }},
    {90, [](TMenu&) { LoadingServices.LoadTileFootprints(); }},
    {95, [](TMenu&) { LoadingServices.LoadLevelResources(true, false, true); }},
    {97, [](TMenu&) { LoadingServices.NormalizeNormals(); }},
    {98, [](TMenu& m) {
         if (!m.LoadFont(FontChoice))
             FontFailed();
     }},
};

void FinishLoading(TMenu& Menu) {
    if (MusicChoice > 0)
        Menu.StartMenuMusic();
    // A settings file that cannot be read counts as none: the player is asked for the language.
    vcl::TStringList settings;
    const bool settingsRead = LoadSettingsFile(settings);
    if (settingsRead || LanguageCount == 1) {
        CurrentPage = pgMain;
        menu_detail::StartBackgroundTransition(vcl::FileExists("GRAPHICS\\M-1.K7G") ? "M-1.K7G" : "DEFAULT.K7G",
                                               kCrossFade, kMainPageFade, 0);
    } else {
        CurrentPage = pgLanguageChoice;
        menu_detail::StartBackgroundTransition(
            vcl::FileExists("GRAPHICS\\LANGUAGE.K7G") ? "LANGUAGE.K7G" : "DEFAULT.K7G", kCornerRotation,
            kLanguagePageTurn, kLanguagePageSound);
    }
    MenuServices.BuildPage(true);
    if (EffectType != 0 && Effects)
        menu_detail::PlayMenuSound(Effects->TransitionSound);
    GameState = gsMenu;
}

} // namespace

void menu_detail::StartBackgroundTransition(const std::string& FileName, std::uint8_t Kind, std::uint32_t Duration,
                                            std::uint8_t Sound) {
    if (!Effects)
        return;
    try {
        Effects->StartTransition(FileName, Kind, Duration, Sound, false);
    } catch (const vcl::Exception& e) {
        std::cerr << "The picture \"" << FileName << "\" and the default picture cannot be shown: " << e.what()
                  << "\n";
    }
}

TProgressCover ProgressCover(std::uint8_t Step, float ScaleX, float ScaleY) {
    TProgressCover c;
    if (Step == 0 || Step >= kBarFullStep)
        return c;
    const int left = 100 - Step;
    c.X = menu_detail::Nearest((kBarRightHundredths - left * kStepHundredths) * double(ScaleX) / 100.0);
    c.Y = menu_detail::Nearest(kBarTop * double(ScaleY));
    c.Width = menu_detail::Nearest(left * kStepHundredths * double(ScaleX) / 100.0);
    c.Height = menu_detail::Nearest(kBarHeight * double(ScaleY));
    return c;
}

void TMenu::LoadingFrame() {
    TQDSpriteEngine* sprites = MenuServices.Sprites();
    if (sprites)
        sprites->BeginDraw();
    if (LoadingStep == 0) {
        if (!LoadPicture(kSplash, BackgroundTexture))
            LoadPicture(kSplashDefault, BackgroundTexture);
        LoadPicture(kProgressCover, NextBackgroundTexture);
        ScaleX = Scale(MenuServices.ScreenWidth(), DisplaySettings.DesignWidth, TDisplaySettings{}.DesignWidth);
        ScaleY = Scale(MenuFrameServices.ScreenHeight(), DisplaySettings.DesignHeight, TDisplaySettings{}.DesignHeight);
        GameState = gsLoading;
        LoadingStep = 1;
        if (sprites)
            sprites->EndDraw();
        return;
    }
    if (LoadingStep >= kLastLoadingStep) {
        if (sprites)
            sprites->EndDraw();
        return;
    }
    const std::uint8_t n = ++LoadingStep;
    DrawFullScreen(sprites, BackgroundTexture);
    const TProgressCover cover = ProgressCover(n, ScaleX, ScaleY);
    if (sprites && NextBackgroundTexture && cover.Width > 0)
        sprites->DrawSpriteSized(cover.X, cover.Y, static_cast<float>(cover.Width), static_cast<float>(cover.Height),
                                 *NextBackgroundTexture, false, kOpaqueWhite);
    for (const TLoadingStep& s : kSteps)
        if (s.Step == n)
            s.Run(*this);
    if (n >= kLastLoadingStep)
        FinishLoading(*this);
    if (sprites)
        sprites->EndDraw();
}
