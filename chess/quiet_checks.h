// Quiet moves that may give check: calculate_moves_noncaptures<true>, declared in movegen.h.
// Every move appended is a legal non-capture; every quiet check is appended except castling that
// checks along the home rank or by discovery. A few appended moves do not give check.
#pragma once

#include "chess/movegen.h"
