// Shared state of the application: the program-wide globals every application and game unit
// reads and writes, the records they use, and the twelve procedures the engine calls back
// (frame dispatcher, close request, device ready and lost, mouse and keys).
#pragma once

#include "u_GameStates.h"

#include "d3d8/d3d8.h"
#include "vcl/StringList.h"
#include "win32/wintypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class TQDMusicEngine;
class TQDTexture;

// ---------------------------------------------------------------------------------------------
// Records

struct TDisplaySettings {
    std::uint16_t DesignWidth = 800;   // design resolution ("DEFRESO.TXT")
    std::uint16_t DesignHeight = 600;
    std::uint16_t Width = 640;         // start-up screen or window size
    std::uint16_t Height = 480;
    std::uint8_t Depth = 16;           // colour depth in bits
    bool Fullscreen = true;
};

struct TMouseState {
    std::int32_t X = 0;                // client pixels, last mouse move
    std::int32_t Y = 0;
    std::int8_t HotSpotX = 0;          // cursor picture offset
    std::int8_t HotSpotY = 0;
    bool LeftClicked = false;          // latches: set on button down, cleared by the consumer
    bool MiddleClicked = false;
    bool RightClicked = false;
    bool LeftDown = false;             // held flags
    bool MiddleDown = false;
    bool RightDown = false;
    std::uint32_t CursorColor = 0;     // ARGB of the cursor sprite
};

struct TPageTransition {
    std::uint8_t BackgroundEffect = 0;
    std::uint8_t PlainEffect = 0;
    std::uint16_t BackgroundDuration = 0;
    std::uint16_t PlainDuration = 0;
};

struct TMultiSampleCaps {
    // Index n (2..16): multisample type n works in the current mode; index 1: some type does.
    std::array<bool, 17> Fullscreen{};
    std::array<bool, 17> Windowed{};
    std::uint8_t AntiAliasLevel = 0;   // applied level (below 2: off); saved in the settings file
    std::uint8_t EditLevel = 0;        // level being chosen on the setup page
};

// One of the 25 menu item slots; game play uses them for its heads-up texts too.
struct TLine {
    std::int32_t OffsetX = 0;
    std::int32_t LetterSpacing = 0;
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t HitX1 = 0, HitX2 = 0, HitY1 = 0, HitY2 = 0;
    std::int32_t BarY = 0, BarX = 0;
    std::uint32_t BarColor = 0;
    std::int32_t TextLength = 0;
    std::int32_t FixedColor = 0;
    float FadeValue = 0.0f;
    float PulseSpeed = 0.0f;
    std::uint8_t ChoiceCount = 0;
    std::uint8_t Choice = 0;
    std::uint8_t Kind = 0;
    std::uint8_t HoverSound = 0;
    std::uint8_t LeaveSound = 0;
    std::uint8_t ClickSound = 0;
    std::uint8_t TargetPage = 0;
    std::uint8_t FadeIndex = 0;
    std::uint8_t BarAlpha = 0;
    std::uint8_t Font = 0;
    bool Hovered = false;
    bool HasHint = false;
    bool SwapButtons = false;
    bool Wraps = false;
    std::string Text;
};

// The three hint lines.
struct THint {
    std::array<std::string, 3> Texts;
    std::array<std::int32_t, 3> X{};
    std::array<std::int32_t, 3> Y{};
    std::array<std::int32_t, 3> Width{};
    std::array<std::uint16_t, 3> Height{};
    std::array<std::uint16_t, 3> Length{};
    std::array<std::uint8_t, 3> Font{};
    std::array<std::uint32_t, 3> Color{};
    std::int32_t LetterSpacing = 0;
    float FadeValue = 0.0f;
    std::uint8_t FadeIndex = 0;
    std::uint8_t OwnerItem = 0;
};

