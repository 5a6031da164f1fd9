/*
 * Sums segment voices and streaming rings into 16-bit stereo. OpenDevice starts an SDL device
 * whose Callback takes the lock and calls MixLocked; a caller that holds the lock can also call
 * MixLocked directly. Each block is gathered in 32-bit accumulators, rings by way of MixStream,
 * and clamped to 16 bits at the end. Voice frames, ring cursors and phases persist between blocks,
 * so a block continues where the last one stopped.
 */
#include "audio/mixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

std::int32_t Scaled(std::int32_t s, double gain) {
    if (gain == 1.0)
        return s;
    return static_cast<std::int32_t>(std::lrint(s * gain));
}

std::int16_t Sample(const std::uint8_t* p) {
    std::int16_t v;
    std::memcpy(&v, p, 2);  // the rings hold little-endian PCM, as does the host
    return v;
}

} // namespace

double DirectSoundGain(LONG level) {
    if (level <= DSBVOLUME_MIN)
        return 0.0;
    if (level >= 0)
        return 1.0;
    // The level is an amplitude ratio in hundredths of a decibel: -2000 is 20 dB down, and
    // 10^(-2000/2000) gives 0.1.
    return std::pow(10.0, level / 2000.0);
}

TAudioMixer::~TAudioMixer() { CloseDevice(); }

bool TAudioMixer::OpenDevice() {
    if (device_)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    SDL_AudioSpec want{};
    want.freq = kMixRate;
    want.format = AUDIO_S16SYS;
    want.channels = kMixChannels;
    want.samples = 1024;
    want.callback = &TAudioMixer::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The 0 for allowed changes makes SDL convert to the hardware's format itself, so Callback can
    // rely on 16-bit stereo at kMixRate.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

// Must not be called with lock held: SDL waits for a running callback, which may itself be waiting
// for that lock.
void TAudioMixer::CloseDevice() {
    if (!device_)
        return;
    SDL_CloseAudioDevice(device_);  // returns once the callback has finished
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void TAudioMixer::Callback(void* self, std::uint8_t* stream, int len) {
    auto* mixer = static_cast<TAudioMixer*>(self);
    std::lock_guard<std::mutex> guard(mixer->lock);
    mixer->MixLocked(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(len) / 4);
}

void TAudioMixer::MixLocked(std::int16_t* out, std::size_t frames) {
    acc_.assign(frames * 2, 0);
    for (auto it = voices.begin(); it != voices.end();) {
        Voice& v = *it;
        const std::size_t total = v.pcm ? v.pcm->Frames() : 0;
        const double gain = v.volumeOf ? DirectSoundGain(v.volumeOf->volume_) : 1.0;
        bool done = total == 0;
        for (std::size_t i = 0; i < frames && !done; ++i) {
            acc_[2 * i] += Scaled(v.pcm->samples[2 * v.frame], gain);
            acc_[2 * i + 1] += Scaled(v.pcm->samples[2 * v.frame + 1], gain);
            if (++v.frame == total) {
                // repeatsLeft counts the passes after the current one, so 2 gives three in all.
                // The next pass starts within the same block, which leaves no gap.
                if (v.repeatsLeft == 0) {
                    done = true;
                } else {
                    if (v.repeatsLeft != DMUS_SEG_REPEAT_INFINITE)
                        --v.repeatsLeft;
                    v.frame = 0;
                }
            }
        }
        it = done ? voices.erase(it) : it + 1;
    }
    for (IDirectSoundBuffer8* b : streams)
        if (b->playing_)
            MixStream(*b, frames);
    // Clamping waits until everything is summed: 30000 + 10000 - 15000 gives 25000, whereas
    // clamping on the way would give 17767.
    for (std::size_t i = 0; i < frames * 2; ++i)
        out[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(acc_[i], -32768, 32767));
}

// Reads the ring at its cursor, converting its channels and rate to the output's. At 44.1 kHz
// the samples pass unchanged; other rates are interpolated linearly between source frames.
void TAudioMixer::MixStream(IDirectSoundBuffer8& b, std::size_t frames) {
    const std::size_t block = b.format_.nBlockAlign;
    const int channels = b.format_.nChannels;
    const double gain = DirectSoundGain(b.volume_);
    // Source frames per output frame in 32.32 fixed point. 22050 Hz gives 0x80000000, half a
    // frame, so each output step moves half way to the next source frame; 44100 Hz gives exactly
    // one, and a phase_ of 0 stays 0.
    const std::uint64_t step = (std::uint64_t(b.format_.nSamplesPerSec) << 32) / kMixRate;
    const std::uint8_t* ring = b.ring_.data();
    for (std::size_t i = 0; i < frames; ++i) {
        const std::uint8_t* f0 = ring + b.cursor_;
        std::size_t next = b.cursor_ + block;
        // When looping, the last frame blends into the first; a one-shot ring has no next frame
        // there, so the last one is held.
        if (next >= b.size_)
            next = b.looping_ ? 0 : b.cursor_;
        const std::uint8_t* f1 = ring + next;
        std::int32_t l = Sample(f0);
        std::int32_t r = channels > 1 ? Sample(f0 + 2) : l;
        if (b.phase_ != 0) {
            const double t = double(b.phase_) / 4294967296.0;
            const std::int32_t l1 = Sample(f1);
            const std::int32_t r1 = channels > 1 ? Sample(f1 + 2) : l1;
            l = static_cast<std::int32_t>(std::lrint(l + (l1 - l) * t));
            r = static_cast<std::int32_t>(std::lrint(r + (r1 - r) * t));
        }
        acc_[2 * i] += Scaled(l, gain);
        acc_[2 * i + 1] += Scaled(r, gain);
        b.phase_ += step;
        // Rates above the output's can pass several frames at once: 88200 Hz moves the cursor two
        // frames for each output frame.
        while (b.phase_ >= (std::uint64_t(1) << 32)) {
            b.phase_ -= std::uint64_t(1) << 32;
            b.cursor_ += static_cast<DWORD>(block);
            if (b.cursor_ >= b.size_) {
                b.cursor_ = 0;
                if (!b.looping_) {
                    // A one-shot run ends at the ring's end.
                    b.playing_ = false;
                    b.phase_ = 0;
                    return;
                }
            }
        }
    }
}
