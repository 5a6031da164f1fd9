// The tangram target file's lines: the tower part with shape numbers, the silhouette box and
// its cells, and the damaged forms the reader refuses.
#include "u_TargetFile.h"

#include "Records.h"

#include "vcl/Numbers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A target file as a level designer writes it: the tower part, then a free line, the box
// (x with 16 added), a free line and one Boolean per cell.
vcl::TStringList TargetLines(const std::vector<std::int32_t>& shapes, int minX, int maxX, int minY, int maxY,
                             const std::function<bool(int, int)>& inside) {
    // Builds the lines independently of the mkdata writer, for the reader to parse. Stone j gets
    // an identity matrix with _41 set to j, so a reader that mixed up the order of the stones or
    // shifted the matrix lines would return the wrong value for stone 1.
    TRecordFile tower;
    tower.Kinds = shapes;
    for (std::size_t j = 0; j < shapes.size(); ++j) {
        D3DMATRIX m{};
        m._11 = m._22 = m._33 = m._44 = 1.0f;
        m._41 = static_cast<float>(j);
        tower.Matrices.push_back(m);
    }
    tower.Socket._44 = 1.0f;
    vcl::TStringList lines = RecordFileLines(tower);
    lines.Add("");
    // The x bounds go lowest first, but the y bounds go highest first. The damage cases below
    // count on this order: box + 0 and + 1 are the lowest and highest x, box + 2 the highest y and
    // box + 3 the lowest y.
    lines.Add(vcl::IntToStr(minX + 16));
    lines.Add(vcl::IntToStr(maxX + 16));
    lines.Add(vcl::IntToStr(maxY));
    lines.Add(vcl::IntToStr(minY));
    lines.Add("");
    // x is the outer loop and y the inner one, so cell (x, y) is entry (x - minX) * height + (y -
    // minY) of the list. The reader must walk the cells in the same order.
    for (int x = minX; x <= maxX; ++x)
        for (int y = minY; y <= maxY; ++y)
            lines.Add(inside(x, y) ? "-1" : "0");
    return lines;
}

// Uneven on purpose in a box that is not square: swapping x and y when reading would move the set
// cells and fail the comparison.
bool Diagonal(int x, int y) { return x == y; }

TEST(TargetFile, BoxCellsAndShapesReadBack) {
    const vcl::TStringList lines = TargetLines({5, 7}, -2, 3, 0, 4, Diagonal);
    // Each stone takes 17 lines, one shape number and 16 matrix elements. The other 27 are the 22
    // before the box in a file without stones, the four bounds and a free line. Here that makes 27
    // + 34 + 30 = 91.
    ASSERT_EQ(lines.Count(), 27 + 17 * 2 + 6 * 5);
    TTargetFile t;
    std::string why;
    ASSERT_TRUE(ReadTargetLines(lines, t, why)) << why;
    EXPECT_EQ(t.Tower.Kinds, (std::vector<std::int32_t>{5, 7}));
    EXPECT_EQ(t.Tower.Matrices[1]._41, 1.0f);
    EXPECT_EQ(t.MinX, -2);
    EXPECT_EQ(t.MaxX, 3);
    EXPECT_EQ(t.MinY, 0);
    EXPECT_EQ(t.MaxY, 4);
    EXPECT_EQ(t.Width(), 6);
    EXPECT_EQ(t.Height(), 5);
    ASSERT_EQ(t.Cells.size(), 30u);
    // The index counts from the lowest x in columns of five cells: (3, 3) is entry (3 + 2) * 5 + 3
    // = 28.
    for (int x = -2; x <= 3; ++x)
        for (int y = 0; y <= 4; ++y)
            EXPECT_EQ(t.Cells[static_cast<std::size_t>((x + 2) * 5 + y)], Diagonal(x, y) ? 1 : 0) << x << "," << y;
}

