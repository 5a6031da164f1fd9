/*
 * Synthesises the demo data's sound effects from formulas and packs them as WAVE files, plus one
 * short MIDI tune. Effects are lists of voices that Render mixes into 16-bit mono samples, while
 * ambient loops are computed directly sample by sample; both then pass through MakeWave into the
 * data set. MakeMidi takes a separate path, turning timed notes into a sorted event track. Noise
 * comes from a generator with a fixed seed, so a rebuild repeats the same noise sequence.
 */
#include "Sounds.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace mkdata {

const char* const kDemoSoundSet = "CAVE";
const char* const kDemoMidiSound = "SOUNDS\\JINGLE.mid";

namespace {

// Samples per second for both synthesis and the WAVE header; if the two differed, pitch and length
// would change on playback.
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// Writes the low byte first, as RIFF files require. The MIDI writer needs the opposite order and
// uses PutBe instead.
void Put16(vcl::Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(vcl::Bytes& b, std::uint32_t v) {
    Put16(b, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(b, static_cast<std::uint16_t>(v >> 16));
}
// Copies exactly four characters without a terminator, so the tag must have at least four.
void PutTag(vcl::Bytes& b, const char* tag) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(tag[i]));
}

// A small deterministic noise source.
struct Noise {
    // Must not be zero: the shifts and XORs below would then yield zero for good.
    std::uint32_t state = 0x2545F491u;
    double Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (state / 4294967295.0) * 2.0 - 1.0;
    }
};

// One voice of a synthesised effect: a tone sweeping from f0 to f1 with a few harmonics and a
// percussive envelope, plus optional filtered noise.
struct Tone {
    double start = 0;   // seconds
    double length = 0.2;
    double f0 = 440, f1 = 440;
    // 0 gives a pure tone, 1 only noise.
    double noise = 0;   // share of noise
    // At 8 the envelope falls to about 37 percent after 1/8 second.
    double decay = 8;   // envelope decay per second
    double level = 0.5;
};

// Adds all voices into one buffer of real numbers and converts at the end, so overlapping voices
// are limited only once. They share one noise source, which advances even for voices without
// noise; adding or reordering voices therefore changes the noise of later ones.
std::vector<std::int16_t> Render(const std::vector<Tone>& tones, double seconds) {
    const std::size_t frames = static_cast<std::size_t>(seconds * kRate);
    std::vector<double> mix(frames, 0.0);
    Noise noise;
    for (const Tone& t : tones) {
        double phase = 0, low = 0;
        const std::size_t from = static_cast<std::size_t>(t.start * kRate);
        const std::size_t count = static_cast<std::size_t>(t.length * kRate);
        // A voice that runs past the end of the buffer is cut off there, so callers must pass
        // enough seconds for its release.
        for (std::size_t i = 0; i < count && from + i < frames; ++i) {
            const double u = double(i) / double(count);
            const double f = t.f0 + (t.f1 - t.f0) * u;
            // The phase is accumulated step by step, so a sweep changes pitch smoothly without
            // jumps in the waveform.
            phase += 2 * kPi * f / kRate;
            // Fades of 4 ms in (about 88 samples) and 10 ms out (about 220) keep a voice from
            // starting or stopping with a click.
            const double attack = std::min(1.0, i / (0.004 * kRate));
            const double release = std::min(1.0, (count - i) / (0.01 * kRate));
            const double env = attack * release * std::exp(-t.decay * i / kRate);
            // A one-pole low-pass filter: each step moves 15 percent of the way to the new noise
            // value. This also makes the noise quieter, which the factor 3 below offsets.
            low += (noise.Next() - low) * 0.15;
            const double tone = std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.15 * std::sin(3 * phase);
            // 1.45 is the sum of the harmonic weights 1, 0.3 and 0.15, so the tone part stays
            // within -1 to 1.
            mix[from + i] += t.level * env * ((1 - t.noise) * tone / 1.45 + t.noise * low * 3);
        }
    }
    std::vector<std::int16_t> out(frames);
    // Loud overlaps are clamped before the conversion, since a value outside the 16-bit range
    // would not survive the cast.
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = static_cast<std::int16_t>(std::lrint(std::clamp(mix[i], -1.0, 1.0) * 32000));
    return out;
}

