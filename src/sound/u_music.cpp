#include "u_music.h"

#include "u_Encrypt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TMusicServices MusicServices;

LONG VolumeLevel(int Percent) {
    if (Percent < 1)
        return DSBVOLUME_MIN;
    const long double x = 100.0L * std::log(static_cast<long double>(Percent)) / 4.605L - 100.0L;
    return 100 * static_cast<LONG>(std::nearbyint(x));  // the default rounding mode: halves to even
}

// --- sound slots ------------------------------------------------------------------------------

TSoundSegment::TSoundSegment(std::shared_ptr<IDirectMusicPerformance8> APerformance,
                             std::shared_ptr<IDirectMusicLoader8> ALoader, std::shared_ptr<IDirectMusicSegment8> ASegment)
    : Segment(std::move(ASegment)), Loader(std::move(ALoader)), Performance(std::move(APerformance)) {}

TSoundSegment::~TSoundSegment() {
    if (Segment) {
        if (Loader)
            Loader->ReleaseObjectByUnknown(Segment.get());
        if (Downloaded) {
            if (AudioPath)
                Segment->Unload(AudioPath.get());
            else if (Performance)
                Segment->Unload(Performance.get());
        }
        Buffer.reset();
        AudioPath.reset();
        Segment.reset();
    }
    Performance.reset();
}

HRESULT TSoundSegment::Play(DWORD Flags, IDirectMusicAudioPath8* APath) {
    if (!Segment || !Performance)
        return CO_E_NOTINITIALIZED;
    if (!Downloaded)
        return E_FAIL;
    IDirectMusicAudioPath8* path = APath ? APath : AudioPath.get();
    void* state = nullptr;
    return Performance->PlaySegmentEx(Segment.get(), nullptr, nullptr, Flags, 0, &state, nullptr, path);
}

HRESULT TSoundSegment::Download(IDirectMusicAudioPath8* APath) {
    if (!Segment)
        return CO_E_NOTINITIALIZED;
    HRESULT hr;
    if (APath)
        hr = Segment->Download(APath);
    else if (AudioPath)
        hr = Segment->Download(AudioPath.get());
    else
        hr = Segment->Download(Performance.get());
    if (SUCCEEDED(hr))
        Downloaded = true;
    return hr;
}

bool TSoundSegment::IsPlaying() {
    return Segment && Performance && Performance->IsPlaying(Segment.get(), nullptr) == S_OK;
}

HRESULT TSoundSegment::Stop(DWORD Flags) {
    if (!Segment || !Performance)
        return CO_E_NOTINITIALIZED;
    return Performance->Stop(Segment.get(), nullptr, 0, Flags);
}

HRESULT TSoundSegment::SetRepeats(DWORD Count) {
    if (!Segment)
        return CO_E_NOTINITIALIZED;
    return Segment->SetRepeats(Count);
}

// --- Ogg slots: the decoder reads the slot's own memory stream --------------------------------

namespace {

std::size_t StreamRead(void* ptr, std::size_t size, std::size_t nmemb, void* source) {
    auto* s = static_cast<vcl::TMemoryStream*>(source);
    if (size == 0 || nmemb == 0)
        return 0;
    const std::size_t left = s->Size() - s->Position();
    const std::size_t count = std::min(nmemb, left / size);
    return s->Read(ptr, count * size) / size;
}

int StreamSeek(void* source, std::int64_t offset, int whence) {
    auto* s = static_cast<vcl::TMemoryStream*>(source);
    std::int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<std::int64_t>(s->Position());
    else if (whence == SEEK_END)
        base = static_cast<std::int64_t>(s->Size());
    else if (whence != SEEK_SET)
        return -1;
    const std::int64_t size = static_cast<std::int64_t>(s->Size());
    if (offset > size || offset < -size)
        return -1;
    const std::int64_t target = base + offset;
    if (target < 0 || target > size)
        return -1;
    s->Seek(static_cast<std::size_t>(target));
    return 0;
}

int StreamClose(void* source) {
    delete static_cast<vcl::TMemoryStream*>(source);
    return 0;
}

long StreamTell(void* source) { return static_cast<long>(static_cast<vcl::TMemoryStream*>(source)->Position()); }

const TOggCallbacks kStreamCallbacks = {StreamRead, StreamSeek, StreamClose, StreamTell};

// Holes in the data are read past; this many in a row without a sample end the piece.
constexpr int kMaxHolesInARow = 64;

vcl::TMemoryStream CopyOf(vcl::TMemoryStream& source, std::size_t size) {
    const std::size_t n = std::min(size, source.Size());
    return vcl::TMemoryStream(vcl::Bytes(source.Memory(), source.Memory() + n));
}

} // namespace

