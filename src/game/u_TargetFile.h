// The tangram target file ".RTG" of one level: the stones of the target figure (as a record
// file holds them, with shape numbers in place of kinds) and the silhouette, a box of cells on
// the 31 x 53 grid of the tower's x-y plane. Pure text handling, like the record file.
#pragma once

#include "u_RecordFile.h"

#include <cstdint>
#include <string>
#include <vector>

// The cell grid: x from -15 to 15, y from -2 to 50, one world unit per cell.
constexpr int kGridMinX = -15;
constexpr int kGridMaxX = 15;
constexpr int kGridMinY = -2;
constexpr int kGridMaxY = 50;
constexpr int kGridColumns = kGridMaxX - kGridMinX + 1;  // 31
constexpr int kGridRows = kGridMaxY - kGridMinY + 1;     // 53
constexpr int kGridCells = kGridColumns * kGridRows;

// Index of cell (x, y) in a grid laid out x outer, y inner.
constexpr int GridIndex(int x, int y) { return (x - kGridMinX) * kGridRows + (y - kGridMinY); }
constexpr bool InGrid(int x, int y) { return x >= kGridMinX && x <= kGridMaxX && y >= kGridMinY && y <= kGridMaxY; }

struct TTargetFile {
    TRecordFile Tower;           // Kinds hold shape numbers 0..255; the header lines are not read
    std::int32_t MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
    // One entry per box cell, x from MinX to MaxX (outer), y from MinY to MaxY (inner):
    // 1 = the cell belongs to the silhouette.
    std::vector<std::uint8_t> Cells;

    int Width() const { return MaxX - MinX + 1; }
    int Height() const { return MaxY - MinY + 1; }
};

// Line numbers after the tower part of a file of n stones.
constexpr int TargetBoxLine(int stones) { return 22 + 17 * stones; }   // lowest x + 16 first
constexpr int TargetCellsLine(int stones) { return 27 + 17 * stones; }

// Reads a whole target file. The box must lie within the grid with its lowest x and y not above
// the highest; every cell line must be a Boolean. False, with Why set and Target untouched,
// when the lines are damaged.
bool ReadTargetLines(const vcl::TStringList& Lines, TTargetFile& Target, std::string& Why);