Tone Note(double start, double length, double f, double decay = 6, double level = 0.5) {
    Tone t;
    t.start = start;
    t.length = length;
    t.f0 = t.f1 = f;
    t.decay = decay;
    t.level = level;
    return t;
}

// Starts as a steady note and moves only the end pitch, so the glide is linear over the voice's
// length.
Tone Sweep(double start, double length, double f0, double f1, double decay = 4, double level = 0.5) {
    Tone t = Note(start, length, f0, decay, level);
    t.f1 = f1;
    return t;
}

// A fast decay and a pitch falling to 60 percent make the knock: 140 Hz ends at 84 Hz.
Tone Thump(double start, double length, double f, double noiseShare, double level = 0.6) {
    Tone t = Note(start, length, f, 18, level);
    t.f1 = f * 0.6;
    t.noise = noiseShare;
    return t;
}

// A loop whose end meets its start: whole cycles of a slow tremolo over a drone and soft noise.
std::vector<std::int16_t> AmbientLoop(double seconds, double base, double noiseShare) {
    const std::size_t frames = static_cast<std::size_t>(seconds * kRate);
    std::vector<std::int16_t> out(frames);
    Noise noise;
    double low = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        const double u = double(i) / double(frames);
        // Exactly two tremolo cycles per loop, swinging between 0.5 and 1, so the volume at the
        // end matches the start.
        const double trem = 0.75 + 0.25 * std::sin(2 * kPi * 2 * u);
        low += (noise.Next() - low) * 0.05;
        // Whole numbers of cycles over the loop keep the seam silent.
        const double f = std::round(base * seconds) / seconds;
        const double s = (1 - noiseShare) * (std::sin(2 * kPi * f * t) + 0.4 * std::sin(2 * kPi * 1.5 * f * t)) / 1.4 +
                         noiseShare * low * 4;
        // The noise is faded over the seam so both ends meet at zero.
        const double seam = std::min(1.0, std::min(u, 1 - u) * 40);
        out[i] = static_cast<std::int16_t>(std::lrint(std::clamp(0.35 * trem * seam * s, -1.0, 1.0) * 32000));
    }
    return out;
}

void AddWave(DataSet& set, const std::string& spelled, const std::vector<std::int16_t>& mono) {
    set.Add(spelled, KeyKind::File, MakeWave(mono, 1, kRate));
}

} // namespace

// Builds a PCM WAVE file with a 44-byte header. Samples are interleaved, and the vector's size
// counts the values of all channels together.
vcl::Bytes MakeWave(const std::vector<std::int16_t>& samples, int channels, int rate) {
    vcl::Bytes b;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    PutTag(b, "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data chunk's header make 36.
    Put32(b, 36 + dataBytes);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, static_cast<std::uint16_t>(channels));
    Put32(b, static_cast<std::uint32_t>(rate));
    // Bytes per second, then bytes per frame: 22050 Hz mono gives 44100 and 2.
    Put32(b, static_cast<std::uint32_t>(rate * channels * 2));
    Put16(b, static_cast<std::uint16_t>(channels * 2));
    Put16(b, 16);
    PutTag(b, "data");
    Put32(b, dataBytes);
    for (std::int16_t s : samples)
        Put16(b, static_cast<std::uint16_t>(s));
    return b;
}