// A colour-fade style of items and hints.
struct TColorFade {
    std::uint8_t LowValue = 0;
    std::uint8_t HighValue = 0;
    std::int32_t PulseMin = 0;
    std::int32_t PulseMax = 0;
    std::uint32_t RiseSpeed = 0;
    std::uint32_t FallSpeed = 0;
    std::uint32_t LowColor = 0;
    std::uint32_t HighColor = 0;
    bool UseAlpha = false;
};

// Metrics of one size of the bitmap font.
struct TFontSlot {
    std::array<std::uint16_t, 61> GlyphPos{};
    std::int16_t GlyphHeight = 0;
    std::int16_t GlyphSpacing = 0;
    std::int16_t OriginX = 0;
    std::int16_t OriginY = 0;
};

// The level's light 0: its direction while the stones and everything after the background are
// drawn, its direction while the add-ons, the socket and the ground are drawn, and its colours.
struct TSceneLight {
    D3DVECTOR Direction{0.0f, 0.0f, 0.0f};
    D3DVECTOR BaseDirection{0.0f, 0.0f, 0.0f};
    D3DCOLORVALUE Ambient{0.0f, 0.0f, 0.0f, 0.0f};
    D3DCOLORVALUE Diffuse{0.0f, 0.0f, 0.0f, 0.0f};
};

// The unit's class; it has no fields and no operations of its own.
class TVariables {};

// ---------------------------------------------------------------------------------------------
// Objects

extern TVariables* Variables;
extern TQDMusicEngine* MusicEngine;  // none after ExitCleanup

// Program state and time
extern std::uint8_t GameState;
extern std::uint8_t LoadingStep;      // 100 or more once loading has finished
extern std::uint8_t CurrentPage;
extern std::uint8_t PreviousPage;
extern bool ExitRequested;
extern bool CloseRequested;
extern std::uint32_t NowTicks;        // millisecond tick of the current frame
extern bool SlowFrame;
extern float SlowFrameLimit;          // 1/15 s, set at start-up

// Display
extern TDisplaySettings DisplaySettings;
extern vcl::TStringList DisplayModes;
extern std::uint16_t DisplayModeIndex;
extern std::uint16_t DesktopWidth, DesktopHeight;
extern std::uint16_t DesktopDepth;
extern bool WideDesktop;
extern float ScaleX, ScaleY;          // screen pixels per design unit
extern TMultiSampleCaps MultiSampleCaps;
extern bool StencilAvailable;
extern std::int8_t BrightnessStep;    // overlay value is 18 x the step

// Settings
extern std::uint8_t Language;         // 0 English, 1 German
extern bool ShadowsOn;
extern bool SoundOn;
extern bool HintsOn;
extern std::uint8_t MusicChoice;      // 0 off, 1 random, k >= 2 track k - 2
extern std::uint8_t PlayingMusicChoice;
extern std::uint8_t MusicVolume;      // step v, engine volume 2v + 2
extern std::uint8_t MeshSet, TextureSet;
extern std::uint8_t FontChoice;

// Content counts and the exit sequence
extern std::uint8_t LanguageCount, MusicTrackCount, FontCount;
extern std::uint8_t SoundCount;       // sound slots run from 1 to SoundCount + 1
extern std::uint8_t ExitPicturesLeft;
extern std::uint8_t SlideSeconds, LastSlideSeconds;
extern std::uint32_t SlideDeadline;
extern bool StayOnLastPicture;

// Menu
extern std::array<TLine, 26> MenuItems;  // slots 1..25; slot 0 is never used
extern std::uint8_t ItemCount;
extern THint HintLines;
extern std::array<TColorFade, 6> ColorFades;
extern TPageTransition PageTransition;
extern std::uint8_t HoveredItem;
extern std::uint8_t ClickedItemFont;
extern bool ChangeBackground;
extern std::uint8_t InfoKind, InfoSubPage;
extern bool MenuMusicFirstLoad;
extern bool ShowFps;
extern std::array<bool, 256> KeyHits;

