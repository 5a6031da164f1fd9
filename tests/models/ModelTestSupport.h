// The engine object on a recording device with a frame clock of the test's own, and a way to
// build scenes in the reader's form without going through a file.
#pragma once

#include "qd_engine.h"
#include "u_qdmodel.h"

#include "d3d8/d3d8test.h"
#include "support/DeviceParams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The engine object the models read (`Engine`) on a recording device, for one test; the fields
// the models read of it are named here as the test sets them.
class RecordingEngine {
public:
    explicit RecordingEngine(UINT width = 640, UINT height = 480)
        : ElapsedTime(engine_.ElapsedTime), AppTime(engine_.AppTime), WorldMatrix(engine_.WorldMatrix),
          Width(engine_.PresentParams.BackBufferWidth), Height(engine_.PresentParams.BackBufferHeight),
          Device(engine_.Device) {
        D3D = D3D8CreateRecordingObject();
        D3DPRESENT_PARAMETERS p = WindowedParams(nullptr, width, height);
        EXPECT_EQ(D3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &Device),
                  D3D_OK);
        Width = width;
        Height = height;
        saved_ = Engine;
        Engine = &engine_;
    }
    ~RecordingEngine() {
        Engine = saved_;
        D3D->Release();  // the engine lets its device go when it ends
    }
    RecordingEngine(const RecordingEngine&) = delete;
    RecordingEngine& operator=(const RecordingEngine&) = delete;

    std::vector<std::string>& Calls() { return *D3D8RecordedCalls(Device); }
    std::vector<D3D8RecordedDraw>& Draws() { return *D3D8RecordedDraws(Device); }

private:
    TQDEngine engine_;  // before the names of its fields below

public:
    IDirect3D8* D3D = nullptr;
    float& ElapsedTime;
    float& AppTime;
    D3DXMATRIX& WorldMatrix;
    UINT& Width;
    UINT& Height;
    IDirect3DDevice8*& Device;

private:
    TQDEngine* saved_ = nullptr;
};

// Scene objects in the reader's output form, in our axes.
inline T3DObject SceneObject(const std::string& name, std::vector<D3DXVECTOR3> vertices, std::vector<T3DFace> faces,
                             std::int32_t parent = -1) {
    T3DObject o;
    o.Name = name;
    o.Parent = parent;
    o.Vertices = std::move(vertices);
    o.VertexCount = static_cast<std::int32_t>(o.Vertices.size());
    o.Faces = std::move(faces);
    o.FaceCount = static_cast<std::int32_t>(o.Faces.size());
    return o;
}

inline void AddObject(T3DModel& scene, T3DObject o) {
    scene.Objects.push_back(std::move(o));
    scene.ObjectCount = static_cast<std::int32_t>(scene.Objects.size());
}

inline T3DVectorKey VKey(std::uint16_t frame, float x, float y, float z) { return T3DVectorKey{frame, x, y, z}; }

inline void ExpectVec(const D3DXVECTOR3& v, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}
