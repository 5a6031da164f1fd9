// The collision primitives of the rigid-body layer: constructors, references and boxes.
#include "newton/Newton.h"

#include "newton_internal.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

using namespace newton_detail;

namespace {

// Builds Bullet collision shapes from plain sizes, points or a serialized mesh and hands each out
// in a reference-counted NewtonCollision record. A creator returns null for input it refuses;
// otherwise the caller receives the first reference. Single convex shapes pass through Primitive,
// which stores their offset, while meshes and compounds fill their records themselves. A compound
// holds a reference to each part, so a part outlives its creator's release until the compound goes
// too. Boxes are computed on request from the stored shape and offset, not from the wrapper.
constexpr btScalar kHullMargin = 0.005f;
constexpr btScalar kBoxMargin = 0.005f;
// Applied separately to vertices and triangles. At the limit of 1048576, each array holds 3145728
// four-byte values, or 12 MiB, and every accepted index fits an int.
constexpr int kMaxTreeCount = 1 << 20;

// Changed only by the constructor and destructor. As records cannot be copied, it equals the
// number in existence, including parts that only a compound still holds.
std::atomic<int> liveCollisions{0};

// The comparison is exact, with no tolerance: an offset that differs by a rounding error still
// counts as one and gets a wrapper.
bool IsIdentity(const btTransform& t) {
    const btTransform id = btTransform::getIdentity();
    for (int r = 0; r < 3; ++r)
        if (!(t.getBasis()[r] == id.getBasis()[r]))
            return false;
    return t.getOrigin() == btVector3(0, 0, 0);
}

// An ellipsoid with its own surface (a scaled sphere shape is not one: its support points are not
// the ellipsoid's, and turned it reaches less far than the ellipsoid does). The point farthest
// along a direction d is R^2 d / |R d|, R the radii. The margin comes off every radius: the core
// plus the margin reaches the radii along the axes and lies less than the margin outside the
// surface elsewhere.
class EllipsoidShape : public btConvexInternalShape {
public:
    explicit EllipsoidShape(const btVector3& radii) : radii_(radii) {
        m_shapeType = CUSTOM_CONVEX_SHAPE_TYPE;
        // Half the smallest radius caps the margin so that the core keeps a positive size. With a
        // smallest radius of 0.004 the margin is 0.002, leaving a core radius of 0.002.
        setMargin(std::min(kHullMargin, radii[radii.minAxis()] * 0.5f));
    }

    btVector3 localGetSupportingVertexWithoutMargin(const btVector3& dir) const override {
        return Support(dir, Core());
    }
    void batchedUnitVectorGetSupportingVertexWithoutMargin(const btVector3* dirs, btVector3* out,
                                                           int count) const override {
        // The core is the same for the whole batch, so it is worked out once.
        const btVector3 core = Core();
        for (int i = 0; i < count; ++i)
            out[i] = Support(dirs[i], core);
    }
    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override {
        // Bullet's slow path finds the box from the support points, so it follows the turned
        // ellipsoid, but pads each side by the margin once more. TightAabb avoids that padding.
        getAabbSlow(t, aabbMin, aabbMax);
    }
    void calculateLocalInertia(btScalar mass, btVector3& inertia) const override {
        // Inertia of a solid ellipsoid, taken from the full radii rather than the core. Radii 1,
        // 2, 3 and mass 5 give 13, 10, 5.
        const btVector3 r2 = radii_ * radii_;
        inertia = btVector3(r2.y() + r2.z(), r2.x() + r2.z(), r2.x() + r2.y()) * (mass / 5.0f);
    }
    const char* getName() const override { return "Ellipsoid"; }

private:
    btVector3 Core() const { return radii_ - btVector3(getMargin(), getMargin(), getMargin()); }

    // The direction need not have unit length, as its scale cancels out. For dir (1, 1, 0) and r
    // (3, 4, 1), scaled is (3, 4, 0), its length 5 and the result (1.8, 3.2, 0), which lies on the
    // surface.
    static btVector3 Support(const btVector3& dir, const btVector3& r) {
        const btVector3 scaled = dir * r;
        const btScalar length = scaled.length();
        // A direction of almost no length would divide by zero, and the negated test catches NaN
        // as well. Any surface point will do then, so the one on the x axis is returned.
        if (!(length > SIMD_EPSILON))
            return btVector3(r.x(), 0, 0);
        return scaled * r / length;
    }

