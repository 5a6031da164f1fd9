// The shared globals with their start values.
#include "u_Variables.h"

#include <vector>

TVariables* Variables = nullptr;
TQDMusicEngine* MusicEngine = nullptr;

std::uint8_t GameState = 0;
std::uint8_t LoadingStep = 0;
std::uint8_t CurrentPage = 0;
std::uint8_t PreviousPage = 0;
bool ExitRequested = false;
bool CloseRequested = false;
std::uint32_t NowTicks = 0;
bool SlowFrame = false;
float SlowFrameLimit = 0.0f;

TDisplaySettings DisplaySettings;
vcl::TStringList DisplayModes;
std::uint16_t DisplayModeIndex = 0;
std::uint16_t DesktopWidth = 0, DesktopHeight = 0;
std::uint16_t DesktopDepth = 0;
bool WideDesktop = false;
// 1 until the loading sequence computes them, so nothing is ever laid out at scale 0.
float ScaleX = 1.0f, ScaleY = 1.0f;
TMultiSampleCaps MultiSampleCaps;
bool StencilAvailable = false;
std::int8_t BrightnessStep = 0;

std::uint8_t Language = 0;
bool ShadowsOn = false;
bool SoundOn = false;
bool HintsOn = false;
std::uint8_t MusicChoice = 0;
std::uint8_t PlayingMusicChoice = 0;
std::uint8_t MusicVolume = 0;
std::uint8_t MeshSet = 0, TextureSet = 0;
std::uint8_t FontChoice = 0;

std::uint8_t LanguageCount = 0, MusicTrackCount = 0, FontCount = 0;
std::uint8_t SoundCount = 0;
std::uint8_t ExitPicturesLeft = 0;
std::uint8_t SlideSeconds = 0, LastSlideSeconds = 0;
std::uint32_t SlideDeadline = 0;
bool StayOnLastPicture = false;

std::array<TLine, 26> MenuItems{};
std::uint8_t ItemCount = 0;
THint HintLines;
std::array<TColorFade, 6> ColorFades{};
TPageTransition PageTransition;
std::uint8_t HoveredItem = 0;
std::uint8_t ClickedItemFont = 0;
bool ChangeBackground = false;
std::uint8_t InfoKind = 0, InfoSubPage = 0;
bool MenuMusicFirstLoad = false;
bool ShowFps = false;
std::array<bool, 256> KeyHits{};

std::array<TFontSlot, 4> FontSlots{};
std::array<std::int8_t, 4> FontSpacingAdjust{};
std::array<std::array<std::uint16_t, 4>, 4> FontRowStarts{};
std::uint16_t FontSizePercent = 0;
std::uint16_t FontRowHeight = 0;
std::uint8_t GlyphSpacingReduction = 0;
std::uint8_t FontGlyphCount = 0;
float FontScaleX = 0.0f, FontScaleY = 0.0f;

TMouseState MouseState;

std::string ProductName;

TQDTexture* BackgroundTexture = nullptr;
TQDTexture* NextBackgroundTexture = nullptr;
TQDTexture* CursorTexture = nullptr;
TQDTexture* FontTexture = nullptr;
TQDTexture* PreviewTexture = nullptr;
TQDTexture* LargeOverlayTexture = nullptr;
TQDTexture* SmallOverlayTexture = nullptr;
TQDTexture* ParticleTexture = nullptr;
IDirect3DTexture8* ReflectionTexture = nullptr;
IDirect3DSurface8* ReflectionSurface = nullptr;
IDirect3DSurface8* ReflectionDepthSurface = nullptr;
bool ReflectionTargetReady = false;
IDirect3DSurface8* SavedRenderTarget = nullptr;
IDirect3DSurface8* SavedDepthSurface = nullptr;

TSceneLight SceneLight;
bool ReflectionOn = false, ReflectSkyBox = false, ReflectGround = false, ReflectAddOns = false,
     ReflectSocket = false;
float ReflectionBlend = 0.0f;
std::uint8_t ReflectionSize = 0;
bool RecordRingShown = false;
float RecordRingRadius = 0.0f;

