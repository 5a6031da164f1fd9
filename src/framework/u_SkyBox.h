// The sky box: a cube of six pictures around the camera, drawn first in the play scene without
// depth test, depth writes or lighting, turned by the level's fixed angles and slow spin.
#pragma once

#include "u_texture.h"
#include "u_typedefs.h"

#include "d3d8/d3d8.h"

#include <cstdint>
#include <string>

// The faces in drawing order: north +Z, east +X, south -Z, west -X, up +Y, down -Y.
constexpr int kSkyBoxFaceCount = 6;
extern const char kSkyBoxFaceLetters[kSkyBoxFaceCount + 1];  // "NESWUD"

// The set a face falls back to when the chosen set lacks it.
extern const char* const kSkyBoxDefaultBase;  // "TEXTURES\SKYBOX\DEFAULT", faces ".K7G"

extern TQDTexture SkyBoxFaces[kSkyBoxFaceCount];
extern TSceneVertex SkyBoxVertices[4 * kSkyBoxFaceCount];
extern IDirect3DVertexBuffer8* SkyBoxBuffer;   // 576 bytes, managed, write-only, XYZ | DIFFUSE | TEX1
extern float SkyBoxSpin[3];                    // the current spin about X, Y and Z, radians

class TSkyBox {
public:
    TSkyBox();

    /// @brief Loads the six faces (BaseName + "N", "E", ... + Extension, or BaseName + Extension
    /// on all six with OneForAll) under the base key Key, builds the box of half size Size and
    /// its vertex buffer. A face whose file is missing takes the default set's face of the same
    /// letter, and stays without a picture when that is missing too. A buffer the device
    /// refuses raises the error of CreateVertexBuffer; the previous buffer then stays.
    void Load(const std::string& BaseName, const std::string& Extension, float Size, std::int32_t Key,
              bool OneForAll);

    /// @brief Draws the box centred at Position, turned by the fixed angles (X, then Y, then Z)
    /// and by the spin. The spin of every axis with a non-zero rate turns the box (X, then Y,
    /// then Z) by its current angle; with AdvanceSpin those angles then move on by rate times
    /// the engine's frame time. A frame that draws the box twice (a reflection of the sky)
    /// passes AdvanceSpin only once, so the sky turns at the same speed with or without it.
    /// Afterwards lighting is as it was, depth test and depth writes are on and stage 0
    /// addresses by wrapping; the world transform stays as the box set it.
    void Render(const D3DVECTOR& Position, float SpinRateX, float SpinRateY, float SpinRateZ, float AngleX,
                float AngleY, float AngleZ, bool AdvanceSpin = true);

    void ResetRotation();
    // Releases the six face pictures and the vertex buffer.
    void Destroy();
};

// The one sky box, created at start-up.
extern TSkyBox* SkyBox;
