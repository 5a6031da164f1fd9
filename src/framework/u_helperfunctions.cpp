/*
 * Sets the material colour and builds transforms through D3DX. The two composite builders chain
 * their steps through MultiplyMatrix, whose input copies let them accumulate into a matrix that is
 * also an operand.
 */
#include "u_helperfunctions.h"

#include "qd_engine.h"
#include "u_typedefs.h"

#include "d3d8/d3d8.h"

#include <cstring>

D3DCOLORVALUE MakeColorValue(float r, float g, float b, float a) { return D3DCOLORVALUE{r, g, b, a}; }

HRESULT SetMaterialColor(D3DMATERIAL8& material, IDirect3DDevice8* device, BYTE r, BYTE g, BYTE b, BYTE a) {
    const D3DCOLORVALUE c = MakeColorValue(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
    // The colour is stored before the device check, so it stays in the material even when E_FAIL
    // is returned. A byte of 51 becomes 0.2.
    material.Diffuse = c;
    material.Ambient = c;
    if (!device) return E_FAIL;
    return device->SetMaterial(&material);
}

HRESULT SetMaterialColor(BYTE r, BYTE g, BYTE b, BYTE a) {
    if (!Engine) return E_FAIL;
    return SetMaterialColor(Engine->Material, Engine->Device, r, g, b, a);
}

void BuildTranslation(D3DXMATRIX& out, float x, float y, float z) { D3DXMatrixTranslation(&out, x, y, z); }

void BuildRotationY(D3DXMATRIX& out, float angle) { D3DXMatrixRotationY(&out, angle); }

void BuildRotationZ(D3DXMATRIX& out, float angle) { D3DXMatrixRotationZ(&out, angle); }

void BuildScaling(D3DXMATRIX& out, float sx, float sy, float sz) { D3DXMatrixScaling(&out, sx, sy, sz); }

void MultiplyMatrix(const D3DXMATRIX& a, const D3DXMATRIX& b, D3DXMATRIX& out) {
    const D3DXMATRIX ca = a, cb = b;  // out may be either input
    D3DXMatrixMultiply(&out, &ca, &cb);
}

// Each step is multiplied on the right and so acts after the earlier ones. With ay = pi/2 and x =
// 5 the point (1, 0, 0) turns to (0, 0, -1) and then moves to (5, 0, -1).
void BuildWorldMatrix(D3DXMATRIX& out, float x, float y, float z, float ax, float ay, float az) {
    D3DXMATRIX m = IdentityMatrix, step;
    D3DXMatrixRotationX(&step, ax);
    MultiplyMatrix(m, step, m);
    D3DXMatrixRotationY(&step, ay);
    MultiplyMatrix(m, step, m);
    D3DXMatrixRotationZ(&step, az);
    MultiplyMatrix(m, step, m);
    D3DXMatrixTranslation(&step, x, y, z);
    MultiplyMatrix(m, step, out);
}

void BuildPosRotScaleMatrix(const D3DXVECTOR3& position, const D3DXQUATERNION& rotation,
                            const D3DXVECTOR3& scale, D3DXMATRIX& out) {
    D3DXMATRIX s, r, t;
    D3DXMatrixScaling(&s, scale.x, scale.y, scale.z);
    D3DXMatrixRotationQuaternion(&r, &rotation);
    D3DXMatrixTranslation(&t, position.x, position.y, position.z);
    MultiplyMatrix(s, r, s);
    MultiplyMatrix(s, t, out);
}

DWORD FloatBits(float f) {
    // Copies the bits instead of converting the value: 1.0f gives 0x3F800000, where a cast would
    // give 1.
    DWORD bits;
    static_assert(sizeof bits == sizeof f, "float is 32 bits");
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}
