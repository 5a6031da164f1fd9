/*
 * Converts text between Windows-1252 and UTF-8 and changes or compares letter case byte by byte.
 * Both conversions meet at a Unicode code point: one looks a byte up in the table for 0x80..0x9F
 * and encodes the result, the other decodes UTF-8 and searches the same table backwards. The case
 * functions use fixed byte ranges and no locale, so their results do not depend on the system's
 * settings.
 */
#include "vcl/Cp1252.h"

#include <cstdint>

namespace vcl {
namespace {

// Code points of the bytes 0x80..0x9F; 0 marks an unassigned byte.
const std::uint16_t kHighControls[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// Three bytes are the longest form needed, because the table and the bytes give nothing above
// 0xFFFD. For example 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The result is an int so that -1, for no such character, stays distinct from byte 0xFF. Code
// points 0x80..0x9F themselves also give -1, since the table holds other characters there.
int ByteForCodePoint(std::uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] != 0 && kHighControls[i] == cp)
            return 0x80 + i;
    return -1;
}

} // namespace

std::string Cp1252ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char b : text) {
        std::uint32_t cp = b;
        if (b >= 0x80 && b < 0xA0)
            cp = kHighControls[b - 0x80] ? kHighControls[b - 0x80] : 0xFFFD;
        AppendUtf8(out, cp);
    }
    return out;
}

std::string Utf8ToCp1252(const std::string& utf8, char fallback) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    const std::size_t n = utf8.size();
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp = 0;
        int extra = 0;
        if (b < 0x80) { cp = b; }
        else if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; extra = 1; }
        else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; extra = 2; }
        else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; extra = 3; }
        else { out += fallback; ++i; continue; }
        // The last continuation byte sits at i + extra, so a sequence cut off by the end of the
        // text fails before it is read.
        bool ok = i + static_cast<std::size_t>(extra) < n;
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char c = static_cast<unsigned char>(utf8[i + k]);
            if ((c & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (c & 0x3F);
        }
        // Only the lead byte is skipped, so decoding can pick up again at the very next byte. A
        // text ending in E2 82 therefore yields two fallback characters.
        if (!ok) { out += fallback; ++i; continue; }
        i += 1 + extra;
        const int byte = ByteForCodePoint(cp);
        out += byte < 0 ? fallback : static_cast<char>(byte);
    }
    return out;
}

char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperCaseAscii(std::string text) {
    for (char& c : text)
        c = UpperAscii(c);
    return text;
}

std::string AnsiUpperCase(std::string text) {
    for (char& ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Capitals lie 32 below their small letters here, but only 16 below in the 0x9A..0x9E
        // group, and 0xFF has its capital at 0x9F. 0xDF is outside these ranges and stays.
        if (c >= 'a' && c <= 'z')
            ch = static_cast<char>(c - 32);
        else if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
            ch = static_cast<char>(c - 32);
        else if (c == 0x9A || c == 0x9C || c == 0x9E)
            ch = static_cast<char>(c - 16);
        else if (c == 0xFF)
            ch = static_cast<char>(0x9F);
    }
    return text;
}

bool SameTextAscii(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    return true;
}

} // namespace vcl
