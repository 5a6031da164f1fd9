// The sound-effect side of the sound layer, shaped after the few DirectMusic objects the music
// engine uses: a loader that makes segments from wave files in memory, a performance that plays
// them as overlapping (secondary) segments on audio paths with their own volume, and the
// segments themselves with a repeat count. Wave data is decoded once, when the loader makes the
// segment; a standard MIDI file is rendered once by the General MIDI synthesiser, when the
// segment is told it is one (SetParam with GUID_StandardMIDIFile). The performance owns the mixer
// and the audio device.
#pragma once

#include "audio/dsound.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TAudioMixer;
struct TWavePcm;

using REFERENCE_TIME = std::int64_t;
using MUSIC_TIME = std::int32_t;

// Identifiers the engine passes (our own values; compared by value only).
extern const GUID GUID_NULL;
extern const GUID CLSID_DirectMusicSegment;
extern const GUID GUID_StandardMIDIFile;
extern const GUID IID_IDirectSoundBuffer8;

constexpr DWORD DMUS_OBJ_CLASS = 0x00000002;
constexpr DWORD DMUS_OBJ_MEMORY = 0x00000400;

struct DMUS_OBJECTDESC {
    DWORD dwSize = sizeof(DMUS_OBJECTDESC);
    DWORD dwValidData = 0;
    GUID guidClass;
    std::int64_t llMemLength = 0;
    const std::uint8_t* pbMemData = nullptr;
};

constexpr DWORD DMUS_SEGF_SECONDARY = 0x00000080;
constexpr DWORD DMUS_SEGF_DEFAULT = 0x00004000;
constexpr DWORD DMUS_SEG_REPEAT_INFINITE = 0xFFFFFFFF;
constexpr DWORD DMUS_APATH_DYNAMIC_STEREO = 8;
constexpr DWORD DMUS_AUDIOF_ALL = 0x3F;
constexpr DWORD DMUS_PCHANNEL_ALL = 0xFFFFFFFB;
constexpr DWORD DMUS_PATH_BUFFER = 0x6000;

constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT DMUS_E_NOT_INIT = static_cast<HRESULT>(0x88781002u);      // performance closed
constexpr HRESULT DMUS_E_UNSUPPORTED_STREAM = static_cast<HRESULT>(0x88781D0Du);  // not a wave file
constexpr HRESULT DMUS_E_LOADER_OBJECTNOTFOUND = static_cast<HRESULT>(0x88781D0Bu);
constexpr HRESULT DMUS_E_NOT_DOWNLOADED_TO_PORT = static_cast<HRESULT>(0x88781185u);

class IDirectMusicPerformance8;

class IDirectMusicSegment8 {
public:
    explicit IDirectMusicSegment8(std::shared_ptr<const TWavePcm> pcm) : pcm_(std::move(pcm)) {}
    // A segment of a MIDI file, silent until SetParam(GUID_StandardMIDIFile) has rendered it.
    explicit IDirectMusicSegment8(std::vector<std::uint8_t> midiFile) : midi_(std::move(midiFile)), isMidi_(true) {}
    // Count further passes after the first; DMUS_SEG_REPEAT_INFINITE plays without end. Applies
    // to the plays that start afterwards.
    HRESULT SetRepeats(DWORD repeats);
    DWORD Repeats() const { return repeats_; }
    // GUID_StandardMIDIFile: plays the segment's MIDI file as a standard MIDI file, rendered now.
    // DMUS_E_UNSUPPORTED_STREAM for a wave segment; E_FAIL, with a line on standard error, when
    // the synthesiser cannot render it (no sound font).
    HRESULT SetParam(const GUID& type, DWORD group, DWORD index, MUSIC_TIME time, void* data);
    // Target: the performance or an audio path made by it. A MIDI segment that was never set up as a
    // standard MIDI file has nothing to play: DMUS_E_UNSUPPORTED_STREAM.
    HRESULT Download(IDirectMusicPerformance8* target);
    HRESULT Download(class IDirectMusicAudioPath8* target);
    HRESULT Unload(IDirectMusicPerformance8* target);
    HRESULT Unload(class IDirectMusicAudioPath8* target);
    bool IsDownloaded() const { return downloads_ > 0; }
    const std::shared_ptr<const TWavePcm>& Pcm() const { return pcm_; }

private:
    std::shared_ptr<const TWavePcm> pcm_;
    std::vector<std::uint8_t> midi_;  // the MIDI file until it is rendered
    bool isMidi_ = false;
    DWORD repeats_ = 0;
    int downloads_ = 0;
};