vcl::TStringList LevelSetList;
std::string PlayerName;
std::string SavedPlayerName;
bool NameEntryActive = false;
bool NameEntryEscaped = false;

std::uint8_t CurrentLevelSet = 0;
std::int16_t CurrentLevel = 0;
bool OnlyDefaultGraphics = false;
std::uint8_t LevelPictureNumber = 0;
std::array<float, kLevelSlots> RecordHeights{};
std::array<std::uint8_t, kLevelSlots> RecordStones{};
std::array<std::uint16_t, kLevelSlots> RecordPoints{};
std::array<std::string, kLevelSlots> RecordNames{};
std::int16_t FirstLevel = 100;
std::int16_t LastLevel = 0;
std::uint8_t UnlockedLevel = 3;
bool FirstStart = true;
bool StartAfterManual = false;
bool TangramTarget = false;

TAppServices AppServices;
std::array<std::function<void()>, fhCount> FrameHandlers;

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

int FrameHandlerSlot(std::uint8_t state) {
    switch (state) {
    case gsFirstLoadingFrame:
    case gsLoading:
        return fhLoading;
    case gsMenu:
        return fhMenu;
    case gsPlay:
        return fhPlay;
    case gsBigHint:
        return fhBigHint;
    case gsEnterGame:
        return fhEnterGame;
    case gsExitShow:
        return fhExitShow;
    default:
        break;
    }
    if (state >= gsFirstRoundTransition && state <= gsLastRoundTransition)
        return fhLevelTransition;
    if (state >= gsFirstLeaveGame && state <= gsLastLeaveGame)
        return fhLeaveGame;
    return -1;
}

void ResetVariables() {
    GameState = LoadingStep = CurrentPage = PreviousPage = 0;
    ExitRequested = CloseRequested = SlowFrame = false;
    NowTicks = 0;
    SlowFrameLimit = 0.0f;
    DisplaySettings = TDisplaySettings{};
    DisplayModes.Clear();
    DisplayModeIndex = 0;
    DesktopWidth = DesktopHeight = DesktopDepth = 0;
    WideDesktop = false;
    ScaleX = ScaleY = 1.0f;
    MultiSampleCaps = TMultiSampleCaps{};
    StencilAvailable = false;
    BrightnessStep = 0;
    Language = 0;
    ShadowsOn = SoundOn = HintsOn = false;
    MusicChoice = PlayingMusicChoice = MusicVolume = MeshSet = TextureSet = FontChoice = 0;
    LanguageCount = MusicTrackCount = FontCount = SoundCount = 0;
    ExitPicturesLeft = SlideSeconds = LastSlideSeconds = 0;
    SlideDeadline = 0;
    StayOnLastPicture = false;
    MenuItems.fill(TLine{});
    ItemCount = 0;
    HintLines = THint{};
    ColorFades.fill(TColorFade{});
    PageTransition = TPageTransition{};
    HoveredItem = ClickedItemFont = InfoKind = InfoSubPage = 0;
    ChangeBackground = MenuMusicFirstLoad = ShowFps = false;
    KeyHits.fill(false);
    FontSlots.fill(TFontSlot{});
    FontSpacingAdjust.fill(0);
    for (auto& rows : FontRowStarts)
        rows.fill(0);
    FontSizePercent = FontRowHeight = 0;
    GlyphSpacingReduction = FontGlyphCount = 0;
    FontScaleX = FontScaleY = 0.0f;
    MouseState = TMouseState{};
    ProductName.clear();
    ReflectionTargetReady = false;
    LevelSetList.Clear();
    PlayerName.clear();
    SavedPlayerName.clear();
    NameEntryActive = NameEntryEscaped = false;
    SceneLight = TSceneLight{};
    ReflectionOn = ReflectSkyBox = ReflectGround = ReflectAddOns = ReflectSocket = false;
    ReflectionBlend = 0.0f;
    ReflectionSize = 0;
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
    AppServices = TAppServices{};
    for (auto& h : FrameHandlers)
        h = nullptr;
}
