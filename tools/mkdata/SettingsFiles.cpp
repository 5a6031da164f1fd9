// The design resolution "DEFRESO.TXT" of the demo data, and a settings file "FIRSTINT.CFG" as
// the game writes it, for tests that start the game with known settings.
#include "Generators.h"

namespace mkdata {

void AddSettingsFiles(DataSet& set, const std::string&) {
    set.AddText("DEFRESO.TXT", KeyKind::File, vcl::TStringList{"800", "600"});
}

vcl::TStringList SettingsFileLines(const std::string& screenCode, int language, int antiAliasLevel) {
    return vcl::TStringList{
        screenCode,                        // screen mode
        std::to_string(language),
        "0", "0",                          // mesh set, texture set
        "2", "0",                          // music choice (first track), playing choice
        "39",                              // music volume step
        "-1", "-1",                        // sound on, constant
        "0",                               // font choice
        "0",                               // brightness step
        "-1",                              // hints on
        std::to_string(antiAliasLevel),
        "-1",                              // shadows on
    };
}

} // namespace mkdata
