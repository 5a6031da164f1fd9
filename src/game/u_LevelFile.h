// The level file ".LVL": its reader into a record of the values as the level data stores them.
// The reader changes no global; the level load commits a record only when the whole file is good.
#pragma once

#include "u_MainGame.h"

#include <array>
#include <cstdint>
#include <string>

// Line layout of the file: the block starts after the kinds, names, goals, socket, sequence,
// colours and record options.
struct TLevelLayout {
    std::int64_t LA = 0, LB = 0, LC = 0, LD = 0, LQ = 0, LR = 0, LS = 0;
    // Block starts for N kinds, M per-shape lines, a sequence of C, message blocks c1..c3 and G
    // add-on lines.
    static TLevelLayout For(std::int64_t N, std::int64_t M, std::int64_t C, std::int64_t c1, std::int64_t c2,
                            std::int64_t c3, std::int64_t G);
    // The number of lines a file of this layout must hold.
    std::int64_t LineCount() const { return LS + 22; }
};

// What the reader needs to know besides the file.
struct TLevelReadContext {
    std::uint8_t Language = 0;
    std::int16_t Level = 1;           // the level number the file belongs to
    std::uint8_t RecordStones = 0;    // of that level
    std::uint16_t RecordPoints = 0;
};

// The parsed fields of one add-on line.
struct TAddOnLine {
    int FieldCount = 0;  // fields ended by ";" (0..5 used)
    std::array<std::int32_t, 4> Timing{};  // speed base, speed range, pause base, pause range
    bool CastsShadow = false;
};

// Everything a level file sets, in the form the level data stores it.
struct TLevelFile {
    std::string LevelTitle;
    std::array<float, 12> MaterialValues{};  // stone/stone, ground/stone, socket/stone: static, kinetic, elasticity, softness

    std::uint8_t KindCount = 0;
    std::array<std::uint8_t, kMaxKinds + 1> KindShapes{};
    std::array<float, kMaxKinds + 1> KindMasses{};
    std::array<std::int8_t, kMaxKinds + 1> KindPoints{};
    std::array<std::int8_t, kMaxKinds + 1> KindTiltBonus{};
    std::array<std::uint8_t, kMaxKinds + 1> KindSymmetry{};
    std::array<TRGBBytes, kMaxKinds + 1> KindColors{};
    std::array<std::int8_t, kMaxKinds + 1> PreviewAngles{};

    std::string GroundSetName, AddOnSetName, LevelTextureSet, SoundSetName, LevelMusicName;
    D3DXVECTOR3 SkyBoxSpinSpeeds{0, 0, 0}, SkyBoxAngles{0, 0, 0};
    float LevelGravity = 0;
    float WobbleAmplitude = 0;
    std::int32_t WobbleSpeedX = 0, WobbleSpeedY = 0;
    TRGBBytes LevelColor;

    float StabilityThreshold = 0;
    float HeightGoal = 0, LeftGoal = 0, RightGoal = 0, HeightLimit = 0, LeftLimit = 0, RightLimit = 0;
    D3DXVECTOR3 SecondLight{0, 0, 0};
    float SecondLightRadius = 0;
    float SecondLightSpeed = 0;
    bool StoneShine = false;
    std::uint8_t ReflectionSize = 0;
    float ReflectionBlend = 0;
    bool ReflectSkyBox = false, ReflectGround = false, ReflectAddOns = false, ReflectSocket = false;
    bool ReflectionOn = false;
    float CalmThreshold = 0;
    std::int16_t NextStoneDelay = 0;
    std::string MeshLetters;
    std::int16_t StoneCount = 0;
    bool OrderMode = false;
    float ReflectionEyeZ = 0;
    bool RandomFailureMessage = false;

    float SocketMass = 0;
    std::uint8_t LevelPictureNumber = 0;
    std::uint8_t ShadowAlpha = 0;
    float ShadowAlphaFactor = 0;
    float FogStart = 0, FogEnd = 0;
    D3DCOLOR FogColor = 0;
    bool SkyBoxOn = false;
    bool SkyPictureOn = false;
    std::string SkyPictureName;
    bool StoneSwapAllowed = true;
    float CountdownDistance = 0;
    std::int16_t StartPoints = 0;
    TSceneLight SceneLight;

    std::array<std::uint8_t, kMaxSequence + 1> Sequence{};  // 1..SequenceLength, grown in order mode
    std::uint8_t SequenceLength = 0;
    bool ComicLook = false;
    vcl::TStringList Messages;
    std::array<std::uint8_t, 3> BlockSizes{};

    TRGBBytes OutlineColor;
    std::array<std::int32_t, 5> MessageColors{};
    bool UpsideDown = false;
    std::int8_t MouseFactorX = 0, MouseFactorY = 0;
    std::array<TAddOnLine, 4> AddOnLines{};  // 1..3

    TSignedTriple RecordOffset;
    bool NoRepeat = false;
    std::uint8_t StonesToUse = 0;
    std::string TargetTextureName;
    TRGBBytes GridCellColor;
    bool TargetTinted = false, SilhouetteAlways = false, TargetTextured = false, SilhouetteLight = false;
    std::string StoneTextureName;
    bool SideModelShown = false, TargetStonesShown = false, TargetLight = false, StrictTangram = false,
         RecordBaseAlways = false, CoverMarkInverted = false;
    std::uint16_t MatchScale = 0;
    std::uint8_t GridCellAlpha = 0;

    std::string ShineTextureName;
    std::uint8_t ShufflePercent = 0;
    float GridZ = 0;
    std::uint8_t PreviewCount = 0;
    std::string SkyBoxName;
    std::int8_t BigHintNumber = 0;
    std::int8_t TutorialResumeStep = 0;
    std::string SocketName;
    std::array<float, 9> WobbleValues{};  // W1..W8
    bool WobbleStones = false, WobbleTargets = false;
    float CameraDistance = 0;
    float LookAtHeight = 0;
    std::uint16_t ShinePulseSpeed = 0;
    bool ShineStageOn = false;
};

// Reads a level file's lines. False, with the reason (and its line) in Why, when the file breaks
// the format: too short, a value that is malformed or out of range, no kinds or more than 15, a
// shape outside the per-shape block, a sequence kind outside the kinds, mesh letters shorter than
// two, a reflection line shorter than four characters, a preview count outside 1..13. Level is
// then untouched.
bool ReadLevelFile(const vcl::TStringList& Lines, const TLevelReadContext& Context, TLevelFile& Level,
                   std::string& Why);

// "LEVELS\" + set + "\" + level + Extension (".LVL", ".TUT"), or "" when the set index is not in
// LevelSetList.
std::string LevelFilePath(std::int16_t Level, const std::string& Extension);
