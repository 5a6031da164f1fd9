// The round: one attempt at the current level, from the round reset to the end of the round.
// Its state lives in these globals, which the play states, the stone in hand, the judging, the
// records and the drawing of the play scene all read; the names of the sound slots, keys and
// failure causes the round uses; and the seams through which the round reaches the sound and
// music engine, the input, the menu and the drawing of the play scene.
#pragma once

#include "d3d8/d3d8types.h"
#include "d3dx/d3dx8math.h"
#include "dinput/dinput.h"  // DIK_*

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class TZRBody;
class THVXFollowTarget;

// ---------------------------------------------------------------------------------------------
// Names

// Sound slots of the game (loaded per level; played only while SoundOn).
constexpr int sndSolved = 5;          // solved, no new record
constexpr int sndSpaceDrop = 6;       // a stone dropped with the space bar
constexpr int sndFloorFail = 7;       // failure: a stone touched the ground
constexpr int sndCountdownTick = 8;   // the stability countdown, repeated until stopped
constexpr int sndContactDrop = 9;     // a stone dropped by touching the tower
constexpr int sndNewRecord = 10;      // solved with a new record
constexpr int sndRoundStart = 11;
constexpr int sndNextStone = 12;      // the next stone starts to fade in
constexpr int sndLimit = 13;          // a limit is exceeded
constexpr int sndAmbient = 14;        // the level's own ambient loop
constexpr int sndSwap = 15;           // stones swapped
constexpr int sndNoSwap = 16;         // this level does not swap
constexpr int sndFail = 17;           // failure, every other cause
constexpr int kLevelMusicSlot = 1;    // Ogg slot of the level music
constexpr int kEndlessRepeats = -1;

// Keys of the game (input key codes) and mouse buttons.
constexpr int keyEscape = DIK_ESCAPE;
constexpr int keyRestart = DIK_R;
constexpr int keyFps = DIK_I;
constexpr int keySwap = DIK_TAB;
constexpr int keyLeftShift = DIK_LSHIFT;
constexpr int keyRightShift = DIK_RSHIFT;
constexpr int keyDrop = DIK_SPACE;
constexpr int keyRecordRing = DIK_F3;
constexpr int kLeftButton = 0;
constexpr int kRightButton = 1;

// FailCause.
constexpr std::uint8_t fcFloor = 0;       // a stone touched the ground
constexpr std::uint8_t fcFell = 9;        // a stone fell below kFallDepth
constexpr std::uint8_t fcOrder = 10;      // the order rule, or a tile outside the silhouette
constexpr std::uint8_t fcNone = 255;      // none given: the message names the goal not met
// FailedStone: 0 no failure, 1..254 a placed stone, kWholeTower the tower as a whole.
constexpr std::uint8_t kWholeTower = 255;

// A round hands out at most this many stones: stone numbers stay below kWholeTower.
constexpr int kMaxRoundStones = 254;

// AppearValue of a stone that is hidden, and of one that is shown and held.
constexpr float kAppearHidden = -100.0f;
constexpr float kAppearShown = 255.3f;

// Milliseconds a solved or failed round stays on the screen before it may end.
constexpr std::uint32_t kRoundEndDelay = 3000;

// CoachMessageRequest: the next heads-up update builds a message.
constexpr std::uint8_t kBuildMessage = 255;

// ---------------------------------------------------------------------------------------------
// Round state

// The stone sequence: StoneKinds (level data) holds the round's slots; PlacedCount + 1 is the
// stone in hand, PlacedCount + 2 the next one.
extern std::int32_t PlacedCount;                       // 0..kMaxRoundStones
// Entry 0 is the record tower's socket, 1..PlacedCount the placed stones as last measured.
extern std::array<D3DMATRIX, 256> StoneMatrices;
extern TZRBody* HeldStone;
extern THVXFollowTarget* HeldStoneFollower;
extern D3DXMATRIX SpawnMatrix;   // where the next stone appears; the held stone's matrix
extern D3DXMATRIX TargetMatrix;  // where the held stone is pulled to

// Points and measurements.
extern std::int16_t StonePoints;
extern std::int16_t TiltBonus;
extern float TowerHeight, TowerMinX, TowerMaxX;
extern std::uint8_t HighestStone;
extern float MaxStoneSpeed;
extern float HeldMinX, HeldMaxX, HeldMaxY;

