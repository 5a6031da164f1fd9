// The world, its bodies and the material pairs.
#include "PhysicsScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace physics_test;

namespace {

// One frame of `step` seconds and what it must turn into: `updates` calls of the body event with
// `each` seconds apiece. With splitting on, 0.05 s at 61 updates a second is 3.05, so three
// updates of 0.05 / 3.
struct SubstepCase {
    float step;
    bool substep;
    int updates;
    float each;
};

class Substeps : public testing::TestWithParam<SubstepCase> {};

TEST_P(Substeps, SplitsTheFrameIntoRoundedEqualUpdates) {
    const SubstepCase c = GetParam();
    // Declared before the scene so that it outlives it: destroying a stone still calls its event.
    CountingEvent counter;
    Scene scene;
    scene.AddStone(Translation(0, 5, 0), &counter);
    scene.world.Substep = c.substep;
    scene.world.Update(c.step);
    // A wrong count stops the test here, because the step lengths below mean nothing without the
    // right number of updates.
    ASSERT_EQ(counter.updates, c.updates);
    for (float h : counter.steps)
        EXPECT_FLOAT_EQ(h, c.each);
}

// The three halves pin the rounding to the nearest even number: 30.5 goes down to 30, 91.5 up to
// 92 and 152.5 down to 152. A step below one update, 0.01 s or 0.61, still gives one, and with
// splitting off the whole 0.5 s is a single update.
INSTANTIATE_TEST_SUITE_P(Table, Substeps,
                         testing::Values(SubstepCase{1.0f / 61.0f, true, 1, 1.0f / 61.0f},
                                         SubstepCase{0.01f, true, 1, 0.01f},
                                         SubstepCase{0.05f, true, 3, 0.05f / 3.0f},      // 3.05
                                         SubstepCase{0.5f, true, 30, 0.5f / 30.0f},      // 30.5 -> 30
                                         SubstepCase{1.5f, true, 92, 1.5f / 92.0f},      // 91.5 -> 92
                                         SubstepCase{2.5f, true, 152, 2.5f / 152.0f},    // 152.5 -> 152
                                         SubstepCase{0.5f, false, 1, 0.5f}));

// Both bodies get the same mass, so mass cannot explain the difference. The second is built by
// hand and given no event, so nothing applies gravity to it.
TEST(World, GravityEventMakesABodyFallAndABodyWithoutEventStays) {
    Scene scene;
    TZRBody& falling = scene.AddStone(Translation(0, 100, 0));
    falling.SetMassMatrix(2, 2, 2, 2);
    NewtonCollision* box = NewtonCreateBox(scene.world.GetHandle(), 1, 1, 1, nullptr);
    auto still = std::make_unique<TZRBody>(scene.world.GetHandle(), box);
    // Collisions are reference counted and the body holds a reference of its own, so the one from
    // the creation is given back at once.
    NewtonReleaseCollision(scene.world.GetHandle(), box);
    still->SetMassMatrix(2, 2, 2, 2);
    still->SetMatrix(Translation(5, 100, 0));
    const float startY = Scene::PositionOf(falling).y;
    scene.Run(1.0f);
    // Half g t^2 = 4.905, a little less with the damping.
    EXPECT_NEAR(startY - Scene::PositionOf(falling).y, 4.8f, 0.12f);
    D3DMATRIX m;
    still->GetMatrix(m);
    // Compared exactly on purpose: without a force the body must not drift even by a rounding
    // error.
    EXPECT_EQ(m._42, 100.0f);
    EXPECT_EQ(m._41, 5.0f);
    D3DVECTOR v;
    still->GetVelocity(v);
    EXPECT_EQ(Length(v), 0.0f);
}

TEST(World, StaticBodyStopsAFallingStoneAndNeverMoves) {
    Scene scene;
    // The mass of 0 makes the box static. It is 0.5 high around y = 3, so its top face lies at
    // 3.25.
    auto platform = scene.MakeBox(2, 0.5f, 2, Translation(0, 3, 0), 0.0f, scene.groundMaterial->GetGroupID());
    TZRBody& stone = scene.AddStone(Translation(0, 6, 0));
    scene.Run(3.0f);
    D3DMATRIX m;
    platform->GetMatrix(m);
    const D3DMATRIX placed = Translation(0, 3, 0);
    // Compared byte for byte, so even the smallest push from the landing stone would show. The
    // stone itself rests half its height above the top face, at 3.5.
    EXPECT_EQ(std::memcmp(&m, &placed, sizeof m), 0);
    EXPECT_NEAR(Scene::PositionOf(stone).y, 3.25f + 0.25f, 0.02f);
    platform.reset();
}

TEST(World, SocketTurnsDynamicWhenItGetsAMass) {
    Scene scene;
    auto socket = scene.MakeBox(2, 1, 2, Translation(0, 4, 0), 0.0f, scene.groundMaterial->GetGroupID());
    scene.Run(1.0f);
    EXPECT_EQ(Scene::PositionOf(*socket).y, 4.0f);
    // The mass arrives while the body is already in the world and has hung still for a second.
    // From here it must fall like any other body, and being 1 high it comes to rest with its
    // centre at 0.5.
    socket->SetMassMatrix(5, 1, 1, 1);
    float mass, ixx, iyy, izz;
    socket->GetMassMatrix(mass, ixx, iyy, izz);
    EXPECT_EQ(mass, 5.0f);
    EXPECT_EQ(ixx, 1.0f);
    scene.Run(3.0f);
    EXPECT_NEAR(Scene::PositionOf(*socket).y, 0.5f, 0.02f);
    socket.reset();
}

struct RampCase {
    bool setFriction;  // false: the pair keeps the defaults (static 0.9, kinetic 0.5)
    float staticFriction, kineticFriction;
    float push;  // starting speed down the ramp (m/s); static friction holds only below 0.1
    bool slides;
};

class Ramp : public testing::TestWithParam<RampCase> {};

// A 30 degree ramp: tan 30 = 0.58 lies between the default kinetic and static friction.
TEST_P(Ramp, FrictionDecidesWhetherAStoneSlides) {
    const RampCase c = GetParam();
    Scene scene;
    const float angle = 0.5235988f;  // 30 degrees
    auto ramp = scene.MakeBox(20, 1, 4, RotationZ(angle, 0, 5, 0), 0.0f, scene.groundMaterial->GetGroupID());
    if (c.setFriction)
        scene.groundMaterial->SetFriction(scene.stoneMaterial->GetGroupID(), c.staticFriction, c.kineticFriction);
    // Resting on the ramp's top face.
    const float up = 0.5f + 0.25f;
    // The stone's centre is moved off the ramp's centre along the slope's normal by half of both
    // thicknesses, 0.75. That gives x = -0.375 and y = 5 + 0.65, with the stone turned by the same
    // angle so that it lies flat.
    TZRBody& stone = scene.AddStone(RotationZ(angle, -std::sin(angle) * up, 5 + std::cos(angle) * up, 0));
    // The slope rises towards positive x, so downhill is negative in both x and y; a push of 1
    // gives about (-0.87, -0.5).
    stone.SetVelocity({-std::cos(angle) * c.push, -std::sin(angle) * c.push, 0});
    const D3DVECTOR start = Scene::PositionOf(stone);
    scene.Run(1.5f);
    const D3DVECTOR end = Scene::PositionOf(stone);
    const float moved = Length({end.x - start.x, end.y - start.y, end.z - start.z});
    // Even the slowest sliding row passes this: kinetic friction 0.5 leaves about 0.66 m/s²
    // downhill, so a push of 1 m/s covers roughly 2.2 m in 1.5 s. A held stone may shift a few
    // centimetres while its contacts settle.
    if (c.slides)  // a pushed stone at least keeps its speed
        EXPECT_GT(moved, std::max(1.5f, 1.5f * c.push));
    else
        EXPECT_LT(moved, 0.05f);
    ramp.reset();
}

// Rows three and four have the same friction and differ only in the push, as do the last two. They
// show that the starting speed decides which of the two coefficients counts.
INSTANTIATE_TEST_SUITE_P(Table, Ramp,
                         testing::Values(RampCase{true, 0.05f, 0.05f, 0, true}, RampCase{true, 1.0f, 1.0f, 0, false},
                                         RampCase{true, 1.0f, 0.05f, 0, false},  // static friction holds it
                                         RampCase{true, 1.0f, 0.05f, 1.0f, true},  // kinetic once it moves
                                         RampCase{false, 0, 0, 0, false},  // default static 0.9 holds it
                                         RampCase{false, 0, 0, 1.0f, true}));  // default kinetic 0.5 lets it go

struct BounceCase {
    bool setElasticity;  // false: the pair keeps the default, 0.4
    float elasticity;
    float lowest, highest;  // the rebound's height over the drop's height
};

class Bounce : public testing::TestWithParam<BounceCase> {};

// A stone dropped flat from 2 m rises again by about elasticity squared times that (a little less
// with the damping on the way down and up).
TEST_P(Bounce, ElasticityDecidesTheRebound) {
    const BounceCase c = GetParam();
    Scene scene;
    if (c.setElasticity)
        scene.groundMaterial->SetElasticity(scene.stoneMaterial->GetGroupID(), c.elasticity);
    const float drop = 2.0f;
    // The centre starts half a stone above the drop height, so that the lower face has exactly 2 m
    // to fall. The same 0.25 is taken off again when the height is measured.
    TZRBody& stone = scene.AddStone(Translation(0, 0.25f + drop, 0));
    bool landed = false;
    float highest = 0;
    // Stepped one update at a time because the top of the rebound has to be caught between landing
    // and the next fall.
    for (int f = 0; f < 3 * 61; ++f) {
        scene.world.Update(1.0f / 61.0f);
        const float height = Scene::PositionOf(stone).y - 0.25f;
        // Stays true once set. Heights before the landing must not count, or the drop itself would
        // pass for a rebound of nearly 2 m.
        landed = landed || height < 0.01f;
        if (landed)
            highest = std::max(highest, height);
    }
    // Without a landing `highest` would stay 0 and the row with elasticity 0 would pass for the
    // wrong reason.
    ASSERT_TRUE(landed);
    EXPECT_GE(highest / drop, c.lowest);
    EXPECT_LE(highest / drop, c.highest);
}

// The bounds bracket the square of the elasticity from just below: 0.4 gives 0.16 and 0.8 gives
// 0.64. The first two rows share their bounds, which ties the default to 0.4.
INSTANTIATE_TEST_SUITE_P(Table, Bounce,
                         testing::Values(BounceCase{false, 0, 0.12f, 0.17f}, BounceCase{true, 0.4f, 0.12f, 0.17f},
                                         BounceCase{true, 0.0f, 0.0f, 0.01f}, BounceCase{true, 0.8f, 0.5f, 0.65f}));

// The default softness (0.1) gives the same contacts as setting 0.1: a stone set down a little
// into the ground comes out along the same path, and along another one with other softness.
TEST(World, DefaultSoftnessIsOneTenth) {
    // Runs half a second in a fresh scene and returns the stone's height after every update. The
    // stone starts 0.03 deep in the ground, so the way out depends on the softness; the number is
    // ignored when `set` is false.
    const auto path = [](bool set, float softness) {
        Scene scene;
        if (set)
            scene.groundMaterial->SetSoftness(scene.stoneMaterial->GetGroupID(), softness);
        TZRBody& stone = scene.AddStone(Translation(0, 0.25f - 0.03f, 0));
        std::vector<float> heights;
        for (int f = 0; f < 30; ++f) {
            scene.world.Update(1.0f / 61.0f);
            heights.push_back(Scene::PositionOf(stone).y);
        }
        return heights;
    };
    const std::vector<float> byDefault = path(false, 0);
    // Exact equality works because the same setup gives the same path again. The two unequal paths
    // below prove that softness has an effect here, without which this comparison would say
    // nothing.
    EXPECT_EQ(byDefault, path(true, 0.1f));
    EXPECT_NE(byDefault, path(true, 0.0f));
    EXPECT_NE(byDefault, path(true, 0.2f));
    EXPECT_GT(byDefault.back(), 0.24f);  // it has come out
}

// Which material sets the pair does not matter: (A, B) and (B, A) are one pair.
class PairOrder : public testing::TestWithParam<bool> {};

TEST_P(PairOrder, NonCollidablePairLetsTheStoneFallThrough) {
    Scene scene;
    // The parameter decides which material makes the call and which one is named by its group; the
    // expected result is the same for both.
    TZRMaterial& a = GetParam() ? *scene.groundMaterial : *scene.stoneMaterial;
    TZRMaterial& b = GetParam() ? *scene.stoneMaterial : *scene.groundMaterial;
    a.SetCollidable(b.GetGroupID(), false);
    TZRBody& stone = scene.AddStone(Translation(0, 1, 0));
    scene.Run(1.0f);
    // A free fall of one second covers about 4.8 m, so the stone should be near -3.8, far below
    // where the ground would have held it.
    EXPECT_LT(Scene::PositionOf(stone).y, -2.0f);
}

TEST_P(PairOrder, FrictionSetOnEitherSideGovernsTheRamp) {
    Scene scene;
    const float angle = 0.5235988f;
    auto ramp = scene.MakeBox(20, 1, 4, RotationZ(angle, 0, 5, 0), 0.0f, scene.groundMaterial->GetGroupID());
    TZRMaterial& a = GetParam() ? *scene.groundMaterial : *scene.stoneMaterial;
    TZRMaterial& b = GetParam() ? *scene.stoneMaterial : *scene.groundMaterial;
    a.SetFriction(b.GetGroupID(), 0.05f, 0.05f);
    const float up = 0.75f;
    TZRBody& stone = scene.AddStone(RotationZ(angle, -std::sin(angle) * up, 5 + std::cos(angle) * up, 0));
    scene.Run(1.5f);
    // The stone starts at about 5.65 and would stay there under the default static friction of
    // 0.9. Only the 0.05 set on the pair lets it slide this far down.
    EXPECT_LT(Scene::PositionOf(stone).y, 4.0f);
    ramp.reset();
}

INSTANTIATE_TEST_SUITE_P(BothOrders, PairOrder, testing::Bool());

TEST(World, CollidableAgainAfterBeingSwitchedOff) {
    Scene scene;
    scene.groundMaterial->SetCollidable(scene.stoneMaterial->GetGroupID(), false);
    TZRBody& stone = scene.AddStone(Translation(0, 2, 0));
    // In a tenth of a second the stone drops about 5 cm, so it is still well above the ground when
    // the pair is switched on again.
    scene.Run(0.1f);
    scene.groundMaterial->SetCollidable(scene.stoneMaterial->GetGroupID(), true);
    scene.Run(2.0f);
    EXPECT_NEAR(Scene::PositionOf(stone).y, 0.25f, 0.02f);
}

TEST(World, PairWithoutEventRejectsItsContacts) {
    Scene scene;
    // The pair stays collidable; it merely has nobody to accept its contacts, and that alone must
    // let the stone through.
    scene.groundMaterial->SetCollisionEvent(scene.stoneMaterial->GetGroupID(), nullptr);
    TZRBody& stone = scene.AddStone(Translation(0, 1, 0));
    scene.Run(1.0f);
    EXPECT_LT(Scene::PositionOf(stone).y, -2.0f);
}

TEST(World, DestroyingABodyRunsItsEventsOnDestroyWithThatBody) {
    CountingEvent shared;
    Scene scene;
    TZRBody& a = scene.AddStone(Translation(0, 1, 0), &shared);
    scene.AddStone(Translation(3, 1, 0), &shared);
    // The address is kept before the erase, after which the reference `a` is no longer valid. It
    // is compared below but not followed.
    TZRBody* expected = &a;
    scene.bodies.erase(scene.bodies.begin());
    EXPECT_EQ(shared.destroyed, 1);
    EXPECT_EQ(shared.destroyedBody, expected);
    scene.bodies.clear();
    EXPECT_EQ(shared.destroyed, 2);
}

TEST(World, DestroyingTheWorldFirstRunsTheDestructorsOfItsBodies) {
    CountingEvent event;
    auto world = std::make_unique<TZRWorld>();
    NewtonCollision* box = NewtonCreateBox(world->GetHandle(), 1, 1, 1, nullptr);
    auto body = std::make_unique<TZRBody>(world->GetHandle(), box);
    NewtonReleaseCollision(world->GetHandle(), box);
    body->SetEvent(&event);
    body->SetMassMatrix(1, 1, 1, 1);
    // The world goes while the body object still exists. The body must hear of it once, run its
    // event, and drop its handle so that its own destructor has nothing left to destroy.
    world.reset();
    EXPECT_EQ(event.destroyed, 1);
    EXPECT_EQ(event.destroyedBody, body.get());
    EXPECT_FALSE(body->Alive);
    EXPECT_EQ(body->GetHandle(), nullptr);
    body.reset();  // must not reach for the library body again
    EXPECT_EQ(event.destroyed, 1);
}

TEST(World, ABodyLeavingTheWorldBoxIsMarkedGoneOnce) {
    CountingEvent event;
    Scene scene;
    TZRBody& stone = scene.AddStone(Translation(0, 50, 0), &event);
    // At 400 m/s the stone is at most 200 m out after the first half second and still inside; the
    // next second takes it over the edge.
    stone.SetVelocity({0, 0, 400});
    scene.Run(0.5f);
    EXPECT_TRUE(stone.Alive);
    scene.Run(1.0f);
    EXPECT_FALSE(stone.Alive);
    // Another second outside the box: the event must not come again with each update.
    scene.Run(1.0f);
    EXPECT_EQ(event.left, 1);
    TZRBody& kept = scene.AddStone(Translation(0, 2, 0), &event);
    scene.Run(1.0f);
    EXPECT_TRUE(kept.Alive);
}

TEST(World, ForcesOutsideTheForceCallbackAreIgnored) {
    class Pusher : public TZRBodyEvent {
    public:
        void OnLeaveWorld() override {}
        void OnTransform(D3DMATRIX) override {}
        // Applies nothing, not even gravity, so any sideways movement could come only from the two
        // calls made outside the callback.
        void OnForceAndTorque() override {}
        void OnDestroy() override {}
    } pusher;
    Scene scene;
    TZRBody& stone = scene.AddStone(Translation(0, 10, 0), &pusher);
    pusher.SetBody(&stone);
    pusher.SetForce({100, 0, 0});
    pusher.AddForce({100, 0, 0});
    scene.Run(0.5f);
    EXPECT_EQ(Scene::PositionOf(stone).x, 0.0f);
}

// Records the order of the contact callbacks.
class Recorder : public THVXMaterialEvent {
public:
    std::string log;
    float speedBeforeBegin = -1, speedAfterEnd = -1, largestNormalSpeed = 0;

