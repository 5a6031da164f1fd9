// Tile footprints: hand-made files read cell by cell, the writer's files read back, and damaged
// files refused with the footprints untouched.
#include "GameTestSupport.h"

#include "TileFootprints.h"

#include <cmath>
#include <cstdio>

using namespace gametest;

namespace {

using Footprints = std::array<TTileFootprint, kMaxTiles + 1>;

// One tile block: the count, a free line, four shifts (x, y), a free line, and per quarter turn
// its cells as written (x, y) followed by a free line.
std::vector<std::string> Block(const std::array<std::array<int, 2>, 4>& shifts,
                               const std::array<std::vector<std::array<int, 2>>, 4>& cells) {
    std::vector<std::string> b = {std::to_string(cells[0].size()), ""};
    for (const auto& s : shifts) {
        b.push_back(std::to_string(s[0]));
        b.push_back(std::to_string(s[1]));
    }
    b.push_back("");
    for (const auto& q : cells) {
        for (const auto& c : q) {
            b.push_back(std::to_string(c[0]));
            b.push_back(std::to_string(c[1]));
        }
        b.push_back("");
    }
    return b;
}

vcl::TStringList File(const std::vector<std::vector<std::string>>& blocks) {
    vcl::TStringList l{"", std::to_string(blocks.size()), ""};
    for (const auto& b : blocks)
        for (const std::string& s : b)
            l.Add(s);
    return l;
}

Footprints Read(const vcl::TStringList& lines) {
    Footprints f{};
    std::string why;
    EXPECT_TRUE(ReadTileFootprints(lines, f, why)) << why;
    return f;
}

const std::array<std::array<int, 2>, 4> kShifts{{{1, -3}, {0, 2}, {-1, 0}, {4, 5}}};

class TileFootprintFile : public GameTest {};

} // namespace

TEST_F(TileFootprintFile, NoTilesNeedsOnlyTheCount) {
    const Footprints f = Read(vcl::TStringList{"", "0"});
    for (const TTileFootprint& t : f)
        EXPECT_EQ(t.CellCount, 0);
}

TEST_F(TileFootprintFile, CellsAndShiftsOfEachQuarterTurn) {
    const auto lines = File({Block(kShifts, {{{{5, 5}, {6, 5}}, {{{5, 5}, {5, 4}}}, {{{5, 5}, {4, 5}}}, {{{0, 10}, {10, 0}}}}})});
    const Footprints f = Read(lines);
    const TTileFootprint& t = f[1];
    EXPECT_EQ(t.CellCount, 2);
    // Shifts are written in half cells.
    EXPECT_EQ(t.OffsetX, (std::array<float, 4>{0.5f, 0.0f, -0.5f, 2.0f}));
    EXPECT_EQ(t.OffsetY, (std::array<float, 4>{-1.5f, 1.0f, 0.0f, 2.5f}));
    // Cells are written from 0 with 5 as the tile's own cell: 5, 5 and 6, 5 are the cell itself
    // and the one to its right.
    EXPECT_EQ(t.CellX[1][0], 0);
    EXPECT_EQ(t.CellY[1][0], 0);
    EXPECT_EQ(t.CellX[2][0], 1);
    EXPECT_EQ(t.CellY[2][0], 0);
    EXPECT_EQ(t.CellY[2][1], -1);
    EXPECT_EQ(t.CellX[2][2], -1);
    EXPECT_EQ(t.CellX[1][3], -5);
    EXPECT_EQ(t.CellY[1][3], 5);
    EXPECT_EQ(t.CellX[2][3], 5);
    EXPECT_EQ(t.CellY[2][3], -5);
    EXPECT_EQ(f[2].CellCount, 0);
}

// A tile of no cells spans 15 lines; one of two cells 31, so the third tile's count is on line
// 3 + 15 + 31 = 49 (and with two cells first, the second count is on line 34).
TEST_F(TileFootprintFile, BlocksFollowEachOther) {
    const auto empty = Block(kShifts, {});
    const auto two = Block(kShifts, {{{{5, 5}, {6, 5}}, {{{5, 5}, {6, 5}}}, {{{5, 5}, {6, 5}}}, {{{5, 5}, {6, 5}}}}});
    const auto one = Block({{{2, 2}, {2, 2}, {2, 2}, {2, 2}}}, {{{{7, 8}}, {{{7, 8}}}, {{{7, 8}}}, {{{7, 8}}}}});
    EXPECT_EQ(empty.size(), 15u);
    EXPECT_EQ(two.size(), 31u);
    const auto lines = File({empty, two, one});
    EXPECT_EQ(lines[18], "2");
    EXPECT_EQ(lines[49], "1");
    const Footprints f = Read(lines);
    EXPECT_EQ(f[1].CellCount, 0);
    EXPECT_EQ(f[1].OffsetX[0], 0.5f);
    EXPECT_EQ(f[2].CellCount, 2);
    EXPECT_EQ(f[3].CellCount, 1);
    EXPECT_EQ(f[3].CellX[1][2], 2);
    EXPECT_EQ(f[3].CellY[1][2], 3);
    EXPECT_EQ(f[3].OffsetY[3], 1.0f);

    const auto lines2 = File({two, one});
    EXPECT_EQ(lines2[34], "1");
    EXPECT_EQ(Read(lines2)[2].CellCount, 1);
}

