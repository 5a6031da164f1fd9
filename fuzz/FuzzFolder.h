// A data folder of the fuzz target's own, made once, with plain files (base key 0) so that the
// input is the deciphered text.
#pragma once

#include "u_Encrypt.h"

#include "vcl/Paths.h"

#include <cstdlib>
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
