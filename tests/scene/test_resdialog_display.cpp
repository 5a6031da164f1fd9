// The resolution chooser on a real X display: what the screen shows of it, and a player's real
// clicks (sent through the X server by xdotool) that choose the mode the scene's device is made
// in, or cancel.
#include "u_resdialog.h"
#include "u_scene.h"

#include "d3d8/d3d8test.h"
#include "win32/win32.h"

#include "XShot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kTitleUtf8 = "Aufl\xC3\xB6sung ausw\xC3\xA4hlen";
constexpr std::uint32_t kFace = 0xD4D0C8, kHighlight = 0x0A246A;
// The chooser's windows on the screen (the pattern in ASCII: the search reads the name in the
// locale's encoding).
constexpr const char* kSearch = "xdotool search --onlyvisible --name '^Aufl.+sung ausw.+hlen$' 2>/dev/null";

std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* f = ::popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, f))
            out += buf;
        ::pclose(f);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// Writes the shot as a binary PPM into $CAIRNFALL_SHOT_DIR (when set), for a person to look at.
void Keep(const TShot& shot, const std::string& name) {
    const char* dir = std::getenv("CAIRNFALL_SHOT_DIR");
    if (!dir || shot.pixels.empty())
        return;
    if (FILE* f = std::fopen((std::string(dir) + "/" + name + ".ppm").c_str(), "wb")) {
        std::fprintf(f, "P6\n%d %d\n255\n", shot.width, shot.height);
        for (std::uint32_t p : shot.pixels) {
            const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                          static_cast<unsigned char>(p)};
            std::fwrite(rgb, 1, 3, f);
        }
        std::fclose(f);
    }
}

// Waits up to `seconds` for the condition.
bool Within(double seconds, const std::function<bool()>& ok) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (ok())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ok();
}

// The player at the screen: finds the chooser's window and clicks in it with the real pointer.
class TPlayer {
public:
    bool FindChooser() {
        return Within(20, [&] {
            id_ = Shell(kSearch);
            const auto nl = id_.find('\n');
            if (nl != std::string::npos)
                id_ = id_.substr(0, nl);
            return !id_.empty();
        });
    }
    unsigned long Window() const { return std::strtoul(id_.c_str(), nullptr, 10); }
    std::string Title() const { return Shell("xdotool getwindowname " + id_); }
    std::string Geometry() const { return Shell("xdotool getwindowgeometry " + id_); }
    void Click(int x, int y) const {
        Shell("xdotool mousemove --window " + id_ + " " + std::to_string(x) + " " + std::to_string(y) +
              " mousedown 1 sleep 0.05 mouseup 1");
    }
    TShot Shot() const { return GrabXWindow(Window()); }

private:
    std::string id_;
};

int ModeRowY(int row) { return 60 + 2 + row * win32::kListItemHeight + win32::kListItemHeight / 2; }

class ChooserOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(std::system("command -v xdotool >/dev/null 2>&1"), 0) << "xdotool is missing: run scripts/setup";
        win32::ResetForTests();
        D3D8RecordingDesktop = TD3D8RecordingDesktop{1280, 1024, D3DFMT_X8R8G8B8, true};
    }
    void TearDown() override {
        D3D8RecordingDesktop = TD3D8RecordingDesktop{};
        win32::ResetForTests();
    }
};

// The row of a mode in the chooser's list (the table the scene enumerates).
int RowOf(UINT w, UINT h) {
    TBasisScene probe;
    probe.MinStencilBits = 4;
    if (!probe.CheckDisplaySupport())
        return -1;
    const TD3DDeviceInfo& d = probe.Graphics.Adapters[0].Devices[0];
    for (UINT m = 0; m < d.NumModes; ++m)
        if (d.Modes[m].Width == w && d.Modes[m].Height == h && FormatHasBits(d.Modes[m].Format, 32))
            return static_cast<int>(m);
    return -1;
}