TEST(TargetFile, TheWholeGridIsABox) {
    TTargetFile t;
    std::string why;
    // The largest box allowed, 31 columns by 53 rows or 1643 cells, with no stones in the tower
    // part.
    ASSERT_TRUE(ReadTargetLines(TargetLines({}, -15, 15, -2, 50, [](int, int) { return true; }), t, why)) << why;
    EXPECT_EQ(t.Cells.size(), static_cast<std::size_t>(kGridCells));
    // Reads into the same target again, so the 1643 cells of the first read must be replaced by
    // the single new one, not added to.
    ASSERT_TRUE(ReadTargetLines(TargetLines({1}, 4, 4, 7, 7, [](int, int) { return true; }), t, why)) << why;
    EXPECT_EQ(t.Cells, std::vector<std::uint8_t>{1}) << "a single-cell box";
}

TEST(TargetFile, CellsAreBooleansInAnySpelling) {
    vcl::TStringList lines = TargetLines({}, 0, 0, 0, 3, [](int, int) { return false; });
    // Without stones the cells start at index 27. The four spellings show that words work in
    // either case, that a number other than 0 counts as true, and that blanks around a number do
    // not matter.
    const int first = TargetCellsLine(0);
    lines[first] = "True";
    lines[first + 1] = "false";
    lines[first + 2] = "7";
    lines[first + 3] = " 0 ";
    TTargetFile t;
    std::string why;
    ASSERT_TRUE(ReadTargetLines(lines, t, why)) << why;
    EXPECT_EQ(t.Cells, (std::vector<std::uint8_t>{1, 0, 1, 0}));
}

TEST(TargetFile, TheHeaderIsNotRead) {
    vcl::TStringList lines = TargetLines({3}, 0, 1, 0, 1, Diagonal);
    // The reader must accept anything in the first three lines. The stone count at index 4 and the
    // shapes from index 5 stay intact, because those are read.
    lines[0] = "";
    lines[1] = "x";
    lines[2] = "-5";
    TTargetFile t;
    std::string why;
    EXPECT_TRUE(ReadTargetLines(lines, t, why)) << why;
}

