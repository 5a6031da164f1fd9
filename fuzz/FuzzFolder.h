// A data folder of the fuzz target's own, made once, with plain files (base key 0) so that the
// input is the deciphered text.
#pragma once

#include "u_Encrypt.h"

#include "vcl/Paths.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// Removed when the process ends (libFuzzer ends by exit), so runs leave no folders behind.
struct TFuzzFolder {
    std::string path;
    ~TFuzzFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

inline const std::string& FuzzFolder(const char* name) {
    static const TFuzzFolder folder = [name] {
        std::string pattern = std::string("/tmp/cairnfall-fuzz-") + name + "-XXXXXX";
        if (!mkdtemp(pattern.data()))
            __builtin_trap();  // never fall back to a shared folder: it is removed at the end
        return TFuzzFolder{pattern};
    }();
    return folder.path;
}

inline void UseFuzzFolder(const char* name) {
    static TEncrypt cipher;
    vcl::SetWorkingFolder(FuzzFolder(name));
    Cipher = &cipher;
    FileCipherKey = SettingsCipherKey = 0;
}

// Puts the input where the game looks for it, at a host path below the folder ('/' separated).
// A plain write, not the game's atomic one: that syncs to disk, which would slow every run.
inline void WriteFuzzFile(const char* name, const std::string& relative, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(FuzzFolder(name) + "/" + relative, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
