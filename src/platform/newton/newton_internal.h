// What the files of the rigid-body layer share: the collision record and the checks and
// conversions every entry point uses. Only this folder includes it.
#pragma once

#include "newton/Newton.h"

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <memory>
#include <vector>

enum class CollisionKind { Convex, Tree, Compound };

struct NewtonCollision {
    int refs = 1;
    CollisionKind kind = CollisionKind::Convex;
    std::unique_ptr<btCollisionShape> shape;   // the primitive in its own space
    btTransform offset = btTransform::getIdentity();
    std::unique_ptr<btCompoundShape> wrapper;  // a primitive with an offset, as a body sees it
    std::vector<NewtonCollision*> parts;       // a compound's parts (one reference each)
    // Tree data the mesh shape points into.
    std::vector<float> treeVertices;
    std::vector<int> treeIndices;
    std::unique_ptr<btTriangleIndexVertexArray> treeArray;

    NewtonCollision();
    ~NewtonCollision();
    NewtonCollision(const NewtonCollision&) = delete;
    NewtonCollision& operator=(const NewtonCollision&) = delete;

    btCollisionShape* BodyShape() const { return wrapper ? wrapper.get() : shape.get(); }
};

namespace newton_detail {

void Retain(NewtonCollision* c);
// Drops one reference; the last one frees the collision (and a compound's references to its parts).
void Release(NewtonCollision* c);

// Sizes and coordinates beyond this are not a shape of any world the game builds.
constexpr float kMaxExtent = 1.0e5f;

inline bool Positive(float v) { return std::isfinite(v) && v > 0.0f && v <= kMaxExtent; }
inline bool Coordinate(float v) { return std::isfinite(v) && std::fabs(v) <= kMaxExtent; }

inline bool MatrixFinite(const float* m) {
    if (!m)
        return true;
    for (int i = 0; i < 16; ++i)
        if (!Coordinate(m[i]))
            return false;
    return true;
}

inline bool Finite3(const float* v) { return v && std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }
inline btVector3 Vec(const float* v) { return btVector3(v[0], v[1], v[2]); }

inline void Store(const btVector3& v, float* out) {
    if (!out)
        return;
    out[0] = v.x();
    out[1] = v.y();
    out[2] = v.z();
}

// Matrices in the Direct3D row layout have the memory layout of Bullet's OpenGL matrices.
inline btTransform FromMatrix(const float* m) {
    btTransform t;
    if (!m) {
        t.setIdentity();
        return t;
    }
    t.setFromOpenGLMatrix(m);
    return t;
}

inline void ToMatrix(const btTransform& t, float* m) { t.getOpenGLMatrix(m); }

} // namespace newton_detail
