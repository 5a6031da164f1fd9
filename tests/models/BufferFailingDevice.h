// A device that hands every call to another one, except that it refuses to create a buffer once
// a given number of buffers exist: the failure path of code that builds buffers.
#pragma once

#include "d3d8/d3d8.h"

// Lets one chosen buffer creation fail while the other calls go to a working device. Vertex and
// index buffers share one counter; the call whose number equals failAt returns E_OUTOFMEMORY
// without reaching the inner device, and later creations are passed on again. With failAt 2, calls
// 0 and 1 are forwarded, call 2 fails and call 3 is forwarded. Device state is kept by the inner
// device, so a value set through the wrapper and one set directly on the inner device are the
// same.
class BufferFailingDevice final : public IDirect3DDevice8 {
public:
    // Creation number `failAt` (from 0, vertex and index buffers counted together) fails.
    BufferFailingDevice(IDirect3DDevice8* inner, int failAt) : inner_(inner), failAt_(failAt) { inner_->AddRef(); }
    // Gives back the reference taken in the constructor. Until then that reference keeps the inner
    // device alive, even if its creator has released it.
    ~BufferFailingDevice() override { inner_->Release(); }

    // Counts references to the wrapper alone; the inner device's count is changed by the
    // constructor and destructor, not here.
    ULONG AddRef() override { return ++refs_; }
    // Reaching zero deletes nothing, since deleting a stack object is undefined behaviour; the
    // destructor runs at the end of the scope instead.
    ULONG Release() override { return --refs_; }  // lives on the test's stack

    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override {
        // Compares this call's number, then moves the counter on whether or not the call fails. A
        // retry after the failure therefore has a new number and is forwarded.
        if (created_++ == failAt_) {
            *buffer = nullptr;
            // The caller's pointer is already null here, so cleanup that releases non-null buffers
            // does not touch a stale one.
            return E_OUTOFMEMORY;
        }
        // The caller gets the inner device's own buffer, not a wrapper, which is why
        // SetStreamSource can pass it back unchanged.
        return inner_->CreateVertexBuffer(length, usage, fvf, pool, buffer);
    }
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) override {
        // Uses the same counter as vertex buffers: with failAt 1, code that creates a vertex
        // buffer and then an index buffer fails here.
        if (created_++ == failAt_) {
            *buffer = nullptr;
            return E_OUTOFMEMORY;
        }
        return inner_->CreateIndexBuffer(length, usage, format, pool, buffer);
    }

    HRESULT TestCooperativeLevel() override {
        return inner_->TestCooperativeLevel();
    }
    // Hands out the inner device's parent object, so a device created from it is not wrapped and
    // has no planned failure.
    HRESULT GetDirect3D(IDirect3D8** d3d) override {
        return inner_->GetDirect3D(d3d);
    }
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override {
        return inner_->GetDeviceCaps(caps);
    }
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override {
        return inner_->GetDisplayMode(mode);
    }
    // A reset does not restart the creation counter; buffers rebuilt afterwards continue from the
    // number already reached.
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override {
        return inner_->Reset(params);
    }
    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirty) override {
        return inner_->Present(source, dest, window, dirty);
    }
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) override {
        return inner_->GetBackBuffer(index, type, surface);
    }
    // Textures are not counted, so creating one between two buffers does not shift which buffer
    // fails.
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) override {
        return inner_->CreateTexture(width, height, levels, usage, format, pool, texture);
    }
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, IDirect3DSurface8** surface) override {
        return inner_->CreateDepthStencilSurface(width, height, format, multiSample, surface);
    }
    HRESULT SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depthStencil) override {
        return inner_->SetRenderTarget(target, depthStencil);
    }
    HRESULT GetRenderTarget(IDirect3DSurface8** target) override {
        return inner_->GetRenderTarget(target);
    }
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** depthStencil) override {
        return inner_->GetDepthStencilSurface(depthStencil);
    }
    HRESULT BeginScene() override {
        return inner_->BeginScene();
    }
    HRESULT EndScene() override {
        return inner_->EndScene();
    }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override {
        return inner_->Clear(count, rects, flags, color, z, stencil);
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
        return inner_->SetTransform(state, matrix);
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override {
        return inner_->GetTransform(state, matrix);
    }
    HRESULT SetViewport(const D3DVIEWPORT8* viewport) override {
        return inner_->SetViewport(viewport);
    }
    HRESULT GetViewport(D3DVIEWPORT8* viewport) override {
        return inner_->GetViewport(viewport);
    }
    HRESULT SetMaterial(const D3DMATERIAL8* material) override {
        return inner_->SetMaterial(material);
    }
    HRESULT GetMaterial(D3DMATERIAL8* material) override {
        return inner_->GetMaterial(material);
    }
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override {
        return inner_->SetLight(index, light);
    }
    HRESULT GetLight(DWORD index, D3DLIGHT8* light) override {
        return inner_->GetLight(index, light);
    }
    HRESULT LightEnable(DWORD index, BOOL enable) override {
        return inner_->LightEnable(index, enable);
    }
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override {
        return inner_->GetLightEnable(index, enable);
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        return inner_->SetRenderState(state, value);
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override {
        return inner_->GetRenderState(state, value);
    }
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override {
        return inner_->SetTexture(stage, texture);
    }
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override {
        return inner_->GetTexture(stage, texture);
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
        return inner_->SetTextureStageState(stage, type, value);
    }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override {
        return inner_->GetTextureStageState(stage, type, value);
    }
    HRESULT SetVertexShader(DWORD fvf) override {
        return inner_->SetVertexShader(fvf);
    }
    HRESULT GetVertexShader(DWORD* fvf) override {
        return inner_->GetVertexShader(fvf);
    }
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override {
        return inner_->SetStreamSource(stream, buffer, stride);
    }
    HRESULT SetIndices(IDirect3DIndexBuffer8* indices, UINT baseVertexIndex) override {
        return inner_->SetIndices(indices, baseVertexIndex);
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override {
        return inner_->DrawPrimitive(type, startVertex, primitiveCount);
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex, UINT primitiveCount) override {
        return inner_->DrawIndexedPrimitive(type, minIndex, numVertices, startIndex, primitiveCount);
    }
    // Draws from the caller's memory and leaves the creation counter alone.
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride) override {
        return inner_->DrawPrimitiveUP(type, primitiveCount, data, stride);
    }

private:
    // Must not be null, because the constructor calls AddRef on it at once. The wrapper holds one
    // reference to it.
    IDirect3DDevice8* inner_;
    // A negative number matches no creation, as the counter starts at 0 and rises; the wrapper
    // then just forwards.
    int failAt_;
    // Creations asked for so far, including the refused one and those the inner device failed by
    // itself.
    int created_ = 0;
    // Starts at 1 for the owner, as a newly created COM object does.
    ULONG refs_ = 1;
};
