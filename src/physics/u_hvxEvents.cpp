#include "u_hvxEvents.h"

#include <cmath>

namespace {

// Temporary vector helpers until the shared math library is in.
D3DVECTOR Add(const D3DVECTOR& a, const D3DVECTOR& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3DVECTOR Sub(const D3DVECTOR& a, const D3DVECTOR& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3DVECTOR Scale(const D3DVECTOR& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
D3DVECTOR Cross(const D3DVECTOR& a, const D3DVECTOR& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
D3DVECTOR Row(const D3DMATRIX& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }
// The point p transformed by m as a row vector (x, y, z of the four-component result).
D3DVECTOR TransformPoint(const D3DVECTOR& p, const D3DMATRIX& m) {
    return {p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41, p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42,
            p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43};
}

} // namespace

// ---- Gravity ----

void THVXBodyEvent::SetGravityDirection(float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    if (!std::isfinite(length) || length <= 0.0f)
        return;
    GravityDirection = {x / length, y / length, z / length};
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
    const D3DVECTOR force{GravityDirection.x * mass * Gravity, GravityDirection.y * mass * Gravity,
                          GravityDirection.z * mass * Gravity};
    SetForce(force);
}

// ---- Pull to the target ----

THVXFollowTarget::THVXFollowTarget(const D3DVECTOR& anchor) : Anchor(anchor), UseLeverTorque(false) {}

void THVXFollowTarget::OnForceAndTorque() {
    THVXBodyEvent::OnForceAndTorque();
    if (!Body)
        return;
    float mass, ixx, iyy, izz;
    Body->GetMassMatrix(mass, ixx, iyy, izz);
    D3DVECTOR velocity, omega;
    Body->GetVelocity(velocity);
    Body->GetOmega(omega);
    D3DMATRIX m;
    Body->GetMatrix(m);

    const D3DVECTOR anchor = TransformPoint(Anchor, m);
    const D3DVECTOR target = Row(TargetMatrix, 3);
    const D3DVECTOR force = Sub(Scale(Sub(target, anchor), 100.0f * mass), Scale(velocity, 10.0f * mass));
    AddForce(force);

    if (UseLeverTorque) {
        const D3DVECTOR lever = Sub(anchor, Row(m, 3));
        AddTorque(Sub(Cross(lever, force), Scale(omega, 0.1f * mass)));
    }
    for (int k = 0; k < 3; ++k) {
        const D3DVECTOR axis = Row(m, k);
        const D3DVECTOR d = Scale(Sub(Row(TargetMatrix, k), axis), 100.0f * mass);
        AddTorque(Sub(Cross(axis, d), Scale(omega, 10.0f * mass)));
    }
}

// ---- Contact sums ----

void THVXMaterialEvent::Watch(const TZRBody& body) {
    Touched = false;
    WatchedBody = body.GetHandle();
}

std::int32_t THVXMaterialEvent::OnContactBegin() {
    VelocitySum = {0.0f, 0.0f, 0.0f};
    PositionSum = {0.0f, 0.0f, 0.0f};
    ContactCount = 0;
    return 1;
}

std::int32_t THVXMaterialEvent::OnContactProcess() {
    const float sn = GetContactNormalSpeed();
    const float s0 = GetContactTangentSpeed(0);
    const float s1 = GetContactTangentSpeed(1);
    D3DVECTOR position, normal, t0, t1;
    GetContactPositionAndNormal(position, normal);
    GetContactTangentDirections(t0, t1);
    ++ContactCount;
    PositionSum = Add(PositionSum, position);
    VelocitySum = Add(VelocitySum, Add(Scale(normal, sn), Add(Scale(t0, s0), Scale(t1, s1))));
    return 1;
}

void THVXMaterialEvent::OnContactEnd() {
    if (ContactCount <= 0)
        return;
    const float n = static_cast<float>(ContactCount);
    VelocitySum = {VelocitySum.x / n, VelocitySum.y / n, VelocitySum.z / n};
    PositionSum = {PositionSum.x / n, PositionSum.y / n, PositionSum.z / n};
    if (!Touched && WatchedBody) {
        if ((Body0 && Body0->GetHandle() == WatchedBody) || (Body1 && Body1->GetHandle() == WatchedBody))
            Touched = true;
    }
    EndMarker = 255;
}