// Timers: seconds, except EndTimer and NextStoneDeadline (NowTicks values, 0 not running).
extern float AppearValue;
extern float SettleTimer, QuietTimer, StableTime, LimitTimer, NoStoneTimer;
extern std::uint32_t EndTimer;
extern std::uint32_t NextStoneDeadline;
extern float GoalMarkerY;
extern float WobbleAngleX, WobbleAngleY;  // degrees

// Flags.
extern bool RoundSolved, SetComplete, NewRecordPending, RestartRequested, RestartWithRecord, ManualRestart;
extern bool StableCondition, CountdownRunning, GoalMissing, LimitExceeded;
extern bool LastStoneSettled, DropArmed, HeldStoneTilted, SwapLatch, IgnoreButtons, MoveAllowed, RotateAllowed;
extern std::uint8_t FailedStone;
extern std::uint8_t FailCause;
extern std::uint8_t CoachMessageRequest;
extern bool SilhouetteOn;
// TAB on a level without swapping sounds once per press.
extern bool SwapRefusalLatch;

// The play screens' black fade, 0 clear .. 255 black.
extern float ScreenFade;

// The heads-up message panel's timing (its texts belong to the heads-up display).
extern std::uint32_t MessageUntil;
extern float PanelFade;

// The in-game camera's state the round resets and the failure sets.
extern float CameraYaw, CameraPitch;
extern float LookAtSpeedX, LookAtSpeedY;
extern std::uint32_t ShakeDeadline;
extern D3DXVECTOR2 ShakeOffset;
extern bool FailZoomOut;

// One goal or limit marker as the judging left it this frame, for drawing: the six are the
// height, left and right goals, then the height, left and right limits.
struct TGoalMarker {
    bool Active = false;
    bool Bright = false;                  // met or exceeded, or the stone in hand would reach it
    D3DXVECTOR3 Position{0.0f, 0.0f, 0.0f};
};
enum TGoalMarkerIndex : int { gmHeightGoal, gmLeftGoal, gmRightGoal, gmHeightLimit, gmLeftLimit, gmRightLimit,
                              gmCount };
extern std::array<TGoalMarker, gmCount> GoalMarkers;

// A full level load replaced the bodies since the last round reset: order mode then computes a
// first spawn point, since the level's sequence was built anew too.
extern bool SpawnPointPending;

// The kind of a stone slot, 0 for slots outside 1..255 (the sequence has ended there).
std::uint8_t KindOfSlot(std::int32_t Slot);

// Goals and limits from the level values: a height or right value counts above 0.5, a left one
// below -0.5.
bool HeightActive(float Value);
bool LeftActive(float Value);
bool RightActive(float Value);
// A height goal is met, and a height limit exceeded, when the rounded height (halves to the
// even neighbour) lies above the level's value; the sides compare the reach itself.
bool HeightBeyond(float Height, float Value);
// The points of the tower: Round(TowerHeight) + StonePoints + TiltBonus, summed in 64 bits.
std::int64_t TowerPoints();
// A record's points as stored: at most 65535, never below 0.
std::uint16_t RecordPointsOf(std::int64_t Points);

// ---------------------------------------------------------------------------------------------
// Seams

// What the round calls outside game play: the sound and music engine, the input engine, the
// menu and the cursor. The program's wiring binds them; every entry does nothing (and answers
// false or 0) until then.
struct TPlayServices {
    // TQDMusicEngine::PlaySound with the game's segment flags, StopSound, IsSoundPlaying,
    // SetSoundRepeats; PlayOgg, IsOggPlaying, StopOgg.
    std::function<void(int Slot)> PlaySound = [](int) {};
    std::function<void(int Slot)> StopSound = [](int) {};
    std::function<bool(int Slot)> IsSoundPlaying = [](int) { return false; };
    std::function<void(int Repeats, int Slot)> SetSoundRepeats = [](int, int) {};
    std::function<void(int Slot)> PlayOgg = [](int) {};
    std::function<bool(int Slot)> IsOggPlaying = [](int) { return false; };
    std::function<void(int Slot)> StopOgg = [](int) {};
    // TQDInputEngine: Update, KeyDown, MouseButton, MouseDX, MouseDY.
    std::function<void()> UpdateInput = [] {};
    std::function<bool(int Code)> KeyDown = [](int) { return false; };
    std::function<bool(int Button)> MouseButton = [](int) { return false; };
    std::function<float()> MouseDX = [] { return 0.0f; };
    std::function<float()> MouseDY = [] { return 0.0f; };
    // The wheel's movement since the last read, 120 per notch (TQDInputEngine::MouseDZ).
    std::function<float()> MouseDZ = [] { return 0.0f; };
    // The cursor kept inside the window (windowed mode).
    std::function<void()> KeepCursorInWindow = [] {};
    // The menu screen under the fades: background picture, the preview pictures on pages 1 and
    // 4, the hover bar, the item texts, the hint lines when they are on, the cursor.
    std::function<void()> DrawMenuScreen = [] {};
    // The menu's background picture and the large preview frame picture, from these files.
    std::function<void(const std::string& File)> LoadMenuBackground = [](const std::string&) {};
    std::function<void(const std::string& File)> LoadPreviewFrame = [](const std::string&) {};
    // TMenuText::BuildPage with the hint lines reset.
    std::function<void()> BuildMenuPage = [] {};
    std::function<void()> StartMenuMusic = [] {};
    std::function<void()> PollMenuKeys = [] {};
    std::function<void()> HandleMenuEscape = [] {};
    std::function<void()> UpdateMenuHover = [] {};
    std::function<void()> DrawFps = [] {};
    // TMenu::DrawItemTexts and TMenu::ParsePlacement over the item slots.
    std::function<void()> DrawItemTexts = [] {};
    std::function<void(const std::string& Placement)> ParsePlacement = [](const std::string&) {};
};
extern TPlayServices PlayServices;

