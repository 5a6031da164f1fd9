// The sky box on the recording device: which pictures the faces load, the box it builds, the
// draws and states of a frame, and the spin from frame to frame.
#include "u_SkyBox.h"
#include "u_helperfunctions.h"
#include "u_rkHelperFunctions.h"

#include "SkyTestSupport.h"

#include "vcl/Exceptions.h"

#include <cmath>
#include <cstring>

namespace {

using skytest::RecordingEngine;
using skytest::WritePicture;

class SkyBoxTest : public ::testing::Test {
protected:
    void SetUp() override { box_.Destroy(); }
    void TearDown() override { box_.Destroy(); }

    // Face f of a set written with width 2 * (f + 1), so each face tells which file it holds.
    void WriteSet(const std::string& base, const std::string& ext, const std::string& skip = "") {
        for (int f = 0; f < kSkyBoxFaceCount; ++f) {
            const char letter = kSkyBoxFaceLetters[f];
            if (skip.find(letter) == std::string::npos)
                WritePicture(dir_, base + letter + ext, 2 * (f + 1), 2);
        }
    }

    D3DMATRIX World() {
        D3DMATRIX m{};
        rec_.device()->GetTransform(D3DTS_WORLD, &m);
        return m;
    }

    testing_support::TempDir dir_;
    RecordingEngine rec_;
    TSkyBox box_;
};

void ExpectMatrixNear(const D3DMATRIX& a, const D3DMATRIX& b, const char* what) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5f) << what << " [" << r << "][" << c << "]";
}

TEST_F(SkyBoxTest, EachFaceLoadsItsOwnLetterInBoxOrder) {
    WriteSet("TEXTURES\\SKYBOX\\HILLS", ".K7G");
    box_.Load("TEXTURES\\SKYBOX\\HILLS", ".K7G", 30.0f, FileCipherKey, false);
    for (int f = 0; f < kSkyBoxFaceCount; ++f) {
        EXPECT_NE(SkyBoxFaces[f].Texture, nullptr) << kSkyBoxFaceLetters[f];
        EXPECT_EQ(SkyBoxFaces[f].Width, 2 * (f + 1)) << "face " << kSkyBoxFaceLetters[f];
    }
    EXPECT_STREQ(kSkyBoxFaceLetters, "NESWUD");
}

TEST_F(SkyBoxTest, OneForAllPutsTheSamePictureOnEveryFace) {
    WriteSet("TEXTURES\\SKYBOX\\HILLS", ".K7G");
    WritePicture(dir_, "TEXTURES\\SKYBOX\\HILLS.K7G", 14, 4);
    box_.Load("TEXTURES\\SKYBOX\\HILLS", ".K7G", 30.0f, FileCipherKey, true);
    for (int f = 0; f < kSkyBoxFaceCount; ++f) {
        EXPECT_EQ(SkyBoxFaces[f].Width, 14) << kSkyBoxFaceLetters[f];
        EXPECT_NE(SkyBoxFaces[f].Texture, nullptr);
    }
}

TEST_F(SkyBoxTest, AMissingFaceTakesTheDefaultSetsFace) {
    WriteSet("TEXTURES\\SKYBOX\\DEFAULT", ".K7G");
    // "PART" lacks its east and up faces; the default set's are 4 and 10 pixels wide.
    for (int f = 0; f < kSkyBoxFaceCount; ++f)
        if (kSkyBoxFaceLetters[f] != 'E' && kSkyBoxFaceLetters[f] != 'U')
            WritePicture(dir_, std::string("TEXTURES\\SKYBOX\\PART") + kSkyBoxFaceLetters[f] + ".K7P", 40 + f, 2,
                         0x80FFFFFF, true);
    ASSERT_NO_THROW(box_.Load("TEXTURES\\SKYBOX\\PART", ".K7P", 30.0f, FileCipherKey, false));
    const int expected[kSkyBoxFaceCount] = {40, 4, 42, 43, 10, 45};
    for (int f = 0; f < kSkyBoxFaceCount; ++f)
        EXPECT_EQ(SkyBoxFaces[f].Width, expected[f]) << kSkyBoxFaceLetters[f];
}

