// The progress file's lines: every field written and read back, the spellings the reader takes,
// and the damaged forms it refuses.
#include "u_ProgressFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The flags are written as -1 for true and 0 for false, so FirstStart gives "0" here and
// OnlyDefaultGraphics gives "-1". The level keeps its sign, and the byte \xDC goes out as it
// stands.
TEST(ProgressFile, LinesFollowTheLayout) {
    TProgressFile p;
    p.SetName = "CLASSIC";
    p.Level = -3;
    p.PlayerName = "M\xDCLLER";
    p.FirstStart = false;
    p.OnlyDefaultGraphics = true;
    EXPECT_EQ(ProgressFileLines(p), (vcl::TStringList{"CLASSIC", "-3", "M\xDCLLER", "0", "-1"}));
}

TEST(ProgressFile, EveryFieldReadsBackUnchanged) {
    // Two values for each flag and four levels make sixteen round trips. A reader that swapped the
    // two flags would fail in the rounds where they differ.
    for (const bool firstStart : {false, true})
        for (const bool plain : {false, true})
            for (const std::int32_t level : {-5, 0, 1, 200}) {
                TProgressFile p;
                p.SetName = "SET TWO";
                p.Level = level;
                p.PlayerName = std::string(255, 'Z');
                p.FirstStart = firstStart;
                p.OnlyDefaultGraphics = plain;
                vcl::TStringList lines;
                // Joining the lines into one text and splitting it again does to them what a file
                // does, so a value that broke its line would shift the fields after it.
                lines.SetText(ProgressFileLines(p).Text());
                TProgressFile read;
                std::string why;
                ASSERT_TRUE(ReadProgressLines(lines, read, why)) << why;
                EXPECT_EQ(read.SetName, p.SetName);
                EXPECT_EQ(read.Level, p.Level);
                EXPECT_EQ(read.PlayerName, p.PlayerName);
                EXPECT_EQ(read.FirstStart, firstStart);
                EXPECT_EQ(read.OnlyDefaultGraphics, plain);
            }
}

TEST(ProgressFile, ValuesInOtherSpellings) {
    // A level that is no number falls back to 1 instead of failing the read, while 99999 is handed
    // out without a cap. For the flags a number other than zero is true, so 7 and 0.5 both count,
    // and the words are taken in upper, lower or mixed case.
    const struct {
        std::string level, name, firstStart, plain;
        std::int32_t wantLevel;
        std::string wantName;
        bool wantFirst, wantPlain;
    } cases[] = {
        {"abc", "A", "True", "false", 1, "A", true, false},
        {"", "", "7", "0", 1, "", true, false},
        {" 12 ", std::string(300, 'N'), "FALSE", "tRuE", 12, std::string(255, 'N'), false, true},
        {"99999", "B", "0.5", "-1", 99999, "B", true, true},
    };
    for (const auto& c : cases) {
        TProgressFile read;
        std::string why;
        // The sixth line shows that lines past the fifth do not fail the read.
        ASSERT_TRUE(ReadProgressLines(vcl::TStringList{"S", c.level, c.name, c.firstStart, c.plain, "extra"}, read, why))
            << why;
        EXPECT_EQ(read.Level, c.wantLevel) << c.level;
        EXPECT_EQ(read.PlayerName, c.wantName);
        EXPECT_EQ(read.FirstStart, c.wantFirst) << c.firstStart;
        EXPECT_EQ(read.OnlyDefaultGraphics, c.wantPlain) << c.plain;
    }
}

TEST(ProgressFile, NamesKeepTheirLine) {
    TProgressFile p;
    // Written raw, this name would put X on the level's line and push the rest down. The break
    // characters are dropped with nothing in their place, which gives SETX.
    p.SetName = "SET\r\nX";
    p.PlayerName = "TWO\nLINES";
    vcl::TStringList lines;
    lines.SetText(ProgressFileLines(p).Text());
    TProgressFile read;
    std::string why;
    ASSERT_TRUE(ReadProgressLines(lines, read, why)) << why;
    EXPECT_EQ(read.SetName, "SETX");
    EXPECT_EQ(read.PlayerName, "TWOLINES");
    EXPECT_EQ(read.FirstStart, p.FirstStart);
}

TEST(ProgressFile, DamagedFilesAreRefusedAndNothingIsHandedOut) {
    // Five lines are the least the reader takes. An empty flag is refused, unlike an empty level,
    // which falls back to 1.
    const struct {
        const char* what;
        vcl::TStringList lines;
    } cases[] = {
        {"empty", {}},
        {"four lines", {"S", "1", "N", "-1"}},
        {"first start not a Boolean", {"S", "1", "N", "yes", "0"}},
        {"default graphics not a Boolean", {"S", "1", "N", "0", ""}},
    };
    for (const auto& c : cases) {
        TProgressFile out;
        // A marker: a reader that filled its result before checking the flags would overwrite it.
        out.PlayerName = "UNTOUCHED";
        std::string why;
        EXPECT_FALSE(ReadProgressLines(c.lines, out, why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        EXPECT_EQ(out.PlayerName, "UNTOUCHED") << c.what;
    }
}

TEST(LevelSetSwitch, TheFirstLineNamesTheSet) {
    // The name comes back in the case it was written in. An empty list gives no value at all, not
    // an empty name.
    EXPECT_EQ(ReadLevelSetSwitch(vcl::TStringList{"classic", "ignored"}), std::optional<std::string>("classic"));
    EXPECT_EQ(ReadLevelSetSwitch(vcl::TStringList{}), std::nullopt);
}

} // namespace
