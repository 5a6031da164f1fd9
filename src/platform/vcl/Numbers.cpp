/*
 * Turns numbers and Booleans into text and back, and rounds reals to integers with a range check.
 * The parsers share one pattern: a Try function trims the text, checks its whole length and
 * returns no value on bad input, while the plain and Def forms wrap it to throw or to substitute a
 * default. Reals pass through a list of digits and a power of ten in both directions, which keeps
 * the decimal point, and with it the process locale, out of the result.
 */
#include "vcl/Numbers.h"

#include "vcl/Cp1252.h"
#include "vcl/Exceptions.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace vcl {
namespace {

// The range is tested before the cast because converting a double that does not fit is undefined
// behaviour in C++. The lower bound is itself allowed, as -2^63 fits.
std::int64_t CheckedToInt64(double value) {
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!std::isfinite(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0)
        throw ERangeError();
    return static_cast<std::int64_t>(value);
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

} // namespace

std::int64_t Round(double value) {
    if (!std::isfinite(value))
        throw ERangeError();
    // nearbyint follows the current rounding mode, which is round-to-nearest-even by default;
    // do it by hand so that nothing else in the process can change the result.
    double floor = std::floor(value);
    // The difference is in 0..1 for negative values too, because floor goes downward. For -2.5
    // floor is -3 and the difference 0.5; -3 is odd, so the result moves up to -2. For 2.5 floor
    // is 2, already even, and stays.
    const double diff = value - floor;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(floor, 2.0) != 0.0))
        floor += 1.0;
    return CheckedToInt64(floor);
}

std::int64_t Trunc(double value) { return CheckedToInt64(std::trunc(value)); }

std::int32_t Round32(double value) {
    const std::int64_t r = Round(value);
    if (r < std::numeric_limits<std::int32_t>::min() || r > std::numeric_limits<std::int32_t>::max())
        throw ERangeError();
    return static_cast<std::int32_t>(r);
}

std::string IntToStr(std::int64_t value) { return std::to_string(value); }

std::string FloatToStr(double value) {
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    // Negative zero compares equal as well, so it is written without a sign.
    if (value == 0.0)
        return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", value);  // d.dddddddddddddde[+-]xx : 15 digits
    std::string s(buf);
    const std::size_t epos = s.find('e');
    // The exponent is read from the printed text rather than computed, so it already includes a
    // carry from rounding, as when 9.9999999999999999 prints as 1.0 with exponent 1.
    int exponent = std::atoi(s.c_str() + epos + 1);
    std::string mantissa = s.substr(0, epos);
    bool negative = false;
    if (mantissa[0] == '-') {
        negative = true;
        mantissa.erase(0, 1);
    }
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;
    // One digit is kept, since the code below takes the first digit on its own.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out;
    // Fifteen digits can fill at most exponent 14, so larger values switch to the E form: 1.5e20
    // has digits "15" and gives "1.5E20". 0.00001 itself is still written out in full.
    if (exponent >= 15 || std::fabs(value) < 0.00001) {
        out = digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        out += "E" + std::to_string(exponent);
    } else if (exponent < 0) {
        // The zeros between the point and the first digit number one less than the negative
        // exponent: 0.05 has exponent -2, so one zero goes before "5".
        out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
        // With exponent 3 there are four integer digits, so "12" is padded to "1200". With
        // exponent 1 and digits "125" the point falls after the second, giving "12.5".
        if (digits.size() <= intDigits) {
            out = digits + std::string(intDigits - digits.size(), '0');
        } else {
            out = digits.substr(0, intDigits) + "." + digits.substr(intDigits);
        }
    }
    return negative ? "-" + out : out;
}

