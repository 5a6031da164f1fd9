// Text at run time is Windows-1252 bytes; these helpers convert only at the system boundary
// (message boxes, text input) and give the code page's letter-case rules.
#pragma once

#include <string>

namespace vcl {

// Windows-1252 bytes to UTF-8. The five unassigned bytes map to U+FFFD.
std::string Cp1252ToUtf8(const std::string& text);

// UTF-8 to Windows-1252; characters the code page lacks (and broken sequences) become `fallback`.
std::string Utf8ToCp1252(const std::string& utf8, char fallback = '?');

// Upper-cases only the letters a..z; every other byte stays.
std::string UpperCaseAscii(std::string text);
char UpperAscii(char c);

// Upper-cases every Windows-1252 letter that has a capital (a..z, à..þ except ÷, š, œ, ž, ÿ).
std::string AnsiUpperCase(std::string text);

// Compares two byte strings with a..z and A..Z equal.
bool SameTextAscii(const std::string& a, const std::string& b);

} // namespace vcl
