/*
 * Checks the small math, vertex, material and vertex-buffer helpers against hand-worked points,
 * bit patterns and a fake device. The matrix tests build a matrix, push one point through it with
 * Point and compare within a tolerance, so each expected value can be followed on paper. The
 * material and buffer tests hand a FakeDevice to the helper and then read back what it recorded.
 * The one piece of state shared between tests is the global Engine pointer, which has to be null
 * again when the test that sets it ends.
 */
#include "qd_engine.h"
#include "u_helperfunctions.h"
#include "u_rkHelperFunctions.h"
#include "u_typedefs.h"

#include "FakeDevice.h"
#include "vcl/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

using testing_support::FakeDevice;
using testing_support::FakeVertexBuffer;

namespace {

const float kHalfPi = D3DX_PI / 2;
// The sine and cosine of 45 degrees. A quaternion stores half the turning angle, so a quarter turn
// needs this value in both its axis part and its w part.
const float kS = std::sqrt(0.5f);

// Treats p as the row vector (x, y, z, 1), so translation counts, and a product of matrices acts
// from left to right.
D3DXVECTOR3 Point(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
    D3DXVECTOR3 r;
    D3DXVec3TransformCoord(&r, &p, &m);
    return r;
}

// A tolerance is needed because the cosine of a float half pi is a tiny number and not exactly
// zero.
void ExpectVecNear(const D3DXVECTOR3& expected, const D3DXVECTOR3& actual) {
    EXPECT_NEAR(expected.x, actual.x, 1e-5f);
    EXPECT_NEAR(expected.y, actual.y, 1e-5f);
    EXPECT_NEAR(expected.z, actual.z, 1e-5f);
}

void ExpectMatrixNear(const D3DXMATRIX& expected, const D3DXMATRIX& actual) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(expected.m[r][c], actual.m[r][c], 1e-5f) << r << "," << c;
}

} // namespace

// Three floats take 12 bytes, so the colour of a scene vertex starts at 12 and its texture pair at
// 16. A screen vertex carries rhw as a fourth float, which moves both by 4. The format codes must
// agree: 0x142 is untransformed position (0x002), diffuse (0x040) and one texture pair (0x100),
// while 0x144 has the pre-transformed position (0x004) instead.
TEST(VertexRecords, LayoutMatchesTheirVertexFormats) {
    // Position, then the colour, then the texture pair: the order the device reads.
    EXPECT_EQ(12u, offsetof(TSceneVertex, Color));
    EXPECT_EQ(16u, offsetof(TSceneVertex, tu));
    EXPECT_EQ(16u, offsetof(TScreenVertex, Color));
    EXPECT_EQ(20u, offsetof(TScreenVertex, tu));
    EXPECT_EQ(0x142u, SceneVertexFormat);
    EXPECT_EQ(0x144u, ScreenVertexFormat);

    // The values differ from one another, so two swapped arguments would show up. They pass
    // through unchanged, which is why exact comparison works.
    const TSceneVertex s = MakeSceneVertex(1, 2, 3, 0x80FF0010u, 0.25f, 0.75f);
    EXPECT_EQ(1.0f, s.x);
    EXPECT_EQ(2.0f, s.y);
    EXPECT_EQ(3.0f, s.z);
    EXPECT_EQ(0x80FF0010u, s.Color);
    EXPECT_EQ(0.25f, s.tu);
    EXPECT_EQ(0.75f, s.tv);
    const TScreenVertex v = MakeScreenVertex(640, 480, 0.5f, 2, 0xFF00FF00u, 1, 0);
    EXPECT_EQ(640.0f, v.x);
    EXPECT_EQ(480.0f, v.y);
    EXPECT_EQ(0.5f, v.z);
    EXPECT_EQ(2.0f, v.rhw);
    EXPECT_EQ(0xFF00FF00u, v.Color);
    EXPECT_EQ(1.0f, v.tu);
    EXPECT_EQ(0.0f, v.tv);
}

