/*
 * Keeps one textured cube in global arrays and draws it around a given position. Load fills the
 * face pictures, computes the corners and copies them into a vertex buffer; Render draws from that
 * buffer and advances the shared spin angles. Face index f means the same side in the letters,
 * corner table, pictures and buffer, so these orders must change together. Load must come before
 * Render for anything to appear, and Destroy gives the resources up.
 */
#include "u_SkyBox.h"

#include "qd_engine.h"
#include "u_Encrypt.h"
#include "u_helperfunctions.h"
#include "u_rkHelperFunctions.h"

#include "vcl/Paths.h"

#include <cmath>
#include <cstring>

const char kSkyBoxFaceLetters[kSkyBoxFaceCount + 1] = "NESWUD";
const char* const kSkyBoxDefaultBase = "TEXTURES\\SKYBOX\\DEFAULT";

TQDTexture SkyBoxFaces[kSkyBoxFaceCount];
TSceneVertex SkyBoxVertices[4 * kSkyBoxFaceCount];
IDirect3DVertexBuffer8* SkyBoxBuffer = nullptr;
float SkyBoxSpin[3] = {0.0f, 0.0f, 0.0f};

TSkyBox* SkyBox = nullptr;

namespace {

constexpr float kTwoPi = 6.2831853f;

// s is half the edge length: with s = 10 the first N corner is (-10, -10, 10) with texture
// coordinates (0, 1), as v grows downwards. The corner order also forms a two-triangle strip.
void BuildVertices(float s) {
    // Per face: bottom-left, top-left, bottom-right, top-right as seen from inside the box, so
    // every picture stands upright with its left edge on the left.
    static const float corners[kSkyBoxFaceCount][4][3] = {
        {{-1, -1, +1}, {-1, +1, +1}, {+1, -1, +1}, {+1, +1, +1}},  // N
        {{+1, -1, +1}, {+1, +1, +1}, {+1, -1, -1}, {+1, +1, -1}},  // E
        {{+1, -1, -1}, {+1, +1, -1}, {-1, -1, -1}, {-1, +1, -1}},  // S
        {{-1, -1, -1}, {-1, +1, -1}, {-1, -1, +1}, {-1, +1, +1}},  // W
        {{-1, +1, +1}, {-1, +1, -1}, {+1, +1, +1}, {+1, +1, -1}},  // U
        {{-1, -1, -1}, {-1, -1, +1}, {+1, -1, -1}, {+1, -1, +1}},  // D
    };
    static const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int f = 0; f < kSkyBoxFaceCount; ++f)
        for (int v = 0; v < 4; ++v)
            SkyBoxVertices[4 * f + v] = MakeSceneVertex(corners[f][v][0] * s, corners[f][v][1] * s,
                                                        corners[f][v][2] * s, 0xFFFFFFFF, uv[v][0], uv[v][1]);
}

void ReleaseFace(TQDTexture& face) { face.ReleaseTexture(); }

} // namespace

// The buffer pointer is cleared without a Release, so construct this before the first Load or
// after Destroy.
TSkyBox::TSkyBox() {
    SkyBoxSpin[0] = SkyBoxSpin[1] = SkyBoxSpin[2] = 0.0f;
    std::memset(SkyBoxVertices, 0, sizeof SkyBoxVertices);
    for (TQDTexture& face : SkyBoxFaces)
        face = TQDTexture{};
    SkyBoxBuffer = nullptr;
}

void TSkyBox::Load(const std::string& BaseName, const std::string& Extension, float Size, std::int32_t Key,
                   bool OneForAll) {
    for (int f = 0; f < kSkyBoxFaceCount; ++f) {
        const std::string letter(1, kSkyBoxFaceLetters[f]);
        std::string name = OneForAll ? BaseName + Extension : BaseName + letter + Extension;
        // A set that lacks a face borrows the default set's face rather than aborting the
        // level's resource load half-way.
        if (!vcl::FileExists(name))
            name = std::string(kSkyBoxDefaultBase) + letter + ".K7G";
        if (!vcl::FileExists(name)) {
            // Dropping the old picture keeps a face of the previously loaded set from showing in
            // the new one.
            ReleaseFace(SkyBoxFaces[f]);
            continue;
        }
        LoadTexture(name, 0, 0, SkyBoxFaces[f], 1, Key, false, true);
    }

    BuildVertices(Size);

    // The new buffer is made before the old one goes, so an error here leaves a drawable buffer.
    // The faces and SkyBoxVertices have already changed by then.
    IDirect3DVertexBuffer8* made = nullptr;
    CreateVertexBuffer(Engine ? Engine->Device : nullptr, D3DUSAGE_WRITEONLY, SceneVertexFormat, made,
                       sizeof SkyBoxVertices, SkyBoxVertices, D3DPOOL_MANAGED);
    if (SkyBoxBuffer)
        SkyBoxBuffer->Release();
    SkyBoxBuffer = made;
}

