// The streaming-buffer side of the sound layer: a DirectSound-shaped device object that makes
// ring buffers of 16-bit PCM which the mixer plays, with a readable play cursor, lock and unlock
// for writing ahead of it, looping and one-shot play, stop and volume.
#pragma once

#include "win32/wintypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class TAudioMixer;

struct WAVEFORMATEX {
    WORD wFormatTag = 0;
    WORD nChannels = 0;
    DWORD nSamplesPerSec = 0;
    DWORD nAvgBytesPerSec = 0;
    WORD nBlockAlign = 0;
    WORD wBitsPerSample = 0;
    WORD cbSize = 0;
};
constexpr WORD WAVE_FORMAT_PCM = 1;

struct DSBUFFERDESC {
    DWORD dwSize = sizeof(DSBUFFERDESC);
    DWORD dwFlags = 0;
    DWORD dwBufferBytes = 0;
    DWORD dwReserved = 0;
    const WAVEFORMATEX* lpwfxFormat = nullptr;
};

// Buffer capability flags. Only CTRLVOLUME changes anything here; focus, pan, frequency and
// position notification have no meaning for our mixer and are accepted as given.
constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x00000020;
constexpr DWORD DSBCAPS_CTRLPAN = 0x00000040;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x00000080;
constexpr DWORD DSBCAPS_CTRLPOSITIONNOTIFY = 0x00000100;
constexpr DWORD DSBCAPS_GLOBALFOCUS = 0x00008000;
constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;

constexpr DWORD DSBPLAY_LOOPING = 0x00000001;
constexpr DWORD DSBSTATUS_PLAYING = 0x00000001;
constexpr DWORD DSBSTATUS_LOOPING = 0x00000004;

constexpr LONG DSBVOLUME_MIN = -10000;
constexpr LONG DSBVOLUME_MAX = 0;
constexpr DWORD DSBSIZE_MIN = 4;
constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;

constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032u);
constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);
constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096u);
constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);
constexpr HRESULT DSERR_UNINITIALIZED = static_cast<HRESULT>(0x887800AAu);

// Gain factor of a level in hundredths of a decibel: DSBVOLUME_MIN and below are silence.
double DirectSoundGain(LONG level);

// A ring buffer of PCM played by the mixer. Lock hands out a staging copy of the range; Unlock
// copies it into the ring under the mixer's lock, so the audio thread never sees half-written
// samples.
class IDirectSoundBuffer8 {
public:
    ~IDirectSoundBuffer8();
    IDirectSoundBuffer8(const IDirectSoundBuffer8&) = delete;
    IDirectSoundBuffer8& operator=(const IDirectSoundBuffer8&) = delete;

    HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                 DWORD flags);
    HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2);
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags);
    HRESULT Stop();
    HRESULT SetCurrentPosition(DWORD position);
    // play: the byte the mixer reads next; write: where writing is safe from (the same here).
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write);
    HRESULT SetVolume(LONG level);  // DSERR_INVALIDPARAM outside DSBVOLUME_MIN..DSBVOLUME_MAX
    HRESULT GetVolume(LONG* level);
    HRESULT GetStatus(DWORD* status);
    HRESULT Restore();  // our buffers are never lost

    DWORD Size() const { return size_; }

private:
    friend class IDirectSound8;
    friend class TAudioMixer;
    friend class IDirectMusicPerformance8;
    IDirectSoundBuffer8(std::shared_ptr<TAudioMixer> mixer, DWORD size, const WAVEFORMATEX& format);

    std::shared_ptr<TAudioMixer> mixer_;
    DWORD size_;
    WAVEFORMATEX format_;
    // Guarded by the mixer's lock.
    std::vector<std::uint8_t> ring_;
    DWORD cursor_ = 0;
    bool playing_ = false;
    bool looping_ = false;
    LONG volume_ = 0;
    std::uint64_t phase_ = 0;  // resampling position between two source frames, 32.32
    // Main thread only.
    std::vector<std::uint8_t> staging_;
    bool locked_ = false;
    DWORD lockOffset_ = 0;
    DWORD lockBytes_ = 0;
};

// The device object: it makes the streaming buffers. It exists once InitAudio succeeded.
class IDirectSound8 {
public:
    explicit IDirectSound8(std::shared_ptr<TAudioMixer> mixer) : mixer_(std::move(mixer)) {}
    // A ring of 16-bit PCM with 1..8 channels at 1000..192000 Hz; the size must hold whole frames.
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, std::shared_ptr<IDirectSoundBuffer8>* buffer,
                              void* outer);

private:
    std::shared_ptr<TAudioMixer> mixer_;
};

// Where InitAudio sends its output. Device opens the SDL audio device (SDL_AUDIODRIVER chooses
// the driver); Pull opens nothing and the caller takes the samples with
// IDirectMusicPerformance8::PullMix; None behaves like a machine without a sound card.
enum class TAudioBackend { Device, Pull, None };
void DirectSoundSetBackend(TAudioBackend backend);
TAudioBackend DirectSoundBackend();

// The mixer's output format.
constexpr int kMixRate = 44100;
constexpr int kMixChannels = 2;
