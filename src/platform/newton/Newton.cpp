// The rigid-body interface over Bullet. See Newton.h for the conventions and the step order.
#include "newton/Newton.h"

#include "newton_internal.h"
#include "newton_rest.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace newton_detail;

namespace {

// Solver and contact settings (documented in Newton.h).
constexpr int kSolverIterations = 60;
constexpr btScalar kWarmStarting = 0.9f;
constexpr btScalar kContactBreaking = 0.02f;
constexpr btScalar kErpSoft = 0.1f;            // contact error reduction: kErpMin + kErpSoft * (1 - softness)
constexpr btScalar kErpMin = 0.05f;
constexpr btScalar kDamping = 0.1f;
constexpr btScalar kContactDistance = 0.01f;   // points farther apart are not reported
// Compared in squared form in ProcessContacts, which spares a square root per contact point.
constexpr btScalar kStaticSlipSpeed = 0.1f;    // tangential speed below which static friction holds

const newton_rest::TRestSettings kRest{};

constexpr float kDefaultStaticFriction = 0.9f;
constexpr float kDefaultKineticFriction = 0.5f;
constexpr float kDefaultElasticity = 0.4f;
constexpr float kDefaultSoftness = 0.1f;

// Softer contacts correct penetration more slowly: softness 0 gives 0.15, the default 0.1 gives
// 0.1 * 0.9 + 0.05 = 0.14, and 1 gives 0.05. Values outside 0 to 1 are clamped, and a non-finite
// value counts as the default, since clamping would let a NaN through.
btScalar SoftnessToErp(float softness) {
    const float s = std::isfinite(softness) ? std::clamp(softness, 0.0f, 1.0f) : kDefaultSoftness;
    return kErpSoft * (1.0f - s) + kErpMin;
}

struct PairKey {
    int a, b;
    // Orders by a, then by b, the strict ordering std::map needs to tell keys apart.
    bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
};

// The smaller id goes first, so (3, 1) and (1, 3) reach the same entry and the caller's order does
// not matter.
PairKey MakeKey(int id0, int id1) { return id0 <= id1 ? PairKey{id0, id1} : PairKey{id1, id0}; }

// Settings of two material groups. A new map entry starts with these defaults, so setting one
// value leaves the others at theirs.
struct PairData {
    bool collidable = true;
    float staticFriction = kDefaultStaticFriction;
    float kineticFriction = kDefaultKineticFriction;
    float elasticity = kDefaultElasticity;
    float softness = kDefaultSoftness;
    // Decides whether ProcessContacts gathers the pair for callbacks at all; friction, elasticity
    // and softness apply either way.
    bool hasCallback = false;
    void* userData = nullptr;
    NewtonContactBegin begin = nullptr;
    NewtonContactProcess process = nullptr;
    NewtonContactEnd end = nullptr;
};

const PairData kDefaultPair{};

} // namespace

// One contact point as the process callback sees it. It lives on the stack of ProcessContacts, so
// a pointer to it must not be kept after the callback returns.
struct NewtonContact {
    btVector3 position, normal, dir0, dir1, relativeVelocity;
};

// The handle passed to the contact callbacks. pair is set throughout, but contact is only set
// while the process callback runs; in begin and end it is null.
struct NewtonMaterial {
    const PairData* pair = nullptr;
    const NewtonContact* contact = nullptr;
};

// A body as the caller sees it, wrapped round a Bullet body whose user pointer leads back here.
// Its shape comes from collision, on which the body holds a reference, so rigid has to go before
// that reference is released.
struct NewtonBody {
    NewtonWorld* world = nullptr;
    std::unique_ptr<btRigidBody> rigid;
    NewtonCollision* collision = nullptr;
    void* userData = nullptr;
    NewtonSetTransform transformCallback = nullptr;
    NewtonApplyForceAndTorque forceCallback = nullptr;
    NewtonBodyDestructor destructorCallback = nullptr;
    float mass = 0, ixx = 0, iyy = 0, izz = 0;
    int group = 0;
    bool autoFreeze = true;
    // Opens the force and torque setters; true only while this body's own force callback runs.
    bool inForceCallback = false;
    // Set once, when the body is found outside the world box, and never cleared. The body stays in
    // the world's list but no longer collides, gets no forces and is not woken again.
    bool leftWorld = false;
    btVector3 force{0, 0, 0}, torque{0, 0, 0};
    newton_rest::TSupportHistory support;  // for the rest damping

    // A tree collision is always static: a mass given to such a body is stored but does not make
    // it move.
    bool Dynamic() const { return mass > 0 && collision->kind != CollisionKind::Tree; }
};

namespace {

// Relies on the user pointer set in NewtonCreateBody.
NewtonBody* BodyOf(const btCollisionObject* o) { return static_cast<NewtonBody*>(o->getUserPointer()); }
NewtonBody* Mut(const NewtonBody* b) { return const_cast<NewtonBody*>(b); }

} // namespace

