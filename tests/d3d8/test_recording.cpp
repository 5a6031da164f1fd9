// The device contract without a GL context: defaults, the Reset rules, the lost-device hook,
// argument checks that keep draws inside their buffers, and the display-mode table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "d3d8/d3d8test.h"
#include "support/DeviceParams.h"

namespace {

// Drives a device that records instead of rendering, through the public Direct3D 8 calls, and
// checks the result codes and what can be read back afterwards. Device tests share a fixture that
// creates an object and then a device on it; object tests create their own, since they vary the
// desktop. Several tests are sequences in which each call depends on the state left by the one
// before, such as a refused Reset, then a release, then a Reset that succeeds. Cases that differ
// only in their values are rows of a local table, run by one loop.
D3DPRESENT_PARAMETERS Params(UINT w = 640, UINT h = 480) { return WindowedParams(nullptr, w, h); }

// GoogleTest builds a new fixture for each test, so render states, bindings and recorded draws
// never carry over from one test to the next. The parameters are kept because Reset takes them
// again.
class Recording : public ::testing::Test {
protected:
    void SetUp() override {
        d3d_ = D3D8CreateRecordingObject();
        params_ = Params();
        ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &params_, &dev_), D3D_OK);
    }
    void TearDown() override {
        // A fatal failure in SetUp skips the test body but still runs TearDown, so the device may
        // be null here. The device goes before the object that created it.
        if (dev_) dev_->Release();
        d3d_->Release();
    }
    IDirect3D8* d3d_ = nullptr;
    IDirect3DDevice8* dev_ = nullptr;
    D3DPRESENT_PARAMETERS params_{};
};

TEST_F(Recording, StartsWithTheOriginalsDefaults) {
    struct {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } rows[] = {
        {D3DRS_LIGHTING, 1},
        {D3DRS_ZENABLE, D3DZB_TRUE},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_AMBIENT, 0},
        {D3DRS_COLORVERTEX, 1},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
        {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
    };
    for (auto& r : rows) {
        // No row expects this value, so a getter that returns D3D_OK without writing its result
        // still fails the comparison.
        DWORD v = 0xBAD;
        ASSERT_EQ(dev_->GetRenderState(r.state, &v), D3D_OK);
        EXPECT_EQ(v, r.value) << "state " << r.state;
    }
    DWORD v;
    dev_->GetTextureStageState(0, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, DWORD(D3DTOP_MODULATE));
    dev_->GetTextureStageState(1, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, DWORD(D3DTOP_DISABLE));
    // By default a stage reads the texture coordinate set with its own number, so stage 3 gives 3
    // rather than 0.
    dev_->GetTextureStageState(3, D3DTSS_TEXCOORDINDEX, &v);
    EXPECT_EQ(v, 3u);
}