    std::int32_t OnContactBegin() override {
        log += "B";
        // The base class still decides whether the contact is accepted, so recording does not
        // change the simulation.
        return THVXMaterialEvent::OnContactBegin();
    }
    std::int32_t OnContactProcess() override {
        log += "P";
        largestNormalSpeed = std::max(largestNormalSpeed, std::fabs(GetContactNormalSpeed()));
        return THVXMaterialEvent::OnContactProcess();
    }
    void OnContactEnd() override {
        log += "E";
        THVXMaterialEvent::OnContactEnd();
    }
};

TEST(Contacts, OnePairIsFinishedBeforeTheNextBegins) {
    Scene scene;
    Recorder recorder;
    scene.groundMaterial->SetCollisionEvent(scene.stoneMaterial->GetGroupID(), &recorder);
    // The stones lie 4 m apart and touch only the ground. If the two pairs were interleaved, the
    // log would show a second B before the first E.
    scene.AddStone(Translation(-2, 0.25f, 0));
    scene.AddStone(Translation(2, 0.25f, 0));
    scene.world.Update(1.0f / 61.0f);
    // Two stones resting flat on the ground: four points each.
    EXPECT_EQ(recorder.log, "BPPPPEBPPPPE");
}

TEST(Contacts, SpeedsAreReadOnlyInsideTheProcessCallback) {
    Scene scene;
    Recorder recorder;
    scene.groundMaterial->SetCollisionEvent(scene.stoneMaterial->GetGroupID(), &recorder);
    // Starts touching the ground and moving down at 3 m/s, so that the very first update has a
    // contact with a clear normal speed.
    TZRBody& stone = scene.AddStone(Translation(0, 0.25f, 0));
    stone.SetVelocity({0.5f, -3.0f, 0});
    scene.world.Update(1.0f / 61.0f);
    EXPECT_GT(recorder.largestNormalSpeed, 2.0f);
    // After the update the contact is gone, and the speed getters must answer 0 instead of reading
    // through it.
    EXPECT_EQ(recorder.Contact, nullptr);
    EXPECT_EQ(recorder.GetContactNormalSpeed(), 0.0f);
    EXPECT_EQ(recorder.GetContactTangentSpeed(0), 0.0f);
    EXPECT_EQ(recorder.GetContactTangentSpeed(1), 0.0f);
}

TEST(Contacts, BodyWithoutDataIsRejectedInsteadOfRaisingThroughTheUpdate) {
    Scene scene;
    Recorder recorder;
    // A group of its own keeps this pair apart from the stones' pair, so the recorder hears of
    // nothing but the raw body.
    const int bare = scene.world.CreateGroupID();
    scene.groundMaterial->SetCollisionEvent(bare, &recorder);
    NewtonCollision* box = NewtonCreateBox(scene.world.GetHandle(), 1, 0.5f, 1, nullptr);
    NewtonBody* raw = NewtonCreateBody(scene.world.GetHandle(), box);
    NewtonReleaseCollision(scene.world.GetHandle(), box);
    NewtonBodySetMassMatrix(raw, 1, 1, 1, 1);
    NewtonBodySetMaterialGroupID(raw, bare);
    NewtonBodySetAutoFreeze(raw, 0);
    const D3DMATRIX at = Translation(0, 0.25f, 0);
    NewtonBodySetMatrix(raw, &at.m[0][0]);
    // No callback gives this body gravity, so it needs a speed of its own: 3 m/s for one second
    // takes it from 0.25 to about -2.75.
    const float down[3] = {0, -3, 0};
    NewtonBodySetVelocity(raw, down);
    EXPECT_NO_THROW(scene.Run(1.0f));
    // The rejection comes before the recorder's callbacks, so not even a B is logged.
    EXPECT_EQ(recorder.log, "");
    float m[16];
    NewtonBodyGetMatrix(raw, m);
    EXPECT_LT(m[13], -1.0f);  // its contacts were rejected: it fell through
    NewtonDestroyBody(scene.world.GetHandle(), raw);
}

TEST(Contacts, ResolveBodiesRaisesBodyDataMissingAfterTakingTheFirstBody) {
    Scene scene;
    TZRBody& stone = scene.AddStone(Translation(0, 1, 0));
    NewtonCollision* box = NewtonCreateBox(scene.world.GetHandle(), 1, 1, 1, nullptr);
    NewtonBody* raw = NewtonCreateBody(scene.world.GetHandle(), box);
    NewtonReleaseCollision(scene.world.GetHandle(), box);
    Recorder event;
    // Caught by hand, since both the message and the state left behind are checked. The first body
    // is already stored when the second one fails.
    try {
        event.ResolveBodies(stone.GetHandle(), raw);
        ADD_FAILURE() << "no error";
    } catch (const EZRBodyDataMissing& e) {
        EXPECT_STREQ(e.what(), "Body Data Missing");
    }
    EXPECT_EQ(event.Body0, &stone);
    EXPECT_EQ(event.Body1, nullptr);
    NewtonDestroyBody(scene.world.GetHandle(), raw);
}

} // namespace