TEST_F(ChooserOnScreen, ThePlayersClicksChooseTheModeTheDeviceIsMadeIn) {
    const int row = RowOf(1024, 768);
    ASSERT_GE(row, 1);
    ASSERT_LT(row, 8) << "shown without scrolling";

    TPlayer player;
    bool found = false, painted = false, marked = false;
    std::string title, geometry;
    TShot first, chosen;
    std::thread hands([&] {
        found = player.FindChooser();
        if (!found)
            return;
        title = player.Title();
        geometry = player.Geometry();
        painted = Within(10, [&] {
            first = player.Shot();
            return first.At(3, 3) == kFace && first.At(150, ModeRowY(0)) == kHighlight;
        });
        player.Click(70, ModeRowY(row));
        marked = Within(10, [&] {
            chosen = player.Shot();
            return chosen.At(150, ModeRowY(row)) == kHighlight;
        });
        player.Click(16, 172);  // the window box: off
        player.Click(56, 195);  // Weiter
    });

    TBasisScene scene;
    scene.ShowDialog = true;
    scene.MinStencilBits = 4;
    scene.Width = 800;
    scene.Height = 600;
    const HRESULT hr = scene.CreateEnvironment(nullptr);
    hands.join();
    Keep(first, "chooser-first");
    Keep(chosen, "chooser-chosen");

    ASSERT_TRUE(found) << "no window titled " << kTitleUtf8 << " appeared";
    EXPECT_EQ(title, kTitleUtf8);
    EXPECT_NE(geometry.find("Position: 540,392"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("Geometry: 200x240"), std::string::npos) << geometry;
    EXPECT_TRUE(painted) << "the chooser with the first mode marked did not show";
    EXPECT_TRUE(marked) << "the clicked mode is not marked on the screen";
    EXPECT_EQ(chosen.At(150, ModeRowY(0)), 0xFFFFFFu) << "the first mode no longer marked";
    // Text on the buttons, in the lists and beside the box: dark pixels where it is drawn.
    auto dark = [&](int l, int t, int r, int b) {
        int n = 0;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                n += (first.At(x, y) & 0xFF) < 0x60 && (first.At(x, y) >> 16) < 0x60;
        return n;
    };
    EXPECT_GT(dark(22, 187, 90, 203), 10) << "Weiter";
    EXPECT_GT(dark(100, 187, 168, 203), 10) << "Abbrechen";
    EXPECT_GT(dark(28, 166, 180, 180), 20) << "the box's text";

    ASSERT_EQ(hr, S_OK);
    EXPECT_FALSE(scene.Windowed);
    EXPECT_EQ(scene.PresentParams.Windowed, FALSE);
    EXPECT_EQ(scene.PresentParams.BackBufferWidth, 1024u);
    EXPECT_EQ(scene.PresentParams.BackBufferHeight, 768u);
    EXPECT_TRUE(FormatHasBits(scene.PresentParams.BackBufferFormat, 32));
    EXPECT_EQ(scene.Width, 1024u);
    EXPECT_TRUE(scene.Fullscreen);
    EXPECT_NE(scene.Device, nullptr);
    EXPECT_EQ(Shell(kSearch), "") << "the chooser has closed";
    scene.CleanupEnvironment();
}

// The device list drops down over the mode list and closes again; then the player cancels.
TEST_F(ChooserOnScreen, AbbrechenEndsWithoutADevice) {
    TPlayer player;
    bool found = false, dropped = false, closed = false;
    TShot open;
    const int halRowY = 35 + win32::kComboFieldHeight + 1 + win32::kListItemHeight / 2;
    std::thread hands([&] {
        found = player.FindChooser();
        if (found) {
            Within(10, [&] { return player.Shot().At(3, 3) == kFace; });
            player.Click(60, 45);  // the device list's field
            // Open: HAL marked in a black-framed list over the mode list's grey frame.
            dropped = Within(10, [&] {
                open = player.Shot();
                return open.At(150, halRowY) == kHighlight && open.At(10, halRowY) == 0x000000u;
            });
            player.Click(150, 230);  // beside every control: the list closes
            closed = Within(10, [&] { return player.Shot().At(10, halRowY) == 0x808080u; });
            player.Click(134, 195);  // Abbrechen
        }
    });
    TBasisScene scene;
    scene.ShowDialog = true;
    const HRESULT hr = scene.CreateEnvironment(nullptr);
    hands.join();
    Keep(open, "chooser-dropped");
    ASSERT_TRUE(found);
    EXPECT_TRUE(dropped) << "the open device list with HAL marked did not show";
    EXPECT_TRUE(closed) << "the device list did not close; the mode list shows again";
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(scene.D3D, nullptr);
    EXPECT_EQ(scene.Device, nullptr);
    EXPECT_EQ(scene.Window, nullptr);
    EXPECT_EQ(Shell(kSearch), "");
}

} // namespace
