// Loading a level: the file is read and checked as a whole, a full load reads the level's shapes
// too, and only then is anything of the previous level replaced.
#include "u_LevelSetup.h"
#include "u_TutorialScript.h"

#include "u_Encrypt.h"

#include "vcl/Exceptions.h"
#include "vcl/Numbers.h"
#include "vcl/Paths.h"
#include "vcl/Random.h"

#include <algorithm>
#include <cctype>

namespace {

// Music names count as the same track whatever their blanks and the case of a..z.
std::string MusicKey(const std::string& name) {
    std::string key = vcl::Trim(name);
    for (char& ch : key)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return key;
}

// The add-on objects' animation: each field of a line is stored in turn and the timing drawn
// again after it, so the generator moves on exactly as often as the line has fields.
void CommitAddOnLines(const TLevelFile& f) {
    for (int j = 1; j <= 3; ++j) {
        TAddOnObject& o = AddOnObjects[static_cast<std::size_t>(j)];
        o.SpeedBase = o.SpeedRange = o.PauseBase = o.PauseRange = 0;
        o.Mode = 255;
        o.Position = 0.0f;
        o.CastsShadow = false;
        o.NextStart = 0;
    }
    for (int j = 1; j <= 3; ++j) {
        const TAddOnLine& line = f.AddOnLines[static_cast<std::size_t>(j)];
        TAddOnObject& o = AddOnObjects[static_cast<std::size_t>(j)];
        for (int k = 0; k < line.FieldCount; ++k) {
            switch (k) {
            case 0: o.SpeedBase = line.Timing[0]; break;
            case 1: o.SpeedRange = line.Timing[1]; break;
            case 2: o.PauseBase = line.Timing[2]; break;
            case 3: o.PauseRange = line.Timing[3]; break;
            default: o.CastsShadow = line.CastsShadow; break;
            }
            TMainGame::RandomizeAddOnTiming(static_cast<std::uint8_t>(j), true);
            if (o.SpeedBase > 0)
                o.Mode = o.PauseBase > 0 || o.PauseRange > 0 ? 1 : 0;
        }
    }
}

// Writes a checked level into the level data, in the order the file lists it, with the engine
// settings at their places in the file.
void CommitLevel(const TLevelFile& f) {
    TangramLevel = false;
    StoneKinds.fill(0);
    KindShapes.fill(0);

    LevelTitle = f.LevelTitle;
    KindCount = f.KindCount;
    for (int i = 1; i <= f.KindCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        KindShapes[k] = f.KindShapes[k];
        KindMasses[k] = f.KindMasses[k];
        KindPoints[k] = f.KindPoints[k];
        KindTiltBonus[k] = f.KindTiltBonus[k];
        KindSymmetry[k] = f.KindSymmetry[k];
        KindColors[k] = f.KindColors[k];
        PreviewAngles[k] = f.PreviewAngles[k];
    }

    GroundSetName = f.GroundSetName;
    AddOnSetName = f.AddOnSetName;
    LevelTextureSet = f.LevelTextureSet;
    SoundSetName = f.SoundSetName;
    LevelMusicPending = MusicKey(f.LevelMusicName) != MusicKey(LevelMusicName);
    LevelMusicName = f.LevelMusicName;
    SkyBoxSpinSpeeds = f.SkyBoxSpinSpeeds;
    SkyBoxAngles = f.SkyBoxAngles;
    LevelGravity = f.LevelGravity;
    WobbleAmplitude = f.WobbleAmplitude;
    WobbleSpeedX = f.WobbleSpeedX;
    WobbleSpeedY = f.WobbleSpeedY;
    LevelColor = f.LevelColor;

    StabilityThreshold = f.StabilityThreshold;
    HeightGoal = f.HeightGoal;
    LeftGoal = f.LeftGoal;
    RightGoal = f.RightGoal;
    HeightLimit = f.HeightLimit;
    LeftLimit = f.LeftLimit;
    RightLimit = f.RightLimit;
    SecondLight = f.SecondLight;
    SecondLightRadius = f.SecondLightRadius;
    SecondLightSpeed = f.SecondLightSpeed;
    StoneShine = f.StoneShine;
    ReflectionSize = f.ReflectionSize;
    ReflectionBlend = f.ReflectionBlend;
    ReflectSkyBox = f.ReflectSkyBox;
    ReflectGround = f.ReflectGround;
    ReflectAddOns = f.ReflectAddOns;
    ReflectSocket = f.ReflectSocket;
    ReflectionOn = f.ReflectionOn;
    CalmThreshold = f.CalmThreshold;
    NextStoneDelay = f.NextStoneDelay;
    MeshLetters = f.MeshLetters;
    StoneCount = f.StoneCount;
    OrderMode = f.OrderMode;
    ReflectionEyeZ = f.ReflectionEyeZ;
    RandomFailureMessage = f.RandomFailureMessage;

    LevelPictureNumber = f.LevelPictureNumber;
    ShadowAlpha = f.ShadowAlpha;
    ShadowAlphaFactor = f.ShadowAlphaFactor;
    ApplyLevelFog(f.FogColor, f.FogStart, f.FogEnd);
    SkyBoxOn = f.SkyBoxOn;
    SkyPictureOn = f.SkyPictureOn;
    SkyPictureName = f.SkyPictureName;
    StoneSwapAllowed = f.StoneSwapAllowed;
    CountdownDistance = f.CountdownDistance;
    StartPoints = f.StartPoints;
    // The file gives the colours' red, green and blue only.
    SceneLight.BaseDirection = f.SceneLight.BaseDirection;
    SceneLight.Direction = f.SceneLight.Direction;
    SceneLight.Diffuse.r = f.SceneLight.Diffuse.r;
    SceneLight.Diffuse.g = f.SceneLight.Diffuse.g;
    SceneLight.Diffuse.b = f.SceneLight.Diffuse.b;
    SceneLight.Ambient.r = f.SceneLight.Ambient.r;
    SceneLight.Ambient.g = f.SceneLight.Ambient.g;
    SceneLight.Ambient.b = f.SceneLight.Ambient.b;
    ApplyLevelLight();

    for (int i = 1; i <= f.SequenceLength; ++i) {
        const auto k = static_cast<std::size_t>(i);
        StoneKinds[k] = f.Sequence[k];
        LevelSequence[k] = f.Sequence[k];
    }
    LevelSequenceLength = f.SequenceLength;
    ComicLook = f.ComicLook;
    LevelMessages = f.Messages;
    CoachMessage.BlockSizes = f.BlockSizes;

    OutlineColor = f.OutlineColor;
    for (int i = 1; i <= 4; ++i)
        MessageColors[static_cast<std::size_t>(i)] = f.MessageColors[static_cast<std::size_t>(i)];
    UpsideDown = f.UpsideDown;
    ApplyCameraUp();
    MouseFactorX = f.MouseFactorX;
    MouseFactorY = f.MouseFactorY;
    CommitAddOnLines(f);

    RecordOffset = f.RecordOffset;
    NoRepeat = f.NoRepeat;
    StonesToUse = f.StonesToUse;
    TargetTextureName = f.TargetTextureName;
    GridCellColor = f.GridCellColor;
    TargetTinted = f.TargetTinted;
    SilhouetteAlways = f.SilhouetteAlways;
    TargetTextured = f.TargetTextured;
    SilhouetteLight = f.SilhouetteLight;
    StoneTextureName = f.StoneTextureName;
    SideModelShown = f.SideModelShown;
    TargetStonesShown = f.TargetStonesShown;
    TargetLight = f.TargetLight;
    StrictTangram = f.StrictTangram;
    RecordBaseAlways = f.RecordBaseAlways;
    CoverMarkInverted = f.CoverMarkInverted;
    MatchScale = f.MatchScale;
    GridCellAlpha = f.GridCellAlpha;

    ShineTextureName = f.ShineTextureName;
    ShufflePercent = f.ShufflePercent;
    GridZ = f.GridZ;
    PreviewCount = f.PreviewCount;
    SkyBoxName = f.SkyBoxName;
    BigHintNumber = f.BigHintNumber;
    TutorialResumeStep = f.TutorialResumeStep;
    SocketName = f.SocketName;
    WobbleValues = f.WobbleValues;
    WobbleStones = f.WobbleStones;
    WobbleTargets = f.WobbleTargets;
    CameraDistance = ChosenCameraDistance = f.CameraDistance;
    LookAtPoint.y = LookAtTarget.y = f.LookAtHeight;
    ShinePulseSpeed = f.ShinePulseSpeed;
    ShineStageOn = f.ShineStageOn;
}

} // namespace

