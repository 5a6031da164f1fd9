// MIDI sounds: a standard MIDI file in a sound slot is rendered by the General MIDI synthesiser
// and then behaves as any slot does. Its notes sound for their duration and silence follows;
// volume, repeats, stop and is-playing work on it; damaged files and a missing sound font leave
// the slot silent.
#include "SoundTestSupport.h"

#include "audio/midi.h"

#include <algorithm>
#include <cstdlib>

using namespace sound_test;

namespace {

constexpr DWORD kFlags = DMUS_SEGF_SECONDARY | DMUS_SEGF_DEFAULT;
constexpr std::size_t kBlockFrames = 441;  // 10 ms

class MidiSounds : public PullEngine {
protected:
    void TearDown() override {
        MidiSetSoundFont("");
        PullEngine::TearDown();
    }
    HRESULT SetMidi(const vcl::Bytes& midi, int slot) {
        vcl::TMemoryStream s(midi);
        return engine->SetSound(s, s.Size(), slot, true);
    }
    const Pcm& Rendered(int slot) { return engine->Sounds.at(static_cast<std::size_t>(slot - 1))->Segment->Pcm()->samples; }
    // Plays the slot once and pulls the mix until it has stopped, with maxSeconds at most.
    Pcm PlayToTheEnd(int slot, double maxSeconds) {
        EXPECT_EQ(engine->PlaySound(kFlags, slot, nullptr), S_OK);
        Pcm out;
        for (std::size_t f = 0; f < maxSeconds * 44100 && engine->IsSoundPlaying(slot); f += kBlockFrames) {
            const Pcm p = Pull(kBlockFrames);
            out.insert(out.end(), p.begin(), p.end());
        }
        return out;
    }
};

// The largest magnitude of the samples between two times (seconds) of a stereo mix.
int Peak(const Pcm& p, double from, double to) {
    const std::size_t a = std::min(p.size(), 2 * static_cast<std::size_t>(from * 44100));
    const std::size_t b = std::min(p.size(), 2 * static_cast<std::size_t>(to * 44100));
    int peak = 0;
    for (std::size_t i = a; i < b; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(p[i])));
    return peak;
}

} // namespace