TEST(HelperFunctions, IdentityAndColourValue) {
    EXPECT_TRUE(D3DXMatrixIsIdentity(&IdentityMatrix));
    const D3DCOLORVALUE c = MakeColorValue(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(0.1f, c.r);
    EXPECT_EQ(0.2f, c.g);
    EXPECT_EQ(0.3f, c.b);
    EXPECT_EQ(0.4f, c.a);
}

TEST(HelperFunctions, MultiplyMatrixMayWriteOverEitherInput) {
    D3DXMATRIX m, n;
    BuildTranslation(m, 1, 0, 0);
    BuildRotationZ(n, kHalfPi);
    // The reference result goes into a third matrix, so no input is overwritten while it is
    // computed.
    D3DXMATRIX fresh;
    D3DXMatrixMultiply(&fresh, &m, &n);

    D3DXMATRIX a = m;
    MultiplyMatrix(a, n, a);
    ExpectMatrixNear(fresh, a);
    D3DXMATRIX b = n;
    MultiplyMatrix(m, b, b);
    ExpectMatrixNear(fresh, b);
    // Moved to (1, 0, 0), then turned about the origin onto +Y.
    ExpectVecNear({0, 1, 0}, Point({0, 0, 0}, a));

    // Here both inputs and the output are one matrix. Two quarter turns make a half turn: (1, 0,
    // 0) goes to (0, 1, 0) and then to (-1, 0, 0). Writing elements before all inputs are read
    // would spoil the product.
    D3DXMATRIX sq = n;
    MultiplyMatrix(sq, sq, sq);
    ExpectVecNear({-1, 0, 0}, Point({1, 0, 0}, sq));
}

TEST(HelperFunctions, ElementaryBuilders) {
    D3DXMATRIX m;
    BuildTranslation(m, 5, -6, 7);
    ExpectVecNear({6, -5, 8}, Point({1, 1, 1}, m));
    BuildScaling(m, 2, 3, 4);
    ExpectVecNear({2, 3, 4}, Point({1, 1, 1}, m));
    // A positive quarter turn about Y takes +X to -Z, and one about Z takes +X to +Y. These two
    // lines fix the sign of the angles.
    BuildRotationY(m, kHalfPi);
    ExpectVecNear({0, 0, -1}, Point({1, 0, 0}, m));
    BuildRotationZ(m, kHalfPi);
    ExpectVecNear({0, 1, 0}, Point({1, 0, 0}, m));
}

TEST(HelperFunctions, BuildWorldMatrixTurnsXThenYThenZThenMoves) {
    struct Case {
        const char* name;
        float x, y, z, ax, ay, az;
        D3DXVECTOR3 in, out;
    };
    // Each row with two angles tells its order from the reverse one. In "Y then Z", +Z goes to +X
    // and on to +Y, while Z first would leave it at +X. In the last row (1, 0, 0) turns to (0, 1,
    // 0) and the move by (1, 2, 3) gives (1, 3, 3).
    const std::vector<Case> cases = {
        {"no angles: a pure move", 1, 2, 3, 0, 0, 0, {1, 1, 1}, {2, 3, 4}},
        // X then Y takes +Y to +Z and on to +X; Y then X would end on +Z.
        {"X then Y", 0, 0, 0, kHalfPi, kHalfPi, 0, {0, 1, 0}, {1, 0, 0}},
        {"Y then Z", 0, 0, 0, 0, kHalfPi, kHalfPi, {0, 0, 1}, {0, 1, 0}},
        {"turned about its own origin, then moved", 1, 2, 3, 0, 0, kHalfPi, {1, 0, 0}, {1, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DXMATRIX w;
        BuildWorldMatrix(w, c.x, c.y, c.z, c.ax, c.ay, c.az);
        ExpectVecNear(c.out, Point(c.in, w));
    }
    D3DXMATRIX w, t;
    BuildWorldMatrix(w, 1, 2, 3, 0, 0, 0);
    BuildTranslation(t, 1, 2, 3);
    // With zero angles the sines are 0 and the cosines 1, so no rounding arises and the matrices
    // can be compared exactly.
    EXPECT_EQ(t, w);
}

TEST(HelperFunctions, BuildPosRotScaleMatrixScalesThenTurnsThenMoves) {
    const D3DXQUATERNION quarterY(0, kS, 0, kS);  // 90° about Y
    D3DXMATRIX m;
    // The point (1, 0, 0) is stretched to (2, 0, 0), turned to (0, 0, -2) and moved to (10, 0,
    // -2). Turning before scaling would give a Z of -1.
    BuildPosRotScaleMatrix({10, 0, 0}, quarterY, {2, 1, 1}, m);
    ExpectVecNear({10, 0, -2}, Point({1, 0, 0}, m));
    // Scaled before the turn: the Z point is not stretched by the X scale.
    ExpectVecNear({11, 0, 0}, Point({0, 0, 1}, m));
}

TEST(HelperFunctions, FloatBits) {
    struct Case {
        float f;
        DWORD bits;
    };
    // The bits are reinterpreted, not converted: 1.0 has the biased exponent 127 and no fraction,
    // giving 0x3F800000, and -2.0 has the sign bit and exponent 128, giving 0xC0000000.
    for (const Case& c : std::vector<Case>{{1.0f, 0x3F800000u}, {0.0f, 0u}, {-2.0f, 0xC0000000u}, {0.5f, 0x3F000000u}})
        EXPECT_EQ(c.bits, FloatBits(c.f)) << c.f;
}

TEST(HelperFunctions, SetMaterialColorSetsDiffuseAndAmbientOnly) {
    D3DMATERIAL8 material{};
    material.Specular = {0.1f, 0.2f, 0.3f, 0.4f};
    material.Emissive = {0.5f, 0.6f, 0.7f, 0.8f};
    material.Power = 12;
    FakeDevice device;
    device.MaterialResult = static_cast<HRESULT>(0x88760868u);  // whatever the device answers
    // The byte channels are divided by 255, and the device's own result is handed back even when
    // it is a failure.
    EXPECT_EQ(device.MaterialResult, SetMaterialColor(material, &device, 255, 128, 0, 255));

    for (const D3DCOLORVALUE& c : {material.Diffuse, material.Ambient}) {
        EXPECT_EQ(1.0f, c.r);
        EXPECT_NEAR(0.50196f, c.g, 1e-5f);
        EXPECT_EQ(128 / 255.0f, c.g);
        EXPECT_EQ(0.0f, c.b);
        EXPECT_EQ(1.0f, c.a);
    }
    EXPECT_EQ(0.3f, material.Specular.b);
    EXPECT_EQ(0.8f, material.Emissive.a);
    EXPECT_EQ(12.0f, material.Power);
    // The device got the whole material as it is now.
    ASSERT_EQ(1u, device.Materials.size());
    EXPECT_EQ(0, std::memcmp(&material, &device.Materials[0], sizeof material));

    // Without a device the call fails, yet the material is still written: its red falls from 1 to
    // 0.
    EXPECT_EQ(E_FAIL, SetMaterialColor(material, nullptr, 0, 0, 0, 0));
    EXPECT_EQ(0.0f, material.Diffuse.r);
}

TEST(HelperFunctions, SetMaterialColorWorksOnTheEnginesMaterial) {
    EXPECT_EQ(E_FAIL, SetMaterialColor(1, 2, 3, 4));  // no engine yet
    FakeDevice device;
    TQDEngine engine;
    Engine = &engine;
    engine.Device = &device;
    engine.Material.Power = 5;
    // 51 / 255 is 0.2. Power was set beforehand to show that the engine's material is edited in
    // place and not rebuilt.
    EXPECT_EQ(S_OK, SetMaterialColor(0, 51, 255, 255));
    EXPECT_EQ(0.2f, engine.Material.Diffuse.g);
    EXPECT_EQ(1.0f, engine.Material.Ambient.b);
    EXPECT_EQ(5.0f, engine.Material.Power);
    ASSERT_EQ(1u, device.Materials.size());
    EXPECT_EQ(0.2f, device.Materials[0].Ambient.g);
    // The fake device is a local object and the engine lets its device go when it ends, so the
    // pointer is cleared first. Engine is reset so that it does not point at a dead local.
    engine.Device = nullptr;
    Engine = nullptr;
}

TEST(VertexBuffers, CreateFillsTheNewBufferAndReleasesTheOldOne) {
    FakeDevice device;
    const TSceneVertex quad[2] = {MakeSceneVertex(1, 2, 3, 0xFF102030u, 0, 1),
                                  MakeSceneVertex(4, 5, 6, 0x80FFFFFFu, 1, 0)};
    // Must start as null, because the helper releases whatever buffer the variable already holds.
    IDirect3DVertexBuffer8* buffer = nullptr;
    CreateVertexBuffer(&device, 8, SceneVertexFormat, buffer, sizeof quad, quad, D3DPOOL_MANAGED);
    ASSERT_NE(nullptr, buffer);
    auto* fake = static_cast<FakeVertexBuffer*>(buffer);
    ASSERT_EQ(sizeof quad, fake->Bytes.size());
    EXPECT_EQ(0, std::memcmp(quad, fake->Bytes.data(), sizeof quad));
    EXPECT_EQ(8u, fake->Usage);
    EXPECT_EQ(0x142u, fake->FVF);
    EXPECT_EQ(D3DPOOL_MANAGED, fake->Pool);
    EXPECT_FALSE(fake->Locked);

    // Again into the same variable: the first buffer is released, no data leaves it zeroed.
    CreateVertexBuffer(&device, 0, SceneVertexFormat, buffer, 48, nullptr, D3DPOOL_DEFAULT);
    // Two buffers were created but one is alive, so the first was released. The caller owns the
    // survivor and has to release it.
    EXPECT_EQ(1, device.LiveBuffers);
    EXPECT_EQ(std::vector<BYTE>(48, 0), static_cast<FakeVertexBuffer*>(buffer)->Bytes);
    buffer->Release();
    EXPECT_EQ(0, device.LiveBuffers);
}

TEST(VertexBuffers, FailuresRaiseTheirMessagesAndLeaveNothingBehind) {
    struct Case {
        bool failCreate, failLock;
        const char* message;
    };
    const std::vector<Case> cases = {
        {true, false, "CreateVertexBuffer: Error create Vertexbuffer"},
        {false, true, "CreateVertexBuffer: Error lock Vertexbuffer"},
    };
    const BYTE data[24] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        FakeDevice device;
        IDirect3DVertexBuffer8* buffer = nullptr;
        // This first call succeeds, because the failure switches are still off. It provides the
        // old buffer whose release is checked after the second call.
        CreateVertexBuffer(&device, 0, SceneVertexFormat, buffer, 24, data, D3DPOOL_MANAGED);
        device.FailCreate = c.failCreate;
        device.FailLock = c.failLock;
        try {
            CreateVertexBuffer(&device, 0, SceneVertexFormat, buffer, 24, data, D3DPOOL_MANAGED);
            ADD_FAILURE() << "no error raised";
        } catch (const vcl::Exception& e) {
            EXPECT_STREQ(c.message, e.what());
        }
        // The variable must be null after a failure, or the next call would release a buffer that
        // is already gone.
        EXPECT_EQ(nullptr, buffer);
        EXPECT_EQ(0, device.LiveBuffers);  // neither the old nor a half-made buffer is kept
    }
    IDirect3DVertexBuffer8* buffer = nullptr;
    EXPECT_THROW(CreateVertexBuffer(nullptr, 0, SceneVertexFormat, buffer, 24, data, D3DPOOL_MANAGED),
                 vcl::Exception);
}
