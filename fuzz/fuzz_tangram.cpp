// The tangram target reader over any ".RTG" file, through the record-tower loader, and the
// coverage test over the target's own stones wherever the file puts them: the box stays within
// the grid, the silhouette within the box, and the coverage writes only inside the box.
#include "u_MainGame.h"
#include "u_MainGame_records.h"
#include "u_MainGame_round.h"
#include "u_TargetFile.h"

#include "FuzzFolder.h"

#include "vcl/Streams.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    UseFuzzFolder("tangram");
    static const bool folders =
        vcl::CreateDir("LEVELS") && vcl::CreateDir("LEVELS\\SET") && vcl::CreateDir("LEVELS\\SET\\TGR");
    if (!folders)
        __builtin_trap();
    LevelSetList = vcl::TStringList{"SET"};
    CurrentLevelSet = 0;
    CurrentLevel = 2;
    WriteFuzzFile("tangram", "LEVELS/SET/TGR/2.RTG", data, size);

    // Three kinds, two of them sharing a shape, and footprints for some of the shapes.
    KindCount = 3;
    KindShapes.fill(0);
    KindShapes[1] = 1;
    KindShapes[2] = 4;
    KindShapes[3] = 4;
    static const bool footprints = [] {
        for (int t = 1; t <= kMaxTiles; t += 3) {
            TTileFootprint& f = TileFootprints[static_cast<std::size_t>(t)];
            f.CellCount = static_cast<std::uint8_t>(t);
            for (int k = 1; k <= t; ++k)
                for (int q = 0; q < 4; ++q) {
                    f.CellX[static_cast<std::size_t>(k)][static_cast<std::size_t>(q)] = static_cast<std::int8_t>(k - q);
                    f.CellY[static_cast<std::size_t>(k)][static_cast<std::size_t>(q)] = static_cast<std::int8_t>(q - k);
                }
            f.OffsetX = {0.5f, -0.5f, 1.0f, 0.0f};
        }
        return true;
    }();
    (void)footprints;

    TargetStoneCount = 0;
    TangramTarget = false;
    TMainGame::LoadRecordTower();
    if (!TangramTarget)
        return 0;
    if (TargetBox.MinX < kGridMinX || TargetBox.MaxX > kGridMaxX || TargetBox.MinY < kGridMinY ||
        TargetBox.MaxY > kGridMaxY || TargetBox.MinX > TargetBox.MaxX || TargetBox.MinY > TargetBox.MaxY ||
        TargetCellCount > TargetBox.Width * TargetBox.Height || StonesToUse != TargetStoneCount)
        __builtin_trap();

    CoverageGrid.fill(7);
    PlacedCount = TargetStoneCount;
    for (int i = 1; i <= PlacedCount; ++i) {
        StoneKinds[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(TargetKinds[static_cast<std::size_t>(i)]);
        StoneMatrices[static_cast<std::size_t>(i)] = TargetMatrices[static_cast<std::size_t>(i)];
    }
    TMainGame::CheckTangramCoverage();
    for (int x = kGridMinX; x <= kGridMaxX; ++x)
        for (int y = kGridMinY; y <= kGridMaxY; ++y) {
            const bool inBox = x >= TargetBox.MinX && x <= TargetBox.MaxX && y >= TargetBox.MinY && y <= TargetBox.MaxY;
            const std::uint8_t c = CoverageGrid[static_cast<std::size_t>(GridIndex(x, y))];
            if (inBox ? (c > 1 || (c == 1 && TargetCells[static_cast<std::size_t>(GridIndex(x, y))] == 0)) : c != 7)
                __builtin_trap();
        }
    return 0;
}