    btVector3 radii_;
};

} // namespace

NewtonCollision::NewtonCollision() { ++liveCollisions; }
NewtonCollision::~NewtonCollision() { --liveCollisions; }

namespace newton_detail {

// The pointer must not be null. The count is a plain int, so calls on the same collision must not
// overlap between threads.
void Retain(NewtonCollision* c) { ++c->refs; }

// Null is ignored. A part listed twice in a compound was retained twice and is released twice
// here. Since compounds accept only convex parts, the recursion goes one level deep.
void Release(NewtonCollision* c) {
    if (!c || --c->refs > 0)
        return;
    // The compound shape refers to its parts' shapes: free it before dropping them.
    std::vector<NewtonCollision*> parts = std::move(c->parts);
    delete c;
    for (NewtonCollision* p : parts)
        Release(p);
}

} // namespace newton_detail

namespace {

// Takes ownership of the shape. A null matrix means no offset.
NewtonCollision* Primitive(btCollisionShape* shape, const float* offsetMatrix) {
    auto* c = new NewtonCollision;
    c->shape.reset(shape);
    c->offset = FromMatrix(offsetMatrix);
    if (!IsIdentity(c->offset)) {
        // A Bullet body has no separate shape offset, so a compound with one child carries it. The
        // wrapper only points to the shape, which the record still owns, and one child needs no
        // bounding-box tree.
        c->wrapper = std::make_unique<btCompoundShape>(false, 1);
        c->wrapper->addChildShape(c->offset, shape);
    }
    return c;
}

} // namespace

NewtonCollision* NewtonCreateSphere(const NewtonWorld*, float radiusX, float radiusY, float radiusZ,
                                    const float* offsetMatrix) {
    if (!Positive(radiusX) || !Positive(radiusY) || !Positive(radiusZ) || !MatrixFinite(offsetMatrix))
        return nullptr;
    // Only three exactly equal radii give a true sphere; the slightest difference gives an
    // ellipsoid.
    if (radiusX == radiusY && radiusY == radiusZ)
        return Primitive(new btSphereShape(radiusX), offsetMatrix);
    return Primitive(new EllipsoidShape(btVector3(radiusX, radiusY, radiusZ)), offsetMatrix);
}

NewtonCollision* NewtonCreateBox(const NewtonWorld*, float dx, float dy, float dz, const float* offsetMatrix) {
    if (!Positive(dx) || !Positive(dy) || !Positive(dz) || !MatrixFinite(offsetMatrix))
        return nullptr;
    // The arguments are full edge lengths, while Bullet takes half extents.
    auto* shape = new btBoxShape(btVector3(dx, dy, dz) * 0.5f);
    // The margin lies inside the extents; keep it small against thin slabs.
    shape->setMargin(std::min<btScalar>(kBoxMargin, std::min({dx, dy, dz}) * 0.25f));
    return Primitive(shape, offsetMatrix);
}

NewtonCollision* NewtonCreateCone(const NewtonWorld*, float radius, float height, const float* offsetMatrix) {
    if (!Positive(radius) || !Positive(height) || !MatrixFinite(offsetMatrix))
        return nullptr;
    // A cone's margin lies outside its surface: keep it thin.
    auto* shape = new btConeShapeX(radius, height);
    shape->setMargin(kHullMargin);
    return Primitive(shape, offsetMatrix);
}

NewtonCollision* NewtonCreateCapsule(const NewtonWorld*, float radius, float height, const float* offsetMatrix) {
    if (!Positive(radius) || !Positive(height) || !MatrixFinite(offsetMatrix))
        return nullptr;
    // The height is the whole length including both caps, while Bullet wants the distance between
    // the cap centres. Radius 0.5 and height 2 give 1; a height below twice the radius gives 0,
    // which is a sphere of that radius.
    return Primitive(new btCapsuleShapeX(radius, std::max(0.0f, height - 2.0f * radius)), offsetMatrix);
}

NewtonCollision* NewtonCreateCylinder(const NewtonWorld*, float radius, float height, const float* offsetMatrix) {
    if (!Positive(radius) || !Positive(height) || !MatrixFinite(offsetMatrix))
        return nullptr;
    // The axis runs along x, so half the height comes first.
    return Primitive(new btCylinderShapeX(btVector3(height * 0.5f, radius, radius)), offsetMatrix);
}

