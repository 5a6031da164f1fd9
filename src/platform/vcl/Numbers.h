// Locale-free number text ('.' is the decimal separator whatever the locale), rounding and
// the Boolean words of the game's text files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vcl {

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
// Values outside the 64-bit range, infinities and NaN raise ERangeError.
std::int64_t Round(double value);

// Toward zero; same range rules as Round.
std::int64_t Trunc(double value);

// Round to a 32-bit result; a value outside that range raises ERangeError.
std::int32_t Round32(double value);

std::string IntToStr(std::int64_t value);

// General format with up to 15 significant digits: "0.5", "12", "-3.25", "1E-6", "1.5E20".
std::string FloatToStr(double value);

// Decimal integer with optional sign, surrounding blanks allowed; "$" or "0x" for hexadecimal.
// Empty text, other characters or a value outside 32 bits give no value.
std::optional<std::int32_t> TryStrToInt(const std::string& text);
std::int32_t StrToInt(const std::string& text);            // EConvertError on failure
std::int32_t StrToIntDef(const std::string& text, std::int32_t fallback);

// Real number with '.' as separator and an optional exponent; blanks around it are allowed.
std::optional<double> TryStrToFloat(const std::string& text);
double StrToFloat(const std::string& text);                 // EConvertError on failure
double StrToFloatDef(const std::string& text, double fallback);

// Booleans are written "-1" and "0"; read as a number (0 false, anything else true) or as the
// words "True"/"False" in any letter case.
std::optional<bool> TryStrToBool(const std::string& text);
bool StrToBool(const std::string& text);                    // EConvertError on failure
std::string BoolToStr(bool value);

// Removes leading and trailing bytes <= ' '.
std::string Trim(const std::string& text);

} // namespace vcl
