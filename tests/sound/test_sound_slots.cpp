// Sound-effect slots: numbering, replacement, play/stop rules, volume, repeats, MIDI names, the
// enciphered files, and an engine without a sound device.
#include "SoundTestSupport.h"

#include "u_Encrypt.h"

#include "support/TempDir.h"

#include "audio/mmsystem.h"
#include "audio/wave.h"

#include <SDL.h>
#include "vcl/Exceptions.h"

#include <cstdlib>

using namespace sound_test;

namespace {

constexpr DWORD kFlags = DMUS_SEGF_SECONDARY | DMUS_SEGF_DEFAULT;

class SoundSlots : public PullEngine {};

// The frames of one sound alone, or of the sound starting at `frame`.
Pcm Window(const Pcm& mix, std::size_t frame, std::size_t frames) {
    return Pcm(mix.begin() + static_cast<long>(2 * frame), mix.begin() + static_cast<long>(2 * (frame + frames)));
}

} // namespace

TEST_F(SoundSlots, AppendReplaceAndRefuseFollowTheSlotNumber) {
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(SetWave(Pattern(100, i), 0), S_OK);
    ASSERT_EQ(engine->SoundCount, 3);
    struct Case {
        int slot;
        bool ok;
        int countAfter;
    };
    const Case cases[] = {
        {0, true, 4},    // 0 appends
        {5, true, 5},    // SoundCount + 1 appends
        {7, false, 5},   // beyond: refused, nothing changes
        {-1, false, 5},
        {2, true, 5},    // in range: replaced in place
        {5, true, 5},
        {6, true, 6},
    };
    for (const Case& c : cases) {
        const HRESULT hr = SetWave(Pattern(100, 9), c.slot);
        EXPECT_EQ(SUCCEEDED(hr), c.ok) << "slot " << c.slot;
        EXPECT_EQ(hr == E_FAIL, !c.ok) << "slot " << c.slot;
        EXPECT_EQ(engine->SoundCount, c.countAfter) << "slot " << c.slot;
    }
    EXPECT_EQ(engine->Sounds.size(), 6u);
}

TEST_F(SoundSlots, ReplacingAPlayingSlotStopsItAndTheSlotPlaysTheNewSound) {
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(SetWave(Pattern(50000, i), 0), S_OK);
    ASSERT_EQ(engine->PlaySound(kFlags, 2, nullptr), S_OK);
    Pull(1000);
    ASSERT_TRUE(engine->IsSoundPlaying(2));
    const Pcm fresh = Pattern(300, 7);
    ASSERT_EQ(SetWave(fresh, 2), S_OK);
    EXPECT_FALSE(engine->IsSoundPlaying(2));
    EXPECT_EQ(engine->SoundCount, 3);
    EXPECT_TRUE(AllZero(Pull(500)));  // the old voice is gone
    ASSERT_EQ(engine->PlaySound(kFlags, 2, nullptr), S_OK);
    const Pcm out = Pull(400);
    EXPECT_EQ(Window(out, 0, 300), fresh);
    EXPECT_TRUE(AllZero(out, 600));
}

// One damaged sound file must not shift or silence the sounds numbered after it.
TEST_F(SoundSlots, AFailedAppendKeepsItsNumberAsAnEmptySlot) {
    ASSERT_EQ(SetWave(Pattern(200, 1), 1), S_OK);
    vcl::TMemoryStream junk(vcl::Bytes{'R', 'I', 'F', 'F', 1, 2, 3});
    EXPECT_TRUE(FAILED(engine->SetSound(junk, junk.Size(), 2, false)));
    EXPECT_EQ(engine->SoundCount, 2);
    const Pcm third = Pattern(200, 3);
    ASSERT_EQ(SetWave(third, 3), S_OK);
    EXPECT_EQ(engine->SoundCount, 3);

    EXPECT_EQ(engine->PlaySound(kFlags, 2, nullptr), CO_E_NOTINITIALIZED);
    EXPECT_FALSE(engine->IsSoundPlaying(2));
    EXPECT_EQ(engine->StopSound(2), S_OK);
    engine->SetSoundVolume(50, 2);
    engine->SetSoundRepeats(3, 2);
    ASSERT_EQ(engine->PlaySound(kFlags, 3, nullptr), S_OK);
    EXPECT_EQ(Window(Pull(200), 0, 200), third);

    // The empty slot can still be filled later.
    ASSERT_EQ(SetWave(Pattern(200, 2), 2), S_OK);
    EXPECT_EQ(engine->PlaySound(kFlags, 2, nullptr), S_OK);
}

