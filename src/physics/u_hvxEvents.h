// The game's physics receivers: gravity for every body, the pull of the stone in hand towards
// its target, and the contact sums with the touch latch.
#pragma once

#include "u_zrBody.h"
#include "u_zrMaterial.h"

#include "d3dx/d3dx8math.h"

#include <cstdint>

class THVXBodyEvent : public TZRBodyEvent {
public:
    D3DXVECTOR3 GravityDirection{0.0f, -1.0f, 0.0f};  // kept of unit length
    float Gravity = 9.81f;

    THVXBodyEvent() = default;
    // Stores the direction normalised; a zero or non-finite direction keeps the old one.
    void SetGravityDirection(float x, float y, float z);
    void SetGravity(float strength) { Gravity = strength; }

    void OnLeaveWorld() override;
    void OnTransform(D3DMATRIX matrix) override {}
    // Gravity replaces whatever force the body had for this update.
    void OnForceAndTorque() override;
    void OnDestroy() override {}
};

// Gravity plus a spring-damper force pulling Anchor (a point in the body's own space) to the
// target's position, and three torques turning the body's axes onto the target's.
class THVXFollowTarget : public THVXBodyEvent {
public:
    D3DXMATRIX TargetMatrix;
    D3DXVECTOR3 Anchor{0.0f, 0.0f, 0.0f};
    bool UseLeverTorque = false;

    explicit THVXFollowTarget(const D3DXVECTOR3& anchor);
    void SetTarget(const D3DMATRIX& matrix) { TargetMatrix = matrix; }
    void OnForceAndTorque() override;
};

// Sums the contact points of the pair being handled; at the pair's end they become averages.
class THVXMaterialEvent : public TZRMaterialEvent {
public:
    D3DXVECTOR3 VelocitySum{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 PositionSum{0.0f, 0.0f, 0.0f};
    std::int32_t ContactCount = 0;
    bool Touched = false;
    const NewtonBody* WatchedBody = nullptr;
    std::int32_t EndMarker = 0;

    // Clears the latch and watches the body's contacts from now on.
    void Watch(const TZRBody& body);
    bool IsTouched() const { return Touched; }

    std::int32_t OnContactBegin() override;
    std::int32_t OnContactProcess() override;
    void OnContactEnd() override;
};
