// The tangram coverage: the quarter turn of a tile from its matrix, the cells a tile covers from
// its footprint and position (halves to the even cell), tiles outside the silhouette, far away or
// without a footprint, the inverted cover mark, and a silhouette covered whole.
#include "RecordsFixture.h"

#include "Records.h"

#include <limits>
#include <set>
#include <utility>

namespace {

using Cells = std::set<std::pair<int, int>>;

constexpr int kTile = 3;

class Coverage : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        KindCount = 1;
        KindShapes[1] = kTile;
        TileShapes[1] = kTile;
        // Two cells: the tile's own and one beside it, pointing right, down, left and up in the
        // quarter turns 0 to 3.
        TTileFootprint& f = TileFootprints[kTile];
        f.CellCount = 2;
        const int dx[4] = {1, 0, -1, 0};
        const int dy[4] = {0, -1, 0, 1};
        for (int q = 0; q < 4; ++q) {
            f.CellX[1][q] = 0;
            f.CellY[1][q] = 0;
            f.CellX[2][q] = static_cast<std::int8_t>(dx[q]);
            f.CellY[2][q] = static_cast<std::int8_t>(dy[q]);
        }
    }
    // A box of the whole grid that is all silhouette, or the given box with the given cells.
    void Silhouette(int minX, int maxX, int minY, int maxY, const Cells& cells) {
        TargetBox.MinX = static_cast<std::int8_t>(minX);
        TargetBox.MaxX = static_cast<std::int8_t>(maxX);
        TargetBox.MinY = static_cast<std::int8_t>(minY);
        TargetBox.MaxY = static_cast<std::int8_t>(maxY);
        TargetCells.fill(0);
        for (const auto& c : cells)
            TargetCells[GridIndex(c.first, c.second)] = 1;
    }
    void WholeGrid() {
        Cells all;
        for (int x = kGridMinX; x <= kGridMaxX; ++x)
            for (int y = kGridMinY; y <= kGridMaxY; ++y)
                all.insert({x, y});
        Silhouette(kGridMinX, kGridMaxX, kGridMinY, kGridMaxY, all);
    }
    void Place(std::vector<D3DMATRIX> stones) {
        PlacedCount = static_cast<std::uint8_t>(stones.size());
        for (std::size_t i = 0; i < stones.size(); ++i) {
            StoneMatrices[i + 1] = stones[i];
            if (StoneKinds[i + 1] == 0)
                StoneKinds[i + 1] = 1;
        }
    }
    Cells Covered() const {
        Cells out;
        for (int x = kGridMinX; x <= kGridMaxX; ++x)
            for (int y = kGridMinY; y <= kGridMaxY; ++y)
                if (CoverageGrid[GridIndex(x, y)] != 0)
                    out.insert({x, y});
        return out;
    }
    // A tile lying flat with the given first row, at (x, y): its base cell is (x - 0.5, y - 1)
    // rounded, with no shift in this footprint.
    static D3DMATRIX Flat(float m11, float m12, float x, float y) {
        D3DMATRIX m = Translation(x, y, 0.0f);
        m._11 = m11;
        m._12 = m12;
        m._21 = -m12;
        m._22 = m11;
        return m;
    }
};

TEST_F(Coverage, TheQuarterTurnComesFromTheFirstRow) {
    WholeGrid();
    const float t = TangramLimit;
    const struct {
        const char* what;
        D3DMATRIX stone;
        Cells covered;
    } cases[] = {
        {"flat", TurnZ(0, 5.5f, 6.0f, 0), {{5, 5}, {6, 5}}},
        {"44 degrees", TurnZ(44, 5.5f, 6.0f, 0), {{5, 5}, {6, 5}}},
        {"exactly 45 degrees: the later quarter turn stands", Flat(t, t, 5.5f, 6.0f), {{5, 5}, {5, 6}}},
        {"46 degrees", TurnZ(46, 5.5f, 6.0f, 0), {{5, 5}, {5, 6}}},
        {"90 degrees", TurnZ(90, 5.5f, 6.0f, 0), {{5, 5}, {5, 6}}},
        {"exactly 135 degrees", Flat(-t, t, 5.5f, 6.0f), {{5, 5}, {5, 6}}},
        {"180 degrees", TurnZ(180, 5.5f, 6.0f, 0), {{5, 5}, {4, 5}}},
        {"exactly 225 degrees", Flat(-t, -t, 5.5f, 6.0f), {{5, 5}, {4, 5}}},
        {"270 degrees", TurnZ(270, 5.5f, 6.0f, 0), {{5, 5}, {5, 4}}},
        {"-90 degrees", TurnZ(-90, 5.5f, 6.0f, 0), {{5, 5}, {5, 4}}},
        {"exactly 315 degrees", Flat(t, -t, 5.5f, 6.0f), {{5, 5}, {5, 4}}},
    };
    for (const auto& c : cases) {
        Place({c.stone});
        TMainGame::CheckTangramCoverage();
        EXPECT_EQ(Covered(), c.covered) << c.what;
        EXPECT_FALSE(StoneOutside) << c.what;
    }
}

