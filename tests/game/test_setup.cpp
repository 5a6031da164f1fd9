// The level set-up: the physics world, the bodies, materials and pair settings of a full load,
// the fog, light and up vector of every load, the level sounds, the default look.
#include "GameTestSupport.h"
#include "LevelSpecs.h"

#include "u_LevelSetup.h"

#include "CollisionShapes.h"
#include "Generators.h"
#include "ModelsStones.h"

#include "u_hvxEvents.h"
#include "u_smEvent.h"
#include "u_zrMaterial.h"
#include "u_zrWorld.h"

#include "newton/Newton.h"

#include <cmath>
#include <cstdio>
#include <functional>

using namespace gametest;

namespace {

// Fixture for loading levels from files in a temporary directory. A test writes a level with
// WriteLevel and calls LoadLevel with 0 for a full load or 1 for a preview. It then reads the
// outcome from the game's globals, the physics library and the service log. The collision shapes
// are written before each test, because a full load is refused when one it needs is missing.
class LevelSetup : public GameTest {
protected:
    // The base set-up comes first, since the shapes are then written through dir. The shapes are
    // generated in memory and stored under the disk paths their generator gives them.
    void SetUp() override {
        GameTest::SetUp();
        mkdata::DataSet shapes;
        mkdata::AddCollisionShapes(shapes, "");
        for (const mkdata::DataFile& f : shapes.Files())
            dir.Write(f.diskPath, f.bytes);
    }

    // A level of the demo shapes with the shared ground and socket.
    static mkdata::LevelSpec Level(int salt = 1) {
        // Kinds count from 0 in the spec and from 1 in the game, so kinds[1] becomes
        // StoneCollisions[2]. Shape 1 is the flat box and shape 8 the unit cube. An empty socket
        // name leads to the default socket, and mass 0 keeps it in place while the world is
        // stepped.
        mkdata::LevelSpec l = DistinctLevel({2, 10, 0, 0, 0, 0, 0}, salt);
        l.kinds[0].shape = 1;
        l.kinds[1].shape = 8;
        l.socket = "";
        l.socketMass = 0;
        l.upsideDown = false;
        return l;
    }

    // Four bytes are enough content here: the tests compare which file is loaded into which slot,
    // not what it holds. The name is spelled with backslashes, as the log reports it.
    void WriteSound(const std::string& spelled) { WriteBytes(dir, spelled, kTestKey, vcl::Bytes{'R', 'I', 'F', 'F'}); }
};

// Checks the box the library computes around a body, within 0.02 on each side. In x the body must
// be centred on 0, so one half width covers both sides; z is not checked.
void ExpectBox(const NewtonBody* body, float minY, float maxY, float halfX) {
    float lo[3], hi[3];
    NewtonBodyGetAABB(body, lo, hi);
    EXPECT_NEAR(lo[1], minY, 0.02f);
    EXPECT_NEAR(hi[1], maxY, 0.02f);
    EXPECT_NEAR(hi[0], halfX, 0.02f);
    EXPECT_NEAR(lo[0], -halfX, 0.02f);
}

// Compares exactly, without a tolerance. That suits a matrix that was set and not yet moved by the
// simulation; a body that has been stepped needs a check with a margin, as with PositionY.
bool IsIdentity(const D3DMATRIX& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m.m[r][c] != (r == c ? 1.0f : 0.0f))
                return false;
    return true;
}

// Direct3D matrices keep the translation in the fourth row, so m[3][1] is y.
float PositionY(const TZRBody& body) {
    D3DMATRIX m;
    body.GetMatrix(m);
    return m.m[3][1];
}

} // namespace

