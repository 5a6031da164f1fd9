/*
 * Routes the physics library's contact callbacks to the event object installed on a pair of
 * material groups, and forwards the pair's settings to the library. ContactBeginCallback records
 * the material and resolves both bodies before the event decides; ContactProcessCallback then
 * lends it one contact point at a time, and ContactEndCallback closes the pair. The event's fields
 * are overwritten for the next pair, so a handler must copy whatever it wants to keep.
 */
#include "u_zrMaterial.h"

#include "u_zrBody.h"

namespace {

// The cast relies on SetCollisionEvent, which stores exactly a TZRMaterialEvent pointer as the
// pair's user data; null means no event is installed.
TZRMaterialEvent* EventOf(const NewtonMaterial* material) {
    return static_cast<TZRMaterialEvent*>(NewtonMaterialGetMaterialPairUserData(material));
}

D3DVECTOR FromFloats(const float* f) { return D3DVECTOR{f[0], f[1], f[2]}; }

} // namespace

void TZRMaterialEvent::ResolveBodies(const NewtonBody* body0, const NewtonBody* body1) {
    auto* data0 = static_cast<TZRBodyData*>(NewtonBodyGetUserData(body0));
    if (!data0)
        throw EZRBodyDataMissing();
    // Body0 is stored before the second lookup, so after a throw for body1 the two fields may
    // belong to different pairs.
    Body0 = data0->Body;
    auto* data1 = static_cast<TZRBodyData*>(NewtonBodyGetUserData(body1));
    if (!data1)
        throw EZRBodyDataMissing();
    Body1 = data1->Body;
}

void TZRMaterialEvent::GetContactPositionAndNormal(D3DVECTOR& position, D3DVECTOR& normal) const {
    float p[3], n[3];
    NewtonMaterialGetContactPositionAndNormal(Material, p, n);
    position = FromFloats(p);
    normal = FromFloats(n);
}

void TZRMaterialEvent::GetContactTangentDirections(D3DVECTOR& first, D3DVECTOR& second) const {
    float a[3], b[3];
    NewtonMaterialGetContactTangentDirections(Material, a, b);
    first = FromFloats(a);
    second = FromFloats(b);
}

float TZRMaterialEvent::GetContactNormalSpeed() const {
    // Contact is null during begin and end, when there is no point to ask the library about.
    return Contact ? NewtonMaterialGetContactNormalSpeed(Material, Contact) : 0.0f;
}

float TZRMaterialEvent::GetContactTangentSpeed(std::int32_t index) const {
    return Contact ? NewtonMaterialGetContactTangentSpeed(Material, Contact, index) : 0.0f;
}

std::int32_t ContactBeginCallback(const NewtonMaterial* material, const NewtonBody* body0, const NewtonBody* body1) {
    TZRMaterialEvent* event = EventOf(material);
    if (!event)
        return 0;
    event->SetContact(material, nullptr);
    try {
        event->ResolveBodies(body0, body1);
    } catch (const EZRBodyDataMissing&) {
        // The error stays on this side of the library: the pair is simply not in contact.
        return 0;
    }
    return event->OnContactBegin();
}

std::int32_t ContactProcessCallback(const NewtonMaterial* material, const NewtonContact* contact) {
    TZRMaterialEvent* event = EventOf(material);
    if (!event)
        return 0;
    event->SetContact(material, contact);
    // The answer is kept in a local because the contact must stay set while the handler runs and
    // be cleared before returning.
    const std::int32_t keep = event->OnContactProcess();
    event->SetContact(material, nullptr);
    return keep;
}

void ContactEndCallback(const NewtonMaterial* material) {
    TZRMaterialEvent* event = EventOf(material);
    if (!event)
        return;
    event->SetContact(material, nullptr);
    event->OnContactEnd();
}

TZRMaterial::TZRMaterial(const NewtonWorld* world, std::int32_t groupID)
    : GroupID(groupID), World(const_cast<NewtonWorld*>(world)) {}

void TZRMaterial::SetCollidable(std::int32_t other, bool flag) {
    NewtonMaterialSetDefaultCollidable(World, GroupID, other, flag ? 1 : 0);
}

void TZRMaterial::SetFriction(std::int32_t other, float staticFriction, float kineticFriction) {
    NewtonMaterialSetDefaultFriction(World, GroupID, other, staticFriction, kineticFriction);
}

void TZRMaterial::SetElasticity(std::int32_t other, float value) {
    NewtonMaterialSetDefaultElasticity(World, GroupID, other, value);
}

void TZRMaterial::SetSoftness(std::int32_t other, float value) {
    NewtonMaterialSetDefaultSoftness(World, GroupID, other, value);
}

void TZRMaterial::SetCollisionEvent(std::int32_t other, TZRMaterialEvent* event) {
    // The event is handed over as a plain pointer and not owned here, so it must outlive its use
    // by the pair's callbacks.
    NewtonMaterialSetCollisionCallback(World, GroupID, other, event, ContactBeginCallback, ContactProcessCallback,
                                       ContactEndCallback);
}
