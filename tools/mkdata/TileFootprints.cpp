// The tile footprints of the demo data, worked out from the stone shapes' cross-sections.
#include "TileFootprints.h"

#include "Generators.h"
#include "ModelsStones.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace mkdata {
namespace {

using Point = std::array<double, 2>;

bool Inside(const std::vector<Point>& polygon, double x, double y) {
    bool in = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point& a = polygon[i];
        const Point& b = polygon[j];
        if ((a[1] > y) != (b[1] > y) && x < (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]) + a[0])
            in = !in;
    }
    return in;
}

TileFootprintSpec FootprintOf(const StoneShape& shape) {
    TileFootprintSpec spec;
    // Quarter turn q lies at the angle whose first matrix row is (cos, sin): 0, -90, 180, +90 degrees.
    static const int kCos[4] = {1, 0, -1, 0};
    static const int kSin[4] = {0, -1, 0, 1};
    for (int q = 0; q < 4; ++q) {
        std::vector<Point> turned;
        for (const auto& p : shape.outline)
            turned.push_back({p[0] * kCos[q] - p[1] * kSin[q], p[0] * kSin[q] + p[1] * kCos[q]});
        double loX = -shape.radius, hiX = shape.radius, loY = -shape.radius, hiY = shape.radius;
        for (const Point& p : turned) {
            loX = std::min(loX, p[0]);
            hiX = std::max(hiX, p[0]);
            loY = std::min(loY, p[1]);
            hiY = std::max(hiY, p[1]);
        }
        // An odd width sits centred in a cell, an even one on a cell edge; the shift makes the
        // rounded grid position land on whole cells either way.
        const bool oddX = std::lround(hiX - loX) % 2 != 0;
        const bool oddY = std::lround(hiY - loY) % 2 != 0;
        const double px = oddX ? 0.5 : 0.0, py = oddY ? 0.5 : 0.0;
        const double ox = oddX ? 0.0 : -0.5, oy = oddY ? -0.5 : 0.0;
        spec.shifts[static_cast<std::size_t>(q)] = {static_cast<int>(2 * ox), static_cast<int>(2 * oy)};
        const long bx = std::lround(px - ox - 0.5), by = std::lround(py - oy - 1.0);
        for (long cy = static_cast<long>(std::floor(py + loY)); cy <= static_cast<long>(std::ceil(py + hiY)); ++cy)
            for (long cx = static_cast<long>(std::floor(px + loX)); cx <= static_cast<long>(std::ceil(px + hiX)); ++cx) {
                // Half the cell or more: sampled at 4 x 4 points, which never lie on an edge of
                // the quarter-unit outlines, so every quarter turn counts the same cells.
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) {
                        const double x = cx + (sx + 0.5) / 4 - px, y = cy + (sy + 0.5) / 4 - py;
                        hits += shape.radius > 0 ? x * x + y * y < shape.radius * shape.radius : Inside(turned, x, y);
                    }
                if (hits >= 8)
                    spec.cells[static_cast<std::size_t>(q)].push_back(
                        {static_cast<int>(cx - bx + 5), static_cast<int>(cy - by + 5)});
            }
    }
    return spec;
}

} // namespace

vcl::TStringList WriteTileFootprintLines(const std::vector<TileFootprintSpec>& tiles) {
    vcl::TStringList out;
    out.Add("");
    out.Add(std::to_string(tiles.size()));
    out.Add("");
    for (const TileFootprintSpec& t : tiles) {
        out.Add(std::to_string(t.cells[0].size()));
        out.Add("");
        for (const auto& s : t.shifts) {
            out.Add(std::to_string(s[0]));
            out.Add(std::to_string(s[1]));
        }
        out.Add("");
        for (const auto& quarter : t.cells) {
            for (const auto& c : quarter) {
                out.Add(std::to_string(c[0]));
                out.Add(std::to_string(c[1]));
            }
            out.Add("");
        }
    }
    return out;
}

std::vector<TileFootprintSpec> DemoTileFootprints() {
    std::vector<TileFootprintSpec> tiles;
    for (const StoneShape& s : StoneShapes()) {
        tiles.push_back(FootprintOf(s));
        const auto& cells = tiles.back().cells;
        for (const auto& quarter : cells)
            if (quarter.size() != cells[0].size())
                throw std::logic_error(std::string("the footprint of ") + s.name + " differs between its turns");
    }
    return tiles;
}

void AddTileFootprints(DataSet& set, const std::string&) {
    set.AddText("StSil.txt", KeyKind::Settings, WriteTileFootprintLines(DemoTileFootprints()));
}

} // namespace mkdata
