// The level set-up: the physics world made once, the bodies, material pairs, stone shapes and
// sounds of every full load, the engine's fog and light from the level file, and the default look.
#include "u_LevelSetup.h"

#include "u_hvxEvents.h"
#include "u_smEvent.h"
#include "u_zrMaterial.h"
#include "u_zrWorld.h"

#include "vcl/Exceptions.h"
#include "vcl/Paths.h"

#include <cmath>

// Readies the physics, sounds and look of a level in two phases, so that a bad shape file cannot
// leave it half replaced. PrepareLevelSetup reads the collision shapes into a plan and may fail
// with a reason; CommitLevelSetup then swaps the global bodies, material pairs, shapes and sounds
// and reports no failure. Both need the world, events and materials that CreatePhysicsWorld stores
// in globals. The fog, light and camera functions pass settings on to MainGameServices, and
// ApplyDefaultGraphics overwrites the look settings with fixed values.
const char* const kDefaultLookTextureSet = "PLASTIC";
const char* const kDefaultLookSocket = "DEFAULT";

namespace {

const D3DCOLORVALUE kBlack{0.0f, 0.0f, 0.0f, 0.0f};

D3DXMATRIX Identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

// Reads one collision shape; a missing or damaged file gives the reason instead.
std::unique_ptr<TZRCollision> ReadShape(const std::string& file, std::string& why) {
    try {
        // Only a vcl::Exception becomes a reason; an exception of another type passes on to the
        // caller.
        return std::make_unique<TZRCollision>(PhysicsWorld->GetHandle(), file);
    } catch (const vcl::Exception& e) {
        why = e.what();
    }
    return nullptr;
}

// A body of the level made from a shape read for it; the body keeps its own reference to it.
TZRBody* MakeLevelBody(TZRCollision& shape, float mass, const TZRMaterial& material) {
    // The caller owns the returned body; CommitLevelSetup keeps it in a global and deletes it at
    // the next commit.
    auto* body = new TZRBody(PhysicsWorld->GetHandle(), shape.GetHandle());
    body->SetEvent(GravityEvent);
    body->SetMassMatrix(mass, 1.0f, 1.0f, 1.0f);
    body->SetMatrix(Identity());
    body->SetAutoFreeze(false);
    body->SetMaterialGroupID(material.GetGroupID());
    return body;
}

void SetPair(TZRMaterial& material, std::int32_t stones, const std::array<float, 12>& values, int first) {
    // Takes four values in a row: two for friction, then elasticity, then softness. With first = 4
    // these are values 4 to 7. The index is unchecked, so first must lie within 0..8.
    material.SetFriction(stones, values[static_cast<std::size_t>(first)], values[static_cast<std::size_t>(first + 1)]);
    material.SetElasticity(stones, values[static_cast<std::size_t>(first + 2)]);
    material.SetSoftness(stones, values[static_cast<std::size_t>(first + 3)]);
}

void LoadLevelSounds() {
    AmbientLoopOn = false;
    for (int k = 3; k <= static_cast<int>(SoundCount) - 1; ++k) {
        // File numbers run two behind the sound slots: S3 goes to slot 5 and S12 to slot 14.
        const std::string number = std::to_string(k);
        const std::string own = "SOUNDS\\" + SoundSetName + "\\S" + number + ".K7V";
        const std::string shared = "SOUNDS\\S" + number + ".K7V";
        const std::string file = SetFileOrShared(SoundSetName, own, shared);
        // Only the shared path needs this test, because SetFileOrShared returns the set's own path
        // only when that file exists.
        if (file == shared && !vcl::FileExists(shared)) {
            // Only this slot's sound is missing: the level plays without it.
            ReportGameProblem("The sound \"" + shared + "\" is missing; sound slot " + std::to_string(k + 2) +
                              " stays as it was.");
            continue;
        }
        MainGameServices.LoadSound(file, k + 2);
        // The ambient loop needs the set's own S12; falling back to the shared S12 leaves it off.
        if (k == 12 && file == own)
            AmbientLoopOn = true;
    }
}

} // namespace

std::string SetFileOrShared(const std::string& SetName, const std::string& SetFile, const std::string& SharedFile) {
    // The shared path is returned without checking that it exists, so callers must cope with a
    // missing file.
    return !SetName.empty() && vcl::FileExists(SetFile) ? SetFile : SharedFile;
}

