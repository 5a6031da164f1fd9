// The resolution chooser's lists and commands over a small table.
#include "u_resdialog.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TGraphicSystem SmallTable() {
    TGraphicSystem t;
    t.NumAdapters = 1;
    TD3DAdapterInfo& a = t.Adapters[0];
    std::strcpy(a.Identifier.Description, "Display 0");
    a.NumDevices = 1;
    TD3DDeviceInfo& d = a.Devices[0];
    d.Description = "HAL";
    d.CanDoWindowed = true;
    d.NumModes = 3;
    d.Modes[0] = {640, 480, D3DFMT_R5G6B5, 0x40, D3DFMT_D24S8};
    d.Modes[1] = {640, 480, D3DFMT_X8R8G8B8, 0x40, D3DFMT_D24S8};
    d.Modes[2] = {1024, 768, D3DFMT_X8R8G8B8, 0x40, D3DFMT_D24S8};
    return t;
}

TEST(ResolutionDialog, ListsShowTheTable) {
    TGraphicSystem t = SmallTable();
    t.Adapters[0].Devices[0].CurrentMode = 2;
    TResolutionLists lists;
    FillResolutionLists(t, lists);
    EXPECT_EQ(lists.Adapters, std::vector<std::string>{"Display 0"});
    EXPECT_EQ(lists.Devices, std::vector<std::string>{"HAL"});
    EXPECT_EQ(lists.Modes, (std::vector<std::string>{"640 x 480 x 16", "640 x 480 x 32", "1024 x 768 x 32"}));
    EXPECT_EQ(lists.ModeIndex, 2);
}

TEST(ResolutionDialog, CommandsChangeTheChoice) {
    TGraphicSystem t = SmallTable();
    TD3DDeviceInfo& d = t.Adapters[0].Devices[0];
    TResolutionDialog dialog(t);
    dialog.ChooseMode(1);
    dialog.ChooseMode(7);  // no such entry: the choice stays
    dialog.ChooseAdapter(3);
    EXPECT_EQ(d.CurrentMode, 1u);
    EXPECT_EQ(t.CurrentAdapter, 0u);
    dialog.Continue();  // window mode checked on a device that can
    EXPECT_TRUE(d.Windowed);
    EXPECT_TRUE(dialog.Closed);
    EXPECT_TRUE(dialog.Result);

    TResolutionDialog full(t);
    full.ToggleWindowed();
    full.Continue();
    EXPECT_FALSE(d.Windowed);

    d.CanDoWindowed = false;
    TResolutionDialog cannot(t);
    cannot.Continue();  // checked, but the device cannot: the flag stays
    EXPECT_FALSE(d.Windowed);

    TResolutionDialog cancel(t);
    cancel.Cancel();
    EXPECT_FALSE(cancel.Result);
    EXPECT_TRUE(cancel.Closed);
}

} // namespace
