// The demo data set: every file with the path its loader spells, the base key it is enciphered
// with, and whether the start-up file list names it.
#pragma once

#include "vcl/StringList.h"
#include "vcl/Streams.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

enum class KeyKind { File, Settings, Plain };

struct DataFile {
    std::string spelledPath;   // as the loader spells it, e.g. "GRAPHICS\DEFAULT.K7G"
    std::string diskPath;      // relative to DATAS, '/' separated
    KeyKind key = KeyKind::File;
    vcl::Bytes bytes;          // plain content
    bool inFileList = true;
};

// Upper-case, '/'-separated disk path for a spelled path (repeated separators collapse).
std::string DiskPathFor(const std::string& spelled);

class DataSet {
public:
    // Adds a file; a second file under the same disk path replaces the first.
    void Add(const std::string& spelled, KeyKind key, vcl::Bytes bytes, bool inFileList = true);
    void AddText(const std::string& spelled, KeyKind key, const vcl::TStringList& lines, bool inFileList = true);

    // Adds a folder that must exist even while no file lies in it.
    void AddFolder(const std::string& spelled);

    const std::vector<DataFile>& Files() const { return files_; }
    const std::vector<std::string>& Folders() const { return folders_; }
    const DataFile* Find(const std::string& spelled) const;

private:
    std::vector<DataFile> files_;
    std::vector<std::string> folders_;  // disk paths
};

struct Keys {
    std::int32_t file = 0;
    std::int32_t settings = 0;
    std::int32_t For(KeyKind k) const { return k == KeyKind::File ? file : k == KeyKind::Settings ? settings : 0; }
};

// Writes <outDir>/DATAS (replacing an old one), FILELIST.TXT last, and <outDir>/datas-manifest.tsv
// (disk path, spelled path, base key; tab-separated).
void WriteDataSet(const DataSet& set, const std::string& outDir, const Keys& keys);

// The bytes a file has on disk: the plain content enciphered under its spelled path.
vcl::Bytes Encipher(const std::string& spelled, std::int32_t baseKey, vcl::Bytes plain);

} // namespace mkdata