TOggSegment::TOggSegment() = default;

TOggSegment::~TOggSegment() { Close(); }

void TOggSegment::Close() {
    if (VorbisFile.IsOpen())
        VorbisFile.Clear();  // frees Stream through the close callback
    else
        delete Stream;
    Stream = nullptr;
    Buffer.reset();
    ChunkSize = 0;
    WriteOffset = 0;
    Playing = false;
    Draining = false;
}

DWORD TOggSegment::PlayCursor() {
    DWORD p = 0;
    if (Buffer)
        Buffer->GetCurrentPosition(&p, nullptr);
    return p;
}

// The next pass of a looping piece goes on in the same chunk right behind the last sample of the
// one before, so every chunk written is whole and the ring is never written further ahead than
// one chunk per visit, however short the piece: a piece shorter than a chunk simply takes
// several passes to fill one.
void TOggSegment::FillChunk() {
    if (!VorbisFile.IsOpen() || !Buffer || ChunkSize == 0)
        return;
    DWORD pos = 0;
    int holes = 0;
    while (pos < ChunkSize) {
        int section = 0;
        const long n = VorbisFile.Read(reinterpret_cast<char*>(Staging.data() + pos),
                                       static_cast<int>(ChunkSize - pos), &section);
        if (n == OGG_HOLE && ++holes < kMaxHolesInARow)
            continue;
        if (n > 0 && static_cast<unsigned long>(n) <= ChunkSize - pos) {
            holes = 0;
            pos += static_cast<DWORD>(n);
            passBytes_ += static_cast<DWORD>(n);
            continue;
        }
        // The end of the stream, or damage the decoder cannot read past: the end of the piece.
        // Another pass follows unless none is left or a whole pass gave nothing at all (which
        // would loop for ever without filling anything).
        if (LoopsLeft == 0 || passBytes_ == 0 || VorbisFile.TimeSeek(0.0) != 0) {
            EndPiece(pos);
            return;
        }
        if (LoopsLeft > 0)
            --LoopsLeft;
        passBytes_ = 0;
        holes = 0;
    }
}

// The last chunk: the end of the piece, then silence. Everything in the ring that is not still to
// be heard becomes silence too, and the ring runs on until its cursor has passed the end, so the
// piece is heard whole wherever its end falls in the ring.
void TOggSegment::EndPiece(DWORD pos) {
    std::memset(Staging.data() + pos, 0, ChunkSize - pos);
    const DWORD ring = 4 * ChunkSize;
    const DWORD cursor = PlayCursor();
    const DWORD queued = (WriteOffset + ring - cursor) % ring;
    const DWORD old = WriteOffset;
    if (SUCCEEDED(WriteChunk())) {
        const DWORD free = queued + ChunkSize < ring ? ring - queued - ChunkSize : 0;
        if (free > 0)
            ClearRange((old + ChunkSize) % ring, free);
    }
    ended_ = true;
    Playing = false;
    DrainLeft = queued + pos;
    DrainCursor = cursor;
    Draining = DrainLeft > 0;
    if (Draining)
        Buffer->Play(0, 0, DSBPLAY_LOOPING);
    else
        Buffer->Stop();
}