NewtonCollision* NewtonCreateChamferCylinder(const NewtonWorld*, float radius, float height,
                                             const float* offsetMatrix) {
    if (!Positive(radius) || !Positive(height) || !MatrixFinite(offsetMatrix))
        return nullptr;
    auto* shape = new btCylinderShapeX(btVector3(height * 0.5f, radius, radius));
    // Bullet shrinks a cylinder's core by its margin, so a large margin rounds the rims without
    // enlarging the extents. Radius 0.5 and height 0.2 give a margin of 0.1 around a flat disc of
    // radius 0.4.
    shape->setMargin(std::min(height * 0.5f, radius));
    return Primitive(shape, offsetMatrix);
}

// The points may sit inside larger vertex records: the stride is the distance in bytes between
// them and must cover at least three floats.
NewtonCollision* NewtonCreateConvexHull(const NewtonWorld*, int count, const float* vertexCloud, int strideInBytes,
                                        const float* offsetMatrix) {
    if (count < 1 || !vertexCloud || strideInBytes < 12 || !MatrixFinite(offsetMatrix))
        return nullptr;
    auto* shape = new btConvexHullShape;
    const auto* bytes = reinterpret_cast<const unsigned char*>(vertexCloud);
    for (int i = 0; i < count; ++i) {
        float p[3];
        // Copying the bytes makes no demand on alignment, and widening the index first keeps the
        // byte offset from overflowing an int.
        std::memcpy(p, bytes + static_cast<std::size_t>(i) * strideInBytes, sizeof p);
        if (!Coordinate(p[0]) || !Coordinate(p[1]) || !Coordinate(p[2])) {
            // No record owns the shape yet, so it has to be freed by hand.
            delete shape;
            return nullptr;
        }
        // False puts off the bounds update, which would otherwise run again for each point.
        shape->addPoint(Vec(p), false);
    }
    shape->setMargin(kHullMargin);
    // The cached bounds include the margin, so this must follow both the last point and setMargin.
    shape->recalcLocalAabb();
    // Fewer than four points cannot enclose a volume and so have no polyhedron faces to prepare.
    if (count >= 4)
        shape->initializePolyhedralFeatures();
    return Primitive(shape, offsetMatrix);
}

// The stream is read strictly in order: vertex count, coordinates, triangle count, indices. Each
// count is checked before it sizes an array, and nothing is built until all values have passed.
NewtonCollision* NewtonCreateTreeCollisionFromSerialization(const NewtonWorld*, NewtonTreeCollisionCallback,
                                                            NewtonDeserialize deserializeFunction,
                                                            void* serializeHandle) {
    if (!deserializeFunction)
        return nullptr;
    // Starting from zero means that a read which delivers nothing ends in a refusal.
    std::uint32_t vertexCount = 0;
    deserializeFunction(serializeHandle, &vertexCount, sizeof vertexCount);
    if (vertexCount == 0 || vertexCount > static_cast<std::uint32_t>(kMaxTreeCount))
        return nullptr;
    std::vector<float> vertices(static_cast<std::size_t>(vertexCount) * 3);
    deserializeFunction(serializeHandle, vertices.data(), vertices.size() * sizeof(float));
    std::uint32_t triangleCount = 0;
    deserializeFunction(serializeHandle, &triangleCount, sizeof triangleCount);
    if (triangleCount == 0 || triangleCount > static_cast<std::uint32_t>(kMaxTreeCount))
        return nullptr;
    std::vector<std::uint32_t> raw(static_cast<std::size_t>(triangleCount) * 3);
    deserializeFunction(serializeHandle, raw.data(), raw.size() * sizeof(std::uint32_t));
    for (float v : vertices)
        if (!Coordinate(v))
            return nullptr;
    // Bullet follows the indices into the vertex array without checking them, so one equal to
    // vertexCount is already out of range.
    for (std::uint32_t i : raw)
        if (i >= vertexCount)
            return nullptr;

    auto* c = new NewtonCollision;
    c->kind = CollisionKind::Tree;
    // The data moves into the record before its addresses are taken, because the mesh shape keeps
    // reading these arrays. They must not be resized while the shape exists.
    c->treeVertices = std::move(vertices);
    c->treeIndices.assign(raw.begin(), raw.end());
    btIndexedMesh mesh;
    mesh.m_numTriangles = static_cast<int>(triangleCount);
    mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(c->treeIndices.data());
    mesh.m_triangleIndexStride = 3 * sizeof(int);
    mesh.m_numVertices = static_cast<int>(vertexCount);
    mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(c->treeVertices.data());
    mesh.m_vertexStride = 3 * sizeof(float);
    mesh.m_indexType = PHY_INTEGER;
    // The coordinates are floats even where btScalar is double, so the type is stated.
    mesh.m_vertexType = PHY_FLOAT;
    c->treeArray = std::make_unique<btTriangleIndexVertexArray>();
    c->treeArray->addIndexedMesh(mesh, PHY_INTEGER);
    // The constructor builds the bounding volume tree at once, so the mesh array has to be
    // complete by now.
    c->shape = std::make_unique<btBvhTriangleMeshShape>(c->treeArray.get(), true);
    c->shape->setMargin(kHullMargin);
    return c;
}

