// The recording back end: a device that keeps every state and resource like the real one and
// writes its calls into a log, for tests that run without a GL context.
#include "d3d8/d3d8_bridge.h"
#include "d3d8/d3d8test.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace d3d8impl {

namespace {

// Takes the place of the OpenGL back end in tests. RecordingDevice writes each call it overrides
// as a line of text into Calls, passes it on to DeviceBase for the checks and the state, and turns
// each draw that reaches BackendDraw into a snapshot in Draws. The base device may hold draws
// back, so logging and both accessors send the held ones first. A test gets its object from
// D3D8CreateRecordingObject, or from Direct3DCreate8 after filling in D3D8RecordingDesktop.
std::string Hex(DWORD v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

// The wide parameter takes enumerations, UINT and DWORD alike, where std::to_string could find its
// overloads ambiguous.
std::string N(unsigned long long v) { return std::to_string(v); }

}  // namespace

class RecordingDevice final : public DeviceBase {
public:
    RecordingDevice(ObjectBase* object, HWND window, DWORD behavior, const D3DPRESENT_PARAMETERS& params)
        : DeviceBase(object, window, behavior, params) {
        // Called here and not left to the base constructor, during which a virtual call would not
        // yet reach this class's overrides.
        MakeDeviceSurfaces();
    }
    // Runs while this class's members and overrides still exist; in the base destructor they would
    // be gone.
    ~RecordingDevice() override { ReleaseAll(); }

    // The device itself does not empty Calls or Draws. A test that wants one step alone can clear
    // them through the pointers the accessors return.
    std::vector<std::string> Calls;
    std::vector<D3D8RecordedDraw> Draws;

    // Every call is written down as it arrives, before the device checks it.
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override {
        Log("Reset");
        return DeviceBase::Reset(params);
    }
    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirty) override {
        Log("Present");
        return DeviceBase::Present(source, dest, window, dirty);
    }
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture) override {
        // Sizes and pool are decimal, usage and format hexadecimal: a managed 256 by 256 A8R8G8B8
        // texture with one level gives "CreateTexture 256 256 1 0x0 0x15 1". Tests that compare
        // lines depend on this exact text.
        Log("CreateTexture " + N(width) + " " + N(height) + " " + N(levels) + " " + Hex(usage) + " " + Hex(format) +
            " " + N(pool));
        return DeviceBase::CreateTexture(width, height, levels, usage, format, pool, texture);
    }
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override {
        Log("CreateVertexBuffer " + N(length) + " " + Hex(usage) + " " + Hex(fvf) + " " + N(pool));
        return DeviceBase::CreateVertexBuffer(length, usage, fvf, pool, buffer);
    }
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) override {
        Log("CreateIndexBuffer " + N(length) + " " + Hex(usage) + " " + Hex(format) + " " + N(pool));
        return DeviceBase::CreateIndexBuffer(length, usage, format, pool, buffer);
    }
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      IDirect3DSurface8** surface) override {
        Log("CreateDepthStencilSurface " + N(width) + " " + N(height) + " " + Hex(format) + " " + N(multiSample));
        return DeviceBase::CreateDepthStencilSurface(width, height, format, multiSample, surface);
    }
    HRESULT SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depthStencil) override {
        Log("SetRenderTarget");
        return DeviceBase::SetRenderTarget(target, depthStencil);
    }
    HRESULT BeginScene() override {
        Log("BeginScene");
        return DeviceBase::BeginScene();
    }
    HRESULT EndScene() override {
        Log("EndScene");
        return DeviceBase::EndScene();
    }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override {
        // std::to_string writes z with six decimals, so clearing colour and depth to opaque black
        // gives "Clear 0 0x3 0xFF000000 1.000000 0".
        Log("Clear " + N(count) + " " + Hex(flags) + " " + Hex(color) + " " + std::to_string(z) + " " + N(stencil));
        return DeviceBase::Clear(count, rects, flags, color, z, stencil);
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
        Log("SetTransform " + N(state));
        return DeviceBase::SetTransform(state, matrix);
    }
    HRESULT SetViewport(const D3DVIEWPORT8* viewport) override {
        Log("SetViewport");
        return DeviceBase::SetViewport(viewport);
    }
    HRESULT SetMaterial(const D3DMATERIAL8* material) override {
        Log("SetMaterial");
        return DeviceBase::SetMaterial(material);
    }
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override {
        Log("SetLight " + N(index));
        return DeviceBase::SetLight(index, light);
    }
    HRESULT LightEnable(DWORD index, BOOL enable) override {
        // Any nonzero BOOL is written as 1, so equal meanings give equal lines.
        Log("LightEnable " + N(index) + " " + N(enable ? 1 : 0));
        return DeviceBase::LightEnable(index, enable);
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        // The value is the raw DWORD in decimal, so a float state shows its bits: 1.0 is logged as
        // 1065353216.
        Log("SetRenderState " + N(state) + " " + N(value));
        return DeviceBase::SetRenderState(state, value);
    }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override {
        // Says just whether there is a texture, since an address would differ from run to run.
        Log("SetTexture " + N(stage) + (texture ? " set" : " none"));
        return DeviceBase::SetTexture(stage, texture);
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
        Log("SetTextureStageState " + N(stage) + " " + N(type) + " " + N(value));
        return DeviceBase::SetTextureStageState(stage, type, value);
    }
    HRESULT SetVertexShader(DWORD fvf) override {
        Log("SetVertexShader " + Hex(fvf));
        return DeviceBase::SetVertexShader(fvf);
    }
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override {
        Log("SetStreamSource " + N(stream) + (buffer ? " set " : " none ") + N(stride));
        return DeviceBase::SetStreamSource(stream, buffer, stride);
    }
    HRESULT SetIndices(IDirect3DIndexBuffer8* indices, UINT baseVertexIndex) override {
        // The std::string is needed: a literal and the chosen text are both pointers, which cannot
        // be added.
        Log(std::string("SetIndices") + (indices ? " set " : " none ") + N(baseVertexIndex));
        return DeviceBase::SetIndices(indices, baseVertexIndex);
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override {
        // The line is written now, but the snapshot in Draws comes when the base device calls
        // BackendDraw, which is later for a held draw.
        Log("DrawPrimitive " + N(type) + " " + N(startVertex) + " " + N(primitiveCount));
        return DeviceBase::DrawPrimitive(type, startVertex, primitiveCount);
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                 UINT primitiveCount) override {
        Log("DrawIndexedPrimitive " + N(type) + " " + N(minIndex) + " " + N(numVertices) + " " + N(startIndex) + " " +
            N(primitiveCount));
        return DeviceBase::DrawIndexedPrimitive(type, minIndex, numVertices, startIndex, primitiveCount);
    }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride) override {
        // The data pointer is left out; the vertices themselves are copied by BackendDraw.
        Log("DrawPrimitiveUP " + N(type) + " " + N(primitiveCount) + " " + N(stride));
        return DeviceBase::DrawPrimitiveUP(type, primitiveCount, data, stride);
    }