// An audio path: its one buffer carries the volume of everything played on it.
class IDirectMusicAudioPath8 {
public:
    explicit IDirectMusicAudioPath8(std::shared_ptr<IDirectSoundBuffer8> buffer) : buffer_(std::move(buffer)) {}
    HRESULT GetObjectInPath(DWORD pchannel, DWORD stage, DWORD buffer, const GUID& guidObject, DWORD index,
                            const GUID& iid, std::shared_ptr<IDirectSoundBuffer8>* object);
    const std::shared_ptr<IDirectSoundBuffer8>& Buffer() const { return buffer_; }

private:
    std::shared_ptr<IDirectSoundBuffer8> buffer_;
};

class IDirectMusicLoader8 {
public:
    // Registers a wave file held in memory (DMUS_OBJ_CLASS | DMUS_OBJ_MEMORY, class segment).
    HRESULT SetObject(const DMUS_OBJECTDESC* desc);
    // Makes the segment of a registered memory object, decoding its wave data or keeping a copy of
    // its MIDI file; the memory may be freed afterwards.
    HRESULT GetObject(const DMUS_OBJECTDESC* desc, std::shared_ptr<IDirectMusicSegment8>* segment);
    HRESULT ReleaseObjectByUnknown(const IDirectMusicSegment8* segment);
    HRESULT CollectGarbage();
    std::size_t CachedObjects() const { return cache_.size(); }

private:
    struct Entry {
        const std::uint8_t* data;
        std::int64_t size;
        std::shared_ptr<IDirectMusicSegment8> segment;
    };
    std::vector<Entry> cache_;
};

class IDirectMusicPerformance8 {
public:
    IDirectMusicPerformance8();
    ~IDirectMusicPerformance8();
    IDirectMusicPerformance8(const IDirectMusicPerformance8&) = delete;
    IDirectMusicPerformance8& operator=(const IDirectMusicPerformance8&) = delete;

    // Opens the output (see DirectSoundSetBackend) and hands out the device object. Fails with
    // DSERR_NODRIVER when there is no audio device.
    HRESULT InitAudio(void* directMusic, std::shared_ptr<IDirectSound8>* directSound, HWND window,
                      DWORD defaultPathType, DWORD pchannels, DWORD flags, void* params);
    // Starts an overlapping voice of the segment on the audio path (none: full volume).
    HRESULT PlaySegmentEx(IDirectMusicSegment8* segment, const wchar_t* name, void* transition, DWORD flags,
                          REFERENCE_TIME start, void** state, void* from, IDirectMusicAudioPath8* path);
    // Stops every voice of the segment; no segment stops every voice.
    HRESULT Stop(IDirectMusicSegment8* segment, void* state, MUSIC_TIME time, DWORD flags);
    // S_OK while any voice of the segment sounds, else S_FALSE.
    HRESULT IsPlaying(IDirectMusicSegment8* segment, void* state);
    HRESULT CreateStandardAudioPath(DWORD type, DWORD pchannels, BOOL activate,
                                    std::shared_ptr<IDirectMusicAudioPath8>* path);
    // Stops everything and closes the audio device.
    HRESULT CloseDown();

    // Pull mode: mixes the next frames of 16-bit stereo at 44.1 kHz into out (2 × frames values).
    HRESULT PullMix(std::int16_t* out, DWORD frames);
    bool Initialised() const { return mixer_ != nullptr; }

private:
    std::shared_ptr<TAudioMixer> mixer_;
};
