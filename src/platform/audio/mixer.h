// Inside the sound layer only: the one mixer behind a performance and its device object. Voices
// of sound segments and the streaming rings are summed into 16-bit stereo at 44.1 kHz, either in
// the SDL audio callback or on request (pull mode). One lock guards everything the audio thread
// reads.
#pragma once

#include "audio/dmusic.h"
#include "audio/dsound.h"
#include "audio/wave.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class TAudioMixer {
public:
    ~TAudioMixer();

    // Opens the SDL audio device and starts the callback; false when there is none.
    bool OpenDevice();
    void CloseDevice();
    bool HasDevice() const { return device_ != 0; }

    // Mixes frames into out; the caller holds lock.
    void MixLocked(std::int16_t* out, std::size_t frames);

    struct Voice {
        std::shared_ptr<const TWavePcm> pcm;
        const IDirectMusicSegment8* segment = nullptr;
        std::shared_ptr<IDirectSoundBuffer8> volumeOf;  // the audio path's buffer, or none
        std::size_t frame = 0;
        DWORD repeatsLeft = 0;
    };

    std::mutex lock;
    // Guarded by lock.
    std::vector<Voice> voices;
    std::vector<IDirectSoundBuffer8*> streams;

private:
    static void Callback(void* self, std::uint8_t* stream, int len);
    void MixStream(IDirectSoundBuffer8& b, std::size_t frames);

    std::uint32_t device_ = 0;
    std::vector<std::int32_t> acc_;
};
