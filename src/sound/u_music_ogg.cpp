// The music engine's Ogg slots: each piece decoded chunk by chunk into its streaming ring, the
// ring kept filled by the 200 ms timer, looping without a gap and ending whole.
#include "u_music.h"

#include <algorithm>
#include <cstring>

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
