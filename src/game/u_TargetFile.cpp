/*
 * Turns the lines of a target file into a tower, a box and its cells. The record reader takes the
 * tower first, because its stone count decides on which lines the box and the cells stand. Each
 * part is checked before the next relies on it, and the result is built in a local that is moved
 * out at the very end.
 */
#include "u_TargetFile.h"

#include "vcl/Numbers.h"

namespace {

// The box's x lines are written with 16 added, so they are never negative.
constexpr int kBoxXBias = 16;

} // namespace

bool ReadTargetLines(const vcl::TStringList& Lines, TTargetFile& Target, std::string& Why) {
    TTargetFile read;
    TTowerLimits limits;
    limits.KindMin = 0;
    limits.KindMax = 255;
    limits.ReadHeader = false;
    if (!ReadRecordLines(Lines, read.Tower, Why, limits))
        return false;
    const int n = static_cast<int>(read.Tower.Kinds.size());
    const int box = TargetBoxLine(n);
    if (Lines.Count() < TargetCellsLine(n)) {
        Why = "no silhouette box";
        return false;
    }
    std::int32_t v = 0;
    // A line of 1 means x = -15, one of 31 means x = 15.
    if (!ReadIntLine(Lines[box], kGridMinX + kBoxXBias, kGridMaxX + kBoxXBias, v)) {
        Why = "lowest x of the box is outside the grid";
        return false;
    }
    read.MinX = v - kBoxXBias;
    if (!ReadIntLine(Lines[box + 1], kGridMinX + kBoxXBias, kGridMaxX + kBoxXBias, v)) {
        Why = "highest x of the box is outside the grid";
        return false;
    }
    read.MaxX = v - kBoxXBias;
    if (!ReadIntLine(Lines[box + 2], kGridMinY, kGridMaxY, read.MaxY)) {
        Why = "highest y of the box is outside the grid";
        return false;
    }
    if (!ReadIntLine(Lines[box + 3], kGridMinY, kGridMaxY, read.MinY)) {
        Why = "lowest y of the box is outside the grid";
        return false;
    }
    // Past this test width and height are at least 1, and the grid bounds the cell count by 31 *
    // 53 = 1643.
    if (read.MinX > read.MaxX || read.MinY > read.MaxY) {
        Why = "the box is turned inside out";
        return false;
    }
    const int cells = read.Width() * read.Height();
    const int first = TargetCellsLine(n);
    if (Lines.Count() - first < cells) {
        Why = "fewer cell lines than the box holds";
        return false;
    }
    read.Cells.resize(static_cast<std::size_t>(cells));
    for (int i = 0; i < cells; ++i) {
        const auto b = vcl::TryStrToBool(Lines[first + i]);
        if (!b) {
            Why = "cell line " + std::to_string(first + i) + " is not a Boolean";
            return false;
        }
        read.Cells[static_cast<std::size_t>(i)] = *b ? 1 : 0;
    }
    Target = std::move(read);
    return true;
}
