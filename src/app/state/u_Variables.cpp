// The shared globals and their start values.
#include "u_Variables.h"

#include <vector>

// The start value of every global below is set in one place, SetStartValues, which runs when the
// process starts (at the end of this file) and again for every reset.
TVariables* Variables;
TQDMusicEngine* MusicEngine;

std::uint8_t GameState;
std::uint8_t LoadingStep;
std::uint8_t CurrentPage;
std::uint8_t PreviousPage;
bool ExitRequested;
bool CloseRequested;
std::uint32_t NowTicks;
bool SlowFrame;
float SlowFrameLimit;

TDisplaySettings DisplaySettings;
vcl::TStringList DisplayModes;
std::uint16_t DisplayModeIndex;
std::uint16_t DesktopWidth, DesktopHeight;
std::uint16_t DesktopDepth;
bool WideDesktop;
float ScaleX, ScaleY;
TMultiSampleCaps MultiSampleCaps;
bool StencilAvailable;
std::int8_t BrightnessStep;

std::uint8_t Language;
bool ShadowsOn;
bool SoundOn;
bool HintsOn;
std::uint8_t MusicChoice;
std::uint8_t PlayingMusicChoice;
std::uint8_t MusicVolume;
std::uint8_t MeshSet, TextureSet;
std::uint8_t FontChoice;

std::uint8_t LanguageCount, MusicTrackCount, FontCount;
std::uint8_t SoundCount;
std::uint8_t ExitPicturesLeft;
std::uint8_t SlideSeconds, LastSlideSeconds;
std::uint32_t SlideDeadline;
bool StayOnLastPicture;

std::array<TLine, 26> MenuItems;
std::uint8_t ItemCount;
THint HintLines;
std::array<TColorFade, 6> ColorFades;
TPageTransition PageTransition;
std::uint8_t HoveredItem;
std::uint8_t ClickedItemFont;
bool ChangeBackground;
std::uint8_t InfoKind, InfoSubPage;
bool MenuMusicFirstLoad;
bool ShowFps;
std::array<bool, 256> KeyHits;

std::array<TFontSlot, 4> FontSlots;
std::array<std::int8_t, 4> FontSpacingAdjust;
std::array<std::array<std::uint16_t, 4>, 4> FontRowStarts;
std::uint16_t FontSizePercent;
std::uint16_t FontRowHeight;
std::uint8_t GlyphSpacingReduction;
std::uint8_t FontGlyphCount;
float FontScaleX, FontScaleY;

TMouseState MouseState;

std::string ProductName;

TQDTexture* BackgroundTexture;
TQDTexture* NextBackgroundTexture;
TQDTexture* CursorTexture;
TQDTexture* FontTexture;
TQDTexture* PreviewTexture;
TQDTexture* LargeOverlayTexture;
TQDTexture* SmallOverlayTexture;
TQDTexture* ParticleTexture;
IDirect3DTexture8* ReflectionTexture;
IDirect3DSurface8* ReflectionSurface;
IDirect3DSurface8* ReflectionDepthSurface;
bool ReflectionTargetReady;
IDirect3DSurface8* SavedRenderTarget;
IDirect3DSurface8* SavedDepthSurface;

TSceneLight SceneLight;
bool ReflectionOn, ReflectSkyBox, ReflectGround, ReflectAddOns, ReflectSocket;
float ReflectionBlend;
std::uint8_t ReflectionSize;
bool RecordRingShown;
float RecordRingRadius;

vcl::TStringList LevelSetList;
std::string PlayerName;
std::string SavedPlayerName;
bool NameEntryActive;
bool NameEntryEscaped;

std::uint8_t CurrentLevelSet;
std::int16_t CurrentLevel;
bool OnlyDefaultGraphics;
std::uint8_t LevelPictureNumber;
std::array<float, kLevelSlots> RecordHeights;
std::array<std::uint8_t, kLevelSlots> RecordStones;
std::array<std::uint16_t, kLevelSlots> RecordPoints;
std::array<std::string, kLevelSlots> RecordNames;
std::int16_t FirstLevel;
std::int16_t LastLevel;
std::uint8_t UnlockedLevel;
bool FirstStart;
bool StartAfterManual;
bool TangramTarget;

TAppServices AppServices;

namespace {
std::vector<std::string> g_params;
}