NewtonCollision* NewtonCreateCompoundCollision(const NewtonWorld*, int count,
                                               NewtonCollision* const collisionPrimitiveArray[]) {
    if (count < 1 || !collisionPrimitiveArray)
        return nullptr;
    // All parts are checked before any is retained, so a refusal leaves their counts untouched.
    for (int i = 0; i < count; ++i) {
        const NewtonCollision* p = collisionPrimitiveArray[i];
        if (!p || p->kind != CollisionKind::Convex)
            return nullptr;
    }
    auto* c = new NewtonCollision;
    c->kind = CollisionKind::Compound;
    auto compound = std::make_unique<btCompoundShape>(true, count);
    for (int i = 0; i < count; ++i) {
        NewtonCollision* p = collisionPrimitiveArray[i];
        Retain(p);
        c->parts.push_back(p);
        // The bare shape is added with its offset; using the wrapper would nest a compound and
        // apply the offset twice. The compound's own offset stays identity.
        compound->addChildShape(p->offset, p->shape.get());
    }
    c->shape = std::move(compound);
    return c;
}

void NewtonReleaseCollision(const NewtonWorld*, const NewtonCollision* collision) {
    Release(const_cast<NewtonCollision*>(collision));
}

int NewtonCollisionGetReferenceCount(const NewtonCollision* collision) { return collision ? collision->refs : 0; }

namespace {
// The tight box of a primitive placed by t: its support points along the six axis directions.
void TightAabb(const NewtonCollision* c, const btTransform& t, btVector3& lo, btVector3& hi) {
    if (c->kind == CollisionKind::Compound) {
        for (const NewtonCollision* p : c->parts)
            TightAabb(p, t * p->offset, lo, hi);
        return;
    }
    btVector3 a, b;
    const auto* convex = dynamic_cast<const btConvexShape*>(c->shape.get());
    if (!convex) {
        // A tree's mesh shape is not a btConvexShape, so it takes Bullet's own box.
        c->shape->getAabb(t, a, b);
    } else {
        for (int axis = 0; axis < 3; ++axis) {
            btVector3 dir(0, 0, 0);
            dir[axis] = 1;
            // A row vector times the basis turns the world axis into the shape's space. The
            // support point found there, margin included, is carried back by t and only its
            // coordinate on this axis is kept.
            a[axis] = (t * convex->localGetSupportingVertex(-dir * t.getBasis()))[axis];
            b[axis] = (t * convex->localGetSupportingVertex(dir * t.getBasis()))[axis];
        }
    }
    lo.setMin(a);
    hi.setMax(b);
}
} // namespace

void NewtonCollisionCalculateAABB(const NewtonCollision* collision, float* minPoint, float* maxPoint) {
    btVector3 lo(0, 0, 0), hi(0, 0, 0);
    if (collision) {
        // The box starts inside out, so the first point found replaces both limits. A null
        // collision skips this and yields a zero box at the origin.
        lo.setValue(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
        hi = -lo;
        TightAabb(collision, collision->offset, lo, hi);
    }
    Store(lo, minPoint);
    Store(hi, maxPoint);
}

int NewtonLiveCollisionCount() { return liveCollisions.load(); }
