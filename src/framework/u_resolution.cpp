/*
 * Builds the table of adapters, devices and display modes that the rest of the program chooses
 * from, and answers lookups in it. EnumerateDevices gathers each adapter's distinct modes and
 * formats, tests each format on the device with the help of ChooseDepthFormat, and keeps the modes
 * whose format passed. Adapters and devices left without a usable mode are not counted. FindMode
 * searches the finished table, and FormatHasBits is the shared rule for which formats count as 16
 * or 32 bits deep.
 */
#include "u_resolution.h"

#include "u_error.h"

#include <cstring>

const TD3DDeviceTypeEntry EnumDeviceTypes[1] = {{D3DDEVTYPE_HAL, "HAL"}};

// A depth other than 16 or 32 matches nothing: 24 gives false even for R8G8B8, which counts as 32.
bool FormatHasBits(D3DFORMAT format, UINT bitDepth) {
    switch (format) {
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: return bitDepth == 16;
    case D3DFMT_R8G8B8:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return bitDepth == 32;
    default: return false;
    }
}

int FindMode(const TD3DDeviceInfo& device, UINT width, UINT height, UINT bitDepth) {
    // The count is capped at the array size, so a count that is too large cannot lead the search
    // past the end of Modes.
    UINT n = device.NumModes < MaxModesPerDevice ? device.NumModes : MaxModesPerDevice;
    for (UINT i = 0; i < n; ++i) {
        const TD3DModeEntry& m = device.Modes[i];
        if (m.Width == width && m.Height == height && FormatHasBits(m.Format, bitDepth)) return static_cast<int>(i);
    }
    return -1;
}

bool ChooseDepthFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT format, UINT minDepthBits,
                       UINT minStencilBits, IDirect3D8* d3d, D3DFORMAT& depthStencilFormat) {
    // Tried from top to bottom, so the order is the preference: with 16 depth bits and no stencil
    // required, D16 comes first. With 4 stencil bits required, D16, D15S1 and D24X8 are passed
    // over and D24S8 is the first one asked for.
    static const struct {
        D3DFORMAT format;
        UINT depth, stencil;
    } order[] = {{D3DFMT_D16, 16, 0},    {D3DFMT_D15S1, 15, 1},   {D3DFMT_D24X8, 24, 0},
                 {D3DFMT_D24S8, 24, 8},  {D3DFMT_D24X4S4, 24, 4}, {D3DFMT_D32, 32, 0}};
    for (const auto& row : order) {
        if (minDepthBits > row.depth || minStencilBits > row.stencil) continue;
        // Two separate questions: whether the device offers this depth format at all in the
        // display format, and whether it works together with a render target of that format. Both
        // must succeed.
        if (FAILED(d3d->CheckDeviceFormat(adapter, deviceType, format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                          row.format)))
            continue;
        if (FAILED(d3d->CheckDepthStencilMatch(adapter, deviceType, format, format, row.format))) continue;
        depthStencilFormat = row.format;
        return true;
    }
    // depthStencilFormat is left untouched here, so callers must look at the result before using
    // it.
    return false;
}

namespace {

struct CollectedMode {
    UINT Width, Height;
    D3DFORMAT Format;
};

// What one device can do with one display format. Behavior and DepthStencil mean something only
// while Usable is true.
struct FormatInfo {
    D3DFORMAT Format;
    bool Usable;
    DWORD Behavior;
    D3DFORMAT DepthStencil;
};

// A pure device requires hardware vertex processing, so that capability is looked at only after
// hardware transform and lighting has been found.
DWORD BehaviorFor(const D3DCAPS8& caps) {
    if (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
        if (caps.DevCaps & D3DDEVCAPS_PUREDEVICE)
            return D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
        return D3DCREATE_HARDWARE_VERTEXPROCESSING;
    }
    return D3DCREATE_SOFTWARE_VERTEXPROCESSING;
}

}  // namespace

HRESULT EnumerateDevices(IDirect3D8* d3d, UINT minDepthBits, UINT minStencilBits, TGraphicSystem& table) {
    // The counts are cleared before anything can fail, so a failed call leaves an empty table and
    // not the entries of an earlier one.
    table.NumAdapters = 0;
    table.CurrentAdapter = 0;
    if (!d3d) return QDERR_NOCOMPATIBLEDEVICES;
    UINT adapterCount = d3d->GetAdapterCount();
    for (UINT a = 0; a < adapterCount && table.NumAdapters < MaxAdapters; ++a) {
        // The slot is claimed only when NumAdapters goes up at the end of the loop. An adapter
        // without a usable device is overwritten by the next one.
        TD3DAdapterInfo& adapter = table.Adapters[table.NumAdapters];
        std::memset(&adapter.Identifier, 0, sizeof adapter.Identifier);
        adapter.DesktopMode = {};
        d3d->GetAdapterIdentifier(a, 0, &adapter.Identifier);
        d3d->GetAdapterDisplayMode(a, &adapter.DesktopMode);
        adapter.NumDevices = 0;
        adapter.CurrentDevice = 0;

        // Distinct sizes and formats of at least 640 x 480; refresh rates fold together.
        CollectedMode modes[MaxCollectedModes];
        UINT modeCount = 0;
        FormatInfo formats[MaxCollectedFormats];
        UINT formatCount = 0;
        // The desktop format has to be entry 0: the test for windowed rendering further down reads
        // formats[0].
        formats[formatCount++] = {adapter.DesktopMode.Format, false, 0, D3DFMT_UNKNOWN};
        UINT reported = d3d->GetAdapterModeCount(a);
        for (UINT m = 0; m < reported && modeCount < MaxCollectedModes; ++m) {
            D3DDISPLAYMODE mode;
            if (FAILED(d3d->EnumAdapterModes(a, m, &mode))) continue;
            if (mode.Width < 640 || mode.Height < 480) continue;
            bool known = false;
            // The refresh rate is not compared, so 640 x 480 in R5G6B5 at 60 Hz and at 75 Hz
            // becomes one entry.
            for (UINT i = 0; i < modeCount && !known; ++i)
                known = modes[i].Width == mode.Width && modes[i].Height == mode.Height && modes[i].Format == mode.Format;
            if (known) continue;
            modes[modeCount++] = {mode.Width, mode.Height, mode.Format};
            bool formatKnown = false;
            for (UINT i = 0; i < formatCount && !formatKnown; ++i) formatKnown = formats[i].Format == mode.Format;
            // Once the format array is full, a mode in a further format is still collected, but it
            // finds no matching format below and so never reaches the device.
            if (!formatKnown && formatCount < MaxCollectedFormats)
                formats[formatCount++] = {mode.Format, false, 0, D3DFMT_UNKNOWN};
        }

        for (const TD3DDeviceTypeEntry& type : EnumDeviceTypes) {
            if (adapter.NumDevices >= MaxDevicesPerAdapter) break;
            TD3DDeviceInfo& device = adapter.Devices[adapter.NumDevices];
            device.DeviceType = type.DeviceType;
            std::memset(&device.Caps, 0, sizeof device.Caps);
            d3d->GetDeviceCaps(a, type.DeviceType, &device.Caps);
            device.Description = type.Description;
            device.NumModes = 0;
            device.CurrentMode = 0;
            device.CanDoWindowed = false;
            device.Windowed = false;
            device.MultiSampleType = 0;
            DWORD behavior = BehaviorFor(device.Caps);
            for (UINT f = 0; f < formatCount; ++f) {
                FormatInfo& info = formats[f];
                // The format entries are shared by all device types of the adapter, so the result
                // of a previous type must be cleared before testing.
                info.Usable = false;
                if (FAILED(d3d->CheckDeviceType(a, type.DeviceType, info.Format, info.Format, 0))) continue;
                if (!ChooseDepthFormat(a, type.DeviceType, info.Format, minDepthBits, minStencilBits, d3d,
                                       info.DepthStencil))
                    continue;
                info.Usable = true;
                info.Behavior = behavior;
            }
            // Joins each collected mode with the test result of its format. The formats are
            // distinct, so the search can stop at the first match, usable or not.
            for (UINT m = 0; m < modeCount && device.NumModes < MaxModesPerDevice; ++m) {
                for (UINT f = 0; f < formatCount; ++f) {
                    if (formats[f].Format != modes[m].Format) continue;
                    if (formats[f].Usable)
                        device.Modes[device.NumModes++] = {modes[m].Width, modes[m].Height, modes[m].Format,
                                                           formats[f].Behavior, formats[f].DepthStencil};
                    break;
                }
            }
            // The first 16-bit 640 x 480 mode, else the last 640 x 480 one, else the first.
            int last640 = -1, first16 = -1;
            // last640 is overwritten by each match while first16 keeps its first value. With 640 x
            // 480 modes at index 0 (R5G6B5), 1 (R5G5B5 with alpha) and 2 (X8R8G8B8), first16 is 0
            // and last640 is 2, so mode 0 is chosen.
            for (UINT i = 0; i < device.NumModes; ++i) {
                const TD3DModeEntry& e = device.Modes[i];
                if (e.Width != 640 || e.Height != 480) continue;
                last640 = static_cast<int>(i);
                if (first16 < 0 && FormatHasBits(e.Format, 16)) first16 = static_cast<int>(i);
            }
            device.CurrentMode = first16 >= 0 ? first16 : last640 >= 0 ? last640 : 0;
            // A window shares the desktop's format, so that format must have passed the tests and
            // the device must also report that it can render in a window.
            device.CanDoWindowed = formats[0].Usable && (device.Caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED) != 0;
            // A device without modes is not counted, and its slot is free for the next device
            // type.
            if (device.NumModes > 0) ++adapter.NumDevices;
        }
        if (adapter.NumDevices > 0) ++table.NumAdapters;
    }
    return table.NumAdapters > 0 ? S_OK : QDERR_NOCOMPATIBLEDEVICES;
}
