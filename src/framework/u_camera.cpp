/*
 * Builds view and projection matrices, hands them to the device and derives six frustum planes
 * from their product. ApplyView rebuilds the planes only when a matrix differs from the last one
 * it saw, while ApplyProjection always does.
 */
#include "u_camera.h"

#include "d3d8/d3d8.h"

#include <cmath>
#include <cstring>

TCamera* Camera = nullptr;

void TFrustumPlane::Normalize() {
    const long double len =
        std::sqrt(static_cast<long double>(A) * A + static_cast<long double>(B) * B + static_cast<long double>(C) * C);
    if (len == 0) return;
    const float s = static_cast<float>(1.0L / len);
    A *= s;
    B *= s;
    C *= s;
    // D is scaled too, so the plane stays put and its equation yields true distances.
    D *= s;
}

TCamera::TCamera(IDirect3DDevice8* device) : Device(device) {
    // The planes and View must exist before ApplyProjection, which calls BuildFrustum.
    for (auto& p : Planes) p = std::make_unique<TFrustumPlane>();
    D3DXMatrixLookAtLH(&View, &Eye, &LookAt, &Up);
    ApplyProjection();
    LastView = View;
    LastProjection = Projection;
    BuildFrustum();
}

void TCamera::ApplyView() {
    D3DXMatrixLookAtLH(&View, &Eye, &LookAt, &Up);
    if (Device) Device->SetTransform(D3DTS_VIEW, &View);
    // Byte for byte, as the matrices were stored.
    if (std::memcmp(&View, &LastView, sizeof(D3DMATRIX)) != 0 ||
        std::memcmp(&Projection, &LastProjection, sizeof(D3DMATRIX)) != 0)
        BuildFrustum();
    LastView = View;
    LastProjection = Projection;
}

void TCamera::ApplyProjection() {
    D3DXMatrixPerspectiveFovLH(&Projection, Fov, Aspect, Near, Far);
    if (Device) Device->SetTransform(D3DTS_PROJECTION, &Projection);
    BuildFrustum();
}

void TCamera::SetProjection(float fov, float aspect, float nearPlane, float farPlane) {
    Fov = fov;
    Aspect = aspect;
    Near = nearPlane;
    Far = farPlane;
    ApplyProjection();
}

// Normals point outwards: with an identity view, 90 degrees and aspect 1, the first plane is about
// (-0.707, 0, -0.707, 0), giving -3.5 for the inside point (0, 0, 5).
void TCamera::BuildFrustum() {
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &View, &Projection);
    // Column j of the view-projection matrix.
    auto col = [&m](int j, int r) { return m.m[r][j]; };
    // Each plane is -(c4 + sign * cj).
    const struct {
        int column;
        float sign;
    } forms[6] = {{0, 1}, {0, -1}, {1, -1}, {1, 1}, {2, 1}, {2, -1}};
    for (int i = 0; i < 6; ++i) {
        TFrustumPlane& p = *Planes[i];
        const int j = forms[i].column;
        const float s = forms[i].sign;
        p.A = -(col(3, 0) + s * col(j, 0));
        p.B = -(col(3, 1) + s * col(j, 1));
        p.C = -(col(3, 2) + s * col(j, 2));
        p.D = -(col(3, 3) + s * col(j, 3));
        p.Normalize();
    }
}
