// The game play: the controller TMainGame and the globals it works on. This header holds the
// level data a level file fills, the physics objects of a level, its meshes and pictures, and the
// tile footprints of the tangram levels.
#pragma once

#include "u_Variables.h"

#include "d3d8/d3d8types.h"
#include "d3dx/d3dx8math.h"
#include "vcl/StringList.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class TQDModel;
class TQDTexture;
class TShadowVolume;
class TZRBody;
class TZRCollision;
class TZRMaterial;
class TZRWorld;
class THVXBodyEvent;
class TSMEvent;

// ---------------------------------------------------------------------------------------------
// Records

struct TRGBBytes {
    std::uint8_t R = 0, G = 0, B = 0;
};

struct TSignedTriple {
    std::int8_t x = 0, y = 0, z = 0;
};

// A scenery object of the level's add-on set, animated through its model's own frames.
struct TAddOnObject {
    bool AlphaPicture = false;
    bool CastsShadow = false;
    TShadowVolume* ShadowVolume = nullptr;
    TQDModel* Model = nullptr;
    std::int32_t SpeedBase = 0;
    std::int32_t SpeedRange = 0;
    std::int32_t PauseBase = 0;
    std::int32_t PauseRange = 0;
    std::uint8_t Mode = 255;       // 255 not animated, 0 without pauses, 1 with pauses
    float Speed = 0.0f;
    float Position = 0.0f;
    std::uint32_t NextStart = 0;   // a NowTicks value
};

// The grid cells a tangram tile covers in each of its four quarter turns.
struct TTileFootprint {
    std::array<std::array<std::int8_t, 4>, 31> CellX{};  // [cell 1..30][quarter turn]
    std::array<std::array<std::int8_t, 4>, 31> CellY{};
    std::array<float, 4> OffsetX{};                      // half-cell shift per quarter turn
    std::array<float, 4> OffsetY{};
    std::uint8_t CellCount = 0;
};

// The coach's message panel text; the level file sets the block sizes.
struct TCoachMessage {
    std::array<std::string, 3> Lines;
    std::array<std::uint8_t, 3> BlockSizes{};  // start, success and failure lines over all languages
    std::uint8_t Pose = 0;
    std::uint8_t LineCount = 0;
};

// ---------------------------------------------------------------------------------------------
// The controller. It has no fields: every operation works on the globals below.

class TMainGame {
public:
    // Reads the level file of CurrentLevel in the current set. Preview 0 also builds the level's
    // bodies, collision shapes and sounds. A missing file changes nothing; a damaged one, or a
    // full load whose shapes cannot be read, changes nothing either and is reported on standard
    // error. True when the level was taken.
    static bool LoadLevel(std::uint8_t Preview);
    // The physics world, its gravity event, the three material groups and the two contact events.
    static void CreatePhysicsWorld();
    // The neutral look of "only default graphics".
    static void ApplyDefaultGraphics();
    // Meshes (with the fixed ones when Fixed) and pictures (likewise) of the current level. A
    // missing file that has no fall-back changes nothing and is reported; true when loaded.
    static bool LoadLevelResources(bool Textures, bool Meshes, bool Fixed);
    // "StSil.txt" into TileFootprints; a missing or damaged file changes nothing and is reported.
    static bool LoadTileFootprints();
    // A new Speed for add-on object Index (1..3) and, with pauses, a new NextStart.
    static void RandomizeAddOnTiming(std::uint8_t Index, bool Forced);
    // The end of the program: the materials, the level's models and shadow volumes, the shapes,
    // bodies, events and the world, each reference cleared.
    static void FreeGameObjects();