// Bitmap font
extern std::array<TFontSlot, 4> FontSlots;
extern std::array<std::int8_t, 4> FontSpacingAdjust;
extern std::array<std::array<std::uint16_t, 4>, 4> FontRowStarts;
extern std::uint16_t FontSizePercent;
extern std::uint16_t FontRowHeight;
extern std::uint8_t GlyphSpacingReduction;
extern std::uint8_t FontGlyphCount;  // glyphs 0 .. FontGlyphCount - 1 have both ends in the metrics
extern float FontScaleX, FontScaleY;

// Input
extern TMouseState MouseState;

// Files
extern std::string ProductName;       // "CAIRNFALL"

// Pictures and render targets
extern TQDTexture* BackgroundTexture;
extern TQDTexture* NextBackgroundTexture;
extern TQDTexture* CursorTexture;
extern TQDTexture* FontTexture;
extern TQDTexture* PreviewTexture;
extern TQDTexture* LargeOverlayTexture;
extern TQDTexture* SmallOverlayTexture;
extern TQDTexture* ParticleTexture;
extern IDirect3DTexture8* ReflectionTexture;
extern IDirect3DSurface8* ReflectionSurface;
extern IDirect3DSurface8* ReflectionDepthSurface;
extern bool ReflectionTargetReady;
extern IDirect3DSurface8* SavedRenderTarget;
extern IDirect3DSurface8* SavedDepthSurface;

// Game play's own values kept here
extern TSceneLight SceneLight;
extern bool ReflectionOn, ReflectSkyBox, ReflectGround, ReflectAddOns, ReflectSocket;
extern float ReflectionBlend;
extern std::uint8_t ReflectionSize;
extern bool RecordRingShown;
extern float RecordRingRadius;

// Level sets and the player (start-up lists the sets; the level-and-player page edits the name).
extern vcl::TStringList LevelSetList;
extern std::string PlayerName;
extern std::string SavedPlayerName;
extern bool NameEntryActive;
// Set when Escape ended the name entry, so that the menu's own Escape handling of the same key
// ends only the entry and keeps the page; whoever handles Escape clears it.
extern bool NameEntryEscaped;

// Game-play state the menu shows and changes too.
extern std::uint8_t CurrentLevelSet;      // index into LevelSetList
extern std::int16_t CurrentLevel;         // -5..200; below 1 a tutorial
extern bool OnlyDefaultGraphics;          // levels get the neutral default look
extern std::uint8_t LevelPictureNumber;   // the level's preview picture

// The records of the current level set, one entry per level number kLowestLevel..kHighestLevel.
constexpr int kLowestLevel = -5;
constexpr int kHighestLevel = 200;
constexpr int kLevelSlots = kHighestLevel - kLowestLevel + 1;
extern std::array<float, kLevelSlots> RecordHeights;
extern std::array<std::uint8_t, kLevelSlots> RecordStones;
extern std::array<std::uint16_t, kLevelSlots> RecordPoints;  // 0: no record
extern std::array<std::string, kLevelSlots> RecordNames;
// The entry of a level number in the record arrays, or -1 outside kLowestLevel..kHighestLevel.
inline int RecordSlot(int level) {
    return level < kLowestLevel || level > kHighestLevel ? -1 : level - kLowestLevel;
}

// The levels of the current set the menu offers: FirstLevel..LastLevel have files (a set
// without any has FirstLevel 100), up to UnlockedLevel the player may start.
extern std::int16_t FirstLevel;
extern std::int16_t LastLevel;
extern std::uint8_t UnlockedLevel;
// The first game shows the manual first; StartAfterManual starts the game when it is closed.
extern bool FirstStart;
extern bool StartAfterManual;
// The current level has a tangram target (its silhouette is shown and judged).
extern bool TangramTarget;

// The program's command line without the program name; ParamStr(1) is the first parameter,
// "" when there is none.
void SetCommandLine(int argc, char** argv);
std::string ParamStr(int index);