TEST_F(Coverage, ATileTiltedOutOfThePlaneCoversNothingAndIsNotOutside) {
    Silhouette(0, 1, 0, 0, {{0, 0}, {1, 0}});
    // Turned by 90 degrees about y: the first row points along z.
    D3DMATRIX m = Translation(40.0f, 60.0f, 0.0f);
    m._11 = 0.0f;
    m._13 = -1.0f;
    m._31 = 1.0f;
    m._33 = 0.0f;
    Place({m});
    TMainGame::CheckTangramCoverage();
    EXPECT_TRUE(Covered().empty());
    EXPECT_FALSE(StoneOutside) << "even far outside the box";
}

TEST_F(Coverage, ThePositionPicksTheCellWithHalvesToTheEvenOne) {
    WholeGrid();
    TileFootprints[kTile].OffsetX[0] = 1.5f;
    TileFootprints[kTile].OffsetY[0] = -0.5f;
    const struct {
        float x, y;
        int baseX, baseY;
    } cases[] = {
        {4.5f, 2.0f, 2, 2},     // 4.5 - 1.5 - 0.5 = 2.5 -> 2; 2 + 0.5 - 1 = 1.5 -> 2
        {5.5f, 1.0f, 4, 0},     // 3.5 -> 4; 0.5 -> 0
        {2.0f, 3.0f, 0, 2},     // 0 -> 0; 2.5 -> 2
        {1.5f, -1.0f, 0, -2},   // -0.5 -> 0 (not -1); -1.5 -> -2
        {0.5f, 3.9f, -2, 3},    // -1.5 -> -2; 3.4 -> 3
        {2.49f, 1.51f, 0, 1},   // 0.49 -> 0; 1.01 -> 1
    };
    for (const auto& c : cases) {
        Place({Translation(c.x, c.y, 0.0f)});
        TMainGame::CheckTangramCoverage();
        EXPECT_EQ(Covered(), (Cells{{c.baseX, c.baseY}, {c.baseX + 1, c.baseY}})) << c.x << ", " << c.y;
    }
}

TEST_F(Coverage, TilesOutsideTheSilhouetteAreFound) {
    // A box x -1..2, y 0..3 whose silhouette is the 2 x 2 square at x 0..1, y 1..2 and the cell (2, 3).
    Silhouette(-1, 2, 0, 3, {{0, 1}, {1, 1}, {0, 2}, {1, 2}, {2, 3}});
    const struct {
        const char* what;
        D3DMATRIX stone;
        Cells covered;
        bool outside;
    } cases[] = {
        {"on two silhouette cells", Translation(0.5f, 2.0f, 0), {{0, 1}, {1, 1}}, false},
        {"one cell on a box cell outside the silhouette", Translation(1.5f, 2.0f, 0), {{1, 1}}, true},
        {"half outside the box", Translation(2.5f, 4.0f, 0), {{2, 3}}, true},
        {"wholly outside the box", Translation(8.5f, 2.0f, 0), {}, true},
        {"flung far away", Translation(300.0f, 2.0f, 0), {}, true},
        {"far below", Translation(0.5f, -1.0e7f, 0), {}, true},
        {"beyond any cell", Translation(3.0e38f, 2.0f, 0), {}, true},
        {"at no number", Translation(std::numeric_limits<float>::quiet_NaN(), 2.0f, 0), {}, true},
        {"at infinity", Translation(0.5f, std::numeric_limits<float>::infinity(), 0), {}, true},
    };
    for (const auto& c : cases) {
        Place({c.stone});
        TMainGame::CheckTangramCoverage();
        EXPECT_EQ(Covered(), c.covered) << c.what;
        EXPECT_EQ(StoneOutside, c.outside) << c.what;
    }
}