namespace {

// Stones are never put to rest, yet a straight column settles and stays.
TEST(Stacking, AStraightColumnComesToRestAndStays) {
    Scene scene;
    // Stone on stone and ground on stone are separate pairs, so the friction has to be set for
    // both.
    scene.stoneMaterial->SetFriction(scene.stoneMaterial->GetGroupID(), 0.8f, 0.8f);
    scene.groundMaterial->SetFriction(scene.stoneMaterial->GetGroupID(), 0.8f, 0.8f);
    for (int i = 0; i < 10; ++i)
        scene.AddStone(Translation(0, 0.25f + 0.5f * i, 0));
    scene.Run(3.0f);
    float fastest = 0;
    // The first three seconds were for settling. In the next three the fastest stone of every
    // single update counts, so a short jolt cannot hide between samples.
    for (int f = 0; f < 3 * 61; ++f) {
        scene.world.Update(1.0f / 61.0f);
        for (const auto& b : scene.bodies) {
            D3DVECTOR v;
            b->GetVelocity(v);
            fastest = std::max(fastest, Length(v));
        }
    }
    EXPECT_LT(fastest, 0.01f);
    // The tenth stone belongs at 0.25 + 9 * 0.5 = 4.75; a lower value would mean that the column
    // had sunk into itself or toppled.
    EXPECT_NEAR(Scene::PositionOf(*scene.bodies.back()).y, 4.75f, 0.01f);
}

// The damping of slow bodies must not hold up a stone whose centre lies beyond its support.
TEST(Stacking, AnOverhangingStoneFallsOff) {
    Scene scene;
    auto block = scene.MakeBox(1, 1, 1, Translation(0, 0.5f, 0), 0.0f, scene.groundMaterial->GetGroupID());
    TZRBody& stone = scene.AddStone(Translation(0.65f, 1.25f, 0));  // its centre 0.15 beyond the edge
    scene.Run(3.0f);
    // On the block the centre would still be at 1.25; below 0.6 it lies under the block's top face
    // at 1.
    EXPECT_LT(Scene::PositionOf(stone).y, 0.6f);
    block.reset();
}

} // namespace
