// The game's window on an X server of its own (one per case): a close request from the desktop
// ends the game whether its window holds the keyboard focus or another window does.
#include "GameProcess.h"

#include <gtest/gtest.h>

// After the test framework: Xlib's macros (None, Bool, ...) would break its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// The first window below `w` whose name is `name`.
Window FindNamed(Display* d, Window w, const char* name) {
    char* own = nullptr;
    if (XFetchName(d, w, &own) && own) {
        const bool match = std::string(own) == name;
        XFree(own);
        if (match)
            return w;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i)
            found = FindNamed(d, children[i], name);
        if (children)
            XFree(children);
    }
    return found;
}

// Waits until the X server shows the window (it maps windows when it gets to them).
bool WaitViewable(Display* d, Window w) {
    for (int i = 0; i < 200; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable)
            return true;
        ::usleep(50000);
    }
    return false;
}

// The request a desktop sends when the player clicks the window's close button.
void SendDeleteWindow(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XSync(d, False);
}

class GameWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X server of its own (the test runs under scripts/xvfb-case)";
        fs::copy(testing_support::BinDir() + "/DATAS", Data(), fs::copy_options::recursive);
        fs::create_directories(Data() + "/LEVELS/SET1");
        fs::create_directories(Runtime());
        for (int i = 0; i < 50 && !display_; ++i) {
            display_ = XOpenDisplay(nullptr);
            if (!display_)
                ::usleep(100000);  // a busy server can refuse a connection for a moment
        }
        ASSERT_NE(display_, nullptr);
    }
    void TearDown() override {
        if (display_)
            XCloseDisplay(display_);
    }
    std::string Data() const { return dir_.Host("DATAS"); }
    std::string Runtime() const { return dir_.Host("run"); }

    testing_support::TempDir dir_{false};
    Display* display_ = nullptr;
};

TEST_F(GameWindow, ACloseRequestEndsTheGameWithOrWithoutTheFocus) {
    const struct {
        const char* what;
        bool otherWindowFocused;
    } cases[] = {{"the game's window has the focus", false}, {"another window has the focus", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::GameProcess game(Data(), Runtime(), c.otherWindowFocused ? "unfocused" : "focused");
        ASSERT_EQ(testing_support::WaitForWindow(game), (std::pair<int, int>{800, 600})) << game.ErrorOutput();
        const Window root = DefaultRootWindow(display_);
        const Window window = FindNamed(display_, root, "Cairnfall");
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(WaitViewable(display_, window));
        XSetInputFocus(display_, window, RevertToParent, CurrentTime);
        XSync(display_, False);
        Window other = 0;
        if (c.otherWindowFocused) {
            other = XCreateSimpleWindow(display_, root, 0, 0, 200, 200, 0, 0, 0);
            XStoreName(display_, other, "another program");
            XMapRaised(display_, other);
            XSync(display_, False);
            ASSERT_TRUE(WaitViewable(display_, other));
            XSetInputFocus(display_, other, RevertToParent, CurrentTime);
            XSync(display_, False);
            Window focus = 0;
            int revert = 0;
            XGetInputFocus(display_, &focus, &revert);
            ASSERT_EQ(focus, other);
        }
        SendDeleteWindow(display_, window);
        // A bound for a game that is stuck, far above the second or so it takes to end.
        const testing_support::RunResult r = game.Wait(30);
        EXPECT_EQ(r.status, 0) << r.err;
        if (other)
            XDestroyWindow(display_, other);
        XSync(display_, False);
    }
}

} // namespace
