// The data-file cipher: every data file except the collision shapes is stored with each byte
// shifted by the next value of a 32-bit LCG seeded with the file's key. A file's key is a base
// key minus a weighted sum of its path as the loader spells it, so the spelling matters
// (letter case aside). A base key of 0 means plain files.
#pragma once

#include "vcl/StringList.h"
#include "vcl/Streams.h"

#include <cstdint>
#include <string>

class TEncrypt {
public:
    // Direction values of Transform.
    static constexpr int kEncipher = 0;
    static constexpr int kDecipher = 1;

    // BaseKey - sum(position * byte) over the path with a..z upper-cased (positions from 1);
    // BaseKey + sum with AddSum. 0 when BaseKey is 0. vcl::EIntOverflow when the result
    // leaves 32 bits.
    std::int32_t KeyFromName(const std::string& Name, std::int32_t BaseKey, bool AddSum) const;

    // Enciphers (Direction 0) or deciphers (Direction 1) the whole stream in place; other
    // directions change nothing. Runs for Key 0 too. The program's random generator is left as
    // it was. TableMode is not supported and raises vcl::Exception.
    void Transform(vcl::TMemoryStream& Stream, int Direction, std::int32_t Key, bool TableMode) const;

    // Transform, except that Key 0 leaves the stream alone.
    void DecipherStream(vcl::TMemoryStream& Stream, int Direction, std::int32_t Key, bool TableMode) const;

    // Reads an enciphered text file into List (its old lines go). With UseKeyFromName the key is
    // KeyFromName(FileName, Key, false). vcl::EFOpenError when the file cannot be read; List is
    // then unchanged.
    void LoadList(const std::string& FileName, int Direction, vcl::TStringList& List, std::int32_t Key,
                  bool TableMode, bool UseKeyFromName) const;

    // Writes List as CR LF-terminated lines, enciphered, replacing the file atomically.
    // vcl::EFCreateError when it cannot be written; the old file then stays as it was.
    void SaveList(const std::string& FileName, int Direction, const vcl::TStringList& List, std::int32_t Key,
                  bool TableMode, bool UseKeyFromName) const;

    // Bare names of the non-folder entries matching a mask such as "Sounds\S*.K7V"; names
    // beginning with a point are skipped. A missing folder gives an empty list.
    void ListFiles(const std::string& Mask, vcl::TStringList& List) const;

    // What the binary loaders do: read the whole file and decipher it under the key derived from
    // its spelled path and the base key. vcl::EFOpenError when the file cannot be read.
    vcl::TMemoryStream LoadFile(const std::string& FileName, std::int32_t BaseKey) const;
};

// The two base keys: text files of the game and the files it writes use SettingsCipherKey, all
// other data files FileCipherKey. Start-up sets both to the build's key.
extern std::int32_t FileCipherKey;
extern std::int32_t SettingsCipherKey;

// The one cipher object, created at start-up.
extern TEncrypt* Cipher;

// The key stream itself: shifts each byte by the top 8 bits of the next LCG state from `seed`
// (added for enciphering, subtracted for deciphering).
void ApplyKeyStream(std::uint8_t* data, std::size_t size, std::uint32_t seed, bool decipher);