struct NewtonWorld;

namespace {

class Dispatcher : public btCollisionDispatcher {
public:
    Dispatcher(btCollisionConfiguration* config, NewtonWorld* world) : btCollisionDispatcher(config), world_(world) {}
    // The pair table is asked every step, so a change of collidable takes effect at once.
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
    bool needsResponse(const btCollisionObject* a, const btCollisionObject* b) override;

private:
    NewtonWorld* world_;
};

// Overrides the one call Bullet makes after collision detection and before solving, so that
// contacts can be adjusted in between.
class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    DynamicsWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s, btCollisionConfiguration* c,
                  NewtonWorld* world)
        : btDiscreteDynamicsWorld(d, b, s, c), world_(world) {}
    void solveConstraints(btContactSolverInfo& info) override;

private:
    NewtonWorld* world_;
};

} // namespace

// The order of the members matters: the dispatcher and the dynamics world are built from the
// members above them, and destruction in reverse order takes the dynamics world down first. Both
// get this while the world is still under construction and must only store it there.
struct NewtonWorld {
    btDefaultCollisionConfiguration config;
    Dispatcher dispatcher{&config, this};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    DynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config, this};
    std::vector<NewtonBody*> bodies;   // creation order
    std::map<PairKey, PairData> pairs;
    // Group 0 is the default group, so created groups start at 1.
    int nextGroup = 1;
    btVector3 boxMin{-100, -100, -100}, boxMax{100, 100, 100};
    NewtonBodyLeaveWorld leaveWorld = nullptr;
    float timestep = 0.0f;

    NewtonWorld() {
        // Bullet adds no weight of its own; gravity has to come in through each body's force
        // callback.
        dynamics.setGravity(btVector3(0, 0, 0));
        btContactSolverInfo& info = dynamics.getSolverInfo();
        info.m_numIterations = kSolverIterations;
        // Two friction directions let friction act across the whole contact plane instead of along
        // a single line.
        info.m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS | SOLVER_ENABLE_FRICTION_DIRECTION_CACHING;
        // Split impulse pushes overlapping bodies apart without adding that push to their
        // velocities, so deep contacts do not make them jump.
        info.m_splitImpulse = 1;
        info.m_warmstartingFactor = kWarmStarting;
        // Every shape's breaking threshold is this times its size (Bullet scales it per shape).
        gContactBreakingThreshold = kContactBreaking;
    }

    // Looks up without inserting; a pair that was never configured gets the shared defaults.
    const PairData& Pair(int g0, int g1) const {
        auto it = pairs.find(MakeKey(g0, g1));
        return it == pairs.end() ? kDefaultPair : it->second;
    }

    bool Collides(const NewtonBody* a, const NewtonBody* b) const {
        if (!a || !b || a == b)
            return false;
        // Two bodies that cannot move have nothing to solve between them.
        if (!a->Dynamic() && !b->Dynamic())
            return false;
        if (a->leftWorld || b->leftWorld)
            return false;
        return Pair(a->group, b->group).collidable;
    }

    // Static bodies are masked against each other, so the broadphase never pairs them. Bullet
    // takes the filter when a body is added, which is why a change of mass has to remove the body
    // and add it again.
    void AddToDynamics(NewtonBody* b) {
        if (b->Dynamic())
            dynamics.addRigidBody(b->rigid.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        else
            dynamics.addRigidBody(b->rigid.get(), btBroadphaseProxy::StaticFilter,
                                  btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    }

    void ProcessContacts();
    void DampBodiesAtRest();
};

namespace {

bool Dispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
    // The pair table is asked first; Bullet's own test still applies afterwards, for instance to
    // skip two bodies that are both asleep.
    return world_->Collides(BodyOf(a), BodyOf(b)) && btCollisionDispatcher::needsCollision(a, b);
}

bool Dispatcher::needsResponse(const btCollisionObject* a, const btCollisionObject* b) {
    return world_->Collides(BodyOf(a), BodyOf(b)) && btCollisionDispatcher::needsResponse(a, b);
}

void DynamicsWorld::solveConstraints(btContactSolverInfo& info) {
    // Has to come first: the solver copies friction, restitution and error reduction from the
    // points when it sets up its constraints.
    world_->ProcessContacts();
    btDiscreteDynamicsWorld::solveConstraints(info);
}

// Bullet expects the offset from the centre of mass, not a world position, and adds the part of
// the velocity that comes from spin.
btVector3 PointVelocity(const btRigidBody* rb, const btVector3& p) {
    return rb->getVelocityInLocalPoint(p - rb->getCenterOfMassPosition());
}

} // namespace

