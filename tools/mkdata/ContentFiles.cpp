// content/DATAS holds the demo's text files as plain sources; each is added under its path
// below DATAS spelled with backslashes, with the base key its kind of file uses.
#include "Generators.h"

#include "vcl/Cp1252.h"
#include "vcl/Streams.h"

#include <algorithm>
#include <filesystem>

namespace mkdata {
namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Game text files and the files the game writes use the settings key; collision shapes are plain.
KeyKind KeyKindFor(const std::string& spelled) {
    const std::string up = vcl::UpperCaseAscii(spelled);
    const std::size_t slash = up.find_last_of('\\');
    const std::string name = slash == std::string::npos ? up : up.substr(slash + 1);
    if (EndsWith(up, ".COL"))
        return KeyKind::Plain;
    static const char* const kSettingsTails[] = {".LVL", ".TUT", ".REC", ".RTG"};
    for (const char* t : kSettingsTails)
        if (EndsWith(up, t))
            return KeyKind::Settings;
    static const char* const kSettingsNames[] = {"FIRSTINT.CFG", "NLS.CFG", "STSIL.TXT", "PRAX.CFG", "CAIRNFALL.CFG"};
    for (const char* n : kSettingsNames)
        if (name == n)
            return KeyKind::Settings;
    // Big-hint texts are read with the settings key, their pictures with the file key.
    if ((up.rfind("BIGHINTS\\", 0) == 0 || up.find("\\BIGHINTS\\") != std::string::npos) && EndsWith(up, ".TXT"))
        return KeyKind::Settings;
    return KeyKind::File;
}

} // namespace

void AddContentFiles(DataSet& set, const std::string& contentDir) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(contentDir) / "DATAS";
    if (!fs::is_directory(root))
        return;
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && e.path().filename().string()[0] != '.')
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& p : files) {
        std::string spelled = fs::relative(p, root).generic_string();
        std::replace(spelled.begin(), spelled.end(), '/', '\\');
        set.Add(spelled, KeyKindFor(spelled), vcl::ReadHostFile(p.string()));
    }
}

} // namespace mkdata
