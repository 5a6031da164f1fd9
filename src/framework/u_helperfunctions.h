// Colour values, the engine's material colour and the matrix builders for every placed object.
// Row vectors, left-handed, radians: a product A * B applies A first.
#pragma once

#include "d3dx/d3dx8math.h"

D3DCOLORVALUE MakeColorValue(float r, float g, float b, float a);

struct IDirect3DDevice8;
// Diffuse and ambient of `material` := (r, g, b, a) / 255; specular, emissive and power stay as
// they are. Then the whole material goes to the device, whose result is returned (E_FAIL without
// a device). Every later lit draw uses this colour.
HRESULT SetMaterialColor(D3DMATERIAL8& material, IDirect3DDevice8* device, BYTE r, BYTE g, BYTE b, BYTE a);
// The same on the engine's material and device (E_FAIL before the engine has a device).
HRESULT SetMaterialColor(BYTE r, BYTE g, BYTE b, BYTE a);

void BuildTranslation(D3DXMATRIX& out, float x, float y, float z);
void BuildRotationY(D3DXMATRIX& out, float angle);
void BuildRotationZ(D3DXMATRIX& out, float angle);
void BuildScaling(D3DXMATRIX& out, float sx, float sy, float sz);
// out := a * b; out may be a or b.
void MultiplyMatrix(const D3DXMATRIX& a, const D3DXMATRIX& b, D3DXMATRIX& out);
// out := RotX(ax) * RotY(ay) * RotZ(az) * Translation(x, y, z): turned about the object's own
// origin, X first, then moved to (x, y, z).
void BuildWorldMatrix(D3DXMATRIX& out, float x, float y, float z, float ax, float ay, float az);
// out := Scaling * Rotation(quaternion) * Translation: scaled, then turned, then moved.
void BuildPosRotScaleMatrix(const D3DXVECTOR3& position, const D3DXQUATERNION& rotation,
                            const D3DXVECTOR3& scale, D3DXMATRIX& out);
// The 32 bits of f, for the device states that take a float.
DWORD FloatBits(float f);
