// The record towers and tangram targets of the game: the tower shown beside the play area (a
// level's record or the stones of its tangram target), the target's silhouette on the cell grid,
// and the cells the placed tiles cover. The record arrays themselves are shared state
// (u_Variables), since the menu shows them too.
#pragma once

#include "u_TargetFile.h"

#include "d3d8/d3d8types.h"

#include <array>
#include <cstdint>
#include <string>

// The silhouette's box on the cell grid.
struct TTargetBox {
    std::int8_t MinX = 0;
    std::int8_t MaxX = 0;
    std::int8_t MaxY = 0;
    std::int8_t MinY = 0;
    std::int8_t Width = 0;   // MaxX - MinX + 1
    std::int8_t Height = 0;  // MaxY - MinY + 1
};

// The tower shown beside the play area, entries 1..255.
extern std::uint8_t TargetStoneCount;
extern std::array<std::int8_t, 256> TargetKinds;     // 0 (or a kind the level lacks): no stone
extern std::array<D3DMATRIX, 256> TargetMatrices;
extern bool RecordTowerShown;

// The tangram target's silhouette: TargetCells[GridIndex(x, y)] is 1 for a silhouette cell.
extern std::array<std::uint8_t, kGridCells> TargetCells;
extern TTargetBox TargetBox;
extern std::uint16_t TargetCellCount;
// Entry k: the tile footprint number of kind k (its shape when that is 1..15), 0 for none.
extern std::array<std::uint8_t, 16> TileShapes;

// The silhouette cells the placed tiles cover (same layout as TargetCells), and whether some
// tile lies outside the silhouette.
extern std::array<std::uint8_t, kGridCells> CoverageGrid;
extern bool StoneOutside;
// The orientation limit of the coverage test: the float nearest sin 45 degrees.
extern float TangramLimit;

// The level set whose records the record arrays hold (tutorial records belong to one set).
extern std::string RecordSetName;

// Paths of a level's record file and tangram target file in the current set.
std::string RecordFilePath(int Level);
std::string TargetFilePath(int Level);
