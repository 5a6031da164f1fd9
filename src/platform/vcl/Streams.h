// Whole-file reads and atomic writes through the path resolver, and the in-memory stream the
// loaders decipher and parse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vcl {

using Bytes = std::vector<std::uint8_t>;

// What a data file holds, told by its extension; each kind has a size limit well above what
// such a file needs, so a huge file is refused before it is read into memory.
enum class TDataFileKind { TextList, Settings, Picture, Model, Sound, Music, CollisionShape, Other };
TDataFileKind DataFileKindOf(const std::string& spelled);
std::size_t DataFileLimit(TDataFileKind kind);

// Reads a whole data file named by its spelled path; EFOpenError when it is missing, refused by
// the resolver, not a regular file or unreadable, and EDamagedFile (an EFOpenError) when it is
// larger than the limit of its kind (or than maxBytes).
Bytes ReadDataFile(const std::string& spelled);
Bytes ReadDataFile(const std::string& spelled, std::size_t maxBytes);

// Writes a data file: the bytes go to a temporary file in the same folder, which then replaces
// the old one. EFCreateError when the folder is missing or any write fails; the old file stays.
// The temporary file is made exclusively under an unpredictable name (a link planted there is
// never followed); the new file keeps the old one's permissions.
void WriteDataFile(const std::string& spelled, const std::uint8_t* data, std::size_t size);

// Whether a file name is one of the write's temporary names (".<name>.tmp-<letters and digits>").
bool IsTemporaryWriteName(const std::string& name);

// Removes the temporary files an interrupted write left in a folder named by a spelled path
// ("" is the working folder); returns how many went. Called at start-up, when this process is
// the only instance writing there.
std::size_t RemoveStaleTemporaryFiles(const std::string& spelledFolder);

// Host files outside the data folder (system fonts, files named on a tool's command line).
Bytes ReadHostFile(const std::string& hostPath);             // EFOpenError; up to the Music limit
void WriteHostFile(const std::string& hostPath, const std::uint8_t* data, std::size_t size);  // EFCreateError

// Test seam for the write path: when set, it is asked before each chunk is written with the
// number of bytes already written to the file and returns false to make the write fail as a
// full disk would.
using WriteFaultHook = std::function<bool(std::size_t bytesWritten)>;
void SetWriteFaultHook(WriteFaultHook hook);

// Test seam for the temporary name: when set, it gives the letters after ".tmp-" in place of
// random ones (so a test can plant something at the very name a write will try).
using TemporaryNameHook = std::function<std::string()>;
void SetTemporaryNameHook(TemporaryNameHook hook);

class TMemoryStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(Bytes bytes) : bytes_(std::move(bytes)) {}

    std::uint8_t* Memory() { return bytes_.data(); }
    const std::uint8_t* Memory() const { return bytes_.data(); }
    std::size_t Size() const { return bytes_.size(); }
    std::size_t Position() const { return position_; }
    void Seek(std::size_t position) { position_ = position < bytes_.size() ? position : bytes_.size(); }
    void Clear() { bytes_.clear(); position_ = 0; }

    // Copies up to n bytes from the position on; returns how many were copied.
    std::size_t Read(void* dst, std::size_t n);
    // Writes at the position, growing the stream as needed.
    void Write(const void* src, std::size_t n);

    void LoadFromFile(const std::string& spelled) { bytes_ = ReadDataFile(spelled); position_ = 0; }
    void SaveToFile(const std::string& spelled) const { WriteDataFile(spelled, bytes_.data(), bytes_.size()); }

    Bytes& Data() { return bytes_; }
    const Bytes& Data() const { return bytes_; }

private:
    Bytes bytes_;
    std::size_t position_ = 0;
};

} // namespace vcl
