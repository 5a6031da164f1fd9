// The globals of game play with their start values.
#include "u_MainGame.h"

#include "u_hvxEvents.h"
#include "u_qdmodel.h"
#include "u_shadowvolumes.h"
#include "u_smEvent.h"
#include "u_texture.h"
#include "u_zrBody.h"
#include "u_zrMaterial.h"
#include "u_zrWorld.h"

#include <iostream>

// Holds the state that the field-less controller shares between its operations, with three
// helpers: a checked lookup of tile footprints, the error line of the loaders, and the release of
// what the pointers own. Scalars start at zero or false and pointers at null, so the release can
// run even when no level was loaded. It works from the level's materials and models through shapes
// and bodies to the physics world, and clears each pointer as it goes.
TMainGameServices MainGameServices;

std::uint8_t KindCount = 0;
// Each kind table has 16 entries, so kind 15 is a valid index without subtracting one.
std::array<std::uint8_t, kMaxKinds + 1> KindShapes{};
std::array<float, kMaxKinds + 1> KindMasses{};
std::array<std::int8_t, kMaxKinds + 1> KindPoints{};
std::array<std::int8_t, kMaxKinds + 1> KindTiltBonus{};
std::array<std::uint8_t, kMaxKinds + 1> KindSymmetry{};
std::array<TRGBBytes, kMaxKinds + 1> KindColors{};
std::array<std::int8_t, kMaxKinds + 1> PreviewAngles{};

std::string LevelTitle, GroundSetName, AddOnSetName, LevelTextureSet, SoundSetName, LevelMusicName, SkyPictureName,
    SkyBoxName, SocketName, StoneTextureName, TargetTextureName, ShineTextureName, MeshLetters;

D3DXVECTOR3 SkyBoxSpinSpeeds{0, 0, 0};
D3DXVECTOR3 SkyBoxAngles{0, 0, 0};
TRGBBytes LevelColor;
TRGBBytes OutlineColor;
std::array<std::int32_t, 5> MessageColors{};
bool SkyBoxOn = false, SkyPictureOn = false;

float LevelGravity = 0.0f;

float WobbleAmplitude = 0.0f;
std::int32_t WobbleSpeedX = 0, WobbleSpeedY = 0;
std::int8_t MouseFactorX = 0, MouseFactorY = 0;
float CalmThreshold = 0.0f;
std::int16_t NextStoneDelay = 0;

float HeightGoal = 0.0f, LeftGoal = 0.0f, RightGoal = 0.0f, HeightLimit = 0.0f, LeftLimit = 0.0f, RightLimit = 0.0f;
float StabilityThreshold = 0.0f;
std::uint8_t StonesToUse = 0;
std::int16_t StoneCount = 0;
std::int16_t StartPoints = 0;

bool OrderMode = false, UpsideDown = false, ComicLook = false, StoneSwapAllowed = false, NoRepeat = false,
     StoneShine = false, RandomFailureMessage = false, WobbleStones = false, WobbleTargets = false;

D3DXVECTOR3 SecondLight{0, 0, 0};
float SecondLightSpeed = 0.0f;
float SecondLightRadius = 0.0f;

float ReflectionEyeZ = 0.0f;

std::uint8_t ShadowAlpha = 0;
float ShadowAlphaFactor = 0.0f;
std::uint16_t ShinePulseSpeed = 0;
bool ShineStageOn = false;
bool FogOn = false;

float CountdownDistance = 0.0f;
float CameraDistance = 0.0f, ChosenCameraDistance = 0.0f;
D3DXVECTOR3 LookAtPoint{0, 0, 0}, LookAtTarget{0, 0, 0};
bool CameraIntro = false;

// With 256 entries, any std::uint8_t value is a valid index here and in StoneKinds.
std::array<std::uint8_t, kMaxSequence + 1> LevelSequence{};
std::uint8_t LevelSequenceLength = 0;
std::array<std::uint8_t, kMaxSequence + 1> StoneKinds{};

vcl::TStringList LevelMessages;
TCoachMessage CoachMessage;

// Default-built entries have Mode 255 and null pointers, so they count as not animated and hold
// nothing to free.
std::array<TAddOnObject, 4> AddOnObjects{};
std::uint8_t AddOnCount = 0;

TSignedTriple RecordOffset;
bool TargetTinted = false, SilhouetteAlways = false, TargetTextured = false, SilhouetteLight = false,
     SideModelShown = false, TargetStonesShown = false, TargetLight = false, StrictTangram = false,
     RecordBaseAlways = false, CoverMarkInverted = false;
TRGBBytes GridCellColor;
std::uint8_t GridCellAlpha = 0;
std::uint16_t MatchScale = 0;
std::uint8_t ShufflePercent = 0;
float GridZ = 0.0f;
std::uint8_t PreviewCount = 0;
bool TangramLevel = false;

std::int8_t BigHintNumber = 0;
std::int8_t TutorialResumeStep = 0;
bool LevelMusicPending = false;
bool TutorialActive = false, TutorialPresent = false;
std::uint8_t TutorialStep = 0;
vcl::TStringList TutorialScript;

