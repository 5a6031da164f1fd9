#include "u_resdialog.h"

namespace {

int Depth(D3DFORMAT format) { return FormatHasBits(format, 16) ? 16 : 32; }

} // namespace

void FillResolutionLists(const TGraphicSystem& table, TResolutionLists& lists) {
    lists = TResolutionLists{};
    for (UINT a = 0; a < table.NumAdapters && a < 4; ++a)
        lists.Adapters.push_back(table.Adapters[a].Identifier.Description);
    if (table.CurrentAdapter >= table.NumAdapters)
        return;
    lists.AdapterIndex = static_cast<int>(table.CurrentAdapter);
    const TD3DAdapterInfo& adapter = table.Adapters[table.CurrentAdapter];
    for (UINT d = 0; d < adapter.NumDevices && d < 5; ++d)
        lists.Devices.push_back(adapter.Devices[d].Description);
    if (adapter.CurrentDevice >= adapter.NumDevices)
        return;
    lists.DeviceIndex = static_cast<int>(adapter.CurrentDevice);
    const TD3DDeviceInfo& device = adapter.Devices[adapter.CurrentDevice];
    for (UINT m = 0; m < device.NumModes && m < 150; ++m) {
        const TD3DModeEntry& e = device.Modes[m];
        lists.Modes.push_back(std::to_string(e.Width) + " x " + std::to_string(e.Height) + " x " +
                              std::to_string(Depth(e.Format)));
    }
    lists.ModeIndex = static_cast<int>(device.CurrentMode);
}

void TResolutionDialog::ChooseAdapter(unsigned index) {
    if (index < Table.NumAdapters)
        Table.CurrentAdapter = index;
}

void TResolutionDialog::ChooseDevice(unsigned index) {
    if (Table.CurrentAdapter >= Table.NumAdapters)
        return;
    TD3DAdapterInfo& adapter = Table.Adapters[Table.CurrentAdapter];
    if (index < adapter.NumDevices)
        adapter.CurrentDevice = index;
}

void TResolutionDialog::ChooseMode(unsigned index) {
    if (Table.CurrentAdapter >= Table.NumAdapters)
        return;
    TD3DAdapterInfo& adapter = Table.Adapters[Table.CurrentAdapter];
    if (adapter.CurrentDevice >= adapter.NumDevices)
        return;
    TD3DDeviceInfo& device = adapter.Devices[adapter.CurrentDevice];
    if (index < device.NumModes)
        device.CurrentMode = index;
}

void TResolutionDialog::Continue() {
    if (Table.CurrentAdapter < Table.NumAdapters) {
        TD3DAdapterInfo& adapter = Table.Adapters[Table.CurrentAdapter];
        if (adapter.CurrentDevice < adapter.NumDevices) {
            TD3DDeviceInfo& device = adapter.Devices[adapter.CurrentDevice];
            if (WindowChecked && device.CanDoWindowed)
                device.Windowed = true;
            else if (!WindowChecked)
                device.Windowed = false;
        }
    }
    Closed = true;
}

void TResolutionDialog::Cancel() {
    Result = false;
    Closed = true;
}

bool ShowResolutionDialog(TGraphicSystem& table) {
    TResolutionDialog dialog(table);
    dialog.Continue();
    return dialog.Result;
}
