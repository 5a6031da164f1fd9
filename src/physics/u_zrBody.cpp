/*
 * Wraps the physics library's bodies and collision shapes. Each body carries a TZRBodyData record
 * as its user data; the callbacks find the record there, put the body into the event and pass the
 * call on, so forces set inside an event reach the right body. The record belongs to the body
 * object, while the event is only pointed to. Shapes are read from a binary stream of typed
 * primitives: one primitive is used as it is, several are kept and joined into a compound, and
 * damaged data ends in EZRCollisionError.
 */
#include "u_zrBody.h"

#include <cstring>

namespace {

TZRBodyData* DataOf(const NewtonBody* body) { return static_cast<TZRBodyData*>(NewtonBodyGetUserData(body)); }

void ToFloats(const D3DVECTOR& v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

D3DVECTOR FromFloats(const float* f) { return D3DVECTOR{f[0], f[1], f[2]}; }

} // namespace

// ---- Body event ----

void TZRBodyEvent::SetForce(const D3DVECTOR& force) {
    float f[3];
    ToFloats(force, f);
    NewtonBodySetForce(Body ? Body->Handle : nullptr, f);
}

void TZRBodyEvent::AddForce(const D3DVECTOR& force) {
    float f[3];
    ToFloats(force, f);
    NewtonBodyAddForce(Body ? Body->Handle : nullptr, f);
}

void TZRBodyEvent::AddTorque(const D3DVECTOR& torque) {
    float f[3];
    ToFloats(torque, f);
    NewtonBodyAddTorque(Body ? Body->Handle : nullptr, f);
}

// ---- Library callbacks ----

void BodyTransformCallback(const NewtonBody* body, const float* matrix) {
    TZRBodyData* data = DataOf(body);
    if (!data || !data->Event)
        return;
    D3DMATRIX m;
    // The event gets a copy of the 16 numbers, row by row as D3DMATRIX holds them, with the
    // position in the fourth row.
    std::memcpy(m.m, matrix, sizeof m.m);
    data->Event->Body = data->Body;
    data->Event->OnTransform(m);
}

void BodyForceAndTorqueCallback(const NewtonBody* body) {
    TZRBodyData* data = DataOf(body);
    if (!data || !data->Event)
        return;
    data->Event->Body = data->Body;
    data->Event->OnForceAndTorque();
}

// OnDestroy runs while the object's handle is still set. The record is not freed here, since the
// object's destructor does that after the library call returns.
void BodyDestructorCallback(const NewtonBody* body) {
    TZRBodyData* data = DataOf(body);
    if (!data)
        return;
    if (data->Event) {
        data->Event->Body = data->Body;
        data->Event->OnDestroy();
    }
    // The library body is gone, whether the body object asked for it or its world was destroyed
    // first: the object must not reach for it again.
    data->Body->Handle = nullptr;
    data->Body->Alive = false;
}

// ---- Body ----

TZRBody::TZRBody(const NewtonWorld* world, const NewtonCollision* collision) {
    Alive = true;
    Handle = NewtonCreateBody(world, collision);
    if (Handle) {
        data_ = new TZRBodyData;
        data_->Body = this;
        NewtonBodySetUserData(Handle, data_);
        // Set at once, so that the handle is cleared together with the library body even when no
        // event is ever attached.
        NewtonBodySetDestructorCallback(Handle, BodyDestructorCallback);
    }
}

TZRBody::~TZRBody() {
    // This runs BodyDestructorCallback, which still needs the record, so the record is deleted
    // afterwards. If the world went first, Handle is already null and only the record is left to
    // free.
    if (Handle)
        NewtonDestroyBody(NewtonBodyGetWorld(Handle), Handle);
    Handle = nullptr;
    delete data_;
    data_ = nullptr;
    Alive = false;
}

// The transform and force callbacks are hooked up only here, so a body without this call gets no
// gravity from an event. The event must live as long as it can be called; a null event makes the
// callbacks return at once.
void TZRBody::SetEvent(TZRBodyEvent* event) {
    if (TZRBodyData* data = Handle ? DataOf(Handle) : nullptr)
        data->Event = event;
    NewtonBodySetTransformCallback(Handle, BodyTransformCallback);
    NewtonBodySetForceAndTorqueCallback(Handle, BodyForceAndTorqueCallback);
    NewtonBodySetDestructorCallback(Handle, BodyDestructorCallback);
}

void TZRBody::SetMassMatrix(float mass, float Ixx, float Iyy, float Izz) {
    NewtonBodySetMassMatrix(Handle, mass, Ixx, Iyy, Izz);
}

void TZRBody::GetMassMatrix(float& mass, float& Ixx, float& Iyy, float& Izz) const {
    NewtonBodyGetMassMatrix(Handle, &mass, &Ixx, &Iyy, &Izz);
}

void TZRBody::SetMatrix(const D3DMATRIX& matrix) {
    D3DMATRIX copy = matrix;
    NewtonBodySetMatrix(Handle, &copy.m[0][0]);
}

void TZRBody::GetMatrix(D3DMATRIX& matrix) const { NewtonBodyGetMatrix(Handle, &matrix.m[0][0]); }

void TZRBody::SetMaterialGroupID(std::int32_t id) { NewtonBodySetMaterialGroupID(Handle, id); }

void TZRBody::SetAutoFreeze(bool flag) { NewtonBodySetAutoFreeze(Handle, flag ? 1 : 0); }

void TZRBody::SetVelocity(const D3DVECTOR& velocity) {
    float v[3];
    ToFloats(velocity, v);
    NewtonBodySetVelocity(Handle, v);
}

void TZRBody::GetVelocity(D3DVECTOR& velocity) const {
    float v[3];
    NewtonBodyGetVelocity(Handle, v);
    velocity = FromFloats(v);
}

void TZRBody::SetOmega(const D3DVECTOR& omega) {
    float v[3];
    ToFloats(omega, v);
    NewtonBodySetOmega(Handle, v);
}

void TZRBody::GetOmega(D3DVECTOR& omega) const {
    float v[3];
    NewtonBodyGetOmega(Handle, v);
    omega = FromFloats(v);
}

// ---- Collision shapes ----

namespace {

// The smallest record: a convex hull of one point (type, u16 count, one point).
constexpr std::size_t kSmallestRecord = 1 + 2 + 12;

// What the library hands back to the read callback. That callback has no return value, so a short
// read can only be reported through the flag.
struct TreeSource {
    vcl::TMemoryStream* stream;
    bool shortRead;
};

// Reads little-endian values and turns a short read into an exception that tells the name and the
// part being read. It keeps references, so stream and name must outlive it.
class ShapeReader {
public:
    ShapeReader(vcl::TMemoryStream& stream, const std::string& name) : stream_(stream), name_(name) {}

