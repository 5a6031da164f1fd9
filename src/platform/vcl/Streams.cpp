/*
 * Reads and writes whole data files with size limits, clears away leftover temporary files and
 * provides a stream over bytes in memory. Data-file calls resolve a spelled path and then share
 * the same low-level reader and writer with the host-file calls, which take a path as it is. The
 * writer fills a temporary file beside the target and renames it at the end, so a failure before
 * that leaves the old file in place. Two process-wide hooks can replace the temporary name or make
 * a write fail.
 */
#include "vcl/Streams.h"

#include "vcl/Exceptions.h"
#include "vcl/Paths.h"

#include "vcl/Cp1252.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace vcl {
namespace {

WriteFaultHook g_writeFault;
TemporaryNameHook g_temporaryName;

// A bare name gives "." and a file directly under the root gives "/", so joining the result with a
// name yields a usable path.
std::string FolderOf(const std::string& hostPath) {
    const std::size_t slash = hostPath.rfind('/');
    return slash == std::string::npos ? "." : hostPath.substr(0, slash == 0 ? 1 : slash);
}

std::string BaseName(const std::string& hostPath) {
    const std::size_t slash = hostPath.rfind('/');
    return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

constexpr std::size_t kMiB = std::size_t(1) << 20;
const char* const kTempMarker = ".tmp-";
// Must be matched by no other code: the test for temporary names accepts a suffix of any length
// from one character up.
constexpr std::size_t kTempSuffixLength = 12;

// O_NONBLOCK so that a FIFO planted under a data name cannot stall the open; it is refused
// right after as no regular file.
Bytes ReadWhole(const std::string& host, const std::string& shownName, std::size_t maxBytes) {
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw EFOpenError(shownName);
    struct stat st;
    // The open descriptor is examined rather than the path, so the file that was checked is the
    // one that gets read, even if the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EFOpenError(shownName);
    }
    // Closes the descriptor and only builds the exception; the throw stays with the caller.
    const auto tooLarge = [&] {
        ::close(fd);
        return EDamagedFile(shownName, "larger than " + std::to_string(maxBytes) + " bytes");
    };
    // Checked before the reserve below, so an oversized file costs no memory.
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes)
        throw tooLarge();
    Bytes bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            // A signal interrupted the call before any data arrived, so it is simply repeated.
            if (errno == EINTR)
                continue;
            ::close(fd);
            throw EFOpenError(shownName);
        }
        if (got == 0)
            break;
        // The file may grow while it is read.
        if (bytes.size() + static_cast<std::size_t>(got) > maxBytes)
            throw tooLarge();
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    ::close(fd);
    return bytes;
}

