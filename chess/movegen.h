// Staged legal move generation: captures with their MVV/LVA keys, then quiet moves (or only
// the quiet moves that may give check). Legality comes from the check map, never from making
// moves; generators append at top and never check for room.
#pragma once

#include "chess/attacks.h"
#include "chess/check_map.h"
#include "chess/piece_values.h"
#include "chess/position.h"

// Appends every legal capture (capture-promotions and en passant included) with its key
// value_mg[victim] * 32 - value_mg[mover].
void calculate_moves_captures(position const& p, move_info*& top, check_map const& cm);

// checks_only false: every legal non-capture, no key written.
// checks_only true: the legal quiet moves that may give check (see quiet_checks.h).
template <bool checks_only>
void calculate_moves_noncaptures(position const& p, move_info*& top, check_map const& cm);

template <>
void calculate_moves_noncaptures<false>(position const& p, move_info*& top, check_map const& cm);
template <>
void calculate_moves_noncaptures<true>(position const& p, move_info*& top, check_map const& cm);
