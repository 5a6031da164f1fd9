// The physics world: one library world, stepped in sub-steps of about 1/61 s.
#pragma once

#include "d3d8/d3d8types.h"
#include "newton/Newton.h"

#include <cstdint>

class TZRMaterial;

// Installed by the world's constructor: tells the body's event that the body left the world box.
void BodyLeaveWorldCallback(const NewtonBody* body);

class TZRWorld {
public:
    NewtonWorld* Handle = nullptr;
    bool Substep = true;

    TZRWorld();
    virtual ~TZRWorld();
    TZRWorld(const TZRWorld&) = delete;
    TZRWorld& operator=(const TZRWorld&) = delete;

    // A step above 1/61 s (with Substep on) runs Round(61 * step) equal library updates, halves
    // to the even neighbour; anything else is one update. Long steps are not clamped.
    void Update(float step);
    void SetWorldSize(const D3DVECTOR& minimum, const D3DVECTOR& maximum);
    void SetLeaveWorldEvent(NewtonBodyLeaveWorld callback);
    std::int32_t CreateGroupID();
    // A new material group; the caller owns it.
    TZRMaterial* CreateMaterial();
    NewtonWorld* GetHandle() const { return Handle; }
};