TEST(TargetFile, DamagedFilesAreRefusedAndNothingIsHandedOut) {
    // Two stones: the box starts on line 22 + 34 = 56, the cells on line 61; the box is 3 x 2.
    const int box = TargetBoxLine(2);
    // Indices count from 0. The count is at 4, the two shapes at 5 and 6, and the first matrix
    // starts at 7, which is what the literal indices below rely on.
    const int cells = TargetCellsLine(2);
    const struct {
        const char* what;
        std::function<void(vcl::TStringList&)> damage;
    } cases[] = {
        {"tower part only", [box](vcl::TStringList& l) { l.Lines().resize(static_cast<std::size_t>(box - 1)); }},
        {"box lines missing", [box](vcl::TStringList& l) { l.Lines().resize(static_cast<std::size_t>(box + 2)); }},
        {"last cell missing", [](vcl::TStringList& l) { l.Lines().pop_back(); }},
        {"shape -1", [](vcl::TStringList& l) { l[5] = "-1"; }},
        {"shape 256", [](vcl::TStringList& l) { l[6] = "256"; }},
        {"count beyond the lines", [](vcl::TStringList& l) { l[4] = "9"; }},
        {"stone matrix damaged", [](vcl::TStringList& l) { l[7 + 3] = "one"; }},
        {"lowest x -16", [box](vcl::TStringList& l) { l[box] = "0"; }},
        {"highest x 16", [box](vcl::TStringList& l) { l[box + 1] = "32"; }},
        {"highest y 51", [box](vcl::TStringList& l) { l[box + 2] = "51"; }},
        {"lowest y -3", [box](vcl::TStringList& l) { l[box + 3] = "-3"; }},
        {"lowest x above the highest", [box](vcl::TStringList& l) { l[box] = "20"; l[box + 1] = "19"; }},
        {"lowest y above the highest", [box](vcl::TStringList& l) { l[box + 2] = "4"; l[box + 3] = "5"; }},
        {"box line not a number", [box](vcl::TStringList& l) { l[box + 1] = "wide"; }},
        {"box larger than the cell lines", [box](vcl::TStringList& l) { l[box + 1] = "30"; }},
        {"cell not a Boolean", [cells](vcl::TStringList& l) { l[cells + 4] = "yes"; }},
        {"cell empty", [cells](vcl::TStringList& l) { l[cells] = ""; }},
    };
    for (const auto& c : cases) {
        // Every case starts from fresh, valid lines, so a refusal comes from that one damage. The
        // bounds carry the offset of 16: "0" means x = -16, and "30" means 14, which is inside the
        // grid but asks for 14 * 2 = 28 cells where six lines exist.
        vcl::TStringList lines = TargetLines({2, 9}, 1, 3, 5, 6, Diagonal);
        c.damage(lines);
        TTargetFile out;
        // A marker value no valid box could hold. If it is still there after the refusal, the
        // reader did not hand out a half-read result.
        out.MinX = 77;
        std::string why;
        EXPECT_FALSE(ReadTargetLines(lines, out, why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        EXPECT_EQ(out.MinX, 77) << c.what;
        EXPECT_TRUE(out.Cells.empty()) << c.what;
        EXPECT_TRUE(out.Tower.Kinds.empty()) << c.what;
    }
}

TEST(TargetFile, EveryFieldTheWriterWritesReadsBack) {
    TTargetFile original;
    // 0 and 255 are the ends of the accepted shape range, since -1 and 256 are refused above.
    original.Tower.Kinds = {0, 9, 255};
    for (int j = 0; j < 3; ++j) {
        D3DMATRIX m{};
        for (int i = 0; i < 16; ++i)
            m.m[i / 4][i % 4] = 0.1f * static_cast<float>(i * (j + 1)) - 0.77f;
        original.Tower.Matrices.push_back(m);
    }
    original.Tower.Socket._42 = 0.5f;
    original.Tower.Socket._44 = 1.0f;
    original.MinX = -15;
    original.MaxX = -11;
    original.MinY = 47;
    original.MaxY = 50;
    for (int i = 0; i < 5 * 4; ++i)
        original.Cells.push_back(i % 3 == 0 ? 1 : 0);

    const vcl::TStringList lines = mkdata::TangramTargetLines(original);
    EXPECT_EQ(lines.Count(), TargetCellsLine(3) + 20);
    EXPECT_EQ(lines[TargetBoxLine(3)], "1") << "x is written with 16 added";
    TTargetFile read;
    std::string why;
    ASSERT_TRUE(ReadTargetLines(lines, read, why)) << why;
    EXPECT_EQ(read.Tower.Kinds, original.Tower.Kinds);
    // Compared exactly, not within a tolerance: the text must carry enough digits to give back the
    // same float for values such as 0.1f * i - 0.77f.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(read.Tower.Matrices[j].m[i / 4][i % 4], original.Tower.Matrices[j].m[i / 4][i % 4]);
    EXPECT_EQ(read.Tower.Socket._42, 0.5f);
    EXPECT_EQ(read.MinX, original.MinX);
    EXPECT_EQ(read.MaxX, original.MaxX);
    EXPECT_EQ(read.MinY, original.MinY);
    EXPECT_EQ(read.MaxY, original.MaxY);
    EXPECT_EQ(read.Cells, original.Cells);
}

TEST(TargetGrid, CellsAreIndexedXOuterYInner) {
    EXPECT_EQ(kGridColumns, 31);
    EXPECT_EQ(kGridRows, 53);
    // The index is (x + 15) * 53 + (y + 2). A step in y moves by one and a step in x by a whole
    // column of 53, so (0, 0) gives 797 and the last cell gives 1642.
    const struct {
        int x, y, index;
    } cases[] = {{-15, -2, 0}, {-15, -1, 1}, {-14, -2, 53}, {0, 0, 15 * 53 + 2}, {15, 50, 31 * 53 - 1}};
    for (const auto& c : cases)
        EXPECT_EQ(GridIndex(c.x, c.y), c.index) << c.x << "," << c.y;
}

} // namespace
