// The record file's lines: every field written and read back, the line layout, and the damaged
// forms the reader refuses without touching what it was given.
#include "u_RecordFile.h"

#include "vcl/Numbers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// With a small base the sixteen numbers all differ, so a swapped row or column cannot pass
// unnoticed. For base 0 the first is -3 and the fifth, _21, is 4 * 0.37 - 3 = -1.52.
D3DMATRIX Matrix(float base) {
    D3DMATRIX m{};
    for (int i = 0; i < 16; ++i)
        m.m[i / 4][i % 4] = base + 0.37f * static_cast<float>(i) - 3.0f;
    return m;
}

// Compares the bits, so a number that came back from its text one step off would fail. The matrix
// is sixteen floats with no padding between them, which is what lets memcmp work.
bool SameMatrix(const D3DMATRIX& a, const D3DMATRIX& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Kinds and Matrices must have the same length, since the file holds one count for both. Stones is
// a field of its own with its own line, even though it is 3 here as well.
TRecordFile ThreeStones() {
    TRecordFile r;
    r.Height = 7.125f;
    r.Stones = 3;
    r.Points = 412;
    r.Name = "ANNA \xC4RGER";
    r.Kinds = {1, 15, 2};
    r.Matrices = {Matrix(0.0f), Matrix(1.0e-7f), Matrix(-250.5f)};
    r.Socket = Matrix(0.5f);
    return r;
}

void ExpectSame(const TRecordFile& a, const TRecordFile& b) {
    EXPECT_EQ(a.Height, b.Height);
    EXPECT_EQ(a.Stones, b.Stones);
    EXPECT_EQ(a.Points, b.Points);
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.Kinds, b.Kinds);
    // The sizes are asserted first because the loop indexes both lists by the length of the first.
    // A failed assertion leaves this helper, not the test that called it.
    ASSERT_EQ(a.Matrices.size(), b.Matrices.size());
    for (std::size_t j = 0; j < a.Matrices.size(); ++j)
        EXPECT_TRUE(SameMatrix(a.Matrices[j], b.Matrices[j])) << "stone " << j + 1;
    EXPECT_TRUE(SameMatrix(a.Socket, b.Socket));
}

TEST(RecordFile, LinesFollowTheLayout) {
    const vcl::TStringList lines = RecordFileLines(ThreeStones());
    // Four header lines, the count and the socket's sixteen numbers make 21. Each stone adds its
    // kind and sixteen numbers, 17 in all, so three stones give 72 lines.
    ASSERT_EQ(lines.Count(), 21 + 17 * 3);
    EXPECT_EQ(lines[0], "7.125");
    EXPECT_EQ(lines[1], "3");
    EXPECT_EQ(lines[2], "412");
    EXPECT_EQ(lines[3], "ANNA \xC4RGER");
    EXPECT_EQ(lines[4], "3");
    EXPECT_EQ(lines[5], "1");
    EXPECT_EQ(lines[6], "15");
    EXPECT_EQ(lines[7], "2");
    // Stone 2's matrix begins after the three kinds and stone 1's sixteen numbers, row by row.
    const D3DMATRIX m2 = Matrix(1.0e-7f);
    EXPECT_EQ(lines[8 + 16], vcl::FloatToStr(m2._11));
    EXPECT_EQ(lines[8 + 16 + 4], vcl::FloatToStr(m2._21));
    EXPECT_EQ(lines[8 + 16 + 12], vcl::FloatToStr(m2._41));
    // 8 + 48 + 15 is 71, the last index of the 72 lines.
    EXPECT_EQ(lines[8 + 48 + 15], vcl::FloatToStr(Matrix(0.5f)._44)) << "the socket's last number ends the file";
}