// The drawing of the play scene and its heads-up texts, the camera, the wobble of the stones and
// the tutorial: the passes the play states call in their order. The round computes what they
// show (round state, GoalMarkers); these entries draw it. Each does nothing until the unit that
// draws it binds it.
struct TPlaySceneServices {
    std::function<void()> UpdateCameraShake = [] {};
    std::function<void()> UpdateCamera = [] {};
    std::function<void()> UpdateWobbleMatrices = [] {};
    std::function<void()> RotateLight = [] {};
    std::function<void()> RenderReflection = [] {};
    std::function<void()> DrawSkyBox = [] {};
    std::function<void()> DrawBackground = [] {};
    std::function<void()> DrawSilhouette = [] {};
    std::function<void()> ApplyReflection = [] {};
    // Texture stage 0 := the level's stone texture (without the reflection).
    std::function<void()> UseStoneTexture = [] {};
    std::function<void()> UpdateShinePulse = [] {};
    // Texture stage 1's colour operation off again after the stones (shine stage).
    std::function<void()> EndShinePulse = [] {};
    std::function<void()> DrawUpcomingStones = [] {};
    std::function<void()> DrawTargetTower = [] {};
    std::function<void()> ResetTextureStages = [] {};
    std::function<void()> DrawOutlines = [] {};
    std::function<void()> DrawShadows = [] {};
    // One stone of slot Slot and kind Kind at Matrix (the slot's wobble applied when the level
    // wobbles its stones), in its kind's colour with this alpha, blended or opaque; the shine
    // stage while StoneShine, the level colour again afterwards.
    std::function<void(std::uint8_t Slot, std::uint8_t Kind, const D3DMATRIX& Matrix, std::uint8_t Alpha,
                       bool Blend)>
        DrawStone = [](std::uint8_t, std::uint8_t, const D3DMATRIX&, std::uint8_t, bool) {};
    // The goal and limit markers as GoalMarkers holds them.
    std::function<void()> DrawGoalMarkers = [] {};
    std::function<void()> DrawMessagePanel = [] {};
    std::function<void(std::uint8_t Mode)> UpdateHudTexts = [](std::uint8_t) {};
    std::function<void()> DrawRecordRing = [] {};
    std::function<void()> DrawSlowFrameIcon = [] {};
    // The black rectangle over the whole window with this alpha.
    std::function<void(std::uint8_t Alpha)> DrawScreenFade = [](std::uint8_t) {};
    // The frame's sprite batch around the 2D layer (panel, texts, ring, fade, menu screen).
    std::function<void()> BeginSprites = [] {};
    std::function<void()> EndSprites = [] {};
    // The level's big hint: loaded into its picture and the item slots (false when the level
    // has none), and drawn with the item texts and the cursor.
    std::function<bool()> LoadBigHint = [] { return false; };
    std::function<void()> DrawBigHint = [] {};
    std::function<void(bool On)> SetShineStage = [](bool) {};
    // Light 0 becomes the round's point light at SecondLight; lighting on.
    std::function<void()> SetRoundLight = [] {};
    std::function<void()> UpdateTutorial = [] {};
};
extern TPlaySceneServices PlaySceneServices;
