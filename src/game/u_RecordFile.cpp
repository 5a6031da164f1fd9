/*
 * Writes a tower record as text, one value per line, and reads it back with checks. The order is
 * five header lines, one kind per stone, sixteen numbers per stone matrix and sixteen for the
 * socket, so the stone count fixes where everything after it lies. The reader checks the line
 * count before using those positions and builds a separate record, which replaces the caller's
 * only when every check has passed.
 */
#include "u_RecordFile.h"

#include "vcl/Numbers.h"

#include <cfloat>
#include <cmath>

namespace {

constexpr int kHeightLine = 0;
constexpr int kStonesLine = 1;
constexpr int kPointsLine = 2;
constexpr int kNameLine = 3;
constexpr int kCountLine = 4;
constexpr int kFirstKindLine = 5;

} // namespace

std::string FileSafeName(const std::string& Name) {
    std::string out;
    out.reserve(Name.size() < kMaxNameLength ? Name.size() : kMaxNameLength);
    for (char c : Name) {
        // A line break inside the name would move every later line of the file.
        if (c == '\r' || c == '\n' || c == '\0')
            continue;
        // Tested after the skip above, so dropped characters do not use up the length.
        if (out.size() == kMaxNameLength)
            break;
        out += c;
    }
    return out;
}

bool ReadFloatLine(const std::string& Line, float& Value) {
    const auto v = vcl::TryStrToFloat(Line);
    // The text is parsed at a wider range than float: 1e39 is finite there but too large for a
    // float, so it is refused before the cast.
    if (!v || !std::isfinite(*v) || std::fabs(*v) > FLT_MAX)
        return false;
    Value = static_cast<float>(*v);
    return true;
}

// Both bounds are included. The narrowing casts in ReadRecordLines rely on them: 0..255 fits a
// byte and 0..65535 sixteen bits.
bool ReadIntLine(const std::string& Line, std::int32_t Lo, std::int32_t Hi, std::int32_t& Value) {
    const auto v = vcl::TryStrToInt(Line);
    if (!v || *v < Lo || *v > Hi)
        return false;
    Value = *v;
    return true;
}

void AddMatrixLines(vcl::TStringList& Lines, const D3DMATRIX& Matrix) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            Lines.Add(vcl::FloatToStr(Matrix.m[r][c]));
}

bool ReadMatrixLines(const vcl::TStringList& Lines, int First, D3DMATRIX& Matrix) {
    if (First < 0 || First + 16 > Lines.Count())
        return false;
    D3DMATRIX read{};
    // Rows come first, as AddMatrixLines writes them: i = 6 is row 1, column 2. A bad number
    // leaves Matrix untouched.
    for (int i = 0; i < 16; ++i)
        if (!ReadFloatLine(Lines[First + i], read.m[i / 4][i % 4]))
            return false;
    Matrix = read;
    return true;
}

vcl::TStringList RecordFileLines(const TRecordFile& Record) {
    // If the two lists differ in length the shorter one counts, so the written count matches the
    // kinds and matrices that follow.
    const std::size_t n = Record.Kinds.size() < Record.Matrices.size() ? Record.Kinds.size() : Record.Matrices.size();
    vcl::TStringList lines;
    lines.Add(vcl::FloatToStr(Record.Height));
    lines.Add(vcl::IntToStr(Record.Stones));
    lines.Add(vcl::IntToStr(Record.Points));
    lines.Add(FileSafeName(Record.Name));
    lines.Add(vcl::IntToStr(static_cast<std::int64_t>(n)));
    for (std::size_t j = 0; j < n; ++j)
        lines.Add(vcl::IntToStr(Record.Kinds[j]));
    for (std::size_t j = 0; j < n; ++j)
        AddMatrixLines(lines, Record.Matrices[j]);
    AddMatrixLines(lines, Record.Socket);
    return lines;
}

bool ReadRecordLines(const vcl::TStringList& Lines, TRecordFile& Record, std::string& Why,
                     const TTowerLimits& Limits) {
    TRecordFile read;
    std::int32_t v = 0;
    if (Lines.Count() < RecordFileLineCount(0)) {
        Why = "fewer lines than the shortest file";
        return false;
    }
    // Without ReadHeader the height, stones, points and name keep their defaults and their lines
    // are not checked, though they must still be present.
    if (Limits.ReadHeader) {
        if (!ReadFloatLine(Lines[kHeightLine], read.Height)) {
            Why = "height is not a number";
            return false;
        }
        if (!ReadIntLine(Lines[kStonesLine], 0, kMaxTowerStones, v)) {
            Why = "stone count is not a number of 0..255";
            return false;
        }
        read.Stones = static_cast<std::uint8_t>(v);
        if (!ReadIntLine(Lines[kPointsLine], 0, 65535, v)) {
            Why = "points are not a number of 0..65535";
            return false;
        }
        read.Points = static_cast<std::uint16_t>(v);
        read.Name = Lines[kNameLine].substr(0, kMaxNameLength);
    }
    if (!ReadIntLine(Lines[kCountLine], 0, kMaxTowerStones, v)) {
        Why = "number of tower stones is not a number of 0..255";
        return false;
    }
    const int n = v;
    // Checked before the lists are sized and the lines indexed, because the count comes from the
    // file itself.
    if (Lines.Count() < RecordFileLineCount(n)) {
        Why = "fewer lines than its " + std::to_string(n) + " stones need";
        return false;
    }
    read.Kinds.resize(static_cast<std::size_t>(n));
    read.Matrices.resize(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        if (!ReadIntLine(Lines[kFirstKindLine + j], Limits.KindMin, Limits.KindMax, v)) {
            Why = "stone " + std::to_string(j + 1) + " has no valid kind";
            return false;
        }
        read.Kinds[static_cast<std::size_t>(j)] = v;
    }
    // With 2 stones the matrices start at line index 7: the stones take 7..22 and 23..38, the
    // socket 39..54.
    const int firstMatrix = kFirstKindLine + n;
    for (int j = 0; j < n; ++j) {
        if (!ReadMatrixLines(Lines, firstMatrix + 16 * j, read.Matrices[static_cast<std::size_t>(j)])) {
            Why = "matrix of stone " + std::to_string(j + 1) + " is damaged";
            return false;
        }
    }
    if (!ReadMatrixLines(Lines, firstMatrix + 16 * n, read.Socket)) {
        Why = "socket matrix is damaged";
        return false;
    }
    Record = std::move(read);
    return true;
}