TEST_F(LevelSetup, ThePhysicsWorldIsMadeOnceWithItsGroupsAndEvents) {
    // Set before the world is made, because the gravity event must already carry this value right
    // after CreatePhysicsWorld.
    LevelGravity = 4.5f;
    TMainGame::CreatePhysicsWorld();
    ASSERT_NE(PhysicsWorld, nullptr);
    EXPECT_TRUE(PhysicsWorld->Substep);
    ASSERT_NE(GravityEvent, nullptr);
    EXPECT_FLOAT_EQ(GravityEvent->Gravity, 4.5f);
    EXPECT_EQ(GravityEvent->GravityDirection, D3DXVECTOR3(0, -1, 0));
    // Three groups, made in the order ground, socket, stones.
    EXPECT_LT(GroundMaterial->GetGroupID(), SocketMaterial->GetGroupID());
    EXPECT_LT(SocketMaterial->GetGroupID(), StoneMaterial->GetGroupID());
    EXPECT_NE(StoneContactEvent, nullptr);
    EXPECT_NE(FloorContactEvent, nullptr);
    EXPECT_NE(StoneContactEvent, FloorContactEvent);
    // Making the world creates the groups and events only; the ground and socket bodies come with
    // a full load.
    EXPECT_EQ(GroundBody, nullptr);
    EXPECT_EQ(SocketBody, nullptr);
    // Nothing paired yet.
    const NewtonMaterialPairDefaults p =
        NewtonMaterialGetPairDefaults(PhysicsWorld->GetHandle(), StoneMaterial->GetGroupID(), StoneMaterial->GetGroupID());
    // A full load stores the contact event as the pair's user data, so null means that no event is
    // attached to stone against stone.
    EXPECT_EQ(p.userData, nullptr);

    // The world box: a body above 300 or below -50 has left the world, one inside has not.
    TZRCollision shape(PhysicsWorld->GetHandle(), "COLS\\STONES\\8.COL");
    struct Row {
        float y;
        bool alive;
    };
    // The outer rows lie clear of the limits by more than the cube's half height of 0.5: at 302
    // its underside is at 301.5, at -52 its top is at -51.5. No row therefore depends on how a
    // body straddling a limit is treated.
    for (const Row r : {Row{290.0f, true}, Row{302.0f, false}, Row{-52.0f, false}, Row{-45.0f, true}}) {
        SCOPED_TRACE(r.y);
        TZRBody body(PhysicsWorld->GetHandle(), shape.GetHandle());
        body.SetEvent(GravityEvent);
        body.SetMassMatrix(1, 1, 1, 1);
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, 0, r.y, 0);
        body.SetMatrix(m);
        // Alive is read after a single step. With gravity 4.5 the body falls about 4.5 / (61 * 61)
        // = 0.0012 units in it, so the starting height alone decides the result.
        PhysicsWorld->Update(1.0f / 61.0f);
        EXPECT_EQ(body.Alive, r.alive);
    }
}

