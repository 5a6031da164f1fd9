// The record file ".REC" of one level: the record's height, stones, points and holder, and the
// whole tower that made it (kinds and matrices, the socket last). Tangram target files begin
// with the same lines. Pure text handling: the callers do the cipher and the paths.
#pragma once

#include "d3d8/d3d8types.h"
#include "vcl/StringList.h"

#include <cstdint>
#include <string>
#include <vector>

// Longest name a record or the progress file keeps.
constexpr std::size_t kMaxNameLength = 255;
// Most stones a tower (and a record file) can hold.
constexpr int kMaxTowerStones = 255;

// One record file as its lines hold it. The x and z translations of every matrix (m41, m43)
// are relative to the socket's, so the socket's own are 0 when the game wrote the file.
struct TRecordFile {
    float Height = 0.0f;
    std::uint8_t Stones = 0;     // line 1; the game writes the same number on line 4
    std::uint16_t Points = 0;
    std::string Name;
    std::vector<std::int32_t> Kinds;     // kinds (record) or shape numbers (target file)
    std::vector<D3DMATRIX> Matrices;     // one per stone, same count as Kinds
    D3DMATRIX Socket{};
};

// Lines in a file of n stones: header, n kinds, 16 numbers per stone and 16 for the socket.
constexpr int RecordFileLineCount(int stones) { return 21 + 17 * stones; }

// The lines of a record file: 21 + 17 n. A name is cut to 255 characters and loses the bytes
// that would end its line (CR, LF, NUL). Numbers are written locale-free.
vcl::TStringList RecordFileLines(const TRecordFile& Record);

// What a reader demands of the kinds block.
struct TTowerLimits {
    std::int32_t KindMin = -128;
    std::int32_t KindMax = 127;
    bool ReadHeader = true;  // a target file's first four lines are not read
};

// Reads the tower part of the lines (lines 0 .. 20 + 17 n) into Record; every number must be
// well formed, inside its width and, for reals, finite as a 32-bit float; the name is cut to
// 255 characters. False, with Why set and Record untouched, when the lines are damaged.
bool ReadRecordLines(const vcl::TStringList& Lines, TRecordFile& Record, std::string& Why,
                     const TTowerLimits& Limits = TTowerLimits{});

// The 16 numbers of a matrix row by row, and the reverse (false when a line is not a finite
// 32-bit real; Matrix is then untouched).
void AddMatrixLines(vcl::TStringList& Lines, const D3DMATRIX& Matrix);
bool ReadMatrixLines(const vcl::TStringList& Lines, int First, D3DMATRIX& Matrix);

// A finite real that fits a 32-bit float, from a line; nothing for any other text.
bool ReadFloatLine(const std::string& Line, float& Value);
// An integer within lo..hi, from a line; nothing for any other text.
bool ReadIntLine(const std::string& Line, std::int32_t Lo, std::int32_t Hi, std::int32_t& Value);

// A player name as the files keep it: at most 255 characters, without CR, LF or NUL.
std::string FileSafeName(const std::string& Name);
