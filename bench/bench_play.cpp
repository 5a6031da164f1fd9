// Frame time of the play screens on the heaviest demo level: the level with every pass at once
// (sky box, reflection, comic outlines, shadows of 40 stones and the add-on, the record tower
// beside the socket), played through the game's own play frame with its physics, at 800 x 600
// and at 1024 x 768 with 4x anti-aliasing. Prints play_frame_ms=<median> and
// play_frame_ms_1024_aa4=<median>, one per line. With --passes it also writes to standard error
// where a frame spends its time, pass by pass (each pass then waits for the renderer, so the
// sum is above the plain frame time); with --profile, the frame time without each pass in turn.
// BENCH_PLAY_PICTURE=<path> saves the last frame of each size as <path>_<width>.png.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include "SceneRig.h"
#include "bench_data.h"

#include "u_MainGame.h"
#include "u_MainGame_records.h"
#include "u_MainGame_round.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kLevel = 13;         // "GRAND HALL"
constexpr int kTowerStones = 39;   // and the 40th in hand
constexpr int kWarmUp = 30, kFrames = 240;

using Clock = std::chrono::steady_clock;

// A copy of the data folder the record can be written into.
std::string CopyOfData() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cairnfall-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return {};
    std::filesystem::copy(BenchDataFolder(), pattern, std::filesystem::copy_options::recursive);
    return pattern;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Each pass of the play scene timed to the end of its drawing.
