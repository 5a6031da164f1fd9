// The 3DS reader on arbitrary bytes: it either refuses the data or returns a scene whose counts
// match its arrays and whose faces name existing vertices; such a scene then builds a model on
// the recording device.
#include "qd_engine.h"
#include "u_qd3dsloader.h"
#include "u_qdmodel.h"

#include "d3d8/d3d8test.h"

#include "vcl/Exceptions.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vcl::TMemoryStream stream(vcl::Bytes(data, data + size));
    T3DSLoader loader;
    T3DModel model;
    try {
        if (!loader.Load(model, "", &stream))
            return 0;
    } catch (const vcl::Exception&) {
        return 0;
    }
    if (model.ObjectCount != static_cast<std::int32_t>(model.Objects.size()) ||
        model.MaterialCount != static_cast<std::int32_t>(model.Materials.size()))
        __builtin_trap();
    for (const T3DObject& o : model.Objects) {
        if (o.VertexCount != static_cast<std::int32_t>(o.Vertices.size()) ||
            o.FaceCount != static_cast<std::int32_t>(o.Faces.size()) ||
            o.TexCoordCount != static_cast<std::int32_t>(o.TexCoords.size()) ||
            o.PositionKeyCount != o.PositionKeys.size() || o.RotationKeyCount != o.RotationKeys.size() ||
            o.ScaleKeyCount != o.ScaleKeys.size() || o.MaterialIndex < -1 ||
            (o.MaterialIndex > 0 && o.MaterialIndex >= model.MaterialCount))
            __builtin_trap();
        for (const T3DFace& f : o.Faces)
            if (f.a < 0 || f.b < 0 || f.c < 0 || f.a >= o.VertexCount || f.b >= o.VertexCount || f.c >= o.VertexCount)
                __builtin_trap();
    }
    static IDirect3DDevice8* device = [] {
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = 64;
        p.BackBufferHeight = 64;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.Windowed = 1;
        IDirect3DDevice8* d = nullptr;
        D3D8CreateRecordingObject()->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &d);
        return d;
    }();
    // The models are built on the engine's device; the engine lives as long as the process.
    static TQDEngine* const engine = [] {
        auto* e = new TQDEngine;
        e->Device = device;
        return e;
    }();
    Engine = engine;
    TQDModel built;
    if (built.BuildFromScene(model, false) != S_OK)
        __builtin_trap();  // a scene the reader accepted always builds
    built.SetFrame(50);
    D3D8RecordedCalls(device)->clear();
    return 0;
}
