// Static exchange evaluation: the material a move wins or loses when both sides keep
// capturing on its target square with their least valuable pieces.
#pragma once

#include <cstdint>

#include "chess/position.h"

// Value in centipawns for the side to move (positive: the move wins material). The move must
// be one of the side to move; its legality is not tested, nor are pins in the sequence.
int32_t see(position const& p, move const& m);
