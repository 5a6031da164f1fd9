// The music engine: numbered sound-effect slots (wave files played as overlapping segments, each
// slot with its own volume and repeat count) and numbered Ogg Vorbis music slots, each decoded
// chunk by chunk into a four-chunk streaming ring that the 200 ms timer keeps filled.
#pragma once

#include "audio/dmusic.h"
#include "audio/dsound.h"
#include "audio/oggvorbis.h"
#include "vcl/Streams.h"
#include "win32/winuser.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Hundredths of a decibel for a volume in percent: -10000 below 1 %, else
// 100 × Round(100 × ln(Percent) / 4.605 − 100), halves to even.
LONG VolumeLevel(int Percent);

// One sound slot.
class TSoundSegment {
public:
    TSoundSegment(std::shared_ptr<IDirectMusicPerformance8> APerformance, std::shared_ptr<IDirectMusicLoader8> ALoader,
                  std::shared_ptr<IDirectMusicSegment8> ASegment);
    ~TSoundSegment();
    TSoundSegment(const TSoundSegment&) = delete;
    TSoundSegment& operator=(const TSoundSegment&) = delete;

    HRESULT Play(DWORD Flags, IDirectMusicAudioPath8* APath);
    HRESULT Download(IDirectMusicAudioPath8* APath);
    bool IsPlaying();
    HRESULT Stop(DWORD Flags);
    HRESULT SetRepeats(DWORD Count);

    std::shared_ptr<IDirectMusicSegment8> Segment;
    std::shared_ptr<IDirectMusicLoader8> Loader;
    std::shared_ptr<IDirectMusicPerformance8> Performance;
    std::shared_ptr<IDirectMusicAudioPath8> AudioPath;
    std::shared_ptr<IDirectSoundBuffer8> Buffer;
    bool Downloaded = false;
};

// One Ogg slot: the whole compressed file in memory, decoded into a ring of four chunks.
class TOggSegment {
public:
    static constexpr DWORD kChunkBytes = 88200;
    static constexpr DWORD kRingBytes = 4 * kChunkBytes;

    TOggSegment();
    ~TOggSegment();
    TOggSegment(const TOggSegment&) = delete;
    TOggSegment& operator=(const TOggSegment&) = delete;

    void Close();
    void FillChunk();
    HRESULT WriteChunk();
    HRESULT ClearRange(DWORD Offset, DWORD Count);
    HRESULT Play();
    HRESULT Stop();
    // One visit of the streaming timer.
    void TimerTick();

    vcl::TMemoryStream* Stream = nullptr;  // owned by the decoder once it is open
    TOggVorbisFile VorbisFile;
    std::vector<std::uint8_t> Staging;
    std::shared_ptr<IDirectSoundBuffer8> Buffer;
    DWORD ChunkSize = 0;
    DWORD WriteOffset = 0;
    bool Playing = false;
    std::int32_t LoopsLeft = 0;

    // After the last chunk of a piece is written the ring keeps running until the play cursor
    // has passed the end of the real data (DrainLeft bytes from DrainCursor), then it stops.
    bool Draining = false;
    DWORD DrainLeft = 0;
    DWORD DrainCursor = 0;

private:
    void EndPiece(DWORD pos);
    DWORD PlayCursor();
    // Writes Count bytes at Offset (the staging chunk, or zeros without data) and moves
    // WriteOffset behind them.
    HRESULT ClearOrCopy(DWORD Offset, DWORD Count, const std::uint8_t* data);

    bool ended_ = false;          // the fill reached the end of the piece with no loops left
    std::uint64_t passBytes_ = 0; // decoded since the last seek to the start
};

class TQDMusicEngine {
public:
    TQDMusicEngine();
    ~TQDMusicEngine();
    TQDMusicEngine(const TQDMusicEngine&) = delete;
    TQDMusicEngine& operator=(const TQDMusicEngine&) = delete;

    HRESULT Init(HWND AWindow, DWORD PChannels, DWORD DefaultPathType);

    // Sound slots (1-based).
    HRESULT LoadSound(const std::string& FileName, int Slot, int Direction, std::int32_t Key, bool TableMode,
                      bool UseKeyFromName);
    HRESULT SetSound(vcl::TMemoryStream& AStream, std::size_t Size, int Slot, bool IsMidi);
    HRESULT PlaySound(DWORD Flags, int Slot, IDirectMusicAudioPath8* APath);
    HRESULT StopSound(int Slot);
    bool IsSoundPlaying(int Slot);
    void SetSoundVolume(int Percent, int Slot);
    void SetSoundRepeats(int Repeats, int Slot);
    void CollectGarbage();

    // Ogg slots (1-based).
    HRESULT LoadOgg(const std::string& FileName, int Slot, int Direction, std::int32_t Key, bool TableMode,
                    bool UseKeyFromName);
    HRESULT SetOgg(vcl::TMemoryStream& AStream, std::size_t Size, int Slot);
    HRESULT PlayOgg(int Slot);
    HRESULT StopOgg(int Slot);
    bool IsOggPlaying(int Slot);
    void SetOggVolume(int Percent, int Slot);
    void SetOggLoops(int Loops, int Slot);

    // The work of the streaming timer: every playing Ogg slot in order.
    void TimerTick();

    std::shared_ptr<IDirectMusicLoader8> Loader;
    std::shared_ptr<IDirectMusicPerformance8> Performance;
    std::shared_ptr<IDirectSound8> DirectSound;
    HWND Window = nullptr;
    std::int32_t SoundCount = 0;
    std::vector<std::unique_ptr<TSoundSegment>> Sounds;
    std::int32_t OggCount = 0;
    std::vector<std::unique_ptr<TOggSegment>> Oggs;

private:
    // The element of a slot number, or none outside 1..SoundCount (1..OggCount).
    std::unique_ptr<TSoundSegment>* SoundElement(int Slot);
    std::unique_ptr<TOggSegment>* OggElement(int Slot);
    // The slot object, or none outside the slots or for an empty element.
    TSoundSegment* SoundSlot(int Slot);
    TOggSegment* OggSlot(int Slot);

    HRESULT BuildSound(std::size_t Index, vcl::TMemoryStream& AStream, std::size_t Size, bool IsMidi);
    HRESULT OpenOgg(std::size_t Index, vcl::TMemoryStream& AStream, std::size_t Size);
    HRESULT CreateOggBuffer(TOggSegment& Ogg);
    // The first Size bytes of a stream (at most all of it), in a stream of their own.
    static vcl::TMemoryStream CopyOf(vcl::TMemoryStream& Source, std::size_t Size);
    vcl::TMemoryStream ReadFile(const std::string& FileName, int Direction, std::int32_t Key, bool TableMode,
                                bool UseKeyFromName) const;
};

// The engine's window timer: id 1 on the engine window, every 200 ms.
constexpr UINT kOggTimerId = 1;
constexpr UINT kOggTimerInterval = 200;

// What the music engine needs from outside. The streaming timer's procedure receives no engine:
// the program's wiring points FeedMusic at the shared MusicEngine; tests at their own engine.
struct TMusicServices {
    std::function<void()> FeedMusic = [] {};  // one visit of the timer: the engine's TimerTick
};
extern TMusicServices MusicServices;

// The timer procedure (window timer 1, started by Init, killed by the destructor).
void OggTimerProc(HWND Window, UINT Message, std::uintptr_t TimerId, DWORD Time);
