// Streamed Ogg music through the pull mode: seamless loops, whole endings, replay and stop rules,
// the timer's refill rule, the Ogg slot rule and damaged or empty streams.
#include "SoundTestSupport.h"

#include "win32/win32.h"

#include <algorithm>

using namespace sound_test;

namespace {

class Music : public PullEngine {};

std::size_t Frames(double chunks) { return static_cast<std::size_t>(chunks * kChunkFrames); }

} // namespace

TEST_F(Music, APieceLoopedTwiceIsThreeDecodesWithoutAGapThenSilence) {
    const vcl::Bytes ogg = OggOf(Tune(Frames(2.6)));
    const Pcm once = DecodeOgg(ogg);
    ASSERT_EQ(once.size(), Frames(2.6) * 2);
    ASSERT_EQ(SetOggPiece(ogg, 0), S_OK);
    engine->SetOggLoops(2, 1);
    ASSERT_EQ(engine->PlayOgg(1), S_OK);
    const Pcm out = StreamUntilStopped(30);
    ASSERT_GE(out.size(), once.size() * 3);
    EXPECT_TRUE(Pcm(out.begin(), out.begin() + static_cast<long>(once.size() * 3)) == Repeat(once, 3));
    EXPECT_TRUE(AllZero(out, once.size() * 3));
    EXPECT_FALSE(RingRunning(1));
    EXPECT_FALSE(engine->IsOggPlaying(1));
}

TEST_F(Music, EndlessLoopsKeepGoingAcrossManySeams) {
    const vcl::Bytes ogg = OggOf(Tune(Frames(1.3), 3));
    const Pcm once = DecodeOgg(ogg);
    ASSERT_EQ(SetOggPiece(ogg, 0), S_OK);
    engine->SetOggLoops(-1, 1);
    ASSERT_EQ(engine->PlayOgg(1), S_OK);
    Pcm out;
    for (int t = 0; t < 30; ++t) {  // 6 s: more than nine passes
        const Pcm p = Pull(kTickFrames);
        out.insert(out.end(), p.begin(), p.end());
        OggTimerProc(nullptr, 0, kOggTimerId, 0);
    }
    const Pcm expected = Repeat(once, static_cast<int>(out.size() / once.size()) + 1);
    EXPECT_TRUE(out == Pcm(expected.begin(), expected.begin() + static_cast<long>(out.size())));
    EXPECT_TRUE(engine->IsOggPlaying(1));
    EXPECT_EQ(engine->Oggs[0]->LoopsLeft, -1);
}

// Wherever the end of a piece falls in the ring (a chunk boundary, the ring's start, behind a
// seam), every sample of it is heard, followed by silence only, and the ring then stops.
TEST_F(Music, EndingsAreWholeWhateverTheLength) {
    const struct {
        double chunks;
        int loops;
    } cases[] = {{1.0, 0}, {1.5, 0}, {2.37, 0}, {4.0, 0}, {0.3, 0}, {1.5, 1}, {2.37, 2}, {4.0, 1}, {0.7, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chunks << " chunks, loops " << c.loops);
        const vcl::Bytes ogg = OggOf(Tune(Frames(c.chunks), 5));
        const Pcm once = DecodeOgg(ogg);
        ASSERT_EQ(SetOggPiece(ogg, 1 <= engine->OggCount ? 1 : 0), S_OK);
        engine->SetOggLoops(c.loops, 1);
        ASSERT_EQ(engine->PlayOgg(1), S_OK);
        const Pcm out = StreamUntilStopped(60);
        const Pcm expected = Repeat(once, c.loops + 1);
        ASSERT_GE(out.size(), expected.size());
        EXPECT_TRUE(Pcm(out.begin(), out.begin() + static_cast<long>(expected.size())) == expected);
        EXPECT_TRUE(AllZero(out, expected.size()));
        EXPECT_FALSE(RingRunning(1));
        // The ring stops within a timer period or two of the end.
        EXPECT_LE(out.size(), expected.size() + 4 * kTickFrames * 2);
    }
}

