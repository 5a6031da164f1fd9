// The real program on a copy of the demo data, started as it starts itself and run through its
// own run loop (run under a display: xvfb-run). Prints
//   loading_ms=         wall time from the first loading frame to the first frame in the menu
//                       (a settings file in place, so loading ends on the main page),
//   menu_idle_cores=    the process's CPU time over 20 s left on the main page, per second,
//   play_idle_cores=    the same over 20 s of play (the first level started from the menu and
//                       left alone: the stone in hand waits, the physics runs), per second.
// The process ends without writing anything into the demo data.
#include "Project1.h"
#include "qd_engine.h"
#include "u_MainGame.h"
#include "u_Variables.h"

#include "DataSet.h"
#include "Generators.h"

#include "cairnfall_config.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
constexpr double kIdleSeconds = 20.0;

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

enum class Phase { Loading, Menu, Starting, Play, Done };
Phase phase = Phase::Loading;
double loadingStart = 0, loadingEnd = 0;
double phaseWall = 0, phaseCpu = 0;
double menuCores = 0, playCores = 0;

// The program's own frame, timed around.
void TimedFrame() {
    if (phase == Phase::Loading && GameState == gsFirstLoadingFrame && loadingStart == 0)
        loadingStart = WallSeconds();
    GameFrame();
    const double wall = WallSeconds();
    switch (phase) {
    case Phase::Loading:
        if (GameState == gsMenu) {
            loadingEnd = wall;
            phase = Phase::Menu;
            phaseWall = wall;
            phaseCpu = CpuSeconds();
        }
        break;
    case Phase::Menu:
        if (wall - phaseWall >= kIdleSeconds) {
            menuCores = (CpuSeconds() - phaseCpu) / (wall - phaseWall);
            // START GAME on the main page.
            if (!TMainGame::StartGame()) {
                std::fprintf(stderr, "bench_loading: the first level cannot be started\n");
                phase = Phase::Done;
                Engine->Quit();
                break;
            }
            phase = Phase::Starting;
        }
        break;
    case Phase::Starting:
        if (GameState == gsPlay) {
            phase = Phase::Play;
            phaseWall = wall;
            phaseCpu = CpuSeconds();
        }
        break;
    case Phase::Play:
        if (wall - phaseWall >= kIdleSeconds) {
            playCores = (CpuSeconds() - phaseCpu) / (wall - phaseWall);
            phase = Phase::Done;
            Engine->Quit();
        }
        break;
    case Phase::Done:
        break;
    }
}

std::string ProgramFolder() {
    char exe[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    const std::string path(exe, n > 0 ? std::size_t(n) : 0);
    return path.substr(0, path.rfind('/'));
}

} // namespace

int main() {
    // A copy of the demo data and a lock folder of its own, so that a game running beside it
    // neither refuses it nor shares its files.
    char pattern[] = "/tmp/bench_loading.XXXXXX";
    const char* tmp = mkdtemp(pattern);
    if (!tmp) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string data = std::string(tmp) + "/DATAS";
    fs::copy(ProgramFolder() + "/DATAS", data, fs::copy_options::recursive);
    // A settings file, as after the first start: loading ends on the main page.
    const std::string settings = mkdata::SettingsFileLines("9908000600", 0, 0).Text();
    const vcl::Bytes enciphered =
        mkdata::Encipher("FIRSTINT.CFG", CAIRNFALL_CIPHER_KEY, vcl::Bytes(settings.begin(), settings.end()));
    vcl::WriteHostFile(data + "/FIRSTINT.CFG", enciphered.data(), enciphered.size());
    setenv("CAIRNFALL_DATA", data.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", tmp, 1);

    StartProgram();
    Engine->OnFrame = TimedFrame;
    Engine->Run();
    if (phase != Phase::Done) {
        std::fprintf(stderr, "bench_loading: the run loop ended early (game state %d)\n", GameState);
        fs::remove_all(tmp);
        EndProgram(1);
    }
    std::printf("loading_ms=%.1f\n", (loadingEnd - loadingStart) * 1000.0);
    std::printf("menu_idle_cores=%.3f\n", menuCores);
    std::printf("play_idle_cores=%.3f\n", playCores);
    std::fflush(stdout);
    fs::remove_all(tmp);
    EndProgram(0);
}
