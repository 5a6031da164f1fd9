// The wave reader: which sample formats it takes, how each converts, and the containers it
// refuses, all without handing the file to another parser.
#include <gtest/gtest.h>

#include "audio/wave.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low 16 bits of v, low byte first as RIFF stores numbers; higher bits are dropped, so
// 0x1FFFE writes FE FF.
void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Low half first, so 44100 (0xAC44) becomes 44 AC 00 00.
void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Copies exactly four characters and no terminator, so t must hold at least four; "fmt " needs its
// trailing space.
void Tag(Bytes& b, const char* t) { b.insert(b.end(), t, t + 4); }

// The tests fill this by position, as in {1, 1, 44100, 16, -1, true}, so the order of the fields
// matters.
struct TFmt {
    std::uint16_t tag = 1;
    int channels = 1;
    int rate = 44100;
    int bits = 16;
    int blockAlign = -1;        // -1: channels * bits / 8
    bool extensible = false;    // the header of tag 0xFFFE with `tag` as its sub-format
};

Bytes FormatChunk(const TFmt& f) {
    Bytes b;
    Tag(b, "fmt ");
    // Only a negative value asks for the computed size; an explicit 0 or 3 goes into the file as
    // it stands.
    const int align = f.blockAlign < 0 ? f.channels * f.bits / 8 : f.blockAlign;
    // The extensible body is the 16 plain bytes, a 2-byte extension size and the 22 bytes it
    // counts: 40.
    Put32(b, f.extensible ? 40 : 16);
    Put16(b, f.extensible ? 0xFFFE : f.tag);
    Put16(b, static_cast<std::uint32_t>(f.channels));
    Put32(b, static_cast<std::uint32_t>(f.rate));
    Put32(b, static_cast<std::uint32_t>(f.rate * align));
    Put16(b, static_cast<std::uint32_t>(align));
    Put16(b, static_cast<std::uint32_t>(f.bits));
    if (f.extensible) {
        // The 22 bytes that follow are valid bits (2), channel mask (4) and the sub-format GUID
        // (16).
        Put16(b, 22);
        Put16(b, static_cast<std::uint32_t>(f.bits));
        Put32(b, 0);
        // The GUID opens with the real format tag in its first two bytes; the fixed tail makes up
        // the other 14.
        Put16(b, f.tag);
        const std::uint8_t guidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        b.insert(b.end(), guidTail, guidTail + 14);
    }
    return b;
}

Bytes DataChunk(const Bytes& samples) {
    Bytes b;
    Tag(b, "data");
    Put32(b, static_cast<std::uint32_t>(samples.size()));
    b.insert(b.end(), samples.begin(), samples.end());
    // Chunks start on even offsets, so odd data gets a pad byte that the length field above does
    // not count.
    if (samples.size() & 1)
        b.push_back(0);
    return b;
}

Bytes Riff(const std::vector<Bytes>& chunks) {
    Bytes body;
    Tag(body, "WAVE");
    for (const auto& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    Bytes b;
    Tag(b, "RIFF");
    // The RIFF size covers "WAVE" and the chunks with their pads, but not the 8 bytes of "RIFF"
    // and the size itself.
    Put32(b, static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// The bytes of one mono sample of value v / 32768 (full scale) in the given layout.
Bytes SampleBytes(const TFmt& f, double v) {
    Bytes b;
    // Tag 3 writes a four-byte float whatever f.bits says.
    if (f.tag == 3) {
        const float x = static_cast<float>(v);
        std::uint32_t u;
        std::memcpy(&u, &x, 4);
        Put32(b, u);
    } else if (f.bits == 8) {
        // 8-bit samples are unsigned around 128: -0.5 gives lround(-63.5) = -64 and so the byte
        // 64.
        b.push_back(static_cast<std::uint8_t>(128 + std::lround(v * 127)));
    } else {
        // The shift is done in 64 bits because 1 << 31 would not fit a 32-bit int. The cast cuts
        // towards zero: -0.5 at 16 bits is -16383.5, stored as -16383.
        const auto full = static_cast<std::int64_t>(v * double((std::int64_t(1) << (f.bits - 1)) - 1));
        // Going through an unsigned type keeps the two's complement pattern, so -16383 (0xC001)
        // comes out as 01 C0.
        for (int i = 0; i < f.bits / 8; ++i)
            b.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(full) >> (8 * i)));
    }
    return b;
}

} // namespace

