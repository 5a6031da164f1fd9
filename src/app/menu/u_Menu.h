// The menu controller. This unit holds the settings file ("FIRSTINT.CFG"), the design
// resolution ("DEFRESO.TXT") and the screen-mode switch; the menu's pages, items and loading
// sequence join the same class.
#pragma once

#include "u_Effects.h"    // TPreviewOverlay
#include "u_Variables.h"  // TFontSlot, TColorFade, TLine, THint

#include "vcl/Exceptions.h"
#include "vcl/StringList.h"
#include "win32/wintypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// The engine's display as the screen-mode code sees it.
struct TScreenState {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::int32_t BitDepth = 0;
    bool Fullscreen = false;
};

// What the screen-mode code needs from the engine. Every entry does nothing or answers "nothing
// there" (no screen, a failed mode change) until the program's wiring binds it to Engine and the
// camera; tests bind fakes the same way.
struct TScreenServices {
    std::function<TScreenState()> Current = [] { return TScreenState{}; };
    std::function<void(std::uint32_t x, std::uint32_t y)> SetWindowPosition = [](std::uint32_t, std::uint32_t) {};
    std::function<HRESULT(std::uint32_t width, std::uint32_t height, std::int32_t bitDepth, bool fullscreen)>
        ChangeDisplayMode = [](std::uint32_t, std::uint32_t, std::int32_t, bool) -> HRESULT { return E_FAIL; };
    // The multisample type and swap effect of the current adapter and device, used by the next reset.
    std::function<void(std::uint32_t multiSampleType, std::uint32_t swapEffect)> SetMultiSample =
        [](std::uint32_t, std::uint32_t) {};
    std::function<void(std::int32_t value)> SetBrightness = [](std::int32_t) {};  // TQDEngine::SetBrightness
    std::function<bool()> UpdateAspectRatio = [] { return false; };             // TCheckSystem::UpdateAspectRatio
    // True once the engine gave up on its device; when a mode change was the cause it has shown
    // the no-screen-mode message itself.
    std::function<bool()> EngineGaveUp = [] { return false; };
};
extern TScreenServices ScreenServices;

class TQDSpriteEngine;

// What the item slots, their hover and clicks, their drawing and the hint lines need from the
// page builder, the music engine and the engine. The program entry binds them; tests bind fakes.
struct TMenuServices {
    // The page builder for CurrentPage; ResetHints also resets the hint lines and builds them
    // for the hovered item.
    std::function<void(bool ResetHints)> BuildPage = [](bool) {};
    // The hint texts of the hovered item of the current page (laid out with ParseHintLayout).
    std::function<void()> BuildHint = [] {};
    // The page's action for a clicked item 1..25, run after its selector value has stepped.
    std::function<void(std::uint8_t Item)> HandleItemClick = [](std::uint8_t) {};
    // TQDMusicEngine::PlaySound(Flags, Slot, no audio path).
    std::function<void(DWORD Flags, int Slot)> PlaySound = [](DWORD, int) {};
    // Seconds of the last frame (TQDEngine::ElapsedTime).
    std::function<float()> ElapsedTime = [] { return 0.0f; };
    // Display width in pixels (TBasisScene::Width) that the 26 layout columns divide.
    std::function<std::uint32_t()> ScreenWidth = [] { return std::uint32_t{0}; };
    // The sprite engine the texts and pictures are drawn with; none draws nothing.
    std::function<TQDSpriteEngine*()> Sprites = [] { return static_cast<TQDSpriteEngine*>(nullptr); };
};
extern TMenuServices MenuServices;