TEST_F(SoundSlots, PlayStopAndQueryRules) {
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(SetWave(Pattern(20000, i), 0), S_OK);
    EXPECT_EQ(engine->PlaySound(kFlags, 0, nullptr), E_FAIL);
    EXPECT_EQ(engine->PlaySound(kFlags, 4, nullptr), E_FAIL);
    EXPECT_FALSE(engine->IsSoundPlaying(0));
    EXPECT_FALSE(engine->IsSoundPlaying(4));
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(engine->PlaySound(kFlags, i, nullptr), S_OK);
    EXPECT_EQ(engine->StopSound(4), S_OK);
    EXPECT_EQ(engine->StopSound(-3), S_OK);
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(engine->IsSoundPlaying(i));
    EXPECT_EQ(engine->StopSound(2), S_OK);
    EXPECT_FALSE(engine->IsSoundPlaying(2));
    EXPECT_TRUE(engine->IsSoundPlaying(1));
    EXPECT_EQ(engine->StopSound(0), S_OK);
    for (int i = 1; i <= 3; ++i)
        EXPECT_FALSE(engine->IsSoundPlaying(i));
    EXPECT_TRUE(AllZero(Pull(100)));
}

TEST_F(SoundSlots, PlayingAPlayingSlotAddsAnOverlappingVoice) {
    const Pcm p = Pattern(1000, 1);
    ASSERT_EQ(SetWave(p, 0), S_OK);
    ASSERT_EQ(engine->PlaySound(kFlags, 1, nullptr), S_OK);
    const Pcm first = Pull(300);
    ASSERT_EQ(engine->PlaySound(kFlags, 1, nullptr), S_OK);
    const Pcm rest = Pull(990);
    EXPECT_EQ(first, Window(p, 0, 300));
    for (std::size_t f = 0; f < 990; ++f) {
        const int a = f + 300 < 1000 ? p[2 * (f + 300)] : 0;
        ASSERT_EQ(rest[2 * f], a + p[2 * f]) << "frame " << f;
    }
    EXPECT_TRUE(engine->IsSoundPlaying(1));
    Pull(10);
    EXPECT_FALSE(engine->IsSoundPlaying(1));
}

TEST(SoundVolume, PercentMapsToHundredthsOfADecibel) {
    const std::pair<int, LONG> table[] = {{100, 0},      {90, -200},   {80, -500},   {70, -800},  {60, -1100},
                                          {50, -1500},   {40, -2000},  {30, -2600},  {25, -3000}, {20, -3500},
                                          {10, -5000},   {5, -6500},   {2, -8500},   {1, -10000}, {0, -10000},
                                          {-5, -10000},  {150, 900},
                                          // next to a rounding tie: -12.59, -6.53, -38.48, -15.49, -3.53, -2.53
                                          {56, -1300},   {74, -700},   {17, -3800},  {49, -1500}, {85, -400},
                                          {89, -300}};
    for (const auto& [percent, level] : table)
        EXPECT_EQ(VolumeLevel(percent), level) << percent << " %";
}

TEST_F(SoundSlots, VolumeIsSetOnTheSlotsBufferAndScalesItsSamples) {
    const Pcm p = Pattern(100, 10);  // samples around ±10000
    ASSERT_EQ(SetWave(p, 0), S_OK);
    LONG level = 1;
    struct Case {
        int percent;
        LONG level;
    };
    // 150 % gives a positive level, which the buffer refuses: the previous volume stays.
    const Case cases[] = {{80, -500}, {100, 0}, {0, -10000}, {-5, -10000}, {50, -1500}, {150, -1500}};
    for (const Case& c : cases) {
        engine->SetSoundVolume(c.percent, 1);
        ASSERT_EQ(engine->Sounds[0]->Buffer->GetVolume(&level), S_OK);
        EXPECT_EQ(level, c.level) << c.percent << " %";
        ASSERT_EQ(engine->PlaySound(kFlags, 1, nullptr), S_OK);
        const Pcm out = Pull(100);
        const double gain = c.level <= -10000 ? 0.0 : std::pow(10.0, c.level / 2000.0);
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], p[i] * gain, 0.51) << c.percent << " % sample " << i;
    }
    engine->SetSoundVolume(50, 0);   // outside the slots: nothing
    engine->SetSoundVolume(50, 2);
}

