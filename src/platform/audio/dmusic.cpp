/*
 * Implements a small part of the DirectMusic interfaces on top of a software mixer. The loader
 * registers sound data by address, then turns it into a segment: wave data is decoded at once,
 * while MIDI data waits for SetParam to render it. A segment with samples can be downloaded and
 * then played, which adds a voice to the mixer that InitAudio created. Voices and streams are
 * shared with the mixing side, so the performance's methods touch them under the mixer's lock.
 */
#include "audio/dmusic.h"

#include "audio/midi.h"
#include "audio/mixer.h"
#include "audio/wave.h"

#include <algorithm>
#include <cstdio>

// The code here only compares these ids for equality, so what matters is that they differ from one
// another.
const GUID GUID_NULL{};
const GUID CLSID_DirectMusicSegment{0xC0A1F001u, 0, 0, {}};
const GUID GUID_StandardMIDIFile{0xC0A1F002u, 0, 0, {}};
const GUID IID_IDirectSoundBuffer8{0xC0A1F003u, 0, 0, {}};

// --- segments ---------------------------------------------------------------------------------

HRESULT IDirectMusicSegment8::SetRepeats(DWORD repeats) {
    repeats_ = repeats;
    return S_OK;
}

HRESULT IDirectMusicSegment8::SetParam(const GUID& type, DWORD, DWORD, MUSIC_TIME, void*) {
    if (type != GUID_StandardMIDIFile)
        return E_INVALIDARG;
    if (!isMidi_)
        return DMUS_E_UNSUPPORTED_STREAM;  // wave data is no MIDI file
    if (pcm_)
        return S_OK;  // rendered already
    // Rendering goes into a local buffer, so a failure leaves pcm_ empty and the MIDI bytes in
    // place, and the call can be repeated.
    auto pcm = std::make_shared<TWavePcm>();
    std::string why;
    if (!RenderMidi(midi_.data(), midi_.size(), *pcm, &why)) {
        std::fprintf(stderr, "CAIRNFALL: a MIDI sound cannot be played: %s.\n", why.c_str());
        return E_FAIL;
    }
    pcm_ = std::move(pcm);
    midi_.clear();
    // Clearing alone would keep the capacity; the bytes are no longer needed, since later calls
    // return early once pcm_ is set.
    midi_.shrink_to_fit();
    return S_OK;
}

HRESULT IDirectMusicSegment8::Download(IDirectMusicPerformance8* target) {
    if (!target || !target->Initialised())
        return DMUS_E_NOT_INIT;
    // A MIDI segment has no samples until SetParam has succeeded, so that call must come before
    // Download.
    if (!pcm_)
        return DMUS_E_UNSUPPORTED_STREAM;
    // Downloads are counted, not flagged: after two downloads, one Unload still leaves the count
    // at 1. Both overloads share the counter.
    ++downloads_;
    return S_OK;
}

HRESULT IDirectMusicSegment8::Download(IDirectMusicAudioPath8* target) {
    if (!target)
        return E_INVALIDARG;
    if (!pcm_)
        return DMUS_E_UNSUPPORTED_STREAM;
    ++downloads_;
    return S_OK;
}

HRESULT IDirectMusicSegment8::Unload(IDirectMusicAudioPath8* target) {
    // Refusing at 0 keeps an unmatched Unload from taking the count below zero.
    if (!target || downloads_ == 0)
        return E_INVALIDARG;
    --downloads_;
    return S_OK;
}

HRESULT IDirectMusicSegment8::Unload(IDirectMusicPerformance8* target) {
    if (!target || downloads_ == 0)
        return E_INVALIDARG;
    --downloads_;
    return S_OK;
}

// --- audio paths ------------------------------------------------------------------------------

HRESULT IDirectMusicAudioPath8::GetObjectInPath(DWORD, DWORD stage, DWORD buffer, const GUID&, DWORD index,
                                                const GUID& iid, std::shared_ptr<IDirectSoundBuffer8>* object) {
    if (!object)
        return E_INVALIDARG;
    // Emptied before the checks, so the caller never keeps an old buffer after a failed lookup.
    object->reset();
    if (stage != DMUS_PATH_BUFFER || buffer != 0 || index != 0 || iid != IID_IDirectSoundBuffer8 || !buffer_)
        return DMUS_E_LOADER_OBJECTNOTFOUND;
    *object = buffer_;
    return S_OK;
}

// --- loader -----------------------------------------------------------------------------------

