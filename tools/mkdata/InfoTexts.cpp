// The texts of the information pages, "INFOS\<NAME><language>.TXT": kept as UTF-8 sources under
// content/INFOS and written in the game's code page, line by line.
#include "Generators.h"

#include "vcl/Cp1252.h"
#include "vcl/Streams.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace mkdata {

void AddInfoTexts(DataSet& set, const std::string& contentDir) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(contentDir) / "INFOS";
    if (!fs::is_directory(root))
        return;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(root))
        if (e.is_regular_file() && e.path().filename().string()[0] != '.')
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
        const vcl::Bytes raw = vcl::ReadHostFile(p.string());
        // A character the code page lacks would reach the screen as a stand-in; refuse it here.
        const std::string text = vcl::Utf8ToCp1252(std::string(raw.begin(), raw.end()), '\x7F');
        if (text.find('\x7F') != std::string::npos)
            throw std::runtime_error("a character outside the code page in " + p.string());
        vcl::TStringList lines;
        lines.SetText(text);
        set.AddText("INFOS\\" + vcl::UpperCaseAscii(p.filename().string()), KeyKind::File, lines);
    }
}

} // namespace mkdata