// Audible in every 50 ms of each note, quiet in the rests once the release has died away, and
// silent (the slot no longer playing) within the release time after the last note.
TEST_F(MidiSounds, NotesSoundForTheirDurationAndSilenceFollows) {
    const struct {
        const char* name;
        std::vector<mkdata::MidiNote> notes;
        int program;
    } cases[] = {
        {"one note", {{0.0, 0.5, 60, 100}}, 0},
        {"two notes and a rest", {{0.0, 0.3, 60, 100}, {0.9, 0.3, 64, 100}}, 0},
        {"a chord on the organ, then a late high note", {{0.1, 0.4, 48, 90}, {0.1, 0.4, 55, 90}, {0.1, 0.4, 64, 90},
                                                          {1.3, 0.2, 84, 110}}, 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(SetMidi(mkdata::MakeMidi(c.notes, c.program), engine->SoundCount == 0 ? 0 : 1), S_OK);
        const Pcm out = PlayToTheEnd(1, 10);
        EXPECT_FALSE(engine->IsSoundPlaying(1));
        const int loudest = Peak(out, 0, 1e9);
        ASSERT_GT(loudest, 1000);
        double last = 0;
        for (const auto& n : c.notes) {
            last = std::max(last, n.start + n.length);
            for (double t = n.start + 0.02; t + 0.05 <= n.start + n.length - 0.01; t += 0.05)
                EXPECT_GT(Peak(out, t, t + 0.05), loudest / 10) << "note " << n.key << " at " << t << " s";
        }
        // Before the first note, and in the rests half a second after the notes before them.
        double quietFrom = 0;
        std::vector<std::pair<double, double>> starts;
        for (const auto& n : c.notes)
            starts.emplace_back(n.start, n.start + n.length);
        std::sort(starts.begin(), starts.end());
        for (const auto& [start, end] : starts) {
            if (start - 0.005 > quietFrom) {
                EXPECT_LT(Peak(out, quietFrom, start - 0.005), loudest / 30) << quietFrom << " .. " << start << " s";
            }
            quietFrom = std::max(quietFrom, end + 0.45);
        }
        // The whole sound is heard, then it ends within the release time.
        const double seconds = double(out.size() / 2) / 44100.0;
        EXPECT_GE(seconds, last);
        EXPECT_LE(seconds, last + kMidiTailSeconds + 0.05);
        EXPECT_LT(Peak(out, seconds - 0.05, seconds), loudest / 30);
        EXPECT_TRUE(AllZero(Pull(4410)));
    }
}

TEST_F(MidiSounds, VolumeRepeatsStopAndIsPlayingActAsOnAnySlot) {
    ASSERT_EQ(SetMidi(mkdata::MakeMidi({{0.0, 0.25, 67, 100}, {0.25, 0.25, 72, 100}}), 0), S_OK);
    const Pcm once = Rendered(1);
    ASSERT_GT(once.size(), 2u * 44100 / 2);

    engine->SetSoundRepeats(1, 1);
    const Pcm twice = PlayToTheEnd(1, 10);
    ASSERT_GE(twice.size(), 2 * once.size());
    EXPECT_TRUE(Pcm(twice.begin(), twice.begin() + static_cast<long>(2 * once.size())) == Repeat(once, 2));
    EXPECT_TRUE(AllZero(twice, 2 * once.size()));

    engine->SetSoundRepeats(0, 1);
    engine->SetSoundVolume(50, 1);
    ASSERT_EQ(engine->PlaySound(kFlags, 1, nullptr), S_OK);
    EXPECT_TRUE(engine->IsSoundPlaying(1));
    const Pcm quieter = Pull(8000);
    const double gain = std::pow(10.0, -1500 / 2000.0);
    for (std::size_t i = 0; i < quieter.size(); ++i)
        ASSERT_NEAR(quieter[i], once[i] * gain, 0.51) << i;
    EXPECT_EQ(engine->StopSound(1), S_OK);
    EXPECT_FALSE(engine->IsSoundPlaying(1));
    EXPECT_TRUE(AllZero(Pull(4410)));
}

// Without a sound font there is nothing to play with: the load fails with a line saying why, the
// slot keeps its number and stays silent, and once the font is there the same slot loads.
TEST_F(MidiSounds, WithoutASoundFontTheSlotStaysSilentAndSaysWhy) {
    const vcl::Bytes midi = mkdata::MakeMidi({{0.0, 0.3, 60, 100}});
    MidiSetSoundFont("/nonexistent/cairnfall-none.sf2");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(FAILED(SetMidi(midi, 0)));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("MIDI"), std::string::npos) << said;
    EXPECT_NE(said.find("/nonexistent/cairnfall-none.sf2"), std::string::npos) << said;
    EXPECT_EQ(engine->SoundCount, 1);
    EXPECT_TRUE(FAILED(engine->PlaySound(kFlags, 1, nullptr)));
    EXPECT_FALSE(engine->IsSoundPlaying(1));
    EXPECT_TRUE(AllZero(Pull(4410)));

    MidiSetSoundFont("");
    ASSERT_FALSE(MidiSoundFont().empty()) << "no General MIDI sound font installed (scripts/setup installs one)";
    ASSERT_EQ(SetMidi(midi, 1), S_OK);
    ASSERT_EQ(engine->PlaySound(kFlags, 1, nullptr), S_OK);
    EXPECT_FALSE(AllZero(Pull(4410)));
}

namespace {

vcl::Bytes With(vcl::Bytes b, std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(at));
    return b;
}

} // namespace

// Damaged files fail to load and leave a silent slot; nothing is read outside the data.
TEST_F(MidiSounds, DamagedFilesFailCleanly) {
    const vcl::Bytes good = mkdata::MakeMidi({{0.0, 0.3, 60, 100}, {0.3, 0.3, 62, 100}});
    ASSERT_TRUE(IsStandardMidiFile(good.data(), good.size()));
    const struct {
        const char* name;
        vcl::Bytes data;
    } cases[] = {
        {"the header only", vcl::Bytes(good.begin(), good.begin() + 14)},
        {"the track cut short", vcl::Bytes(good.begin(), good.end() - 5)},
        {"a header length past the end", With(good, 4, {0x7F, 0xFF, 0xFF, 0xFF})},
        {"a header shorter than six bytes", With(good, 4, {0, 0, 0, 5})},
        {"a track length past the end", With(good, 18, {0x00, 0x01, 0x00, 0x00})},
        {"no tracks", With(good, 10, {0, 0})},
        {"two tracks in a single-track file", With(good, 10, {0, 2})},
        {"format 3", With(good, 8, {0, 3})},
        {"division 0", With(good, 12, {0, 0})},
        {"no track chunk", With(good, 14, {'X', 'T', 'r', 'k'})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(IsStandardMidiFile(c.data.data(), c.data.size()));
        TWavePcm pcm;
        std::string why;
        EXPECT_FALSE(RenderMidi(c.data.data(), c.data.size(), pcm, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_TRUE(FAILED(SetMidi(c.data, engine->SoundCount == 0 ? 0 : 1)));
        EXPECT_TRUE(FAILED(engine->PlaySound(kFlags, 1, nullptr)));
        EXPECT_TRUE(AllZero(Pull(441)));
    }
}