HRESULT TOggSegment::WriteChunk() {
    return ClearOrCopy(WriteOffset, ChunkSize, Staging.data());
}

HRESULT TOggSegment::ClearRange(DWORD Offset, DWORD Count) {
    return ClearOrCopy(Offset, Count, nullptr);
}

HRESULT TOggSegment::Play() {
    if (!Buffer || !VorbisFile.IsOpen())
        return E_FAIL;
    if (Playing)
        return S_OK;
    if (Draining) {
        Buffer->Stop();
        Draining = false;
    }
    VorbisFile.TimeSeek(0.0);
    passBytes_ = 0;
    ended_ = false;
    Buffer->SetCurrentPosition(0);
    WriteOffset = 0;
    // Two chunks are queued unless the piece ends before: a short piece plays once to its end.
    FillChunk();
    if (!ended_)
        WriteChunk();
    if (!ended_)
        FillChunk();
    if (!ended_)
        WriteChunk();
    if (ended_)
        return S_OK;
    const HRESULT hr = Buffer->Play(0, 0, DSBPLAY_LOOPING);
    Playing = SUCCEEDED(hr);
    return hr;
}

HRESULT TOggSegment::Stop() {
    if (!Buffer)
        return E_FAIL;
    const HRESULT hr = Buffer->Stop();
    Playing = false;
    Draining = false;
    return hr;
}

void TOggSegment::TimerTick() {
    if (!Buffer || ChunkSize == 0)
        return;
    const DWORD ring = 4 * ChunkSize;
    if (Draining) {
        const DWORD cursor = PlayCursor();
        const DWORD played = (cursor + ring - DrainCursor) % ring;
        DrainCursor = cursor;
        if (played >= DrainLeft) {
            Buffer->Stop();
            Draining = false;
            DrainLeft = 0;
        } else {
            DrainLeft -= played;
        }
        return;
    }
    if (!Playing)
        return;
    const DWORD p = PlayCursor();
    DWORD queued = WriteOffset - p;
    if (p > WriteOffset)
        queued += ring;
    if (queued > ChunkSize)
        return;
    FillChunk();
    if (Playing)
        WriteChunk();
}

HRESULT TOggSegment::ClearOrCopy(DWORD Offset, DWORD Count, const std::uint8_t* data) {
    if (!Buffer || ChunkSize == 0)
        return E_FAIL;
    const DWORD ring = 4 * ChunkSize;
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0;
    DWORD n2 = 0;
    HRESULT hr = Buffer->Lock(Offset % ring, Count, &p1, &n1, &p2, &n2, 0);
    if (hr == DSERR_BUFFERLOST) {
        Buffer->Restore();
        hr = Buffer->Lock(Offset % ring, Count, &p1, &n1, &p2, &n2, 0);
    }
    if (FAILED(hr))
        return hr;
    if (data) {
        std::memcpy(p1, data, n1);
        if (p2 && n2)
            std::memcpy(p2, data + n1, n2);
    } else {
        std::memset(p1, 0, n1);
        if (p2 && n2)
            std::memset(p2, 0, n2);
    }
    hr = Buffer->Unlock(p1, n1, p2, n2);
    WriteOffset = (Offset % ring + Count) % ring;
    return hr;
}

// --- the engine -------------------------------------------------------------------------------

TQDMusicEngine::TQDMusicEngine() = default;

TQDMusicEngine::~TQDMusicEngine() {
    // The music slots stop before the device that plays their rings closes.
    for (auto& ogg : Oggs)
        if (ogg) {
            ogg->Stop();
            ogg->Close();
        }
    for (auto& sound : Sounds)
        if (sound && sound->Segment) {
            sound->Stop(0);
            sound.reset();
        }
    Sounds.clear();
    Loader.reset();
    if (Performance) {
        Performance->Stop(nullptr, nullptr, 0, 0);
        Performance->CloseDown();
        Performance.reset();
    }
    Oggs.clear();
    OggCount = 0;
    DirectSound.reset();
    KillTimer(Window, kOggTimerId);
}