TEST_F(SoundSlots, RepeatsPlayTheSoundAgainWithoutAGap) {
    const Pcm p = Pattern(500, 2);
    ASSERT_EQ(SetWave(p, 0), S_OK);
    engine->SetSoundRepeats(2, 1);
    ASSERT_EQ(engine->PlaySound(kFlags, 1, nullptr), S_OK);
    Pcm out = Pull(1500);
    EXPECT_EQ(out, Repeat(p, 3));
    EXPECT_FALSE(engine->IsSoundPlaying(1));

    engine->SetSoundRepeats(-1, 1);  // without end until stopped
    ASSERT_EQ(engine->PlaySound(kFlags, 1, nullptr), S_OK);
    out = Pull(500 * 7);
    EXPECT_EQ(out, Repeat(p, 7));
    EXPECT_TRUE(engine->IsSoundPlaying(1));
    engine->StopSound(1);
    EXPECT_FALSE(engine->IsSoundPlaying(1));
    EXPECT_TRUE(AllZero(Pull(100)));
}

// Loading through the cipher: the key comes from the path as spelled, and only names ending in
// ".mid" exactly are taken for MIDI.
class SoundFiles : public PullEngine {
protected:
    void SetUp() override {
        PullEngine::SetUp();
        savedCipher = Cipher;
        Cipher = &cipher;
    }
    void TearDown() override {
        Cipher = savedCipher;
        PullEngine::TearDown();
    }
    void Store(const testing_support::TempDir& dir, const std::string& spelled, const std::string& disk,
               const vcl::Bytes& plain) {
        vcl::TMemoryStream s(plain);
        cipher.Transform(s, TEncrypt::kEncipher, cipher.KeyFromName(spelled, kKey, false), false);
        dir.Write(disk, s.Data());
    }
    static constexpr std::int32_t kKey = 73105357;
    TEncrypt cipher;
    TEncrypt* savedCipher = nullptr;
};

TEST_F(SoundFiles, LoadSoundDeciphersUnderTheSpelledPath) {
    testing_support::TempDir dir;
    const Pcm p = Pattern(300, 4);
    const vcl::Bytes wave = mkdata::MakeWave(p, 2, 44100);
    Store(dir, "SOUNDS\\S3.K7V", "SOUNDS/S3.K7V", wave);
    Store(dir, "SOUNDS\\S3.K7V", "SOUNDS/S4.K7V", wave);  // enciphered for another name
    EXPECT_EQ(engine->LoadSound("SOUNDS\\S3.K7V", 0, 1, kKey, false, true), S_OK);
    EXPECT_TRUE(FAILED(engine->LoadSound("SOUNDS\\S4.K7V", 0, 1, kKey, false, true)));
    EXPECT_EQ(engine->SoundCount, 2);
    ASSERT_EQ(engine->PlaySound(kFlags, 1, nullptr), S_OK);
    EXPECT_EQ(Pull(300), p);
    EXPECT_EQ(engine->PlaySound(kFlags, 2, nullptr), CO_E_NOTINITIALIZED);
    EXPECT_THROW(engine->LoadSound("SOUNDS\\S9.K7V", 0, 1, kKey, false, true), vcl::EFOpenError);
    EXPECT_EQ(engine->SoundCount, 2);
}

TEST_F(SoundFiles, LoadOggDeciphersUnderTheSpelledPathAndAMissingFileRaises) {
    testing_support::TempDir dir;
    const vcl::Bytes ogg = OggOf(Tune(30000));
    Store(dir, "MUSIC\\MENU.OGG", "MUSIC/MENU.OGG", ogg);
    ASSERT_EQ(engine->LoadOgg("MUSIC\\MENU.OGG", 0, 1, kKey, false, true), S_OK);
    EXPECT_THROW(engine->LoadOgg("MUSIC\\GONE.OGG", 1, 1, kKey, false, true), vcl::EFOpenError);
    ASSERT_EQ(engine->OggCount, 1);
    ASSERT_EQ(engine->PlayOgg(1), S_OK);
    const Pcm expected = DecodeOgg(ogg);
    const Pcm out = Pull(2000);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), expected.begin()));
}

TEST(SoundDevice, TheDummyDriverCountsAsADevice) {
    EXPECT_GE(waveOutGetNumDevs(), 1u);  // the tests run with SDL_AUDIODRIVER=dummy
    DirectSoundSetBackend(TAudioBackend::Pull);
    EXPECT_EQ(waveOutGetNumDevs(), 1u);
    DirectSoundSetBackend(TAudioBackend::Device);
}