std::string Trim(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

std::optional<std::int32_t> TryStrToInt(const std::string& text) {
    const std::string t = Trim(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < t.size() && t[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A sign or a base prefix with no digits after it is not a number.
    if (i >= t.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        value = value * base + d;
        // Stopping here keeps the 64-bit value from overflowing however long the text is, since
        // the next step starts from 2^32 at most.
        if (value > 4294967296LL)
            return std::nullopt;
    }
    if (base == 16 && !negative && value <= 0xFFFFFFFFLL)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));  // "$FFFFFFFF" is -1
    // A signed hexadecimal value takes the ordinary range check instead of wrapping: "-$80000000"
    // is the lowest accepted value and "-$80000001" gives none.
    if (negative)
        value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::int32_t StrToInt(const std::string& text) {
    if (auto v = TryStrToInt(text))
        return *v;
    throw EConvertError("'" + text + "' is not a valid integer value");
}

std::int32_t StrToIntDef(const std::string& text, std::int32_t fallback) {
    return TryStrToInt(text).value_or(fallback);
}

// The first pass only checks the form, so the second can read characters without testing them
// again. Digits may be missing on one side of the point: "1." and ".5" are both accepted.
std::optional<double> TryStrToFloat(const std::string& text) {
    const std::string t = Trim(text);
    // Accept exactly: [sign] digits [. digits] [(e|E) [sign] digits], at least one mantissa digit.
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    std::size_t mantissaDigits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') { ++i; ++mantissaDigits; }
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') { ++i; ++mantissaDigits; }
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        std::size_t expDigits = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') { ++i; ++expDigits; }
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != t.size())
        return std::nullopt;
    // Parse by hand in the "C" convention: strtod would follow the process locale.
    std::size_t p = 0;
    bool negative = false;
    if (t[p] == '+' || t[p] == '-') { negative = t[p] == '-'; ++p; }
    std::string digits;
    // Each digit after the point lowers the exponent by one. "12.5e3" collects "125" with a shift
    // of -1, and 3 - 1 makes the text "125e2", which is 12500.
    int pointShift = 0;
    bool afterPoint = false;
    for (; p < t.size() && t[p] != 'e' && t[p] != 'E'; ++p) {
        if (t[p] == '.') { afterPoint = true; continue; }
        digits += t[p];
        if (afterPoint) --pointShift;
    }
    long exponent = 0;
    if (p < t.size()) {
        ++p;
        bool expNeg = false;
        if (t[p] == '+' || t[p] == '-') { expNeg = t[p] == '-'; ++p; }
        for (; p < t.size(); ++p) {
            // Further digits are ignored once the exponent reaches 100000, so a long run of them
            // cannot overflow it.
            if (exponent < 100000) exponent = exponent * 10 + (t[p] - '0');
        }
        if (expNeg) exponent = -exponent;
    }
    // Rebuild as a canonical "digitsE<exp>" string that strtod reads the same in every locale
    // (no decimal point involved).
    const std::string canonical = digits + "e" + std::to_string(exponent + pointShift);
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(canonical.c_str(), &end);
    // A value too large for a double comes back from strtod as infinity and is refused, "1e999"
    // for example.
    if (!std::isfinite(v))
        return std::nullopt;
    return negative ? -v : v;
}

double StrToFloat(const std::string& text) {
    if (auto v = TryStrToFloat(text))
        return *v;
    throw EConvertError("'" + text + "' is not a valid floating point value");
}

double StrToFloatDef(const std::string& text, double fallback) {
    return TryStrToFloat(text).value_or(fallback);
}

std::optional<bool> TryStrToBool(const std::string& text) {
    const std::string t = Trim(text);
    if (SameTextAscii(t, "True"))
        return true;
    if (SameTextAscii(t, "False"))
        return false;
    // The words are tried first because they are not numbers; anything else must parse as a real,
    // so "0.0" is false and "-1" is true.
    if (auto f = TryStrToFloat(t))
        return *f != 0.0;
    return std::nullopt;
}

bool StrToBool(const std::string& text) {
    if (auto v = TryStrToBool(text))
        return *v;
    throw EConvertError("'" + text + "' is not a valid boolean value");
}

std::string BoolToStr(bool value) { return value ? "-1" : "0"; }

} // namespace vcl