TEST_F(SkyBoxTest, AFaceMissingFromBothSetsStaysBlankAndTheRestLoads) {
    WriteSet("TEXTURES\\SKYBOX\\HILLS", ".K7G");
    box_.Load("TEXTURES\\SKYBOX\\HILLS", ".K7G", 30.0f, FileCipherKey, false);
    ASSERT_NE(SkyBoxFaces[2].Texture, nullptr);
    WriteSet("TEXTURES\\SKYBOX\\GAP", ".K7G", "S");  // no south face, and no default set at all
    ASSERT_NO_THROW(box_.Load("TEXTURES\\SKYBOX\\GAP", ".K7G", 30.0f, FileCipherKey, false));
    EXPECT_EQ(SkyBoxFaces[2].Texture, nullptr) << "the old level's south face is not kept";
    EXPECT_NE(SkyBoxFaces[0].Texture, nullptr);
    EXPECT_NE(SkyBoxFaces[5].Texture, nullptr);
    EXPECT_NE(SkyBoxBuffer, nullptr);
}

TEST_F(SkyBoxTest, APictureUnderAnotherSpellingDoesNotDecode) {
    // The key comes from each face's own name: the north picture's bytes under the east name
    // decipher into noise and leave the east face without a picture.
    WriteSet("TEXTURES\\SKYBOX\\HILLS", ".K7G");
    dir_.Write(mkdata::DiskPathFor("TEXTURES\\SKYBOX\\HILLSE.K7G"),
               dir_.Read(mkdata::DiskPathFor("TEXTURES\\SKYBOX\\HILLSN.K7G")));
    box_.Load("TEXTURES\\SKYBOX\\HILLS", ".K7G", 30.0f, FileCipherKey, false);
    EXPECT_NE(SkyBoxFaces[0].Texture, nullptr);
    EXPECT_EQ(SkyBoxFaces[1].Texture, nullptr);
}

TEST_F(SkyBoxTest, TheBufferHoldsSixInwardFacingQuadsOfTheGivenSize) {
    WriteSet("TEXTURES\\SKYBOX\\HILLS", ".K7G");
    box_.Load("TEXTURES\\SKYBOX\\HILLS", ".K7G", 30.0f, FileCipherKey, false);
    ASSERT_NE(SkyBoxBuffer, nullptr);
    D3DVERTEXBUFFER_DESC desc{};
    ASSERT_EQ(SkyBoxBuffer->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Size, 576u);
    EXPECT_EQ(desc.FVF, 0x142u);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(desc.Usage, D3DUSAGE_WRITEONLY);

    // Each face lies on its side of the cube (N +Z, E +X, S -Z, W -X, U +Y, D -Y); its strip's
    // first triangle turns clockwise seen from the centre, and its picture's top edge (tv 0)
    // is the upper edge (for the side faces) with u growing to the viewer's right.
    const int axis[kSkyBoxFaceCount] = {2, 0, 2, 0, 1, 1};
    const float sign[kSkyBoxFaceCount] = {+1, +1, -1, -1, +1, -1};
    for (int f = 0; f < kSkyBoxFaceCount; ++f) {
        const TSceneVertex* v = &SkyBoxVertices[4 * f];
        for (int i = 0; i < 4; ++i) {
            const float p[3] = {v[i].x, v[i].y, v[i].z};
            EXPECT_FLOAT_EQ(p[axis[f]], 30.0f * sign[f]) << "face " << f << " vertex " << i;
            EXPECT_EQ(v[i].Color, 0xFFFFFFFFu);
        }
        const D3DXVECTOR3 a(v[0].x, v[0].y, v[0].z), b(v[1].x, v[1].y, v[1].z), c(v[2].x, v[2].y, v[2].z);
        D3DXVECTOR3 ab = b - a, ac = c - a, n;
        // In left-handed space a triangle that turns clockwise seen from the centre has
        // (b - a) x (c - a) pointing back at the centre: kept by the default culling.
        D3DXVec3Cross(&n, &ab, &ac);
        D3DXVECTOR3 out(0, 0, 0);
        (&out.x)[axis[f]] = sign[f];
        EXPECT_LT(D3DXVec3Dot(&n, &out), 0.0f) << "face " << f;
        if (f < 4) {
            EXPECT_GT(v[1].y, v[0].y);
            EXPECT_FLOAT_EQ(v[1].tv, 0.0f);
            EXPECT_FLOAT_EQ(v[0].tv, 1.0f);
        }
        EXPECT_FLOAT_EQ(v[2].tu - v[0].tu, 1.0f);
    }
    // The buffer holds exactly those vertices.
    BYTE* bits = nullptr;
    ASSERT_EQ(SkyBoxBuffer->Lock(0, 0, &bits, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(std::memcmp(bits, SkyBoxVertices, 576), 0);
    SkyBoxBuffer->Unlock();
}

TEST_F(SkyBoxTest, RenderDrawsTheSixFacesWithTheirPicturesAndRestoresTheStates) {
    WriteSet("TEXTURES\\SKYBOX\\HILLS", ".K7G");
    box_.Load("TEXTURES\\SKYBOX\\HILLS", ".K7G", 30.0f, FileCipherKey, false);
    IDirect3DDevice8* d = rec_.device();
    for (DWORD lighting : {DWORD(TRUE), DWORD(FALSE)}) {
        // Whatever was set before: depth off, addressing mirrored.
        d->SetRenderState(D3DRS_LIGHTING, lighting);
        d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_MIRROR);
        d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_BORDER);
        rec_.draws().clear();
        rec_.calls().clear();
        box_.Render(D3DVECTOR{1, 2, 3}, 0, 0, 0, 0, 0, 0);

        ASSERT_EQ(rec_.draws().size(), 6u);
        for (int f = 0; f < kSkyBoxFaceCount; ++f) {
            const D3D8RecordedDraw& draw = rec_.draws()[f];
            EXPECT_EQ(draw.Type, D3DPT_TRIANGLESTRIP);
            EXPECT_EQ(draw.PrimitiveCount, 2u);
            EXPECT_EQ(draw.FVF, 0x142u);
            EXPECT_EQ(draw.Stride, 24u);
            EXPECT_EQ(draw.Textures[0], SkyBoxFaces[f].Texture) << "face " << f;
            ASSERT_GE(draw.Vertices.size(), 96u);
            EXPECT_EQ(std::memcmp(draw.Vertices.data(), &SkyBoxVertices[4 * f], 96), 0) << "face " << f;
        }
        // Drawn clamped, unlit, without depth.
        const std::vector<std::string>& calls = rec_.calls();
        auto before = [&](const std::string& call) {
            for (const std::string& c : calls) {
                if (c == call)
                    return true;
                if (c.rfind("DrawPrimitive ", 0) == 0)
                    return false;
            }
            return false;
        };
        EXPECT_TRUE(before("SetTextureStageState 0 13 3"));
        EXPECT_TRUE(before("SetTextureStageState 0 14 3"));
        EXPECT_TRUE(before("SetRenderState 137 0"));
        EXPECT_TRUE(before("SetRenderState 7 0"));
        EXPECT_TRUE(before("SetRenderState 14 0"));

        DWORD v = 0;
        d->GetRenderState(D3DRS_LIGHTING, &v);
        EXPECT_EQ(v, lighting);
        d->GetRenderState(D3DRS_ZENABLE, &v);
        EXPECT_EQ(v, DWORD(D3DZB_TRUE));
        d->GetRenderState(D3DRS_ZWRITEENABLE, &v);
        EXPECT_EQ(v, DWORD(TRUE));
        d->GetTextureStageState(0, D3DTSS_ADDRESSU, &v);
        EXPECT_EQ(v, DWORD(D3DTADDRESS_WRAP));
        d->GetTextureStageState(0, D3DTSS_ADDRESSV, &v);
        EXPECT_EQ(v, DWORD(D3DTADDRESS_WRAP));
    }
}

