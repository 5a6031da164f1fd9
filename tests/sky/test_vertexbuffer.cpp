// CreateVertexBuffer: the buffer it makes and fills, and its two errors.
#include "u_rkHelperFunctions.h"

#include "d3d8/d3d8test.h"
#include "vcl/Exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A buffer that refuses to be locked, and a device that hands it out: the one failure the
// recording device cannot be asked for.
struct StubbornBuffer : IDirect3DVertexBuffer8 {
    // Starts at one for the reference the creating call hands to its caller. Release only counts:
    // the buffer is a member of StubbornDevice, so nothing is deleted at zero and the test can
    // still read the count.
    int refs = 1;
    ULONG AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG Release() override { return static_cast<ULONG>(--refs); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT GetDevice(IDirect3DDevice8**) override { return D3DERR_INVALIDCALL; }
    HRESULT Lock(UINT, UINT, BYTE**, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT Unlock() override { return D3DERR_INVALIDCALL; }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC*) override { return D3DERR_INVALIDCALL; }
};

// Closes a declaration with an overriding body that fails. The dots let it be used with empty
// parentheses.
#define REFUSE(...) override { return D3DERR_INVALIDCALL; }
// Apart from the reference calls, creating a vertex buffer is the one call that succeeds, so a
// helper that strays to another gets an error code. AddRef and Release return a fixed count
// because the device lives on the test's stack.
struct StubbornDevice : IDirect3DDevice8 {
    StubbornBuffer buffer;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    // Hands out the same member whatever size or pool is asked for, and leaves refs alone. A test
    // that creates twice must set refs back to 1 in between.
    HRESULT CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer8** out) override {
        *out = &buffer;
        return D3D_OK;
    }
    HRESULT TestCooperativeLevel() REFUSE()
    HRESULT GetDirect3D(IDirect3D8**) REFUSE()
    HRESULT GetDeviceCaps(D3DCAPS8*) REFUSE()
    HRESULT GetDisplayMode(D3DDISPLAYMODE*) REFUSE()
    HRESULT Reset(D3DPRESENT_PARAMETERS*) REFUSE()
    HRESULT Present(const RECT*, const RECT*, HWND, const void*) REFUSE()
    HRESULT GetBackBuffer(UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface8**) REFUSE()
    HRESULT CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture8**) REFUSE()
    HRESULT CreateIndexBuffer(UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer8**) REFUSE()
    HRESULT CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, IDirect3DSurface8**) REFUSE()
    HRESULT SetRenderTarget(IDirect3DSurface8*, IDirect3DSurface8*) REFUSE()
    HRESULT GetRenderTarget(IDirect3DSurface8**) REFUSE()
    HRESULT GetDepthStencilSurface(IDirect3DSurface8**) REFUSE()
    HRESULT BeginScene() REFUSE()
    HRESULT EndScene() REFUSE()
    HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) REFUSE()
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) REFUSE()
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) REFUSE()
    HRESULT SetViewport(const D3DVIEWPORT8*) REFUSE()
    HRESULT GetViewport(D3DVIEWPORT8*) REFUSE()
    HRESULT SetMaterial(const D3DMATERIAL8*) REFUSE()
    HRESULT GetMaterial(D3DMATERIAL8*) REFUSE()
    HRESULT SetLight(DWORD, const D3DLIGHT8*) REFUSE()
    HRESULT GetLight(DWORD, D3DLIGHT8*) REFUSE()
    HRESULT LightEnable(DWORD, BOOL) REFUSE()
    HRESULT GetLightEnable(DWORD, BOOL*) REFUSE()
    HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) REFUSE()
    HRESULT GetRenderState(D3DRENDERSTATETYPE, DWORD*) REFUSE()
    HRESULT SetTexture(DWORD, IDirect3DBaseTexture8*) REFUSE()
    HRESULT GetTexture(DWORD, IDirect3DBaseTexture8**) REFUSE()
    HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) REFUSE()
    HRESULT GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*) REFUSE()
    HRESULT SetVertexShader(DWORD) REFUSE()
    HRESULT GetVertexShader(DWORD*) REFUSE()
    HRESULT SetStreamSource(UINT, IDirect3DVertexBuffer8*, UINT) REFUSE()
    HRESULT SetIndices(IDirect3DIndexBuffer8*, UINT) REFUSE()
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) REFUSE()
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, UINT, UINT, UINT, UINT) REFUSE()
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT) REFUSE()
};
#undef REFUSE

class VertexBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        d3d_ = D3D8CreateRecordingObject();
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = 64;
        p.BackBufferHeight = 64;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.Windowed = 1;
        // A failure here may leave dev_ null, and GoogleTest still runs TearDown, hence the null
        // check there.
        ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &dev_), D3D_OK);
    }
    void TearDown() override {
        if (dev_)
            dev_->Release();
        d3d_->Release();
    }
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* dev_ = nullptr;
};

// Turns the helper's outcome into text to compare: the exception's message, or an empty string
// when nothing was thrown. Other exception types pass through and fail the test. The buffer goes
// by reference so the caller sees what the helper left in it after a throw.
std::string ErrorOf(IDirect3DDevice8* d, UINT length, IDirect3DVertexBuffer8*& buffer, const void* data) {
    try {
        CreateVertexBuffer(d, D3DUSAGE_WRITEONLY, 0x142, buffer, length, data, D3DPOOL_MANAGED);
    } catch (const vcl::Exception& e) {
        return e.what();
    }
    return "";
}

TEST_F(VertexBufferTest, MakesTheBufferAsAskedAndFillsItFromTheData) {
    BYTE data[48];
    // The product wraps past 255 (37 * 7 = 259 is stored as 3), yet all 48 values differ, so a
    // shifted copy cannot match.
    for (int i = 0; i < 48; ++i)
        data[i] = static_cast<BYTE>(i * 7);
    IDirect3DVertexBuffer8* buffer = nullptr;
    CreateVertexBuffer(dev_, D3DUSAGE_WRITEONLY, 0x142, buffer, 48, data, D3DPOOL_MANAGED);
    ASSERT_NE(buffer, nullptr);
    D3DVERTEXBUFFER_DESC desc{};
    buffer->GetDesc(&desc);
    EXPECT_EQ(desc.Size, 48u);
    EXPECT_EQ(desc.FVF, 0x142u);
    EXPECT_EQ(desc.Usage, D3DUSAGE_WRITEONLY);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    BYTE* bits = nullptr;
    // Offset and size both zero lock the whole buffer.
    ASSERT_EQ(buffer->Lock(0, 0, &bits, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(std::memcmp(bits, data, 48), 0);
    buffer->Unlock();

    // Called again with the same variable: the old buffer goes, a new one of the new size comes.
    buffer->AddRef();
    // The extra reference takes the count from 1 to 2. The helper's release leaves 1, and the
    // test's own Release below then returns 0. Holding the old buffer also keeps its address from
    // being reused, so unequal pointers are certain to mean a new object.
    IDirect3DVertexBuffer8* old = buffer;
    CreateVertexBuffer(dev_, 0, 0x142, buffer, 24, nullptr, D3DPOOL_MANAGED);
    EXPECT_NE(buffer, old);
    EXPECT_EQ(old->Release(), 0u) << "the helper let its reference to the old buffer go";
    buffer->GetDesc(&desc);
    EXPECT_EQ(desc.Size, 24u);
    buffer->Release();
}

TEST_F(VertexBufferTest, ARefusedBufferRaisesTheCreateMessage) {
    IDirect3DVertexBuffer8* buffer = nullptr;
    EXPECT_EQ(ErrorOf(dev_, 0, buffer, nullptr), "CreateVertexBuffer: Error create Vertexbuffer");
    EXPECT_EQ(buffer, nullptr);
    // The variable is still null from the first refusal. A null device gives the same message as a
    // refused creation.
    EXPECT_EQ(ErrorOf(nullptr, 24, buffer, nullptr), "CreateVertexBuffer: Error create Vertexbuffer");
}

TEST_F(VertexBufferTest, AFailedLockRaisesTheLockMessageAndLeaksNothing) {
    StubbornDevice stubborn;
    IDirect3DVertexBuffer8* buffer = nullptr;
    const BYTE data[24] = {};
    // Creation succeeds and the lock then fails, so the helper has a buffer to give back before it
    // throws: refs goes from 1 to 0 and the variable ends null. A second release would show as -1.
    EXPECT_EQ(ErrorOf(&stubborn, 24, buffer, data), "CreateVertexBuffer: Error lock Vertexbuffer");
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(stubborn.buffer.refs, 0) << "the buffer that could not be filled was released";
    // Without data there is nothing to lock.
    stubborn.buffer.refs = 1;
    // This buffer still refuses every lock, so the empty result means the helper did not depend on
    // one.
    EXPECT_EQ(ErrorOf(&stubborn, 24, buffer, nullptr), "");
    EXPECT_EQ(buffer, &stubborn.buffer);
}

} // namespace
