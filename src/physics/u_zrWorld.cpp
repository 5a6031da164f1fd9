/*
 * Owns one library world and splits long frame times into smaller equal updates. The constructor
 * installs BodyLeaveWorldCallback, which reaches a body's event through the body's user data.
 */
#include "u_zrWorld.h"

#include "u_zrBody.h"
#include "u_zrMaterial.h"

#include "vcl/Numbers.h"

#include <cmath>

void BodyLeaveWorldCallback(const NewtonBody* body) {
    auto* data = static_cast<TZRBodyData*>(NewtonBodyGetUserData(body));
    if (!data || !data->Event)
        return;
    // One event may serve many bodies, so Body has to be set before the handler runs.
    data->Event->SetBody(data->Body);
    data->Event->OnLeaveWorld();
}

TZRWorld::TZRWorld() {
    Substep = true;
    Handle = NewtonCreate(nullptr, nullptr);
    NewtonSetBodyLeaveWorldEvent(Handle, BodyLeaveWorldCallback);
}

TZRWorld::~TZRWorld() {
    NewtonDestroy(Handle);
    Handle = nullptr;
}

void TZRWorld::Update(float step) {
    if (!std::isfinite(step))
        return;
    if (Substep && step > 1.0f / 61.0f) {
        // For a step of 0.05, 61 * 0.05 = 3.05 rounds to 3 updates of about 0.0167 each. The test
        // above lets in only steps whose product exceeds about 1, so n is at least 1 and the
        // division is sound.
        const std::int64_t n = vcl::Round(61.0 * static_cast<double>(step));
        const float h = step / static_cast<float>(n);
        for (std::int64_t i = 0; i < n; ++i)
            NewtonUpdate(Handle, h);
        return;
    }
    NewtonUpdate(Handle, step);
}

void TZRWorld::SetWorldSize(const D3DVECTOR& minimum, const D3DVECTOR& maximum) {
    const float lo[3] = {minimum.x, minimum.y, minimum.z};
    const float hi[3] = {maximum.x, maximum.y, maximum.z};
    NewtonSetWorldSize(Handle, lo, hi);
}

void TZRWorld::SetLeaveWorldEvent(NewtonBodyLeaveWorld callback) { NewtonSetBodyLeaveWorldEvent(Handle, callback); }

std::int32_t TZRWorld::CreateGroupID() { return NewtonMaterialCreateGroupID(Handle); }

TZRMaterial* TZRWorld::CreateMaterial() { return new TZRMaterial(Handle, CreateGroupID()); }