// Collects events at absolute ticks, sorts them, then writes each as the distance from the one
// before. The track is built in its own buffer because its length must precede it in the file.
vcl::Bytes MakeMidi(const std::vector<MidiNote>& notes, int program, double endSeconds) {
    constexpr double kTicksPerSecond = 960.0;  // 480 per beat at 120 beats per minute
    struct Event {
        std::uint32_t tick;
        int order;  // at the same tick: programs, then note-offs, then note-ons
        std::uint8_t bytes[3];
        int size;
    };
    auto Tick = [&](double seconds) { return static_cast<std::uint32_t>(std::lround(std::max(0.0, seconds) * kTicksPerSecond)); };
    std::vector<Event> events;
    bool used[16] = {};
    // endSeconds is a minimum length; notes that end later push the end of the track back.
    std::uint32_t last = Tick(endSeconds);
    for (const MidiNote& n : notes) {
        const auto ch = static_cast<std::uint8_t>(n.channel & 15);
        const auto key = static_cast<std::uint8_t>(std::clamp(n.key, 0, 127));
        // Velocity stays at 1 or more because MIDI reads a note-on with velocity 0 as a note-off.
        const auto vel = static_cast<std::uint8_t>(std::clamp(n.velocity, 1, 127));
        used[ch] = true;
        const std::uint32_t on = Tick(n.start);
        // At least one tick long, otherwise the note-off of a very short note would sort before
        // its own note-on and the note would hang.
        const std::uint32_t off = std::max(on + 1, Tick(n.start + n.length));
        events.push_back({on, 2, {static_cast<std::uint8_t>(0x90 | ch), key, vel}, 3});
        events.push_back({off, 1, {static_cast<std::uint8_t>(0x80 | ch), key, 0}, 3});
        last = std::max(last, off);
    }
    // Each channel in use gets the instrument at tick 0, except 9, which General MIDI reserves for
    // percussion. The message has a single data byte, hence size 2.
    for (std::uint8_t ch = 0; ch < 16; ++ch)
        if (used[ch] && ch != 9)
            events.push_back({0, 0, {static_cast<std::uint8_t>(0xC0 | ch), static_cast<std::uint8_t>(program & 127), 0}, 2});
    // Offs come before ons at the same tick so a repeated key sounds again. In the demo tune key
    // 67 ends and restarts at 0.75 s, tick 720; the other order would silence the new note at
    // once.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
    vcl::Bytes track;
    // Writes seven bits per byte, highest group first, with the top bit set on all but the last. A
    // distance of 240 ticks becomes 0x81 0x70. Five bytes are enough for 32 bits.
    auto PutVarLen = [&](std::uint32_t v) {
        std::uint8_t buf[5];
        int n = 0;
        buf[n++] = static_cast<std::uint8_t>(v & 0x7F);
        while (v >>= 7)
            buf[n++] = static_cast<std::uint8_t>(0x80 | (v & 0x7F));
        while (n > 0)
            track.push_back(buf[--n]);
    };
    // Tempo: 500000 microseconds per beat.
    PutVarLen(0);
    // This tempo and the 480 ticks per beat in the header together give kTicksPerSecond; change
    // one and the others must follow.
    track.insert(track.end(), {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
    std::uint32_t now = 0;
    for (const Event& e : events) {
        PutVarLen(e.tick - now);
        now = e.tick;
        track.insert(track.end(), e.bytes, e.bytes + e.size);
    }
    // The end marker waits until the last tick, which keeps any silence asked for after the final
    // note.
    PutVarLen(last - now);
    track.insert(track.end(), {0xFF, 0x2F, 0x00});
    auto PutBe = [](vcl::Bytes& b, std::uint32_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    vcl::Bytes file;
    PutTag(file, "MThd");
    PutBe(file, 6, 4);
    PutBe(file, 0, 2);    // format 0
    PutBe(file, 1, 2);    // one track
    PutBe(file, 480, 2);  // ticks per beat
    PutTag(file, "MTrk");
    PutBe(file, static_cast<std::uint32_t>(track.size()), 4);
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

std::vector<MidiNote> DemoMidiNotes() {
    // A rising arpeggio and a held chord on the piano.
    return {{0.00, 0.25, 60, 100}, {0.25, 0.25, 64, 100}, {0.50, 0.25, 67, 100},
            {0.75, 0.75, 72, 100}, {0.75, 0.75, 64, 80},  {0.75, 0.75, 67, 80}};
}

void AddSounds(DataSet& set, const std::string&) {
    const double C5 = 523.25, E5 = 659.25, G5 = 783.99, C6 = 1046.5, A4 = 440.0, E4 = 329.63;
    // The menu's default sound and sound files 0 to 2 (hover, click, back).
    AddWave(set, "SOUNDS\\X.K7V", Render({Note(0, 0.06, 1800, 40, 0.4)}, 0.07));
    AddWave(set, "SOUNDS\\S0.K7V", Render({Note(0, 0.08, 1200, 30, 0.35)}, 0.09));
    AddWave(set, "SOUNDS\\S1.K7V", Render({Note(0, 0.10, 880, 20), Note(0.04, 0.10, 1320, 20)}, 0.15));
    AddWave(set, "SOUNDS\\S2.K7V", Render({Note(0, 0.10, 1320, 20), Note(0.04, 0.10, 880, 20)}, 0.15));
    // The game's sounds, files 3 to 15 (slots 5 to 17).
    const std::vector<std::vector<Tone>> game = {
        {Note(0, 0.3, C5), Note(0.15, 0.45, G5)},                                   // 3 solved
        {Thump(0, 0.18, 140, 0.5)},                                                  // 4 dropped
        {Sweep(0, 0.7, 400, 120, 3, 0.55)},                                          // 5 failure: ground
        {Note(0, 0.04, 2400, 60, 0.35)},                                             // 6 countdown tick
        {Thump(0, 0.14, 220, 0.6)},                                                  // 7 touched the tower
        {Note(0, 0.25, C5), Note(0.12, 0.25, E5), Note(0.24, 0.25, G5), Note(0.36, 0.6, C6)},  // 8 record
        {Sweep(0, 0.35, 300, 900, 3)},                                               // 9 round start
        {Note(0, 0.5, A4 * 2, 5, 0.3)},                                              // 10 next stone
        {Sweep(0, 0.3, 180, 170, 2, 0.45)},                                          // 11 limit
        {},                                                                          // 12 ambient
        {Note(0, 0.07, 1500, 30, 0.35), Note(0.09, 0.07, 1500, 30, 0.35)},          // 13 swap
        {Note(0, 0.12, 150, 10, 0.5), Note(0.16, 0.12, 150, 10, 0.5)},              // 14 no swap
        {Sweep(0, 0.6, E4, 110, 3, 0.55)},                                           // 15 failure
    };
    // The position in the list decides the file number, so entries must keep their order. The
    // empty entry for 12 holds its place, and the ambient loop is written instead.
    for (std::size_t k = 0; k < game.size(); ++k) {
        const int file = static_cast<int>(k) + 3;
        const std::string name = "SOUNDS\\S" + std::to_string(file) + ".K7V";
        if (file == 12) {
            AddWave(set, name, AmbientLoop(2.0, 110, 0.6));
            continue;
        }
        // The file lasts until the latest voice ends plus 10 ms: for file 8 that is 0.36 + 0.6 +
        // 0.01 = 0.97 seconds.
        double length = 0;
        for (const Tone& t : game[k])
            length = std::max(length, t.start + t.length);
        AddWave(set, name, Render(game[k], length + 0.01));
    }
    AddWave(set, "SOUNDS\\WIN.K7V",
            Render({Note(0, 0.2, C5), Note(0.15, 0.2, E5), Note(0.3, 0.2, G5), Note(0.45, 0.9, C6, 2)}, 1.4));
    // The cave set: its own ambient loop and a hollower knock.
    const std::string cave = std::string("SOUNDS\\") + kDemoSoundSet + "\\";
    // The files in the set's folder repeat the names of the general sounds S12 and S7.
    AddWave(set, cave + "S12.K7V", AmbientLoop(3.0, 55, 0.3));
    AddWave(set, cave + "S7.K7V", Render({Thump(0, 0.2, 160, 0.4), Thump(0.12, 0.2, 160, 0.4, 0.25)}, 0.33));
    set.Add(kDemoMidiSound, KeyKind::File, MakeMidi(DemoMidiNotes()));
}

} // namespace mkdata