TEST_F(Coverage, AStoneWithoutAFootprintCannotLieInside) {
    Silhouette(0, 3, 0, 3, {{0, 1}, {1, 1}});
    TileFootprints[5].CellCount = 0;  // a tile of no cells: it covers nothing, and nothing is outside
    const struct {
        const char* what;
        int kind, tile;
        bool outside;
    } cases[] = {
        {"kind 0", 0, kTile, true},      {"kind beyond the kinds", 16, kTile, true},
        {"shape without footprint", 1, 0, true}, {"tile of no cells", 1, 5, false},
        {"tile number beyond the tiles", 1, 16, true},
    };
    for (const auto& c : cases) {
        TileShapes[1] = static_cast<std::uint8_t>(c.tile);
        StoneKinds[1] = static_cast<std::uint8_t>(c.kind);
        PlacedCount = 1;
        StoneMatrices[1] = Translation(0.5f, 2.0f, 0);
        TMainGame::CheckTangramCoverage();
        EXPECT_TRUE(Covered().empty()) << c.what;
        EXPECT_EQ(StoneOutside, c.outside) << c.what;
    }
}

TEST_F(Coverage, TheInvertedMarkLeavesTheGridClearAndStillFindsOutsiders) {
    Silhouette(-1, 2, 0, 3, {{0, 1}, {1, 1}, {0, 2}, {1, 2}});
    CoverMarkInverted = true;
    Place({Translation(0.5f, 2.0f, 0)});
    TMainGame::CheckTangramCoverage();
    EXPECT_TRUE(Covered().empty());
    EXPECT_FALSE(StoneOutside);
    Place({Translation(0.5f, 2.0f, 0), Translation(1.5f, 3.0f, 0)});
    TMainGame::CheckTangramCoverage();
    EXPECT_TRUE(Covered().empty());
    EXPECT_TRUE(StoneOutside);
}

TEST_F(Coverage, EachTestStartsFromAClearBoxAndNeverWritesOutsideIt) {
    Silhouette(0, 3, 0, 3, {{0, 1}, {1, 1}, {2, 2}, {3, 2}});
    CoverageGrid[GridIndex(10, 10)] = 9;
    CoverageGrid[GridIndex(3, 3)] = 1;
    Place({Translation(0.5f, 2.0f, 0)});
    TMainGame::CheckTangramCoverage();
    EXPECT_EQ(CoverageGrid[GridIndex(3, 3)], 0);
    StoneMatrices[1] = Translation(2.5f, 3.0f, 0);
    TMainGame::CheckTangramCoverage();
    EXPECT_EQ(CoverageGrid[GridIndex(0, 1)], 0) << "the cells of the tile's old place are cleared";
    EXPECT_EQ(CoverageGrid[GridIndex(2, 2)], 1);
    EXPECT_EQ(CoverageGrid[GridIndex(3, 2)], 1);
    EXPECT_EQ(CoverageGrid[GridIndex(10, 10)], 9) << "outside the box nothing is written";
    PlacedCount = 0;
    TMainGame::CheckTangramCoverage();
    EXPECT_EQ(CoverageGrid[GridIndex(2, 2)], 0);
    EXPECT_FALSE(StoneOutside);
}

TEST_F(Coverage, AShippedStyleTargetIsCoveredWholeByItsTiles) {
    // The target's 2 x 3 silhouette read from its file: three tiles lying flat cover it whole.
    TTargetFile target;
    target.Tower.Kinds = {kTile, kTile, kTile};
    for (int j = 0; j < 3; ++j)
        target.Tower.Matrices.push_back(Translation(0.5f, 2.0f + j, 0));
    target.MinX = -1;
    target.MaxX = 2;
    target.MinY = 0;
    target.MaxY = 4;
    for (int x = -1; x <= 2; ++x)
        for (int y = 0; y <= 4; ++y)
            target.Cells.push_back((x == 0 || x == 1) && y >= 1 && y <= 3 ? 1 : 0);
    CurrentLevel = 3;
    WriteLines("LEVELS\\ALPHA\\TGR\\3.RTG", mkdata::TangramTargetLines(target));
    TMainGame::LoadRecordTower();
    ASSERT_TRUE(TangramTarget);
    ASSERT_EQ(TargetCellCount, 6);
    ASSERT_EQ(TargetStoneCount, 3);

    // The target's own stones lie in place.
    PlacedCount = 3;
    for (int i = 1; i <= 3; ++i) {
        StoneKinds[i] = static_cast<std::uint8_t>(TargetKinds[i]);
        StoneMatrices[i] = target.Tower.Matrices[static_cast<std::size_t>(i - 1)];
    }
    TMainGame::CheckTangramCoverage();
    EXPECT_FALSE(StoneOutside);
    EXPECT_EQ(Covered().size(), TargetCellCount);

    // One tile a cell too high: one silhouette cell stays open and one tile cell lies outside.
    StoneMatrices[3] = Translation(0.5f, 5.0f, 0);
    TMainGame::CheckTangramCoverage();
    EXPECT_TRUE(StoneOutside);
    EXPECT_EQ(Covered().size(), TargetCellCount - 2u);
}

} // namespace