// The bodies and pairs of a full load, read back from the physics library.
TEST_F(LevelSetup, AFullLoadBuildsTheBodiesAndPairsOfTheLevel) {
    TMainGame::CreatePhysicsWorld();
    mkdata::LevelSpec spec = Level();
    // Four values per pair, in the order stone/stone, ground/stone, socket/stone; within a pair
    // static friction, kinetic friction, elasticity, softness. All twelve differ, so a swap shows
    // up: 0.23 can only be the elasticity of ground against stone.
    spec.materials = {0.11, 0.12, 0.13, 0.14, 0.21, 0.22, 0.23, 0.24, 0.31, 0.32, 0.33, 0.34};
    spec.gravity = 7.25;
    WriteLevel(dir, 1, spec);
    ASSERT_TRUE(TMainGame::LoadLevel(0));

    const NewtonWorld* w = PhysicsWorld->GetHandle();
    const int ground = GroundMaterial->GetGroupID(), socket = SocketMaterial->GetGroupID(),
              stone = StoneMaterial->GetGroupID();
    struct Pair {
        const char* name;
        int a, b;
        float values[4];
        void* event;
    };
    // Stones touching the socket report to the same event as stones touching each other, while the
    // ground has an event of its own. That is how a touch of the tower is told from a fall to the
    // floor. Ground against socket gets no event and keeps the library's values.
    const Pair pairs[] = {
        {"stone/stone", stone, stone, {0.11f, 0.12f, 0.13f, 0.14f}, StoneContactEvent},
        {"ground/stone", stone, ground, {0.21f, 0.22f, 0.23f, 0.24f}, FloorContactEvent},
        {"socket/stone", stone, socket, {0.31f, 0.32f, 0.33f, 0.34f}, StoneContactEvent},
        {"ground/socket keeps the defaults", socket, ground, {0.9f, 0.5f, 0.4f, 0.1f}, nullptr},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.name);
        const NewtonMaterialPairDefaults d = NewtonMaterialGetPairDefaults(w, p.a, p.b);
        EXPECT_EQ(d.collidable, 1);
        EXPECT_FLOAT_EQ(d.staticFriction, p.values[0]);
        EXPECT_FLOAT_EQ(d.kineticFriction, p.values[1]);
        EXPECT_FLOAT_EQ(d.elasticity, p.values[2]);
        EXPECT_FLOAT_EQ(d.softness, p.values[3]);
        EXPECT_EQ(d.userData, p.event);
    }

    ASSERT_NE(GroundBody, nullptr);
    ASSERT_NE(SocketBody, nullptr);
    struct Body {
        const char* name;
        TZRBody* body;
        int group;
    };
    for (const Body& b : {Body{"ground", GroundBody, ground}, Body{"socket", SocketBody, socket}}) {
        SCOPED_TRACE(b.name);
        // Mass 0: a static body (the library keeps no inertia for it).
        float mass, ix, iy, iz;
        b.body->GetMassMatrix(mass, ix, iy, iz);
        EXPECT_EQ(mass, 0.0f);
        D3DMATRIX m;
        b.body->GetMatrix(m);
        // Both bodies stay at the origin; their height comes from an offset inside the shape. The
        // shared ground is a box 1 high centred at y = -1.5, which spans -2 to -1 without moving
        // the body.
        EXPECT_TRUE(IsIdentity(m));
        EXPECT_EQ(NewtonBodyGetMaterialGroupID(b.body->GetHandle()), b.group);
    }
    // The shared shapes: the socket's top at y = 0, the ground's top at y = -1.
    ExpectBox(SocketBody->GetHandle(), -1.0f, 0.0f, mkdata::kSocketWidth / 2);
    ExpectBox(GroundBody->GetHandle(), -2.0f, -1.0f, mkdata::kGroundSize / 2);
    // The event existed before the load, so the level's gravity has to be written into it when the
    // level is loaded.
    EXPECT_FLOAT_EQ(GravityEvent->Gravity, 7.25f);

    // One shape per kind from "COLS\STONES\<shape>.COL": a box 1 x 0.5 x 1 and a unit cube.
    ASSERT_NE(StoneCollisions[1], nullptr);
    ASSERT_NE(StoneCollisions[2], nullptr);
    // The level has two kinds, so the slots after them must stay null.
    for (int i = 3; i <= kMaxKinds; ++i)
        EXPECT_EQ(StoneCollisions[static_cast<std::size_t>(i)], nullptr);
    float lo[3], hi[3];
    NewtonCollisionCalculateAABB(StoneCollisions[1]->GetHandle(), lo, hi);
    EXPECT_NEAR(hi[1] - lo[1], 0.5f, 0.02f);
    NewtonCollisionCalculateAABB(StoneCollisions[2]->GetHandle(), lo, hi);
    EXPECT_NEAR(hi[1] - lo[1], 1.0f, 0.02f);

    // A stone dropped onto the socket lands on it and counts as a touch of the tower.
    TZRBody stoneBody(w, StoneCollisions[2]->GetHandle());
    stoneBody.SetEvent(GravityEvent);
    stoneBody.SetMassMatrix(1, 1, 1, 1);
    // The stone group is what makes the contact with the socket use the socket/stone pair and
    // reach StoneContactEvent.
    stoneBody.SetMaterialGroupID(stone);
    D3DXMATRIX at;
    D3DXMatrixTranslation(&at, 0, 1.5f, 0);
    stoneBody.SetMatrix(at);
    // Cleared just before the drop, so 255 afterwards must come from this fall. The cube's centre
    // starts at 1.5 and comes to rest at 0.5, half its height above the socket's top at 0. The
    // floor event's marker must still be 0, as the stone does not reach the ground.
    StoneContactEvent->ContactMarker = 0;
    for (int i = 0; i < 120; ++i)
        PhysicsWorld->Update(1.0f / 60.0f);
    EXPECT_NEAR(PositionY(stoneBody), 0.5f, 0.05f);
    EXPECT_EQ(StoneContactEvent->ContactMarker, 255);
    EXPECT_EQ(FloorContactEvent->ContactMarker, 0);
}

// Socket mass 0 makes a fixed socket, a positive mass one that gravity pulls down.
TEST_F(LevelSetup, SocketMassMakesItFixedOrMoving) {
    struct Row {
        double mass;
        float yAfter;
    };
    // The fixed socket stays where it is put, at 2. The heavy one falls until its underside, 1
    // below its origin, meets the ground's top at -1, which leaves its origin at 0.
    for (const Row r : {Row{0.0, 2.0f}, Row{5.0, 0.0f}}) {
        SCOPED_TRACE(r.mass);
        TMainGame::CreatePhysicsWorld();
        mkdata::LevelSpec spec = Level();
        spec.socketMass = r.mass;
        WriteLevel(dir, 1, spec);
        ASSERT_TRUE(TMainGame::LoadLevel(0));
        float mass, ix, iy, iz;
        SocketBody->GetMassMatrix(mass, ix, iy, iz);
        EXPECT_FLOAT_EQ(mass, static_cast<float>(r.mass));
        // Inertia is compared for the moving socket only, since the library keeps none for a
        // static body.
        if (r.mass > 0) {
            EXPECT_EQ(ix, 1.0f);
            EXPECT_EQ(iy, 1.0f);
            EXPECT_EQ(iz, 1.0f);
        }
        // Lifts the socket clear of the ground after the load, so that the two cases end at
        // different heights.
        D3DXMATRIX up;
        D3DXMatrixTranslation(&up, 0, 2.0f, 0);
        SocketBody->SetMatrix(up);
        for (int i = 0; i < 150; ++i)
            PhysicsWorld->Update(1.0f / 60.0f);
        EXPECT_NEAR(PositionY(*SocketBody), r.yAfter, 0.05f);
        TMainGame::FreeGameObjects();
    }
}