void TMainGame::CreatePhysicsWorld() {
    // Call this once: the global pointers are overwritten without freeing what they held.
    PhysicsWorld = new TZRWorld;
    GravityEvent = new THVXBodyEvent;
    GravityEvent->SetGravityDirection(0.0f, -1.0f, 0.0f);
    GravityEvent->SetGravity(LevelGravity);
    PhysicsWorld->SetWorldSize(D3DVECTOR{-300.0f, -50.0f, -300.0f}, D3DVECTOR{300.0f, 300.0f, 300.0f});
    PhysicsWorld->Substep = true;
    GroundMaterial = PhysicsWorld->CreateMaterial();
    SocketMaterial = PhysicsWorld->CreateMaterial();
    StoneMaterial = PhysicsWorld->CreateMaterial();
    StoneContactEvent = new TSMEvent;
    FloorContactEvent = new TSMEvent;
}

bool PrepareLevelSetup(const std::string& GroundSet, const std::string& Socket, std::uint8_t Kinds,
                       const std::array<std::uint8_t, kMaxKinds + 1>& Shapes, TLevelSetupPlan& Plan,
                       std::string& Why) {
    if (!PhysicsWorld) {
        Why = "there is no physics world";
        return false;
    }
    // Everything is gathered in a local plan, so a failure leaves the caller's Plan untouched and
    // frees the shapes already read.
    TLevelSetupPlan plan;
    // The shared shape stands in for a missing file only. If the set's own file exists but is
    // damaged, the set-up fails.
    plan.Ground = ReadShape(SetFileOrShared(GroundSet, "COLS\\" + GroundSet + "\\G.COL", "COLS\\G.COL"), Why);
    if (!plan.Ground)
        return false;
    plan.Socket = ReadShape(
        SetFileOrShared(Socket, "COLS\\SOCKLE\\" + Socket + ".COL", "COLS\\SOCKLE\\DEFAULT.COL"), Why);
    if (!plan.Socket)
        return false;
    // Stone shapes have no fall-back: every kind needs its own.
    for (int i = 1; i <= Kinds && i <= kMaxKinds; ++i) {
        // Kinds count from 1, so entry 0 stays empty. Two kinds with the same shape number each
        // read their own copy, which lets the commit delete shapes kind by kind.
        plan.Stones[static_cast<std::size_t>(i)] =
            ReadShape("COLS\\STONES\\" + std::to_string(Shapes[static_cast<std::size_t>(i)]) + ".COL", Why);
        if (!plan.Stones[static_cast<std::size_t>(i)])
            return false;
    }
    Plan = std::move(plan);
    return true;
}

// Plan must come from a successful PrepareLevelSetup, since its ground and socket are used without
// a null check. It is emptied here and cannot be committed twice.
void CommitLevelSetup(const TLevelFile& Level, TLevelSetupPlan& Plan) {
    for (TZRBody*& body : StoneBodies) {
        delete body;
        // The slots must be null, because DropStone deletes whatever its slot holds before storing
        // a new body.
        body = nullptr;
    }
    delete GroundBody;
    GroundBody = nullptr;
    delete SocketBody;
    SocketBody = nullptr;

    const std::int32_t stones = StoneMaterial->GetGroupID();
    SetPair(*StoneMaterial, stones, Level.MaterialValues, 0);
    SetPair(*GroundMaterial, stones, Level.MaterialValues, 4);
    SetPair(*SocketMaterial, stones, Level.MaterialValues, 8);
    StoneMaterial->SetCollidable(stones, true);
    // Stone and socket contacts share this event, the one DropStone asks about a touch; ground
    // contacts go to FloorContactEvent instead.
    StoneMaterial->SetCollisionEvent(stones, StoneContactEvent);
    SocketMaterial->SetCollidable(stones, true);
    SocketMaterial->SetCollisionEvent(stones, StoneContactEvent);
    GroundMaterial->SetCollidable(stones, true);
    GroundMaterial->SetCollisionEvent(stones, FloorContactEvent);

    GroundBody = MakeLevelBody(*Plan.Ground, 0.0f, *GroundMaterial);
    Plan.Ground.reset();
    SocketBody = MakeLevelBody(*Plan.Socket, Level.SocketMass, *SocketMaterial);
    Plan.Socket.reset();
    // The gravity event outlives the level and is shared by its bodies, so the current
    // LevelGravity has to be written into it again.
    GravityEvent->SetGravity(LevelGravity);

    for (TZRCollision*& shape : StoneCollisions) {
        // Every slot is cleared, not just those refilled below. A leftover kind then has no shape,
        // and NewStoneBody returns null for it.
        delete shape;
        shape = nullptr;
    }
    // KindCount must match the Kinds given to PrepareLevelSetup, or some kinds get no shape.
    // Ownership passes to StoneCollisions through release().
    for (int i = 1; i <= KindCount; ++i)
        StoneCollisions[static_cast<std::size_t>(i)] = Plan.Stones[static_cast<std::size_t>(i)].release();

    LoadLevelSounds();
}