// Returns twelve letters and digits. getrandom may deliver fewer bytes than asked, so the loop
// continues from where it stopped, and the fallback fills only the bytes still missing.
std::string RandomSuffix() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uint8_t raw[kTempSuffixLength];
    std::size_t got = 0;
    while (got < sizeof raw) {
        const ssize_t n = ::getrandom(raw + got, sizeof raw - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    if (got < sizeof raw) {
        std::random_device rd;  // getrandom unavailable: the library's own source
        for (std::size_t i = got; i < sizeof raw; ++i)
            raw[i] = static_cast<std::uint8_t>(rd());
    }
    std::string out;
    // The array size includes the closing zero byte, so one is subtracted to leave 62 characters.
    for (std::uint8_t b : raw)
        out += alphabet[b % (sizeof alphabet - 1)];
    return out;
}

// Opens a new temporary file beside the target: exclusive, never through a link, under a name
// no one can guess in advance. Mode 0666 less the umask, as any new file of ours gets.
int CreateTemporary(const std::string& host, std::string& temp) {
    // The temporary file must share the target's folder, because rename cannot move a file between
    // file systems. For "1.LVL" the name starts ".1.LVL.tmp-", the shape IsTemporaryWriteName
    // looks for.
    const std::string prefix = JoinHostPath(FolderOf(host), "." + BaseName(host) + kTempMarker);
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp = prefix + (g_temporaryName ? g_temporaryName() : RandomSuffix());
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only a name already in use is worth another try. Other errors return at once with errno
        // intact, which the caller turns into its message.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Writes to a temporary file in the target's folder, syncs and renames it over the target.
void WriteAtomic(const std::string& host, const std::string& shownName, const std::uint8_t* data, std::size_t size) {
    std::string temp;
    const int fd = CreateTemporary(host, temp);
    if (fd < 0)
        throw EFCreateError(shownName, std::strerror(errno));
    std::size_t written = 0;
    std::string failure;
    // The replacement keeps the permissions the player gave the old file.
    struct stat old;
    // Done before any data is written, so the file already has its final permissions when it takes
    // over the name. If there is no old file, the mode from the open stays.
    if (::stat(host.c_str(), &old) == 0 && S_ISREG(old.st_mode) && ::fchmod(fd, old.st_mode & 0777) != 0)
        failure = std::strerror(errno);
    while (written < size && failure.empty()) {
        // The hook is asked before each piece with the count written so far; false is reported as
        // a full disk.
        if (g_writeFault && !g_writeFault(written)) {
            failure = std::strerror(ENOSPC);
            break;
        }
        const std::size_t want = size - written < 65536 ? size - written : 65536;
        const ssize_t put = ::write(fd, data + written, want);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            failure = std::strerror(errno);
        } else {
            // write may accept less than was offered, so the next round continues after the bytes
            // it took.
            written += static_cast<std::size_t>(put);
        }
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (failure.empty() && ::fsync(fd) != 0)
        failure = std::strerror(errno);
    // The descriptor is closed even after a failure, but an earlier error message is kept because
    // it names the first cause.
    if (::close(fd) != 0 && failure.empty())
        failure = std::strerror(errno);
    // rename replaces the target in one step, so another process opening it sees either the old
    // contents or the new.
    if (failure.empty() && ::rename(temp.c_str(), host.c_str()) != 0)
        failure = std::strerror(errno);
    // The message was saved as text earlier, so the unlink may change errno without harm.
    if (!failure.empty()) {
        ::unlink(temp.c_str());
        throw EFCreateError(shownName, failure);
    }
}

bool EndsWith(const std::string& text, const char* tail) {
    const std::size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

} // namespace

TDataFileKind DataFileKindOf(const std::string& spelled) {
    // The table holds capitals, so the extension is found in any letter case, and only the end of
    // the name counts: "A.OGG.TXT" is a text list.
    const std::string up = UpperCaseAscii(spelled);
    static const struct {
        const char* extension;
        TDataFileKind kind;
    } kinds[] = {
        {".CFG", TDataFileKind::Settings},      {".TXT", TDataFileKind::TextList},
        {".LVL", TDataFileKind::TextList},      {".TUT", TDataFileKind::TextList},
        {".REC", TDataFileKind::TextList},      {".RTG", TDataFileKind::TextList},
        {".OFS", TDataFileKind::TextList},      {".K7G", TDataFileKind::Picture},
        {".K7P", TDataFileKind::Picture},       {".K7M", TDataFileKind::Model},
        {".K7V", TDataFileKind::Sound},         {".MID", TDataFileKind::Sound},
        {".OGG", TDataFileKind::Music},         {".COL", TDataFileKind::CollisionShape},
    };
    for (const auto& k : kinds)
        if (EndsWith(up, k.extension))
            return k.kind;
    return TDataFileKind::Other;
}

// Each limit is far above the largest file of its kind a data folder needs (settings are a few
// hundred bytes, a picture of the largest side the loader takes is 64 MiB unpacked).
std::size_t DataFileLimit(TDataFileKind kind) {
    switch (kind) {
    case TDataFileKind::Settings:
        return 1 * kMiB;
    case TDataFileKind::TextList:
        return 4 * kMiB;
    case TDataFileKind::Picture:
    case TDataFileKind::Model:
    case TDataFileKind::Sound:
        return 64 * kMiB;
    case TDataFileKind::Music:
        return 256 * kMiB;
    case TDataFileKind::CollisionShape:
    case TDataFileKind::Other:
        return 16 * kMiB;
    }
    return 16 * kMiB;
}

// The limit follows from the extension as spelled, before the path is resolved.
Bytes ReadDataFile(const std::string& spelled) { return ReadDataFile(spelled, DataFileLimit(DataFileKindOf(spelled))); }

Bytes ReadDataFile(const std::string& spelled, std::size_t maxBytes) {
    auto host = ResolveExisting(spelled);
    // The spelled name goes into the error, so messages show the path the caller used rather than
    // the host path.
    if (!host)
        throw EFOpenError(spelled);
    return ReadWhole(*host, spelled, maxBytes);
}

void WriteDataFile(const std::string& spelled, const std::uint8_t* data, std::size_t size) {
    auto host = ResolveForCreate(spelled);
    if (!host)
        throw EFCreateError(spelled, "no such folder");
    WriteAtomic(*host, spelled, data, size);
}

bool IsTemporaryWriteName(const std::string& name) {
    const std::size_t marker = name.rfind(kTempMarker);
    // Requires a leading dot and at least one character between it and the marker: ".a.tmp-X"
    // passes and "..tmp-X" does not. The last marker counts, so a target whose own name contains
    // ".tmp-" is handled too.
    if (name.size() < 2 || name[0] != '.' || marker == std::string::npos || marker < 2)
        return false;
    const std::size_t suffix = marker + std::strlen(kTempMarker);
    if (suffix >= name.size())
        return false;
    // RandomSuffix uses letters and digits only, so any other character means the file is not one
    // of these temporaries.
    for (std::size_t i = suffix; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

// Goes by name alone and cannot tell a leftover from a temporary file still being written, so it
// must not run while a write to the same folder is under way.
std::size_t RemoveStaleTemporaryFiles(const std::string& spelledFolder) {
    std::optional<std::string> host;
    auto parts = SplitDataPath(spelledFolder);
    if (spelledFolder.empty() || (parts && parts->empty()))
        host = WorkingFolder();
    else
        host = ResolveExisting(spelledFolder);
    if (!host)
        return 0;
    // Counts files actually removed; one that cannot be deleted is passed over and the rest are
    // still tried.
    std::size_t removed = 0;
    for (const auto& entry : ListFolder(spelledFolder)) {
        if (!IsTemporaryWriteName(entry.name))
            continue;
        // The entry itself, never what a link points at; folders are not ours to remove.
        const std::string path = JoinHostPath(*host, entry.name);
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(path.c_str()) == 0)
            ++removed;
    }
    return removed;
}

Bytes ReadHostFile(const std::string& hostPath) {
    // A tool may be handed any data file, so the largest limit of a kind holds.
    return ReadWhole(hostPath, hostPath, DataFileLimit(TDataFileKind::Music));
}

void WriteHostFile(const std::string& hostPath, const std::uint8_t* data, std::size_t size) {
    WriteAtomic(hostPath, hostPath, data, size);
}

// The hook stays in force for later writes until it is replaced; an empty one restores normal
// behaviour.
void SetWriteFaultHook(WriteFaultHook hook) { g_writeFault = std::move(hook); }
void SetTemporaryNameHook(TemporaryNameHook hook) { g_temporaryName = std::move(hook); }

// Returns fewer bytes than asked near the end and 0 at the end, without an error, so callers must
// check the count. The position must not lie beyond the data, or the unsigned subtraction would
// wrap.
std::size_t TMemoryStream::Read(void* dst, std::size_t n) {
    const std::size_t left = bytes_.size() - position_;
    const std::size_t count = n < left ? n : left;
    if (count)
        std::memcpy(dst, bytes_.data() + position_, count);
    position_ += count;
    return count;
}

void TMemoryStream::Write(const void* src, std::size_t n) {
    if (n == 0)
        return;
    // Writing inside existing data overwrites it and grows the buffer only as needed: with 4 bytes
    // and position 2, writing 3 bytes gives a size of 5. Data after the written part is kept.
    if (position_ + n > bytes_.size())
        bytes_.resize(position_ + n);
    std::memcpy(bytes_.data() + position_, src, n);
    position_ += n;
}

} // namespace vcl