// A set's own ground and socket shapes are used; without them the shared ones.
TEST_F(LevelSetup, SetShapesAndTheirFallBacks) {
    // A ground set is a directory holding G.COL, a socket a file in COLS/SOCKLE. This ground spans
    // y -3 to -1 with half width 5; the socket spans -3 to 0 with half width 1.
    dir.Write("COLS/HILLS/G.COL", mkdata::WriteCollisionShape({mkdata::ColPrimitive::MakeBox(10, 2, 10, 0, -2, 0)}));
    dir.Write("COLS/SOCKLE/TALL.COL", mkdata::WriteCollisionShape({mkdata::ColPrimitive::MakeBox(2, 3, 2, 0, -1.5f, 0)}));
    struct Row {
        const char* ground;
        const char* socket;
        bool defaultLook;
        float groundTop, groundHalfX, socketBottom, socketHalfX;
    };
    // Both grounds have their top at -1, so only the half width tells them apart: 5 for the set's
    // own, 20 for the shared one. The sockets differ in underside, -3 against -1, and in half
    // width, 1 against 1.5. A name without a file gives the same result as an empty name.
    const Row rows[] = {
        {"HILLS", "TALL", false, -1.0f, 5.0f, -3.0f, 1.0f},
        {"NOSUCH", "NOSUCH", false, -1.0f, 20.0f, -1.0f, 1.5f},
        {"", "", false, -1.0f, 20.0f, -1.0f, 1.5f},
        // The default look takes the shared ground and the default socket, whatever the level says.
        {"HILLS", "TALL", true, -1.0f, 20.0f, -1.0f, 1.5f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.ground) + "/" + r.socket + (r.defaultLook ? " default look" : ""));
        TMainGame::CreatePhysicsWorld();
        OnlyDefaultGraphics = r.defaultLook;
        mkdata::LevelSpec spec = Level();
        spec.groundSet = r.ground;
        spec.socket = r.socket;
        WriteLevel(dir, 1, spec);
        ASSERT_TRUE(TMainGame::LoadLevel(0));
        float lo[3], hi[3];
        NewtonBodyGetAABB(GroundBody->GetHandle(), lo, hi);
        EXPECT_NEAR(hi[1], r.groundTop, 0.02f);
        EXPECT_NEAR(hi[0], r.groundHalfX, 0.02f);
        NewtonBodyGetAABB(SocketBody->GetHandle(), lo, hi);
        EXPECT_NEAR(lo[1], r.socketBottom, 0.02f);
        EXPECT_NEAR(hi[0], r.socketHalfX, 0.02f);
        TMainGame::FreeGameObjects();
    }
}