// Pieces shorter than a chunk, one chunk and longer, looped a few times, many times and without
// end: what is heard is the piece's own decode laid end to end, whole, then silence.
TEST_F(Music, EveryLengthAndLoopCountPlaysWhole) {
    const double lengths[] = {0.1, 0.3, 0.5, 1.0, 2.37};
    const int loopCounts[] = {1, 4, 20, -1};
    int seed = 20;
    for (const double chunks : lengths) {
        const vcl::Bytes ogg = OggOf(Tune(Frames(chunks), static_cast<std::uint32_t>(++seed)));
        const Pcm once = DecodeOgg(ogg);
        ASSERT_EQ(once.size(), Frames(chunks) * 2);
        for (const int loops : loopCounts) {
            SCOPED_TRACE(testing::Message() << chunks << " chunks, loops " << loops);
            ASSERT_EQ(SetOggPiece(ogg, engine->OggCount == 0 ? 0 : 1), S_OK);
            engine->SetOggLoops(loops, 1);
            ASSERT_EQ(engine->PlayOgg(1), S_OK);
            if (loops >= 0) {
                const Pcm out = StreamUntilStopped(60);
                const Pcm expected = Repeat(once, loops + 1);
                ASSERT_GE(out.size(), expected.size());
                EXPECT_TRUE(Pcm(out.begin(), out.begin() + static_cast<long>(expected.size())) == expected);
                EXPECT_TRUE(AllZero(out, expected.size()));
                EXPECT_FALSE(RingRunning(1));
                EXPECT_FALSE(engine->IsOggPlaying(1));
                continue;
            }
            // Without end: a window of at least 6 s and 25 passes, pulled and fed by the timer.
            const std::size_t ticks = std::max<std::size_t>(30, 25 * once.size() / 2 / kTickFrames + 1);
            Pcm out;
            for (std::size_t t = 0; t < ticks; ++t) {
                const Pcm p = Pull(kTickFrames);
                out.insert(out.end(), p.begin(), p.end());
                OggTimerProc(nullptr, 0, kOggTimerId, 0);
            }
            const Pcm expected = Repeat(once, static_cast<int>(out.size() / once.size()) + 1);
            EXPECT_TRUE(out == Pcm(expected.begin(), expected.begin() + static_cast<long>(out.size())));
            EXPECT_TRUE(engine->IsOggPlaying(1));
            EXPECT_EQ(engine->Oggs[0]->LoopsLeft, -1);
            EXPECT_EQ(engine->StopOgg(1), S_OK);
        }
    }
}

// However short the piece, the ring is written at most one chunk ahead per visit of the timer
// and never over what is still to be heard.
TEST_F(Music, AShortLoopingPieceNeverWritesOverWhatIsStillQueued) {
    const vcl::Bytes ogg = OggOf(Tune(Frames(0.3), 7));
    ASSERT_EQ(SetOggPiece(ogg, 0), S_OK);
    engine->SetOggLoops(-1, 1);
    ASSERT_EQ(engine->PlayOgg(1), S_OK);
    const TOggSegment& slot = *engine->Oggs[0];
    const DWORD chunk = TOggSegment::kChunkBytes;
    EXPECT_EQ(slot.WriteOffset, 2 * chunk);
    for (int t = 0; t < 40; ++t) {
        Pull(kTickFrames);
        const DWORD before = slot.WriteOffset;
        OggTimerProc(nullptr, 0, kOggTimerId, 0);
        DWORD cursor = 0;
        slot.Buffer->GetCurrentPosition(&cursor, nullptr);
        const DWORD written = (slot.WriteOffset + TOggSegment::kRingBytes - before) % TOggSegment::kRingBytes;
        EXPECT_TRUE(written == 0 || written == chunk) << "tick " << t << ": " << written;
        const DWORD queued = (slot.WriteOffset + TOggSegment::kRingBytes - cursor) % TOggSegment::kRingBytes;
        EXPECT_LE(queued, 2 * chunk) << "tick " << t;
        EXPECT_GT(queued, 0u) << "tick " << t;
    }
}