// What the loading sequence needs from the music engine, the device and the game play. Every
// entry does nothing (a load answers E_FAIL) until the program's wiring binds it; tests bind
// recorders the same way.
struct TLoadingServices {
    // TQDMusicEngine::LoadSound(FileName, Slot, 1, FileCipherKey, false, true); raises
    // vcl::Exception when the file cannot be read, as the engine does.
    std::function<HRESULT(const std::string& FileName, int Slot)> LoadSound =
        [](const std::string&, int) -> HRESULT { return E_FAIL; };
    // Takes sound slot Slot without a sound in it, so that the slots after it keep their numbers.
    std::function<void(int Slot)> KeepEmptySoundSlot = [](int) {};
    std::function<void(int Percent, int Slot)> SetSoundVolume = [](int, int) {};
    // TQDMusicEngine::LoadOgg(FileName, Slot, 1, FileCipherKey, false, true); raises like LoadSound.
    std::function<HRESULT(const std::string& FileName, int Slot)> LoadOgg =
        [](const std::string&, int) -> HRESULT { return E_FAIL; };
    std::function<void(int Loops, int Slot)> SetOggLoops = [](int, int) {};
    std::function<void(int Percent, int Slot)> SetOggVolume = [](int, int) {};
    std::function<void(int Slot)> PlayOgg = [](int) {};
    // The device renormalises normals (D3DRS_NORMALIZENORMALS on).
    std::function<void()> NormalizeNormals = [] {};
    // The game play's loaders, in the order the loading steps call them.
    std::function<void()> InitGameDefaults = [] {};                 // TMainGame::InitGameDefaults
    std::function<void()> LoadConfig = [] {};                       // TMainGame::LoadConfig
    std::function<void()> LoadHiscores = [] {};                     // TMainGame::LoadHiscores
    std::function<void()> CreatePhysicsWorld = [] {};               // TMainGame::CreatePhysicsWorld
    std::function<void(std::uint8_t Preview)> LoadLevel = [](std::uint8_t) {};  // TMainGame::LoadLevel
    std::function<void(bool Textures, bool Meshes, bool Fixed)> LoadLevelResources = [](bool, bool, bool) {};
    std::function<void()> LoadTileFootprints = [] {};               // TMainGame::LoadTileFootprints
};
extern TLoadingServices LoadingServices;

// What the menu frame, the menu keys and the exit sequence need from the engine. Every entry
// does nothing (or answers nothing held, no height, 0 frames) until the wiring binds it.
struct TMenuFrameServices {
    // Display height in pixels (TBasisScene::Height).
    std::function<std::uint32_t()> ScreenHeight = [] { return std::uint32_t{0}; };
    // TQDInputEngine::Update and TQDInputEngine::KeyDown of the engine's input.
    std::function<void()> UpdateInput = [] {};
    std::function<bool(int Code)> KeyDown = [](int) { return false; };
    // TSimpleFont::DrawText of the engine's system font, in screen pixels.
    std::function<void(std::int32_t x, std::int32_t y, const std::string& Text, D3DCOLOR Color)> DrawSystemText =
        [](std::int32_t, std::int32_t, const std::string&, D3DCOLOR) {};
    std::function<std::int32_t()> GetFPS = [] { return std::int32_t{0}; };  // TQDEngine::GetFPS
    std::function<void(std::uint32_t Milliseconds)> Sleep = [](std::uint32_t) {};
};
extern TMenuFrameServices MenuFrameServices;

// A layout string of the program's own pages that the parsers cannot apply: an item or line
// number outside its range, a field that is not a decimal number, a token too short for its
// fields, text after the last comma, a string longer than 255 characters. The tokens before the
// faulty one are applied; the faulty one and the rest are not.
class ELayoutError : public vcl::Exception {
public:
    ELayoutError(const std::string& Layout, const std::string& Token, const std::string& Why);
    std::string Layout;  // the whole string
    std::string Token;   // the faulty token, without its comma
};

class TMenu {
public:
    // Start-up: the screen code, language and anti-aliasing level of the settings file, the
    // "-E"/"-G" switch, the display mode chosen from DisplayModes into DisplaySettings, and the
    // design resolution. No usable mode at all shows a message and ends the program.
    void ReadStartupSettings();

    // Loading: the rest of the settings file (or the defaults without one), kept within what the
    // machine and the content lists offer.
    void ReadLateSettings();

    // Writes the whole settings file; nothing before loading has finished. A failed write keeps
    // the old file and is reported on standard error.
    void WriteSettings();
    void SaveSettings();

    // Switches the display mode (Code, from the setup page) and the anti-aliasing level; at
    // start-up (AtStart) it only resets the device in the current mode with the saved level.
    void ApplyScreenMode(const std::string& Code, bool AtStart);

    // The bitmap font named on line Choice of "FONTS.TXT" (Choice kept below the number of
    // fonts; FontChoice gets the line used): picture FONTS\<name>3.K7P into FontTexture and
    // metrics FONTS\<name>3.OFS. False, with the font globals unchanged, when the name is empty,
    // a file is missing or damaged, or the picture does not decode. FontTexture must point at the
    // record the picture goes into.
    bool LoadFont(std::uint8_t Choice);

    // Glyph number of a Windows-1252 character: 0..57, or kNoGlyph for one the font lacks.
    std::uint8_t GetGlyphIndex(char C) const;

    // Width in screen pixels of Text in font size Size, without the space after the last glyph.
    std::int32_t MeasureText(const std::string& Text, std::uint8_t Size) const;

