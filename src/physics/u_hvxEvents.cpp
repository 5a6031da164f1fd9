/*
 * Supplies the forces of a physics update and sums up contacts. Gravity is set first, and the
 * follower adds its spring and its torques on top. For a contact pair the calls must come as
 * begin, process for each point, end, since begin clears the sums and end divides them by the
 * count.
 */
#include "u_hvxEvents.h"

#include <cmath>

namespace {

D3DXVECTOR3 Row(const D3DMATRIX& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 c;
    D3DXVec3Cross(&c, &a, &b);
    return c;
}

} // namespace

// ---- Gravity ----

void THVXBodyEvent::SetGravityDirection(float x, float y, float z) {
    const D3DXVECTOR3 given(x, y, z);
    const float length = D3DXVec3Length(&given);
    if (!std::isfinite(length) || length <= 0.0f)
        return;  // no direction to keep: the last one stays
    D3DXVec3Normalize(&GravityDirection, &given);
}

void THVXBodyEvent::OnLeaveWorld() {
    if (Body)
        Body->MarkLeftWorld();
}

void THVXBodyEvent::OnForceAndTorque() {
    if (!Body)
        return;
    float mass, ixx, iyy, izz;
    Body->GetMassMatrix(mass, ixx, iyy, izz);
    SetForce(D3DXVECTOR3(GravityDirection.x * mass * Gravity, GravityDirection.y * mass * Gravity,
                         GravityDirection.z * mass * Gravity));
}

// ---- Pull to the target ----

THVXFollowTarget::THVXFollowTarget(const D3DXVECTOR3& anchor) : Anchor(anchor), UseLeverTorque(false) {}

void THVXFollowTarget::OnForceAndTorque() {
    // Must come first: it sets the force, which would wipe out a pull added before it.
    THVXBodyEvent::OnForceAndTorque();
    if (!Body)
        return;
    float mass, ixx, iyy, izz;
    Body->GetMassMatrix(mass, ixx, iyy, izz);
    D3DXVECTOR3 velocity, omega;
    Body->GetVelocity(velocity);
    Body->GetOmega(omega);
    D3DXMATRIX m;
    Body->GetMatrix(m);

    D3DXVECTOR4 transformed;
    D3DXVec3Transform(&transformed, &Anchor, &m);
    const D3DXVECTOR3 anchor(transformed.x, transformed.y, transformed.z);
    const D3DXVECTOR3 target = Row(TargetMatrix, 3);
    // Both factors scale with the mass, so the acceleration of the pull does not depend on it. At
    // rest under the default gravity the anchor hangs 9.81 / 100 = 0.0981 below the target, where
    // pull and weight cancel.
    const D3DXVECTOR3 force = (target - anchor) * (100.0f * mass) - velocity * (10.0f * mass);
    AddForce(force);

    if (UseLeverTorque) {
        const D3DXVECTOR3 lever = anchor - Row(m, 3);
        AddTorque(Cross(lever, force) - omega * (0.1f * mass));
    }
    // The product of axis and (target - axis) equals that of axis and target: zero for aligned or
    // exactly opposite axes, otherwise growing with the sine of the angle. The damping is taken
    // off once per axis, 30 * mass in all.
    for (int k = 0; k < 3; ++k) {
        const D3DXVECTOR3 axis = Row(m, k);
        const D3DXVECTOR3 d = (Row(TargetMatrix, k) - axis) * (100.0f * mass);
        AddTorque(Cross(axis, d) - omega * (10.0f * mass));
    }
}

// ---- Contact sums ----

void THVXMaterialEvent::Watch(const TZRBody& body) {
    Touched = false;
    // Holds the library's handle of this moment: a body created anew needs another Watch.
    WatchedBody = body.GetHandle();
}

std::int32_t THVXMaterialEvent::OnContactBegin() {
    VelocitySum = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    PositionSum = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    ContactCount = 0;
    return 1;
}

std::int32_t THVXMaterialEvent::OnContactProcess() {
    const float sn = GetContactNormalSpeed();
    const float s0 = GetContactTangentSpeed(0);
    const float s1 = GetContactTangentSpeed(1);
    D3DXVECTOR3 position, normal, t0, t1;
    GetContactPositionAndNormal(position, normal);
    GetContactTangentDirections(t0, t1);
    ++ContactCount;
    PositionSum += position;
    VelocitySum += normal * sn + t0 * s0 + t1 * s1;
    return 1;
}

void THVXMaterialEvent::OnContactEnd() {
    if (ContactCount <= 0)
        return;
    const float n = static_cast<float>(ContactCount);
    VelocitySum /= n;
    PositionSum /= n;
    // The latch stays set until the next Watch; a pair without contact points never gets here.
    if (!Touched && WatchedBody) {
        if ((Body0 && Body0->GetHandle() == WatchedBody) || (Body1 && Body1->GetHandle() == WatchedBody))
            Touched = true;
    }
    EndMarker = 255;
}