TEST_F(Music, TheSlotReportsNotPlayingOnceTheLastChunkIsDecodedWhileItsEndIsStillHeard) {
    const vcl::Bytes ogg = OggOf(Tune(Frames(3.0), 9));
    const Pcm once = DecodeOgg(ogg);
    ASSERT_EQ(SetOggPiece(ogg, 0), S_OK);
    ASSERT_EQ(engine->PlayOgg(1), S_OK);
    std::size_t heard = 0;
    while (engine->IsOggPlaying(1) && heard < once.size()) {
        heard += Pull(kTickFrames).size();
        OggTimerProc(nullptr, 0, kOggTimerId, 0);
    }
    EXPECT_FALSE(engine->IsOggPlaying(1));
    EXPECT_LT(heard, once.size());
    EXPECT_TRUE(RingRunning(1));
    const Pcm rest = Pull((once.size() - heard) / 2);
    EXPECT_FALSE(AllZero(rest));
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), once.begin() + static_cast<long>(heard)));
}

TEST_F(Music, PlayOnAPlayingSlotChangesNothingAndPlayAfterStopStartsOver) {
    const vcl::Bytes ogg = OggOf(Tune(Frames(6.0), 2));
    const Pcm once = DecodeOgg(ogg);
    ASSERT_EQ(SetOggPiece(ogg, 0), S_OK);
    ASSERT_EQ(engine->PlayOgg(1), S_OK);
    Pcm out = Pull(kTickFrames);
    OggTimerProc(nullptr, 0, kOggTimerId, 0);
    EXPECT_EQ(engine->PlayOgg(1), S_OK);  // no restart
    for (int t = 0; t < 4; ++t) {
        const Pcm p = Pull(kTickFrames);
        out.insert(out.end(), p.begin(), p.end());
        OggTimerProc(nullptr, 0, kOggTimerId, 0);
    }
    EXPECT_TRUE(std::equal(out.begin(), out.end(), once.begin()));

    EXPECT_EQ(engine->StopOgg(1), S_OK);
    EXPECT_FALSE(engine->IsOggPlaying(1));
    EXPECT_TRUE(AllZero(Pull(kTickFrames)));
    ASSERT_EQ(engine->PlayOgg(1), S_OK);
    const Pcm again = Pull(kTickFrames);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), once.begin()));
}

TEST_F(Music, StopAllStopsEverySlotAndSlotZeroIsNeverPlaying) {
    ASSERT_EQ(SetOggPiece(OggOf(Tune(Frames(3.0), 1)), 0), S_OK);
    ASSERT_EQ(SetOggPiece(OggOf(Tune(Frames(3.0), 2)), 0), S_OK);
    ASSERT_EQ(engine->PlayOgg(1), S_OK);
    ASSERT_EQ(engine->PlayOgg(2), S_OK);
    EXPECT_TRUE(engine->IsOggPlaying(1) && engine->IsOggPlaying(2));
    EXPECT_FALSE(engine->IsOggPlaying(0));
    EXPECT_FALSE(engine->IsOggPlaying(3));
    EXPECT_EQ(engine->PlayOgg(0), E_FAIL);
    EXPECT_EQ(engine->PlayOgg(3), E_FAIL);
    EXPECT_EQ(engine->StopOgg(3), S_OK);
    EXPECT_TRUE(engine->IsOggPlaying(1));
    EXPECT_EQ(engine->StopOgg(0), S_OK);
    EXPECT_FALSE(engine->IsOggPlaying(1));
    EXPECT_FALSE(engine->IsOggPlaying(2));
    EXPECT_TRUE(AllZero(Pull(1000)));
}

