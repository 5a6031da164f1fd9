// Screen codes, the display-mode list, the file-list check, the runtime version check and the
// camera aspect.
#include "AppFixture.h"

#include "Project1.h"
#include "support/TempDir.h"

#include "vcl/Paths.h"
#include "win32/win32.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

using testing_support::TempDir;

namespace {

// Runs the start-up checks as tables of cases against replaceable services. A fixture fills
// SystemServices with callbacks that return prepared display modes, colour depths or registry
// answers, calls TCheckSystem, then compares the resulting lists, recorded messages and exit
// status. Ending the process arrives as a ProcessEnded exception, so a fatal path can be followed
// within one test. The sound and second-instance test instead binds the real services and uses
// forked processes.
constexpr std::uint32_t R5G6B5 = 23, X1R5G5B5 = 24, X8R8G8B8 = 22, A8R8G8B8 = 21, R8G8B8 = 20;

// A code is two digits of depth, four of width and four of height, zero-padded. Larger values keep
// only their low digits: depth 132 becomes 32 and width 12345 becomes 2345, which is why the
// parsed parts are compared modulo 100 and 10000.
TEST(ScreenCodes, BuildAndParse) {
    struct Case {
        std::uint32_t depth, width, height;
        const char* code;
    };
    const Case cases[] = {
        {16, 640, 480, "1606400480"},   {99, 800, 600, "9908000600"},  {32, 1280, 1024, "3212801024"},
        {99, 1024, 768, "9910240768"},  {32, 12345, 50, "3223450050"}, {132, 1600, 1200, "3216001200"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScreenCode(c.depth, c.width, c.height), c.code);
        TScreenCodeParts p;
        ASSERT_TRUE(ParseScreenCode(c.code, p));
        EXPECT_EQ(p.Depth, c.depth % 100);
        EXPECT_EQ(p.Width, c.width % 10000);
        EXPECT_EQ(p.Height, c.height % 10000);
    }
    TScreenCodeParts p;
    // The eleventh character is the index and does not disturb the ten before it. Depth 16 is a
    // fullscreen entry, while depth 99 marks a window.
    EXPECT_TRUE(ParseScreenCode("16064004800", p)) << "a mode-list entry with its index";
    EXPECT_FALSE(p.Window());
    EXPECT_TRUE(ParseScreenCode("9908000600", p) && p.Window());
    // Too short, a letter O for a zero, and a space, sign or letter at either end: each must be
    // refused, including forms that a lenient number conversion would accept.
    for (const char* bad : {"", "99080006", "99O8000600", " 9908000600", "-908000600", "990800060x",
                            "990800060 ", "x908000600"})
        EXPECT_FALSE(ParseScreenCode(bad, p)) << bad;
}

class ModeListTest : public AppTest {
protected:
    // The callbacks read desktopBits and source when they are called, so a test can change either
    // after SetUp and before Build.
    void SetUp() override {
        AppTest::SetUp();
        DesktopWidth = 1024;
        DesktopHeight = 768;
        SystemServices.DesktopBitsPerPixel = [this] { return desktopBits; };
        SystemServices.EnumerateModes = [this] { return source; };
        source.HasDirect3D = true;
        // Order matters: a mode's position here is the index that ends its fullscreen code.
        source.Modes = {
            {640, 480, R5G6B5},    {640, 480, X1R5G5B5},  {640, 480, X8R8G8B8},   {800, 600, R5G6B5},
            {800, 600, A8R8G8B8},  {1024, 768, R8G8B8},   {1280, 1024, X8R8G8B8}, {1600, 1200, X8R8G8B8},
            {1920, 1440, X8R8G8B8}, {320, 240, X8R8G8B8}, {1024, 768, X8R8G8B8},
        };
    }
    // Allows 640x480 to 1600x1200 at 16 to 32 bits with the aspect filter on. It goes through the
    // global CheckSystem, so a test must point that at checks_ first.
    void Build() { CheckSystem->BuildDisplayModeList(640, 480, 1600, 1200, 16, 32, true); }