HRESULT TQDMusicEngine::Init(HWND AWindow, DWORD PChannels, DWORD DefaultPathType) {
    Window = AWindow;
    auto loader = std::make_shared<IDirectMusicLoader8>();
    auto performance = std::make_shared<IDirectMusicPerformance8>();
    std::shared_ptr<IDirectSound8> directSound;
    const HRESULT hr =
        performance->InitAudio(nullptr, &directSound, Window, DefaultPathType, PChannels, DMUS_AUDIOF_ALL, nullptr);
    if (FAILED(hr))
        return hr;  // no sound device: the engine stays without loader and performance
    Loader = std::move(loader);
    Performance = std::move(performance);
    DirectSound = std::move(directSound);
    SetTimer(Window, kOggTimerId, kOggTimerInterval, &OggTimerProc);
    return hr;
}

vcl::TMemoryStream TQDMusicEngine::ReadFile(const std::string& FileName, int Direction, std::int32_t Key,
                                            bool TableMode, bool UseKeyFromName) const {
    static const TEncrypt fallback;
    const TEncrypt& cipher = Cipher ? *Cipher : fallback;
    if (UseKeyFromName && Direction == TEncrypt::kDecipher && !TableMode)
        return cipher.LoadFile(FileName, Key);
    if (UseKeyFromName)
        Key = cipher.KeyFromName(FileName, Key, false);
    vcl::TMemoryStream stream;
    stream.LoadFromFile(FileName);
    stream.Seek(0);
    cipher.DecipherStream(stream, Direction, Key, TableMode);
    stream.Seek(0);
    return stream;
}

HRESULT TQDMusicEngine::LoadSound(const std::string& FileName, int Slot, int Direction, std::int32_t Key,
                                  bool TableMode, bool UseKeyFromName) {
    vcl::TMemoryStream stream = ReadFile(FileName, Direction, Key, TableMode, UseKeyFromName);
    const std::size_t dot = FileName.rfind('.');
    const bool isMidi = dot != std::string::npos && FileName.compare(dot, std::string::npos, ".mid") == 0;
    return SetSound(stream, stream.Size(), Slot, isMidi);
}

namespace {

template <class T>
std::unique_ptr<T>* ElementOf(std::vector<std::unique_ptr<T>>& slots, std::int32_t count, int slot) {
    if (slot < 1 || slot > count || static_cast<std::size_t>(slot) > slots.size())
        return nullptr;
    return &slots[static_cast<std::size_t>(slot - 1)];
}

} // namespace

std::unique_ptr<TSoundSegment>* TQDMusicEngine::SoundElement(int Slot) { return ElementOf(Sounds, SoundCount, Slot); }

std::unique_ptr<TOggSegment>* TQDMusicEngine::OggElement(int Slot) { return ElementOf(Oggs, OggCount, Slot); }

TSoundSegment* TQDMusicEngine::SoundSlot(int Slot) {
    auto* element = SoundElement(Slot);
    return element ? element->get() : nullptr;
}

TOggSegment* TQDMusicEngine::OggSlot(int Slot) {
    auto* element = OggElement(Slot);
    return element ? element->get() : nullptr;
}

HRESULT TQDMusicEngine::SetSound(vcl::TMemoryStream& AStream, std::size_t Size, int Slot, bool IsMidi) {
    if (!Loader || !Performance)
        return CO_E_NOTINITIALIZED;
    if (Slot == 0 || Slot == SoundCount + 1) {
        // A slot that fails to build still takes its number (it stays empty), so the slots
        // loaded after it keep theirs.
        Sounds.emplace_back();
        ++SoundCount;
        return BuildSound(Sounds.size() - 1, AStream, Size, IsMidi);
    }
    if (auto* old = SoundElement(Slot)) {
        if (*old) {
            (*old)->Stop(0);
            old->reset();
        }
        Loader->CollectGarbage();
        return BuildSound(static_cast<std::size_t>(Slot - 1), AStream, Size, IsMidi);
    }
    return E_FAIL;
}

