// The tile footprints of the tangram levels, "StSil.txt": per tile its cells and the shift of its
// grid position for each quarter turn.
#include "u_MainGame.h"

#include "u_Encrypt.h"

#include "vcl/Exceptions.h"
#include "vcl/Numbers.h"
#include "vcl/Paths.h"

#include <limits>

namespace {

// Reads the tile table from an enciphered text list and publishes it only as a whole.
// LoadTileFootprints deciphers the file into a string list, and ReadTileFootprints walks that list
// by line index into a working copy, fetching each number through a FootprintReader. The reader
// remembers the first bad line, so the walk needs no check after each number. On failure the
// shared table keeps its former contents and the reason is reported.
const char* const kFootprintFile = "StSil.txt";

class FootprintReader {
public:
    explicit FootprintReader(const vcl::TStringList& lines) : lines_(lines) {}

    // After a first failure every call returns low without reading, so Why keeps naming the first
    // bad line. low must therefore be a value the caller can go on computing with.
    std::int32_t Int(int index, std::int32_t low, std::int32_t high) {
        if (!why_.empty())
            return low;
        if (index >= lines_.Count()) {
            why_ = "line " + std::to_string(index) + ": the file ends before this line";
            return low;
        }
        const auto v = vcl::TryStrToInt(lines_[index]);
        if (!v || *v < low || *v > high) {
            why_ = "line " + std::to_string(index) + ": not a whole number from " + std::to_string(low) + " to " +
                   std::to_string(high);
            return low;
        }
        return *v;
    }
    bool Ok() const { return why_.empty(); }
    const std::string& Why() const { return why_; }

private:
    const vcl::TStringList& lines_;
    std::string why_;
};

} // namespace

bool ReadTileFootprints(const vcl::TStringList& Lines, std::array<TTileFootprint, kMaxTiles + 1>& Footprints,
                        std::string& Why) {
    constexpr std::int32_t kLow = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kHigh = std::numeric_limits<std::int32_t>::max();
    FootprintReader in(Lines);
    // Starting from a copy means entry 0 and the tiles beyond the file's count keep their earlier
    // values.
    std::array<TTileFootprint, kMaxTiles + 1> read = Footprints;
    const std::int32_t tiles = in.Int(1, 0, kMaxTiles);
    int line = 2;
    for (int t = 1; t <= tiles && in.Ok(); ++t) {
        TTileFootprint f;
        ++line;
        // The first count stands at index 3. A tile of n cells takes 15 + 8n lines, unread
        // separators included: with 4 cells the next count is at 50.
        const std::int32_t n = in.Int(line, 0, kMaxTileCells);
        f.CellCount = static_cast<std::uint8_t>(n);
        line += 2;
        for (int q = 0; q < 4; ++q) {
            // Shifts are written in half units: 3 becomes 1.5.
            f.OffsetX[static_cast<std::size_t>(q)] = static_cast<float>(in.Int(line, kLow, kHigh)) / 2.0f;
            f.OffsetY[static_cast<std::size_t>(q)] = static_cast<float>(in.Int(line + 1, kLow, kHigh)) / 2.0f;
            line += 2;
        }
        // Cell offsets are written from 0 with 5 as the tile's own cell; each must fit a signed byte.
        for (int q = 0; q < 4; ++q) {
            for (int k = 1; k <= n; ++k) {
                // A written 7 becomes 2. The bounds -123 and 132 give -128 and 127, and the low
                // returned after a failure fits too.
                f.CellX[static_cast<std::size_t>(k)][static_cast<std::size_t>(q)] =
                    static_cast<std::int8_t>(in.Int(line + 1, -123, 132) - 5);
                f.CellY[static_cast<std::size_t>(k)][static_cast<std::size_t>(q)] =
                    static_cast<std::int8_t>(in.Int(line + 2, -123, 132) - 5);
                line += 2;
            }
            ++line;
        }
        read[static_cast<std::size_t>(t)] = f;
    }
    if (!in.Ok()) {
        Why = in.Why();
        return false;
    }
    Footprints = read;
    return true;
}

bool TMainGame::LoadTileFootprints() {
    TEncrypt cipher;
    vcl::TStringList lines;
    try {
        cipher.LoadList(kFootprintFile, TEncrypt::kDecipher, lines, SettingsCipherKey, false, true);
    } catch (const vcl::Exception& e) {
        ReportGameProblem(std::string("The tile footprints cannot be read (") + e.what() +
                          "); tangram levels cannot be judged.");
        return false;
    }
    std::string why;
    if (!ReadTileFootprints(lines, TileFootprints, why)) {
        ReportGameProblem(std::string("The tile footprints \"") + kFootprintFile + "\" are damaged (" + why +
                          "); tangram levels cannot be judged.");
        return false;
    }
    return true;
}