void TSkyBox::Render(const D3DVECTOR& Position, float SpinRateX, float SpinRateY, float SpinRateZ, float AngleX,
                     float AngleY, float AngleZ, bool AdvanceSpin) {
    IDirect3DDevice8* d = Engine ? Engine->Device : nullptr;
    if (!d)
        return;

    // Clamping keeps texture filtering from blending in the opposite edge of a picture, which
    // would show as seams along the cube.
    d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    // Without depth test or writes, scenery drawn later covers the box whatever its Size; drawn
    // after the scenery, the box would paint over it.
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    DWORD lighting = TRUE;
    d->GetRenderState(D3DRS_LIGHTING, &lighting);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);

    D3DXMATRIX w;
    BuildWorldMatrix(w, Position.x, Position.y, Position.z, AngleX, AngleY, AngleZ);

    // Several spinning axes combine, X first: R = Rx * Ry * Rz, each by its angle before this
    // frame's step.
    const float rates[3] = {SpinRateX, SpinRateY, SpinRateZ};
    D3DXMATRIX r = IdentityMatrix, step;
    for (int axis = 0; axis < 3; ++axis) {
        // A zero rate leaves the axis out altogether: its stored angle neither turns the box nor
        // changes, and counts again once the rate is non-zero.
        if (rates[axis] == 0.0f)
            continue;
        if (axis == 0)
            D3DXMatrixRotationX(&step, SkyBoxSpin[axis]);
        else if (axis == 1)
            D3DXMatrixRotationY(&step, SkyBoxSpin[axis]);
        else
            D3DXMatrixRotationZ(&step, SkyBoxSpin[axis]);
        // r is both input and output, so MultiplyMatrix has to finish the product before storing
        // it.
        MultiplyMatrix(r, step, r);
        if (AdvanceSpin) {
            // Engine is non-null here because d came from it. An angle reaching 6.29 passes a full
            // turn and becomes about 0.0068, the same direction.
            SkyBoxSpin[axis] += rates[axis] * Engine->ElapsedTime;
            if (SkyBoxSpin[axis] > kTwoPi)
                SkyBoxSpin[axis] -= kTwoPi;
        }
    }

    D3DXMATRIX world;
    // The spin comes first, about the box's own centre; w then applies the fixed angles and moves
    // it to Position. Reversed, the spin would swing the box around the world origin.
    MultiplyMatrix(r, w, world);
    d->SetTransform(D3DTS_WORLD, &world);
    if (SkyBoxBuffer) {
        d->SetVertexShader(SceneVertexFormat);
        d->SetStreamSource(0, SkyBoxBuffer, sizeof(TSceneVertex));
        for (int f = 0; f < kSkyBoxFaceCount; ++f) {
            d->SetTexture(0, SkyBoxFaces[f].Texture);
            // Each face owns four consecutive vertices: W, with f = 3, starts at vertex 12 and
            // uses 12 to 15.
            d->DrawPrimitive(D3DPT_TRIANGLESTRIP, static_cast<UINT>(4 * f), 2);
        }
    }

    d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    d->SetRenderState(D3DRS_LIGHTING, lighting);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
}

void TSkyBox::ResetRotation() { SkyBoxSpin[0] = SkyBoxSpin[1] = SkyBoxSpin[2] = 0.0f; }

void TSkyBox::Destroy() {
    for (TQDTexture& face : SkyBoxFaces)
        ReleaseFace(face);
    if (SkyBoxBuffer)
        SkyBoxBuffer->Release();
    // Clearing the pointer keeps a second Destroy or a later Load from releasing the same buffer
    // twice.
    SkyBoxBuffer = nullptr;
}
