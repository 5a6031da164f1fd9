// The mixer's cost: one streaming music slot plus 8 overlapping effects, mixed in pull mode one
// timer period (200 ms of audio) at a time, with the streaming timer after each period. The
// counter percent_of_one_core is CPU time per second of audio produced (aim: under 1).
#include "u_music.h"

#include "Music.h"
#include "Sounds.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <vector>

namespace {

std::vector<std::int16_t> Tone(std::size_t frames, double hz) {
    std::vector<std::int16_t> p(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<std::int16_t>(std::lrint(8000 * std::sin(2 * M_PI * hz * double(i) / 44100.0)));
        p[2 * i] = v;
        p[2 * i + 1] = static_cast<std::int16_t>(-v);
    }
    return p;
}

void BM_MusicAndEightEffects(benchmark::State& state) {
    DirectSoundSetBackend(TAudioBackend::Pull);
    TQDMusicEngine engine;
    if (FAILED(engine.Init(nullptr, 128, DMUS_APATH_DYNAMIC_STEREO))) {
        state.SkipWithError("no pull-mode engine");
        return;
    }
    vcl::TMemoryStream music(mkdata::EncodeOggVorbis(Tone(44100 * 3, 330), 2, 44100, 0.3f));
    engine.SetOgg(music, music.Size(), 0);
    engine.SetOggLoops(-1, 1);
    engine.SetOggVolume(80, 1);
    // Effects at 22.05 kHz mono, as the demo data ships them, each repeating without end.
    vcl::TMemoryStream effect(mkdata::MakeWave(std::vector<std::int16_t>(22050, 3000), 1, 22050));
    engine.SetSound(effect, effect.Size(), 0, false);
    engine.SetSoundRepeats(-1, 1);
    engine.SetSoundVolume(70, 1);
    for (int v = 0; v < 8; ++v)
        engine.PlaySound(DMUS_SEGF_SECONDARY | DMUS_SEGF_DEFAULT, 1, nullptr);
    engine.PlayOgg(1);
    MusicServices.FeedMusic = [&] { engine.TimerTick(); };
    std::vector<std::int16_t> out(2 * 8820);
    std::size_t frames = 0;
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        engine.Performance->PullMix(out.data(), 8820);
        OggTimerProc(nullptr, 0, kOggTimerId, 0);
        benchmark::DoNotOptimize(out.data());
        frames += 8820;
    }
    // CPU time of the process per second of audio produced, in percent of one core.
    const double cpu = double(std::clock() - start) / CLOCKS_PER_SEC;
    state.counters["percent_of_one_core"] = frames ? 100.0 * cpu / (double(frames) / 44100.0) : 0.0;
    MusicServices = TMusicServices{};
    DirectSoundSetBackend(TAudioBackend::Device);
}
BENCHMARK(BM_MusicAndEightEffects)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// A piece much shorter than a streaming chunk, looping without end: every chunk takes several
// passes through the piece, each with a seek back to its start. Argument: the piece's length in
// frames (2205 is a tenth of a chunk).
void BM_ShortPieceLooping(benchmark::State& state) {
    DirectSoundSetBackend(TAudioBackend::Pull);
    TQDMusicEngine engine;
    if (FAILED(engine.Init(nullptr, 128, DMUS_APATH_DYNAMIC_STEREO))) {
        state.SkipWithError("no pull-mode engine");
        return;
    }
    const auto frames = static_cast<std::size_t>(state.range(0));
    vcl::TMemoryStream music(mkdata::EncodeOggVorbis(Tone(frames, 330), 2, 44100, 0.3f));
    engine.SetOgg(music, music.Size(), 0);
    engine.SetOggLoops(-1, 1);
    engine.PlayOgg(1);
    MusicServices.FeedMusic = [&] { engine.TimerTick(); };
    std::vector<std::int16_t> out(2 * 8820);
    std::size_t mixed = 0;
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        engine.Performance->PullMix(out.data(), 8820);
        OggTimerProc(nullptr, 0, kOggTimerId, 0);
        benchmark::DoNotOptimize(out.data());
        mixed += 8820;
    }
    const double cpu = double(std::clock() - start) / CLOCKS_PER_SEC;
    state.counters["percent_of_one_core"] = mixed ? 100.0 * cpu / (double(mixed) / 44100.0) : 0.0;
    MusicServices = TMusicServices{};
    DirectSoundSetBackend(TAudioBackend::Device);
}
BENCHMARK(BM_ShortPieceLooping)->Arg(2205)->Arg(441)->Arg(44)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace
