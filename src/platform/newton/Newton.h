// The rigid-body library the physics objects sit on: a small C interface in the shape of the
// classic Newton 1.x calls, implemented over Bullet. Only this folder includes Bullet.
//
// Conventions
// - Matrices are 16 floats in the Direct3D row layout: rows X axis, Y axis, Z axis, position
//   (translation in elements 12..14). Vectors are three floats.
// - Box sizes are full extents. Sphere radii are given per axis (an ellipsoid). Cone, capsule,
//   cylinder and chamfer cylinder lie along the local X axis; their height is the full length
//   (the capsule tip to tip). The chamfer cylinder is a convex approximation: a cylinder of
//   length height whose rim is rounded with radius height/2.
// - The tree primitive (static triangle mesh) is read through a deserialise callback as
//   u32 vertex count, that many f32 x, y, z, u32 triangle count, that many u32 x 3 indices.
// - Collisions are reference counted: a constructor returns one reference held by the caller,
//   NewtonReleaseCollision drops one, and every body and compound holds a reference of its own.
//   A collision does not belong to its world: release it whenever its holder is done with it.
//
// One NewtonUpdate is exactly one fixed step of the given length:
//   1. every dynamic body's force-and-torque callback runs once (forces do not carry over from
//      one update to the next; NewtonBodySetForce/AddForce/AddTorque are honoured only there);
//   2. collision detection; then, pair of bodies by pair of bodies, the material pair's contact
//      callbacks run: begin once, process once per contact point, end once. A pair rejected by
//      begin gets no further callbacks; it, or a point rejected by process, takes no part in this
//      step's solve. Only points
//      with a distance of at most 0.01 are reported and solved;
//   3. the solver and integration;
//   4. the transform callback of every body that moved, then the leave-world callback of every
//      body that left the world box (once per body; such a body is frozen where it left).
//
// Material pairs never set: collidable, static friction 0.9, kinetic friction 0.5,
// elasticity 0.4, softness 0.1. Static friction applies while the contact's tangential speed is
// below 0.1, kinetic friction above. Softness s maps to the contact's error reduction
// ERP = 0.1 * (1 - s) + 0.05 (softer contacts push apart more slowly).
//
// Solver settings, tuned so that a column of 20 stones stands without ever putting bodies to
// rest while a stone whose load falls beyond its support tips as a rigid body does (bench_physics
// checks both: a stone 0.01, 0.02, 0.05 past its support's edge tips off in 3.0, 2.6, 2.0 s, the
// times of the same stones with no rest damping at all; columns of 10 to 30 stones, friction 0.3
// to 1.0 and frames of 1/80 to 1/60 s were checked the same way while tuning):
// - the sequential impulse solver with 60 iterations, two friction directions per contact with
//   the directions cached between steps, warm starting 0.9, split impulse for deep penetration;
// - friction anchors on every body, so that a resting contact holds its place instead of
//   creeping (a creeping contact point is eventually replaced, and the lost impulse kicks the
//   stack);
// - contact error reduction 0.05 + 0.1 * (1 - softness), Bullet's contact breaking threshold
//   (0.02 times a shape's size), a convex margin of 0.005 for boxes, cones, hulls and ellipsoids;
// - a full manifold of four points drops a point that lies inside the triangle of the other
//   three (an old deepest point would otherwise stay for good while a real corner is thrown
//   out and found again on every step, each time without its warm-start impulse);
// - linear and angular damping 0.1 for every body, and rest damping. Without it the solver's
//   small errors grow into a sway of a tall column that never settles (0.12 m/s after 5 s for 20
//   stones; uniform damping of 0.2 or 0.3 holds that one column but not the others, more solver
//   iterations, two sub-steps and Bullet's MLCP solvers do not hold it either). Before each step a
//   body slower than 0.05 m/s and 0.02 rad/s keeps 0.3 of its speeds when it rests: it touches a
//   support now; its force (gravity) pulls it against the supports' mean normal within the
//   friction cone of their contacts; its load (its own weight at its centre of mass, plus what
//   rests on it, pressing where it stands on it) falls, seen along its force, inside the hull of
//   the points supporting it over the last four updates or at most 0.002 beyond it; and every body
//   it rests on rests too. A body whose load falls beyond its support, that friction cannot hold
//   on a slope, or that stands on one that moves is left to the physics alone. The damping comes
//   before the step, so the speeds read back are those the body moved with in the last update.
// Auto-freeze off means the body is never deactivated (the game switches it off for every
// body; with it on a resting body may sleep as Bullet decides).
#pragma once

#include <cstddef>

