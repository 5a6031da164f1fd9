// Starting the display: which video drivers are tried, that the off-screen and dummy drivers
// are used only when asked for, and that a desktop that is slow to answer is waited for. Each
// start runs in a process of its own (the layer starts the video once per process).
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

TEST(VideoDrivers, ChoiceFollowsTheEnvironment) {
    const struct {
        const char* asked;
        const char* display;
        const char* wayland;
        const char* drivers;
        bool problem;
    } cases[] = {
        {nullptr, ":0", nullptr, "x11,wayland", false},
        {nullptr, nullptr, "wayland-0", "x11,wayland", false},
        {"", ":0", "", "x11,wayland", false},
        {nullptr, nullptr, nullptr, "", true},
        {nullptr, "", "", "", true},
        {"offscreen", nullptr, nullptr, "offscreen", false},  // asked for: used, display or not
        {"dummy", ":0", nullptr, "dummy", false},
        {"wayland", ":0", nullptr, "wayland", false},
    };
    for (const auto& c : cases) {
        const win32::TVideoChoice choice = win32::ChooseVideoDrivers(c.asked, c.display, c.wayland);
        const std::string what = std::string(c.asked ? c.asked : "-") + " / " + (c.display ? c.display : "-") +
                                 " / " + (c.wayland ? c.wayland : "-");
        EXPECT_EQ(choice.drivers, c.drivers) << what;
        EXPECT_EQ(!choice.problem.empty(), c.problem) << what;
    }
}

// Starts the video in this (forked) process and ends it: 0 with a display, 1 without, the
// reason on standard error.
[[noreturn]] void StartAndReport() {
    const bool ok = win32::StartVideo();
    std::fprintf(stderr, "problem: %s\n", win32::DisplayProblem().c_str());
    std::fflush(stderr);
    std::_Exit(ok ? 0 : 1);
}

void Environment(const char* asked, const char* display) {
    ::unsetenv("WAYLAND_DISPLAY");
    if (asked)
        ::setenv("SDL_VIDEODRIVER", asked, 1);
    else
        ::unsetenv("SDL_VIDEODRIVER");
    if (display)
        ::setenv("DISPLAY", display, 1);
    else
        ::unsetenv("DISPLAY");
}

// A display number no server holds, from a range of its own per test: the display tests of the
// suite start their servers from :150 upwards while these run beside them, and the two tests
// here run side by side too (one starts a server on the number it found).
int FreeDisplay(int first) {
    for (int n = first; n < first + 100; ++n) {
        struct stat st;
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        if (::stat(lock.c_str(), &st) != 0 && ::stat(socket.c_str(), &st) != 0)
            return n;
    }
    return -1;
}

class VideoStart : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(VideoStart, WithoutADisplayNothingStartsAndTheReasonIsGiven) {
    EXPECT_EXIT((Environment(nullptr, nullptr), StartAndReport()), ::testing::ExitedWithCode(1),
                "problem: no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
}

TEST_F(VideoStart, TheOffscreenDriverRunsOnlyWhenAskedFor) {
    EXPECT_EXIT((Environment("offscreen", nullptr), StartAndReport()), ::testing::ExitedWithCode(0), "problem: \n");
}

TEST_F(VideoStart, ADisplayWithoutAServerIsNamed) {
    const int n = FreeDisplay(3000);
    ASSERT_GE(n, 0);
    const std::string display = ":" + std::to_string(n);
    EXPECT_EXIT((Environment(nullptr, display.c_str()), StartAndReport()), ::testing::ExitedWithCode(1),
                "problem: the display " + display + " cannot be opened");
}

// A server that answers only a moment after the game starts (busy, or still starting) is waited
// for rather than replaced by the off-screen driver.
TEST_F(VideoStart, ADisplayThatAnswersAMomentLaterIsUsed) {
    const char* xvfb = "/usr/bin/Xvfb";
    struct stat st;
    if (::stat(xvfb, &st) != 0)
        GTEST_SKIP() << "needs Xvfb";
    const int n = FreeDisplay(3200);
    ASSERT_GE(n, 0);
    const std::string display = ":" + std::to_string(n);
    const pid_t server = ::fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
        ::usleep(200000);
        std::freopen("/dev/null", "w", stderr);
        ::execl(xvfb, xvfb, display.c_str(), "-nolisten", "tcp", "-screen", "0", "640x480x24", nullptr);
        ::_exit(127);
    }
    EXPECT_EXIT((Environment(nullptr, display.c_str()), StartAndReport()), ::testing::ExitedWithCode(0), "problem: \n");
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
}

} // namespace
