#include "audio/wave.h"

#include <SDL.h>

#include <algorithm>
#include <limits>

namespace {

// A sound effect longer than this is refused rather than decoded into memory.
constexpr std::size_t kMaxOutputBytes = std::size_t(256) << 20;
// Rates and channel counts a sound effect may have.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 192000;

void Fail(std::string* error, const std::string& why) {
    if (error)
        *error = why;
}

std::uint32_t Le32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
void SetLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The wave reader allocates what a chunk header declares before it reads; a chunk that claims
// more than the file holds is cut to what is there, so a short file can never ask for gigabytes.
void ClampChunkSizes(std::vector<std::uint8_t>& b) {
    if (b.size() < 12)
        return;
    SetLe32(&b[4], std::min<std::uint32_t>(Le32(&b[4]), static_cast<std::uint32_t>(b.size() - 8)));
    std::size_t pos = 12;
    while (pos + 8 <= b.size()) {
        const std::size_t avail = b.size() - pos - 8;
        std::size_t len = Le32(&b[pos + 4]);
        if (len > avail) {
            len = avail;
            SetLe32(&b[pos + 4], static_cast<std::uint32_t>(len));
        }
        pos += 8 + len + (len & 1);
    }
}

} // namespace

bool DecodeWave(const std::uint8_t* data, std::size_t size, TWavePcm& pcm, std::string* error) {
    pcm.samples.clear();
    if (!data || size == 0 || size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        Fail(error, "empty or oversized wave data");
        return false;
    }
    std::vector<std::uint8_t> file(data, data + size);
    ClampChunkSizes(file);
    SDL_RWops* rw = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
    if (!rw) {
        Fail(error, SDL_GetError());
        return false;
    }
    SDL_AudioSpec source{};
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &source, &buf, &len)) {
        Fail(error, std::string("not a usable wave file: ") + SDL_GetError());
        return false;
    }
    if (source.freq < kMinRate || source.freq > kMaxRate || source.channels < 1 || source.channels > 8) {
        SDL_FreeWAV(buf);
        Fail(error, "unsupported wave format: " + std::to_string(source.channels) + " channels at " +
                        std::to_string(source.freq) + " Hz");
        return false;
    }
    bool ok = false;
    SDL_AudioStream* conv = SDL_NewAudioStream(source.format, source.channels, source.freq, AUDIO_S16SYS, 2, 44100);
    if (!conv) {
        Fail(error, std::string("unsupported wave format: ") + SDL_GetError());
    } else {
        const std::size_t frameBytes = std::size_t(SDL_AUDIO_BITSIZE(source.format) / 8) * source.channels;
        const std::size_t inFrames = frameBytes ? len / frameBytes : 0;
        // 2 × 16 bit per output frame; the rate ratio rounds up, plus slack for the resampler.
        const double outFrames = double(inFrames) * 44100.0 / double(source.freq) + 64.0;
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