TEST_F(Recording, ResetRefusesWhileDefaultPoolObjectsLive) {
    // Stays alive through each Reset below, the successful ones included, which shows that a
    // managed object neither blocks a reset nor is lost in one.
    IDirect3DVertexBuffer8* managed = nullptr;
    ASSERT_EQ(dev_->CreateVertexBuffer(96, 0, 0x142, D3DPOOL_MANAGED, &managed), D3D_OK);
    struct Case {
        const char* name;
        // Returns a reference that the loop owns and must release. The lambdas capture nothing, so
        // they convert to this plain function pointer.
        IUnknown* (*make)(IDirect3DDevice8*);
    } cases[] = {
        {"dynamic vertex buffer",
         [](IDirect3DDevice8* d) -> IUnknown* {
             IDirect3DVertexBuffer8* b = nullptr;
             d->CreateVertexBuffer(112, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0x144, D3DPOOL_DEFAULT, &b);
             return b;
         }},
        {"render-target texture",
         [](IDirect3DDevice8* d) -> IUnknown* {
             IDirect3DTexture8* t = nullptr;
             d->CreateTexture(512, 512, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &t);
             return t;
         }},
        {"depth surface",
         [](IDirect3DDevice8* d) -> IUnknown* {
             IDirect3DSurface8* s = nullptr;
             d->CreateDepthStencilSurface(512, 512, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &s);
             return s;
         }},
        {"back buffer reference",
         [](IDirect3DDevice8* d) -> IUnknown* {
             IDirect3DSurface8* s = nullptr;
             // Creates nothing: the extra reference to the device's own back buffer is enough to
             // block Reset until it is released.
             d->GetRenderTarget(&s);
             return s;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IUnknown* object = c.make(dev_);
        ASSERT_NE(object, nullptr);
        // A refused Reset is not without effect: the device then reports that it needs a reset and
        // Present fails, until a later Reset succeeds. Each case therefore has to end with a good
        // Reset, or the next one would start on a device in that state.
        EXPECT_EQ(dev_->Reset(&params_), D3DERR_INVALIDCALL);
        EXPECT_EQ(dev_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
        EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
        // This was the one thing blocking the reset, so the same call with the same parameters now
        // succeeds.
        object->Release();
        EXPECT_EQ(dev_->Reset(&params_), D3D_OK);
        EXPECT_EQ(dev_->TestCooperativeLevel(), D3D_OK);
    }
    // The managed buffer lived through every reset and still locks.
    BYTE* p = nullptr;
    EXPECT_EQ(managed->Lock(0, 0, &p, 0), D3D_OK);
    EXPECT_EQ(managed->Unlock(), D3D_OK);
    managed->Release();
}

TEST_F(Recording, ResetRestoresDefaultsAndDropsBindings) {
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(dev_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    dev_->SetTexture(0, t);
    dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3DPRESENT_PARAMETERS bigger = Params(800, 600);
    ASSERT_EQ(dev_->Reset(&bigger), D3D_OK);
    DWORD cull;
    dev_->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, DWORD(D3DCULL_CCW));
    // A non-null marker that is never dereferenced: finding null afterwards proves that GetTexture
    // wrote it.
    IDirect3DBaseTexture8* bound = reinterpret_cast<IDirect3DBaseTexture8*>(1);
    dev_->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    IDirect3DSurface8* bb = nullptr;
    ASSERT_EQ(dev_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
    D3DSURFACE_DESC desc;
    bb->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 800u);
    EXPECT_EQ(desc.Height, 600u);
    bb->Release();
    // The viewport is never set here, so its width of 800 can only come from Reset fitting it to
    // the new back buffer.
    D3DVIEWPORT8 vp;
    dev_->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 800u);
    // Release returns the references that remain. Zero means the test held the last one, so Reset
    // gave up the reference taken by SetTexture.
    EXPECT_EQ(t->Release(), 0u) << "the device let go of the texture";
}

TEST_F(Recording, InjectedLossIsReportedApartFromFailures) {
    D3D8SetCooperativeLevelForTests(dev_, D3DERR_DEVICELOST);
    EXPECT_EQ(dev_->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // While the device is lost, Reset reports the loss, not D3DERR_INVALIDCALL, although no
    // default-pool object blocks it. Only after the state moves on to D3DERR_DEVICENOTRESET can
    // the same call succeed.
    EXPECT_EQ(dev_->Reset(&params_), D3DERR_DEVICELOST);
    D3D8SetCooperativeLevelForTests(dev_, D3DERR_DEVICENOTRESET);
    EXPECT_EQ(dev_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(dev_->Reset(&params_), D3D_OK);
    EXPECT_EQ(dev_->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(dev_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(Recording, DrawsMustStayInsideTheirBuffers) {
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(dev_->CreateVertexBuffer(4 * 24, 0, 0x142, D3DPOOL_MANAGED, &vb), D3D_OK);  // 4 vertices
    IDirect3DIndexBuffer8* ib = nullptr;
    ASSERT_EQ(dev_->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
    BYTE* p = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
    // Two triangles that share an edge and use vertices 0 to 3, so with base vertex 0 the highest
    // index just fits the four vertices.
    const std::uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(p, idx, sizeof idx);
    ib->Unlock();
    dev_->SetVertexShader(0x142);
    dev_->SetStreamSource(0, vb, 24);
    dev_->SetIndices(ib, 0);
    // A strip of two triangles needs four vertices: from 0 it reads 0 to 3 and fits, from 1 it
    // would reach vertex 4. An indexed list of two triangles needs six indices: starting at 3 it
    // would read 3 to 8 of a buffer that holds 0 to 5.
    struct {
        const char* name;
        HRESULT expected;
        HRESULT (*draw)(IDirect3DDevice8*);
    } cases[] = {
        {"strip of two from 0", D3D_OK, [](IDirect3DDevice8* d) { return d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2); }},
        {"strip past the end", D3DERR_INVALIDCALL,
         [](IDirect3DDevice8* d) { return d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2); }},
        {"huge start", D3DERR_INVALIDCALL,
         [](IDirect3DDevice8* d) { return d->DrawPrimitive(D3DPT_TRIANGLELIST, 0xFFFFFFF0u, 1); }},
        {"zero primitives", D3DERR_INVALIDCALL,
         [](IDirect3DDevice8* d) { return d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0); }},
        {"indexed, all", D3D_OK, [](IDirect3DDevice8* d) { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2); }},
        {"indexed, past the indices", D3DERR_INVALIDCALL,
         [](IDirect3DDevice8* d) { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 3, 2); }},
        {"indexed, base vertex past the vertices", D3DERR_INVALIDCALL,
         [](IDirect3DDevice8* d) {
             IDirect3DIndexBuffer8* cur = nullptr;
             (void)cur;
             // The same arguments as the accepted "indexed, all" row; only the base vertex set by
             // the loop makes this draw fail.
             return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
         }},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Tied to the position of the last row: a row inserted before it must move this number
        // too.
        if (i == 6) dev_->SetIndices(ib, 1);  // index 3 + base 1 names vertex 4 of 4
        EXPECT_EQ(cases[i].draw(dev_), cases[i].expected) << cases[i].name;
    }
    dev_->SetIndices(ib, 0);
    // A locked buffer cannot be drawn from; a second lock is refused; locks stay inside.
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
    EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Lock(0, 0, &p, 0), D3DERR_INVALIDCALL);
    // Needed before the range checks below, which would otherwise be refused because the buffer is
    // still locked, whatever their range.
    vb->Unlock();
    // 90 + 8 is 98, two bytes past the 96-byte buffer, though the offset alone lies inside it.
    EXPECT_EQ(vb->Lock(90, 8, &p, 0), D3DERR_INVALIDCALL);
    // A refused lock leaves null in the caller's pointer, not the address from an earlier lock.
    EXPECT_EQ(p, nullptr);
    // In 32 bits this offset plus size wraps round to 0x10, which would pass a simple comparison
    // of the sum with the buffer size.
    EXPECT_EQ(vb->Lock(0xFFFFFFF0u, 0x20, &p, 0), D3DERR_INVALIDCALL);
    dev_->SetStreamSource(0, nullptr, 0);
    dev_->SetIndices(nullptr, 0);
    vb->Release();
    ib->Release();
}

TEST_F(Recording, RecordsDrawsWithTheirVertices) {
    // Matches vertex format 0x44: four floats for the transformed position and one colour, 20
    // bytes in all.
    struct V {
        float x, y, z, rhw;
        D3DCOLOR c;
    } q[4] = {{0, 480, 0, 1, 0x80000000}, {0, 0, 0, 1, 0x80000000}, {640, 480, 0, 1, 0x80000000},
              {640, 0, 0, 1, 0x80000000}};
    // Bound so that the failing DrawPrimitive further down means something. Its 80 bytes hold four
    // vertices of 20, enough for that draw, so the refusal can only come from DrawPrimitiveUP
    // having cleared the stream.
    IDirect3DVertexBuffer8* vb = nullptr;
    dev_->CreateVertexBuffer(80, 0, 0x44, D3DPOOL_MANAGED, &vb);
    dev_->SetStreamSource(0, vb, 20);
    dev_->SetVertexShader(0x44);
    ASSERT_EQ(dev_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V)), D3D_OK);
    auto* draws = D3D8RecordedDraws(dev_);
    ASSERT_NE(draws, nullptr);
    ASSERT_EQ(draws->size(), 1u);
    const D3D8RecordedDraw& d = draws->back();
    EXPECT_EQ(d.FVF, 0x44u);
    EXPECT_EQ(d.PrimitiveCount, 2u);
    // Two strip triangles take four vertices, so the record must hold all 80 bytes of the array.
    ASSERT_EQ(d.Vertices.size(), sizeof q);
    EXPECT_EQ(std::memcmp(d.Vertices.data(), q, sizeof q), 0);
    // Drawing from user memory leaves no stream source behind.
    EXPECT_EQ(dev_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
    auto* calls = D3D8RecordedCalls(dev_);
    ASSERT_NE(calls, nullptr);
    // The call log keeps text: the method name, then the primitive type (5 is a triangle strip),
    // the primitive count and the stride.
    EXPECT_NE(std::find(calls->begin(), calls->end(), "DrawPrimitiveUP 5 2 20"), calls->end());
    vb->Release();
}

TEST(RecordingObject, ModeTableHoldsFittingFourByThreeSizesAndTheDesktop) {
    // Sizes are listed in the order they must be enumerated. 1280 x 1024 is not 4:3 and is there
    // as the desktop; 1024 x 768 is both and must appear only once.
    struct Case {
        UINT w, h;
        std::vector<std::pair<UINT, UINT>> sizes;
    } cases[] = {
        {1280, 1024, {{640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 960}, {1280, 1024}}},
        {1024, 768, {{640, 480}, {800, 600}, {1024, 768}}},
        {1920, 1080, {{640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 960}, {1400, 1050}, {1920, 1080}}},
    };
    for (const Case& c : cases) {
        IDirect3D8* d3d = D3D8CreateRecordingObject(c.w, c.h, D3DFMT_X8R8G8B8);
        ASSERT_EQ(d3d->GetAdapterCount(), 1u);
        UINT n = d3d->GetAdapterModeCount(0);
        // Each size comes in two formats, so the six sizes of the first row make 12 modes.
        ASSERT_EQ(n, 2 * c.sizes.size()) << c.w << "x" << c.h;
        for (UINT i = 0; i < n; ++i) {
            D3DDISPLAYMODE m;
            ASSERT_EQ(d3d->EnumAdapterModes(0, i, &m), D3D_OK);
            // Modes come in pairs: 0 and 1 are both 640 x 480, the even one 16-bit and the odd one
            // 32-bit, hence i / 2 for the size and i % 2 for the format.
            EXPECT_EQ(m.Width, c.sizes[i / 2].first);
            EXPECT_EQ(m.Height, c.sizes[i / 2].second);
            EXPECT_EQ(m.Format, i % 2 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5);
        }
        D3DDISPLAYMODE m;
        // Valid indices end at n - 1, so n is the first one refused.
        EXPECT_EQ(d3d->EnumAdapterModes(0, n, &m), D3DERR_INVALIDCALL);
        EXPECT_EQ(d3d->GetAdapterModeCount(1), 0u);
        d3d->Release();
    }
}

TEST(RecordingObject, FormatChecks) {
    IDirect3D8* d3d = D3D8CreateRecordingObject();
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, 0), D3D_OK);
    // Differs from the accepted call above only in the last argument, which asks for a window
    // instead of full screen.
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, 1), D3DERR_NOTAVAILABLE)
        << "a window uses the desktop's format";
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, 0), D3DERR_NOTAVAILABLE);
    for (D3DFORMAT ds : {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8})
        EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, ds),
                  D3D_OK);
    for (D3DFORMAT ds : {D3DFMT_D15S1, D3DFMT_D24X4S4, D3DFMT_D32})
        EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, ds),
                  D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24S8), D3D_OK);
    D3DCAPS8 caps;
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_TRUE(caps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP);
    EXPECT_TRUE(caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED);
    d3d->Release();
}