    int desktopBits = 32;
    TModeSource source;
    TCheckSystem checks_;
};

TEST_F(ModeListTest, WindowEntriesFirstThenFullscreenWithTheirIndex) {
    CheckSystem = &checks_;
    // Index 4 gives 32, 0800, 0600, 4. Index 6 (1280x1024) falls to the aspect filter, 8 is above
    // the maximum size and 9 below the minimum. Indexes 1 and 10 repeat sizes already listed and
    // do not appear.
    const std::vector<std::string> fullscreen = {"16064004800", "32064004802", "16080006003", "32080006004",
                                                 "32102407685", "32160012007"};
    struct Case {
        int bits;
        std::uint16_t depth;
        std::vector<std::string> windows;
    };
    // Window entries carry 99 and no index. They depend on the desktop's depth, and at 8 bits
    // there are none, while the fullscreen entries stay the same.
    const Case cases[] = {
        {32, 32, {"9906400480", "9908000600"}},
        {24, 32, {"9906400480", "9908000600"}},  // 8 bits per channel counts as 32
        {16, 16, {"9906400480", "9908000600"}},
        {8, 8, {}},
    };
    for (const Case& c : cases) {
        desktopBits = c.bits;
        Build();
        std::vector<std::string> want = c.windows;
        want.insert(want.end(), fullscreen.begin(), fullscreen.end());
        // Comparing the whole list on each pass also shows that a rebuild replaces the earlier
        // entries instead of adding to them.
        EXPECT_EQ(DisplayModes.Lines(), want) << c.bits;
        EXPECT_EQ(DesktopDepth, c.depth);
    }
}

TEST_F(ModeListTest, OnlyModesSmallerThanTheDesktopBecomeWindows) {
    CheckSystem = &checks_;
    DesktopWidth = 800;
    // The height of 601 leaves 600 smaller, so only the equal width can keep 800x600 out: both
    // sides must be below the desktop's.
    DesktopHeight = 601;  // 800 wide is not smaller than 800
    Build();
    EXPECT_EQ(DisplayModes[0], "9906400480");
    EXPECT_EQ(DisplayModes[1].substr(0, 2), "16");
}

TEST_F(ModeListTest, Failures) {
    CheckSystem = &checks_;
    struct Case {
        TModeSource source;
        std::string message;
        TMessageStyle style;
    };
    // The third source does have modes, but none qualifies: 1280x1024 has the wrong shape and
    // 512x384 is under the minimum size.
    const Case cases[] = {
        {TModeSource{false, {}}, "Error initiating Direct3D.\r\nPlease check your DirectX Version !", msPlain},
        {TModeSource{true, {}}, "Can`t init HAL-modes.\r\nProgram terminates!", msPlain},
        {TModeSource{true, {{1280, 1024, X8R8G8B8}, {512, 384, X8R8G8B8}}},
         "Error reading resolutions.\r\nPlease reboot your PC\r\nand try again.\r\n\r\nProgram terminates...", msError},
    };
    for (const Case& c : cases) {
        messages.clear();
        source = c.source;
        // Stays -1 if Build returns normally, so a failure that does not end the process is caught
        // below.
        int status = -1;
        try {
            Build();
        } catch (const ProcessEnded& e) {
            status = e.status;
        }
        EXPECT_EQ(status, 1) << c.message;
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].first, c.message);
        EXPECT_EQ(messages[0].second, c.style);
    }
}

TEST_F(ModeListTest, WithoutTheAspectFilterOtherShapesStay) {
    CheckSystem = &checks_;
    // With the filter off, 1280x1024 at index 6 appears as 32128010246. Both depth limits are 32,
    // so no 16-bit entry may remain.
    checks_.BuildDisplayModeList(640, 480, 1600, 1200, 32, 32, false);
    EXPECT_NE(std::find(DisplayModes.Lines().begin(), DisplayModes.Lines().end(), "32128010246"),
              DisplayModes.Lines().end());
    EXPECT_EQ(std::count_if(DisplayModes.Lines().begin(), DisplayModes.Lines().end(),
                            [](const std::string& e) { return e.compare(0, 2, "16") == 0; }),
              0);
}

class FileListTest : public AppTest {
protected:
    // Enciphers with FileCipherKey, the key the check is expected to read the list with. The first
    // line is the count and the rest are names.
    void Write(const std::string& spelled, const vcl::TStringList& lines) {
        Cipher->SaveList(spelled, TEncrypt::kEncipher, lines, FileCipherKey, false, true);
    }
    TempDir dir_;
    TCheckSystem checks_;
};

