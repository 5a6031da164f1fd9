// The shipped sounds and music load through the game's own calls, and the real SDL device
// plays them: the disk driver's capture holds their samples.
#include "SoundTestSupport.h"

#include "u_Encrypt.h"

#include "audio/midi.h"
#include "audio/wave.h"
#include "support/TempDir.h"
#include "vcl/Paths.h"

#include "cairnfall_config.h"

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

using namespace sound_test;

namespace {

constexpr DWORD kFlags = DMUS_SEGF_SECONDARY | DMUS_SEGF_DEFAULT;

// Makes the build's demo data folder the working folder and the cipher the game's.
class DemoData : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(testing_support::BinDir().empty());
        savedFolder = vcl::WorkingFolder();
        vcl::SetWorkingFolder(testing_support::BinDir() + "/DATAS");
        savedCipher = Cipher;
        Cipher = &cipher;
    }
    void TearDown() override {
        Cipher = savedCipher;
        vcl::SetWorkingFolder(savedFolder);
        DirectSoundSetBackend(TAudioBackend::Device);
    }
    TEncrypt cipher;
    TEncrypt* savedCipher = nullptr;
    std::string savedFolder;
};

// Stereo frames the disk driver has written so far.
std::size_t CapturedFrames(const std::string& path) {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<std::size_t>(bytes / 4);
}

// Runs the window timer's part, every 200 ms as the game does, until the device has played
// `frames` more: the audio thread keeps the pace of the device, which on a loaded machine is
// slower than the wall clock, so the test waits for what was played, not for a time. 60 s is the
// bound for a device that stopped.
void FeedUntilPlayed(const std::string& capture, std::size_t frames) {
    const std::size_t until = CapturedFrames(capture) + frames;
    const auto start = std::chrono::steady_clock::now();
    while (CapturedFrames(capture) < until && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        OggTimerProc(nullptr, 0, kOggTimerId, 0);
    }
}

std::size_t Find(const Pcm& hay, const Pcm& needle, std::size_t from = 0) {
    auto it = std::search(hay.begin() + static_cast<long>(from), hay.end(), needle.begin(), needle.end());
    return it == hay.end() ? std::string::npos : static_cast<std::size_t>(it - hay.begin());
}

} // namespace