struct NewtonWorld;
struct NewtonBody;
struct NewtonCollision;
struct NewtonMaterial;
struct NewtonContact;

using NewtonAllocMemory = void* (*)(int sizeInBytes);
using NewtonFreeMemory = void (*)(void* ptr, int sizeInBytes);
using NewtonBodyLeaveWorld = void (*)(const NewtonBody* body);
using NewtonSetTransform = void (*)(const NewtonBody* body, const float* matrix);
using NewtonApplyForceAndTorque = void (*)(const NewtonBody* body);
using NewtonBodyDestructor = void (*)(const NewtonBody* body);
using NewtonContactBegin = int (*)(const NewtonMaterial* material, const NewtonBody* body0, const NewtonBody* body1);
using NewtonContactProcess = int (*)(const NewtonMaterial* material, const NewtonContact* contact);
using NewtonContactEnd = void (*)(const NewtonMaterial* material);
using NewtonDeserialize = void (*)(void* serializeHandle, void* buffer, std::size_t size);
using NewtonTreeCollisionCallback = void (*)(const NewtonBody* body, const NewtonBody* treeBody,
                                             const float* vertex, int vertexStrideInBytes, int indexCount,
                                             const int* indexArray);

// World. The allocator functions are accepted for the call's shape; the layer uses its own.
NewtonWorld* NewtonCreate(NewtonAllocMemory mallocFnt, NewtonFreeMemory freeFnt);
// Destroys every body still in the world (running its destructor callback), then the world.
void NewtonDestroy(const NewtonWorld* world);
void NewtonUpdate(const NewtonWorld* world, float timestep);
// The step of the update running now, or of the last one.
float NewtonGetTimeStep(const NewtonWorld* world);
void NewtonSetWorldSize(const NewtonWorld* world, const float* minPoint, const float* maxPoint);
void NewtonSetBodyLeaveWorldEvent(const NewtonWorld* world, NewtonBodyLeaveWorld callback);

// Material groups and the defaults of each pair of groups (either order of the pair).
int NewtonMaterialGetDefaultGroupID(const NewtonWorld* world);
int NewtonMaterialCreateGroupID(const NewtonWorld* world);
void NewtonMaterialSetDefaultCollidable(const NewtonWorld* world, int id0, int id1, int state);
void NewtonMaterialSetDefaultFriction(const NewtonWorld* world, int id0, int id1, float staticFriction,
                                      float kineticFriction);
void NewtonMaterialSetDefaultElasticity(const NewtonWorld* world, int id0, int id1, float elasticCoef);
void NewtonMaterialSetDefaultSoftness(const NewtonWorld* world, int id0, int id1, float softnessCoef);
void NewtonMaterialSetCollisionCallback(const NewtonWorld* world, int id0, int id1, void* userData,
                                        NewtonContactBegin begin, NewtonContactProcess process,
                                        NewtonContactEnd end);

// Inside the contact callbacks.
void* NewtonMaterialGetMaterialPairUserData(const NewtonMaterial* material);
// Position and normal of the point being processed (the normal points from body1 towards body0);
// zeros outside the process callback.
void NewtonMaterialGetContactPositionAndNormal(const NewtonMaterial* material, float* position, float* normal);
void NewtonMaterialGetContactTangentDirections(const NewtonMaterial* material, float* dir0, float* dir1);
// Body0's velocity relative to body1 at the point, projected on the normal or on a tangent
// direction (so normal * normal speed + the two tangent terms give the relative velocity);
// 0 without a contact.
float NewtonMaterialGetContactNormalSpeed(const NewtonMaterial* material, const NewtonContact* contact);
float NewtonMaterialGetContactTangentSpeed(const NewtonMaterial* material, const NewtonContact* contact, int index);

