// A data folder of the fuzz target's own, made once, with plain files (base key 0) so that the
// input is the deciphered text.
#pragma once

#include "u_Encrypt.h"

#include "vcl/Paths.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

inline const std::string& FuzzFolder(const char* name) {
    static const std::string folder = [name] {
        std::string pattern = std::string("/tmp/cairnfall-fuzz-") + name + "-XXXXXX";
        const char* made = mkdtemp(pattern.data());
        return std::string(made ? made : "/tmp");
    }();
    return folder;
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