TEST(RecordFile, EveryFieldReadsBackUnchanged) {
    // Fills the header fields to their upper limits: 255 stones, 65535 points and a name of 255
    // characters. The height is tiny and negative, so that its exponent has to survive the text.
    TRecordFile maximal;
    maximal.Height = -1.5e-20f;
    maximal.Stones = 255;
    maximal.Points = 65535;
    maximal.Name = std::string(255, 'W');
    for (int j = 0; j < 255; ++j) {
        // j runs from 0 to 254, so the kinds run from -128 to 126 and cover the negative end of
        // the range.
        maximal.Kinds.push_back(j % 256 - 128);
        maximal.Matrices.push_back(Matrix(static_cast<float>(j) * 1.75f));
    }
    maximal.Socket = Matrix(3.0e30f);
    // Without stones the file is at its shortest: 21 lines, with the socket's matrix straight
    // after the count.
    TRecordFile empty;
    empty.Name = "";

    for (const TRecordFile& original : {ThreeStones(), maximal, empty}) {
        const vcl::TStringList lines = RecordFileLines(original);
        EXPECT_EQ(lines.Count(), RecordFileLineCount(static_cast<int>(original.Kinds.size())));
        TRecordFile read;
        std::string why;
        ASSERT_TRUE(ReadRecordLines(lines, read, why)) << why;
        ExpectSame(read, original);
    }
}

TEST(RecordFile, TheNameIsCutAndKeepsItsLine) {
    // The last case fixes the order of the two steps: the line break is removed before the cut to
    // 255. Cutting first would leave the break and 254 letters, and so one letter too few.
    const struct {
        std::string name, kept;
    } cases[] = {
        {std::string(300, 'A'), std::string(255, 'A')},
        {"TWO\r\nLINES", "TWOLINES"},
        {std::string("NUL\0BYTE", 8), "NULBYTE"},
        {"\n" + std::string(255, 'B'), std::string(255, 'B')},
    };
    for (const auto& c : cases) {
        TRecordFile r = ThreeStones();
        r.Name = c.name;
        const vcl::TStringList lines = RecordFileLines(r);
        vcl::TStringList reread;
        reread.SetText(lines.Text());
        TRecordFile read;
        std::string why;
        ASSERT_TRUE(ReadRecordLines(reread, read, why)) << why;
        EXPECT_EQ(read.Name, c.kept);
        // The kinds stand below the name, so they match only if the name took up exactly one line.
        EXPECT_EQ(read.Kinds, r.Kinds);
    }
}

TEST(RecordFile, ALongNameInAFileIsCutOnReading) {
    vcl::TStringList lines = RecordFileLines(ThreeStones());
    // Put straight into the lines, the long name gets past the writer's cut, so the reader has to
    // make its own.
    lines[3] = std::string(400, 'Q');
    TRecordFile read;
    std::string why;
    ASSERT_TRUE(ReadRecordLines(lines, read, why)) << why;
    EXPECT_EQ(read.Name, std::string(255, 'Q'));
}

TEST(RecordFile, NumbersInOtherSpellingsAreRead) {
    vcl::TStringList lines = RecordFileLines(ThreeStones());
    lines[0] = " 2.5E+1 ";
    lines[2] = "$10";
    lines[9] = "1e-3";
    TRecordFile read;
    std::string why;
    ASSERT_TRUE(ReadRecordLines(lines, read, why)) << why;
    EXPECT_EQ(read.Height, 25.0f);
    EXPECT_EQ(read.Points, 16);
    EXPECT_EQ(read.Matrices[0]._12, 0.001f);
}

TEST(RecordFile, ExtraLinesAfterTheSocketAreIgnored) {
    vcl::TStringList lines = RecordFileLines(ThreeStones());
    // The reader needs at least the number of lines that the count calls for, not exactly that
    // number: here 73 are present and 72 are used.
    lines.Add("whatever");
    TRecordFile read;
    std::string why;
    EXPECT_TRUE(ReadRecordLines(lines, read, why)) << why;
}

