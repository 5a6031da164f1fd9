// Gravity, the pull to a target, the contact sums and the touch latch.
#include "PhysicsScene.h"

#include <gtest/gtest.h>

using namespace physics_test;

namespace {

// Reads the force that the body's event set during the last update; it can still be read once the
// step is over.
D3DVECTOR ForceOf(const TZRBody& body) {
    float f[3];
    NewtonBodyGetForce(body.GetHandle(), f);
    return {f[0], f[1], f[2]};
}

D3DVECTOR TorqueOf(const TZRBody& body) {
    float t[3];
    NewtonBodyGetTorque(body.GetHandle(), t);
    return {t[0], t[1], t[2]};
}

// The narrow default suits forces that follow directly from a formula. Values that come out of
// contacts need a wider tolerance.
void ExpectVector(const D3DVECTOR& got, const D3DVECTOR& want, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST(Gravity, DefaultEventPullsWithMassTimesStrengthOnEveryUpdate) {
    // Declared before the scene so that it is destroyed after it: the stones call this event on
    // every update.
    THVXBodyEvent gravity;
    Scene scene;
    EXPECT_EQ(gravity.Gravity, 9.81f);
    TZRBody& stone = scene.AddStone(Translation(0, 50, 0), &gravity);
    stone.SetMassMatrix(2, 2, 2, 2);
    for (int i = 0; i < 3; ++i) {
        scene.world.Update(1.0f / 61.0f);
        // 2 x 9.81 on each of the three updates. Were the force added to the last one instead of
        // set afresh, the second pass would read -39.24.
        ExpectVector(ForceOf(stone), {0, -19.62f, 0});
        ExpectVector(TorqueOf(stone), {0, 0, 0});
    }
    gravity.SetGravity(1.5f);
    scene.world.Update(1.0f / 61.0f);
    ExpectVector(ForceOf(stone), {0, -3.0f, 0});
}

TEST(Gravity, DirectionIsKeptOfUnitLength) {
    struct Case {
        D3DVECTOR given, stored;
    };
    // The cases run in order on one event. (3, 0, 4) has length 5 and is stored as (0.6, 0, 0.8),
    // which the zero direction after it must leave in place.
    const Case cases[] = {
        {{0, -5, 0}, {0, -1, 0}},
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
        {{0, 0, 0}, {0.6f, 0, 0.8f}},  // a zero direction keeps the last one
    };
    THVXBodyEvent gravity;
    for (const Case& c : cases) {
        gravity.SetGravityDirection(c.given.x, c.given.y, c.given.z);
        ExpectVector(gravity.GravityDirection, c.stored);
    }
}

TEST(FollowTarget, AtRestOnItsTargetAddsNothingBeyondGravity) {
    THVXFollowTarget follow({0, 0, 0});
    Scene scene;
    EXPECT_FALSE(follow.UseLeverTorque);
    const D3DMATRIX at = RotationZ(0.3f, 1, 8, 2);
    follow.SetTarget(at);
    TZRBody& stone = scene.AddStone(at, &follow);
    stone.SetMassMatrix(2, 2, 2, 2);
    scene.world.Update(1.0f / 61.0f);
    // With the body on its target and not moving, the pull and the damping are both zero, which
    // leaves the weight of 2 x 9.81.
    ExpectVector(ForceOf(stone), {0, -19.62f, 0});
    ExpectVector(TorqueOf(stone), {0, 0, 0});
}

TEST(FollowTarget, MovingBodyIsDampedByTenMassVAndThirtyMassOmega) {
    THVXFollowTarget follow({0, 0, 0});
    Scene scene;
    const D3DMATRIX at = Translation(0, 8, 0);
    follow.SetTarget(at);
    TZRBody& stone = scene.AddStone(at, &follow);
    stone.SetMassMatrix(2, 2, 2, 2);
    stone.SetVelocity({1, 0, -2});
    stone.SetOmega({0.5f, 0, 0});
    // The force callback runs before the step, on the velocities just set.
    scene.world.Update(1.0f / 61.0f);
    // Damping is -10 x mass x velocity: -10 x 2 x 1 = -20 along x and -10 x 2 x -2 = 40 along z.
    // There is no speed along y, so only gravity shows there.
    ExpectVector(ForceOf(stone), {-20.0f, -19.62f, 40.0f});
    // -30 x 2 x 0.5 = -30 about x.
    ExpectVector(TorqueOf(stone), {-30.0f, 0, 0});
}

TEST(FollowTarget, HeldStoneHangsGravityOverStiffnessBelowItsTarget) {
    THVXFollowTarget follow({0, 0, 0});
    Scene scene;
    follow.SetTarget(Translation(2, 6, -1));
    TZRBody& stone = scene.AddStone(Translation(0, 3, 0), &follow);
    scene.Run(4.0f);
    const D3DVECTOR p = Scene::PositionOf(stone);
    EXPECT_NEAR(p.x, 2.0f, 0.005f);
    // The pull is 100 x mass x distance, so it balances the weight 9.81 / 100 = 0.098 below the
    // target, whatever the mass; the stone hangs at about 5.902.
    EXPECT_NEAR(p.y, 6.0f - 9.81f / 100.0f, 0.005f);
    EXPECT_NEAR(p.z, -1.0f, 0.005f);
}

TEST(FollowTarget, TurnsTheBodyOntoTheTargetsAxes) {
    THVXFollowTarget follow({0, 0, 0});
    Scene scene;
    follow.SetTarget(RotationZ(0.6f, 0, 6, 0));
    TZRBody& stone = scene.AddStone(Translation(0, 6, 0), &follow);
    scene.Run(4.0f);
    D3DMATRIX m;
    stone.GetMatrix(m);
    // The first row holds the turned x axis, so its two components give the angle about z.
    EXPECT_NEAR(std::atan2(m._12, m._11), 0.6f, 0.01f);
}

TEST(ContactSums, AveragesThePointsOfThePairAndSetsTheMarkers) {
    Scene scene;
    TSMEvent floor;
    scene.groundMaterial->SetCollisionEvent(scene.stoneMaterial->GetGroupID(), &floor);
    scene.AddStone(Translation(3, 0.25f, -2));
    scene.world.Update(1.0f / 61.0f);
    // One point for each corner of the stone's underside.
    EXPECT_EQ(floor.ContactCount, 4);
    // Despite its name the field holds the average by now: four corners around (3, 0, -2) would
    // add up to (12, 0, -8).
    ExpectVector(floor.PositionSum, {3, 0, -2}, 0.01f);
    EXPECT_LT(Length(floor.VelocitySum), 0.2f);
    EXPECT_EQ(floor.EndMarker, 255);
    EXPECT_EQ(floor.ContactMarker, 255);
}

TEST(ContactSums, VelocitySumIsTheRelativeVelocityAtImpact) {
    Scene scene;
    THVXMaterialEvent floor;
    scene.groundMaterial->SetCollisionEvent(scene.stoneMaterial->GetGroupID(), &floor);
    TZRBody& stone = scene.AddStone(Translation(0, 0.25f, 0));
    stone.SetVelocity({1.0f, -2.0f, 0});
    scene.world.Update(1.0f / 61.0f);
    // Without a contact the velocity below would mean nothing, so the test stops here.
    ASSERT_GT(floor.ContactCount, 0);
    // Body0's velocity relative to Body1's, before this update's gravity and contacts.
    const float sign = floor.Body0 == &stone ? 1.0f : -1.0f;
    // The ground does not move, so the relative velocity is the stone's own, negated when the
    // stone is Body1.
    ExpectVector(floor.VelocitySum, {sign * 1.0f, sign * -2.0f, 0}, 0.02f);
}

TEST(ContactSums, NoContactLeavesTheMarkersAlone) {
    Scene scene;
    TSMEvent floor;
    scene.groundMaterial->SetCollisionEvent(scene.stoneMaterial->GetGroupID(), &floor);
    scene.AddStone(Translation(0, 5, 0));
    scene.world.Update(1.0f / 61.0f);
    EXPECT_EQ(floor.ContactMarker, 0);
    EXPECT_EQ(floor.EndMarker, 0);
    EXPECT_EQ(floor.ContactCount, 0);
}

TEST(TouchLatch, OnlyTheWatchedBodyLatchesAndItStaysUntilTheNextWatch) {
    Scene scene;
    TSMEvent stones;
    scene.groundMaterial->SetCollisionEvent(scene.stoneMaterial->GetGroupID(), &stones);
    // The same event serves both pairs, so it also hears of contacts in which the watched stone
    // has no part.
    scene.stoneMaterial->SetCollisionEvent(scene.stoneMaterial->GetGroupID(), &stones);
    TZRBody& resting = scene.AddStone(Translation(-3, 0.25f, 0));
    TZRBody& held = scene.AddStone(Translation(3, 4, 0));
    stones.Watch(held);
    // The held stone has 3.75 to fall, which takes about 0.87 s. After 0.3 s it is still in the
    // air, and 1.5 s later it has landed.
    scene.Run(0.3f);
    EXPECT_GT(stones.ContactMarker, 0);  // the resting stone touches the ground
    EXPECT_FALSE(stones.IsTouched());
    scene.Run(1.5f);
    EXPECT_TRUE(stones.IsTouched());
    // Lifted to 30 it falls only about 1.2 in the next half second, so what IsTouched reports
    // there is the earlier contact.
    held.SetMatrix(Translation(3, 30, 0));
    scene.Run(0.5f);
    EXPECT_TRUE(stones.IsTouched());
    // Watching clears the latch, even when the body is the one already watched.
    stones.Watch(held);
    EXPECT_FALSE(stones.IsTouched());
    (void)resting;
}

TEST(TouchLatch, NothingWatchedNeverLatches) {
    Scene scene;
    THVXMaterialEvent stones;
    scene.groundMaterial->SetCollisionEvent(scene.stoneMaterial->GetGroupID(), &stones);
    scene.AddStone(Translation(0, 0.25f, 0));
    scene.Run(0.5f);
    // Shows that contacts did reach the event, so the latch stays open only because no body is
    // watched.
    EXPECT_GT(stones.EndMarker, 0);
    EXPECT_FALSE(stones.IsTouched());
}

TEST(TouchLatch, AStoneHoveringCloseAboveDoesNotTouch) {
    THVXFollowTarget follow({0, 0, 0});
    Scene scene;
    TSMEvent stones;
    scene.stoneMaterial->SetCollisionEvent(scene.stoneMaterial->GetGroupID(), &stones);
    TZRBody& below = scene.AddStone(Translation(0, 0.25f, 0));
    // Held so that its bottom hangs 0.05 above the lower stone's top.
    follow.SetTarget(Translation(0, 0.5f + 0.25f + 0.05f + 9.81f / 100.0f, 0));
    // Starts at the height where pull and weight balance, y = 0.8, so it does not swing down into
    // the lower stone.
    TZRBody& held = scene.AddStone(Translation(0, 0.5f + 0.25f + 0.05f, 0), &follow);
    stones.Watch(held);
    scene.Run(2.0f);
    EXPECT_FALSE(stones.IsTouched());
    // The event is set for stone against stone only, so the lower stone's contact with the ground
    // does not count here.
    EXPECT_EQ(stones.ContactMarker, 0);
    (void)below;
}

} // namespace