// A shape a full load cannot do without: the load is refused before anything is replaced.
TEST_F(LevelSetup, AMissingOrDamagedShapeKeepsThePreviousLevel) {
    TMainGame::CreatePhysicsWorld();
    WriteLevel(dir, 1, Level());
    ASSERT_TRUE(TMainGame::LoadLevel(0));
    // The pointers and the title of the good load are kept; after each refused load they must be
    // unchanged, which shows that nothing was freed or replaced on the way.
    TZRBody* const ground = GroundBody;
    TZRBody* const socket = SocketBody;
    TZRCollision* const first = StoneCollisions[1];
    const std::string title = LevelTitle;

    // Each row damages one thing, names the text the message must contain, and then restores the
    // file, so that the next row fails for its own reason and not for a leftover one.
    struct Row {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> undo;
        const char* says;
    };
    // The first row touches no file; the loop gives its level a shape that has none. The damaged
    // socket file is built with an explicit length of 5, because its bytes include zeros, at which
    // a plain literal would end.
    const std::vector<Row> rows = {
        {"stone shape missing", [] {}, [] {}, "COLS\\STONES\\13.COL"},
        {"shared ground missing", [&] { std::remove(dir.Host("COLS/G.COL").c_str()); },
         [&] { dir.Write("COLS/G.COL", mkdata::WriteCollisionShape({mkdata::ColPrimitive::MakeBox(40, 1, 40, 0, -1.5f, 0)})); },
         "COLS\\G.COL"},
        {"shared socket damaged", [&] { dir.Write("COLS/SOCKLE/DEFAULT.COL", std::string("\x01\x00\x00\x00\x09", 5)); },
         [&] {
             dir.Write("COLS/SOCKLE/DEFAULT.COL",
                       mkdata::WriteCollisionShape({mkdata::ColPrimitive::MakeBox(3, 1, 1.5f, 0, -0.5f, 0)}));
         },
         "DEFAULT.COL"},
    };
    // The refused level is number 2, while level 1 is the one that stays loaded.
    CurrentLevel = 2;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        mkdata::LevelSpec spec = Level(2);
        if (std::string(r.name) == "stone shape missing")
            spec.kinds[1].shape = 13;  // no file for it; the per-shape block is long enough
        spec.shapeValues.resize(13, 0);
        WriteLevel(dir, 2, spec);
        r.prepare();
        // A refused load must make no service call either, so the fog, light and camera stay as
        // they were.
        const std::size_t calls = log.calls.size();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(TMainGame::LoadLevel(0));
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find("cannot be set up"), std::string::npos) << message;
        EXPECT_NE(message.find(r.says), std::string::npos) << message;
        EXPECT_EQ(GroundBody, ground);
        EXPECT_EQ(SocketBody, socket);
        EXPECT_EQ(StoneCollisions[1], first);
        EXPECT_EQ(LevelTitle, title);
        EXPECT_EQ(log.calls.size(), calls);
        // A preview of the same level needs no shapes and is taken.
        EXPECT_TRUE(TMainGame::LoadLevel(1));
        EXPECT_EQ(GroundBody, ground);
        // The accepted preview has replaced the level data, title included. Previewing level 1
        // brings its title back for the comparison in the next row, without touching the bodies.
        CurrentLevel = 1;
        ASSERT_TRUE(TMainGame::LoadLevel(1));
        CurrentLevel = 2;
        r.undo();
    }
}

// A preview load changes the level data but leaves the physics of the last full load.
TEST_F(LevelSetup, APreviewLeavesBodiesPairsAndSoundsAlone) {
    TMainGame::CreatePhysicsWorld();
    // Sound files are numbered from 3 to SoundCount - 1, so 5 asks for S3 and S4, the two written
    // here.
    SoundCount = 5;
    WriteSound("SOUNDS\\S3.K7V");
    WriteSound("SOUNDS\\S4.K7V");
    mkdata::LevelSpec first = Level();
    first.materials[0] = 0.77;
    WriteLevel(dir, 1, first);
    ASSERT_TRUE(TMainGame::LoadLevel(0));
    TZRBody* const ground = GroundBody;
    TZRCollision* const shape = StoneCollisions[2];
    const std::size_t sounds = log.sounds.size();

    mkdata::LevelSpec other = Level(3);
    other.materials[0] = 0.05;
    other.kinds[1].shape = 3;
    WriteLevel(dir, 2, other);
    CurrentLevel = 2;
    ASSERT_TRUE(TMainGame::LoadLevel(1));
    // After a preview, level data and physics differ on purpose: KindShapes[2] already names shape
    // 3, while StoneCollisions[2] is still the cube of the first level.
    EXPECT_EQ(KindShapes[2], 3);
    EXPECT_EQ(GroundBody, ground);
    EXPECT_EQ(StoneCollisions[2], shape);
    EXPECT_EQ(log.sounds.size(), sounds);
    const int stone = StoneMaterial->GetGroupID();
    EXPECT_FLOAT_EQ(NewtonMaterialGetPairDefaults(PhysicsWorld->GetHandle(), stone, stone).staticFriction, 0.77f);
    // The next full load applies the new values and frees the old bodies (placed stones too).
    TZRBody* placed = new TZRBody(PhysicsWorld->GetHandle(), StoneCollisions[1]->GetHandle());
    // Storing the body in StoneBodies hands it over to the game: the next full load frees it and
    // clears the slot, so the test must not delete it.
    StoneBodies[4] = placed;
    ASSERT_TRUE(TMainGame::LoadLevel(0));
    EXPECT_FLOAT_EQ(NewtonMaterialGetPairDefaults(PhysicsWorld->GetHandle(), stone, stone).staticFriction, 0.05f);
    EXPECT_EQ(StoneBodies[4], nullptr);
    EXPECT_NE(StoneCollisions[2], nullptr);
    float lo[3], hi[3];
    NewtonCollisionCalculateAABB(StoneCollisions[2]->GetHandle(), lo, hi);
    // The width proves that the shape was rebuilt: 3 for the new one against 1 for the old cube.
    // Comparing pointers would not do, since a new object may get the address of a freed one.
    EXPECT_NEAR(hi[0] - lo[0], 3.0f, 0.02f);  // the beam
}

