/*
 * Turns a wave file in memory into 16-bit stereo samples at 44.1 kHz. ParseWave walks the chunks,
 * checks the format and points at the sample bytes inside the caller's buffer without copying
 * them. DecodeWave widens 24-bit samples, picks the matching SDL format and runs everything
 * through one SDL audio stream, which does the resampling and channel mixing. Failures on the way
 * put a reason in the optional error string and return false.
 */
#include "audio/wave.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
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

// The top byte is cast before its shift because 128 or more shifted by 24 would not fit a signed
// int. Bytes 44 AC 00 00 in hex give 44100.
std::uint32_t Le32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Header fields as plain numbers. For an extensible header, tag is replaced by the sub-format's
// tag, so later checks see only the plain tags.
struct TWaveFormat {
    std::uint16_t tag = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    int blockAlign = 0;
};

// The RIFF WAVE container read here rather than by the audio library, so that every byte of a
// sound file is parsed by code the sanitizer and fuzzer builds see. Only uncompressed PCM and
// float samples are taken: the sounds of the game are PCM. A chunk that claims more than the
// file holds is cut to what is there.
bool ParseWave(const std::uint8_t* data, std::size_t size, TWaveFormat& format, const std::uint8_t*& samples,
               std::size_t& sampleBytes, std::string* error) {
    // The twelve bytes are the RIFF mark, a size and the WAVE mark. The size is not read; the real
    // buffer length sets the bounds.
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        Fail(error, "not a usable wave file: no RIFF WAVE header");
        return false;
    }
    bool haveFormat = false, haveData = false;
    std::size_t pos = 12;
    // Needs a full 8-byte chunk header before reading one, which also keeps avail from wrapping
    // below zero. The format and data chunks may come in either order, and unknown chunks are
    // stepped over.
    while (pos + 8 <= size && !(haveFormat && haveData)) {
        const std::uint8_t* id = data + pos;
        const std::size_t avail = size - pos - 8;
        // In a 100-byte file, a chunk at 36 that claims 1000 bytes is cut to 100 - 36 - 8 = 56.
        const std::size_t len = std::min<std::size_t>(Le32(data + pos + 4), avail);
        const std::uint8_t* body = data + pos + 8;
        if (std::memcmp(id, "fmt ", 4) == 0 && !haveFormat) {
            if (len < 16) {
                Fail(error, "not a usable wave file: short format chunk");
                return false;
            }
            format.tag = Le16(body);
            format.channels = Le16(body + 2);
            // Capped so that the cast cannot turn a huge rate negative; the range check below then
            // refuses it.
            format.rate = static_cast<int>(std::min<std::uint32_t>(Le32(body + 4), 0x7FFFFFFF));
            format.blockAlign = Le16(body + 12);
            format.bits = Le16(body + 14);
            if (format.tag == kFormatExtensible) {
                // The sub-format's first two bytes are the plain format tag.
                format.tag = len >= 26 ? Le16(body + 24) : 0;
            }
            haveFormat = true;
        } else if (std::memcmp(id, "data", 4) == 0 && !haveData) {
            samples = body;
            sampleBytes = len;
            haveData = true;
        }
        // RIFF pads chunks to an even length without counting the pad: a 5-byte body advances pos
        // by 8 + 5 + 1 = 14.
        pos += 8 + len + (len & 1);
    }
    if (!haveFormat || !haveData) {
        Fail(error, haveFormat ? "not a usable wave file: no data chunk" : "not a usable wave file: no format chunk");
        return false;
    }
    const bool pcm = format.tag == kFormatPcm &&
                     (format.bits == 8 || format.bits == 16 || format.bits == 24 || format.bits == 32);
    const bool real = format.tag == kFormatFloat && format.bits == 32;
    if (!pcm && !real) {
        Fail(error, "unsupported wave format: tag " + std::to_string(format.tag) + " with " +
                        std::to_string(format.bits) + " bits (only PCM and 32-bit float)");
        return false;
    }
    if (format.rate < kMinRate || format.rate > kMaxRate || format.channels < 1 || format.channels > 8) {
        Fail(error, "unsupported wave format: " + std::to_string(format.channels) + " channels at " +
                        std::to_string(format.rate) + " Hz");
        return false;
    }
    // The accepted channels and bits are both nonzero by now, so a match also rules out a zero
    // block size, which the remainder below would divide by. Stereo 16-bit needs 2 * 16 / 8 = 4.
    if (format.blockAlign != format.channels * format.bits / 8) {
        Fail(error, "not a usable wave file: block size " + std::to_string(format.blockAlign) + " for " +
                        std::to_string(format.channels) + " channels of " + std::to_string(format.bits) + " bits");
        return false;
    }
    // Drops an incomplete last frame: 1003 bytes in blocks of 4 become 1000.
    sampleBytes -= sampleBytes % static_cast<std::size_t>(format.blockAlign);
    return true;
}

} // namespace