// The writer's files, the demo's footprints among them, read back cell by cell.
TEST_F(TileFootprintFile, WrittenFootprintsReadBack) {
    std::vector<mkdata::TileFootprintSpec> tiles = mkdata::DemoTileFootprints();
    mkdata::TileFootprintSpec big;
    for (int q = 0; q < 4; ++q) {
        big.shifts[static_cast<std::size_t>(q)] = {q - 2, 3 - q};
        for (int k = 0; k < kMaxTileCells; ++k)
            big.cells[static_cast<std::size_t>(q)].push_back({(k + q) % 11, (k * 3 + q) % 11});
    }
    tiles.push_back(big);
    const Footprints f = Read(mkdata::WriteTileFootprintLines(tiles));
    for (std::size_t t = 1; t <= tiles.size(); ++t) {
        SCOPED_TRACE("tile " + std::to_string(t));
        const mkdata::TileFootprintSpec& s = tiles[t - 1];
        ASSERT_EQ(f[t].CellCount, s.cells[0].size());
        for (std::size_t q = 0; q < 4; ++q) {
            EXPECT_EQ(f[t].OffsetX[q], s.shifts[q][0] / 2.0f);
            EXPECT_EQ(f[t].OffsetY[q], s.shifts[q][1] / 2.0f);
            for (std::size_t k = 1; k <= s.cells[q].size(); ++k) {
                EXPECT_EQ(f[t].CellX[k][q], s.cells[q][k - 1][0] - 5);
                EXPECT_EQ(f[t].CellY[k][q], s.cells[q][k - 1][1] - 5);
            }
        }
    }
    // The demo's cube (shape 8) covers exactly its own cell in every turn.
    ASSERT_EQ(f[8].CellCount, 1);
    for (std::size_t q = 0; q < 4; ++q) {
        const int bx = static_cast<int>(std::nearbyint(0.5 - f[8].OffsetX[q] - 0.5));
        const int by = static_cast<int>(std::nearbyint(0.5 - f[8].OffsetY[q] - 1.0));
        EXPECT_EQ(bx + f[8].CellX[1][q], 0);
        EXPECT_EQ(by + f[8].CellY[1][q], 0);
    }
}

// Damaged files: nothing of them is taken.
TEST_F(TileFootprintFile, DamagedFilesAreRefusedWhole) {
    const auto good = Block(kShifts, {{{{5, 5}}, {{{5, 5}}}, {{{5, 5}}}, {{{5, 5}}}}});
    struct Row {
        const char* name;
        vcl::TStringList lines;
    };
    auto withLine = [&](int index, const std::string& text) {
        vcl::TStringList l = File({good, good});
        l[index] = text;
        return l;
    };
    vcl::TStringList shortFile = File({good, good});
    shortFile.Lines().resize(shortFile.Count() - 2);
    const std::vector<Row> rows = {
        {"empty", vcl::TStringList{}},
        {"no count", vcl::TStringList{"", ""}},
        {"sixteen tiles", withLine(1, "16")},
        {"negative tiles", withLine(1, "-1")},
        {"more tiles than blocks", withLine(1, "3")},
        {"cut short", shortFile},
        {"thirty-one cells", withLine(3, "31")},
        {"cell count past the end", withLine(3, "30")},
        {"shift not a number", withLine(5, "half")},
        {"cell beyond a signed byte", withLine(14, "133")},
        {"cell below a signed byte", withLine(15, "-124")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Footprints f{};
        f[1].CellCount = 9;
        f[2].OffsetX[1] = 7.0f;
        std::string why;
        EXPECT_FALSE(ReadTileFootprints(r.lines, f, why));
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(f[1].CellCount, 9);
        EXPECT_EQ(f[2].OffsetX[1], 7.0f);
    }
    // The edges of the cell range are still good.
    EXPECT_EQ(Read(withLine(14, "132"))[1].CellX[1][0], 127);
    EXPECT_EQ(Read(withLine(14, "-123"))[1].CellX[1][0], -128);
}

// The game's file "StSil.txt": loaded under its own name, tiles above its count untouched; a
// missing or damaged file is reported and changes nothing.
TEST_F(TileFootprintFile, LoadingTheFile) {
    TileFootprints = {};
    TileFootprints[5].CellCount = 3;
    WriteList(dir, "StSil.txt", kTestKey,
              File({Block(kShifts, {{{{6, 5}}, {{{5, 6}}}, {{{4, 5}}}, {{{5, 4}}}}}), Block(kShifts, {})}));
    ASSERT_TRUE(TMainGame::LoadTileFootprints());
    EXPECT_EQ(TileFootprints[1].CellCount, 1);
    EXPECT_EQ(TileFootprints[1].CellX[1][0], 1);
    EXPECT_EQ(TileFootprints[5].CellCount, 3);
    ASSERT_NE(TileFootprintOf(1), nullptr);
    EXPECT_EQ(TileFootprintOf(1)->CellCount, 1);
    EXPECT_EQ(TileFootprintOf(0), nullptr);
    EXPECT_EQ(TileFootprintOf(16), nullptr);
    EXPECT_EQ(TileFootprintOf(-3), nullptr);

    WriteList(dir, "StSil.txt", kTestKey, vcl::TStringList{"", "1", "", "31"});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TMainGame::LoadTileFootprints());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("damaged"), std::string::npos);
    EXPECT_EQ(TileFootprints[1].CellCount, 1);

    std::remove(dir.Host("STSIL.TXT").c_str());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TMainGame::LoadTileFootprints());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("StSil.txt"), std::string::npos);
    EXPECT_EQ(TileFootprints[1].CellCount, 1);
}
