/*
 * Adapts the vorbisfile library to callbacks in the caller's own form, keeping the library's types
 * out of the interface. Open wires the callbacks and starts the decoder; Read, TimeSeek and the
 * queries then work on that one stream, and Clear ends it. The open flag in State gates them all:
 * without a stream they return an error or zero and do not touch the library.
 */
#include "audio/oggvorbis.h"

#include <vorbis/vorbisfile.h>

// Read passes the library's codes through untranslated, so the public constants must keep equal
// values or callers would misjudge a result.
static_assert(OGG_HOLE == OV_HOLE && OGG_EBADLINK == OV_EBADLINK && OGG_EINVAL == OV_EINVAL,
              "the layer's results are the decoder's");

struct TOggVorbisFile::State {
    OggVorbis_File file{};
    TOggCallbacks callbacks;
    void* source = nullptr;
    bool open = false;
};

TOggVorbisFile::TOggVorbisFile() : state_(std::make_unique<State>()) {}

TOggVorbisFile::~TOggVorbisFile() { Clear(); }

int TOggVorbisFile::Open(void* source, const TOggCallbacks& callbacks) {
    // Runs before the argument check, so even a refused Open has already closed the previous
    // stream and its source.
    Clear();
    if (!callbacks.read)
        return OV_EFAULT;
    state_->callbacks = callbacks;
    state_->source = source;
    // The decoder hands its callbacks only a data source, so the layer's state stands in for it
    // and passes the caller's own source on.
    ov_callbacks cb{};
    cb.read_func = [](void* ptr, std::size_t size, std::size_t count, void* s) -> std::size_t {
        auto* st = static_cast<State*>(s);
        return st->callbacks.read(ptr, size, count, st->source);
    };
    // A callback the caller leaves out stays null in the library's table too; vorbisfile then
    // treats a source without seek as unseekable rather than calling through a null pointer.
    if (callbacks.seek)
        cb.seek_func = [](void* s, ogg_int64_t offset, int whence) -> int {
            auto* st = static_cast<State*>(s);
            return st->callbacks.seek(st->source, static_cast<std::int64_t>(offset), whence);
        };
    if (callbacks.close)
        cb.close_func = [](void* s) -> int {
            auto* st = static_cast<State*>(s);
            return st->callbacks.close(st->source);
        };
    if (callbacks.tell)
        cb.tell_func = [](void* s) -> long {
            auto* st = static_cast<State*>(s);
            return st->callbacks.tell(st->source);
        };
    // The library keeps this State pointer for later callbacks, so the State must stay at one
    // address while the stream is open; the heap allocation gives it that.
    const int r = ov_open_callbacks(state_.get(), &state_->file, nullptr, 0, cb);
    if (r != 0) {
        // A failed open does not close the source; the caller keeps it.
        state_->file = OggVorbis_File{};
        state_->source = nullptr;
        return r;
    }
    state_->open = true;
    return 0;
}

bool TOggVorbisFile::IsOpen() const { return state_->open; }

long TOggVorbisFile::Read(char* buffer, int length, int* section) {
    if (!state_->open)
        return OV_EINVAL;
    int unused = 0;
    // The constants ask for little-endian, two-byte, signed samples. One call may return less than
    // length, so a caller filling a buffer has to loop.
    return ov_read(&state_->file, buffer, length, 0, 2, 1, section ? section : &unused);
}

int TOggVorbisFile::TimeSeek(double seconds) {
    return state_->open ? ov_time_seek(&state_->file, seconds) : OV_EINVAL;
}

int TOggVorbisFile::Channels() const {
    if (!state_->open)
        return 0;
    const vorbis_info* info = ov_info(&state_->file, -1);
    return info ? info->channels : 0;
}

long TOggVorbisFile::Rate() const {
    if (!state_->open)
        return 0;
    const vorbis_info* info = ov_info(&state_->file, -1);
    return info ? info->rate : 0;
}

double TOggVorbisFile::TimeTotal() const {
    if (!state_->open)
        return 0.0;
    // The index -1 asks for the whole source. An unseekable source gives a negative error here,
    // which becomes 0.0.
    const double t = ov_time_total(&state_->file, -1);
    return t < 0 ? 0.0 : t;
}

void TOggVorbisFile::Clear() {
    if (state_->open)
        ov_clear(&state_->file);  // closes the source through the close callback
    state_->open = false;
    state_->source = nullptr;
}