    // Where glyph Glyph of font size Size lies in FontTexture (right and bottom exclusive).
    RECT GetGlyphRect(std::uint8_t Size, std::uint8_t Glyph) const;

    // Screen pixels the pen moves after the glyph, for a letter spacing in design units.
    std::int32_t GetGlyphAdvance(std::uint8_t Size, std::uint8_t Glyph, std::int32_t LetterSpacing) const;

    // ---- Item slots and layout strings ----------------------------------------------------
    // Empties the 25 slots for a new page (hover flags, looks and fade values survive), resets
    // PageTransition and sets ItemCount to 25.
    void ClearItems();
    // Font, hint flag, length, width, height and x of each item named: "<item><align><font><hint>,".
    // Text, OffsetX and LetterSpacing of the item must be written first.
    void ParsePlacement(const std::string& S);
    // Top edge of each item named: "<item><yyy>," with yyy in design units.
    void ParseRows(const std::string& S);
    // Kind, fade style, pulse speed, choice count and target page: "<item><k><c><s><nn><tt>,".
    void ParseBehavior(const std::string& S);
    // The selectors named wrap around at both ends: "<item>,".
    void ParseWrapList(const std::string& S);
    // The four parsers in the order a page uses them (an empty string names nothing).
    void LayoutItem(const std::string& Placement, const std::string& Rows, const std::string& Behavior,
                    const std::string& Wraps = "");

    // ---- Colours, hover and clicks ---------------------------------------------------------
    // 0x00RRGGBB of the item from its fade style and FadeValue; 0 for a slot or style that
    // does not exist.
    std::uint32_t ComputeItemColor(std::uint8_t Item) const;
    // Once per frame: the item under the mouse, hover and leave sounds, hints, fades and pulses;
    // sets HoveredItem.
    void UpdateHover();
    // Applies the left and right click latches to the hovered item and clears them.
    void HandleClicks();

    // ---- Drawing (inside the frame's sprite batch) -----------------------------------------
    void DrawItemTexts() const;
    void DrawHoverBar() const;
    // The level preview with its frame: the main page's small one, or the large one.
    void DrawPictureSlots() const;

    // ---- Loading sequence (game states 0 and 1) ---------------------------------------------
    // One frame of loading: the splash with its progress bar and at most one loading step; at
    // the end the menu music, the first page and the menu state.
    void LoadingFrame();
    // "LANGS.TXT", "MUSIC.TXT", "FONTS.TXT" and "SPLASH.TXT": the content counts and the exit
    // pictures' settings, each kept within what the lists hold and what the program can show.
    void ReadContentLists();
    // The switches and the colour-fade and hint styles the game starts with.
    void SetMenuDefaults();
    // The cursor picture and its hot spot and colour from "CURSOR.TXT".
    void LoadCursor();
    // Sound slot 1 the menu's default sound, slot n + 2 the sound file "SOUNDS\S<n>.K7V".
    void LoadSoundBank(bool WithDefault);
    // "MUSIC\MENU.OGG" into Ogg slot 1, looping, at the chosen volume.
    void StartMenuMusic();

    // ---- Menu frame, keys and exit sequence (game states 10 and 250) ------------------------
    void MenuFrame();
    void ExitShowFrame();
    // The menu page as the fades into and out of the game show it under their black: the
    // background picture, the preview pictures on the main and the level-and-player page, the
    // hover bar, the item texts, the hint lines when they are on and the cursor. Inside the
    // caller's sprite batch.
    void DrawMenuScreen() const;
    // Reads the keyboard once; KeyHits for Escape (not while a transition runs) and Space.
    void PollMenuKeys();
    // The frames-per-second switch (Shift+I) and Escape back to the main page.
    void HandleEscape();
    void DrawFps();
    // A click or a held Escape or Space ends the exit picture on screen.
    void SkipOnInput();

    // ---- Hint lines --------------------------------------------------------------------------
    // Empties the three lines, gives them the hint style's high colour, stacks them above the
    // bottom edge and hides them.
    void ResetHint();
    // Lays out the lines named ("<line><align><font>,") and stacks the three again.
    void ParseHintLayout(const std::string& S);
    void DrawHintLines() const;
};

