#include "vcl/Streams.h"

#include "vcl/Exceptions.h"
#include "vcl/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vcl {
namespace {

WriteFaultHook g_writeFault;

std::string FolderOf(const std::string& hostPath) {
    const std::size_t slash = hostPath.rfind('/');
    return slash == std::string::npos ? "." : hostPath.substr(0, slash == 0 ? 1 : slash);
}

std::string BaseName(const std::string& hostPath) {
    const std::size_t slash = hostPath.rfind('/');
    return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

Bytes ReadWhole(const std::string& host, const std::string& shownName) {
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EFOpenError(shownName);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EFOpenError(shownName);
    }
    Bytes bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            throw EFOpenError(shownName);
        }
        if (got == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    ::close(fd);
    return bytes;
}

// Writes to "<folder>/.<name>.tmp-<pid>", syncs and renames it over the target.
void WriteAtomic(const std::string& host, const std::string& shownName, const std::uint8_t* data, std::size_t size) {
    const std::string temp = JoinHostPath(FolderOf(host), "." + BaseName(host) + ".tmp-" + std::to_string(::getpid()));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw EFCreateError(shownName, std::strerror(errno));
    std::size_t written = 0;
    std::string failure;
    while (written < size && failure.empty()) {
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
            written += static_cast<std::size_t>(put);
        }
    }
    if (failure.empty() && ::fsync(fd) != 0)
        failure = std::strerror(errno);
    if (::close(fd) != 0 && failure.empty())
        failure = std::strerror(errno);
    if (failure.empty() && ::rename(temp.c_str(), host.c_str()) != 0)
        failure = std::strerror(errno);
    if (!failure.empty()) {
        ::unlink(temp.c_str());
        throw EFCreateError(shownName, failure);
    }
}

} // namespace

Bytes ReadDataFile(const std::string& spelled) {
    auto host = ResolveExisting(spelled);
    if (!host)
        throw EFOpenError(spelled);
    return ReadWhole(*host, spelled);
}

void WriteDataFile(const std::string& spelled, const std::uint8_t* data, std::size_t size) {
    auto host = ResolveForCreate(spelled);
    if (!host)
        throw EFCreateError(spelled, "no such folder");
    WriteAtomic(*host, spelled, data, size);
}

Bytes ReadHostFile(const std::string& hostPath) { return ReadWhole(hostPath, hostPath); }

void WriteHostFile(const std::string& hostPath, const std::uint8_t* data, std::size_t size) {
    WriteAtomic(hostPath, hostPath, data, size);
}

void SetWriteFaultHook(WriteFaultHook hook) { g_writeFault = std::move(hook); }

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
    if (position_ + n > bytes_.size())
        bytes_.resize(position_ + n);
    std::memcpy(bytes_.data() + position_, src, n);
    position_ += n;
}

} // namespace vcl