// Bodies. A body holds its own reference to its collision.
NewtonBody* NewtonCreateBody(const NewtonWorld* world, const NewtonCollision* collision);
void NewtonDestroyBody(const NewtonWorld* world, const NewtonBody* body);
NewtonWorld* NewtonBodyGetWorld(const NewtonBody* body);
void NewtonBodySetUserData(const NewtonBody* body, void* userData);
void* NewtonBodyGetUserData(const NewtonBody* body);
void NewtonBodySetTransformCallback(const NewtonBody* body, NewtonSetTransform callback);
void NewtonBodySetForceAndTorqueCallback(const NewtonBody* body, NewtonApplyForceAndTorque callback);
void NewtonBodySetDestructorCallback(const NewtonBody* body, NewtonBodyDestructor callback);
// Mass 0 makes a static body; the mass may change at any time.
void NewtonBodySetMassMatrix(const NewtonBody* body, float mass, float Ixx, float Iyy, float Izz);
void NewtonBodyGetMassMatrix(const NewtonBody* body, float* mass, float* Ixx, float* Iyy, float* Izz);
void NewtonBodySetMatrix(const NewtonBody* body, const float* matrix);
void NewtonBodyGetMatrix(const NewtonBody* body, float* matrix);
void NewtonBodySetMaterialGroupID(const NewtonBody* body, int id);
int NewtonBodyGetMaterialGroupID(const NewtonBody* body);
void NewtonBodySetAutoFreeze(const NewtonBody* body, int state);
void NewtonBodySetVelocity(const NewtonBody* body, const float* velocity);
void NewtonBodyGetVelocity(const NewtonBody* body, float* velocity);
void NewtonBodySetOmega(const NewtonBody* body, const float* omega);
void NewtonBodyGetOmega(const NewtonBody* body, float* omega);
// Only inside the body's force-and-torque callback; ignored elsewhere.
void NewtonBodySetForce(const NewtonBody* body, const float* force);
void NewtonBodyAddForce(const NewtonBody* body, const float* force);
void NewtonBodyAddTorque(const NewtonBody* body, const float* torque);
// The force and torque the last force-and-torque callback gave the body.
void NewtonBodyGetForce(const NewtonBody* body, float* force);
void NewtonBodyGetTorque(const NewtonBody* body, float* torque);
// The world-space box around the body's collision.
void NewtonBodyGetAABB(const NewtonBody* body, float* minPoint, float* maxPoint);

// Collision primitives. offsetMatrix may be null (identity). A constructor given sizes that are
// not positive, not finite or beyond 1e5, or an offset or point beyond 1e5, returns null.
NewtonCollision* NewtonCreateSphere(const NewtonWorld* world, float radiusX, float radiusY, float radiusZ,
                                    const float* offsetMatrix);
NewtonCollision* NewtonCreateBox(const NewtonWorld* world, float dx, float dy, float dz, const float* offsetMatrix);
NewtonCollision* NewtonCreateCone(const NewtonWorld* world, float radius, float height, const float* offsetMatrix);
NewtonCollision* NewtonCreateCapsule(const NewtonWorld* world, float radius, float height, const float* offsetMatrix);
NewtonCollision* NewtonCreateCylinder(const NewtonWorld* world, float radius, float height, const float* offsetMatrix);
NewtonCollision* NewtonCreateChamferCylinder(const NewtonWorld* world, float radius, float height,
                                             const float* offsetMatrix);
// Null for fewer than one point or points that are not finite.
NewtonCollision* NewtonCreateConvexHull(const NewtonWorld* world, int count, const float* vertexCloud,
                                        int strideInBytes, const float* offsetMatrix);
// Pulls exactly the tree's bytes through the callback, in order. Null for an empty or damaged tree
// (no triangles, an index beyond the vertices, a coordinate that is not finite, counts beyond
// 1 << 20 vertices or triangles).
NewtonCollision* NewtonCreateTreeCollisionFromSerialization(const NewtonWorld* world,
                                                            NewtonTreeCollisionCallback userCallback,
                                                            NewtonDeserialize deserializeFunction,
                                                            void* serializeHandle);
// Each part keeps its own offset; the compound holds a reference to every part. Null when a part
// is null or is a tree or a compound.
NewtonCollision* NewtonCreateCompoundCollision(const NewtonWorld* world, int count,
                                               NewtonCollision* const collisionPrimitiveArray[]);
void NewtonReleaseCollision(const NewtonWorld* world, const NewtonCollision* collision);

// Inspection, for tools and tests: the number of references a collision holds, and its
// object-space box (offset included).
int NewtonCollisionGetReferenceCount(const NewtonCollision* collision);
void NewtonCollisionCalculateAABB(const NewtonCollision* collision, float* minPoint, float* maxPoint);
// The number of collisions alive in the process (every collision ever created and not yet freed).
int NewtonLiveCollisionCount();

// The defaults of the pair of material groups (id0, id1) in either order: what was set, or the
// library's defaults for a pair never set. A test helper, like the ones above.
struct NewtonMaterialPairDefaults {
    int collidable = 1;
    float staticFriction = 0.0f;
    float kineticFriction = 0.0f;
    float elasticity = 0.0f;
    float softness = 0.0f;
    void* userData = nullptr;  // the collision callback's user data, or none
};
NewtonMaterialPairDefaults NewtonMaterialGetPairDefaults(const NewtonWorld* world, int id0, int id1);