// A slot is refilled only when one chunk or less is queued ahead of the play cursor, by one
// chunk per timer visit.
TEST_F(Music, TheTimerRefillsWhenOneChunkOrLessIsQueued) {
    ASSERT_EQ(SetOggPiece(OggOf(Tune(Frames(8.0), 4)), 0), S_OK);
    ASSERT_EQ(engine->PlayOgg(1), S_OK);
    TOggSegment& ogg = *engine->Oggs[0];
    const DWORD chunk = TOggSegment::kChunkBytes;
    ASSERT_EQ(ogg.WriteOffset, 2 * chunk);
    struct Step {
        std::size_t pullFrames;  // before the timer
        DWORD writeOffsetAfter;
    };
    const Step steps[] = {
        {0, 2 * chunk},                      // two chunks queued
        {kChunkFrames - 1, 2 * chunk},       // one chunk and a frame queued
        {1, 3 * chunk},                      // exactly one chunk: refilled
        {0, 3 * chunk},                      // two queued again: one chunk per visit
        {kChunkFrames, 0},                   // the ring's end: the write wraps to its start
        {kChunkFrames + 100, chunk},         // less than one chunk queued
        {kChunkFrames - 100, 2 * chunk},     // exactly one chunk again, from the ring's start
    };
    for (const Step& s : steps) {
        if (s.pullFrames)
            Pull(s.pullFrames);
        OggTimerProc(nullptr, 0, kOggTimerId, 0);
        DWORD cursor = 0;
        ogg.Buffer->GetCurrentPosition(&cursor, nullptr);
        EXPECT_EQ(ogg.WriteOffset, s.writeOffsetAfter) << "cursor " << cursor;
    }
}

TEST_F(Music, TheOggSlotRuleCountsOnlyOggSlots) {
    ASSERT_EQ(SetWave(Pattern(10, 1), 0), S_OK);
    ASSERT_EQ(SetWave(Pattern(10, 2), 0), S_OK);
    const vcl::Bytes a = OggOf(Tune(Frames(1.2), 1));
    const vcl::Bytes b = OggOf(Tune(Frames(1.2), 2));
    ASSERT_EQ(SetOggPiece(a, 0), S_OK);   // appends slot 1
    ASSERT_EQ(SetOggPiece(a, 2), S_OK);   // OggCount + 1 appends slot 2
    EXPECT_EQ(engine->OggCount, 2);
    ASSERT_EQ(SetOggPiece(b, 2), S_OK);   // OggCount replaces the last slot
    EXPECT_EQ(engine->OggCount, 2);
    EXPECT_EQ(SetOggPiece(a, 4), E_FAIL);
    EXPECT_EQ(SetOggPiece(a, -1), E_FAIL);
    EXPECT_EQ(engine->OggCount, 2);
    EXPECT_EQ(engine->SoundCount, 2);
    ASSERT_EQ(engine->PlayOgg(2), S_OK);
    const Pcm expected = DecodeOgg(b);
    const Pcm out = Pull(kTickFrames);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), expected.begin()));
}

// A piece that fails to open is not counted: OggCount stays, the next append takes the same
// element, and the slots already there are untouched.
TEST_F(Music, AFailedAppendIsNotCountedAndTheNextAppendTakesItsPlace) {
    const vcl::Bytes junk(5000, 0x4F);
    EXPECT_TRUE(FAILED(SetOggPiece(junk, 0)));
    ASSERT_EQ(engine->OggCount, 0);
    ASSERT_EQ(engine->Oggs.size(), 1u);
    const TOggSegment& failed = *engine->Oggs[0];
    EXPECT_EQ(failed.Buffer, nullptr);
    EXPECT_EQ(failed.Stream, nullptr);  // freed when the decoder refused it
    EXPECT_EQ(engine->PlayOgg(1), E_FAIL);
    EXPECT_FALSE(engine->IsOggPlaying(1));
    EXPECT_EQ(engine->StopOgg(1), S_OK);
    EXPECT_EQ(engine->StopOgg(0), S_OK);
    engine->SetOggVolume(50, 1);
    engine->SetOggLoops(3, 1);
    OggTimerProc(nullptr, 0, kOggTimerId, 0);

    // Slot 1 (OggCount + 1) appends into the same element, as the menu music's later loads do.
    const vcl::Bytes first = OggOf(Tune(Frames(4.0), 1));
    ASSERT_EQ(SetOggPiece(first, 1), S_OK);
    EXPECT_EQ(engine->OggCount, 1);
    EXPECT_EQ(engine->Oggs.size(), 1u);
    EXPECT_EQ(engine->Oggs[0]->LoopsLeft, 0);  // a new slot, not the failed one
    ASSERT_EQ(engine->PlayOgg(1), S_OK);

    // Behind a playing slot: the failed append neither counts nor disturbs slot 1.
    EXPECT_TRUE(FAILED(SetOggPiece(junk, 2)));
    EXPECT_EQ(engine->OggCount, 1);
    EXPECT_EQ(engine->PlayOgg(2), E_FAIL);
    EXPECT_TRUE(engine->IsOggPlaying(1));
    const vcl::Bytes second = OggOf(Tune(Frames(1.2), 2));
    ASSERT_EQ(SetOggPiece(second, 0), S_OK);
    EXPECT_EQ(engine->OggCount, 2);
    EXPECT_EQ(engine->Oggs.size(), 2u);
    const Pcm expected = DecodeOgg(first);
    const Pcm out = Pull(kTickFrames);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), expected.begin()));
    EXPECT_EQ(engine->StopOgg(1), S_OK);
    ASSERT_EQ(engine->PlayOgg(2), S_OK);
    const Pcm expected2 = DecodeOgg(second);
    const Pcm out2 = Pull(kTickFrames);
    EXPECT_TRUE(std::equal(out2.begin(), out2.end(), expected2.begin()));
}

