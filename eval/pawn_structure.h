// The two pawn terms of the evaluation: the pawn structure (cached by pawn hash) and the
// passed pawns, scored against the kings and the attack sets of the position.
#pragma once

#include "chess/position.h"
#include "eval/pawn_table.h"
#include "support/bits.h"

// Doubled, isolated, backward, connected and candidate pawns of both colours, and the passed
// pawns; depends on the pawns alone.
pawn_structure_result compute_pawn_structure(position const& pos);

// The passed-pawn term of colour c: its passed pawns (taken from passed_pawns) scored by file,
// advance, king distances, the rule of the square and a free path. attacks[c] is the set of
// all squares colour c attacks.
score passed_pawn_term(position const& pos, int c, bitboard passed_pawns, bitboard const attacks[2]);