protected:
    // There is no picture to rebuild, show or clear, so these three do nothing and report success
    // where they report at all.
    HRESULT BackendReset(const D3DPRESENT_PARAMETERS&) override { return D3D_OK; }
    HRESULT BackendPresent() override { return D3D_OK; }
    void BackendClear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override {}

    // Vertices, indices and states are copied out, because the caller's memory and the device's
    // state may change once the draw is over.
    void BackendDraw(const DrawSource& d) override {
        D3D8RecordedDraw r{};
        r.Type = d.Type;
        r.PrimitiveCount = d.PrimitiveCount;
        r.FVF = d.FVF;
        r.Stride = d.Stride;
        r.Indexed = d.Indices != nullptr;
        if (d.Indices) {
            // The vertices from the base vertex to the last one the indices name.
            DWORD last = d.MaxIndex();
            // Indices are kept as given, relative to the base vertex. The copied vertices start at
            // that vertex, so an index counts directly into r.Vertices in steps of Stride.
            for (UINT i = 0; i < d.IndexCount; ++i) r.Indices.push_back(d.IndexAt(i));
            size_t from = static_cast<size_t>(d.BaseVertex) * d.Stride;
            // The 1 takes in the last vertex itself. With base vertex 10, stride 32 and highest
            // index 3, bytes 320 to 448 are copied, which is four vertices. Widening before the
            // multiplication keeps large offsets from wrapping at 32 bits.
            size_t to = (static_cast<size_t>(d.BaseVertex) + last + 1) * d.Stride;
            r.Vertices.assign(d.Vertices + from, d.Vertices + to);
        } else {
            // First vertex 6, stride 24 and three vertices give the 72 bytes from offset 144.
            size_t from = static_cast<size_t>(d.FirstVertex) * d.Stride;
            r.Vertices.assign(d.Vertices + from, d.Vertices + from + static_cast<size_t>(d.VertexCount) * d.Stride);
        }
        for (DWORD s = 0; s < D3DTSS_STAGES; ++s) r.Textures[s] = BoundTexture(s);
        r.RenderTarget = BoundTarget();
        // Sized before the loop, because GetRenderState is handed the address of each element; one
        // it does not write stays zero.
        r.RenderStates.resize(D3DRS_COUNT);
        for (DWORD i = 0; i < D3DRS_COUNT; ++i) GetRenderState(static_cast<D3DRENDERSTATETYPE>(i), &r.RenderStates[i]);
        // Stage states and texture transforms are kept for the first four stages, while the
        // textures above cover all D3DTSS_STAGES.
        for (DWORD s = 0; s < 4; ++s) {
            for (DWORD t = 0; t < D3DTSS_COUNT; ++t)
                GetTextureStageState(s, static_cast<D3DTEXTURESTAGESTATETYPE>(t), &r.StageStates[s][t]);
            // The texture transforms are numbered in sequence, so stage 2 is D3DTS_TEXTURE0 + 2.
            GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + s), &r.TextureTransforms[s]);
        }
        // The getters are not overridden in this class, so taking a snapshot adds no lines to
        // Calls.
        GetMaterial(&r.Material);
        // When light 0 cannot be read, the snapshot gets a zeroed light and not whatever the
        // failed call left behind.
        if (FAILED(GetLight(0, &r.Light0))) r.Light0 = D3DLIGHT8{};
        if (FAILED(GetLightEnable(0, &r.Light0Enabled))) r.Light0Enabled = FALSE;
        GetTransform(D3DTS_WORLD, &r.World);
        GetTransform(D3DTS_VIEW, &r.View);
        GetTransform(D3DTS_PROJECTION, &r.Projection);
        Draws.push_back(std::move(r));
    }