TEST_F(Music, VolumeIsSetOnTheStreamingBuffer) {
    const vcl::Bytes ogg = OggOf(Tune(Frames(2.0)));
    const Pcm once = DecodeOgg(ogg);
    ASSERT_EQ(SetOggPiece(ogg, 0), S_OK);
    const std::pair<int, LONG> table[] = {
        {56, -1300}, {74, -700}, {100, 0}, {0, -10000}, {49, -1500},  // 56, 74, 49: close to a tie
        {150, -1500},                                                // refused: the level stays
        {50, -1500}};
    for (const auto& [percent, expected] : table) {
        engine->SetOggVolume(percent, 1);
        LONG level = 1;
        engine->Oggs[0]->Buffer->GetVolume(&level);
        EXPECT_EQ(level, expected) << percent << " %";
    }
    engine->SetOggVolume(74, 0);  // outside the slots: nothing
    engine->SetOggVolume(74, 2);
    LONG level = 1;
    engine->Oggs[0]->Buffer->GetVolume(&level);
    EXPECT_EQ(level, -1500);
    ASSERT_EQ(engine->PlayOgg(1), S_OK);
    const Pcm out = Pull(2000);
    const double gain = std::pow(10.0, -1500 / 2000.0);
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], once[i] * gain, 0.51) << i;
}

// An empty piece and a damaged one, looping without end: no endless fill, no write outside
// the ring, and playback ends or goes on in order.
TEST_F(Music, EmptyAndDamagedStreamsNeitherHangNorCorruptThePosition) {
    const vcl::Bytes empty = OggOf(Pcm{});
    ASSERT_EQ(SetOggPiece(empty, 0), S_OK);
    engine->SetOggLoops(-1, 1);
    EXPECT_EQ(engine->PlayOgg(1), S_OK);
    EXPECT_FALSE(engine->IsOggPlaying(1));
    const Pcm silent = StreamUntilStopped(5);
    EXPECT_TRUE(AllZero(silent));
    EXPECT_FALSE(RingRunning(1));

    vcl::Bytes damaged = OggOf(Tune(Frames(4.0), 6));
    for (std::size_t i = damaged.size() / 3; i < damaged.size() / 2; i += 97)
        damaged[i] ^= 0x5A;
    int negative = 0;
    DecodeOgg(damaged, &negative);
    ASSERT_GT(negative, 0);  // the decoder reports holes in this data
    ASSERT_EQ(SetOggPiece(damaged, 1), S_OK);
    engine->SetOggLoops(-1, 1);
    ASSERT_EQ(engine->PlayOgg(1), S_OK);
    for (int t = 0; t < 60; ++t) {
        Pull(kTickFrames);
        OggTimerProc(nullptr, 0, kOggTimerId, 0);
        ASSERT_LT(engine->Oggs[0]->WriteOffset, TOggSegment::kRingBytes);
        ASSERT_EQ(engine->Oggs[0]->WriteOffset % 4, 0u);
    }
    EXPECT_TRUE(engine->IsOggPlaying(1));
}