namespace {

// Whether p lies inside or on the triangle abc, seen along the normal n.
bool InsideTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c,
                    const btVector3& n) {
    constexpr btScalar kTolerance = 1e-3f;
    // Each value is positive on one side of an edge and negative on the other; accepting all of
    // either sign makes the winding irrelevant. With a = (0,0), b = (4,0), c = (0,4) and n along
    // z, the point (1,1) gives 4, 8 and 4 and is inside, while (4,4) gives 16, -16 and 16 and is
    // outside.
    const btScalar s0 = (b - a).cross(p - a).dot(n);
    const btScalar s1 = (c - b).cross(p - b).dot(n);
    const btScalar s2 = (a - c).cross(p - c).dot(n);
    return (s0 >= -kTolerance && s1 >= -kTolerance && s2 >= -kTolerance) ||
           (s0 <= kTolerance && s1 <= kTolerance && s2 <= kTolerance);
}

// A full manifold keeps its deepest point whatever comes. When that point is an old one that no
// longer marks a corner of the contact, a real corner is thrown out and found again on every
// step, without its warm-start impulse, and the stack above it shakes. A point inside the
// triangle of the other three adds nothing to the support: drop it.
void DropInnerPoint(btPersistentManifold* m) {
    // Four points are the most a manifold holds, so only then can a new point push an old one out.
    if (m->getNumContacts() != 4)
        return;
    // The first point's normal stands for all four, which decides the direction the triangles are
    // viewed from.
    const btVector3 n = m->getContactPoint(0).m_normalWorldOnB;
    for (int k = 0; k < 4; ++k) {
        btVector3 q[3];
        int j = 0;
        for (int i = 0; i < 4; ++i)
            if (i != k)
                q[j++] = m->getContactPoint(i).getPositionWorldOnB();
        if (InsideTriangle(m->getContactPoint(k).getPositionWorldOnB(), q[0], q[1], q[2], n)) {
            // One removal is enough to free a slot. Going on would also be wrong, because removing
            // a point moves another into its place.
            m->removeContactPoint(k);
            return;
        }
    }
}

} // namespace

namespace {

// An ordered pair of bodies (a compound's manifolds may list a pair the other way round; that is
// a pair of its own, as the callbacks see it).
using BodyPairKey = std::pair<const NewtonBody*, const NewtonBody*>;

// Mixing in shifted bits of the first hash makes the result depend on the order, so a pair and its
// reverse normally land in different buckets.
struct BodyPairHash {
    std::size_t operator()(const BodyPairKey& k) const noexcept {
        const std::size_t a = std::hash<const NewtonBody*>{}(k.first);
        const std::size_t b = std::hash<const NewtonBody*>{}(k.second);
        return a ^ (b + 0x9e3779b97f4a7c15u + (a << 6) + (a >> 2));
    }
};

} // namespace

