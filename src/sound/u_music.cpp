/*
 * Loads, plays and tears down sound effects by slot number, and starts and closes the engine that
 * also owns the Ogg slots. LoadSound deciphers a file through ReadFile and hands the bytes to
 * SetSound, which appends or replaces a slot and lets BuildSound fill it with a segment, an audio
 * path and a buffer. Init has to succeed first, because SetSound refuses to work without Loader
 * and Performance. Later calls look the slot up by number, and a number outside the slots reaches
 * no object.
 */
#include "u_music.h"

#include "u_Encrypt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TMusicServices MusicServices;

// Rounding comes before the factor 100, so levels move in whole decibels: 50 % gives about -15.05,
// rounded to -15, hence -1500. 100 % gives 0, and from 103 % up the result is positive.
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

// Unloading goes through Segment and needs the path or the performance, so all three are still
// held at that point and released afterwards. A segment that was never downloaded is not unloaded.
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
    // The caller's path wins over the slot's own; if there is neither, null is passed on.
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
    // A failed call leaves the flag as it was, so an earlier successful download still counts for
    // Play.
    if (SUCCEEDED(hr))
        Downloaded = true;
    return hr;
}

bool TSoundSegment::IsPlaying() {
    // Compared with S_OK rather than tested with SUCCEEDED, because S_FALSE, the answer for a
    // segment that is not playing, is a success code too.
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

// --- the engine (its Ogg slots: u_music_ogg.cpp) ---------------------------------------------

TQDMusicEngine::TQDMusicEngine() = default;

TQDMusicEngine::~TQDMusicEngine() {
    // The music slots stop before the device that plays their rings closes.
    for (auto& ogg : Oggs)
        if (ogg) {
            ogg->Stop();
            ogg->Close();
        }
    // A slot's destructor unloads its segment through the performance, so the slots have to go
    // before CloseDown.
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
    // The rings were created by DirectSound, so the Ogg slots are dropped before the device is
    // released.
    Oggs.clear();
    OggCount = 0;
    DirectSound.reset();
    KillTimer(Window, kOggTimerId);
}

// The new objects stay in locals until InitAudio succeeds, so a null Loader or Performance
// reliably means "not initialised" to the other methods. Window is set even when Init fails.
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
    // The timer reaches the engine only through MusicServices.FeedMusic, which does nothing by
    // default; until it is set, no ring is refilled.
    SetTimer(Window, kOggTimerId, kOggTimerInterval, &OggTimerProc);
    return hr;
}

// Plain deciphering with a key taken from the name is left wholly to LoadFile, which gets the
// caller's Key unchanged. In the other cases the key is settled here first, and the stream is then
// converted in place and rewound.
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
    // The comparison is exact and starts at the last dot: "a.mid" is MIDI, "a.mid.wav" and "a.MID"
    // are not.
    const bool isMidi = dot != std::string::npos && FileName.compare(dot, std::string::npos, ".mid") == 0;
    return SetSound(stream, stream.Size(), Slot, isMidi);
}

namespace {

template <class T>
std::unique_ptr<T>* ElementOf(std::vector<std::unique_ptr<T>>& slots, std::int32_t count, int slot) {
    // Both limits matter: after a failed append Oggs can hold one element more than OggCount. With
    // a count of 2 and three elements, slot 3 still yields null.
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

// With two slots loaded, 0 or 3 appends, 1 or 2 replaces, and 4 or -1 gives E_FAIL.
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
        // The old sound is gone before the new one is built, so a failed build can leave the slot
        // empty, though its number stays valid.
        if (*old) {
            (*old)->Stop(0);
            old->reset();
        }
        Loader->CollectGarbage();
        return BuildSound(static_cast<std::size_t>(Slot - 1), AStream, Size, IsMidi);
    }
    return E_FAIL;
}

vcl::TMemoryStream TQDMusicEngine::CopyOf(vcl::TMemoryStream& Source, std::size_t Size) {
    // Copying starts at the beginning of the memory whatever the stream's position, and a Size
    // beyond the end is cut to what is there.
    const std::size_t n = std::min(Size, Source.Size());
    return vcl::TMemoryStream(vcl::Bytes(Source.Memory(), Source.Memory() + n));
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
    // From here on a failure leaves the slot filled but incomplete. Without a download Play
    // returns E_FAIL; without a path or buffer it can still play, but SetSoundVolume has no
    // effect.
    Sounds[Index] = std::make_unique<TSoundSegment>(Performance, Loader, std::move(segment));
    TSoundSegment& slot = *Sounds[Index];
    if (IsMidi) {
        // Marks the segment as a standard MIDI file, which has to happen before its instruments
        // are downloaded.
        hr = slot.Segment->SetParam(GUID_StandardMIDIFile, 0xFFFFFFFF, 0, 0, nullptr);
        if (FAILED(hr))
            return hr;
    }
    // AudioPath is still null here, so this downloads to the performance itself.
    hr = slot.Download(nullptr);
    if (FAILED(hr))
        return hr;
    hr = Performance->CreateStandardAudioPath(DMUS_APATH_DYNAMIC_STEREO, 128, 1, &slot.AudioPath);
    if (FAILED(hr))
        return hr;
    // This buffer belongs to the slot's own path, which is what keeps its volume apart from the
    // other slots.
    return slot.AudioPath->GetObjectInPath(DMUS_PCHANNEL_ALL, DMUS_PATH_BUFFER, 0, GUID_NULL, 0,
                                           IID_IDirectSoundBuffer8, &slot.Buffer);
}

// The element is looked up rather than the object, to tell a number outside the slots (E_FAIL)
// from an existing but empty slot (CO_E_NOTINITIALIZED).
HRESULT TQDMusicEngine::PlaySound(DWORD Flags, int Slot, IDirectMusicAudioPath8* APath) {
    const auto* element = SoundElement(Slot);
    if (!element)
        return E_FAIL;
    return *element ? (*element)->Play(Flags, APath) : CO_E_NOTINITIALIZED;
}

// Slot 0 stops every sound. The result is S_OK even for an unknown slot or when a stop fails.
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