void SetCommandLine(int argc, char** argv) {
    g_params.clear();
    for (int i = 1; i < argc; ++i)
        g_params.emplace_back(argv[i]);
}

std::string ParamStr(int index) {
    if (index < 1 || index > static_cast<int>(g_params.size()))
        return "";
    return g_params[static_cast<std::size_t>(index - 1)];
}

void SetStartValues() {
    // Objects
    Variables = nullptr;
    MusicEngine = nullptr;

    // Program state and time
    GameState = gsFirstLoadingFrame;
    LoadingStep = 0;
    CurrentPage = PreviousPage = pgNone;
    ExitRequested = CloseRequested = false;
    NowTicks = 0;
    SlowFrame = false;
    SlowFrameLimit = 0.0f;

    // Display
    DisplaySettings = TDisplaySettings{};
    DisplayModes.Clear();
    DisplayModeIndex = 0;
    DesktopWidth = DesktopHeight = DesktopDepth = 0;
    WideDesktop = false;
    // 1 until the loading sequence computes them, so nothing is ever laid out at scale 0.
    ScaleX = ScaleY = 1.0f;
    MultiSampleCaps = TMultiSampleCaps{};
    StencilAvailable = false;
    BrightnessStep = 0;

    // Settings
    Language = lgEnglish;
    ShadowsOn = SoundOn = HintsOn = false;
    MusicChoice = PlayingMusicChoice = MusicVolume = 0;
    MeshSet = TextureSet = FontChoice = 0;

    // Content counts and the exit sequence
    LanguageCount = MusicTrackCount = FontCount = SoundCount = 0;
    ExitPicturesLeft = SlideSeconds = LastSlideSeconds = 0;
    SlideDeadline = 0;
    StayOnLastPicture = false;

    // Menu
    MenuItems.fill(TLine{});
    ItemCount = 0;
    HintLines = THint{};
    ColorFades.fill(TColorFade{});
    PageTransition = TPageTransition{};
    HoveredItem = ClickedItemFont = 0;
    ChangeBackground = false;
    InfoKind = InfoSubPage = 0;
    MenuMusicFirstLoad = ShowFps = false;
    KeyHits.fill(false);

    // Bitmap font
    FontSlots.fill(TFontSlot{});
    FontSpacingAdjust.fill(0);
    for (auto& rows : FontRowStarts)
        rows.fill(0);
    FontSizePercent = FontRowHeight = 0;
    GlyphSpacingReduction = FontGlyphCount = 0;
    FontScaleX = FontScaleY = 0.0f;

    // Input and files
    MouseState = TMouseState{};
    ProductName.clear();

    // Pictures and render targets: references only; their owners release what they hold.
    BackgroundTexture = NextBackgroundTexture = CursorTexture = FontTexture = nullptr;
    PreviewTexture = LargeOverlayTexture = SmallOverlayTexture = ParticleTexture = nullptr;
    ReflectionTexture = nullptr;
    ReflectionSurface = ReflectionDepthSurface = nullptr;
    ReflectionTargetReady = false;
    SavedRenderTarget = SavedDepthSurface = nullptr;

    // Game play's own values kept here
    SceneLight = TSceneLight{};
    ReflectionOn = ReflectSkyBox = ReflectGround = ReflectAddOns = ReflectSocket = false;
    ReflectionBlend = 0.0f;
    ReflectionSize = 0;
    RecordRingShown = false;
    RecordRingRadius = 0.0f;

    // Level sets and the player
    LevelSetList.Clear();
    PlayerName.clear();
    SavedPlayerName.clear();
    NameEntryActive = NameEntryEscaped = false;

    // Game-play state the menu shows too, the records of the current set and its level range
    CurrentLevelSet = 0;
    CurrentLevel = 0;
    OnlyDefaultGraphics = false;
    LevelPictureNumber = 0;
    RecordHeights.fill(0.0f);
    RecordStones.fill(0);
    RecordPoints.fill(0);
    RecordNames.fill(std::string());
    FirstLevel = 100;
    LastLevel = 0;
    UnlockedLevel = 3;
    FirstStart = true;
    StartAfterManual = false;
    TangramTarget = false;
}

void ResetVariables() {
    SetStartValues();
    AppServices = TAppServices{};
}

namespace {
// Every global above is constructed by now: they are defined earlier in this file.
const bool g_startValuesSet = (SetStartValues(), true);
} // namespace