// A name taken for MIDI plays MIDI data and refuses wave data; every other name is a wave file,
// so MIDI data under it fails as a wave would.
TEST_F(SoundFiles, OnlyALowerCaseMidExtensionMeansMidi) {
    testing_support::TempDir dir;
    const vcl::Bytes wave = mkdata::MakeWave(Pattern(4000, 1), 2, 44100);
    const vcl::Bytes midi = mkdata::MakeMidi({{0.0, 0.2, 60, 110}});
    const struct {
        const char* spelled;
        const char* disk;
        const vcl::Bytes* data;
        bool plays;
    } cases[] = {
        {"SOUNDS\\A.mid", "SOUNDS/A.mid", &wave, false},
        {"SOUNDS\\B.MID", "SOUNDS/B.MID", &wave, true},
        {"SOUNDS\\C.Mid", "SOUNDS/C.Mid", &wave, true},
        {"SOUNDS\\D.mid.K7V", "SOUNDS/D.mid.K7V", &wave, true},
        {"SOUNDS\\E.K7V", "SOUNDS/E.K7V", &wave, true},
        {"SOUNDS\\F.mid", "SOUNDS/F.mid", &midi, true},
        {"SOUNDS\\G.MID", "SOUNDS/G.MID", &midi, false},
        {"SOUNDS\\H.Mid", "SOUNDS/H.Mid", &midi, false},
        {"SOUNDS\\I.mid.K7V", "SOUNDS/I.mid.K7V", &midi, false},
        {"SOUNDS\\J.midi", "SOUNDS/J.midi", &midi, false},
    };
    int slot = 0;
    for (const auto& c : cases) {
        Store(dir, c.spelled, c.disk, *c.data);
        ++slot;
        const HRESULT hr = engine->LoadSound(c.spelled, slot, 1, kKey, false, true);
        EXPECT_EQ(SUCCEEDED(hr), c.plays) << c.spelled;
        EXPECT_EQ(engine->PlaySound(kFlags, slot, nullptr) == S_OK, c.plays) << c.spelled;
        EXPECT_EQ(AllZero(Pull(2000)), !c.plays) << c.spelled;
        EXPECT_EQ(engine->IsSoundPlaying(slot), c.plays) << c.spelled;
        engine->StopSound(0);
    }
    EXPECT_EQ(engine->SoundCount, 10);
}

// No sound device: Init fails and every call is harmless.
TEST(SoundWithoutDevice, InitFailsAndEveryCallDoesNothing) {
    struct Case {
        const char* what;
        TAudioBackend backend;
        const char* driver;
    };
    const Case cases[] = {
        {"no device", TAudioBackend::None, nullptr},
        {"an audio driver that does not exist", TAudioBackend::Device, "no-such-driver"},
    };
    testing_support::TempDir dir;
    const vcl::Bytes wave = mkdata::MakeWave(Pattern(100, 1), 2, 44100);
    dir.Write("S0.K7V", wave);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const char* old = std::getenv("SDL_AUDIODRIVER");
        const std::string saved = old ? old : "";
        if (c.driver)
            setenv("SDL_AUDIODRIVER", c.driver, 1);
        DirectSoundSetBackend(c.backend);
        {
            TQDMusicEngine engine;
            EXPECT_TRUE(FAILED(engine.Init(nullptr, 128, DMUS_APATH_DYNAMIC_STEREO)));
            EXPECT_EQ(engine.Performance, nullptr);
            EXPECT_TRUE(FAILED(engine.LoadSound("S0.K7V", 0, 1, 0, false, false)));
            vcl::TMemoryStream s(wave);
            EXPECT_TRUE(FAILED(engine.SetSound(s, s.Size(), 0, false)));
            EXPECT_TRUE(FAILED(engine.SetOgg(s, s.Size(), 0)));
            EXPECT_EQ(engine.SoundCount, 0);
            EXPECT_EQ(engine.OggCount, 0);
            EXPECT_EQ(engine.PlaySound(kFlags, 1, nullptr), E_FAIL);
            EXPECT_FALSE(engine.IsSoundPlaying(1));
            EXPECT_EQ(engine.StopSound(0), S_OK);
            EXPECT_EQ(engine.StopSound(1), S_OK);
            engine.SetSoundVolume(50, 1);
            engine.SetSoundRepeats(-1, 1);
            engine.CollectGarbage();
            EXPECT_EQ(engine.PlayOgg(1), E_FAIL);
            EXPECT_FALSE(engine.IsOggPlaying(1));
            EXPECT_EQ(engine.StopOgg(0), S_OK);
            engine.SetOggVolume(50, 1);
            engine.SetOggLoops(-1, 1);
            MusicServices.FeedMusic = [&] { engine.TimerTick(); };
            OggTimerProc(nullptr, 0, kOggTimerId, 0);
            MusicServices = TMusicServices{};
        }
        EXPECT_EQ(waveOutGetNumDevs(), 0u);
        if (old)
            setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
        DirectSoundSetBackend(TAudioBackend::Device);
    }
}