    // Records. The headers of the set's record files (levels 1..200; a missing or damaged file
    // is no record), then UpdateUnlockedLevel.
    static void LoadHiscores();
    // UnlockedLevel := three levels past the highest with a record, within 3..200.
    static void UpdateUnlockedLevel();
    // The current round as the level's record: the record arrays, then the record file with the
    // tower, replacing the old file only once the new one is complete. False (reported, the old
    // file kept) when it cannot be written.
    static bool SaveRecordTower();
    // The level's tangram target (with the player's solved tower when there is one) or its
    // record tower into the shown tower. Neither file: nothing changes.
    static void LoadRecordTower();
    // Tangram: the silhouette cells the placed tiles cover, and StoneOutside.
    static void CheckTangramCoverage();
    // Clears the covered cells inside the silhouette box (also the round reset's step).
    static void ClearCoverage();

    // Progress and defaults. The start-up defaults (loading step 40).
    static void InitGameDefaults();
    // FirstLevel and LastLevel of the current set.
    static void ScanLevelRange();
    // CurrentLevel one up or down, kept within FirstLevel..LastLevel; stores nothing.
    static std::int16_t StepLevelNumber(bool Up);
    // The set's first level from 1 up that has a file; in a set of tutorials only, FirstLevel.
    static std::int16_t FirstLevelOfSet();
    // Makes set Set (an index of LevelSetList) the current one: its level range, its records and
    // its first level from 1 up, loaded for the preview.
    static void SelectLevelSet(std::uint8_t Set);
    // The level-set switch "NLS.CFG" and the progress file (loading step 60).
    static void LoadConfig();
    // Writes the progress file; false (reported, the old file kept) when it cannot be written.
    static bool SaveConfig();
    static void SaveConfigAtExit();
    // The level's music into Ogg slot 1 when music is on; clears LevelMusicPending.
    static void StartLevelMusic();

    // The heads-up display: its texts (Mode 1 at a round's start, 0 in every play frame), the
    // coach message of a kind (1 start, 2 success, 3 failure) into slots 7..9 and their places
    // on the panel, the panel's fade and drawing, the panel layout file (a missing or damaged
    // one changes nothing and is reported), the big hint of BigHintNumber and its drawing.
    static void UpdateHudTexts(std::uint8_t Mode);
    static void BuildCoachMessage(std::uint8_t Kind);
    static void LayoutMessageLines();
    static void DrawMessagePanel();
    static void LoadPanelLayout(const std::string& FileName);
    static void LoadBigHint();
    static void DrawBigHint();

    // Tutorials: applies script line Step (past the last line the script ends), and the
    // stepping of each play frame while the script runs.
    static void ApplyTutorialStep(std::uint8_t Step);
    static void UpdateTutorial();

    // The play screens, one handler per game state the dispatcher runs: entering the game from
    // the menu (50), the level transition with its fades (30, 35, 40), the big hint (25), play
    // (20), and the way back to the menu (60, 65, 70).
    static void EnterGameFrame();
    static void LevelTransitionFrame();
    static void BigHintFrame();
    static void PlayFrame();
    static void LeaveGameFrame();
    // The menu's START GAME: loads the current level in full and fades into the game. False,
    // with the game state unchanged, when the level cannot be loaded.
    static bool StartGame();
    static void EndRound();
    static void HandleGameKeys();

    // The round: its reset, the stone sequence, swapping the stone in hand.
    static void ResetRound();
    static void BuildStoneSequence();
    static void SwapCurrentStone();

    // The stone in hand: where it appears, its body, its control, its drop and its settling.
    static void ComputeFirstSpawnPoint();
    static void ComputeNextSpawnPoint(bool KeepPosition);
    static void CreateHeldStone();
    static void FreeHeldStone();
    static void ControlHeldStone();
    static void DropStone();
    static void CheckStoneSettled();

    // Judging: the tower measured, goals and limits, the stability countdown, failure.
    static void MeasureTower();
    static void CheckGoalsAndLimits();
    static void JudgeTower();
    static void FailRound(std::uint8_t Stone);
    static void CopyTowerToRecord();

    // The in-game camera: the shake offset from the clock, then the orbit, zoom, intro flight,
    // framing and failure zoom-out, handed to the camera. Once per drawn play frame.
    static void UpdateCameraShake();
    static void UpdateCamera();

