// The round state that the records and the tangram coverage read: the placed stones, their
// matrices and the measured tower.
#pragma once

#include "d3d8/d3d8types.h"

#include <array>
#include <cstdint>

// Entry 0 is the record tower's socket, 1..255 the placed stones as the judging last saw them.
extern std::array<D3DMATRIX, 256> StoneMatrices;
extern std::uint8_t PlacedCount;
extern float TowerHeight;
extern bool NewRecordPending;