TEST_F(FileListTest, Cases) {
    dir_.Write("A.TXT", "a");
    dir_.Write("SUB/B.K7G", "b");
    dir_.Write("C.TXT", "c");
    struct Case {
        const char* what;
        vcl::TStringList lines;
        bool ok;
        const char* problem;  // what the failure says (the first missing file by name)
    };
    // Names match whatever their case, with backslashes as folder separators. A missing name is
    // reported before a wrong count, so the list claiming 9 files names D.TXT. The count is quoted
    // as written, even when it is abc or negative.
    const Case cases[] = {
        {"three existing names", {"3", "A.TXT", "sub\\b.k7g", "C.TXT"}, true, ""},
        {"no names", {"0"}, true, ""},
        {"count 3 with four names", {"3", "A.TXT", "SUB\\B.K7G", "C.TXT", "A.TXT"}, false,
         "FILELIST.TXT says 3 files but lists 4"},
        {"count 3 with two names", {"3", "A.TXT", "C.TXT"}, false, "FILELIST.TXT says 3 files but lists 2"},
        {"a missing name", {"3", "A.TXT", "SUB\\X.K7G", "C.TXT"}, false, "missing file: SUB\\X.K7G"},
        {"two missing names, the count wrong too", {"9", "A.TXT", "D.TXT", "E.TXT"}, false, "missing file: D.TXT"},
        {"first line not a number", {"abc", "A.TXT"}, false, "FILELIST.TXT says abc files but lists 1"},
        {"a count that overflows", {"2147483647", "A.TXT"}, false, "FILELIST.TXT says 2147483647 files but lists 1"},
        {"a negative count", {"-1"}, false, "FILELIST.TXT says -1 files but lists 0"},
        {"empty file", {}, false, "FILELIST.TXT is empty"},
        {"a name outside the data folder", {"1", "..\\A.TXT"}, false, "missing file: ..\\A.TXT"},
    };
    for (const Case& c : cases) {
        Write("FILELIST.TXT", c.lines);
        // A marker value, to show that success leaves the caller's string alone.
        std::string problem = "untouched";
        EXPECT_EQ(checks_.CheckFileList("FILELIST.TXT", &problem), c.ok) << c.what;
        EXPECT_EQ(problem, c.ok ? "untouched" : c.problem) << c.what;
        // The problem argument is optional, and leaving it out must not change the result.
        EXPECT_EQ(checks_.CheckFileList("FILELIST.TXT"), c.ok) << c.what << " (no problem asked for)";
    }
    vcl::DeleteDataFile("FILELIST.TXT");
    std::string problem;
    EXPECT_FALSE(checks_.CheckFileList("FILELIST.TXT", &problem)) << "missing list";
    EXPECT_EQ(problem, "missing file: FILELIST.TXT");
}

// The file exists and the count is right, so only the wrong key can make this fail. The check has
// to return false, not let an exception out.
TEST_F(FileListTest, ListEncipheredUnderAnotherKeyFails) {
    dir_.Write("A.TXT", "a");
    Cipher->SaveList("FILELIST.TXT", TEncrypt::kEncipher, vcl::TStringList{"1", "A.TXT"}, FileCipherKey + 7, false,
                     true);
    EXPECT_FALSE(checks_.CheckFileList("FILELIST.TXT"));
}

TEST_F(AppTest, RuntimeVersionCheck) {
    struct Case {
        TRegistryAnswer answer;
        std::string message;
        TMessageStyle style;
    };
    const std::string missing = "DirectX not found.\r\nPlease Install.\r\n\r\nProgram terminates...   ";
    const std::string old =
        "You are using an old\r\nversion of DirectX.\r\n\r\nYou need to update to   \r\nDirectX 8.1.\r\n\r\n"
        "Program terminates...";
    // A value is ignored when the answer says nothing was found. Compared as text, 10.0 sorts
    // before 4.08 because 1 comes before 4, so it counts as old.
    const Case cases[] = {
        {{false, ""}, missing, msError},
        {{false, "4.09.00.0904"}, missing, msError},
        {{true, "4.09.00.0904"}, "", msPlain},
        {{true, "4.08.01.0000"}, "", msPlain},
        {{true, "4.08.00.0400"}, old, msWarning},
        {{true, ""}, old, msWarning},
        {{true, "10.0"}, old, msWarning},  // the comparison is by characters, not by number
    };
    TCheckSystem checks;
    for (const Case& c : cases) {
        messages.clear();
        int quits = 0;
        std::string key, value;
        // These callbacks hold references to this pass's locals, so they are set again for each
        // case.
        SystemServices.PostQuit = [&] { ++quits; };
        SystemServices.ReadRegistry = [&](const std::string& k, const std::string& v) {
            key = k;
            value = v;
            return c.answer;
        };
        checks.CheckDirectXVersion();  // never ends the process itself
        EXPECT_EQ(key, "\\Software\\Microsoft\\DirectX");
        EXPECT_EQ(value, "version");
        if (c.message.empty()) {
            EXPECT_TRUE(messages.empty()) << c.answer.Value;
            EXPECT_EQ(quits, 0);
        } else {
            ASSERT_EQ(messages.size(), 1u) << c.answer.Value;
            EXPECT_EQ(messages[0].first, c.message);
            EXPECT_EQ(messages[0].second, c.style);
            EXPECT_EQ(quits, 1);
        }
    }
}

