// Small worlds for the physics tests: a static ground slab, a stone material, shared events.
#pragma once

#include "u_hvxEvents.h"
#include "u_smEvent.h"
#include "u_zrBody.h"
#include "u_zrMaterial.h"
#include "u_zrWorld.h"

#include <cmath>
#include <memory>
#include <vector>

namespace physics_test {

inline D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

inline D3DMATRIX Translation(float x, float y, float z) {
    D3DMATRIX m = Identity();
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

// A rotation about the Z axis by angle radians, moved to (x, y, z).
inline D3DMATRIX RotationZ(float angle, float x, float y, float z) {
    D3DMATRIX m = Translation(x, y, z);
    m._11 = std::cos(angle);
    m._12 = std::sin(angle);
    m._21 = -std::sin(angle);
    m._22 = std::cos(angle);
    return m;
}

inline float Length(const D3DVECTOR& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Counts the updates a body sees and the step of each.
class CountingEvent : public THVXBodyEvent {
public:
    int updates = 0;
    std::vector<float> steps;
    int destroyed = 0;
    TZRBody* destroyedBody = nullptr;
    int left = 0;

    void OnForceAndTorque() override {
        ++updates;
        steps.push_back(NewtonGetTimeStep(NewtonBodyGetWorld(Body->GetHandle())));
        THVXBodyEvent::OnForceAndTorque();
    }
    void OnDestroy() override {
        ++destroyed;
        destroyedBody = Body;
    }
    void OnLeaveWorld() override {
        ++left;
        THVXBodyEvent::OnLeaveWorld();
    }
};

// A world with a 20 x 1 x 20 static ground whose top is y = 0, a ground material and a stone
// material. Bodies made here are freed before the world.
class Scene {
public:
    THVXBodyEvent gravity;
    TZRWorld world;
    std::unique_ptr<TZRMaterial> groundMaterial{world.CreateMaterial()};
    std::unique_ptr<TZRMaterial> stoneMaterial{world.CreateMaterial()};
    std::unique_ptr<TZRBody> ground;
    std::vector<std::unique_ptr<TZRBody>> bodies;

    Scene() {
        world.SetWorldSize({-300, -50, -300}, {300, 300, 300});
        ground = MakeBox(20.0f, 1.0f, 20.0f, Translation(0, -0.5f, 0), 0.0f, groundMaterial->GetGroupID());
    }
    ~Scene() {
        bodies.clear();
        ground.reset();
    }

    std::unique_ptr<TZRBody> MakeBox(float dx, float dy, float dz, const D3DMATRIX& at, float mass, int group,
                                     TZRBodyEvent* event = nullptr) {
        NewtonCollision* box = NewtonCreateBox(world.GetHandle(), dx, dy, dz, nullptr);
        auto body = MakeBody(box, at, mass, group, event);
        NewtonReleaseCollision(world.GetHandle(), box);
        return body;
    }

    std::unique_ptr<TZRBody> MakeBody(const NewtonCollision* shape, const D3DMATRIX& at, float mass, int group,
                                      TZRBodyEvent* event = nullptr) {
        auto body = std::make_unique<TZRBody>(world.GetHandle(), shape);
        body->SetEvent(event ? event : &gravity);
        body->SetMassMatrix(mass, mass, mass, mass);
        body->SetMatrix(at);
        body->SetAutoFreeze(false);
        body->SetMaterialGroupID(group);
        return body;
    }

    // A stone box of 1 x 0.5 x 1 with mass 1, kept by the scene.
    TZRBody& AddStone(const D3DMATRIX& at, TZRBodyEvent* event = nullptr) {
        bodies.push_back(MakeBox(1.0f, 0.5f, 1.0f, at, 1.0f, stoneMaterial->GetGroupID(), event));
        return *bodies.back();
    }

    void Run(float seconds, float frame = 1.0f / 61.0f) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / frame)); ++i)
            world.Update(frame);
    }

    static D3DVECTOR PositionOf(const TZRBody& body) {
        D3DMATRIX m;
        body.GetMatrix(m);
        return {m._41, m._42, m._43};
    }
};

} // namespace physics_test