std::map<std::string, double> PassTimes;
template <typename F>
std::function<void()> Timed(const char* name, F pass) {
    return [name, pass] {
        glFinish();
        const auto t0 = Clock::now();
        pass();
        glFinish();
        PassTimes[name] += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
}

void TimePasses() {
    PlaySceneServices.RenderReflection = Timed("reflection", TMainGame::RenderReflection);
    PlaySceneServices.DrawSkyBox = Timed("sky box", TMainGame::DrawSkyBox);
    PlaySceneServices.DrawBackground = Timed("background", TMainGame::DrawBackground);
    PlaySceneServices.ApplyReflection = Timed("stages", TMainGame::ApplyReflection);
    PlaySceneServices.DrawUpcomingStones = Timed("stones to come", TMainGame::DrawUpcomingStones);
    PlaySceneServices.DrawTargetTower = Timed("record tower", TMainGame::DrawTargetTower);
    PlaySceneServices.DrawOutlines = Timed("outlines", TMainGame::DrawOutlines);
    PlaySceneServices.DrawShadows = Timed("shadows", TMainGame::DrawShadows);
    PlaySceneServices.DrawGoalMarkers = Timed("markers", TMainGame::DrawGoalMarkers);
    PlaySceneServices.UpdateCamera = Timed("camera", TMainGame::UpdateCamera);
    PlaySceneServices.DrawStone = [](std::uint8_t slot, std::uint8_t kind, const D3DMATRIX& m, std::uint8_t a, bool b) {
        Timed("tower stones", [=] { TMainGame::DrawStone(slot, kind, m, a, b); })();
    };
}

// Processor time of the whole process (the renderer's threads included), in milliseconds.
double CpuMs(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The frame's cost without each pass in turn. The variants take turns frame by frame, so that
// the load of the machine falls on all of them alike; each is measured in wall time and in the
// processor time all threads spent on it.
void Profile(scenerig::TSceneRig& rig) {
    struct Variant {
        const char* name;
        std::function<void(bool)> on;
        std::vector<double> wall, cpu, main;
    };
    const std::uint8_t addOns = AddOnCount;
    std::vector<Variant> variants = {
        {"nothing", [](bool) {}, {}, {}, {}},
        {"reflection", [](bool on) { ReflectionOn = on; }, {}, {}, {}},
        {"sky box", [](bool on) { SkyBoxOn = on; }, {}, {}, {}},
        {"outlines", [](bool on) { ComicLook = on; }, {}, {}, {}},
        {"shadows", [](bool on) { ShadowsOn = on; }, {}, {}, {}},
        {"record tower", [](bool on) { RecordTowerShown = on; }, {}, {}, {}},
        {"add-on", [addOns](bool on) { AddOnCount = on ? addOns : 0; }, {}, {}, {}},
        {"all of these", [addOns](bool on) {
             ReflectionOn = SkyBoxOn = ComicLook = ShadowsOn = RecordTowerShown = on;
             AddOnCount = on ? addOns : 0;
         }, {}, {}, {}},
    };
    for (int round = 0; round < kFrames / 2; ++round)
        for (Variant& v : variants) {
            v.on(false);
            const double c0 = CpuMs(), m0 = CpuMs(CLOCK_THREAD_CPUTIME_ID);
            const auto t0 = Clock::now();
            rig.Frame(0.016f);
            glFinish();
            v.wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            v.cpu.push_back(CpuMs() - c0);
            v.main.push_back(CpuMs(CLOCK_THREAD_CPUTIME_ID) - m0);
            v.on(true);
        }
    const double wall = Median(variants[0].wall), cpu = Median(variants[0].cpu), main = Median(variants[0].main);
    for (const Variant& v : variants)
        std::fprintf(stderr,
                     "bench_play:   without %-13s %6.2f ms (%+6.2f), all threads %6.2f ms (%+6.2f), main thread %6.2f ms "
                     "(%+6.2f)\n",
                     v.name, Median(v.wall), Median(v.wall) - wall, Median(v.cpu), Median(v.cpu) - cpu, Median(v.main),
                     Median(v.main) - main);
}

bool Run(int width, int height, int samples, bool passes, bool profile, double& median) {
    const std::string data = CopyOfData();
    if (data.empty())
        return false;
    bool ok = false;
    {
        scenerig::TSceneRig rig;
        std::string why;
        if (!rig.Open(width, height, samples, data, why) || !rig.StartLevel("MAIN", kLevel, why)) {
            std::fprintf(stderr, "bench_play: %s\n", why.c_str());
        } else {
            // The stones carry no gravity: every timed frame draws the same standing tower.
            rig.BuildTower(kTowerStones, false);
            rig.ShowRecordTower();
            // The round stays in play with the tower standing and the last stone in hand: the
            // goal is put out of reach, and the space bar held keeps the stone from dropping.
            HeightGoal = 1000.0f;
            PlayServices.KeyDown = [](int code) { return code == keyDrop; };
            // Until the camera has flown in and come to rest over the stone in hand.
            for (int i = 0; i < 2000 && (CameraIntro || std::fabs(LookAtTarget.y - LookAtPoint.y) > 0.01f); ++i)
                rig.Frame(0.016f);
            for (int i = 0; i < kWarmUp; ++i)
                rig.Frame(0.016f);
            if (profile)
                Profile(rig);
            if (passes)
                TimePasses();
            PassTimes.clear();
            std::vector<double> times;
            for (int i = 0; i < kFrames; ++i) {
                const auto t0 = Clock::now();
                rig.Frame(0.016f);
                glFinish();
                times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            }
            median = Median(times);
            if (const char* picture = std::getenv("BENCH_PLAY_PICTURE"))
                rig.SavePng(std::string(picture) + "_" + std::to_string(width) + ".png");
            if (GameState != gsPlay || FailedStone != 0 || PlacedCount != kTowerStones)
                std::fprintf(stderr, "bench_play: the round did not stay in play (state %d, failed stone %d)\n",
                             GameState, FailedStone);
            std::fprintf(stderr, "bench_play: %dx%d aa%d: %d stones placed, record tower %d, reflection %d, outlines %d, "
                                 "shadows %d, add-ons %d; frame min %.2f median %.2f max %.2f ms\n",
                         width, height, samples, PlacedCount, TargetStoneCount, ReflectionOn, ComicLook, ShadowsOn,
                         AddOnCount, *std::min_element(times.begin(), times.end()), median,
                         *std::max_element(times.begin(), times.end()));
            if (passes)
                for (const auto& [name, total] : PassTimes)
                    std::fprintf(stderr, "bench_play:   %-15s %6.2f ms a frame\n", name.c_str(), total / kFrames);
            ok = true;
        }
    }
    std::filesystem::remove_all(data);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    const bool passes = argc > 1 && std::strcmp(argv[1], "--passes") == 0;
    const bool profile = argc > 1 && std::strcmp(argv[1], "--profile") == 0;
    double small = 0, large = 0;
    if (!Run(800, 600, 0, passes, profile, small))
        return 1;
    std::printf("play_frame_ms=%.2f\n", small);
    if (!Run(1024, 768, 4, passes, profile, large))
        return 1;
    std::printf("play_frame_ms_1024_aa4=%.2f\n", large);
    return 0;
}