TEST_F(SkyBoxTest, TheSpinTurnsByTheAngleBeforeEachFramesStepAndWrapsOnce) {
    WriteSet("TEXTURES\\SKYBOX\\HILLS", ".K7G");
    box_.Load("TEXTURES\\SKYBOX\\HILLS", ".K7G", 30.0f, FileCipherKey, false);
    rec_.engine().ElapsedTime = 0.5f;
    const D3DVECTOR eye{4, 5, 6};
    D3DXMATRIX w;
    BuildWorldMatrix(w, eye.x, eye.y, eye.z, 0.1f, 0.2f, 0.3f);
    float angle = 0.0f;
    for (int frame = 0; frame < 16; ++frame) {
        box_.Render(eye, 0, 1.0f, 0, 0.1f, 0.2f, 0.3f);
        D3DXMATRIX r, expected;
        D3DXMatrixRotationY(&r, angle);
        D3DXMatrixMultiply(&expected, &r, &w);
        ExpectMatrixNear(World(), expected, ("frame " + std::to_string(frame)).c_str());
        angle += 0.5f;
        if (angle > 6.2831853f)
            angle -= 6.2831853f;
        EXPECT_NEAR(SkyBoxSpin[1], angle, 1e-5f) << "frame " << frame;
    }
    // 13 steps of 0.5 went past 2 pi once: 6.5 - 2 pi, then on by 0.5 per frame.
    EXPECT_NEAR(SkyBoxSpin[1], 8.0f - 6.2831853f, 1e-4f);
    EXPECT_EQ(SkyBoxSpin[0], 0.0f);
    EXPECT_EQ(SkyBoxSpin[2], 0.0f);
}