private:
    // Held draws go first, so that the log keeps the order in which the device took them.
    void Log(std::string line) {
        // This can lead into BackendDraw, which must not log in its turn, or the two would call
        // each other.
        SendHeldDraws();
        Calls.push_back(std::move(line));
    }
};

class RecordingObject final : public ObjectBase {
public:
    // A fixed limit makes the multisample answers the same on every machine: 2 to 4 samples pass,
    // 5 are refused.
    RecordingObject(UINT w, UINT h, D3DFORMAT f) : ObjectBase(w, h, f, "Recording device") { MaxSamples = 4; }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND window, DWORD behavior, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice8** device) override {
        if (!device) return D3DERR_INVALIDCALL;
        *device = nullptr;
        HRESULT hr = ValidateCreate(adapter, type, window, params);
        if (FAILED(hr)) return hr;
        // Reads through params, so it has to follow ValidateCreate, which refuses null. On failure
        // *device stays null.
        if (!ValidPresentParameters(*params)) return D3DERR_INVALIDCALL;
        *device = new RecordingDevice(this, window, behavior, *params);
        return D3D_OK;
    }
};

}  // namespace d3d8impl

// Does not look at the SDK version or at D3D8RecordingDesktop; a test can ask for any desktop
// directly.
IDirect3D8* D3D8CreateRecordingObject(UINT desktopWidth, UINT desktopHeight, D3DFORMAT desktopFormat) {
    return new d3d8impl::RecordingObject(desktopWidth, desktopHeight, desktopFormat);
}

// Reading the log sends held draws first, as reading pixels back does on the OpenGL device.
std::vector<std::string>* D3D8RecordedCalls(IDirect3DDevice8* device) {
    // Null for a null device as well as for one of another kind.
    auto* d = dynamic_cast<d3d8impl::RecordingDevice*>(device);
    if (!d) return nullptr;
    d->SendHeldDraws();
    // This is the live log and not a copy: later calls add to it, and the pointer ends with the
    // device.
    return &d->Calls;
}

std::vector<D3D8RecordedDraw>* D3D8RecordedDraws(IDirect3DDevice8* device) {
    auto* d = dynamic_cast<d3d8impl::RecordingDevice*>(device);
    if (!d) return nullptr;
    // Without this a draw still held by the base device would be missing from the list.
    d->SendHeldDraws();
    return &d->Draws;
}

// Read afresh by each Direct3DCreate8 call, so a change affects objects made afterwards and not
// those that exist.
TD3D8RecordingDesktop D3D8RecordingDesktop;

// The OpenGL object defines the same function, so a program can link one of the two back ends, not
// both.
IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION || !D3D8RecordingDesktop.Available) return nullptr;
    return D3D8CreateRecordingObject(D3D8RecordingDesktop.Width, D3D8RecordingDesktop.Height,
                                     D3D8RecordingDesktop.Format);
}