HRESULT TQDMusicEngine::BuildSound(std::size_t Index, vcl::TMemoryStream& AStream, std::size_t Size, bool IsMidi) {
    // Our loader decodes the wave data while it makes the segment and never reads the block
    // again, so the block only has to live through GetObject.
    const vcl::TMemoryStream block = CopyOf(AStream, Size);
    DMUS_OBJECTDESC desc;
    desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_MEMORY;
    desc.guidClass = CLSID_DirectMusicSegment;
    desc.llMemLength = static_cast<std::int64_t>(block.Size());
    desc.pbMemData = block.Memory();
    HRESULT hr = Loader->SetObject(&desc);
    if (FAILED(hr))
        return hr;
    std::shared_ptr<IDirectMusicSegment8> segment;
    hr = Loader->GetObject(&desc, &segment);
    if (FAILED(hr))
        return hr;
    Sounds[Index] = std::make_unique<TSoundSegment>(Performance, Loader, std::move(segment));
    TSoundSegment& slot = *Sounds[Index];
    if (IsMidi) {
        hr = slot.Segment->SetParam(GUID_StandardMIDIFile, 0xFFFFFFFF, 0, 0, nullptr);
        if (FAILED(hr))
            return hr;
    }
    hr = slot.Download(nullptr);
    if (FAILED(hr))
        return hr;
    hr = Performance->CreateStandardAudioPath(DMUS_APATH_DYNAMIC_STEREO, 128, 1, &slot.AudioPath);
    if (FAILED(hr))
        return hr;
    return slot.AudioPath->GetObjectInPath(DMUS_PCHANNEL_ALL, DMUS_PATH_BUFFER, 0, GUID_NULL, 0,
                                           IID_IDirectSoundBuffer8, &slot.Buffer);
}

HRESULT TQDMusicEngine::PlaySound(DWORD Flags, int Slot, IDirectMusicAudioPath8* APath) {
    const auto* element = SoundElement(Slot);
    if (!element)
        return E_FAIL;
    return *element ? (*element)->Play(Flags, APath) : CO_E_NOTINITIALIZED;
}

HRESULT TQDMusicEngine::StopSound(int Slot) {
    if (Slot == 0) {
        for (auto& slot : Sounds)
            if (slot)
                slot->Stop(0);
    } else if (TSoundSegment* slot = SoundSlot(Slot)) {
        slot->Stop(0);
    }
    return S_OK;
}

bool TQDMusicEngine::IsSoundPlaying(int Slot) {
    TSoundSegment* slot = SoundSlot(Slot);
    return slot && slot->IsPlaying();
}

void TQDMusicEngine::SetSoundVolume(int Percent, int Slot) {
    TSoundSegment* slot = SoundSlot(Slot);
    if (slot && slot->Buffer)
        slot->Buffer->SetVolume(VolumeLevel(Percent));  // a level above 0 is refused; the old one stays
}

void TQDMusicEngine::SetSoundRepeats(int Repeats, int Slot) {
    if (TSoundSegment* slot = SoundSlot(Slot))
        slot->SetRepeats(static_cast<DWORD>(Repeats));  // -1 is DMUS_SEG_REPEAT_INFINITE
}

void TQDMusicEngine::CollectGarbage() {
    if (Loader)
        Loader->CollectGarbage();
}

HRESULT TQDMusicEngine::LoadOgg(const std::string& FileName, int Slot, int Direction, std::int32_t Key,
                                bool TableMode, bool UseKeyFromName) {
    vcl::TMemoryStream stream = ReadFile(FileName, Direction, Key, TableMode, UseKeyFromName);
    return SetOgg(stream, stream.Size(), Slot);
}

