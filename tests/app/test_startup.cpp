// The game program itself, started on a copy of the demo data: the start-up checks that end it
// before any window exists, and the list of level sets.
#include "AppFixture.h"

#include "Project1.h"
#include "u_CheckSystem.h"
#include "u_Cursor.h"
#include "u_Effects.h"
#include "u_Menu.h"
#include "u_SkyBox.h"
#include "u_texture.h"

#include "DataSet.h"
#include "Generators.h"
#include "support/TempDir.h"

#include "cairnfall_config.h"

#include "vcl/Paths.h"
#include "win32/win32.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using testing_support::TempDir;

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int status = -1;  // exit status, or -1 when it did not exit normally in time
    std::string err;
};

// A game process started with the environment of the tests plus its own data and runtime
// folders; standard error goes to a file in the runtime folder.
class GameProcess {
public:
    GameProcess(const std::string& data, const std::string& runtime, const std::string& name = "stderr") {
        const std::string game = testing_support::BinDir() + "/cairnfall";
        errPath_ = runtime + "/" + name + ".txt";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("CAIRNFALL_DATA", data.c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            ::setenv("CAIRNFALL_HEADLESS", "1", 1);
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            if (!std::freopen(errPath_.c_str(), "w", stderr))
                ::_exit(127);
            char* argv[] = {const_cast<char*>(game.c_str()), nullptr};
            ::execv(game.c_str(), argv);
            ::_exit(127);
        }
    }
    ~GameProcess() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // Waits at most `seconds` for the end of the process.
    RunResult Wait(int seconds = 60) {
        RunResult r;
        int status = 0;
        for (int waited = 0; waited < seconds * 20 && !exited_; ++waited) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            } else {
                ::usleep(50000);
            }
        }
        std::ifstream in(errPath_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        r.err = ss.str();
        return r;
    }
    bool Running() {
        int status = 0;
        return !exited_ && ::waitpid(pid_, &status, WNOHANG) == 0;
    }
    // A request to close the program, as the desktop sends one (SDL turns it into a close).
    void RequestClose() { ::kill(pid_, SIGTERM); }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    std::string errPath_;
};

RunResult RunGame(const std::string& data, const std::string& runtime) {
    GameProcess p(data, runtime);
    return p.Wait();
}

// The client size of the game's window, once it is shown (0 x 0 when none appears in time).
std::pair<int, int> WaitForWindow(GameProcess& game, int seconds = 30) {
    for (int i = 0; i < seconds * 10 && game.Running(); ++i) {
        FILE* f = ::popen("xwininfo -name Cairnfall 2>/dev/null", "r");
        std::string out;
        char buf[256];
        while (f && std::fgets(buf, sizeof buf, f))
            out += buf;
        if (f)
            ::pclose(f);
        const auto w = out.find("Width: "), h = out.find("Height: ");
        if (w != std::string::npos && h != std::string::npos)
            return {std::atoi(out.c_str() + w + 7), std::atoi(out.c_str() + h + 8)};
        ::usleep(100000);
    }
    return {0, 0};
}

// A copy of the shipped demo data with one level-set folder, in a fresh folder.
class GameRun : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(testing_support::BinDir() + "/DATAS", Data(), fs::copy_options::recursive);
        fs::create_directories(Data() + "/LEVELS/SET1");
        fs::create_directories(Runtime());
    }
    std::string Data() const { return dir_.Host("DATAS"); }
    std::string Runtime() const { return dir_.Host("run"); }
    TempDir dir_{false};
};

TEST_F(GameRun, SecondStartIsRefused) {
    // This test holds the lock a running game would hold.
    ASSERT_FALSE(win32::AnotherInstanceRunning(Runtime() + "/cairnfall.lock"));
    const RunResult r = RunGame(Data(), Runtime());
    win32::ReleaseInstanceLock();
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("You can\xC2\xB4t run multiple instances!"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("some files are missing"), std::string::npos) << "nothing else ran";
}

TEST_F(GameRun, MissingListedFileEndsTheProgram) {
    fs::remove(Data() + "/DEFRESO.TXT");
    const RunResult r = RunGame(Data(), Runtime());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("some files are missing!   "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Program terminates..."), std::string::npos) << r.err;
}

TEST_F(GameRun, MissingLevelFolderEndsTheProgram) {
    fs::remove_all(Data() + "/LEVELS");
    const RunResult r = RunGame(Data(), Runtime());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("LEVELS cannot be opened"), std::string::npos) << r.err;
}