TEST_F(SkyBoxTest, WithoutSpinTheBoxOnlyFollowsTheEyeAndTheFixedAngles) {
    WriteSet("TEXTURES\\SKYBOX\\HILLS", ".K7G");
    box_.Load("TEXTURES\\SKYBOX\\HILLS", ".K7G", 30.0f, FileCipherKey, false);
    SkyBoxSpin[0] = 0.7f;  // left over from a level that spun
    rec_.engine().ElapsedTime = 0.25f;
    box_.Render(D3DVECTOR{1, 2, 3}, 0, 0, 0, 0, 0.5f, 0);
    D3DXMATRIX w;
    BuildWorldMatrix(w, 1, 2, 3, 0, 0.5f, 0);
    ExpectMatrixNear(World(), w, "world");
    EXPECT_EQ(SkyBoxSpin[0], 0.7f);
    box_.ResetRotation();
    EXPECT_EQ(SkyBoxSpin[0], 0.0f);
}

TEST_F(SkyBoxTest, SeveralSpinningAxesCombineXThenYThenZ) {
    WriteSet("TEXTURES\\SKYBOX\\HILLS", ".K7G");
    box_.Load("TEXTURES\\SKYBOX\\HILLS", ".K7G", 30.0f, FileCipherKey, false);
    rec_.engine().ElapsedTime = 1.0f;
    box_.Render(D3DVECTOR{0, 0, 0}, 0.3f, 0, 0.2f, 0, 0, 0);  // advances X to 0.3 and Z to 0.2
    box_.Render(D3DVECTOR{0, 0, 0}, 0.3f, 0, 0.2f, 0, 0, 0);
    D3DXMATRIX rx, rz, expected;
    D3DXMatrixRotationX(&rx, 0.3f);
    D3DXMatrixRotationZ(&rz, 0.2f);
    D3DXMatrixMultiply(&expected, &rx, &rz);
    ExpectMatrixNear(World(), expected, "Rx * Rz");
    EXPECT_NEAR(SkyBoxSpin[0], 0.6f, 1e-6f);
    EXPECT_NEAR(SkyBoxSpin[2], 0.4f, 1e-6f);
}

TEST_F(SkyBoxTest, ASecondDrawInTheSameFrameDoesNotTurnTheSkyFurther) {
    WriteSet("TEXTURES\\SKYBOX\\HILLS", ".K7G");
    box_.Load("TEXTURES\\SKYBOX\\HILLS", ".K7G", 30.0f, FileCipherKey, false);
    rec_.engine().ElapsedTime = 0.5f;
    // A frame with the sky in the reflection: the reflection pass, then the scene.
    box_.Render(D3DVECTOR{0, 0, 0}, 0, 1.0f, 0, 0, 0, 0, false);
    const D3DMATRIX reflected = World();
    box_.Render(D3DVECTOR{0, 0, 0}, 0, 1.0f, 0, 0, 0, 0, true);
    ExpectMatrixNear(World(), reflected, "both passes show the same sky");
    EXPECT_NEAR(SkyBoxSpin[1], 0.5f, 1e-6f);
}

TEST_F(SkyBoxTest, DestroyLetsThePicturesAndTheBufferGo) {
    WriteSet("TEXTURES\\SKYBOX\\HILLS", ".K7G");
    box_.Load("TEXTURES\\SKYBOX\\HILLS", ".K7G", 30.0f, FileCipherKey, false);
    box_.Destroy();
    for (const TQDTexture& face : SkyBoxFaces)
        EXPECT_EQ(face.Texture, nullptr);
    EXPECT_EQ(SkyBoxBuffer, nullptr);
    // Nothing to draw now, and no draw is made.
    rec_.draws().clear();
    box_.Render(D3DVECTOR{0, 0, 0}, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(rec_.draws().empty());
}

TEST_F(SkyBoxTest, ARefusedBufferRaisesAndKeepsThePreviousOne) {
    WriteSet("TEXTURES\\SKYBOX\\HILLS", ".K7G");
    box_.Load("TEXTURES\\SKYBOX\\HILLS", ".K7G", 30.0f, FileCipherKey, false);
    IDirect3DVertexBuffer8* before = SkyBoxBuffer;
    ASSERT_NE(before, nullptr);
    IDirect3DDevice8* device = rec_.engine().Device;
    rec_.engine().Device = nullptr;  // no device to make the buffer on
    try {
        box_.Load("TEXTURES\\SKYBOX\\HILLS", ".K7G", 30.0f, FileCipherKey, false);
        ADD_FAILURE() << "no error raised";
    } catch (const vcl::Exception& e) {
        EXPECT_STREQ(e.what(), "CreateVertexBuffer: Error create Vertexbuffer");
    }
    rec_.engine().Device = device;
    EXPECT_EQ(SkyBoxBuffer, before);
}

} // namespace
