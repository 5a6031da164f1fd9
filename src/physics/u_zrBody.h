// Rigid bodies, the receiver of a body's callbacks, and collision shapes read from ".COL" files.
#pragma once

#include "d3d8/d3d8types.h"
#include "newton/Newton.h"
#include "vcl/Exceptions.h"
#include "vcl/Streams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TZRBody;

// Receives the callbacks of the bodies it is given to. One event may serve many bodies; Body
// names the one being handled, and only during that callback.
class TZRBodyEvent {
public:
    TZRBody* Body = nullptr;

    virtual ~TZRBodyEvent() = default;
    virtual void OnLeaveWorld() = 0;
    virtual void OnTransform(D3DMATRIX matrix) = 0;
    virtual void OnForceAndTorque() = 0;
    virtual void OnDestroy() = 0;

    void SetBody(TZRBody* body) { Body = body; }
    // Only inside OnForceAndTorque: SetForce replaces the force gathered for this update.
    void SetForce(const D3DVECTOR& force);
    void AddForce(const D3DVECTOR& force);
    void AddTorque(const D3DVECTOR& torque);
};

// The library's user data of every body made here.
struct TZRBodyData {
    TZRBody* Body = nullptr;
    TZRBodyEvent* Event = nullptr;
};

void BodyTransformCallback(const NewtonBody* body, const float* matrix);
void BodyForceAndTorqueCallback(const NewtonBody* body);
void BodyDestructorCallback(const NewtonBody* body);

class TZRBody {
public:
    NewtonBody* Handle = nullptr;
    bool Alive = true;

    // The library keeps its own reference to the collision; the caller may release it at once.
    TZRBody(const NewtonWorld* world, const NewtonCollision* collision);
    // Runs the event's OnDestroy inside the library call, then frees the body data. A world
    // destroyed first takes its bodies with it (running OnDestroy there); the object then only
    // frees its data.
    virtual ~TZRBody();
    TZRBody(const TZRBody&) = delete;
    TZRBody& operator=(const TZRBody&) = delete;

    NewtonBody* GetHandle() const { return Handle; }
    // A body without an event gets no force at all, not even gravity.
    void SetEvent(TZRBodyEvent* event);
    void SetMassMatrix(float mass, float Ixx, float Iyy, float Izz);
    void GetMassMatrix(float& mass, float& Ixx, float& Iyy, float& Izz) const;
    void SetMatrix(const D3DMATRIX& matrix);
    void GetMatrix(D3DMATRIX& matrix) const;
    void SetMaterialGroupID(std::int32_t id);
    void SetAutoFreeze(bool flag);
    void SetVelocity(const D3DVECTOR& velocity);
    void GetVelocity(D3DVECTOR& velocity) const;
    void SetOmega(const D3DVECTOR& omega);
    void GetOmega(D3DVECTOR& omega) const;
    void MarkLeftWorld() { Alive = false; }

private:
    TZRBodyData* data_ = nullptr;
};

// A collision-shape file that cannot be a shape: the file is refused as a whole.
class EZRCollisionError : public vcl::Exception {
public:
    EZRCollisionError(const std::string& name, const std::string& why)
        : vcl::Exception("Damaged collision shape \"" + name + "\": " + why) {}
};

// Reads exactly size bytes of a tree primitive from the shape file being read (serializeHandle);
// a short file fills the rest with zeros and marks the read as failed.
void TreeDeserializeCallback(void* serializeHandle, void* buffer, std::size_t size);

// One ".COL" file (stored plain, not enciphered): a single primitive, or several joined into a
// compound. A damaged file raises EZRCollisionError and leaves nothing behind.
class TZRCollision {
public:
    NewtonCollision* Handle = nullptr;
    std::vector<NewtonCollision*> Primitives;  // only with more than one primitive
    NewtonWorld* World = nullptr;
    std::int32_t Count = 0;

    // Opens the data file read-only; EFOpenError when it is missing.
    TZRCollision(const NewtonWorld* world, const std::string& fileName);
    // Reads the shape from the stream's position and frees the stream. name is for messages.
    TZRCollision(const NewtonWorld* world, std::unique_ptr<vcl::TMemoryStream> stream,
                 const std::string& name = "stream");
    virtual ~TZRCollision();
    TZRCollision(const TZRCollision&) = delete;
    TZRCollision& operator=(const TZRCollision&) = delete;

    // The handle to make one body from: with several primitives a fresh compound each call (the
    // previous one is released; bodies made from it keep their own reference).
    NewtonCollision* GetHandle();

private:
    void CreateFromStream(vcl::TMemoryStream& stream, const std::string& name);
};