// With the program's wiring the checks see the machine: the sound devices the audio system
// reports and a game already running in another process.
TEST_F(AppTest, SoundDeviceAndSecondInstance) {
    TempDir runtime(false);
    const char* savedRuntime = std::getenv("XDG_RUNTIME_DIR");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards the pointer only
    // tells whether the variable was set.
    const std::string runtimeBefore = savedRuntime ? savedRuntime : "";
    const char* savedDriver = std::getenv("SDL_AUDIODRIVER");
    const std::string driverBefore = savedDriver ? savedDriver : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    BindSystemServices();
    // Set after the binding, so that ending the process still throws here whatever the binding
    // installed.
    AppServices.EndProcess = [](int status) { throw ProcessEnded{status}; };
    TCheckSystem checks;

    for (auto [driver, present] : {std::pair{"dummy", true}, std::pair{"no-such-driver", false}}) {
        ::setenv("SDL_AUDIODRIVER", driver, 1);
        EXPECT_EQ(checks.HasSoundDevice(), present) << driver;
    }

    // Another process of the game holds the lock: this one is the second instance.
    int ready[2], done[2];
    // One pipe carries the child's answer to the parent, the other tells the child to finish.
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t first = ::fork();
    if (first == 0) {
        // Asking also takes the lock when nobody holds it, so the child becomes the first
        // instance.
        const bool alone = !win32::AnotherInstanceRunning();
        char c = alone ? '1' : '0';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(done[0], &c, 1);  // holds the lock until the test lets it go
        ::_exit(0);
    }
    char c = 0;
    // Blocks until the child has asked for the lock; without this wait the parent could get there
    // first.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, '1') << "the first instance found nobody before it";
    EXPECT_TRUE(checks.IsAlreadyRunning());
    (void)!::write(done[1], &c, 1);
    ::waitpid(first, nullptr, 0);

    // Once it has ended this process is the one that runs, and a later start sees it.
    EXPECT_FALSE(checks.IsAlreadyRunning());
    EXPECT_FALSE(checks.IsAlreadyRunning()) << "asking again does not find itself";
    const pid_t second = ::fork();
    if (second == 0) {
        // The child must drop its inherited reference before asking, so that it meets the parent's
        // lock as a fresh start would. Exit status 0 means it found the parent.
        win32::ReleaseInstanceLock();  // only the reference it was born with; the lock stays ours
        ::_exit(win32::AnotherInstanceRunning() ? 0 : 1);
    }
    int status = -1;
    ::waitpid(second, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a later start is the second instance";

    // Gives up the lock this process took above, so later code in the same process does not start
    // out holding it.
    win32::ReleaseInstanceLock();
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        ::close(fd);
    if (savedRuntime)
        ::setenv("XDG_RUNTIME_DIR", runtimeBefore.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    if (savedDriver)
        ::setenv("SDL_AUDIODRIVER", driverBefore.c_str(), 1);
    else
        ::unsetenv("SDL_AUDIODRIVER");
}

// Fullscreen at 1680x1050 uses the desktop's 1.6, whereas a window uses its own 800/600. A 4:3
// desktop also keeps the mode's own ratio. Fullscreen 1280x1024 reports wide with 1.25, although
// that is narrower than 4:3.
TEST(Aspect, FollowsTheDesktopOnlyInWideFullscreen) {
    struct Case {
        bool fullscreen;
        std::uint32_t dw, dh, ew, eh;
        float aspect;
        bool wide;
    };
    const Case cases[] = {
        {true, 1680, 1050, 1024, 768, 1.6f, true},
        {false, 1680, 1050, 800, 600, 800.0f / 600.0f, false},
        {true, 1024, 768, 800, 600, 800.0f / 600.0f, false},
        {true, 1280, 1024, 1024, 768, 1.25f, true},
        {false, 1024, 768, 640, 480, 640.0f / 480.0f, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so AspectFor must write it in both
        // outcomes.
        bool wide = !c.wide;
        EXPECT_FLOAT_EQ(AspectFor(c.fullscreen, c.dw, c.dh, c.ew, c.eh, wide), c.aspect);
        EXPECT_EQ(wide, c.wide);
    }
}

} // namespace
