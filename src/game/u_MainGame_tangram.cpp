// The tangram coverage: which silhouette cells the placed tiles cover, and whether a tile lies
// outside the silhouette.
#include "u_MainGame.h"
#include "u_MainGame_records.h"
#include "u_MainGame_round.h"

#include "vcl/Numbers.h"

#include <cmath>

std::array<std::uint8_t, kGridCells> CoverageGrid{};
bool StoneOutside = false;
float TangramLimit = 0.70710677f;

namespace {

constexpr int kNoQuarterTurn = -1;

// The quarter turn of a tile lying flat in the x-y plane, from the first row of its matrix
// (cosine and sine of its turn about z); a later test replaces an earlier one, so a turn of
// exactly 45 degrees counts as the quarter turn 3.
int QuarterTurn(float m11, float m12) {
    const float t = TangramLimit;
    int q = kNoQuarterTurn;
    if (m11 >= t && m12 >= -t && m12 <= t)
        q = 0;
    if (m11 >= -t && m11 <= t && m12 <= -t)
        q = 1;
    if (m11 <= -t && m12 >= -t && m12 <= t)
        q = 2;
    if (m11 >= -t && m11 <= t && m12 >= t)
        q = 3;
    return q;
}

bool InBox(long x, long y) {
    return InGrid(static_cast<int>(x), static_cast<int>(y)) && x >= TargetBox.MinX && x <= TargetBox.MaxX &&
           y >= TargetBox.MinY && y <= TargetBox.MaxY;
}

// The base cell of a tile; a tile flung far away (or to a position no integer holds) gives
// nothing, and counts as outside.
bool BaseCell(float position, float shift, float half, long& cell) {
    const double v = static_cast<double>(position) - shift - half;
    if (!std::isfinite(v) || std::fabs(v) > 1.0e6)
        return false;
    cell = static_cast<long>(vcl::Round(v));
    return true;
}

} // namespace

void TMainGame::ClearCoverage() {
    // The box was checked against the grid when the target was read; the test stays for a box
    // set by other means.
    for (int x = TargetBox.MinX; x <= TargetBox.MaxX; ++x)
        for (int y = TargetBox.MinY; y <= TargetBox.MaxY; ++y)
            if (InGrid(x, y))
                CoverageGrid[GridIndex(x, y)] = 0;
}

void TMainGame::CheckTangramCoverage() {
    StoneOutside = false;
    ClearCoverage();
    const std::uint8_t mark = CoverMarkInverted ? 0 : 1;
    for (int i = 1; i <= PlacedCount; ++i) {
        const D3DMATRIX& m = StoneMatrices[i];
        const int q = QuarterTurn(m._11, m._12);
        if (q == kNoQuarterTurn)
            continue;  // tilted out of the plane: it covers nothing and is not outside
        const int kind = StoneKinds[i];
        const TTileFootprint* f = kind >= 1 && kind <= kMaxKinds ? TileFootprintOf(TileShapes[kind]) : nullptr;
        long bx = 0, by = 0;
        if (!f || !BaseCell(m._41, f->OffsetX[q], 0.5f, bx) || !BaseCell(m._42, f->OffsetY[q], 1.0f, by)) {
            // A stone with no footprint cannot lie inside the silhouette.
            StoneOutside = true;
            continue;
        }
        for (int k = 1; k <= f->CellCount && k <= kMaxTileCells; ++k) {
            const long cx = f->CellX[k][q] + bx;
            const long cy = f->CellY[k][q] + by;
            if (!InBox(cx, cy))
                StoneOutside = true;
            else if (TargetCells[GridIndex(static_cast<int>(cx), static_cast<int>(cy))] != 0)
                CoverageGrid[GridIndex(static_cast<int>(cx), static_cast<int>(cy))] = mark;
            else
                StoneOutside = true;
        }
    }
}
