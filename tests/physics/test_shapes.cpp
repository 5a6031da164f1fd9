// The collision primitives of the rigid-body layer at poses other than their own axes.
#include "PhysicsScene.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace physics_test;

namespace {

// A rotation by `angle` about the X axis, then by `turn` about the Z axis (Direct3D rows).
D3DMATRIX Turned(float aboutX, float aboutZ) {
    D3DMATRIX x = Identity();
    x._22 = std::cos(aboutX);
    x._23 = std::sin(aboutX);
    x._32 = -std::sin(aboutX);
    x._33 = std::cos(aboutX);
    const D3DMATRIX z = RotationZ(aboutZ, 0, 0, 0);
    D3DMATRIX m = Identity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            float sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += x.m[r][k] * z.m[k][c];
            m.m[r][c] = sum;
        }
    return m;
}

struct EllipsoidCase {
    float rx, ry, rz;
    float aboutX, aboutZ;  // radians
};

class Ellipsoid : public testing::TestWithParam<EllipsoidCase> {};

// An ellipsoid whose local axes are the rows of M reaches sqrt(sum over j of (M[j][i] r[j])^2)
// along world axis i; the shape keeps to that within its convex margin (0.005), which rounds it
// off a little between the axes of a long thin one.
TEST_P(Ellipsoid, ReachesAsFarAsTheEllipsoidAtAnyTurn) {
    const EllipsoidCase c = GetParam();
    TZRWorld world;
    const D3DMATRIX m = Turned(c.aboutX, c.aboutZ);
    NewtonCollision* shape = NewtonCreateSphere(world.GetHandle(), c.rx, c.ry, c.rz, &m.m[0][0]);
    ASSERT_NE(shape, nullptr);
    float lo[3], hi[3];
    NewtonCollisionCalculateAABB(shape, lo, hi);
    const float r[3] = {c.rx, c.ry, c.rz};
    for (int i = 0; i < 3; ++i) {
        float sum = 0;
        for (int j = 0; j < 3; ++j)
            sum += (m.m[j][i] * r[j]) * (m.m[j][i] * r[j]);
        SCOPED_TRACE(i);
        EXPECT_NEAR(hi[i], std::sqrt(sum), 0.004f);
        EXPECT_NEAR(lo[i], -std::sqrt(sum), 0.004f);
    }
    NewtonReleaseCollision(world.GetHandle(), shape);
}

INSTANTIATE_TEST_SUITE_P(Table, Ellipsoid,
                         testing::Values(EllipsoidCase{2.0f, 0.5f, 0.5f, 0.0f, 0.0f},
                                         EllipsoidCase{2.0f, 0.5f, 0.5f, 0.0f, 0.7853982f},  // 1.458 high
                                         EllipsoidCase{2.0f, 0.5f, 0.5f, 0.0f, 0.3f},
                                         EllipsoidCase{1.0f, 2.0f, 3.0f, 0.5235988f, 1.0471976f},
                                         EllipsoidCase{0.2f, 0.05f, 1.5f, 1.2f, -0.4f}));

struct TouchCase {
    float bottom;  // height of a flat box's underside above the ellipsoid's centre
    bool touches;
};

class EllipsoidTop : public testing::TestWithParam<TouchCase> {};

// Radii (2, 0.5, 0.5) turned 45 degrees: the top of the surface lies 1.458 above the centre, and
// contacts are reported within 0.01 of it.
TEST_P(EllipsoidTop, ContactsComeFromItsOwnSurface) {
    const TouchCase c = GetParam();
    Scene scene;
    THVXMaterialEvent contacts;
    scene.groundMaterial->SetCollisionEvent(scene.stoneMaterial->GetGroupID(), &contacts);
    const D3DMATRIX turned = RotationZ(0.7853982f, 0, 0, 0);
    NewtonCollision* shape = NewtonCreateSphere(scene.world.GetHandle(), 2.0f, 0.5f, 0.5f, &turned.m[0][0]);
    auto ellipsoid = scene.MakeBody(shape, Translation(0, 3, 0), 0.0f, scene.groundMaterial->GetGroupID());
    NewtonReleaseCollision(scene.world.GetHandle(), shape);
    CountingEvent still;  // no gravity: the box stays where it is put
    still.SetGravity(0.0f);
    scene.bodies.push_back(
        scene.MakeBox(4, 0.2f, 4, Translation(0, 3 + c.bottom + 0.1f, 0), 1.0f, scene.stoneMaterial->GetGroupID(), &still));
    scene.world.Update(1.0f / 61.0f);
    EXPECT_EQ(contacts.ContactCount > 0, c.touches);
    EXPECT_EQ(contacts.EndMarker == 255, c.touches);
    scene.bodies.clear();
    ellipsoid.reset();
}

INSTANTIATE_TEST_SUITE_P(Table, EllipsoidTop,
                         testing::Values(TouchCase{1.30f, true}, TouchCase{1.44f, true}, TouchCase{1.462f, true},
                                         TouchCase{1.475f, false}, TouchCase{1.60f, false}));

} // namespace