    [[noreturn]] void Fail(const std::string& why) const { throw EZRCollisionError(name_, why); }

    void Read(void* dst, std::size_t n, const char* what) {
        if (stream_.Read(dst, n) != n)
            Fail(std::string("the file ends inside ") + what);
    }
    std::uint8_t U8(const char* what) {
        std::uint8_t v;
        Read(&v, 1, what);
        return v;
    }
    std::uint16_t U16(const char* what) {
        std::uint8_t b[2];
        Read(b, 2, what);
        // The low byte comes first: 0x34, 0x12 gives 0x1234.
        return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    }
    std::int32_t I32(const char* what) {
        std::uint8_t b[4];
        Read(b, 4, what);
        // Widened to unsigned before shifting, because a top byte of 128 or more shifted by 24
        // would not fit an int.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                         (static_cast<std::uint32_t>(b[2]) << 16) |
                                         (static_cast<std::uint32_t>(b[3]) << 24));
    }
    float F32(const char* what) {
        const std::int32_t bits = I32(what);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    void Matrix(float* m, const char* what) {
        for (int i = 0; i < 16; ++i)
            m[i] = F32(what);
    }
    std::size_t Remaining() const { return stream_.Size() - stream_.Position(); }
    vcl::TMemoryStream& Stream() { return stream_; }

private:
    vcl::TMemoryStream& stream_;
    const std::string& name_;
};

} // namespace

void TreeDeserializeCallback(void* serializeHandle, void* buffer, std::size_t size) {
    auto* source = static_cast<TreeSource*>(serializeHandle);
    const std::size_t got = source->stream->Read(buffer, size);
    if (got < size) {
        // The library gets zeros for the missing bytes rather than whatever the buffer held.
        std::memset(static_cast<std::uint8_t*>(buffer) + got, 0, size - got);
        source->shortRead = true;
    }
}

TZRCollision::TZRCollision(const NewtonWorld* world, const std::string& fileName)
    : TZRCollision(world, std::make_unique<vcl::TMemoryStream>(vcl::ReadDataFile(fileName)), fileName) {}

TZRCollision::TZRCollision(const NewtonWorld* world, std::unique_ptr<vcl::TMemoryStream> stream,
                           const std::string& name) {
    World = const_cast<NewtonWorld*>(world);
    if (!stream)
        throw EZRCollisionError(name, "no stream");
    // The destructor does not run for an object whose constructor throws, so what was built has to
    // be released here.
    try {
        CreateFromStream(*stream, name);
    } catch (...) {
        // Nothing of a damaged file stays: every primitive built so far is released once.
        if (Count > 1) {
            for (NewtonCollision* p : Primitives)
                NewtonReleaseCollision(World, p);
        } else if (Handle) {
            NewtonReleaseCollision(World, Handle);
        }
        Primitives.clear();
        Handle = nullptr;
        throw;
    }
}

void TZRCollision::CreateFromStream(vcl::TMemoryStream& stream, const std::string& name) {
    ShapeReader in(stream, name);
    Count = in.I32("the primitive count");
    if (Count <= 0)
        in.Fail("it holds no primitives (count " + std::to_string(Count) + ")");
    // A record takes at least 15 bytes. With 45 bytes left a count of 4 is refused, since 45 / 15
    // = 3; this also keeps a damaged count from making the reserve below ask for a huge block.
    if (static_cast<std::size_t>(Count) > in.Remaining() / kSmallestRecord)
        in.Fail("the count " + std::to_string(Count) + " exceeds what the file can hold");
    // With the room reserved, push_back cannot throw and lose a primitive that was just made.
    if (Count > 1)
        Primitives.reserve(static_cast<std::size_t>(Count));

    std::vector<D3DVECTOR> points;
    for (std::int32_t i = 0; i < Count; ++i) {
        const std::uint8_t type = in.U8("a primitive's type");
        NewtonCollision* made = nullptr;
        float m[16];
        switch (type) {
        case 0: {
            // Separate declarations read in file order; as arguments of one call the reads could
            // happen in any order.
            const float rx = in.F32("a sphere"), ry = in.F32("a sphere"), rz = in.F32("a sphere");
            in.Matrix(m, "a sphere");
            made = NewtonCreateSphere(World, rx, ry, rz, m);
            break;
        }
        case 1: {
            const float dx = in.F32("a box"), dy = in.F32("a box"), dz = in.F32("a box");
            in.Matrix(m, "a box");
            made = NewtonCreateBox(World, dx, dy, dz, m);
            break;
        }
        case 2: {
            TreeSource source{&in.Stream(), false};
            // The library decides how many bytes it takes, and the next primitive starts where it
            // stopped.
            made = NewtonCreateTreeCollisionFromSerialization(World, nullptr, TreeDeserializeCallback, &source);
            // A mesh may have been made from the zero padding. It is not yet in Primitives or
            // Handle, where the constructor's cleanup would find it, so it is released here.
            if (source.shortRead) {
                NewtonReleaseCollision(World, made);
                in.Fail("the file ends inside a triangle mesh");
            }
            break;
        }
        case 3: {
            const std::uint16_t n = in.U16("a convex hull");
            if (n == 0)
                in.Fail("a convex hull has no points");
            // Each point takes 12 bytes: a hull of 8 needs 96. No matrix follows the points.
            if (static_cast<std::size_t>(n) * 12 > in.Remaining())
                in.Fail("the file ends inside a convex hull");
            points.assign(n, D3DVECTOR{0, 0, 0});
            for (D3DVECTOR& p : points) {
                p.x = in.F32("a convex hull");
                p.y = in.F32("a convex hull");
                p.z = in.F32("a convex hull");
            }
            made = NewtonCreateConvexHull(World, n, &points[0].x, sizeof(D3DVECTOR), nullptr);
            break;
        }
        case 4:
        case 5:
        case 7: {
            const float radius = in.F32("a round primitive"), height = in.F32("a round primitive");
            in.Matrix(m, "a round primitive");
            made = type == 4   ? NewtonCreateCone(World, radius, height, m)
                   : type == 5 ? NewtonCreateCapsule(World, radius, height, m)
                               : NewtonCreateChamferCylinder(World, radius, height, m);
            break;
        }
        case 6: {
            // The cylinder stores its height first.
            const float height = in.F32("a cylinder"), radius = in.F32("a cylinder");
            in.Matrix(m, "a cylinder");
            made = NewtonCreateCylinder(World, radius, height, m);
            break;
        }
        default:
            in.Fail("primitive " + std::to_string(i) + " has the unknown type " + std::to_string(type));
        }
        if (!made)
            in.Fail("primitive " + std::to_string(i) + " (type " + std::to_string(type) + ") has unusable sizes");
        if (Count > 1)
            Primitives.push_back(made);
        else
            Handle = made;
    }
    if (Count > 1) {
        // The primitives are kept after the join because GetHandle builds the compound from them
        // again.
        Handle = NewtonCreateCompoundCollision(World, Count, Primitives.data());
        if (!Handle)
            in.Fail("its primitives cannot be joined (a triangle mesh joins nothing)");
    }
}

TZRCollision::~TZRCollision() {
    if (Count > 1) {
        NewtonReleaseCollision(World, Handle);
        for (NewtonCollision* p : Primitives)
            NewtonReleaseCollision(World, p);
    } else {
        NewtonReleaseCollision(World, Handle);
    }
    Handle = nullptr;
    Primitives.clear();
}

// With several primitives each call releases the compound held so far and makes another, so this
// object no longer holds the handle an earlier call returned. A single primitive gives the same
// handle every time.
NewtonCollision* TZRCollision::GetHandle() {
    if (Count > 1) {
        NewtonReleaseCollision(World, Handle);
        Handle = NewtonCreateCompoundCollision(World, Count, Primitives.data());
    }
    return Handle;
}
