// The round state with its start values.
#include "u_MainGame_round.h"

std::array<D3DMATRIX, 256> StoneMatrices{};
std::uint8_t PlacedCount = 0;
float TowerHeight = 0.0f;
bool NewRecordPending = false;