// The settings file as the game itself would have written it.
void WriteSettingsFile(const std::string& data, const std::string& code) {
    const std::string text = mkdata::SettingsFileLines(code, 0, 0).Text();
    const vcl::Bytes bytes = mkdata::Encipher("FIRSTINT.CFG", CAIRNFALL_CIPHER_KEY, vcl::Bytes(text.begin(), text.end()));
    vcl::WriteHostFile(data + "/FIRSTINT.CFG", bytes.data(), bytes.size());
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class WindowRun : public GameRun {
protected:
    void SetUp() override {
        GameRun::SetUp();
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X server (the tests run under xvfb-run)";
    }
};

TEST_F(WindowRun, StartsInTheModeOfTheSettingsFileAndEndsOnACloseRequest) {
    const std::pair<const char*, std::pair<int, int>> cases[] = {
        {"9908000600", {800, 600}},
        {"9906400480", {640, 480}},
    };
    for (const auto& [code, size] : cases) {
        WriteSettingsFile(Data(), code);
        const std::string before = ReadAll(Data() + "/FIRSTINT.CFG");
        GameProcess game(Data(), Runtime());
        EXPECT_EQ(WaitForWindow(game), size) << code;
        game.RequestClose();
        const RunResult r = game.Wait();
        EXPECT_EQ(r.status, 0) << code << r.err;
        // Closed during loading nothing is written; closed after it the exit writes back the
        // values it read. Either way the file is as it was.
        EXPECT_EQ(ReadAll(Data() + "/FIRSTINT.CFG"), before) << code;
    }
}

TEST_F(WindowRun, SecondStartWhileTheFirstRuns) {
    GameProcess first(Data(), Runtime(), "first");
    ASSERT_EQ(WaitForWindow(first), (std::pair<int, int>{800, 600}));
    const RunResult second = RunGame(Data(), Runtime());
    EXPECT_EQ(second.status, 0);
    EXPECT_NE(second.err.find("You can\xC2\xB4t run multiple instances!"), std::string::npos) << second.err;
    EXPECT_TRUE(first.Running()) << "the first instance is left alone";
    first.RequestClose();
    EXPECT_EQ(first.Wait().status, 0);
    // Closed during loading, no settings are written; closed once it has finished, the exit
    // writes those of this first start: the window it ran in, English.
    if (fs::exists(Data() + "/FIRSTINT.CFG")) {
        const std::string bytes = ReadAll(Data() + "/FIRSTINT.CFG");
        vcl::TMemoryStream plain(vcl::Bytes(bytes.begin(), bytes.end()));
        TEncrypt cipher;
        cipher.DecipherStream(plain, TEncrypt::kDecipher,
                              cipher.KeyFromName("FIRSTINT.CFG", CAIRNFALL_CIPHER_KEY, false), false);
        vcl::TStringList lines;
        lines.SetText(std::string(reinterpret_cast<const char*>(plain.Memory()), plain.Size()));
        ASSERT_EQ(lines.Count(), 14);
        EXPECT_EQ(lines[0], "9908000600");
        EXPECT_EQ(lines[1], "0");
    }
}

TEST_F(AppTest, LevelSetsAreTheFoldersInUpperCaseSorted) {
    TempDir dir(false);
    const std::string saved = vcl::WorkingFolder();
    ::setenv("CAIRNFALL_DATA", dir.Path().c_str(), 1);
    struct Case {
        std::vector<std::string> folders, files;
        std::vector<std::string> sets;
    };
    const Case cases[] = {
        {{"set2", "Alpha", ".hidden", "beta"}, {"readme.txt", "ZZZ"}, {"ALPHA", "BETA", "SET2"}},
        {{".svn"}, {"a.lvl"}, {}},
        {{}, {}, {}},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir.Host("LEVELS"));
        fs::create_directories(dir.Host("LEVELS"));
        for (const auto& f : c.folders)
            fs::create_directories(dir.Host("LEVELS/" + f));
        for (const auto& f : c.files)
            dir.Write("LEVELS/" + f, std::string("x"));
        ListLevelSets();
        EXPECT_EQ(LevelSetList.Lines(), c.sets);
        EXPECT_EQ(vcl::WorkingFolder(), dir.Host("LEVELS"));
    }
    fs::remove_all(dir.Host("LEVELS"));
    EXPECT_THROW(ListLevelSets(), ProcessEnded);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].second, msError);
    ::unsetenv("CAIRNFALL_DATA");
    vcl::SetWorkingFolder(saved);
}

} // namespace

