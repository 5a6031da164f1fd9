// The adapter/device/mode table built over a scripted Direct3D object, and once over the
// layer's own recording object.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "d3d8/d3d8test.h"
#include "u_error.h"
#include "u_resolution.h"

namespace {

// The scripted answers of one adapter. By default it accepts two display formats and three depth
// formats but has no modes, so a test has to fill in modes before the adapter can be kept.
struct FakeAdapter {
    D3DFORMAT desktop = D3DFMT_X8R8G8B8;
    std::vector<D3DDISPLAYMODE> modes;
    std::vector<D3DFORMAT> fullscreen = {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8};  // CheckDeviceType passes
    // Serves both the depth format check and the depth match check, so a format that passes one
    // passes the other.
    std::vector<D3DFORMAT> depth = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8};
    DWORD devCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    DWORD caps2 = D3DCAPS2_CANRENDERWINDOWED;
};

template <typename T>
bool Has(const std::vector<T>& v, T x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

// Answers the enumeration from the FakeAdapter list and checks some of the questions on the way.
// Apart from GetAdapterIdentifier, the per-adapter answers use at(), so an index out of range
// throws instead of reading past the list.
class FakeD3D final : public IDirect3D8 {
public:
    explicit FakeD3D(std::vector<FakeAdapter> adapters) : adapters_(std::move(adapters)) {}
    // No references are counted, since the tests keep this object on the stack and its scope ends
    // its life.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    UINT GetAdapterCount() override { return static_cast<UINT>(adapters_.size()); }
    HRESULT GetAdapterIdentifier(UINT a, DWORD, D3DADAPTER_IDENTIFIER8* id) override {
        if (a >= adapters_.size()) return D3DERR_INVALIDCALL;
        *id = {};
        id->DeviceId = a;  // tells the adapters apart
        return D3D_OK;
    }
    UINT GetAdapterModeCount(UINT a) override { return static_cast<UINT>(adapters_.at(a).modes.size()); }
    HRESULT EnumAdapterModes(UINT a, UINT m, D3DDISPLAYMODE* out) override {
        *out = adapters_.at(a).modes.at(m);
        return D3D_OK;
    }
    // The desktop size is fixed; the format is the part a test varies, and it bears on whether a
    // window is possible.
    HRESULT GetAdapterDisplayMode(UINT a, D3DDISPLAYMODE* mode) override {
        *mode = {1600, 1200, 60, adapters_.at(a).desktop};
        return D3D_OK;
    }
    HRESULT CheckDeviceType(UINT a, D3DDEVTYPE, D3DFORMAT display, D3DFORMAT back, BOOL windowed) override {
        // Enumeration is expected to ask about full screen only, with the same format for display
        // and back buffer. Any other question fails the test, whatever the answer would be.
        EXPECT_FALSE(windowed);
        EXPECT_EQ(display, back);
        return Has(adapters_.at(a).fullscreen, display) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceFormat(UINT a, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE, D3DFORMAT f) override {
        EXPECT_EQ(usage, D3DUSAGE_DEPTHSTENCIL);
        return Has(adapters_.at(a).depth, f) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE) override {
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDepthStencilMatch(UINT a, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT ds) override {
        return Has(adapters_.at(a).depth, ds) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    HRESULT GetDeviceCaps(UINT a, D3DDEVTYPE, D3DCAPS8* caps) override {
        *caps = {};
        caps->DevCaps = adapters_.at(a).devCaps;
        caps->Caps2 = adapters_.at(a).caps2;
        return D3D_OK;
    }
    // Filling the table needs no device, so creation simply refuses.
    HRESULT CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*, IDirect3DDevice8**) override {
        return D3DERR_NOTAVAILABLE;
    }

private:
    std::vector<FakeAdapter> adapters_;
};

// Takes the format before the refresh rate so that the rate can be left out. The structure itself
// has them the other way round.
D3DDISPLAYMODE M(UINT w, UINT h, D3DFORMAT f, UINT hz = 60) { return {w, h, hz, f}; }
constexpr D3DFORMAT F16 = D3DFMT_R5G6B5, F32 = D3DFMT_X8R8G8B8;

struct Expect {
    UINT w, h;
    D3DFORMAT f;
};

// One row of the enumeration table: what the adapters report, the least depth and stencil bits
// asked for, and the table expected from them. Modes are compared in order, because currentMode is
// an index into that list.
struct EnumCase {
    const char* name;
    std::vector<FakeAdapter> adapters;
    UINT minDepth, minStencil;
    HRESULT result;
    UINT adapterCount;
    std::vector<Expect> modes;  // of the first adapter's device
    UINT currentMode;
};

std::vector<EnumCase> Cases() {
    FakeAdapter refresh;
    // The three 800 x 600 entries differ only in refresh rate and must become one, which puts 640
    // x 480 at index 1 and not 3.
    refresh.modes = {M(800, 600, F32, 60), M(800, 600, F32, 75), M(800, 600, F32, 85), M(640, 480, F32)};
    FakeAdapter small;
    // Each mode misses the minimum in at least one direction: 640 x 400 is too low and 512 x 480
    // too narrow, so both width and height have to be tested.
    small.modes = {M(320, 240, F32), M(640, 400, F32), M(512, 480, F16)};
    FakeAdapter second;
    second.modes = {M(1024, 768, F16)};
    FakeAdapter order;
    // Both 640 x 480 modes are acceptable, but the 16-bit one comes last. Picking the first match
    // would give index 0 where 2 is expected.
    order.modes = {M(640, 480, F32), M(800, 600, F16), M(640, 480, F16)};
    FakeAdapter no16;
    no16.modes = {M(640, 480, F32), M(640, 480, D3DFMT_A8R8G8B8), M(800, 600, F32)};
    no16.fullscreen = {F32, D3DFMT_A8R8G8B8};
    FakeAdapter no640;
    no640.modes = {M(800, 600, F16), M(1024, 768, F16)};
    FakeAdapter noStencil = order;
    noStencil.depth = {D3DFMT_D16, D3DFMT_D24X8};
    FakeAdapter only16 = order;
    only16.fullscreen = {F16};
    // The current mode is an index into the kept modes, not the reported ones. With only 16-bit
    // formats allowed, the first mode of the order list drops out and the 16-bit 640 x 480 moves
    // from index 2 to 1. If there is no 640 x 480 at all, index 0 is current. If no mode finds a
    // depth format, the device and its adapter go too, leaving a count of 0 and the error code.
    return {
        {"refresh rates fold into one entry", {refresh}, 16, 0, S_OK, 1, {{800, 600, F32}, {640, 480, F32}}, 1},
        {"modes below 640 x 480 drop the adapter", {small, second}, 16, 0, S_OK, 1, {{1024, 768, F16}}, 0},
        {"a 16-bit 640 x 480 mode is current", {order}, 16, 4, S_OK, 1,
         {{640, 480, F32}, {800, 600, F16}, {640, 480, F16}}, 2},
        {"without 16 bits the last 640 x 480", {no16}, 16, 0, S_OK, 1,
         {{640, 480, F32}, {640, 480, D3DFMT_A8R8G8B8}, {800, 600, F32}}, 1},
        {"no 640 x 480 at all", {no640}, 16, 0, S_OK, 1, {{800, 600, F16}, {1024, 768, F16}}, 0},
        {"four stencil bits on D16 and D24X8 only", {noStencil}, 16, 4, QDERR_NOCOMPATIBLEDEVICES, 0, {}, 0},
        {"the same without stencil", {noStencil}, 16, 0, S_OK, 1,
         {{640, 480, F32}, {800, 600, F16}, {640, 480, F16}}, 2},
        {"formats the device cannot show drop out", {only16}, 16, 0, S_OK, 1, {{800, 600, F16}, {640, 480, F16}}, 1},
        {"no adapters", {}, 16, 0, QDERR_NOCOMPATIBLEDEVICES, 0, {}, 0},
    };
}

TEST(Resolution, EnumerationTable) {
    for (const EnumCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        FakeD3D d3d(c.adapters);
        auto table = std::make_unique<TGraphicSystem>();
        EXPECT_EQ(EnumerateDevices(&d3d, c.minDepth, c.minStencil, *table), c.result);
        // Stops the test on a wrong count, since the lines below index into the first adapter.
        ASSERT_EQ(table->NumAdapters, c.adapterCount);
        if (c.adapterCount == 0) continue;
        const TD3DAdapterInfo& a = table->Adapters[0];
        ASSERT_EQ(a.NumDevices, 1u);
        const TD3DDeviceInfo& d = a.Devices[0];
        EXPECT_EQ(d.Description, "HAL");
        EXPECT_EQ(d.DeviceType, D3DDEVTYPE_HAL);
        ASSERT_EQ(d.NumModes, c.modes.size());
        for (size_t i = 0; i < c.modes.size(); ++i) {
            EXPECT_EQ(d.Modes[i].Width, c.modes[i].w) << i;
            EXPECT_EQ(d.Modes[i].Height, c.modes[i].h) << i;
            EXPECT_EQ(d.Modes[i].Format, c.modes[i].f) << i;
        }
        EXPECT_EQ(d.CurrentMode, c.currentMode);
    }
    // The kept adapter that followed a dropped one moves to index 0.
    FakeD3D d3d(Cases()[1].adapters);
    auto table = std::make_unique<TGraphicSystem>();
    EnumerateDevices(&d3d, 16, 0, *table);
    // The fake reports its adapter index as DeviceId, so a 1 in slot 0 means the second adapter
    // moved down. The test picks its row by position, so that row has to stay second in Cases().
    EXPECT_EQ(table->Adapters[0].Identifier.DeviceId, 1u);
}

TEST(Resolution, DepthFormatChoice) {
    // Each row gives the bits wanted, the formats the adapter accepts and the outcome. For 16/4,
    // D24S8 is taken before D24X4S4, though both have enough stencil bits. For 24/0, D16 is passed
    // over as too shallow. For 32/8 the search fails, because D32 has no stencil and D24S8 has too
    // little depth.
    struct {
        UINT depth, stencil;
        std::vector<D3DFORMAT> accepted;
        bool found;
        D3DFORMAT choice;
    } rows[] = {
        {16, 0, {D3DFMT_D16, D3DFMT_D24S8}, true, D3DFMT_D16},
        {16, 4, {D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D24X4S4}, true, D3DFMT_D24S8},
        {16, 4, {D3DFMT_D24X4S4}, true, D3DFMT_D24X4S4},
        {16, 4, {D3DFMT_D16, D3DFMT_D24X8}, false, D3DFMT_UNKNOWN},
        {15, 1, {D3DFMT_D15S1, D3DFMT_D24S8}, true, D3DFMT_D15S1},
        {24, 0, {D3DFMT_D16, D3DFMT_D24X8}, true, D3DFMT_D24X8},
        {32, 0, {D3DFMT_D24S8, D3DFMT_D32}, true, D3DFMT_D32},
        {32, 8, {D3DFMT_D24S8, D3DFMT_D32}, false, D3DFMT_UNKNOWN},
    };
    for (const auto& r : rows) {
        FakeAdapter a;
        a.depth = r.accepted;
        FakeD3D d3d({a});
        D3DFORMAT chosen = D3DFMT_UNKNOWN;
        EXPECT_EQ(ChooseDepthFormat(0, D3DDEVTYPE_HAL, F32, r.depth, r.stencil, &d3d, chosen), r.found)
            << r.depth << "/" << r.stencil;
        // The output is compared only on success, so the test sets no rule for its value after a
        // failed search.
        if (r.found) {
            EXPECT_EQ(chosen, r.choice) << r.depth << "/" << r.stencil;
        }
    }
}

TEST(Resolution, BehaviourAndWindowedAbility) {
    // Expected behaviour values are the Direct3D creation flags: 0x40 is hardware vertex
    // processing, 0x10 added to it asks for a pure device, and 0x20 is software processing. A
    // window needs both the caps bit and a desktop format that passed the full-screen check; the
    // last two rows each take away one of these.
    struct {
        DWORD devCaps, caps2;
        D3DFORMAT desktop;
        DWORD behavior;
        bool windowed;
    } rows[] = {
        {D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, D3DCAPS2_CANRENDERWINDOWED, F32, 0x50, true},
        {D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3DCAPS2_CANRENDERWINDOWED, F32, 0x40, true},
        {0, D3DCAPS2_CANRENDERWINDOWED, F32, 0x20, true},
        {D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0, F32, 0x40, false},
        // A desktop format the device cannot use in full screen: no window either.
        {D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3DCAPS2_CANRENDERWINDOWED, D3DFMT_A4R4G4B4, 0x40, false},
    };
    for (const auto& r : rows) {
        FakeAdapter a;
        a.devCaps = r.devCaps;
        a.caps2 = r.caps2;
        a.desktop = r.desktop;
        // A single usable mode is enough to keep the adapter, and it makes index 0 the entry to
        // inspect.
        a.modes = {M(640, 480, F16)};
        FakeD3D d3d({a});
        auto table = std::make_unique<TGraphicSystem>();
        ASSERT_EQ(EnumerateDevices(&d3d, 16, 0, *table), S_OK);
        const TD3DDeviceInfo& d = table->Adapters[0].Devices[0];
        EXPECT_EQ(d.Modes[0].Behavior, r.behavior);
        EXPECT_EQ(d.Modes[0].DepthStencilFormat, D3DFMT_D16);
        EXPECT_EQ(d.CanDoWindowed, r.windowed) << r.devCaps << " " << r.caps2 << " " << r.desktop;
    }
}

TEST(Resolution, MoreThanTheTableHoldsIsCutAtEachCapacity) {
    // Six adapters; each reports 300 distinct modes over 30 formats (only two of them usable).
    FakeAdapter big;
    // Each run of 30 modes shares one size and goes through 30 formats, so 300 modes make ten
    // sizes. Mode 31, for example, is 648 x 486 in F32. The numbers from 202 up stand for formats
    // that the fake rejects.
    for (UINT i = 0; i < 300; ++i)
        big.modes.push_back(M(640 + 8 * (i / 30), 480 + 6 * (i / 30), static_cast<D3DFORMAT>(i % 30 == 0 ? F16
                                                                                  : i % 30 == 1 ? F32
                                                                                                : 200 + i % 30)));
    FakeD3D d3d(std::vector<FakeAdapter>(6, big));
    auto table = std::make_unique<TGraphicSystem>();
    ASSERT_EQ(EnumerateDevices(&d3d, 16, 0, *table), S_OK);
    EXPECT_EQ(table->NumAdapters, MaxAdapters);
    // 120 collected modes: sizes 0..3 fully; their usable formats are F16 and F32.
    const TD3DDeviceInfo& d = table->Adapters[3].Devices[0];
    // 120 modes at 30 per size cover four sizes, and two usable formats each leave 8 entries.
    ASSERT_EQ(d.NumModes, 8u);
    for (UINT i = 0; i < d.NumModes; ++i) {
        // Entries come in pairs of one size, F16 before F32. Entry 5 therefore belongs to size 2,
        // has a width of 656 and the format F32.
        EXPECT_EQ(d.Modes[i].Width, 640 + 8 * (i / 2));
        EXPECT_EQ(d.Modes[i].Format, i % 2 ? F32 : F16);
    }
    EXPECT_EQ(d.CurrentMode, 0u);
}

TEST(Resolution, FindModeAndBitDepths) {
    // Filled by hand, without enumeration, so that the order of the formats is known exactly.
    TD3DDeviceInfo d;
    d.NumModes = 4;
    d.Modes[0] = {640, 480, F32, 0x40, D3DFMT_D16};
    d.Modes[1] = {800, 600, D3DFMT_R8G8B8, 0x40, D3DFMT_D16};
    d.Modes[2] = {640, 480, D3DFMT_X1R5G5B5, 0x40, D3DFMT_D16};
    d.Modes[3] = {640, 480, F16, 0x40, D3DFMT_D16};
    EXPECT_EQ(FindMode(d, 640, 480, 32), 0);
    // Entries 2 and 3 both match 640 x 480 in 16 bits, and the first one wins.
    EXPECT_EQ(FindMode(d, 640, 480, 16), 2);
    // R8G8B8 counts as 32 bits here, so a request for 24 bits finds nothing.
    EXPECT_EQ(FindMode(d, 800, 600, 32), 1);
    EXPECT_EQ(FindMode(d, 800, 600, 16), -1);
    EXPECT_EQ(FindMode(d, 1024, 768, 32), -1);
    EXPECT_EQ(FindMode(d, 640, 480, 24), -1);
    // The four entries are still in the array, so this shows that the search stops at NumModes and
    // does not look at what lies behind it.
    d.NumModes = 0;
    EXPECT_EQ(FindMode(d, 640, 480, 32), -1);
    for (D3DFORMAT f : {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5}) EXPECT_TRUE(FormatHasBits(f, 16));
    for (D3DFORMAT f : {D3DFMT_R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}) EXPECT_TRUE(FormatHasBits(f, 32));
    // A4R4G4B4 and D16 also take 16 bits per pixel but are not accepted, so the check goes by a
    // list of formats and not by size alone.
    EXPECT_FALSE(FormatHasBits(D3DFMT_A4R4G4B4, 16));
    EXPECT_FALSE(FormatHasBits(D3DFMT_R8G8B8, 16));
    EXPECT_FALSE(FormatHasBits(D3DFMT_D16, 16));
}

TEST(Resolution, OverTheLayersOwnObject) {
    // Runs the same enumeration on an object that scripts nothing for this test, to show that the
    // two fit together. The desktop size passed in has to be found again as a 32-bit mode below.
    IDirect3D8* d3d = D3D8CreateRecordingObject(1280, 1024, D3DFMT_X8R8G8B8);
    auto table = std::make_unique<TGraphicSystem>();
    ASSERT_EQ(EnumerateDevices(d3d, 16, 4, *table), S_OK);
    ASSERT_EQ(table->NumAdapters, 1u);
    const TD3DDeviceInfo& d = table->Adapters[0].Devices[0];
    EXPECT_EQ(d.NumModes, 12u);
    EXPECT_EQ(d.Modes[d.CurrentMode].Width, 640u);
    EXPECT_EQ(d.Modes[d.CurrentMode].Format, D3DFMT_R5G6B5);
    // Four stencil bits were asked for, which rules out D16.
    EXPECT_EQ(d.Modes[0].DepthStencilFormat, D3DFMT_D24S8);
    EXPECT_TRUE(d.CanDoWindowed);
    EXPECT_GE(FindMode(d, 1280, 1024, 32), 0);
    // Unlike the stack fakes, this object was handed out by a create function and has to be
    // released.
    d3d->Release();
}

}  // namespace