TEST(RecordFile, DamagedFilesAreRefusedAndNothingIsHandedOut) {
    const int n = 3;
    const int firstMatrix = 5 + n;
    // The cases sit just past the limits: 256 stones, 65536 points, kinds 128 and -129, and reals
    // beyond the largest float, about 3.4E38. A count of 4 is within its range but calls for 21 +
    // 17 * 4 = 89 lines where 72 are present.
    const struct {
        const char* what;
        std::function<void(vcl::TStringList&)> damage;
    } cases[] = {
        {"empty", [](vcl::TStringList& l) { l.Clear(); }},
        {"header only", [](vcl::TStringList& l) { l.Lines().resize(5); }},
        {"socket's last line missing", [](vcl::TStringList& l) { l.Lines().pop_back(); }},
        {"height not a number", [](vcl::TStringList& l) { l[0] = "tall"; }},
        {"height empty", [](vcl::TStringList& l) { l[0] = ""; }},
        {"height beyond a float", [](vcl::TStringList& l) { l[0] = "1E39"; }},
        {"height NAN", [](vcl::TStringList& l) { l[0] = "NAN"; }},
        {"height INF", [](vcl::TStringList& l) { l[0] = "INF"; }},
        {"stones 256", [](vcl::TStringList& l) { l[1] = "256"; }},
        {"stones -1", [](vcl::TStringList& l) { l[1] = "-1"; }},
        {"stones a real", [](vcl::TStringList& l) { l[1] = "2.5"; }},
        {"points 65536", [](vcl::TStringList& l) { l[2] = "65536"; }},
        {"points -1", [](vcl::TStringList& l) { l[2] = "-1"; }},
        {"points not a number", [](vcl::TStringList& l) { l[2] = "many"; }},
        {"count 256", [](vcl::TStringList& l) { l[4] = "256"; }},
        {"count -1", [](vcl::TStringList& l) { l[4] = "-1"; }},
        {"count larger than the lines", [](vcl::TStringList& l) { l[4] = "4"; }},
        {"count 300", [](vcl::TStringList& l) { l[4] = "300"; }},
        {"count not a number", [](vcl::TStringList& l) { l[4] = "three"; }},
        {"kind 128", [](vcl::TStringList& l) { l[5] = "128"; }},
        {"kind -129", [](vcl::TStringList& l) { l[6] = "-129"; }},
        {"kind not a number", [](vcl::TStringList& l) { l[7] = "blue"; }},
        {"stone matrix not a number", [firstMatrix](vcl::TStringList& l) { l[firstMatrix + 20] = "1,5"; }},
        {"stone matrix empty line", [firstMatrix](vcl::TStringList& l) { l[firstMatrix] = ""; }},
        {"stone matrix beyond a float", [firstMatrix](vcl::TStringList& l) { l[firstMatrix + 47] = "-4E38"; }},
        {"socket matrix not a number", [firstMatrix](vcl::TStringList& l) { l[firstMatrix + 48 + 3] = "x"; }},
    };
    for (const auto& c : cases) {
        // Fresh lines for each case, so that one damage does not hide behind another.
        vcl::TStringList lines = RecordFileLines(ThreeStones());
        c.damage(lines);
        TRecordFile out;
        // Some damage lies in the socket, after the name and points have already been met. The
        // markers survive only if the result is handed out after the last line has passed.
        out.Name = "UNTOUCHED";
        out.Points = 9;
        std::string why;
        EXPECT_FALSE(ReadRecordLines(lines, out, why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        EXPECT_EQ(out.Name, "UNTOUCHED") << c.what;
        EXPECT_EQ(out.Points, 9) << c.what;
        EXPECT_TRUE(out.Kinds.empty()) << c.what;
    }
}

TEST(RecordFile, TheLimitsOfATargetFileReadShapesAndSkipTheHeader) {
    // With ReadHeader off, the height, stones and points lines are not parsed, so text that would
    // otherwise refuse the file passes and the points stay 0. Kind 200 is above the usual limit of
    // 127 but inside the 0 to 255 set here.
    vcl::TStringList lines = RecordFileLines(ThreeStones());
    lines[0] = "not read";
    lines[1] = "-";
    lines[2] = "";
    lines[5] = "200";
    TTowerLimits limits;
    limits.KindMin = 0;
    limits.KindMax = 255;
    limits.ReadHeader = false;
    TRecordFile read;
    std::string why;
    ASSERT_TRUE(ReadRecordLines(lines, read, why, limits)) << why;
    EXPECT_EQ(read.Kinds[0], 200);
    EXPECT_EQ(read.Points, 0);
    lines[6] = "-1";
    EXPECT_FALSE(ReadRecordLines(lines, read, why, limits)) << "a shape number is never negative";
}

} // namespace
