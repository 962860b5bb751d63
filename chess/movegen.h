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

// Whether the en passant capture by the own pawn on from is legal (from must be beside the
// double-pushed pawn); covers the check map and the lines that the victim's removal opens.
bool en_passant_is_legal(position const& p, check_map const& cm, square from);

// Small helpers shared by the generators.

inline void push_move(move_info*& top, square from, square to, uint16_t bits = 0) {
  top->move = move(from | (to << 6) | bits);
  ++top;
}

// Appends the move when the check map allows it.
inline void push_if_legal(check_map const& cm, move_info*& top, square from, square to) {
  if (check_map_allows(cm, from, to)) push_move(top, from, to);
}

// Appends the moves from one origin to every square of targets that the check map allows.
inline void push_targets(check_map const& cm, move_info*& top, square from, bitboard targets) {
  if (cm[64] == 0 && cm[from] == 0) {
    while (targets) push_move(top, from, pop_lsb(targets));
  } else {
    while (targets) push_if_legal(cm, top, from, pop_lsb(targets));
  }
}

// A pawn move onto the last rank becomes the four promotions queen, rook, bishop, knight.
inline void push_promotions(move_info*& top, square from, square to) {
  push_move(top, from, to, queen_promotion_bits);
  push_move(top, from, to, rook_promotion_bits);
  push_move(top, from, to, bishop_promotion_bits);
  push_move(top, from, to, knight_promotion_bits);
}

inline void push_pawn_move(check_map const& cm, move_info*& top, square from, square to) {
  if (!check_map_allows(cm, from, to)) return;
  if (rank_of(to) == 0 || rank_of(to) == 7)
    push_promotions(top, from, to);
  else
    push_move(top, from, to);
}

// Appends castling with the rook on file rook_file of the home rank when the castling rules
// allow it; the caller has tested that the side to move is not in check and holds that right.
inline void push_castling_if_legal(position const& p, move_info*& top, int rook_file) {
  color s = p.side_to_move;
  square base = s == white ? 0 : 56;
  square k = p.king_pos[s], r = base + rook_file;
  bool queen_side = file_of(k) >= rook_file;
  square king_target = base + (queen_side ? 2 : 6), rook_target = base + (queen_side ? 3 : 5);
  bitboard enemy_king_zone = king_attacks[p.king_pos[1 - s]];
  if (enemy_king_zone & square_bit(king_target)) return;
  bitboard must_be_empty = square_bit(king_target) | square_bit(rook_target) | between_squares[k][king_target] |
                           between_squares[r][rook_target];
  if (must_be_empty & p.occupied() & ~(square_bit(k) | square_bit(r))) return;
  // The castling rook is lifted: it may shield a path square now but will have moved away.
  bitboard path = between_squares[k][king_target];
  while (path)
    if (is_square_attacked(p, s, pop_lsb(path), r)) return;
  if (enemy_king_zone & square_bit((k + king_target) / 2)) return;
  if (is_square_attacked(p, s, king_target, r) || is_square_attacked(p, s, king_target, k)) return;
  push_move(top, k, king_target, castle_bits);
}
