// The tile footprint file "StSil.txt": per tile, for each quarter turn, the shift of its grid
// position (in half cells) and its cells (offsets written from 0, 5 being the tile's own cell).
#pragma once

#include "DataSet.h"

#include <array>
#include <string>
#include <vector>

namespace mkdata {

struct TileFootprintSpec {
    std::array<std::array<int, 2>, 4> shifts{};                // x, y per quarter turn, as written
    std::array<std::vector<std::array<int, 2>>, 4> cells;      // per quarter turn, as written; equal counts
};

// The lines of a footprint file for tiles 1, 2, ... in order.
vcl::TStringList WriteTileFootprintLines(const std::vector<TileFootprintSpec>& tiles);

// The footprints of the demo stone shapes 1..10: the cells whose centres the shape's cross-section
// covers when it lies flat at its grid position, for each quarter turn about z.
std::vector<TileFootprintSpec> DemoTileFootprints();

} // namespace mkdata