std::array<float, 9> WobbleValues{};

TZRWorld* PhysicsWorld = nullptr;
THVXBodyEvent* GravityEvent = nullptr;
TZRMaterial* GroundMaterial = nullptr;
TZRMaterial* SocketMaterial = nullptr;
TZRMaterial* StoneMaterial = nullptr;
TSMEvent* StoneContactEvent = nullptr;
TSMEvent* FloorContactEvent = nullptr;
TZRBody* GroundBody = nullptr;
TZRBody* SocketBody = nullptr;
std::array<TZRBody*, kMaxSequence + 1> StoneBodies{};
std::array<TZRCollision*, kMaxKinds + 1> StoneCollisions{};
bool AmbientLoopOn = false;

TQDModel* GridCellModel = nullptr;
TQDModel* GoalHeightModel = nullptr;
TQDModel* GoalLeftModel = nullptr;
TQDModel* GoalRightModel = nullptr;
TQDModel* SocketModel = nullptr;
TQDModel* GroundModel = nullptr;
TQDModel* SocketOutlineModel = nullptr;
TQDModel* GroundOutlineModel = nullptr;
// The fixed-size arrays keep every element at one address, which the shadow volumes depend on; a
// container that reallocates would break them.
std::array<TQDModel*, kMaxKinds + 1> StoneModels{};
std::array<TQDModel*, kMaxKinds + 1> StoneHullModels{};
std::array<TQDModel*, kMaxKinds + 1> StoneOutlineModels{};
std::array<TShadowVolume*, kMaxKinds + 1> ShadowVolumes{};

TQDTexture BlackTexture;
std::array<TQDTexture, 4> AddOnTextures;
TQDTexture TargetTexture;
TQDTexture LowMarkerTexture, HighMarkerTexture;
TQDTexture ShineTexture;
TQDTexture DistortionTexture;
TQDTexture PanelTexture;
bool GroundAlpha = false;

// Until a footprint file is read, every entry has CellCount 0, so a non-null result of
// TileFootprintOf does not prove that the tiles were loaded.
std::array<TTileFootprint, kMaxTiles + 1> TileFootprints{};

const TTileFootprint* TileFootprintOf(int Tile) {
    // The test comes before the cast because a negative number would turn into a huge index. Tile
    // 0 and tile 16 give null, tile 15 gives the last entry.
    if (Tile < 1 || Tile > kMaxTiles)
        return nullptr;
    return &TileFootprints[static_cast<std::size_t>(Tile)];
}

void ReportGameProblem(const std::string& Text) { std::cerr << "CAIRNFALL: " << Text << "\n"; }

namespace {
// Takes the pointer by reference so that the caller's own variable is cleared; another copy of the
// same pointer would be left dangling. The pointed-to type must be complete here for its
// destructor to run, hence the includes of the model, shadow and physics headers.
template <typename T>
void Free(T*& p) {
    delete p;
    p = nullptr;
}
} // namespace

// A second call finds only null pointers and deletes nothing. The texture globals are objects
// rather than pointers and are not touched here.
void TMainGame::FreeGameObjects() {
    Free(GroundMaterial);
    Free(SocketMaterial);
    Free(StoneMaterial);

    Free(SocketOutlineModel);
    Free(GridCellModel);
    Free(GroundOutlineModel);
    Free(GroundModel);
    // Entry 0 refers to the variable SocketModel, so it goes while that model still exists. The
    // loops below keep the same order, volume before model.
    Free(ShadowVolumes[0]);
    Free(SocketModel);
    Free(GoalHeightModel);
    Free(GoalLeftModel);
    Free(GoalRightModel);
    // Visits all three usable entries whatever AddOnCount says; unused ones are null.
    for (int j = 1; j <= 3; ++j) {
        Free(AddOnObjects[static_cast<std::size_t>(j)].ShadowVolume);
        Free(AddOnObjects[static_cast<std::size_t>(j)].Model);
    }
    AddOnCount = 0;
    // Runs to kMaxKinds rather than KindCount, so models left in entries above the current count
    // are freed too.
    for (int i = 1; i <= kMaxKinds; ++i) {
        const auto k = static_cast<std::size_t>(i);
        Free(ShadowVolumes[k]);
        Free(StoneModels[k]);
        Free(StoneOutlineModels[k]);
        Free(StoneHullModels[k]);
    }

    // The loop variable is a reference to the array element; with a plain copy, Free would clear
    // the copy and leave a deleted address in the array.
    for (TZRCollision*& shape : StoneCollisions)
        Free(shape);
    for (TZRBody*& body : StoneBodies)
        Free(body);
    Free(GroundBody);
    Free(SocketBody);
    Free(StoneContactEvent);
    // The floor's contact event goes too, though nothing reads it any more at this point.
    Free(FloorContactEvent);
    // The world goes after the materials, shapes, bodies and contact events, so it still exists
    // while their destructors run.
    Free(PhysicsWorld);
    // Comes last, so no body and no world remains that could still refer to this event.
    Free(GravityEvent);
}