// Linked with this back end, Direct3DCreate8 makes a recording object on the set desktop.
TEST(RecordingObject, Direct3DCreate8GivesTheSetDesktopOrNothing) {
    // The mode is compared only in rows where an object is made, so the other rows leave it empty.
    struct Case {
        const char* name;
        TD3D8RecordingDesktop desktop;
        UINT sdk;
        bool made;
        D3DDISPLAYMODE mode;
    } cases[] = {
        {"default", {}, D3D_SDK_VERSION, true, {1280, 1024, 60, D3DFMT_X8R8G8B8}},
        {"16-bit 1024 x 768", {1024, 768, D3DFMT_R5G6B5, true}, D3D_SDK_VERSION, true, {1024, 768, 60, D3DFMT_R5G6B5}},
        {"no Direct3D", {1024, 768, D3DFMT_X8R8G8B8, false}, D3D_SDK_VERSION, false, {}},
        {"other SDK", {}, D3D_SDK_VERSION + 1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A global that Direct3DCreate8 takes no argument for, so it has to be set before the
        // call.
        D3D8RecordingDesktop = c.desktop;
        IDirect3D8* d3d = Direct3DCreate8(c.sdk);
        ASSERT_EQ(d3d != nullptr, c.made);
        if (!d3d) continue;
        D3DDISPLAYMODE m{};
        ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &m), D3D_OK);
        EXPECT_EQ(m.Width, c.mode.Width);
        EXPECT_EQ(m.Height, c.mode.Height);
        EXPECT_EQ(m.Format, c.mode.Format);
        d3d->Release();
    }
    // Puts the global back to its defaults, so that tests run later in the same process don't
    // inherit the last row's desktop.
    D3D8RecordingDesktop = TD3D8RecordingDesktop{};
}

}  // namespace
