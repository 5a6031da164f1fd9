// A recording device and a frame clock bound to the models' engine link for one test, and a
// way to build scenes in the reader's form without going through a file.
#pragma once

#include "u_qdmodel.h"

#include "d3d8/d3d8test.h"
#include "support/DeviceParams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class RecordingEngine {
public:
    explicit RecordingEngine(UINT width = 640, UINT height = 480) : Width(width), Height(height) {
        D3D = D3D8CreateRecordingObject();
        D3DPRESENT_PARAMETERS p = WindowedParams(nullptr, width, height);
        EXPECT_EQ(D3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &Device),
                  D3D_OK);
        saved_ = ModelEngine;
        ModelEngine = TModelEngineLink{&Device, &ElapsedTime, &AppTime, &WorldMatrix, &Width, &Height};
    }
    ~RecordingEngine() {
        ModelEngine = saved_;
        if (Device)
            Device->Release();
        D3D->Release();
    }
    RecordingEngine(const RecordingEngine&) = delete;
    RecordingEngine& operator=(const RecordingEngine&) = delete;

    std::vector<std::string>& Calls() { return *D3D8RecordedCalls(Device); }
    std::vector<D3D8RecordedDraw>& Draws() { return *D3D8RecordedDraws(Device); }

    IDirect3D8* D3D = nullptr;
    IDirect3DDevice8* Device = nullptr;
    float ElapsedTime = 0;
    float AppTime = 0;
    D3DMATRIX WorldMatrix{};
    UINT Width, Height;

private:
    TModelEngineLink saved_;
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
