// The one camera: eye, look-at point and up vector, the view and projection matrices built from
// them (left-handed, Direct3D depth 0..1) and the six planes of the view frustum.
#pragma once

#include "d3dx/d3dx8math.h"

#include <memory>

struct IDirect3DDevice8;

// The plane A*x + B*y + C*z + D = 0; its normal points out of the view volume.
class TFrustumPlane {
public:
    float A = 0, B = 0, C = 0, D = 0;

    // Scales A, B, C and D by 1 / |(A, B, C)|; a zero normal leaves the plane as it is.
    void Normalize();
};

class TCamera {
public:
    // Builds View (without handing it to the device), applies the projection and builds the
    // frustum. The device receives every later Apply call at once; nullptr keeps the camera to
    // itself.
    explicit TCamera(IDirect3DDevice8* device);

    D3DXVECTOR3 Eye{0, 0, 0};
    D3DXVECTOR3 LookAt{0, 0, 1};
    D3DXVECTOR3 Up{0, 1, 0};
    D3DXMATRIX View;
    D3DXMATRIX Projection;
    // View and Projection as they were after the previous ApplyView: when neither changed, the
    // frustum is not rebuilt.
    D3DXMATRIX LastView;
    D3DXMATRIX LastProjection;
    float Fov = D3DX_PI / 4;     // vertical, radians
    float Aspect = 1.2566371f;   // width / height; the application sets the real one
    float Near = 1.0f;
    float Far = 1000.0f;
    // Left, right, top, bottom, the z_clip = -w plane, far.
    std::unique_ptr<TFrustumPlane> Planes[6];

    // View := look-at of Eye, LookAt, Up, handed to the device; rebuilds the frustum when View or
    // Projection differs from the last copies.
    void ApplyView();
    // Projection := perspective of Fov, Aspect, Near, Far, handed to the device; always rebuilds
    // the frustum.
    void ApplyProjection();
    void SetProjection(float fov, float aspect, float nearPlane, float farPlane);
    void BuildFrustum();

private:
    IDirect3DDevice8* Device;
};

// Made by the engine when its device objects are created; never freed.
extern TCamera* Camera;
