// Rest damping of the rigid-body layer: slow bodies whose load stands over their support lose
// most of their speed before a step, so that the solver's small errors do not build up into the
// sway of a tall stack; a body whose load falls beyond its support is left to the physics.
#pragma once

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <vector>

namespace newton_rest {

// Where a body has lately been supported: the support points of its last few updates.
struct TSupportHistory {
    std::vector<btVector3> points;
    std::vector<int> counts;  // points each update added, oldest first

    void Clear() {
        points.clear();
        counts.clear();
    }
};

struct TRestBody {
    btRigidBody* rigid = nullptr;
    btVector3 force{0, 0, 0};  // this update's applied force: its direction is down, its size the weight
    TSupportHistory* history = nullptr;
};

// The settings (documented in Newton.h).
struct TRestSettings {
    btScalar speed = 0.05f;          // bodies slower than this (m/s) ...
    btScalar spin = 0.02f;           // ... and this (rad/s) ...
    btScalar keep = 0.3f;            // ... keep this much of their speeds when they are at rest
    btScalar contactDistance = 0.01f;  // contact points farther apart do not support
    btScalar edgeAllowance = 0.002f;   // a load this close outside the support still stands on it
    int historyUpdates = 4;            // updates whose support points make up the support
};

// Damps the dynamic bodies given (static ones are simply not listed) from the contacts the
// dispatcher holds from the last step. Call it after the forces of the update are known and
// before the step: the speeds read after the step are then the ones the bodies moved with.
void DampBodiesAtRest(const std::vector<TRestBody>& bodies, btDispatcher& dispatcher, const TRestSettings& settings);

} // namespace newton_rest