// Fog, clear colour, light 0 and the up vector, set while any level file is read.
TEST_F(LevelSetup, FogLightAndUpVectorOfEveryLoad) {
    struct Row {
        double start, end;
        bool fog;
        bool upsideDown;
    };
    // Fog is on when the start is not beyond the end: 100 to 50 switches it off, 50 to 100 on, and
    // the equal pair 70 to 70 still counts as on.
    const Row rows[] = {{100, 50, false, false}, {50, 100, true, true}, {70, 70, true, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.start) + " .. " + std::to_string(r.end));
        mkdata::LevelSpec spec = Level();
        spec.fogStart = r.start;
        spec.fogEnd = r.end;
        spec.fogColour = 0x00336699;
        spec.upsideDown = r.upsideDown;
        spec.lightBase = {0.5, -0.25, 2};
        spec.lightDiffuse = {0.9, 0.8, 0.7};
        spec.lightAmbient = {0.3, 0.2, 0.1};
        WriteLevel(dir, 1, spec);
        // A fresh log for each row, because the calls are compared as a complete list in their
        // exact order.
        log = ServiceLog{};
        ASSERT_TRUE(TMainGame::LoadLevel(1));
        const std::vector<std::string> expected =
            r.fog ? std::vector<std::string>{"ResetSkyBoxRotation", "SetClearColor", "SetFog", "EnableFog",
                                             "SetDirectionalLight", "SetCameraUp"}
                  : std::vector<std::string>{"ResetSkyBoxRotation", "SetClearColor", "DisableFog",
                                             "SetDirectionalLight", "SetCameraUp"};
        EXPECT_EQ(log.calls, expected);
        EXPECT_EQ(FogOn, r.fog);
        // The background takes the level's fog colour even when the fog is off; the fog's own
        // values are checked only when it is on.
        EXPECT_EQ(log.clearColor, 0x00336699u);
        if (r.fog) {
            EXPECT_EQ(log.fogColor, 0x00336699u);
            EXPECT_FLOAT_EQ(log.fogStart, static_cast<float>(r.start));
            EXPECT_FLOAT_EQ(log.fogEnd, static_cast<float>(r.end));
        }
        // The direction is passed on as the level gives it, not scaled to length 1: (0.5, -0.25,
        // 2) is about 2.08 long.
        EXPECT_FLOAT_EQ(log.lightDirection.x, 0.5f);
        EXPECT_FLOAT_EQ(log.lightDirection.y, -0.25f);
        EXPECT_FLOAT_EQ(log.lightDirection.z, 2.0f);
        EXPECT_FLOAT_EQ(log.lightDiffuse.r, 0.9f);
        EXPECT_FLOAT_EQ(log.lightDiffuse.b, 0.7f);
        EXPECT_EQ(log.lightDiffuse.a, 0.0f);
        EXPECT_FLOAT_EQ(log.lightAmbient.g, 0.2f);
        EXPECT_EQ(log.lightAmbient.a, 0.0f);
        EXPECT_EQ(log.lightSpecular.r, 0.0f);
        EXPECT_EQ(log.lightSpecular.a, 0.0f);
        EXPECT_EQ(log.lightRange, 0.0f);
        EXPECT_EQ(log.lightIndex, 0u);
        EXPECT_EQ(log.up, r.upsideDown ? D3DXVECTOR3(0, -1, 0) : D3DXVECTOR3(0, 1, 0));
    }
}