void ApplyLevelFog(D3DCOLOR Color, float Start, float End) {
    MainGameServices.SetClearColor(Color);
    // A start beyond the end means no fog, for example 1 and 0. Equal values still switch it on,
    // and the clear colour is set either way.
    if (Start > End) {
        MainGameServices.DisableFog();
        FogOn = false;
    } else {
        MainGameServices.SetFog(Color, Start, End);
        MainGameServices.EnableFog();
        FogOn = true;
    }
}

void ApplyLevelLight() {
    const D3DCOLORVALUE diffuse{SceneLight.Diffuse.r, SceneLight.Diffuse.g, SceneLight.Diffuse.b, 0.0f};
    const D3DCOLORVALUE ambient{SceneLight.Ambient.r, SceneLight.Ambient.g, SceneLight.Ambient.b, 0.0f};
    MainGameServices.SetDirectionalLight(diffuse, ambient, kBlack, SceneLight.BaseDirection, 0.0f, 0);
}

void ApplyCameraUp() {
    MainGameServices.SetCameraUp(UpsideDown ? D3DXVECTOR3(0.0f, -1.0f, 0.0f) : D3DXVECTOR3(0.0f, 1.0f, 0.0f));
}

void TMainGame::ApplyDefaultGraphics() {
    ShadowAlpha = 120;
    // Must stay ShadowAlpha / 255, here about 0.47.
    ShadowAlphaFactor = 120 / 255.0f;
    SkyBoxOn = false;
    SkyPictureOn = true;
    // Empty set names make SetFileOrShared choose the shared files at the next set-up; nothing is
    // reloaded here.
    GroundSetName.clear();
    AddOnSetName.clear();
    SoundSetName.clear();
    LevelTextureSet = kDefaultLookTextureSet;
    SkyPictureName = kDefaultLookTextureSet;
    StoneTextureName = "NEUTRAL";
    TargetTextureName = "NEUTRAL";
    SocketName = kDefaultLookSocket;
    MeshLetters = "DY";
    LevelColor = TRGBBytes{255, 255, 255};
    // The kinds are told apart by colour alone in this look, one colour per shape.
    static const TRGBBytes kShapeColors[13] = {
        {0, 0, 0},       {90, 90, 255}, {255, 255, 0}, {255, 0, 0},   {0, 255, 0},   {255, 0, 255}, {0, 255, 255},
        {255, 150, 0},   {128, 0, 255}, {255, 0, 128}, {0, 255, 150}, {176, 225, 30}, {0, 168, 255}};
    for (int i = 1; i <= KindCount && i <= kMaxKinds; ++i) {
        const int s = KindShapes[static_cast<std::size_t>(i)];
        // Shape 3, for instance, gives red. A shape outside 1..12 leaves the kind's colour as it
        // was.
        if (s >= 1 && s <= 12)
            KindColors[static_cast<std::size_t>(i)] = kShapeColors[s];
    }
    SecondLight = D3DXVECTOR3(300.0f, 300.0f, -200.0f);
    SecondLightSpeed = 0.0f;
    // The light's distance from the vertical axis, about 360.6, from the x and z set above; change
    // them together.
    SecondLightRadius = std::sqrt(300.0f * 300.0f + 200.0f * 200.0f);
    StoneShine = false;
    ReflectSkyBox = ReflectGround = ReflectAddOns = ReflectSocket = ReflectionOn = false;
    MainGameServices.DisableFog();
    FogOn = false;
    SceneLight.BaseDirection = D3DVECTOR{0.0f, -40.0f, -52.0f};
    SceneLight.Direction = D3DVECTOR{38.0f, -25.0f, 15.0f};
    SceneLight.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
    SceneLight.Ambient = D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 0.0f};
    // Has to follow the SceneLight assignments, since it sends their current values.
    ApplyLevelLight();
    ComicLook = false;
    MessageColors[1] = 0x8080FF;
    MessageColors[2] = 0xFFFF00;
    MessageColors[3] = 0x00FF00;
    MessageColors[4] = 0xFF0000;
    GridCellColor = TRGBBytes{0, 0, 0};
    TargetTinted = TargetTextured = SilhouetteLight = SideModelShown = TargetStonesShown = TargetLight = false;
    GridCellAlpha = 150;
    GridZ = 1.01f;
}