bool DecodeWave(const std::uint8_t* data, std::size_t size, TWavePcm& pcm, std::string* error) {
    // Cleared first so that a refused file cannot leave the previous sound in pcm.
    pcm.samples.clear();
    if (!data || size == 0 || size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        Fail(error, "empty or oversized wave data");
        return false;
    }
    TWaveFormat format;
    const std::uint8_t* samples = nullptr;
    std::size_t sampleBytes = 0;
    if (!ParseWave(data, size, format, samples, sampleBytes, error))
        return false;
    // 24-bit samples go to the converter as the top three bytes of 32-bit ones.
    std::vector<std::uint8_t> widened;
    SDL_AudioFormat sdlFormat = AUDIO_S16LSB;
    if (format.tag == kFormatFloat) {
        sdlFormat = AUDIO_F32LSB;
    } else if (format.bits == 8) {
        sdlFormat = AUDIO_U8;
    } else if (format.bits == 32) {
        sdlFormat = AUDIO_S32LSB;
    } else if (format.bits == 24) {
        sdlFormat = AUDIO_S32LSB;
        const std::size_t count = sampleBytes / 3;
        widened.resize(count * 4);
        for (std::size_t i = 0; i < count; ++i) {
            // The zero goes into the low byte, so the value is scaled by 256 and its sign bit
            // lands on top: 01 02 03 becomes 00 01 02 03.
            widened[4 * i] = 0;
            std::memcpy(&widened[4 * i + 1], samples + 3 * i, 3);
        }
        samples = widened.data();
        sampleBytes = widened.size();
    }
    // Taken from the SDL format, not blockAlign, because widening changes the frame: 24-bit stereo
    // has 6-byte blocks but 8-byte frames here.
    const std::size_t frameBytes = std::size_t(SDL_AUDIO_BITSIZE(sdlFormat) / 8) * std::size_t(format.channels);
    const std::size_t inFrames = sampleBytes / frameBytes;
    // 2 x 16 bit per output frame; the rate ratio rounds up, plus slack for the resampler.
    const double outFrames = double(inFrames) * 44100.0 / double(format.rate) + 64.0;
    // One second at 22050 Hz estimates 44100 + 64 = 44164 frames, or 176656 bytes. The second test
    // is needed although the file size was checked, since widening grows 24-bit data by a third
    // and SDL takes an int length.
    if (outFrames * 4.0 > double(kMaxOutputBytes) || sampleBytes > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        Fail(error, "wave data too long");
        return false;
    }
    bool ok = false;
    SDL_AudioStream* conv = SDL_NewAudioStream(sdlFormat, static_cast<Uint8>(format.channels), format.rate,
                                               AUDIO_S16SYS, 2, 44100);
    if (!conv) {
        Fail(error, std::string("unsupported wave format: ") + SDL_GetError());
        return false;
    }
    // An empty data chunk skips the put, as the widened vector's pointer may then be null.
    if (sampleBytes > 0 && SDL_AudioStreamPut(conv, samples, static_cast<int>(sampleBytes)) != 0) {
        Fail(error, SDL_GetError());
    } else if (SDL_AudioStreamFlush(conv) != 0) {
        Fail(error, SDL_GetError());
    } else {
        const int avail = SDL_AudioStreamAvailable(conv);
        // Counts whole 4-byte stereo frames, then two samples for each: 1000 bytes are 250 frames
        // and 500 samples.
        pcm.samples.resize(static_cast<std::size_t>(avail) / 4 * 2);
        const int got = pcm.samples.empty()
                            ? 0
                            : SDL_AudioStreamGet(conv, pcm.samples.data(), static_cast<int>(pcm.samples.size() * 2));
        if (got < 0) {
            Fail(error, SDL_GetError());
            pcm.samples.clear();
        } else {
            // Trims to what was really delivered, so no zero-filled tail is left. No output at all
            // still counts as success.
            pcm.samples.resize(static_cast<std::size_t>(got) / 4 * 2);
            ok = true;
        }
    }
    SDL_FreeAudioStream(conv);
    return ok;
}
