#include "u_camera.h"

#include "FakeDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr float kTol = 1e-5f;

struct Plane {
    float a, b, c, d;
};

void ExpectPlaneNear(const Plane& e, const TFrustumPlane& p, float tol = kTol) {
    EXPECT_NEAR(e.a, p.A, tol);
    EXPECT_NEAR(e.b, p.B, tol);
    EXPECT_NEAR(e.c, p.C, tol);
    EXPECT_NEAR(e.d, p.D, tol * std::fmax(1.0f, std::fabs(e.d)));
}

float Side(const TFrustumPlane& p, const D3DXVECTOR3& v) { return p.A * v.x + p.B * v.y + p.C * v.z + p.D; }

bool Inside(const TCamera& cam, const D3DXVECTOR3& v) {
    for (const auto& p : cam.Planes)
        if (Side(*p, v) > 0) return false;
    return true;
}

// Depth z/w of a world point after view and projection.
float ClipDepth(const TCamera& cam, const D3DXVECTOR3& v) {
    D3DXMATRIX vp;
    D3DXMatrixMultiply(&vp, &cam.View, &cam.Projection);
    D3DXVECTOR3 r;
    D3DXVec3TransformCoord(&r, &v, &vp);
    return r.z;
}

} // namespace

TEST(Camera, DefaultsAndTheirFrustum) {
    TCamera cam(nullptr);
    EXPECT_EQ(D3DXVECTOR3(0, 0, 0), cam.Eye);
    EXPECT_EQ(D3DXVECTOR3(0, 0, 1), cam.LookAt);
    EXPECT_EQ(D3DXVECTOR3(0, 1, 0), cam.Up);
    EXPECT_FLOAT_EQ(0.7853982f, cam.Fov);
    EXPECT_FLOAT_EQ(1.2566371f, cam.Aspect);
    EXPECT_EQ(1.0f, cam.Near);
    EXPECT_EQ(1000.0f, cam.Far);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&cam.View));
    EXPECT_EQ(cam.View, cam.LastView);
    EXPECT_EQ(cam.Projection, cam.LastProjection);

    // cot(fov/2) for y, divided by the aspect for x; the depth column (0, 0, q, -q) with
    // q = 1000/999.
    const float ys = 1.0f / std::tan(D3DX_PI / 8), xs = ys / 1.2566371f;
    const float nx = std::sqrt(xs * xs + 1), ny = std::sqrt(ys * ys + 1);
    const std::vector<Plane> expected = {
        {-xs / nx, 0, -1 / nx, 0},   // left
        {xs / nx, 0, -1 / nx, 0},    // right
        {0, ys / ny, -1 / ny, 0},    // top
        {0, -ys / ny, -1 / ny, 0},   // bottom
        {0, 0, -1, 1000.0f / 1999},  // z_clip = -w, half the near distance
        {0, 0, 1, -1000},            // far
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ExpectPlaneNear(expected[i], *cam.Planes[i]);
    }

    EXPECT_TRUE(Inside(cam, {0, 0, 500}));
    EXPECT_TRUE(Inside(cam, {0, 0, 999}));
    EXPECT_FALSE(Inside(cam, {0, 0, 1001}));
    EXPECT_FALSE(Inside(cam, {0, 0, -10}));
    EXPECT_FALSE(Inside(cam, {-500, 0, 100}));  // far off to the left
    EXPECT_FALSE(Inside(cam, {0, 100, 100}));   // above the 22.5° half angle
    EXPECT_TRUE(Inside(cam, {0, 40, 100}));     // below it
}