TEST_F(Music, ReplacingAPlayingSlotStopsAndClosesTheOldPiece) {
    ASSERT_EQ(SetOggPiece(OggOf(Tune(Frames(4.0), 1)), 0), S_OK);
    ASSERT_EQ(engine->PlayOgg(1), S_OK);
    Pull(1000);
    const vcl::Bytes next = OggOf(Tune(Frames(2.0), 8));
    ASSERT_EQ(SetOggPiece(next, 1), S_OK);
    EXPECT_FALSE(engine->IsOggPlaying(1));
    EXPECT_TRUE(AllZero(Pull(1000)));
    ASSERT_EQ(engine->PlayOgg(1), S_OK);
    const Pcm expected = DecodeOgg(next);
    const Pcm out = Pull(3000);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), expected.begin()));
}

// Init starts window timer 1 on the engine window and the message loop delivers it: with the
// window layer's scripted clock, 200 ms of audio per timer period come out whole.
TEST(MusicTimer, WindowTimerOneFeedsTheRingThroughTheMessageLoop) {
    win32::ResetForTests();
    win32::TFakeClock clock;
    win32::SetClockSource(&clock);
    win32::SetOffscreenWindows(true);
    WNDCLASSA wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Music Test";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND h = CreateWindowA("Music Test", "Music", WS_VISIBLE, 0, 0, 320, 240, nullptr, 0, nullptr, nullptr);
    ASSERT_NE(h, nullptr);

    DirectSoundSetBackend(TAudioBackend::None);
    {
        TQDMusicEngine failed;
        EXPECT_TRUE(FAILED(failed.Init(h, 128, DMUS_APATH_DYNAMIC_STEREO)));
        EXPECT_FALSE(KillTimer(h, kOggTimerId));  // no timer without a device
    }
    DirectSoundSetBackend(TAudioBackend::Pull);
    auto engine = std::make_unique<TQDMusicEngine>();
    ASSERT_EQ(engine->Init(h, 128, DMUS_APATH_DYNAMIC_STEREO), S_OK);
    MusicServices.FeedMusic = [&] { engine->TimerTick(); };
    const vcl::Bytes ogg = OggOf(Tune(Frames(4.0), 11));
    const Pcm once = DecodeOgg(ogg);
    vcl::TMemoryStream s(ogg);
    ASSERT_EQ(engine->SetOgg(s, s.Size(), 0), S_OK);
    engine->SetOggLoops(1, 1);
    ASSERT_EQ(engine->PlayOgg(1), S_OK);

    Pcm out;
    win32::TScriptedEvents script(&clock);
    for (int t = 0; t < 50; ++t)
        script
            .Call([&] {
                Pcm p(2 * kTickFrames);
                engine->Performance->PullMix(p.data(), kTickFrames);
                out.insert(out.end(), p.begin(), p.end());
            })
            .Advance(static_cast<int>(kOggTimerInterval));
    win32::SetScriptedEvents(&script);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0)
        DispatchMessageA(&m);
    win32::SetScriptedEvents(nullptr);

    const Pcm expected = Repeat(once, 2);
    ASSERT_GE(out.size(), expected.size());
    EXPECT_TRUE(Pcm(out.begin(), out.begin() + static_cast<long>(expected.size())) == expected);
    EXPECT_TRUE(AllZero(out, expected.size()));
    engine.reset();
    MusicServices = TMusicServices{};
    EXPECT_FALSE(KillTimer(h, kOggTimerId));  // the engine killed its timer
    DestroyWindow(h);
    win32::ResetForTests();
    win32::SetClockSource(nullptr);
    DirectSoundSetBackend(TAudioBackend::Device);
}