// The level's sound files go into slots 5 and up: a set's own file, else the shared one.
TEST_F(LevelSetup, LevelSoundsFromTheSetOrShared) {
    for (int k = 3; k <= 15; ++k)
        WriteSound("SOUNDS\\S" + std::to_string(k) + ".K7V");
    WriteSound("SOUNDS\\CAVE\\S3.K7V");
    WriteSound("SOUNDS\\CAVE\\S12.K7V");
    WriteSound("SOUNDS\\DRY\\S7.K7V");
    // In own, each file is paired with its slot, which is the file number plus 2: S3 goes to slot
    // 5 and S12 to slot 14. The number of loads is soundCount - 3, or 0 when the count is 3 or
    // less.
    struct Row {
        const char* name;
        int soundCount;
        const char* set;
        bool defaultLook;
        std::vector<std::pair<std::string, int>> own;  // the set's files among the loads
        bool ambient;
        int loads;
    };
    // The ambient loop comes on where the set's own S12 is loaded. DRY has no such file, a count
    // of 6 stops at S5, and the default look ignores the set, so in those rows it stays off.
    const std::vector<Row> rows = {
        {"cave", 16, "CAVE", false, {{"SOUNDS\\CAVE\\S3.K7V", 5}, {"SOUNDS\\CAVE\\S12.K7V", 14}}, true, 13},
        {"a set without its own loop", 16, "DRY", false, {{"SOUNDS\\DRY\\S7.K7V", 9}}, false, 13},
        {"fewer sounds", 6, "CAVE", false, {{"SOUNDS\\CAVE\\S3.K7V", 5}}, false, 3},
        {"no level sounds below four", 3, "CAVE", false, {}, false, 0},
        {"no sound device", 0, "CAVE", false, {}, false, 0},
        {"default look: shared sounds only", 16, "CAVE", true, {}, false, 13},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TMainGame::CreatePhysicsWorld();
        SoundCount = static_cast<std::uint8_t>(r.soundCount);
        OnlyDefaultGraphics = r.defaultLook;
        mkdata::LevelSpec spec = Level();
        spec.soundSet = r.set;
        WriteLevel(dir, 1, spec);
        log = ServiceLog{};
        // Starts at the opposite of the expected value, so the load has to write the flag itself,
        // even in the rows that load no sound.
        AmbientLoopOn = !r.ambient;
        ASSERT_TRUE(TMainGame::LoadLevel(0));
        ASSERT_EQ(static_cast<int>(log.sounds.size()), r.loads);
        for (int i = 0; i < r.loads; ++i) {
            // Loads come in ascending file number. The shared name is expected unless the row
            // lists a file of the set for that slot.
            const int k = i + 3;
            std::string file = "SOUNDS\\S" + std::to_string(k) + ".K7V";
            for (const auto& own : r.own)
                if (own.second == k + 2)
                    file = own.first;
            EXPECT_EQ(log.sounds[static_cast<std::size_t>(i)].first, file);
            EXPECT_EQ(log.sounds[static_cast<std::size_t>(i)].second, k + 2);
        }
        EXPECT_EQ(AmbientLoopOn, r.ambient);
        TMainGame::FreeGameObjects();
    }
}

// A shared sound that is missing leaves its slot and says so; the other slots load.
TEST_F(LevelSetup, AMissingSharedSoundIsReportedAndSkipped) {
    for (int k : {3, 5})
        WriteSound("SOUNDS\\S" + std::to_string(k) + ".K7V");
    TMainGame::CreatePhysicsWorld();
    // A count of 6 asks for S3, S4 and S5. With S4 absent, S5 must still go to slot 7 and not move
    // up to 6, and the load as a whole succeeds.
    SoundCount = 6;
    WriteLevel(dir, 1, Level());
    testing::internal::CaptureStderr();
    ASSERT_TRUE(TMainGame::LoadLevel(0));
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("SOUNDS\\S4.K7V"), std::string::npos) << message;
    EXPECT_EQ(log.sounds, (std::vector<std::pair<std::string, int>>{{"SOUNDS\\S3.K7V", 5}, {"SOUNDS\\S5.K7V", 7}}));
}