constexpr std::uint8_t kNoGlyph = 255;
// TLine.Kind: 0 an empty slot, 1 an active item (hover, fades, pulse, clicks), 2 and above drawn
// but inert (the pages use 2 for the inactive look, 3 for labels, 4 and 5 for information texts).
constexpr std::uint8_t ikEmpty = 0;
constexpr std::uint8_t ikActive = 1;
constexpr std::uint8_t ikInactive = 2;
constexpr std::uint8_t ikLabel = 3;
constexpr int kMenuSlots = 25;        // MenuItems[1..25]
constexpr int kFadeStyles = 6;        // ColorFades[0..5]
constexpr int kHintLineCount = 3;     // HintLines' lines 1..3 at indexes 0..2
constexpr std::size_t kMaxLayoutLength = 255;
constexpr std::size_t kMaxDrawnCharacters = 255;
constexpr DWORD kMenuSoundFlags = 0x4080;
constexpr int kFontSizes = 4;
constexpr int kFontGlyphs = 58;

// A metrics file (".OFS") as read, before any of it reaches the font globals.
struct TFontMetrics {
    int SizeCount = 0;    // font sizes 0 .. SizeCount - 1 are in the file (1..4)
    int FadeCount = 0;    // colour-fade styles 0 .. FadeCount - 1 are overridden (0..6)
    int GlyphEnd = 0;     // last glyph position of each size (0..60)
    std::uint16_t SizePercent = 100;
    std::uint16_t RowHeight = 0;
    std::array<TFontSlot, 4> Slots{};          // only positions 0 .. GlyphEnd are read
    std::array<TColorFade, 6> Fades{};         // HighValue, LowValue, speeds and colours
    std::uint8_t SpacingReduction = 0;
    std::array<std::int8_t, 4> SpacingAdjust{};
};

// Reads the metrics from the file's lines. False when a count, a value or a line the counts
// call for is missing or out of its range (line 5 alone may be a non-number: 100).
bool ReadFontMetrics(const vcl::TStringList& Lines, TFontMetrics& Metrics);

// Where the strip of one size continues on the next picture row, for a picture PictureWidth
// pixels wide (65535 = no further row). False when the strip needs more than five rows.
bool ComputeFontRowStarts(const TFontSlot& Slot, int GlyphEnd, std::int32_t PictureWidth,
                          std::array<std::uint16_t, 4>& RowStarts);

// FontScaleX and FontScaleY := FontSizePercent x ScaleX (ScaleY) / 100, worked out exactly and
// rounded to single precision once.
void UpdateFontScale();

// What the content lists hold once read and checked.
struct TExitPictureSettings {
    std::uint8_t Count = 0;          // exit pictures shown when the player quits, 0..3
    std::uint8_t SlideSeconds = 0;   // each picture but the last
    std::uint8_t LastSlideSeconds = 0;
    bool StayOnLastPicture = false;
};
struct TCursorSettings {
    std::int8_t HotSpotX = 0;
    std::int8_t HotSpotY = 0;
    std::uint32_t Color = 0xFFFFFFFF;
};

// Lines of a content list that count: all of them, less a last one that is empty.
int CountedLines(const vcl::TStringList& Lines);

// "SPLASH.TXT": a line that is missing or not a number gives its default (0 pictures, 5
// seconds); a count above 3 becomes 3 and seconds are kept within 0..255. False when any line
// needed one of these repairs (the values are then still usable).
bool ReadExitPictureSettings(const vcl::TStringList& Lines, TExitPictureSettings& Settings);

// "CURSOR.TXT": hot spot -128..127 on lines 0 and 1, colour 0..4294967295 on line 2. False, with
// Settings unchanged, when a line is missing, not a number or out of its range.
bool ReadCursorSettings(const vcl::TStringList& Lines, TCursorSettings& Settings);

// Where the progress cover lies on the splash after loading step Step (1..94), in screen
// pixels: over the part of the bar not reached yet. Zero width from step 95 on.
struct TProgressCover {
    std::int32_t X = 0, Y = 0, Width = 0, Height = 0;
};
TProgressCover ProgressCover(std::uint8_t Step, float ScaleX, float ScaleY);

extern TMenu* Menu;

// The settings file's lines, as validated by the readers: nothing when the file is missing,
// unreadable, shorter than 14 lines or has no screen code and language in lines 0 and 1.
bool LoadSettingsFile(vcl::TStringList& lines);

// Where the menu shows the level preview picture and its frame on Page, in screen pixels: the
// main page's small one, every other page's large one (the level-and-player page's).
TPreviewOverlay PreviewPlacement(std::uint8_t Page);

// The preview the transitions fade out with the page being left (PreviousPage): shown only when
// that is the level-and-player page.
TPreviewOverlay LeavingPagePreview();