HRESULT TQDMusicEngine::SetOgg(vcl::TMemoryStream& AStream, std::size_t Size, int Slot) {
    if (!DirectSound)
        return CO_E_NOTINITIALIZED;
    if (Slot == 0 || Slot == OggCount + 1) {
        // A piece that fails to open leaves OggCount as it was; its element stays behind the
        // last slot and the next append builds in it.
        const std::size_t index = static_cast<std::size_t>(OggCount);
        if (Oggs.size() <= index)
            Oggs.emplace_back();
        const HRESULT hr = OpenOgg(index, AStream, Size);
        if (SUCCEEDED(hr))
            ++OggCount;
        return hr;
    }
    if (auto* old = OggElement(Slot)) {
        if (*old) {
            (*old)->Stop();
            (*old)->Close();
            old->reset();
        }
        return OpenOgg(static_cast<std::size_t>(Slot - 1), AStream, Size);
    }
    return E_FAIL;
}

HRESULT TQDMusicEngine::OpenOgg(std::size_t Index, vcl::TMemoryStream& AStream, std::size_t Size) {
    Oggs[Index] = std::make_unique<TOggSegment>();
    TOggSegment& ogg = *Oggs[Index];
    ogg.Stream = new vcl::TMemoryStream(CopyOf(AStream, Size));
    if (ogg.VorbisFile.Open(ogg.Stream, kStreamCallbacks) != 0) {
        // The decoder does not close what it could not open.
        delete ogg.Stream;
        ogg.Stream = nullptr;
        return E_FAIL;
    }
    return CreateOggBuffer(ogg);
}

HRESULT TQDMusicEngine::CreateOggBuffer(TOggSegment& Ogg) {
    const int channels = Ogg.VorbisFile.Channels();
    const long rate = Ogg.VorbisFile.Rate();
    if (channels < 1 || channels > 8 || rate < 1 || rate > 192000)
        return DSERR_BADFORMAT;
    WAVEFORMATEX format;
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(channels);
    format.nSamplesPerSec = static_cast<DWORD>(rate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(format.nChannels * 2);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    Ogg.ChunkSize = TOggSegment::kChunkBytes;
    Ogg.Staging.assign(TOggSegment::kChunkBytes, 0);
    DSBUFFERDESC desc;
    desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLPOSITIONNOTIFY |
                   DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;
    desc.dwBufferBytes = TOggSegment::kRingBytes;
    desc.lpwfxFormat = &format;
    const HRESULT hr = DirectSound->CreateSoundBuffer(&desc, &Ogg.Buffer, nullptr);
    if (FAILED(hr))
        Ogg.ChunkSize = 0;
    return hr;
}

HRESULT TQDMusicEngine::PlayOgg(int Slot) {
    TOggSegment* ogg = OggSlot(Slot);
    return ogg ? ogg->Play() : E_FAIL;
}

HRESULT TQDMusicEngine::StopOgg(int Slot) {
    if (Slot == 0) {
        for (auto& ogg : Oggs)
            if (ogg)
                ogg->Stop();
    } else if (TOggSegment* ogg = OggSlot(Slot)) {
        ogg->Stop();
    }
    return S_OK;
}

bool TQDMusicEngine::IsOggPlaying(int Slot) {
    TOggSegment* ogg = OggSlot(Slot);
    return ogg && ogg->Playing;
}

void TQDMusicEngine::SetOggVolume(int Percent, int Slot) {
    TOggSegment* ogg = OggSlot(Slot);
    if (ogg && ogg->Buffer)
        ogg->Buffer->SetVolume(VolumeLevel(Percent));
}

void TQDMusicEngine::SetOggLoops(int Loops, int Slot) {
    if (TOggSegment* ogg = OggSlot(Slot))
        ogg->LoopsLeft = Loops;
}

void TQDMusicEngine::TimerTick() {
    for (auto& ogg : Oggs)
        if (ogg)
            ogg->TimerTick();
}

void OggTimerProc(HWND, UINT, std::uintptr_t, DWORD) { MusicServices.FeedMusic(); }
