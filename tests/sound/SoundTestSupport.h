// Shared helpers of the sound tests: wave and Ogg fixtures and an engine in pull mode.
#pragma once

#include "u_music.h"

#include "Music.h"
#include "Sounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace sound_test {

using Pcm = std::vector<std::int16_t>;

// Frames per timer period (200 ms at 44.1 kHz) and per streaming chunk.
constexpr std::size_t kTickFrames = 8820;
constexpr std::size_t kChunkFrames = TOggSegment::kChunkBytes / 4;

// Stereo 44.1 kHz samples that differ from sound to sound and from frame to frame.
inline Pcm Pattern(std::size_t frames, int tag) {
    Pcm p(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        p[2 * i] = static_cast<std::int16_t>(tag * 1000 + static_cast<int>(i % 400) + 1);
        p[2 * i + 1] = static_cast<std::int16_t>(-(tag * 1000 + static_cast<int>(i % 300) + 1));
    }
    return p;
}

// Music-like test signal: two tones and some noise, loud enough that no decoded sample of the
// piece is likely to be silent for long.
inline Pcm Tune(std::size_t frames, std::uint32_t seed = 1) {
    Pcm p(frames * 2);
    std::uint32_t s = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < frames; ++i) {
        s = s * 1664525u + 1013904223u;
        const double t = double(i) / 44100.0;
        const double noise = double(s >> 8) / double(1u << 24) - 0.5;
        p[2 * i] = static_cast<std::int16_t>(std::lrint(9000 * std::sin(2 * M_PI * 440 * t) + 3000 * noise));
        p[2 * i + 1] = static_cast<std::int16_t>(std::lrint(9000 * std::sin(2 * M_PI * 660 * t) - 3000 * noise));
    }
    return p;
}

inline vcl::Bytes OggOf(const Pcm& stereo) { return mkdata::EncodeOggVorbis(stereo, 2, 44100, 0.3f, 7); }

// The whole piece as the decoder gives it, read straight through once. With negativeResults, the
// decoder's error results are counted and read past instead of ending the piece.
Pcm DecodeOgg(const vcl::Bytes& bytes, int* negativeResults = nullptr);

inline Pcm Repeat(const Pcm& p, int times) {
    Pcm out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline bool AllZero(const Pcm& p, std::size_t from = 0) {
    for (std::size_t i = from; i < p.size(); ++i)
        if (p[i] != 0)
            return false;
    return true;
}

// An engine initialised in pull mode: nothing is played on a device, the test takes the mix.
class PullEngine : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    Pcm Pull(std::size_t frames);
    HRESULT SetWave(const Pcm& stereo, int slot);
    HRESULT SetOggPiece(const vcl::Bytes& ogg, int slot);
    // Pulls one timer period after another, delivering the timer after each, until the rings
    // have all stopped (plus one more period) or maxSeconds have been mixed.
    Pcm StreamUntilStopped(double maxSeconds);
    bool RingRunning(int slot);

    std::unique_ptr<TQDMusicEngine> engine;
};

} // namespace sound_test
