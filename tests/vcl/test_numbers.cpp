/*
 * Checks rounding and the conversions between numbers or booleans and text. Table-driven tests
 * stream the input into the failure message, so a bad row names itself while the others still run.
 * Parsing has two outcomes for bad text: the Try functions return an empty optional, the plain
 * ones raise EConvertError.
 */
#include "vcl/Exceptions.h"
#include "vcl/Numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

TEST(Round, HalvesGoToTheEvenNeighbour) {
    // The ties are exact in binary, so 2.5 really tests going down to 2 and 3.5 going up to 4.
    // Near 1e15 doubles are 0.125 apart, so the added half survives and is a true tie too.
    const struct { double in; std::int64_t out; } cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {2.4999999, 2}, {2.5000001, 3}, {-2.6, -3}, {0.0, 0}, {1e15 + 0.5, 1000000000000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vcl::Round(c.in), c.out) << c.in;
}

TEST(Round, OutOfRangeRaises) {
    EXPECT_THROW(vcl::Round(std::nan("")), vcl::ERangeError);
    EXPECT_THROW(vcl::Round(std::numeric_limits<double>::infinity()), vcl::ERangeError);
    EXPECT_THROW(vcl::Round(1e19), vcl::ERangeError);
    EXPECT_THROW(vcl::Round32(3e9), vcl::ERangeError);
    EXPECT_EQ(vcl::Round32(-2147483648.0), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(vcl::Trunc(-2.9), -2);
}

TEST(FloatToStr, GeneralFormat) {
    // At most 15 significant digits are printed: 123456789012345 stays plain, while 1e15 would
    // need a sixteenth and switches to an exponent. 0.7f shows the error of the float once widened
    // to double.
    const struct { double in; const char* out; } cases[] = {
        {0.0, "0"}, {1.0, "1"}, {-3.25, "-3.25"}, {0.5, "0.5"}, {12.0, "12"}, {100.0, "100"},
        {0.1, "0.1"}, {1.0 / 3.0, "0.333333333333333"}, {0.00001, "0.00001"}, {0.000001, "1E-6"},
        {1.5e20, "1.5E20"}, {123456789012345.0, "123456789012345"}, {1e15, "1E15"}, {0.7f, "0.699999988079071"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vcl::FloatToStr(c.in), c.out) << c.in;
}

TEST(StrToInt, AcceptsAndRefuses) {
    EXPECT_EQ(vcl::StrToInt("42"), 42);
    EXPECT_EQ(vcl::StrToInt(" -17 "), -17);
    EXPECT_EQ(vcl::StrToInt("+5"), 5);
    EXPECT_EQ(vcl::StrToInt("$FF"), 255);
    EXPECT_EQ(vcl::StrToInt("0x10"), 16);
    // Hexadecimal covers the whole 32-bit pattern, so all ones read as -1, while decimal
    // 2147483648 is refused below.
    EXPECT_EQ(vcl::StrToInt("$FFFFFFFF"), -1);
    EXPECT_EQ(vcl::StrToInt("-2147483648"), std::numeric_limits<std::int32_t>::min());
    for (const char* bad : {"", " ", "abc", "12a", "2147483648", "-2147483649", "1.5", "-", "99999999999999999999"})
        EXPECT_FALSE(vcl::TryStrToInt(bad).has_value()) << bad;
    EXPECT_THROW(vcl::StrToInt("x"), vcl::EConvertError);
    EXPECT_EQ(vcl::StrToIntDef("x", 999999), 999999);
}

TEST(StrToFloat, PointIsTheSeparatorWhateverTheLocale) {
    // A locale with a decimal comma, when the machine has one, must not change the result.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_DOUBLE_EQ(vcl::StrToFloat("1.5"), 1.5);
    EXPECT_DOUBLE_EQ(vcl::StrToFloat("-0.25"), -0.25);
    EXPECT_DOUBLE_EQ(vcl::StrToFloat(".5"), 0.5);
    EXPECT_DOUBLE_EQ(vcl::StrToFloat("3."), 3.0);
    EXPECT_DOUBLE_EQ(vcl::StrToFloat("1E-6"), 1e-6);
    EXPECT_DOUBLE_EQ(vcl::StrToFloat(" 2.5e2 "), 250.0);
    EXPECT_DOUBLE_EQ(vcl::StrToFloat("0.699999988079071"), 0.699999988079071);
    EXPECT_EQ(vcl::FloatToStr(2.75), "2.75");
    // The locale belongs to the whole process, so it is put back before later tests run.
    std::setlocale(LC_NUMERIC, "C");
    for (const char* bad : {"", "1,5", "abc", "1e", "e5", ".", "1.2.3", "--1", "1e999"})
        EXPECT_FALSE(vcl::TryStrToFloat(bad).has_value()) << bad;
    EXPECT_DOUBLE_EQ(vcl::StrToFloatDef("x", 4.0), 4.0);
}

TEST(FloatText, RoundTripsThroughText) {
    // Printing 15 digits can lose the last bits, hence a relative tolerance: 1/7 becomes
    // 0.142857142857143, about 1.4e-16 away, with 1.4e-15 allowed.
    for (double v : {0.1, 0.3, 1.0 / 7.0, 123.456, -9.875, 6.02e23, 1.0e-7})
        EXPECT_NEAR(vcl::StrToFloat(vcl::FloatToStr(v)), v, std::fabs(v) * 1e-14) << v;
}

TEST(Booleans, WordsAndNumbers) {
    const struct { const char* in; bool out; } cases[] = {
        {"-1", true}, {"0", false}, {"1", true}, {"2", true}, {"TRUE", true}, {"true", true},
        {"False", false}, {"fAlSe", false}, {" 0 ", false}, {"0.0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vcl::StrToBool(c.in), c.out) << c.in;
    EXPECT_THROW(vcl::StrToBool("yes"), vcl::EConvertError);
    EXPECT_FALSE(vcl::TryStrToBool("").has_value());
    EXPECT_EQ(vcl::BoolToStr(true), "-1");
    EXPECT_EQ(vcl::BoolToStr(false), "0");
}
