/*
 * Checks how TStringList splits and joins text, and how the Cp1252 helpers convert and change
 * case, with fixed inputs and exact results.
 */
#include "vcl/Cp1252.h"
#include "vcl/Exceptions.h"
#include "vcl/StringList.h"

#include <gtest/gtest.h>

using vcl::TStringList;

TEST(StringList, LineFraming) {
    // CR LF ends one line, but LF CR ends two. A NUL stops the reading, so those inputs carry an
    // explicit length of 5. A line end at the very end adds no empty line.
    const struct { std::string in; std::vector<std::string> out; } cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\nb\rc", {"a", "b", "c"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\n", {"a", ""}},
        {"", {}},
        {"\r\n", {""}},
        {std::string("a\0b\nc", 5), {"a"}},
        {std::string("x\r\ny\0", 5), {"x", "y"}},
        {"last line", {"last line"}},
    };
    for (const auto& c : cases) {
        // The old item shows that SetText replaces the list, even for empty input.
        TStringList list{"old"};
        list.SetText(c.in);
        EXPECT_EQ(list.Lines(), c.out) << "input of " << c.in.size() << " bytes";
    }
}

TEST(StringList, TextEndsEveryLineWithCrLf) {
    EXPECT_EQ((TStringList{"x", "y", "z"}).Text(), "x\r\ny\r\nz\r\n");
    EXPECT_EQ(TStringList{}.Text(), "");
    EXPECT_EQ((TStringList{""}).Text(), "\r\n");
}

TEST(StringList, IndexIsChecked) {
    TStringList list{"a"};
    EXPECT_EQ(list[0], "a");
    EXPECT_THROW(list[1], vcl::ERangeError);
    EXPECT_THROW(list[-1], vcl::ERangeError);
    EXPECT_EQ(list.Get(5), "");
}

TEST(Cp1252, ConvertsBothWays) {
    const std::string w1252 = "\xC4\xD6\xDC\xE4\xF6\xFC\xDF\x80\xB4";  // ÄÖÜäöüß€´
    const std::string utf8 = "\u00C4\u00D6\u00DC\u00E4\u00F6\u00FC\u00DF\u20AC\u00B4";
    EXPECT_EQ(vcl::Cp1252ToUtf8(w1252), utf8);
    EXPECT_EQ(vcl::Utf8ToCp1252(utf8), w1252);
    EXPECT_EQ(vcl::Utf8ToCp1252("a\u4E00b"), "a?b") << "a character the code page lacks";
    EXPECT_EQ(vcl::Utf8ToCp1252("a\xC3"), "a?") << "a cut sequence";
    EXPECT_EQ(vcl::Utf8ToCp1252("\xFF\x41"), "?A");
    EXPECT_EQ(vcl::Cp1252ToUtf8("\x81"), "\uFFFD");
}

TEST(Cp1252, LetterCase) {
    EXPECT_EQ(vcl::UpperCaseAscii("abz\xE4.k7v"), "ABZ\xE4.K7V");
    // DF and F7 stay as they are. E4 becomes C4 by taking off 0x20, but FF becomes 9F and 9A
    // becomes 8A, which that step would not give.
    EXPECT_EQ(vcl::AnsiUpperCase("abz\xE4\xF6\xFC\xDF\xF7\xFF\x9A"), "ABZ\xC4\xD6\xDC\xDF\xF7\x9F\x8A");
    EXPECT_TRUE(vcl::SameTextAscii("Sounds", "SOUNDS"));
    EXPECT_FALSE(vcl::SameTextAscii("Sound", "SOUNDS"));
}
