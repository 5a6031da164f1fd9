// The recording back end: a device that keeps every state and resource like the real one and
// writes its calls into a log, for tests that run without a GL context.
#include "d3d8/d3d8_core.h"
#include "d3d8/d3d8test.h"

#include <cstring>

namespace d3d8impl {

class RecordingDevice final : public DeviceBase {
public:
    RecordingDevice(ObjectBase* object, HWND window, DWORD behavior, const D3DPRESENT_PARAMETERS& params)
        : DeviceBase(object, window, behavior, params) {
        logging_ = true;
        MakeDeviceSurfaces();
    }
    ~RecordingDevice() override { ReleaseAll(); }

    std::vector<std::string> Calls;
    std::vector<D3D8RecordedDraw> Draws;

protected:
    HRESULT BackendReset(const D3DPRESENT_PARAMETERS&) override { return D3D_OK; }
    HRESULT BackendPresent() override { return D3D_OK; }
    void BackendClear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override {}
    void Log(const std::string& line) override { Calls.push_back(line); }

    void BackendDraw(const DrawSource& d) override {
        D3D8RecordedDraw r{};
        r.Type = d.Type;
        r.PrimitiveCount = d.PrimitiveCount;
        r.FVF = d.FVF;
        r.Stride = d.Stride;
        r.Indexed = d.Indices != nullptr;
        if (d.Indices) {
            // The vertices from the base vertex to the last one the indices name.
            DWORD last = d.Indices->MaxIndex(d.StartIndex, d.IndexCount);
            for (UINT i = 0; i < d.IndexCount; ++i) r.Indices.push_back(d.Indices->IndexAt(d.StartIndex + i));
            size_t from = static_cast<size_t>(d.BaseVertex) * d.Stride;
            size_t to = (static_cast<size_t>(d.BaseVertex) + last + 1) * d.Stride;
            r.Vertices.assign(d.Vertices + from, d.Vertices + to);
        } else {
            size_t from = static_cast<size_t>(d.FirstVertex) * d.Stride;
            r.Vertices.assign(d.Vertices + from, d.Vertices + from + static_cast<size_t>(d.VertexCount) * d.Stride);
        }
        for (DWORD s = 0; s < D3DTSS_STAGES; ++s) r.Textures[s] = textures_[s];
        r.RenderTarget = target_;
        Draws.push_back(std::move(r));
    }
};

class RecordingObject final : public ObjectBase {
public:
    RecordingObject(UINT w, UINT h, D3DFORMAT f) : ObjectBase(w, h, f, "Recording device") { MaxSamples = 4; }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND window, DWORD behavior, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice8** device) override {
        if (!device) return D3DERR_INVALIDCALL;
        *device = nullptr;
        HRESULT hr = ValidateCreate(adapter, type, window, params);
        if (FAILED(hr)) return hr;
        if (!ValidPresentParameters(*params)) return D3DERR_INVALIDCALL;
        *device = new RecordingDevice(this, window, behavior, *params);
        return D3D_OK;
    }
};

}  // namespace d3d8impl

IDirect3D8* D3D8CreateRecordingObject(UINT desktopWidth, UINT desktopHeight, D3DFORMAT desktopFormat) {
    return new d3d8impl::RecordingObject(desktopWidth, desktopHeight, desktopFormat);
}

std::vector<std::string>* D3D8RecordedCalls(IDirect3DDevice8* device) {
    auto* d = dynamic_cast<d3d8impl::RecordingDevice*>(device);
    return d ? &d->Calls : nullptr;
}

std::vector<D3D8RecordedDraw>* D3D8RecordedDraws(IDirect3DDevice8* device) {
    auto* d = dynamic_cast<d3d8impl::RecordingDevice*>(device);
    return d ? &d->Draws : nullptr;
}

TD3D8RecordingDesktop D3D8RecordingDesktop;

IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION || !D3D8RecordingDesktop.Available) return nullptr;
    return D3D8CreateRecordingObject(D3D8RecordingDesktop.Width, D3D8RecordingDesktop.Height,
                                     D3D8RecordingDesktop.Format);
}
