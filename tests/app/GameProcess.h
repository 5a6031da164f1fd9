// The game program run as a process of its own by the tests: its environment, its end and its
// standard error, and the size of its window once it shows.
#pragma once

#include "support/TempDir.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct RunResult {
    int status = -1;  // exit status, or -1 when it did not exit normally in time
    std::string err;
};

// A game process started with the environment of the tests plus its own data and runtime
// folders; standard error goes to a file in the runtime folder.
class GameProcess {
public:
    // `environment`: further variables for the game, an empty value removing one.
    GameProcess(const std::string& data, const std::string& runtime, const std::string& name = "stderr",
                const std::vector<std::pair<std::string, std::string>>& environment = {}) {
        const std::string game = testing_support::BinDir() + "/cairnfall";
        errPath_ = runtime + "/" + name + ".txt";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("CAIRNFALL_DATA", data.c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            ::setenv("CAIRNFALL_HEADLESS", "1", 1);
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            for (const auto& [variable, value] : environment) {
                if (value.empty())
                    ::unsetenv(variable.c_str());
                else
                    ::setenv(variable.c_str(), value.c_str(), 1);
            }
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
        for (int waited = 0; waited < seconds * 20 && Running(); ++waited)
            ::usleep(50000);
        RunResult r;
        r.status = exited_ ? status_ : -1;
        r.err = ErrorOutput();
        return r;
    }
    bool Running() {
        int status = 0;
        if (exited_)
            return false;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return false;
        }
        return true;
    }
    // What the game has written to standard error so far (for the message of a failed check).
    std::string ErrorOutput() const {
        std::ifstream in(errPath_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // A request to close the program, as the desktop sends one (SDL turns it into a close).
    void RequestClose() { ::kill(pid_, SIGTERM); }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = -1;
    std::string errPath_;
};

inline RunResult RunGame(const std::string& data, const std::string& runtime,
                         const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    GameProcess p(data, runtime, "stderr", environment);
    return p.Wait();
}

// The client size of the game's window, once it is shown (0 x 0 when none appears in time).
inline std::pair<int, int> WaitForWindow(GameProcess& game, int seconds = 30) {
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

} // namespace testing_support