    // The passes of the play scene, in the frame's order (the play states call them).
    static void RotateLight();
    static void RenderReflection();
    static void DrawSkyBox();
    static void DrawBackground();
    static void ApplyReflection();
    // Stage 0 := the level's stone texture, for a frame without the reflection.
    static void UseStoneTexture();
    static void UpdateShinePulse();
    // Stage 1 off again once the stones are drawn (the shine stage).
    static void EndShinePulse();
    static void ResetTextureStages();
    static void DrawOutlines();
    static void DrawShadows();
    static void DrawSlowFrameIcon();
    // The play screens' black fade: BlackTexture over the whole window at this alpha (nothing
    // at 0, where it would not show).
    static void DrawScreenFade(std::uint8_t Alpha);
    // The sprite batch of a play frame's 2D layer, on the engine's sprite engine.
    static void BeginSpriteBatch();
    static void EndSpriteBatch();
    // The shine stage of the stones, set once per round.
    static void SetShineStage(bool On);
    // Light 0 as the round's point light at SecondLight; lighting on.
    static void SetRoundLight();
    // One stone of a slot (1..255) and kind at Matrix, with the slot's wobble when the level
    // wobbles its stones, in the kind's colour at this alpha, blended or opaque.
    static void DrawStone(std::uint8_t Slot, std::uint8_t Kind, const D3DMATRIX& Matrix, std::uint8_t Alpha,
                          bool Blend);
    // The goal and limit markers as the judging left them in GoalMarkers.
    static void DrawGoalMarkers();

    // Tower displays: the wobble of the stones, the column of stones to come, the record or
    // target tower, the uncovered silhouette cells, the record ring; and the menu's background
    // picture.
    static void UpdateWobbleMatrices();
    static void DrawUpcomingStones();
    static void DrawTargetTower();
    static void DrawSilhouette();
    static void DrawRecordRing();
    static void ShowBackgroundPicture();
};

// The controller's one instance, made at start-up.
extern TMainGame* MainGame;

// What the level load and the set-up call outside game play: the engine's fog, clear colour and
// light 0, the camera's up vector, the sky box, the sound slots; and the units that are still to
// come (tutorial script, message panel layout). The program's wiring binds them; every entry does
// nothing until then.
struct TMainGameServices {
    std::function<void()> ResetSkyBoxRotation = [] {};
    std::function<void(const std::string& Base, const std::string& Extension, float Size, std::int32_t Key,
                       bool OneForAll)>
        LoadSkyBox = [](const std::string&, const std::string&, float, std::int32_t, bool) {};
    std::function<void(D3DCOLOR)> SetClearColor = [](D3DCOLOR) {};
    std::function<void(D3DCOLOR Color, float Start, float End)> SetFog = [](D3DCOLOR, float, float) {};
    std::function<void()> EnableFog = [] {};
    std::function<void()> DisableFog = [] {};
    std::function<void(const D3DCOLORVALUE& Diffuse, const D3DCOLORVALUE& Ambient, const D3DCOLORVALUE& Specular,
                       const D3DVECTOR& Direction, float Range, DWORD Index)>
        SetDirectionalLight = [](const D3DCOLORVALUE&, const D3DCOLORVALUE&, const D3DCOLORVALUE&, const D3DVECTOR&,
                                 float, DWORD) {};
    std::function<void(const D3DXVECTOR3&)> SetCameraUp = [](const D3DXVECTOR3&) {};
    // TQDMusicEngine::LoadSound(FileName, Slot, 1, FileCipherKey, false, true).
    std::function<void(const std::string& FileName, int Slot)> LoadSound = [](const std::string&, int) {};
    // TMainGame::ApplyTutorialStep of the tutorial unit.
    std::function<void(std::uint8_t Step)> ApplyTutorialStep = [](std::uint8_t) {};
    // The camera's field of view and projection (the aspect stays the camera's own).
    std::function<void(float Fov, float Near, float Far)> SetCameraProjection = [](float, float, float) {};
    // TQDMusicEngine::LoadOgg(FileName, Slot, 1, Key, false, true), SetOggLoops, SetOggVolume.
    std::function<void(const std::string& FileName, int Slot, std::int32_t Key)> LoadOgg =
        [](const std::string&, int, std::int32_t) {};
    std::function<void(int Loops, int Slot)> SetOggLoops = [](int, int) {};
    std::function<void(int Percent, int Slot)> SetOggVolume = [](int, int) {};
    // TMainGame::LoadPanelLayout of the heads-up unit.
    std::function<void(const std::string& FileName)> LoadPanelLayout = [](const std::string&) {};
};
extern TMainGameServices MainGameServices;

