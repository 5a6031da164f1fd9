// The two vertex records every 2D and 3D draw of the engine uses, and the identity matrix.
#pragma once

#include "d3dx/d3dx8math.h"

// A world-space vertex: position, diffuse colour, one texture coordinate pair.
struct TSceneVertex {
    float x, y, z;
    D3DCOLOR Color;  // 0xAARRGGBB
    float tu, tv;
};
// XYZ | DIFFUSE | TEX1
constexpr DWORD SceneVertexFormat = 0x142;
static_assert(sizeof(TSceneVertex) == 24, "scene vertices are packed as the device reads them");

// A pre-transformed screen vertex: x, y in pixels, z depth 0..1, rhw = 1/w.
struct TScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR Color;  // 0xAARRGGBB
    float tu, tv;
};
// XYZRHW | DIFFUSE | TEX1
constexpr DWORD ScreenVertexFormat = 0x144;
static_assert(sizeof(TScreenVertex) == 28, "screen vertices are packed as the device reads them");

// The start value of every composed matrix.
extern const D3DXMATRIX IdentityMatrix;

TSceneVertex MakeSceneVertex(float x, float y, float z, D3DCOLOR Color, float tu, float tv);
TScreenVertex MakeScreenVertex(float x, float y, float z, float rhw, D3DCOLOR Color, float tu, float tv);
