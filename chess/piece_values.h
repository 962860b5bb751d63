// Material values of the piece types and the piece-square tables, as score pairs.
#pragma once

#include "chess/position.h"

// Indexed by piece type (0 none .. 6 king).
extern score piece_values[7];

// [colour][piece type][square], each entry from its own colour's point of view.
extern score pst[2][7][64];

// Stores the default piece values; a second call changes nothing.
void init_piece_values();

// Builds pst from the half-board source tables, mirrored to both wings and both colours.
void init_piece_square_tables();
