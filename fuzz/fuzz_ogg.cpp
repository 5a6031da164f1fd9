// Ogg files as the music engine loads them into an Ogg slot, then streamed through the ring
// with the timer, looping.
#include "u_music.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TQDMusicEngine* engine = [] {
        DirectSoundSetBackend(TAudioBackend::Pull);
        auto* e = new TQDMusicEngine;
        e->Init(nullptr, 128, DMUS_APATH_DYNAMIC_STEREO);
        MusicServices.FeedMusic = [e] { e->TimerTick(); };
        return e;
    }();
    vcl::TMemoryStream stream(vcl::Bytes(data, data + size));
    engine->SetOgg(stream, stream.Size(), engine->OggCount == 0 ? 0 : 1);
    engine->SetOggLoops(size % 2 ? -1 : 1, 1);
    if (SUCCEEDED(engine->PlayOgg(1))) {
        std::vector<std::int16_t> out(2 * 8820);
        for (int tick = 0; tick < 6; ++tick) {
            engine->Performance->PullMix(out.data(), 8820);
            OggTimerProc(nullptr, 0, kOggTimerId, 0);
            if (engine->Oggs[0]->WriteOffset >= TOggSegment::kRingBytes)
                __builtin_trap();
        }
        engine->StopOgg(0);
    }
    return 0;
}
