// MIDI files as the music engine loads them into a sound slot under a ".mid" name: checked,
// rendered by the synthesiser, then played and mixed.
#include "u_music.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TQDMusicEngine* engine = [] {
        DirectSoundSetBackend(TAudioBackend::Pull);
        auto* e = new TQDMusicEngine;
        e->Init(nullptr, 128, DMUS_APATH_DYNAMIC_STEREO);
        return e;
    }();
    vcl::TMemoryStream stream(vcl::Bytes(data, data + size));
    engine->SetSound(stream, stream.Size(), engine->SoundCount == 0 ? 0 : 1, true);
    engine->SetSoundRepeats(1, 1);
    if (SUCCEEDED(engine->PlaySound(DMUS_SEGF_SECONDARY | DMUS_SEGF_DEFAULT, 1, nullptr))) {
        std::vector<std::int16_t> out(2 * 4096);
        engine->Performance->PullMix(out.data(), 4096);
        engine->StopSound(0);
    }
    return 0;
}
