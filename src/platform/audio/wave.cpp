#include "audio/wave.h"

#include <SDL.h>

#include <limits>

namespace {

// A sound effect longer than this is refused rather than decoded into memory.
constexpr std::size_t kMaxOutputBytes = std::size_t(256) << 20;

void Fail(std::string* error, const std::string& why) {
    if (error)
        *error = why;
}

} // namespace

bool DecodeWave(const std::uint8_t* data, std::size_t size, TWavePcm& pcm, std::string* error) {
    pcm.samples.clear();
    if (!data || size == 0 || size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        Fail(error, "empty or oversized wave data");
        return false;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) {
        Fail(error, SDL_GetError());
        return false;
    }
    SDL_AudioSpec spec{};
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &buf, &len)) {
        Fail(error, std::string("not a usable wave file: ") + SDL_GetError());
        return false;
    }
    bool ok = false;
    SDL_AudioStream* conv = SDL_NewAudioStream(spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 2, 44100);
    if (!conv) {
        Fail(error, std::string("unsupported wave format: ") + SDL_GetError());
    } else {
        const std::size_t frameBytes = std::size_t(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
        const std::size_t inFrames = frameBytes ? len / frameBytes : 0;
        // 2 × 16 bit per output frame; the rate ratio rounds up, plus slack for the resampler.
        const double outFrames = double(inFrames) * 44100.0 / double(spec.freq) + 64.0;
        if (outFrames * 4.0 > double(kMaxOutputBytes)) {
            Fail(error, "wave data too long");
        } else if (len > 0 && SDL_AudioStreamPut(conv, buf, static_cast<int>(len - len % (frameBytes ? frameBytes : 1))) != 0) {
            Fail(error, SDL_GetError());
        } else if (SDL_AudioStreamFlush(conv) != 0) {
            Fail(error, SDL_GetError());
        } else {
            const int avail = SDL_AudioStreamAvailable(conv);
            pcm.samples.resize(static_cast<std::size_t>(avail) / 4 * 2);
            const int got = pcm.samples.empty() ? 0
                                                : SDL_AudioStreamGet(conv, pcm.samples.data(),
                                                                     static_cast<int>(pcm.samples.size() * 2));
            if (got < 0) {
                Fail(error, SDL_GetError());
                pcm.samples.clear();
            } else {
                pcm.samples.resize(static_cast<std::size_t>(got) / 4 * 2);
                ok = true;
            }
        }
        SDL_FreeAudioStream(conv);
    }
    SDL_FreeWAV(buf);
    return ok;
}