// The neutral look replaces the level's look and keeps the rest.
TEST_F(LevelSetup, TheDefaultLook) {
    mkdata::LevelSpec spec = Level();
    spec.kinds = {mkdata::LevelKind{}, mkdata::LevelKind{}, mkdata::LevelKind{}};
    spec.kinds[0].shape = 4;
    spec.kinds[1].shape = 7;
    spec.kinds[2].shape = 13;
    // The look has its own colours for shapes 4 and 7, here green and orange, but shape 13 keeps
    // the colour from the level, which is why this one is set to recognisable values.
    spec.kinds[2].colour = {11, 22, 33};
    spec.shapeValues.resize(13, 0);
    // Fog from 10 to 20 would be on by itself, and reflection and comic look are requested too, so
    // finding them off shows that the look overrides the level.
    spec.fogStart = 10;
    spec.fogEnd = 20;
    spec.reflection = "1111";
    spec.comicLook = true;
    spec.groundSet = "G";
    spec.addOnSet = "A";
    spec.soundSet = "S";
    spec.titleEnglish = "KEEP ME";
    spec.heightGoal = 6;
    WriteLevel(dir, 1, spec);
    OnlyDefaultGraphics = true;
    // A preview is enough: the look lies in the level data and the services, so this test makes no
    // physics world.
    ASSERT_TRUE(TMainGame::LoadLevel(1));

    EXPECT_EQ(ShadowAlpha, 120);
    EXPECT_FLOAT_EQ(ShadowAlphaFactor, 120 / 255.0f);
    EXPECT_FALSE(SkyBoxOn);
    EXPECT_TRUE(SkyPictureOn);
    EXPECT_EQ(GroundSetName, "");
    EXPECT_EQ(AddOnSetName, "");
    EXPECT_EQ(SoundSetName, "");
    EXPECT_EQ(LevelTextureSet, "PLASTIC");
    EXPECT_EQ(SkyPictureName, "PLASTIC");
    EXPECT_EQ(StoneTextureName, "NEUTRAL");
    EXPECT_EQ(TargetTextureName, "NEUTRAL");
    EXPECT_EQ(SocketName, "DEFAULT");
    EXPECT_EQ(MeshLetters, "DY");
    EXPECT_EQ(LevelColor.R + LevelColor.G + LevelColor.B, 765);
    EXPECT_EQ((std::array<int, 3>{KindColors[1].R, KindColors[1].G, KindColors[1].B}), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ((std::array<int, 3>{KindColors[2].R, KindColors[2].G, KindColors[2].B}), (std::array<int, 3>{255, 150, 0}));
    EXPECT_EQ((std::array<int, 3>{KindColors[3].R, KindColors[3].G, KindColors[3].B}), (std::array<int, 3>{11, 22, 33}));
    EXPECT_EQ(SecondLight, D3DXVECTOR3(300, 300, -200));
    EXPECT_EQ(SecondLightSpeed, 0.0f);
    // The radius is the light's distance from the vertical axis, with its height left out: 300 *
    // 300 + 200 * 200 = 130000, about 360.6.
    EXPECT_FLOAT_EQ(SecondLightRadius, std::sqrt(130000.0f));
    EXPECT_FALSE(StoneShine);
    EXPECT_FALSE(ReflectSkyBox || ReflectGround || ReflectAddOns || ReflectSocket || ReflectionOn);
    EXPECT_FALSE(FogOn);
    // Other loads end with SetCameraUp. Here the look's light is set after that, so it is the one
    // that stays in force.
    EXPECT_EQ(log.calls.back(), "SetDirectionalLight");
    EXPECT_EQ(log.Count("DisableFog"), 1);
    EXPECT_FLOAT_EQ(log.lightDirection.y, -40.0f);
    EXPECT_FLOAT_EQ(log.lightDirection.z, -52.0f);
    EXPECT_FLOAT_EQ(log.lightAmbient.r, 0.5f);
    EXPECT_FLOAT_EQ(SceneLight.Direction.x, 38.0f);
    EXPECT_FLOAT_EQ(SceneLight.Diffuse.g, 1.0f);
    EXPECT_FALSE(ComicLook);
    EXPECT_EQ(MessageColors, (std::array<std::int32_t, 5>{0, 0x8080FF, 0xFFFF00, 0x00FF00, 0xFF0000}));
    EXPECT_EQ(GridCellColor.R + GridCellColor.G + GridCellColor.B, 0);
    EXPECT_FALSE(TargetTinted || TargetTextured || SilhouetteLight || SideModelShown || TargetStonesShown || TargetLight);
    EXPECT_EQ(GridCellAlpha, 150);
    EXPECT_FLOAT_EQ(GridZ, 1.01f);
    // What the look does not cover stays the level's.
    EXPECT_EQ(LevelTitle, "KEEP ME");
    // The goal is not taken over unchanged from the file: 6 there gives 5.52 here, with or without
    // the look.
    EXPECT_FLOAT_EQ(HeightGoal, 5.52f);
}

// A device without the reflection's render target gets no reflection from a full load, even when
// no resource load follows.
TEST_F(LevelSetup, AFullLoadSwitchesTheReflectionOffWithoutItsTarget) {
    // The level asks for a reflection in both passes. The pass with the target ready shows that
    // the request is honoured, so the other one can be off only because of the device.
    for (bool ready : {false, true}) {
        SCOPED_TRACE(ready);
        TMainGame::CreatePhysicsWorld();
        ReflectionTargetReady = ready;
        mkdata::LevelSpec spec = Level();
        spec.reflection = "1000";
        WriteLevel(dir, 1, spec);
        ASSERT_TRUE(TMainGame::LoadLevel(0));
        EXPECT_EQ(ReflectionOn, ready);
        TMainGame::FreeGameObjects();
    }
}