HRESULT IDirectMusicLoader8::SetObject(const DMUS_OBJECTDESC* desc) {
    // Both the class and the memory flag must be set; one alone fails the mask comparison.
    if (!desc || desc->dwSize != sizeof(DMUS_OBJECTDESC) ||
        (desc->dwValidData & (DMUS_OBJ_CLASS | DMUS_OBJ_MEMORY)) != (DMUS_OBJ_CLASS | DMUS_OBJ_MEMORY) ||
        desc->guidClass != CLSID_DirectMusicSegment || !desc->pbMemData || desc->llMemLength <= 0)
        return E_INVALIDARG;
    // Registering the same waiting memory twice adds no second entry. Entries that already have a
    // segment do not count, as their address may since hold other data.
    for (const Entry& e : cache_)
        if (e.data == desc->pbMemData && e.size == desc->llMemLength && !e.segment)
            return S_OK;
    // Only the address and length are stored, so the caller must keep the memory valid until
    // GetObject has consumed it or the entry is dropped.
    cache_.push_back(Entry{desc->pbMemData, desc->llMemLength, nullptr});
    return S_OK;
}

HRESULT IDirectMusicLoader8::GetObject(const DMUS_OBJECTDESC* desc, std::shared_ptr<IDirectMusicSegment8>* segment) {
    if (!segment)
        return E_INVALIDARG;
    segment->reset();
    if (!desc)
        return E_INVALIDARG;
    auto it = std::find_if(cache_.begin(), cache_.end(), [&](const Entry& e) {
        return e.data == desc->pbMemData && e.size == desc->llMemLength;
    });
    if (it == cache_.end())
        return DMUS_E_LOADER_OBJECTNOTFOUND;
    // MIDI is tested first and its bytes are copied unrendered into the segment, which frees the
    // entry from the caller's memory. Clearing the address also means that another request for the
    // same memory needs a new SetObject.
    if (!it->segment && IsStandardMidiFile(it->data, static_cast<std::size_t>(it->size))) {
        it->segment = std::make_shared<IDirectMusicSegment8>(
            std::vector<std::uint8_t>(it->data, it->data + static_cast<std::size_t>(it->size)));
        it->data = nullptr;
    }
    if (!it->segment) {
        auto pcm = std::make_shared<TWavePcm>();
        if (!DecodeWave(it->data, static_cast<std::size_t>(it->size), *pcm)) {
            // Data that cannot be decoded is forgotten, so asking again reports it as not found.
            // The iterator is invalid from here on.
            cache_.erase(it);
            return DMUS_E_UNSUPPORTED_STREAM;
        }
        it->segment = std::make_shared<IDirectMusicSegment8>(std::move(pcm));
        it->data = nullptr;  // decoded: the memory is not read again
    }
    *segment = it->segment;
    return S_OK;
}

HRESULT IDirectMusicLoader8::ReleaseObjectByUnknown(const IDirectMusicSegment8* segment) {
    auto it = std::find_if(cache_.begin(), cache_.end(), [&](const Entry& e) { return e.segment.get() == segment; });
    if (it == cache_.end())
        return S_FALSE;
    // This drops the loader's own reference; a caller still holding the shared pointer keeps the
    // segment alive.
    cache_.erase(it);
    return S_OK;
}

HRESULT IDirectMusicLoader8::CollectGarbage() {
    // Entries not yet turned into a segment are removed, which ends the loader's use of their
    // memory. Decoded ones stay until ReleaseObjectByUnknown.
    cache_.erase(std::remove_if(cache_.begin(), cache_.end(), [](const Entry& e) { return !e.segment; }),
                 cache_.end());
    return S_OK;
}

// --- performance ------------------------------------------------------------------------------

IDirectMusicPerformance8::IDirectMusicPerformance8() = default;

IDirectMusicPerformance8::~IDirectMusicPerformance8() { CloseDown(); }

HRESULT IDirectMusicPerformance8::InitAudio(void*, std::shared_ptr<IDirectSound8>* directSound, HWND, DWORD,
                                            DWORD, DWORD, void*) {
    // A second call is refused until CloseDown has released the mixer.
    if (mixer_)
        return DSERR_INVALIDCALL;
    const TAudioBackend backend = DirectSoundBackend();
    if (backend == TAudioBackend::None)
        return DSERR_NODRIVER;
    auto mixer = std::make_shared<TAudioMixer>();
    // The mixer is still local here, so a device that fails to open leaves the performance
    // uninitialised and InitAudio can be tried again. Other backends get a mixer without a device,
    // to be read through PullMix.
    if (backend == TAudioBackend::Device && !mixer->OpenDevice())
        return DSERR_NODRIVER;
    mixer_ = std::move(mixer);
    if (directSound)
        *directSound = std::make_shared<IDirectSound8>(mixer_);
    return S_OK;
}