void TMainGame::RandomizeAddOnTiming(std::uint8_t Index, bool Forced) {
    if (Index < 1 || Index > 3)
        return;
    TAddOnObject& o = AddOnObjects[Index];
    // Mode is unsigned: only the forced draw is limited by it.
    // The sums are taken in 64 bits: the bases are any 32-bit numbers of the level file.
    if (Forced || o.Mode <= 127)
        o.Speed = static_cast<float>(std::int64_t{vcl::Random(o.SpeedRange)} + o.SpeedBase) / 100.0f;
    if (o.Mode == 1) {
        // A negative pause (level data) would wrap the tick count far into the future and stop
        // the object for weeks; it starts again at once instead.
        const std::int64_t pause = std::max<std::int64_t>(0, (std::int64_t{vcl::Random(o.PauseRange)} + o.PauseBase) * 100);
        o.NextStart = static_cast<std::uint32_t>(NowTicks + static_cast<std::uint64_t>(pause));
    }
}

bool TMainGame::LoadLevel(std::uint8_t Preview) {
    const std::string path = LevelFilePath(CurrentLevel, ".LVL");
    if (path.empty() || !vcl::FileExists(path))
        return false;

    TEncrypt cipher;
    vcl::TStringList lines;
    try {
        cipher.LoadList(path, TEncrypt::kDecipher, lines, SettingsCipherKey, false, true);
    } catch (const vcl::Exception& e) {
        ReportGameProblem("The level file \"" + path + "\" cannot be read (" + e.what() + "); the previous level stays.");
        return false;
    }
    TLevelReadContext context;
    context.Language = Language;
    context.Level = CurrentLevel;
    const int slot = RecordSlot(CurrentLevel);
    if (slot >= 0) {
        context.RecordStones = RecordStones[static_cast<std::size_t>(slot)];
        context.RecordPoints = RecordPoints[static_cast<std::size_t>(slot)];
    }
    TLevelFile level;
    std::string why;
    if (!ReadLevelFile(lines, context, level, why)) {
        ReportGameProblem("The level file \"" + path + "\" is damaged (" + why + "); the previous level stays.");
        return false;
    }

    // The tutorial script lies beside the level file; one that cannot be read leaves the level
    // without a tutorial.
    const std::string tutorialPath = LevelFilePath(CurrentLevel, ".TUT");
    bool tutorial = vcl::FileExists(tutorialPath);
    vcl::TStringList script;
    if (tutorial) {
        try {
            cipher.LoadList(tutorialPath, TEncrypt::kDecipher, script, SettingsCipherKey, false, true);
        } catch (const vcl::Exception& e) {
            ReportGameProblem("The tutorial script \"" + tutorialPath + "\" cannot be read (" + e.what() + ").");
            tutorial = false;
        }
    }
    std::vector<TTutorialStep> steps;
    if (tutorial && !ReadTutorialScript(script, steps, why)) {
        ReportGameProblem("The tutorial script \"" + tutorialPath + "\" is damaged (" + why +
                          "); the level is played without it.");
        tutorial = false;
    }

    // A full load reads every shape before the old bodies go, so a missing shape keeps the
    // previous level whole. The default look replaces the set names before the set-up uses them.
    TLevelSetupPlan plan;
    if (Preview == 0) {
        const std::string groundSet = OnlyDefaultGraphics ? std::string() : level.GroundSetName;
        const std::string socket = OnlyDefaultGraphics ? std::string(kDefaultLookSocket) : level.SocketName;
        if (!PrepareLevelSetup(groundSet, socket, level.KindCount, level.KindShapes, plan, why)) {
            ReportGameProblem("The level \"" + path + "\" cannot be set up (" + why + "); the previous level stays.");
            return false;
        }
    }

    MainGameServices.ResetSkyBoxRotation();
    CommitLevel(level);

    TutorialActive = tutorial;
    if (tutorial) {
        TutorialStep = 0;
        TutorialScript = script;
        MainGameServices.ApplyTutorialStep(0);
    }
    TutorialPresent = TutorialActive;
    if (OnlyDefaultGraphics)
        ApplyDefaultGraphics();
    CameraIntro = true;
    if (Preview == 0) {
        CommitLevelSetup(level, plan);
        // A full load can be followed by play without a resource load (a restart): a device
        // without the reflection's render target must not be asked to draw into it then either.
        if (!ReflectionTargetReady)
            ReflectionOn = false;
    }
    return true;
}
