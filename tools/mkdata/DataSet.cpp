/*
 * Collects the demo's files in memory and writes them out enciphered, together with a start-up
 * list and a manifest. The upper-cased disk path identifies a file in Add and Find, while the path
 * as spelled goes into the cipher key and the list. Everything must be added before WriteDataSet
 * runs, since it writes only what the set holds at that moment.
 */
#include "DataSet.h"

#include "u_Encrypt.h"

#include "vcl/Cp1252.h"
#include "vcl/Exceptions.h"
#include "vcl/Paths.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace mkdata {

// For example, "Fonts\\demo3.ofs" becomes "FONTS/DEMO3.OFS". A path that cannot be split, or has
// no parts, throws.
std::string DiskPathFor(const std::string& spelled) {
    auto parts = vcl::SplitDataPath(spelled);
    if (!parts || parts->empty())
        throw std::runtime_error("mkdata: unusable data path \"" + spelled + "\"");
    std::string out;
    for (const auto& p : *parts) {
        if (!out.empty())
            out += '/';
        out += vcl::UpperCaseAscii(p);
    }
    return out;
}

void DataSet::Add(const std::string& spelled, KeyKind key, vcl::Bytes bytes, bool inFileList) {
    DataFile f;
    f.spelledPath = spelled;
    f.diskPath = DiskPathFor(spelled);
    f.key = key;
    f.bytes = std::move(bytes);
    f.inFileList = inFileList;
    // The replacement takes over the old entry's place, so the order of the file list and manifest
    // does not change. The linear search also keeps disk paths unique.
    for (auto& old : files_) {
        if (old.diskPath == f.diskPath) {
            old = std::move(f);
            return;
        }
    }
    files_.push_back(std::move(f));
}

void DataSet::AddText(const std::string& spelled, KeyKind key, const vcl::TStringList& lines, bool inFileList) {
    const std::string text = lines.Text();
    Add(spelled, key, vcl::Bytes(text.begin(), text.end()), inFileList);
}

void DataSet::AddFolder(const std::string& spelled) {
    const std::string disk = DiskPathFor(spelled);
    for (const auto& f : folders_)
        if (f == disk)
            return;
    folders_.push_back(disk);
}

// The pointer refers into files_, so a later Add can invalidate it or change what it points to.
const DataFile* DataSet::Find(const std::string& spelled) const {
    const std::string disk = DiskPathFor(spelled);
    for (const auto& f : files_)
        if (f.diskPath == disk)
            return &f;
    return nullptr;
}

vcl::Bytes Encipher(const std::string& spelled, std::int32_t baseKey, vcl::Bytes plain) {
    TEncrypt cipher;
    vcl::TMemoryStream stream(std::move(plain));
    // The key depends on the spelled path as well as the base key, so passing the disk path
    // instead could give bytes the loader cannot read.
    cipher.DecipherStream(stream, TEncrypt::kEncipher, cipher.KeyFromName(spelled, baseKey, false), false);
    return std::move(stream.Data());
}

namespace {

void WriteFile(const std::filesystem::path& path, const vcl::Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("mkdata: cannot write " + path.string());
}

} // namespace

void WriteDataSet(const DataSet& set, const std::string& outDir, const Keys& keys) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(outDir) / "DATAS";
    // Clearing the old tree keeps files dropped from the set from lingering.
    fs::remove_all(root);
    fs::create_directories(root);
    for (const auto& folder : set.Folders())
        fs::create_directories(root / folder);

    std::string manifest;
    vcl::TStringList fileList;
    // These pointers stay valid because the set is const and is not changed here.
    std::vector<const DataFile*> listed;
    for (const auto& f : set.Files()) {
        // An entry added under this name is dropped in favour of the generated list.
        if (f.diskPath == "FILELIST.TXT")
            continue;  // written below, last
        const std::int32_t base = keys.For(f.key);
        WriteFile(root / f.diskPath, Encipher(f.spelledPath, base, f.bytes));
        manifest += f.diskPath + "\t" + f.spelledPath + "\t" + std::to_string(base) + "\n";
        if (f.inFileList)
            listed.push_back(&f);
    }
    // The count comes first: two listed files give "2" and then their two spelled paths.
    fileList.Add(std::to_string(listed.size()));
    for (const DataFile* f : listed)
        fileList.Add(f->spelledPath);
    const std::string text = fileList.Text();
    WriteFile(root / "FILELIST.TXT", Encipher("FILELIST.TXT", keys.file, vcl::Bytes(text.begin(), text.end())));
    manifest += "FILELIST.TXT\tFILELIST.TXT\t" + std::to_string(keys.file) + "\n";

    const std::string manifestPath = (fs::path(outDir) / "datas-manifest.tsv").string();
    WriteFile(manifestPath, vcl::Bytes(manifest.begin(), manifest.end()));
}

} // namespace mkdata
