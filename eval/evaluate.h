// The static evaluation: one signed 16-bit value in centipawns for the side to move, and its
// recording variant, which also adds every term per colour to eval_breakdown.
#pragma once

#include <cstdint>

#include "chess/position.h"
#include "eval/pawn_table.h"

// Rows of the breakdown, by term; slots 0 and 2 (material, piece-square values) stay empty.
enum eval_slot {
  slot_imbalance = 1,
  slot_pawn_structure = 3,
  slot_pawn_shield,
  slot_passed_pawns,
  slot_king_attack,
  slot_king_tropism,
  slot_mobility,
  slot_centre_control,
  slot_absolute_pins,
  slot_defended_by_pawn,
  slot_attacked_pieces,
  slot_hanging_pieces,
  slot_connected_rooks,
  slot_rooks_open_file,
  slot_rooks_seventh,
  slot_outposts,
  slot_double_bishop,
  slot_side_to_move,
  slot_trapped_rook,
  eval_slot_count
};

// [slot][colour]: the terms of the latest recording evaluation.
extern score eval_breakdown[eval_slot_count][2];

// The value of pos for the side to move. Probes and stores one entry of the table (when the
// table exists; without one the pawn structure is computed every time).
int16_t evaluate_full(pawn_structure_hash_table& table, position const& pos);

// The same evaluation, recording every term in eval_breakdown (cleared first). Returns false
// with the recogniser's value (white's view) when an endgame recogniser answers, leaving the
// breakdown alone; otherwise true with total = base_eval + white's terms - black's terms.
bool evaluate_recorded(pawn_structure_hash_table& table, position const& pos, int16_t& endgame_value, score& total);

// Blends the two halves by the non-pawn middle-game material on the board.
int16_t phase_interpolate(score const& s, int16_t material);

// The blend and the drawish-material scaling of a pair, from white's point of view.
int16_t scaled_score(position const& pos, score const& s);