// ---------------------------------------------------------------------------------------------
// Level data (filled by TMainGame::LoadLevel). Arrays indexed by kind run 1..15; entry 0 is unused.

constexpr int kMaxKinds = 15;
constexpr int kMaxSequence = 255;

extern std::uint8_t KindCount;
extern std::array<std::uint8_t, kMaxKinds + 1> KindShapes;
extern std::array<float, kMaxKinds + 1> KindMasses;
extern std::array<std::int8_t, kMaxKinds + 1> KindPoints;
extern std::array<std::int8_t, kMaxKinds + 1> KindTiltBonus;
extern std::array<std::uint8_t, kMaxKinds + 1> KindSymmetry;
extern std::array<TRGBBytes, kMaxKinds + 1> KindColors;
extern std::array<std::int8_t, kMaxKinds + 1> PreviewAngles;

extern std::string LevelTitle, GroundSetName, AddOnSetName, LevelTextureSet, SoundSetName, LevelMusicName,
    SkyPictureName, SkyBoxName, SocketName, StoneTextureName, TargetTextureName, ShineTextureName, MeshLetters;

extern D3DXVECTOR3 SkyBoxSpinSpeeds;  // radians per second about X, Y, Z
extern D3DXVECTOR3 SkyBoxAngles;
extern TRGBBytes LevelColor;
extern TRGBBytes OutlineColor;
extern std::array<std::int32_t, 5> MessageColors;  // 1..4
extern bool SkyBoxOn, SkyPictureOn;

extern float LevelGravity;

extern float WobbleAmplitude;
extern std::int32_t WobbleSpeedX, WobbleSpeedY;
extern std::int8_t MouseFactorX, MouseFactorY;
extern float CalmThreshold;
extern std::int16_t NextStoneDelay;

extern float HeightGoal, LeftGoal, RightGoal, HeightLimit, LeftLimit, RightLimit;
extern float StabilityThreshold;
extern std::uint8_t StonesToUse;
extern std::int16_t StoneCount;
extern std::int16_t StartPoints;

extern bool OrderMode, UpsideDown, ComicLook, StoneSwapAllowed, NoRepeat, StoneShine, RandomFailureMessage,
    WobbleStones, WobbleTargets;

extern D3DXVECTOR3 SecondLight;
extern float SecondLightSpeed;
extern float SecondLightRadius;

extern float ReflectionEyeZ;

extern std::uint8_t ShadowAlpha;
extern float ShadowAlphaFactor;
extern std::uint16_t ShinePulseSpeed;
extern bool ShineStageOn;
extern bool FogOn;

extern float CountdownDistance;
extern float CameraDistance, ChosenCameraDistance;
extern D3DXVECTOR3 LookAtPoint, LookAtTarget;
extern bool CameraIntro;

extern std::array<std::uint8_t, kMaxSequence + 1> LevelSequence;  // 1..255
extern std::uint8_t LevelSequenceLength;
extern std::array<std::uint8_t, kMaxSequence + 1> StoneKinds;     // the round's stone slots 1..255

extern vcl::TStringList LevelMessages;  // the start, success and failure blocks in turn
extern TCoachMessage CoachMessage;

extern std::array<TAddOnObject, 4> AddOnObjects;  // 1..3
extern std::uint8_t AddOnCount;