// Between collision detection and the solver: material values on every point, then the contact
// callbacks pair by pair of bodies.
void NewtonWorld::ProcessContacts() {
    // The first loop sets material values on every colliding manifold and groups those with
    // callbacks by body pair; the second loop runs the callbacks once per group. Pairs are kept in
    // the order they were first met, with the map only finding their slot, so the callback order
    // does not depend on hashing.
    struct BodyPair {
        NewtonBody* b0;
        NewtonBody* b1;
        std::vector<btPersistentManifold*> manifolds;
    };
    std::vector<BodyPair> order;
    std::unordered_map<BodyPairKey, std::size_t, BodyPairHash> index;

    const int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0)
            continue;
        NewtonBody* b0 = BodyOf(m->getBody0());
        NewtonBody* b1 = BodyOf(m->getBody1());
        // A manifold can outlive a change of settings, so the pair is tested again here.
        if (!Collides(b0, b1))
            continue;
        // Done before the loop below, as it can reduce the number of points.
        DropInnerPoint(m);
        const PairData& pair = Pair(b0->group, b1->group);
        const btRigidBody* r0 = b0->rigid.get();
        const btRigidBody* r1 = b1->rigid.get();
        for (int k = 0; k < m->getNumContacts(); ++k) {
            btManifoldPoint& cp = m->getContactPoint(k);
            const btVector3& p = cp.getPositionWorldOnB();
            const btVector3 v = PointVelocity(r0, p) - PointVelocity(r1, p);
            // Taking out the part along the normal leaves only the sliding motion.
            const btVector3 tangential = v - cp.m_normalWorldOnB * v.dot(cp.m_normalWorldOnB);
            // The speeds are compared squared, against 0.01: sliding at 0.05 gives 0.0025 and
            // static friction, sliding at 0.2 gives 0.04 and kinetic friction. The choice is made
            // anew for each point on every step.
            cp.m_combinedFriction = tangential.length2() < kStaticSlipSpeed * kStaticSlipSpeed
                                        ? pair.staticFriction
                                        : pair.kineticFriction;
            cp.m_combinedRestitution = pair.elasticity;
            cp.m_contactERP = SoftnessToErp(pair.softness);
            // Bullet ignores the point's own error reduction unless this flag is set.
            cp.m_contactPointFlags |= BT_CONTACT_FLAG_HAS_CONTACT_ERP;
        }
        if (!pair.hasCallback)
            continue;
        // For a pair met for the first time, order.size() is the index the push_back below will
        // fill; otherwise the stored index is kept.
        const auto [it, added] = index.try_emplace(BodyPairKey{b0, b1}, order.size());
        if (added)
            order.push_back({b0, b1, {}});
        order[it->second].manifolds.push_back(m);
    }

    for (BodyPair& bp : order) {
        // The reference stays valid even if a callback configures another pair: a pair with
        // callbacks has its own map entry, and std::map does not move entries on insertion.
        const PairData& pair = Pair(bp.b0->group, bp.b1->group);
        // Bullet also keeps points whose surfaces are still slightly apart. A pair with nothing
        // but such points gets no callbacks on this step.
        bool touching = false;
        for (btPersistentManifold* m : bp.manifolds)
            for (int k = 0; k < m->getNumContacts() && !touching; ++k)
                touching = m->getContactPoint(k).getDistance() <= kContactDistance;
        if (!touching)
            continue;
        NewtonMaterial material;
        material.pair = &pair;
        const int accepted = pair.begin ? pair.begin(&material, bp.b0, bp.b1) : 1;
        // A zero from begin rejects the whole contact for this step: without points the solver has
        // nothing to hold the bodies apart with. Neither process nor end is called then.
        if (!accepted) {
            for (btPersistentManifold* m : bp.manifolds)
                m->clearManifold();
            continue;
        }
        const btRigidBody* r0 = bp.b0->rigid.get();
        const btRigidBody* r1 = bp.b1->rigid.get();
        for (btPersistentManifold* m : bp.manifolds) {
            // Manifolds of a compound may list the pair's bodies the other way round.
            const bool swapped = BodyOf(m->getBody0()) != bp.b0;
            // k advances only when a point stays. Removing a point moves the last one into slot k,
            // so the same index must be looked at again: with points A, B, C, removing A puts C in
            // slot 0, and C would be skipped if k moved on.
            for (int k = 0; k < m->getNumContacts();) {
                btManifoldPoint& cp = m->getContactPoint(k);
                // The point is kept for the solver but not shown to the callback.
                if (cp.getDistance() > kContactDistance) {
                    ++k;
                    continue;
                }
                NewtonContact contact;
                // The midpoint between the two surfaces, so the position favours neither body when
                // they overlap or are slightly apart.
                contact.position = (cp.getPositionWorldOnA() + cp.getPositionWorldOnB()) * 0.5f;
                contact.normal = swapped ? -cp.m_normalWorldOnB : cp.m_normalWorldOnB;
                // Fills in two unit vectors at right angles to the normal and to each other; they
                // serve as the axes for the tangent speeds.
                btPlaneSpace1(contact.normal, contact.dir0, contact.dir1);
                contact.relativeVelocity = PointVelocity(r0, contact.position) - PointVelocity(r1, contact.position);
                material.contact = &contact;
                const int keep = pair.process ? pair.process(&material, &contact) : 1;
                // The contact is a local of this iteration, so the handle must not keep pointing
                // to it; the getters return zeros from here until the next point is set.
                material.contact = nullptr;
                if (!keep) {
                    m->removeContactPoint(k);
                    continue;
                }
                ++k;
            }
        }
        // Runs even when process has removed every point of the pair.
        if (pair.end)
            pair.end(&material);
    }
}

// Hands over the movable bodies still in the world, each with this step's force and its own
// support history. NewtonUpdate must have run the force callbacks by then, or the forces would
// still be zero or incomplete.
void NewtonWorld::DampBodiesAtRest() {
    std::vector<newton_rest::TRestBody> moving;
    for (NewtonBody* b : bodies)
        if (b->Dynamic() && !b->leftWorld)
            moving.push_back({b->rigid.get(), b->force, &b->support});
    newton_rest::DampBodiesAtRest(moving, dispatcher, kRest);
}

// ---- World ----

NewtonWorld* NewtonCreate(NewtonAllocMemory, NewtonFreeMemory) { return new NewtonWorld; }

void NewtonDestroy(const NewtonWorld* world) {
    if (!world)
        return;
    auto* w = const_cast<NewtonWorld*>(world);
    // Each call takes its body out of the list, so the loop ends. The destructor callbacks still
    // find a complete world, because it is deleted last.
    while (!w->bodies.empty())
        NewtonDestroyBody(w, w->bodies.back());
    delete w;
}

