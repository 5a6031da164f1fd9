// The Ogg Vorbis decoder of the sound layer, shaped after the few decoder calls the music engine
// makes: open over the caller's own data source through read, seek, close and tell callbacks,
// read 16-bit signed little-endian PCM, seek to a time, close. The decoder library stays inside
// this layer; its state is held behind a pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Callbacks over the caller's data source, as the decoder library takes them. Once Open has
// succeeded the decoder owns the source: Clear (or the destructor) hands it to close.
struct TOggCallbacks {
    std::size_t (*read)(void* ptr, std::size_t size, std::size_t count, void* source) = nullptr;
    int (*seek)(void* source, std::int64_t offset, int whence) = nullptr;  // whence: SEEK_SET/CUR/END
    int (*close)(void* source) = nullptr;
    long (*tell)(void* source) = nullptr;
};

// Results of Read below zero. A hole is a gap in the data the decoder can read past.
constexpr long OGG_HOLE = -3;
constexpr long OGG_EBADLINK = -137;
constexpr long OGG_EINVAL = -131;

class TOggVorbisFile {
public:
    TOggVorbisFile();
    ~TOggVorbisFile();  // Clear
    TOggVorbisFile(const TOggVorbisFile&) = delete;
    TOggVorbisFile& operator=(const TOggVorbisFile&) = delete;

    // 0 when the source holds an Ogg Vorbis stream; otherwise a negative result, and the source
    // stays the caller's (close is not called).
    int Open(void* source, const TOggCallbacks& callbacks);
    bool IsOpen() const;
    // Decodes up to length bytes of interleaved 16-bit signed little-endian PCM into buffer:
    // the bytes written, 0 at the end of the stream, or a negative result (OGG_HOLE, ...).
    long Read(char* buffer, int length, int* section);
    // 0 on success.
    int TimeSeek(double seconds);
    // Of the open stream (0 when none is open).
    int Channels() const;
    long Rate() const;
    double TimeTotal() const;
    // Closes the decoder, which closes the source.
    void Clear();

private:
    struct State;
    std::unique_ptr<State> state_;
};