namespace {

TEST_F(AppTest, StencilFallback) {
    for (bool withStencil : {true, false}) {
        std::vector<int> asked;
        int checks = 0;
        ShadowsOn = true;
        ChooseStencil(
            [&] {
                ++checks;
                return withStencil;
            },
            [&](int bits) { asked.push_back(bits); });
        EXPECT_EQ(StencilAvailable, withStencil);
        EXPECT_EQ(ShadowsOn, withStencil);
        EXPECT_EQ(asked, (withStencil ? std::vector<int>{4} : std::vector<int>{4, 0}));
        EXPECT_EQ(checks, withStencil ? 1 : 2);
    }
    // A second refusal is not acted on either.
    ChooseStencil([] { return false; }, [](int) {});
    EXPECT_FALSE(StencilAvailable);
}

TEST_F(AppTest, AntiAliasingFallback) {
    struct Case {
        int level;
        bool fullscreen;
        int after;
    };
    MultiSampleCaps.Fullscreen[2] = MultiSampleCaps.Fullscreen[1] = true;
    MultiSampleCaps.Windowed[4] = MultiSampleCaps.Windowed[1] = true;
    MultiSampleCaps.Windowed[16] = true;
    const Case cases[] = {
        {4, false, 4}, {4, true, 0}, {2, true, 2}, {2, false, 0}, {16, false, 16},
        {17, false, 0}, {255, true, 0}, {0, true, 0},
    };
    for (const Case& c : cases) {
        MultiSampleCaps.AntiAliasLevel = static_cast<std::uint8_t>(c.level);
        DropUnsupportedAntiAliasing(c.fullscreen);
        EXPECT_EQ(MultiSampleCaps.AntiAliasLevel, c.after) << c.level << (c.fullscreen ? " full" : " window");
    }
}

TEST_F(AppTest, ExitCleanupWritesSettingsOnlyAfterLoading) {
    TempDir dir;
    TMenu menu;
    Menu = &menu;
    std::vector<std::string> calls;
    AppServices.StopAndFreeMusic = [&] { calls.push_back("music"); };
    AppServices.SaveConfigAtExit = [&] { calls.push_back("progress"); };
    AppServices.FreeGameObjects = [&] { calls.push_back("free"); };
    ScreenServices.Current = [] { return TScreenState{800, 600, 32, false}; };
    dir.Write("FIRSTINT.CFG", std::string("previous run"));
    DisplayModes = vcl::TStringList{"9908000600"};

    LoadingStep = 99;
    ExitCleanup();
    EXPECT_EQ(dir.Read("FIRSTINT.CFG"), "previous run");
    EXPECT_EQ(calls, (std::vector<std::string>{"music", "free"}));
    EXPECT_TRUE(DisplayModes.Empty());

    calls.clear();
    LoadingStep = 100;
    ExitCleanup();
    EXPECT_EQ(calls, (std::vector<std::string>{"music", "progress", "free"}));
    vcl::TStringList written;
    Cipher->LoadList("FIRSTINT.CFG", TEncrypt::kDecipher, written, SettingsCipherKey, false, true);
    EXPECT_EQ(written.Get(0), "9908000600");
    Menu = nullptr;
}

} // namespace

TEST_F(AppTest, CreateControllersMakesEveryController) {
    TEncrypt* const savedCipher = Cipher;
    TCursor* const savedCursor = Cursor;
    CreateControllers();
    EXPECT_NE(Variables, nullptr);
    EXPECT_NE(Cipher, savedCipher);
    EXPECT_NE(CheckSystem, nullptr);
    EXPECT_NE(Effects, nullptr);
    EXPECT_NE(SkyBox, nullptr);
    EXPECT_NE(Menu, nullptr);
    EXPECT_NE(Cursor, nullptr);
    delete Variables; delete Cipher; delete CheckSystem; delete Effects; delete SkyBox; delete Menu; delete Cursor;
    Variables = nullptr; CheckSystem = nullptr; Effects = nullptr; SkyBox = nullptr; Menu = nullptr;
    Cipher = savedCipher;
    Cursor = savedCursor;
}
