// Material groups, the default contact behaviour of each pair of groups, and the receiver of a
// pair's contact callbacks.
#pragma once

#include "d3d8/d3d8types.h"
#include "newton/Newton.h"
#include "vcl/Exceptions.h"

#include <cstdint>

class TZRBody;

// A colliding body that was not made by TZRBody.
class EZRBodyDataMissing : public vcl::Exception {
public:
    EZRBodyDataMissing() : vcl::Exception("Body Data Missing") {}
};

// Receives the contact callbacks of the pairs it is installed on. The library finishes one pair
// of bodies (begin, its contact points, end) before it begins the next.
class TZRMaterialEvent {
public:
    const NewtonMaterial* Material = nullptr;
    const NewtonContact* Contact = nullptr;  // only while a contact point is processed
    TZRBody* Body0 = nullptr;
    TZRBody* Body1 = nullptr;

    virtual ~TZRMaterialEvent() = default;
    // Non-zero accepts the pair's contact (or the point), 0 rejects it.
    virtual std::int32_t OnContactBegin() = 0;
    virtual std::int32_t OnContactProcess() = 0;
    virtual void OnContactEnd() = 0;

    void SetContact(const NewtonMaterial* material, const NewtonContact* contact) {
        Material = material;
        Contact = contact;
    }
    // Body0 then Body1 from the bodies' data; EZRBodyDataMissing for a body without it.
    void ResolveBodies(const NewtonBody* body0, const NewtonBody* body1);
    void GetContactPositionAndNormal(D3DVECTOR& position, D3DVECTOR& normal) const;
    void GetContactTangentDirections(D3DVECTOR& first, D3DVECTOR& second) const;
    // 0 outside the process callback.
    float GetContactNormalSpeed() const;
    float GetContactTangentSpeed(std::int32_t index) const;
};

// A pair without an event rejects its contacts; so does a pair whose bodies lack their data.
std::int32_t ContactBeginCallback(const NewtonMaterial* material, const NewtonBody* body0, const NewtonBody* body1);
std::int32_t ContactProcessCallback(const NewtonMaterial* material, const NewtonContact* contact);
void ContactEndCallback(const NewtonMaterial* material);

class TZRMaterial {
public:
    std::int32_t GroupID = 0;
    NewtonWorld* World = nullptr;

    TZRMaterial(const NewtonWorld* world, std::int32_t groupID);
    virtual ~TZRMaterial() = default;

    std::int32_t GetGroupID() const { return GroupID; }
    // Each applies to the pair (GroupID, other) in either order.
    void SetCollidable(std::int32_t other, bool flag);
    void SetFriction(std::int32_t other, float staticFriction, float kineticFriction);
    void SetElasticity(std::int32_t other, float value);
    void SetSoftness(std::int32_t other, float value);
    void SetCollisionEvent(std::int32_t other, TZRMaterialEvent* event);
};