void NewtonUpdate(const NewtonWorld* world, float timestep) {
    // A zero, negative or non-finite step changes nothing, not even the value NewtonGetTimeStep
    // returns.
    if (!world || !std::isfinite(timestep) || timestep <= 0.0f)
        return;
    auto* w = const_cast<NewtonWorld*>(world);
    w->timestep = timestep;

    // A callback may not add or remove bodies, but iterate over a copy all the same.
    const std::vector<NewtonBody*> bodies = w->bodies;
    for (NewtonBody* b : bodies) {
        // Cleared for static bodies as well, so a force read back never dates from an earlier
        // update.
        b->force.setZero();
        b->torque.setZero();
        if (!b->Dynamic() || b->leftWorld)
            continue;
        if (b->forceCallback) {
            // Set around the call alone, so a callback can only apply forces to the body it was
            // called for.
            b->inForceCallback = true;
            b->forceCallback(b);
            b->inForceCallback = false;
        }
        btRigidBody* rb = b->rigid.get();
        // Bullet adds forces up, so old ones are cleared to make the totals exactly those of this
        // step.
        rb->clearForces();
        rb->applyCentralForce(b->force);
        rb->applyTorque(b->torque);
    }
    // Before the step, not after it: the speeds read back are then the ones the bodies moved with.
    w->DampBodiesAtRest();

    std::vector<btTransform> before;
    // Positions from before the step, in the order of bodies, so that the same index finds them
    // again afterwards.
    before.reserve(bodies.size());
    for (NewtonBody* b : bodies)
        before.push_back(b->rigid->getWorldTransform());

    // With 0 substeps Bullet makes a single step of exactly timestep, instead of cutting it into
    // fixed steps and interpolating the rest.
    w->dynamics.stepSimulation(timestep, 0, timestep);

    for (std::size_t i = 0; i < bodies.size(); ++i) {
        NewtonBody* b = bodies[i];
        const btTransform& t = b->rigid->getWorldTransform();
        // The comparison is exact, so a sleeping or static body that was not moved gets no
        // callback, and even a tiny movement is reported.
        if (b->transformCallback && !(t == before[i])) {
            float m[16];
            ToMatrix(t, m);
            b->transformCallback(b, m);
        }
    }
    for (NewtonBody* b : bodies) {
        if (b->leftWorld)
            continue;
        btVector3 lo, hi;
        b->rigid->getAabb(lo, hi);
        // An overlap test on all three axes: a body has left only when its bounds lie wholly
        // outside on at least one. With the default box, x from 99 to 101 is still inside and x
        // from 101 to 103 is not.
        const bool inside = lo.x() <= w->boxMax.x() && hi.x() >= w->boxMin.x() && lo.y() <= w->boxMax.y() &&
                            hi.y() >= w->boxMin.y() && lo.z() <= w->boxMax.z() && hi.z() >= w->boxMin.z();
        if (inside)
            continue;
        // Set before the callback, and checked at the top of the loop, so each body is reported
        // once.
        b->leftWorld = true;
        btRigidBody* rb = b->rigid.get();
        rb->setLinearVelocity(btVector3(0, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
        // The forced form is needed because the ordinary setter does not change a body whose
        // deactivation is disabled, as it is with auto-freeze off.
        rb->forceActivationState(DISABLE_SIMULATION);
        if (w->leaveWorld)
            w->leaveWorld(b);
    }
}

float NewtonGetTimeStep(const NewtonWorld* world) { return world ? world->timestep : 0.0f; }

// Takes effect at the end of the next update. Bodies that have already left do not come back when
// the box grows.
void NewtonSetWorldSize(const NewtonWorld* world, const float* minPoint, const float* maxPoint) {
    if (!world || !minPoint || !maxPoint)
        return;
    auto* w = const_cast<NewtonWorld*>(world);
    w->boxMin = btVector3(minPoint[0], minPoint[1], minPoint[2]);
    w->boxMax = btVector3(maxPoint[0], maxPoint[1], maxPoint[2]);
}

void NewtonSetBodyLeaveWorldEvent(const NewtonWorld* world, NewtonBodyLeaveWorld callback) {
    if (world)
        const_cast<NewtonWorld*>(world)->leaveWorld = callback;
}

// ---- Materials ----

int NewtonMaterialGetDefaultGroupID(const NewtonWorld*) { return 0; }

int NewtonMaterialCreateGroupID(const NewtonWorld* world) {
    // Ids count upwards and are not reused; without a world the default group is returned.
    return world ? const_cast<NewtonWorld*>(world)->nextGroup++ : 0;
}

namespace {
// Indexing the map creates the entry with default values when it is missing, so only the setters
// should use this; reading goes through NewtonWorld::Pair.
PairData* PairFor(const NewtonWorld* world, int id0, int id1) {
    return world ? &const_cast<NewtonWorld*>(world)->pairs[MakeKey(id0, id1)] : nullptr;
}
} // namespace

void NewtonMaterialSetDefaultCollidable(const NewtonWorld* world, int id0, int id1, int state) {
    if (PairData* p = PairFor(world, id0, id1)) {
        // Needs no wake-up or rebuild, as the dispatcher and ProcessContacts look the pair up on
        // each step.
        p->collidable = state != 0;
    }
}

void NewtonMaterialSetDefaultFriction(const NewtonWorld* world, int id0, int id1, float staticFriction,
                                      float kineticFriction) {
    if (PairData* p = PairFor(world, id0, id1)) {
        p->staticFriction = staticFriction;
        p->kineticFriction = kineticFriction;
    }
}

void NewtonMaterialSetDefaultElasticity(const NewtonWorld* world, int id0, int id1, float elasticCoef) {
    if (PairData* p = PairFor(world, id0, id1))
        p->elasticity = elasticCoef;
}

void NewtonMaterialSetDefaultSoftness(const NewtonWorld* world, int id0, int id1, float softnessCoef) {
    if (PairData* p = PairFor(world, id0, id1))
        p->softness = softnessCoef;
}

void NewtonMaterialSetCollisionCallback(const NewtonWorld* world, int id0, int id1, void* userData,
                                        NewtonContactBegin begin, NewtonContactProcess process,
                                        NewtonContactEnd end) {
    if (PairData* p = PairFor(world, id0, id1)) {
        // Passing three null callbacks switches the reporting off, and the pair's contacts are
        // then only solved.
        p->hasCallback = begin || process || end;
        p->userData = userData;
        p->begin = begin;
        p->process = process;
        p->end = end;
    }
}

void* NewtonMaterialGetMaterialPairUserData(const NewtonMaterial* material) {
    return material && material->pair ? material->pair->userData : nullptr;
}

void NewtonMaterialGetContactPositionAndNormal(const NewtonMaterial* material, float* position, float* normal) {
    // Outside the process callback there is no current contact, and zeros are stored.
    const NewtonContact* c = material ? material->contact : nullptr;
    Store(c ? c->position : btVector3(0, 0, 0), position);
    Store(c ? c->normal : btVector3(0, 0, 0), normal);
}

void NewtonMaterialGetContactTangentDirections(const NewtonMaterial* material, float* dir0, float* dir1) {
    const NewtonContact* c = material ? material->contact : nullptr;
    Store(c ? c->dir0 : btVector3(0, 0, 0), dir0);
    Store(c ? c->dir1 : btVector3(0, 0, 0), dir1);
}

float NewtonMaterialGetContactNormalSpeed(const NewtonMaterial* material, const NewtonContact* contact) {
    // Only the contact now being processed is accepted; any other pointer gives 0 without being
    // read.
    if (!material || !contact || material->contact != contact)
        return 0.0f;
    // Velocity of the first body relative to the second, measured along the normal from the second
    // towards the first: positive when they separate, negative when they approach.
    return contact->relativeVelocity.dot(contact->normal);
}

float NewtonMaterialGetContactTangentSpeed(const NewtonMaterial* material, const NewtonContact* contact, int index) {
    // Index 0 and 1 choose the two tangent directions; any other index gives 0.
    if (!material || !contact || material->contact != contact || index < 0 || index > 1)
        return 0.0f;
    return contact->relativeVelocity.dot(index == 0 ? contact->dir0 : contact->dir1);
}

// ---- Bodies ----

NewtonBody* NewtonCreateBody(const NewtonWorld* world, const NewtonCollision* collision) {
    if (!world || !collision)
        return nullptr;
    auto* w = const_cast<NewtonWorld*>(world);
    auto* b = new NewtonBody;
    b->world = w;
    b->collision = const_cast<NewtonCollision*>(collision);
    // The body's own reference keeps the collision alive even if the caller releases it;
    // NewtonDestroyBody gives it back.
    Retain(b->collision);
    // Mass 0 makes the body static until NewtonBodySetMassMatrix gives it a valid mass. No motion
    // state is used, so positions are read from the rigid body itself.
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, b->collision->BodyShape());
    // Bullet scales the speed by (1 - damping) to the power of the step, so a free body moving at
    // 10 is down to about 9 after one second.
    info.m_linearDamping = kDamping;
    info.m_angularDamping = kDamping;
    // Only a starting value: ProcessContacts overwrites friction and restitution on each contact
    // point from the pair table.
    info.m_friction = kDefaultKineticFriction;
    info.m_restitution = 0.0f;
    b->rigid = std::make_unique<btRigidBody>(info);
    b->rigid->setUserPointer(b);
    // Friction anchors hold a resting contact where it is instead of letting it creep.
    b->rigid->setCollisionFlags(b->rigid->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT |
                                btCollisionObject::CF_HAS_FRICTION_ANCHOR);
    w->bodies.push_back(b);
    w->AddToDynamics(b);
    return b;
}

void NewtonDestroyBody(const NewtonWorld*, const NewtonBody* body) {
    if (!body)
        return;
    NewtonBody* b = Mut(body);
    // Called while the body is still complete, so the callback can read its user data and matrix.
    if (b->destructorCallback)
        b->destructorCallback(b);
    NewtonWorld* w = b->world;
    // The world argument is ignored in favour of the one the body was created in. The Bullet world
    // must let go of the body before it is freed.
    w->dynamics.removeRigidBody(b->rigid.get());
    w->bodies.erase(std::remove(w->bodies.begin(), w->bodies.end(), b), w->bodies.end());
    // The Bullet body refers to the collision's shape, so it goes before the reference on the
    // collision is released.
    b->rigid.reset();
    Release(b->collision);
    delete b;
}

NewtonWorld* NewtonBodyGetWorld(const NewtonBody* body) { return body ? body->world : nullptr; }
void NewtonBodySetUserData(const NewtonBody* body, void* userData) {
    if (body)
        Mut(body)->userData = userData;
}
void* NewtonBodyGetUserData(const NewtonBody* body) { return body ? body->userData : nullptr; }
void NewtonBodySetTransformCallback(const NewtonBody* body, NewtonSetTransform callback) {
    if (body)
        Mut(body)->transformCallback = callback;
}
void NewtonBodySetForceAndTorqueCallback(const NewtonBody* body, NewtonApplyForceAndTorque callback) {
    if (body)
        Mut(body)->forceCallback = callback;
}
void NewtonBodySetDestructorCallback(const NewtonBody* body, NewtonBodyDestructor callback) {
    if (body)
        Mut(body)->destructorCallback = callback;
}

void NewtonBodySetMassMatrix(const NewtonBody* body, float mass, float Ixx, float Iyy, float Izz) {
    if (!body)
        return;
    NewtonBody* b = Mut(body);
    NewtonWorld* w = b->world;
    // One bad value discards all four and makes the body static, so a body never ends up with a
    // mass but no inertia.
    const bool valid = Positive(mass) && Positive(Ixx) && Positive(Iyy) && Positive(Izz);
    b->mass = valid ? mass : 0.0f;
    b->ixx = valid ? Ixx : 0.0f;
    b->iyy = valid ? Iyy : 0.0f;
    b->izz = valid ? Izz : 0.0f;
    btRigidBody* rb = b->rigid.get();
    // Taken out and added again below, because Bullet sorts bodies into static and moving ones,
    // with their filters, when they are added.
    w->dynamics.removeRigidBody(rb);
    int flags = rb->getCollisionFlags();
    if (b->Dynamic()) {
        rb->setMassProps(b->mass, btVector3(b->ixx, b->iyy, b->izz));
        flags &= ~btCollisionObject::CF_STATIC_OBJECT;
    } else {
        // The speeds are cleared too, since contacts would otherwise treat the resting body as
        // moving and drag others along.
        rb->setMassProps(0.0f, btVector3(0, 0, 0));
        rb->setLinearVelocity(btVector3(0, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
        flags |= btCollisionObject::CF_STATIC_OBJECT;
    }
    rb->setCollisionFlags(flags);
    // Brings the inertia in world axes up to date with the new values and the current orientation.
    rb->updateInertiaTensor();
    b->support.Clear();
    w->AddToDynamics(b);
    // Must follow AddToDynamics: Bullet puts a static body to sleep when it is added, and one that
    // has just received its mass would otherwise stay asleep in mid-air. A body that has left the
    // world stays disabled.
    if (!b->leftWorld)
        rb->forceActivationState(b->autoFreeze ? ACTIVE_TAG : DISABLE_DEACTIVATION);
}

void NewtonBodyGetMassMatrix(const NewtonBody* body, float* mass, float* Ixx, float* Iyy, float* Izz) {
    const float values[4] = {body ? body->mass : 0.0f, body ? body->ixx : 0.0f, body ? body->iyy : 0.0f,
                             body ? body->izz : 0.0f};
    // Each output pointer may be null and is then skipped; a missing body reads as zeros.
    if (mass) *mass = values[0];
    if (Ixx) *Ixx = values[1];
    if (Iyy) *Iyy = values[2];
    if (Izz) *Izz = values[3];
}

void NewtonBodySetMatrix(const NewtonBody* body, const float* matrix) {
    // A single NaN or infinity in a transform would spread to whatever the body touches, so the
    // whole matrix is refused.
    if (!body || !matrix || !MatrixFinite(matrix))
        return;
    NewtonBody* b = Mut(body);
    const btTransform t = FromMatrix(matrix);
    btRigidBody* rb = b->rigid.get();
    rb->setWorldTransform(t);
    // Bullet keeps a second transform for interpolation; both are set so that nothing of the old
    // position remains.
    rb->setInterpolationWorldTransform(t);
    // The recorded support belongs to the old place and would mislead the rest damping at the new
    // one.
    b->support.Clear();
    // Gives the broadphase the new bounds at once instead of at the next step.
    b->world->dynamics.updateSingleAabb(rb);
    if (!b->leftWorld)
        rb->activate(true);
}

void NewtonBodyGetMatrix(const NewtonBody* body, float* matrix) {
    if (!matrix)
        return;
    if (!body) {
        ToMatrix(btTransform::getIdentity(), matrix);
        return;
    }
    ToMatrix(body->rigid->getWorldTransform(), matrix);
}

void NewtonBodySetMaterialGroupID(const NewtonBody* body, int id) {
    if (body)
        Mut(body)->group = id;
}
int NewtonBodyGetMaterialGroupID(const NewtonBody* body) { return body ? body->group : 0; }

void NewtonBodySetAutoFreeze(const NewtonBody* body, int state) {
    if (!body)
        return;
    NewtonBody* b = Mut(body);
    b->autoFreeze = state != 0;
    // Forced, because the ordinary setter cannot leave the state with deactivation disabled.
    // Either setting also wakes the body.
    if (!b->leftWorld)
        b->rigid->forceActivationState(b->autoFreeze ? ACTIVE_TAG : DISABLE_DEACTIVATION);
}

void NewtonBodySetVelocity(const NewtonBody* body, const float* velocity) {
    // Static bodies are skipped: they would not move, but their contacts would act as if they did.
    if (!body || !Finite3(velocity) || !body->Dynamic())
        return;
    body->rigid->setLinearVelocity(Vec(velocity));
    // A sleeping body is not moved by the solver, so the new speed would have no effect without
    // waking it.
    if (!body->leftWorld)
        body->rigid->activate(true);
}
void NewtonBodyGetVelocity(const NewtonBody* body, float* velocity) {
    Store(body ? body->rigid->getLinearVelocity() : btVector3(0, 0, 0), velocity);
}
void NewtonBodySetOmega(const NewtonBody* body, const float* omega) {
    if (!body || !Finite3(omega) || !body->Dynamic())
        return;
    body->rigid->setAngularVelocity(Vec(omega));
    // Woken for the same reason as after a change of linear velocity.
    if (!body->leftWorld)
        body->rigid->activate(true);
}
void NewtonBodyGetOmega(const NewtonBody* body, float* omega) {
    Store(body ? body->rigid->getAngularVelocity() : btVector3(0, 0, 0), omega);
}

void NewtonBodySetForce(const NewtonBody* body, const float* force) {
    // Outside the callback the value would be lost anyway, as NewtonUpdate clears the force before
    // each callback. This replaces the total so far, including earlier additions, so it belongs
    // before any NewtonBodyAddForce.
    if (body && body->inForceCallback && Finite3(force))
        Mut(body)->force = Vec(force);
}
void NewtonBodyAddForce(const NewtonBody* body, const float* force) {
    if (body && body->inForceCallback && Finite3(force))
        Mut(body)->force += Vec(force);
}
void NewtonBodyAddTorque(const NewtonBody* body, const float* torque) {
    if (body && body->inForceCallback && Finite3(torque))
        Mut(body)->torque += Vec(torque);
}
// Returns what the last force callback left behind; the value stays readable until the next update
// clears it.
void NewtonBodyGetForce(const NewtonBody* body, float* force) { Store(body ? body->force : btVector3(0, 0, 0), force); }
void NewtonBodyGetTorque(const NewtonBody* body, float* torque) {
    Store(body ? body->torque : btVector3(0, 0, 0), torque);
}

void NewtonBodyGetAABB(const NewtonBody* body, float* minPoint, float* maxPoint) {
    btVector3 lo(0, 0, 0), hi(0, 0, 0);
    // Computed from the shape and the current transform, so it is right straight after
    // NewtonBodySetMatrix, without an update in between.
    if (body)
        body->rigid->getAabb(lo, hi);
    Store(lo, minPoint);
    Store(hi, maxPoint);
}

NewtonMaterialPairDefaults NewtonMaterialGetPairDefaults(const NewtonWorld* world, int id0, int id1) {
    // Goes through Pair, so asking about an unconfigured pair returns the defaults without
    // creating an entry.
    const PairData& p = world ? world->Pair(id0, id1) : kDefaultPair;
    NewtonMaterialPairDefaults d;
    d.collidable = p.collidable ? 1 : 0;
    d.staticFriction = p.staticFriction;
    d.kineticFriction = p.kineticFriction;
    d.elasticity = p.elasticity;
    d.softness = p.softness;
    // User data is only reported together with a callback, as nothing would use it otherwise.
    d.userData = p.hasCallback ? p.userData : nullptr;
    return d;
}
