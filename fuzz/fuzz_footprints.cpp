// The tile footprint reader over any text: a file it accepts keeps every cell count within the
// footprint's cells; a file it refuses leaves the footprints as they were.
#include "u_MainGame.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vcl::TStringList lines;
    lines.SetText(data, size);
    std::array<TTileFootprint, kMaxTiles + 1> footprints{};
    footprints[kMaxTiles].CellCount = 7;
    std::string why;
    if (!ReadTileFootprints(lines, footprints, why)) {
        if (why.empty() || footprints[kMaxTiles].CellCount != 7 || footprints[1].CellCount != 0)
            __builtin_trap();
        return 0;
    }
    for (const TTileFootprint& t : footprints)
        if (t.CellCount > kMaxTileCells)
            __builtin_trap();
    if (footprints[0].CellCount != 0)
        __builtin_trap();
    return 0;
}