// A mono ramp in each accepted layout comes out as the same 16-bit stereo ramp (within the
// precision of the narrowest layout).
TEST(WaveFormats, EachUncompressedLayoutDecodesToTheSameSamples) {
    const double values[] = {0.0, 0.25, -0.5, 0.75, -0.99};
    const struct {
        const char* what;
        TFmt fmt;
        // Counted in 16-bit steps; one 8-bit step spans 256 of them, hence the wide 300 in the
        // first row.
        int tolerance;
    } cases[] = {
        {"8-bit unsigned", {1, 1, 44100, 8}, 300},
        {"16-bit", {1, 1, 44100, 16}, 1},
        {"24-bit", {1, 1, 44100, 24}, 1},
        {"32-bit", {1, 1, 44100, 32}, 1},
        {"32-bit float", {3, 1, 44100, 32}, 1},
        {"16-bit in the extensible header", {1, 1, 44100, 16, -1, true}, 1},
        {"float in the extensible header", {3, 1, 44100, 32, -1, true}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes samples;
        for (double v : values) {
            const Bytes one = SampleBytes(c.fmt, v);
            samples.insert(samples.end(), one.begin(), one.end());
        }
        const Bytes wave = Riff({FormatChunk(c.fmt), DataChunk(samples)});
        TWavePcm pcm;
        std::string error;
        ASSERT_TRUE(DecodeWave(wave.data(), wave.size(), pcm, &error)) << error;
        // One frame per input value; this must hold before the loop below indexes two samples per
        // frame.
        ASSERT_EQ(pcm.Frames(), std::size(values)) << pcm.samples.size();
        for (std::size_t i = 0; i < std::size(values); ++i) {
            const int want = static_cast<int>(values[i] * 32767);
            EXPECT_NEAR(pcm.samples[2 * i], want, c.tolerance) << i;
            EXPECT_EQ(pcm.samples[2 * i], pcm.samples[2 * i + 1]) << "mono goes to both sides";
        }
    }
}

TEST(WaveFormats, CompressedAndInconsistentFilesAreRefused) {
    const Bytes pcm16 = {0, 0, 0x10, 0};
    const TFmt plain{1, 1, 44100, 16};
    // Each variant starts as a copy of the plain format and changes only what its name says, so a
    // refusal points to that change.
    TFmt adpcm = plain, alaw = plain, mulaw = plain, float64 = plain, bits12 = plain, badAlign = plain, noChannels = plain;
    adpcm.tag = 2;
    alaw.tag = 6;
    alaw.bits = 8;
    mulaw.tag = 7;
    mulaw.bits = 8;
    float64.tag = 3;
    float64.bits = 64;
    bits12.bits = 12;
    // A mono 16-bit frame takes 2 bytes, so 3 contradicts the other fields.
    badAlign.blockAlign = 3;
    noChannels.channels = 0;
    // Here the outer tag is 0xFFFE, so the reader has to look at the sub-format to find the 2.
    TFmt extensibleAdpcm = adpcm;
    extensibleAdpcm.extensible = true;
    Bytes shortFmt = FormatChunk(plain);
    // Keeps the 8-byte chunk header and 14 bytes of body, which cuts off the bits-per-sample
    // field. The low length byte is then lowered from 16 to 14, so the chunk stays consistent with
    // itself.
    shortFmt.resize(8 + 14);
    shortFmt[4] = 14;
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"MS ADPCM", Riff({FormatChunk(adpcm), DataChunk(pcm16)})},
        {"A-law", Riff({FormatChunk(alaw), DataChunk(pcm16)})},
        {"mu-law", Riff({FormatChunk(mulaw), DataChunk(pcm16)})},
        {"ADPCM in the extensible header", Riff({FormatChunk(extensibleAdpcm), DataChunk(pcm16)})},
        {"64-bit float", Riff({FormatChunk(float64), DataChunk(Bytes(16, 0))})},
        {"12-bit samples", Riff({FormatChunk(bits12), DataChunk(pcm16)})},
        {"a block size that does not fit the samples", Riff({FormatChunk(badAlign), DataChunk(pcm16)})},
        {"no channels", Riff({FormatChunk(noChannels), DataChunk(pcm16)})},
        {"a format chunk of 14 bytes", Riff({shortFmt, DataChunk(pcm16)})},
        {"no format chunk", Riff({DataChunk(pcm16)})},
        {"no data chunk", Riff({FormatChunk(plain)})},
        {"RIFF but not WAVE", [] {
             Bytes b = Riff({FormatChunk(TFmt{}), DataChunk(Bytes(4, 0))});
             // Bytes 0 to 7 are "RIFF" and the size, so the form type sits at offset 8.
             std::memcpy(&b[8], "AVI ", 4);
             return b;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TWavePcm out;
        // Filled beforehand, so the last check shows that a refusal also clears samples left from
        // earlier.
        out.samples = {1, 2};
        std::string error;
        EXPECT_FALSE(DecodeWave(c.bytes.data(), c.bytes.size(), out, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(out.samples.empty());
    }
}

// Chunks the reader does not know are stepped over, odd-sized ones with their pad byte, and
// the format may follow the data.
TEST(WaveFormats, UnknownChunksAndOrder) {
    const TFmt plain{1, 2, 44100, 16};
    Bytes list;
    Tag(list, "LIST");
    // The length says 3 though four bytes follow. A reader that steps by 3 alone lands on the pad
    // byte and misreads the next tag.
    Put32(list, 3);
    list.insert(list.end(), {'a', 'b', 'c', 0});
    const Bytes samples = {0x00, 0x40, 0x00, 0xC0};  // one stereo frame: 16384, -16384
    const Bytes cases[] = {
        Riff({list, FormatChunk(plain), DataChunk(samples)}),
        Riff({FormatChunk(plain), list, DataChunk(samples)}),
        Riff({DataChunk(samples), FormatChunk(plain)}),
    };
    for (const auto& wave : cases) {
        TWavePcm pcm;
        std::string error;
        ASSERT_TRUE(DecodeWave(wave.data(), wave.size(), pcm, &error)) << error;
        // Opposite signs in the two channels would expose a swap, and a mix down to mono would
        // give 0.
        EXPECT_EQ(pcm.samples, (std::vector<std::int16_t>{16384, -16384}));
    }
}
