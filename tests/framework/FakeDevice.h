// A device for the framework's tests that keeps the few calls the helpers and the camera make:
// transforms, the material and vertex buffers (which can be told to fail). Everything else
// answers E_NOTIMPL.
#pragma once

#include "d3d8/d3d8.h"

#include <cstring>
#include <vector>

namespace testing_support {

// A vertex buffer held in plain memory, so that a test can read back in Bytes what the code under
// test wrote between Lock and Unlock. It counts references as a COM object does and deletes itself
// when the last one goes. The counter behind alive goes up in the constructor and down in the
// destructor, so the int it points to must outlive the buffer; a count other than zero at the end
// of a test means that a buffer was not released.
class FakeVertexBuffer : public IDirect3DVertexBuffer8 {
public:
    FakeVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, bool failLock, int* alive)
        : Bytes(length), Usage(usage), FVF(fvf), Pool(pool), FailLock(failLock), Alive(alive) {
        ++*Alive;
    }
    ULONG AddRef() override { return ++Refs; }
    // The count is copied to a local because `delete this` ends the life of Refs, and the return
    // value is still needed after it.
    ULONG Release() override {
        const ULONG left = --Refs;
        if (left == 0) delete this;
        return left;
    }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT GetDevice(IDirect3DDevice8** device) override { return E_NOTIMPL; }
    // Neither size nor flags affects the result. An offset equal to the length still passes and
    // yields the end pointer, where nothing may be written: with 64 bytes, offset 64 succeeds and
    // 65 gives E_FAIL. On failure *data and Locked keep their old values.
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override {
        if (FailLock || offset > Bytes.size()) return E_FAIL;
        *data = Bytes.data() + offset;
        Locked = true;
        return S_OK;
    }
    HRESULT Unlock() override {
        Locked = false;
        return S_OK;
    }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override { return E_NOTIMPL; }

    std::vector<BYTE> Bytes;
    DWORD Usage;
    DWORD FVF;
    D3DPOOL Pool;
    // Taken over from the device when the buffer is created. Setting the device's flag later does
    // not reach this buffer, but a test can change this field directly.
    bool FailLock;
    bool Locked = false;

private:
    // Private, so a buffer can be neither put on the stack nor deleted from outside; Release is
    // the one way to end it.
    ~FakeVertexBuffer() override { --*Alive; }
    // Starts at 1 for the caller of CreateVertexBuffer, who owes one Release for it.
    ULONG Refs = 1;
    int* Alive;
};

// Records what it is given in call order and takes its failures from public fields that a test
// sets beforehand. It must outlive the buffers it creates, because they count themselves in
// LiveBuffers.
class FakeDevice : public IDirect3DDevice8 {
public:
    struct Transform {
        D3DTRANSFORMSTATETYPE State;
        D3DMATRIX Matrix;
    };
    std::vector<Transform> Transforms;
    std::vector<D3DMATERIAL8> Materials;
    // Returned by SetMaterial as it stands. The material is recorded even when this is a failure
    // code, so a test can check both the attempt and the reaction to it.
    HRESULT MaterialResult = S_OK;
    bool FailCreate = false;
    bool FailLock = false;
    int LiveBuffers = 0;

    // The device is not reference counted: tests may keep it as a local variable, so Release must
    // not delete it.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
        // The matrix is copied, so an entry keeps the values of its own call even if the caller
        // changes the matrix afterwards. The pointer must not be null.
        Transforms.push_back({state, *matrix});
        return S_OK;
    }
    HRESULT SetMaterial(const D3DMATERIAL8* material) override {
        Materials.push_back(*material);
        return MaterialResult;
    }
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override {
        // Leaves *buffer untouched and LiveBuffers unchanged, as no buffer comes into being.
        if (FailCreate) return E_OUTOFMEMORY;
        *buffer = new FakeVertexBuffer(length, usage, fvf, pool, FailLock, &LiveBuffers);
        return S_OK;
    }

    // E_NOTIMPL is a failure code, so code that checks the results of these calls sees them fail.
    // Output parameters are not written.
    HRESULT TestCooperativeLevel() override { return E_NOTIMPL; }
    HRESULT GetDirect3D(IDirect3D8** d3d) override { return E_NOTIMPL; }
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override { return E_NOTIMPL; }
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override { return E_NOTIMPL; }
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override { return E_NOTIMPL; }
    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirty) override { return E_NOTIMPL; }
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) override { return E_NOTIMPL; }
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) override { return E_NOTIMPL; }
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer8** buffer) override { return E_NOTIMPL; }
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, IDirect3DSurface8** surface) override { return E_NOTIMPL; }
    HRESULT SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depthStencil) override { return E_NOTIMPL; }
    HRESULT GetRenderTarget(IDirect3DSurface8** target) override { return E_NOTIMPL; }
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** depthStencil) override { return E_NOTIMPL; }
    HRESULT BeginScene() override { return E_NOTIMPL; }
    HRESULT EndScene() override { return E_NOTIMPL; }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override { return E_NOTIMPL; }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override { return E_NOTIMPL; }
    HRESULT SetViewport(const D3DVIEWPORT8* viewport) override { return E_NOTIMPL; }
    HRESULT GetViewport(D3DVIEWPORT8* viewport) override { return E_NOTIMPL; }
    HRESULT GetMaterial(D3DMATERIAL8* material) override { return E_NOTIMPL; }
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override { return E_NOTIMPL; }
    HRESULT GetLight(DWORD index, D3DLIGHT8* light) override { return E_NOTIMPL; }
    HRESULT LightEnable(DWORD index, BOOL enable) override { return E_NOTIMPL; }
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override { return E_NOTIMPL; }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override { return E_NOTIMPL; }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override { return E_NOTIMPL; }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override { return E_NOTIMPL; }
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override { return E_NOTIMPL; }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override { return E_NOTIMPL; }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override { return E_NOTIMPL; }
    HRESULT SetVertexShader(DWORD fvf) override { return E_NOTIMPL; }
    HRESULT GetVertexShader(DWORD* fvf) override { return E_NOTIMPL; }
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override { return E_NOTIMPL; }
    HRESULT SetIndices(IDirect3DIndexBuffer8* indices, UINT baseVertexIndex) override { return E_NOTIMPL; }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override { return E_NOTIMPL; }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex, UINT primitiveCount) override { return E_NOTIMPL; }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride) override { return E_NOTIMPL; }
};

} // namespace testing_support
