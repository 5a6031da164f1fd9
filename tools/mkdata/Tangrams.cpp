// The demo tangram level: "LEVELS\MAIN\6.LVL" and its target "LEVELS\MAIN\TGR\6.RTG". The
// silhouette is worked out from the target stones and the demo tile footprints, the way the game
// maps a flat tile onto the cell grid, so the target's own stones cover it exactly.
#include "DemoLevelParts.h"
#include "Generators.h"
#include "LevelWriter.h"
#include "Records.h"
#include "TileFootprints.h"

#include "vcl/Numbers.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

namespace mkdata {
namespace {

struct TargetStone {
    int shape;
    float x, y;  // lying unturned, relative to the socket's x; the socket's top is y = 0
};

// Two cubes on the socket, an arch on them and a cube on the arch.
const TargetStone kHouse[] = {{kCube, -0.5f, 0.5f}, {kCube, 0.5f, 0.5f}, {kArch, 0.0f, 1.5f}, {kCube, 0.5f, 2.5f}};

// The cells a flat, unturned tile covers: its base cell is its position less the footprint's
// shift, less half a cell across and a whole cell up, rounded with halves to the even cell.
void AddCells(std::set<std::pair<int, int>>& cells, const TileFootprintSpec& f, float x, float y) {
    const long bx = static_cast<long>(vcl::Round(x - f.shifts[0][0] / 2.0 - 0.5));
    const long by = static_cast<long>(vcl::Round(y - f.shifts[0][1] / 2.0 - 1.0));
    for (const auto& c : f.cells[0])
        cells.insert({static_cast<int>(bx + c[0] - 5), static_cast<int>(by + c[1] - 5)});
}

} // namespace

TTargetFile DemoTangramTarget() {
    const std::vector<TileFootprintSpec> tiles = DemoTileFootprints();
    TTargetFile t;
    std::set<std::pair<int, int>> cells;
    for (const TargetStone& s : kHouse) {
        D3DMATRIX m{};
        m._11 = m._22 = m._33 = m._44 = 1.0f;
        m._41 = s.x;
        m._42 = s.y;
        t.Tower.Kinds.push_back(s.shape);
        t.Tower.Matrices.push_back(m);
        AddCells(cells, tiles.at(static_cast<std::size_t>(s.shape - 1)), s.x, s.y);
    }
    t.Tower.Socket._11 = t.Tower.Socket._22 = t.Tower.Socket._33 = t.Tower.Socket._44 = 1.0f;
    t.Tower.Socket._42 = -0.5f;
    t.MinX = t.MaxX = cells.begin()->first;
    t.MinY = t.MaxY = cells.begin()->second;
    for (const auto& c : cells) {
        t.MinX = std::min(t.MinX, c.first);
        t.MaxX = std::max(t.MaxX, c.first);
        t.MinY = std::min(t.MinY, c.second);
        t.MaxY = std::max(t.MaxY, c.second);
    }
    for (int x = t.MinX; x <= t.MaxX; ++x)
        for (int y = t.MinY; y <= t.MaxY; ++y)
            t.Cells.push_back(cells.count({x, y}) ? 1 : 0);
    return t;
}

LevelSpec DemoTangramLevel() {
    LevelSpec l;
    l.stabilityThreshold = kDemoStability;
    l.titleEnglish = "TANGRAM HOUSE";
    l.titleGerman = "TANGRAM-HAUS";
    l.kinds = {Kind(kCube, 1.5, 15, {230, 150, 60}), Kind(kArch, 2.0, 20, {90, 140, 220})};
    l.shapeValues = {2, 2, 2, 1, 0, 2, 0, 1, 2, 2};
    l.sequence = {1, 1, 2, 1};
    l.stoneCount = 4;
    l.music = "CALM";
    l.skyBoxName = "DEFAULT";
    l.silhouetteAlways = true;
    l.recordBaseAlways = true;
    l.gridCellColour = {255, 255, 255};
    l.startMessages = {"FILL THE HOUSE;WITH YOUR STONES.;;0", "F\xDCLLE DAS HAUS;MIT DEINEN STEINEN.;;0"};
    l.successMessages = {"WELL DONE!;THE HOUSE IS FULL.;;1", "GUT GEMACHT!;DAS HAUS IST VOLL.;;1"};
    l.failureMessages = {"OH NO!;TRY AGAIN.;;0", "OH NEIN!;VERSUCH ES NOCH EINMAL.;;0"};
    return l;
}

void AddTangramLevels(DataSet& set, const std::string&) {
    const int level = kDemoTangramLevel;
    set.AddText("LEVELS\\" + std::string(kDemoLevelSet) + "\\" + std::to_string(level) + ".LVL", KeyKind::Settings,
                WriteLevelLines(DemoTangramLevel()));
    const TTargetFile target = DemoTangramTarget();
    std::string why;
    TTargetFile check;
    if (!ReadTargetLines(TangramTargetLines(target), check, why))
        throw std::logic_error("the demo tangram target does not read back: " + why);
    AddTangramTarget(set, kDemoLevelSet, level, target);
}

} // namespace mkdata