extern TSignedTriple RecordOffset;
extern bool TargetTinted, SilhouetteAlways, TargetTextured, SilhouetteLight, SideModelShown, TargetStonesShown,
    TargetLight, StrictTangram, RecordBaseAlways, CoverMarkInverted;
extern TRGBBytes GridCellColor;
extern std::uint8_t GridCellAlpha;
extern std::uint16_t MatchScale;
extern std::uint8_t ShufflePercent;
extern float GridZ;
extern std::uint8_t PreviewCount;
extern bool TangramLevel;

extern std::int8_t BigHintNumber;
extern std::int8_t TutorialResumeStep;
extern bool LevelMusicPending;
extern bool TutorialActive, TutorialPresent;
extern std::uint8_t TutorialStep;
extern vcl::TStringList TutorialScript;

extern std::array<float, 9> WobbleValues;  // W1..W8

// ---------------------------------------------------------------------------------------------
// Physics of the level (TMainGame::CreatePhysicsWorld once, the full load for the bodies).

extern TZRWorld* PhysicsWorld;
extern THVXBodyEvent* GravityEvent;
extern TZRMaterial* GroundMaterial;
extern TZRMaterial* SocketMaterial;
extern TZRMaterial* StoneMaterial;
extern TSMEvent* StoneContactEvent;  // stone/stone and socket/stone
extern TSMEvent* FloorContactEvent;  // ground/stone
extern TZRBody* GroundBody;
extern TZRBody* SocketBody;
extern std::array<TZRBody*, kMaxSequence + 1> StoneBodies;      // 1..255
extern std::array<TZRCollision*, kMaxKinds + 1> StoneCollisions; // 1..15
extern bool AmbientLoopOn;

// ---------------------------------------------------------------------------------------------
// Meshes and pictures (TMainGame::LoadLevelResources). Models stay at these addresses: a shadow
// volume keeps the address of the variable that holds its model.

extern TQDModel* GridCellModel;
extern TQDModel* GoalHeightModel;
extern TQDModel* GoalLeftModel;
extern TQDModel* GoalRightModel;
extern TQDModel* SocketModel;
extern TQDModel* GroundModel;
extern TQDModel* SocketOutlineModel;
extern TQDModel* GroundOutlineModel;
extern std::array<TQDModel*, kMaxKinds + 1> StoneModels;
extern std::array<TQDModel*, kMaxKinds + 1> StoneHullModels;
extern std::array<TQDModel*, kMaxKinds + 1> StoneOutlineModels;
extern std::array<TShadowVolume*, kMaxKinds + 1> ShadowVolumes;  // 0 the socket, 1..15 the kinds

extern TQDTexture BlackTexture;
extern std::array<TQDTexture, 4> AddOnTextures;  // 1..3
extern TQDTexture TargetTexture;
extern TQDTexture LowMarkerTexture, HighMarkerTexture;
extern TQDTexture ShineTexture;
extern TQDTexture DistortionTexture;
extern TQDTexture PanelTexture;
extern bool GroundAlpha;

// ---------------------------------------------------------------------------------------------
// Tile footprints ("StSil.txt"), indexed by tile number 1..15.

constexpr int kMaxTiles = 15;
constexpr int kMaxTileCells = 30;
extern std::array<TTileFootprint, kMaxTiles + 1> TileFootprints;

// The footprint of a tile number, or nothing outside 1..15.
const TTileFootprint* TileFootprintOf(int Tile);

// Reads the lines of a footprint file into Footprints (tiles 1..T; the others untouched). False,
// with the reason in Why and Footprints untouched, when a count, a value or a line is wrong.
bool ReadTileFootprints(const vcl::TStringList& Lines, std::array<TTileFootprint, kMaxTiles + 1>& Footprints,
                        std::string& Why);

// ---------------------------------------------------------------------------------------------
// Whether the current set has the level file of that number.
bool LevelFileExists(int Level);

// Messages of the game's loaders: one line on standard error.
void ReportGameProblem(const std::string& Text);
