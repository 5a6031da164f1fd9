/*
 * Decodes Ogg data straight through to give the tests their expected samples, and drives a music
 * engine whose mix is pulled by the test. SetUp picks the pull backend before Init, which depends
 * on it, and routes FeedMusic to the engine's tick. StreamUntilStopped alternates one pulled
 * period with one timer call, since the rings are refilled while they play.
 */
#include "SoundTestSupport.h"

#include <algorithm>
#include <cstring>

namespace sound_test {

namespace {
struct Source {
    const vcl::Bytes* bytes;
    std::size_t pos;
};
} // namespace

Pcm DecodeOgg(const vcl::Bytes& bytes, int* negativeResults) {
    Source src{&bytes, 0};
    TOggCallbacks cb;
    // Works like fread: the request is clamped to the bytes left and the result counts items, so 0
    // marks the end.
    cb.read = [](void* ptr, std::size_t size, std::size_t n, void* ds) -> std::size_t {
        auto* s = static_cast<Source*>(ds);
        const std::size_t want = std::min(size * n, s->bytes->size() - s->pos);
        std::memcpy(ptr, s->bytes->data() + s->pos, want);
        s->pos += want;
        return want / size;
    };
    TOggVorbisFile vf;
    Pcm out;
    if (vf.Open(&src, cb) != 0)
        return out;
    char buf[8192];
    int section = 0;
    for (;;) {
        const long n = vf.Read(buf, sizeof buf, &section);
        if (n < 0 && negativeResults) {
            ++*negativeResults;
            continue;
        }
        if (n <= 0)
            break;
        // The decoder counts bytes, so a full 8192 adds 4096 samples, or 2048 stereo frames.
        const std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(n) / 2);
        std::memcpy(out.data() + at, buf, static_cast<std::size_t>(n));
    }
    return out;
}

void PullEngine::SetUp() {
    DirectSoundSetBackend(TAudioBackend::Pull);
    engine = std::make_unique<TQDMusicEngine>();
    ASSERT_EQ(engine->Init(nullptr, 128, DMUS_APATH_DYNAMIC_STEREO), S_OK);
    MusicServices.FeedMusic = [this] { engine->TimerTick(); };
}

void PullEngine::TearDown() {
    // Cleared before the engine goes, because the callback reaches the engine through this
    // fixture.
    MusicServices = TMusicServices{};
    engine.reset();
    DirectSoundSetBackend(TAudioBackend::Device);
}

Pcm PullEngine::Pull(std::size_t frames) {
    // The nonzero fill makes samples the mix left unwritten fail a silence check.
    Pcm out(frames * 2, 12345);
    EXPECT_EQ(engine->Performance->PullMix(out.data(), static_cast<DWORD>(frames)), S_OK);
    return out;
}

HRESULT PullEngine::SetWave(const Pcm& stereo, int slot) {
    vcl::TMemoryStream s(mkdata::MakeWave(stereo, 2, 44100));
    return engine->SetSound(s, s.Size(), slot, false);
}

HRESULT PullEngine::SetOggPiece(const vcl::Bytes& ogg, int slot) {
    vcl::TMemoryStream s(ogg);
    return engine->SetOgg(s, s.Size(), slot);
}

// Asks the ring buffer itself, which can still be sounding after IsOggPlaying has turned false.
bool PullEngine::RingRunning(int slot) {
    const auto& ogg = engine->Oggs.at(static_cast<std::size_t>(slot - 1));
    DWORD status = 0;
    if (!ogg || !ogg->Buffer)
        return false;
    ogg->Buffer->GetStatus(&status);
    return (status & DSBSTATUS_PLAYING) != 0;
}

Pcm PullEngine::StreamUntilStopped(double maxSeconds) {
    Pcm out;
    // Five 200 ms periods make a second, so 30 seconds allow 150 ticks.
    const std::size_t maxTicks = static_cast<std::size_t>(maxSeconds * 5);
    for (std::size_t t = 0; t < maxTicks; ++t) {
        const Pcm p = Pull(kTickFrames);
        out.insert(out.end(), p.begin(), p.end());
        OggTimerProc(engine->Window, 0, kOggTimerId, 0);
        bool any = false;
        for (int s = 1; s <= engine->OggCount; ++s)
            any = any || RingRunning(s);
        if (!any) {
            const Pcm tail = Pull(kTickFrames);
            out.insert(out.end(), tail.begin(), tail.end());
            break;
        }
    }
    return out;
}

} // namespace sound_test
