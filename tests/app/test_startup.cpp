// The game program itself, started on a copy of the demo data: the start-up checks that end it
// before any window exists, and the list of level sets.
#include "AppFixture.h"

#include "Project1.h"

#include "support/TempDir.h"

#include "vcl/Paths.h"
#include "win32/win32.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

using testing_support::TempDir;

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int status = -1;  // exit status, or -1 when it did not exit normally
    std::string err;
};

// Runs the game with the environment of the tests plus the given data folder and runtime folder,
// and waits at most `seconds` for it.
RunResult RunGame(const std::string& data, const std::string& runtime, const std::vector<std::string>& args = {},
                  int seconds = 60) {
    const std::string game = testing_support::BinDir() + "/cairnfall";
    const std::string errPath = runtime + "/stderr.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("CAIRNFALL_DATA", data.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("CAIRNFALL_HEADLESS", "1", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (!std::freopen(errPath.c_str(), "w", stderr))
            ::_exit(127);
        std::vector<char*> argv{const_cast<char*>(game.c_str())};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(game.c_str(), argv.data());
        ::_exit(127);
    }
    RunResult r;
    int status = 0;
    for (int waited = 0; waited < seconds * 10; ++waited) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        ::usleep(100000);
    }
    if (r.status == -1 && ::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    std::ifstream in(errPath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    r.err = ss.str();
    return r;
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

TEST_F(GameRun, MissingLevelFolderEndsTheProgram) {
    fs::remove_all(Data() + "/LEVELS");
    const RunResult r = RunGame(Data(), Runtime());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("LEVELS cannot be opened"), std::string::npos) << r.err;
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