TEST(Camera, DirectXDepthRunsFromNearToFar) {
    struct Case {
        float fov, aspect, zn, zf;
    };
    for (const Case& c : std::vector<Case>{{D3DX_PI / 4, 1.2566371f, 1, 1000}, {D3DX_PI / 3, 4.0f / 3, 2, 50}}) {
        SCOPED_TRACE(c.zn);
        TCamera cam(nullptr);
        cam.SetProjection(c.fov, c.aspect, c.zn, c.zf);
        cam.Eye = {0, 0, -10};
        cam.LookAt = {0, 0, 0};
        cam.ApplyView();
        EXPECT_NEAR(0.0f, ClipDepth(cam, {0, 0, -10 + c.zn}), kTol);
        EXPECT_NEAR(1.0f, ClipDepth(cam, {0, 0, -10 + c.zf}), kTol);
        // Halfway in view space is not halfway in depth: z/w = q (1 - zn/z).
        const float z = (c.zn + c.zf) / 2, q = c.zf / (c.zf - c.zn);
        EXPECT_NEAR(q * (1 - c.zn / z), ClipDepth(cam, {0, 0, -10 + z}), kTol);
        // The far plane follows the eye.
        ExpectPlaneNear({0, 0, 1, -(c.zf - 10)}, *cam.Planes[5], 1e-4f);
    }
}

TEST(Camera, FrustumIsRebuiltOnlyWhenViewOrProjectionChanged) {
    TCamera cam(nullptr);
    const float rightA = cam.Planes[1]->A;
    const auto tamper = [&cam] { cam.Planes[1]->A = 42; };

    tamper();
    cam.ApplyView();  // nothing changed since construction
    EXPECT_EQ(42.0f, cam.Planes[1]->A);

    cam.SetProjection(D3DX_PI / 3, 4.0f / 3, 1, 100);  // rebuilt at once
    EXPECT_NE(42.0f, cam.Planes[1]->A);
    EXPECT_NE(rightA, cam.Planes[1]->A);
    tamper();
    cam.ApplyView();  // the projection differs from the last copy
    EXPECT_NE(42.0f, cam.Planes[1]->A);
    EXPECT_EQ(cam.Projection, cam.LastProjection);
    tamper();
    cam.ApplyView();
    EXPECT_EQ(42.0f, cam.Planes[1]->A);

    cam.Eye = {0, 0, -5};  // a new view
    cam.ApplyView();
    EXPECT_NE(42.0f, cam.Planes[1]->A);
    EXPECT_EQ(cam.View, cam.LastView);
}

TEST(Camera, PlaneNormalize) {
    TFrustumPlane p;
    p.A = 0;
    p.B = 3;
    p.C = -4;
    p.D = 10;
    p.Normalize();
    ExpectPlaneNear({0, 0.6f, -0.8f, 2}, p);
    TFrustumPlane flat;
    flat.D = 7;
    flat.Normalize();  // no normal to scale by
    EXPECT_EQ(7.0f, flat.D);
    EXPECT_EQ(0.0f, flat.A);
}

TEST(Camera, EveryApplyGoesToTheDevice) {
    testing_support::FakeDevice device;
    TCamera cam(&device);
    // Construction applies the projection only.
    ASSERT_EQ(1u, device.Transforms.size());
    EXPECT_EQ(D3DTS_PROJECTION, device.Transforms[0].State);
    EXPECT_EQ(cam.Projection, D3DXMATRIX(device.Transforms[0].Matrix));

    cam.Eye = {1, 2, -3};
    cam.ApplyView();
    cam.ApplyView();  // handed over again even though nothing changed
    cam.SetProjection(1.0f, 1.5f, 0.5f, 200);
    ASSERT_EQ(4u, device.Transforms.size());
    EXPECT_EQ(D3DTS_VIEW, device.Transforms[1].State);
    EXPECT_EQ(D3DTS_VIEW, device.Transforms[2].State);
    EXPECT_EQ(cam.View, D3DXMATRIX(device.Transforms[2].Matrix));
    EXPECT_EQ(D3DTS_PROJECTION, device.Transforms[3].State);
    D3DXMATRIX p;
    D3DXMatrixPerspectiveFovLH(&p, 1.0f, 1.5f, 0.5f, 200);
    EXPECT_EQ(p, D3DXMATRIX(device.Transforms[3].Matrix));
    EXPECT_EQ(1.0f, cam.Fov);
    EXPECT_EQ(1.5f, cam.Aspect);
    EXPECT_EQ(0.5f, cam.Near);
    EXPECT_EQ(200.0f, cam.Far);
}