TEST_F(DemoData, EveryShippedSoundAndPieceLoadsAndPlays) {
    DirectSoundSetBackend(TAudioBackend::Pull);
    TQDMusicEngine engine;
    ASSERT_EQ(engine.Init(nullptr, 128, DMUS_APATH_DYNAMIC_STEREO), S_OK);
    vcl::TStringList numbered;
    cipher.ListFiles("Sounds\\S*.K7V", numbered);
    ASSERT_EQ(numbered.Count(), 16);
    std::vector<std::string> sounds = {"SOUNDS\\X.K7V", "SOUNDS\\WIN.K7V", "SOUNDS\\CAVE\\S12.K7V",
                                       "SOUNDS\\CAVE\\S7.K7V"};
    for (int n = 0; n < 16; ++n)
        sounds.push_back("SOUNDS\\S" + std::to_string(n) + ".K7V");
    sounds.push_back(mkdata::kDemoMidiSound);
    int slot = 0;
    for (const std::string& name : sounds) {
        SCOPED_TRACE(name);
        ++slot;
        ASSERT_EQ(engine.LoadSound(name, slot, 1, CAIRNFALL_CIPHER_KEY, false, true), S_OK);
        ASSERT_EQ(engine.PlaySound(kFlags, slot, nullptr), S_OK);
        Pcm out(2 * 4410);
        engine.Performance->PullMix(out.data(), 4410);
        EXPECT_FALSE(AllZero(out));
        engine.StopSound(0);
    }
    for (const char* name : {"MUSIC\\MENU.OGG", "MUSIC\\DEFAULT.OGG", "MUSIC\\CALM.OGG", "MUSIC\\DRIVE.OGG"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(engine.LoadOgg(name, 1 <= engine.OggCount ? 1 : 0, 1, CAIRNFALL_CIPHER_KEY, false, true), S_OK);
        const TOggVorbisFile& decoder = engine.Oggs[0]->VorbisFile;
        EXPECT_EQ(decoder.Channels(), 2);
        EXPECT_EQ(decoder.Rate(), 44100);
        EXPECT_GE(decoder.TimeTotal(), 1.0);
        ASSERT_EQ(engine.PlayOgg(1), S_OK);
        EXPECT_TRUE(engine.IsOggPlaying(1));
    }
}

// One real run of the SDL device through the disk driver: a demo sound, then a demo piece,
// each found sample for sample in what the device wrote.
TEST_F(DemoData, TheDiskDriverCapturesASoundAndAPiece) {
    testing_support::TempDir dir(false);
    const std::string capture = dir.Host("capture.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    DirectSoundSetBackend(TAudioBackend::Device);

    TWavePcm sound;
    const vcl::TMemoryStream soundFile = cipher.LoadFile("SOUNDS\\S8.K7V", CAIRNFALL_CIPHER_KEY);
    ASSERT_TRUE(DecodeWave(soundFile.Memory(), soundFile.Size(), sound));
    const vcl::TMemoryStream musicFile = cipher.LoadFile("MUSIC\\CALM.OGG", CAIRNFALL_CIPHER_KEY);
    const Pcm piece = DecodeOgg(musicFile.Data());
    ASSERT_GT(piece.size(), 2u * 44100);

    const auto start = std::chrono::steady_clock::now();
    {
        TQDMusicEngine engine;
        ASSERT_EQ(engine.Init(nullptr, 128, DMUS_APATH_DYNAMIC_STEREO), S_OK);
        ASSERT_EQ(engine.LoadSound("SOUNDS\\S8.K7V", 0, 1, CAIRNFALL_CIPHER_KEY, false, true), S_OK);
        ASSERT_EQ(engine.LoadOgg("MUSIC\\CALM.OGG", 0, 1, CAIRNFALL_CIPHER_KEY, false, true), S_OK);
        ASSERT_EQ(engine.PlaySound(kFlags, 1, nullptr), S_OK);
        while (engine.IsSoundPlaying(1))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(engine.PlayOgg(1), S_OK);
        MusicServices.FeedMusic = [&] { engine.TimerTick(); };
        // The window timer's part for 1.6 s of the piece.
        FeedUntilPlayed(capture, 16 * 44100 / 10);
        engine.StopOgg(1);
        MusicServices = TMusicServices{};
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    unsetenv("SDL_DISKAUDIOFILE");
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    std::ifstream in(capture, std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Pcm out(raw.size() / 2);
    std::memcpy(out.data(), raw.data(), out.size() * 2);
    const double captured = double(out.size() / 2) / 44100.0;
    std::printf("disk driver: %.2f s of audio captured in %.2f s\n", captured, seconds);
    EXPECT_GT(captured, 1.5);

    const std::size_t soundAt = Find(out, sound.samples);
    ASSERT_NE(soundAt, std::string::npos) << "the sound is not in the capture";
    // At least the first second of the piece, after the sound.
    const Pcm firstSecond(piece.begin(), piece.begin() + 2 * 44100);
    const std::size_t pieceAt = Find(out, firstSecond, soundAt + sound.samples.size());
    ASSERT_NE(pieceAt, std::string::npos) << "the piece is not in the capture";
    std::printf("disk driver: sound at %.3f s, piece at %.3f s\n", soundAt / 2 / 44100.0, pieceAt / 2 / 44100.0);
    EXPECT_TRUE(AllZero(Pcm(out.begin() + static_cast<long>(soundAt + sound.samples.size()),
                            out.begin() + static_cast<long>(pieceAt))));
}

// The real device again, through the disk driver: the shipped MIDI jingle as the synthesiser
// renders it, then a piece shorter than one streaming chunk looped four times, fed by the timer
// every 200 ms as the game does; both found whole in the capture.
TEST_F(DemoData, TheDiskDriverCapturesTheMidiJingleAndAShortLoopingPiece) {
    testing_support::TempDir dir(false);
    const std::string capture = dir.Host("capture.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    DirectSoundSetBackend(TAudioBackend::Device);

    TWavePcm jingle;
    const vcl::TMemoryStream midiFile = cipher.LoadFile(mkdata::kDemoMidiSound, CAIRNFALL_CIPHER_KEY);
    ASSERT_TRUE(RenderMidi(midiFile.Memory(), midiFile.Size(), jingle));
    ASSERT_GT(jingle.Frames(), 44100u);
    const vcl::Bytes shortPiece = OggOf(Tune(kChunkFrames * 3 / 10, 13));
    const Pcm once = DecodeOgg(shortPiece);
    const Pcm looped = Repeat(once, 5);

    const auto start = std::chrono::steady_clock::now();
    {
        TQDMusicEngine engine;
        ASSERT_EQ(engine.Init(nullptr, 128, DMUS_APATH_DYNAMIC_STEREO), S_OK);
        ASSERT_EQ(engine.LoadSound(mkdata::kDemoMidiSound, 0, 1, CAIRNFALL_CIPHER_KEY, false, true), S_OK);
        vcl::TMemoryStream s(shortPiece);
        ASSERT_EQ(engine.SetOgg(s, s.Size(), 0), S_OK);
        engine.SetOggLoops(4, 1);
        ASSERT_EQ(engine.PlaySound(kFlags, 1, nullptr), S_OK);
        while (engine.IsSoundPlaying(1))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        MusicServices.FeedMusic = [&] { engine.TimerTick(); };
        ASSERT_EQ(engine.PlayOgg(1), S_OK);
        // The five passes and a little silence after them.
        FeedUntilPlayed(capture, looped.size() / 2 + 44100 / 5);
        MusicServices = TMusicServices{};
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    unsetenv("SDL_DISKAUDIOFILE");
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    std::ifstream in(capture, std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Pcm out(raw.size() / 2);
    std::memcpy(out.data(), raw.data(), out.size() * 2);
    std::printf("disk driver: %.2f s of audio captured in %.2f s\n", double(out.size() / 2) / 44100.0, seconds);

    const std::size_t jingleAt = Find(out, jingle.samples);
    ASSERT_NE(jingleAt, std::string::npos) << "the MIDI jingle is not in the capture";
    const std::size_t loopAt = Find(out, looped, jingleAt + jingle.samples.size());
    ASSERT_NE(loopAt, std::string::npos) << "the looped piece is not whole in the capture";
    std::printf("disk driver: MIDI jingle (%.2f s) at %.3f s, five passes of a %.2f s piece at %.3f s\n",
                double(jingle.Frames()) / 44100.0, jingleAt / 2 / 44100.0, double(once.size() / 2) / 44100.0,
                loopAt / 2 / 44100.0);
    EXPECT_TRUE(AllZero(out, loopAt + looped.size()));
}
