/*
 * Ring buffers of PCM are created, filled and controlled here, while the mixer reads them from its
 * own side. CreateSoundBuffer checks the format and registers the new ring in the mixer's stream
 * list, and the destructor takes it out again. Writers call Lock, fill the staging copy, then call
 * Unlock, which is the step that reaches the ring. Play, Stop, position and volume calls just
 * change fields under the mixer's lock, and the next mixed block picks them up.
 */
#include "audio/dsound.h"

#include "audio/mixer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {
std::atomic<TAudioBackend> g_backend{TAudioBackend::Device};
}

void DirectSoundSetBackend(TAudioBackend backend) { g_backend = backend; }
TAudioBackend DirectSoundBackend() { return g_backend; }

IDirectSoundBuffer8::IDirectSoundBuffer8(std::shared_ptr<TAudioMixer> mixer, DWORD size, const WAVEFORMATEX& format)
    : mixer_(std::move(mixer)), size_(size), format_(format), ring_(size, 0) {}

// The stream list holds raw pointers, so the buffer must leave it, under the lock, before its
// memory goes.
IDirectSoundBuffer8::~IDirectSoundBuffer8() {
    if (!mixer_)
        return;
    std::lock_guard<std::mutex> guard(mixer_->lock);
    auto& s = mixer_->streams;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
}

HRESULT IDirectSoundBuffer8::Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2,
                                  DWORD* bytes2, DWORD flags) {
    if (!part1 || !bytes1 || locked_ || offset >= size_ || bytes == 0 || bytes > size_)
        return DSERR_INVALIDPARAM;
    staging_.assign(bytes, 0);
    // A range that runs past the ring's end is split in two. With size_ 1000, offset 900 and bytes
    // 300, part1 gets 100 bytes and part2 the 200 that belong at the ring's start; both lie back
    // to back in staging_.
    const DWORD first = std::min(bytes, size_ - offset);
    *part1 = staging_.data();
    *bytes1 = first;
    if (part2)
        *part2 = first < bytes ? staging_.data() + first : nullptr;
    if (bytes2)
        *bytes2 = bytes - first;
    // A wrapping range needs both second-part outputs; without them no lock is taken.
    if (first < bytes && (!part2 || !bytes2))
        return DSERR_INVALIDPARAM;
    locked_ = true;
    lockOffset_ = offset;
    lockBytes_ = bytes;
    return S_OK;
}

HRESULT IDirectSoundBuffer8::Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) {
    // part1 must be the pointer Lock gave out, and the two counts may not add up to more than was
    // locked. A rejected call leaves the lock held.
    if (!locked_ || part1 != staging_.data() || std::size_t(bytes1) + bytes2 > lockBytes_)
        return DSERR_INVALIDPARAM;
    locked_ = false;
    std::lock_guard<std::mutex> guard(mixer_->lock);
    // What was written back: bytes1 at the offset, then bytes2 from the ring's start.
    const DWORD first = std::min(lockBytes_, size_ - lockOffset_);
    std::memcpy(ring_.data() + lockOffset_, staging_.data(), std::min(bytes1, first));
    if (bytes2 > 0)
        std::memcpy(ring_.data(), staging_.data() + first, std::min(bytes2, lockBytes_ - first));
    return S_OK;
}

HRESULT IDirectSoundBuffer8::Play(DWORD, DWORD, DWORD flags) {
    std::lock_guard<std::mutex> guard(mixer_->lock);
    looping_ = (flags & DSBPLAY_LOOPING) != 0;
    // The cursor is left alone, so play goes on from where Stop or SetCurrentPosition left it.
    playing_ = true;
    return S_OK;
}

HRESULT IDirectSoundBuffer8::Stop() {
    std::lock_guard<std::mutex> guard(mixer_->lock);
    playing_ = false;
    return S_OK;
}

HRESULT IDirectSoundBuffer8::SetCurrentPosition(DWORD position) {
    if (position >= size_)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(mixer_->lock);
    // Rounds down to a whole frame, because the mixer reads whole frames from the cursor: with
    // 4-byte frames, position 10 becomes 8.
    cursor_ = position - position % format_.nBlockAlign;
    phase_ = 0;
    return S_OK;
}

HRESULT IDirectSoundBuffer8::GetCurrentPosition(DWORD* play, DWORD* write) {
    std::lock_guard<std::mutex> guard(mixer_->lock);
    if (play)
        *play = cursor_;
    if (write)
        *write = cursor_;
    return S_OK;
}

HRESULT IDirectSoundBuffer8::SetVolume(LONG level) {
    if (level < DSBVOLUME_MIN || level > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(mixer_->lock);
    volume_ = level;
    return S_OK;
}

HRESULT IDirectSoundBuffer8::GetVolume(LONG* level) {
    if (!level)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(mixer_->lock);
    *level = volume_;
    return S_OK;
}

HRESULT IDirectSoundBuffer8::GetStatus(DWORD* status) {
    if (!status)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(mixer_->lock);
    *status = (playing_ ? DSBSTATUS_PLAYING : 0) | (playing_ && looping_ ? DSBSTATUS_LOOPING : 0);
    return S_OK;
}

HRESULT IDirectSoundBuffer8::Restore() { return S_OK; }

HRESULT IDirectSound8::CreateSoundBuffer(const DSBUFFERDESC* desc, std::shared_ptr<IDirectSoundBuffer8>* buffer,
                                         void*) {
    if (!buffer)
        return DSERR_INVALIDPARAM;
    buffer->reset();
    if (!desc || !desc->lpwfxFormat || !mixer_)
        return DSERR_INVALIDPARAM;
    const WAVEFORMATEX& f = *desc->lpwfxFormat;
    if (f.wFormatTag != WAVE_FORMAT_PCM || f.wBitsPerSample != 16 || f.nChannels < 1 || f.nChannels > 8 ||
        f.nSamplesPerSec < 1000 || f.nSamplesPerSec > 192000 || f.nBlockAlign != f.nChannels * 2)
        return DSERR_BADFORMAT;
    // Whole frames only: the mixer moves the cursor by nBlockAlign and so lands exactly on the
    // ring's end.
    if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX ||
        desc->dwBufferBytes % f.nBlockAlign != 0)
        return DSERR_INVALIDPARAM;
    std::shared_ptr<IDirectSoundBuffer8> b(new IDirectSoundBuffer8(mixer_, desc->dwBufferBytes, f));
    {
        std::lock_guard<std::mutex> guard(mixer_->lock);
        mixer_->streams.push_back(b.get());
    }
    *buffer = std::move(b);
    return S_OK;
}