namespace {

// The largest block SDL's wave reader asks for while a test runs.
SDL_malloc_func g_malloc;
SDL_calloc_func g_calloc;
SDL_realloc_func g_realloc;
SDL_free_func g_free;
std::size_t g_largest = 0;

struct LargestAllocation {
    LargestAllocation() {
        SDL_GetMemoryFunctions(&g_malloc, &g_calloc, &g_realloc, &g_free);
        g_largest = 0;
        SDL_SetMemoryFunctions(
            [](std::size_t n) { g_largest = std::max(g_largest, n); return g_malloc(n); },
            [](std::size_t n, std::size_t m) { g_largest = std::max(g_largest, n * m); return g_calloc(n, m); },
            [](void* p, std::size_t n) { g_largest = std::max(g_largest, n); return g_realloc(p, n); },
            [](void* p) { g_free(p); });
    }
    ~LargestAllocation() { SDL_SetMemoryFunctions(g_malloc, g_calloc, g_realloc, g_free); }
    std::size_t Largest() const { return g_largest; }
};

vcl::Bytes WithDataLength(vcl::Bytes wave, std::uint32_t declared) {
    for (int i = 0; i < 4; ++i)
        wave[40 + i] = static_cast<std::uint8_t>(declared >> (8 * i));
    return wave;
}

vcl::Bytes WithRate(vcl::Bytes wave, std::uint32_t rate) {
    for (int i = 0; i < 4; ++i)
        wave[24 + i] = static_cast<std::uint8_t>(rate >> (8 * i));
    return wave;
}

} // namespace

TEST(WaveFiles, DecodeToStereoAt44kOrFailCleanly) {
    const Pcm stereo = Pattern(100, 3);
    const vcl::Bytes good = mkdata::MakeWave(stereo, 2, 44100);
    Pcm mono(300);
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = static_cast<std::int16_t>(i * 50);
    const struct {
        const char* what;
        vcl::Bytes bytes;
        bool ok;
        std::size_t frames;
    } cases[] = {
        {"16-bit stereo at 44.1 kHz", good, true, 100},
        {"mono at 22.05 kHz", mkdata::MakeWave(mono, 1, 22050), true, 600},
        // A data chunk that claims 4 GB in a file of a few hundred bytes: the samples that are there.
        {"a data chunk longer than the file", WithDataLength(good, 0xFFFFFFF0u), true, 100},
        {"a rate of 576 MHz", WithRate(good, 0x22560044u), false, 0},
        {"a rate of 0", WithRate(good, 0), false, 0},
        {"no RIFF header", vcl::Bytes(good.begin() + 4, good.end()), false, 0},
        {"a header only", vcl::Bytes(good.begin(), good.begin() + 20), false, 0},
        {"nothing", vcl::Bytes{}, false, 0},
    };
    for (const auto& c : cases) {
        TWavePcm pcm;
        std::string error;
        LargestAllocation watch;
        EXPECT_EQ(DecodeWave(c.bytes.data(), c.bytes.size(), pcm, &error), c.ok) << c.what << ": " << error;
        // Nothing near the size a header claims: the reader works within the file.
        EXPECT_LT(watch.Largest(), 64 * c.bytes.size() + 65536) << c.what;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.what;
            continue;
        }
        // The converter may add or drop a frame at the very end when it changes the rate.
        EXPECT_NEAR(double(pcm.Frames()), double(c.frames), c.frames == 100 ? 0.0 : 2.0) << c.what;
    }
    TWavePcm exact;
    ASSERT_TRUE(DecodeWave(good.data(), good.size(), exact));
    EXPECT_EQ(exact.samples, stereo);
}