HRESULT IDirectMusicPerformance8::PlaySegmentEx(IDirectMusicSegment8* segment, const wchar_t*, void*, DWORD,
                                                REFERENCE_TIME, void** state, void*, IDirectMusicAudioPath8* path) {
    if (state)
        *state = nullptr;
    if (!mixer_)
        return DMUS_E_NOT_INIT;
    if (!segment)
        return E_INVALIDARG;
    if (!segment->IsDownloaded())
        return DMUS_E_NOT_DOWNLOADED_TO_PORT;
    TAudioMixer::Voice v;
    v.pcm = segment->Pcm();
    // The plain pointer serves Stop and IsPlaying as the voice's identity. Playing a segment again
    // adds another voice beside the earlier one.
    v.segment = segment;
    if (path)
        v.volumeOf = path->Buffer();
    // The repeat count is taken at the start, so SetRepeats has to be called before playing.
    v.repeatsLeft = segment->Repeats();
    std::lock_guard<std::mutex> guard(mixer_->lock);
    mixer_->voices.push_back(std::move(v));
    return S_OK;
}

HRESULT IDirectMusicPerformance8::Stop(IDirectMusicSegment8* segment, void*, MUSIC_TIME, DWORD) {
    if (!mixer_)
        return DMUS_E_NOT_INIT;
    std::lock_guard<std::mutex> guard(mixer_->lock);
    auto& v = mixer_->voices;
    // A null segment matches every voice and so stops them all.
    v.erase(std::remove_if(v.begin(), v.end(),
                           [&](const TAudioMixer::Voice& x) { return !segment || x.segment == segment; }),
            v.end());
    return S_OK;
}

HRESULT IDirectMusicPerformance8::IsPlaying(IDirectMusicSegment8* segment, void*) {
    if (!mixer_)
        return DMUS_E_NOT_INIT;
    if (!segment)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(mixer_->lock);
    // One remaining voice is enough, even when the segment was started several times.
    for (const auto& x : mixer_->voices)
        if (x.segment == segment)
            return S_OK;
    return S_FALSE;
}

HRESULT IDirectMusicPerformance8::CreateStandardAudioPath(DWORD type, DWORD, BOOL,
                                                          std::shared_ptr<IDirectMusicAudioPath8>* path) {
    if (!path)
        return E_INVALIDARG;
    path->reset();
    if (!mixer_)
        return DMUS_E_NOT_INIT;
    if (type != DMUS_APATH_DYNAMIC_STEREO)
        return E_INVALIDARG;
    WAVEFORMATEX f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = kMixRate;
    f.wBitsPerSample = 16;
    // Two channels of 16 bits make 2 * 2 = 4 bytes per frame, hence also the factor 4 in the byte
    // rate.
    f.nBlockAlign = 4;
    f.nAvgBytesPerSec = kMixRate * 4;
    // The path's buffer carries only the volume; it is no stream of the mixer.
    std::shared_ptr<IDirectSoundBuffer8> buffer(new IDirectSoundBuffer8(mixer_, 0, f));
    *path = std::make_shared<IDirectMusicAudioPath8>(std::move(buffer));
    return S_OK;
}

HRESULT IDirectMusicPerformance8::CloseDown() {
    if (!mixer_)
        return S_OK;
    // Closed before the lock is taken, so closing never runs with the lock held by this method.
    mixer_->CloseDevice();
    {
        // The inner block releases the guard before mixer_.reset(), because the mutex lives in the
        // mixer and must not be destroyed while locked.
        std::lock_guard<std::mutex> guard(mixer_->lock);
        mixer_->voices.clear();
        // The mixer lists its streams by plain pointer; they are marked as stopped here, not
        // deleted.
        for (IDirectSoundBuffer8* b : mixer_->streams)
            b->playing_ = false;
    }
    mixer_.reset();
    return S_OK;
}

HRESULT IDirectMusicPerformance8::PullMix(std::int16_t* out, DWORD frames) {
    if (!mixer_)
        return DMUS_E_NOT_INIT;
    // Pulling is for a mixer without a device; with one open, a second reader would take frames
    // from the same voices.
    if (mixer_->HasDevice())
        return DSERR_INVALIDCALL;
    if (!out)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(mixer_->lock);
    mixer_->MixLocked(out, frames);
    return S_OK;
}