// ---------------------------------------------------------------------------------------------
// What the application procedures need from the engine, the music engine, the menu and the
// game. Every entry does nothing (or answers 0) until the program's wiring binds it; tests bind
// fakes the same way, and put the defaults back with AppServices = TAppServices{}.

struct TAppServices {
    std::function<std::uint32_t()> TickCount = [] { return std::uint32_t{0}; };  // milliseconds
    std::function<float()> GetElapsedTime = [] { return 0.0f; };                  // TQDEngine::ElapsedTime
    std::function<void(float)> SetElapsedTime = [](float) {};
    std::function<void(float)> WaitFrame = [](float) {};                          // TQDEngine::WaitFrame
    std::function<void()> DrawBrightness = [] {};
    std::function<void()> Quit = [] {};                                           // TQDEngine::Quit
    std::function<void()> ExitCleanup = [] {};
    std::function<void(int)> EndProcess = [](int) {};   // ends the process with that status
    std::function<void()> StopMusicAndSounds = [] {};   // Ogg slot 1 and sound slots 1..SoundCount+1
    std::function<void()> RebuildPage = [] {};          // TMenuText::BuildPage with the hints reset
    // Lays out one item again from a placement, a row and a behaviour string.
    std::function<void(const std::string&, const std::string&, const std::string&)> LayoutItem =
        [](const std::string&, const std::string&, const std::string&) {};
    std::function<void()> DeviceReady = [] {};          // light, reflection target, aspect, normals
    std::function<void()> DeviceLost = [] {};           // releases the reflection surfaces
    // The exit clean-up's steps outside this unit.
    std::function<void()> StopAndFreeMusic = [] {};     // stop Ogg 1 and every sound slot, free the engine
    std::function<void()> SaveConfigAtExit = [] {};     // the progress file
    std::function<void()> FreeGameObjects = [] {};      // materials, models, shadow volumes, physics

    // The handlers GameFrame dispatches to, one per game state or range of states; a state
    // without a handler draws nothing.
    std::function<void()> LoadingFrame = [] {};          // gsFirstLoadingFrame, gsLoading: TMenu::LoadingFrame
    std::function<void()> MenuFrame = [] {};             // gsMenu: TMenu::MenuFrame
    std::function<void()> PlayFrame = [] {};             // gsPlay: TMainGame::PlayFrame
    std::function<void()> BigHintFrame = [] {};          // gsBigHint: TMainGame::BigHintFrame
    std::function<void()> LevelTransitionFrame = [] {};  // gsRoundFadeOut .. gsRoundFadeIn
    std::function<void()> EnterGameFrame = [] {};        // gsEnterGame: TMainGame::EnterGameFrame
    std::function<void()> LeaveGameFrame = [] {};        // gsLeaveFadeOut .. gsLeaveFadeIn
    std::function<void()> ExitShowFrame = [] {};         // gsExitShow: TMenu::ExitShowFrame
};
extern TAppServices AppServices;

// Gives every shared global of this unit its start value. It runs when the process starts, so
// the program and every test begin from the same values, and again in ResetVariables.
void SetStartValues();

// Puts every shared global back to its start value and AppServices back to its defaults (tests,
// and nothing else).
void ResetVariables();

// ---------------------------------------------------------------------------------------------
// The twelve application procedures the engine calls.

void GameCreate();
void GameShutdown();
void GameDeviceCreated();
void GameDeviceReady();
void GameDeviceLost();
void GameFrame();
void GameCloseRequest(bool& canClose);
void GameMouseDown(int button, std::uint8_t shift, std::int16_t x, std::int16_t y);
void GameMouseMove(std::uint8_t shift, std::int16_t x, std::int16_t y);
void GameMouseUp(int button, std::uint8_t shift, std::int16_t x, std::int16_t y);
void GameKeyDown(WORD key, std::uint8_t shift);
void GameKeyUp(WORD key, std::uint8_t shift);
