// The capture stage and the quiet stage of legal move generation.
#include "chess/movegen.h"

namespace {

constexpr bitboard not_file_a = ~file_mask(0);
constexpr bitboard not_file_h = ~file_mask(7);

inline int32_t capture_key(position const& p, square to, piece_type mover) {
  return piece_values[p.board[to] & 7].mg * 32 - piece_values[mover].mg;
}

inline void push_capture(move_info*& top, square from, square to, uint16_t bits, int32_t key) {
  top->move = move(from | (to << 6) | bits);
  top->key = key;
  ++top;
}

inline void push_pawn_capture(position const& p, check_map const& cm, move_info*& top, square from, square to) {
  if (!check_map_allows(cm, from, to)) return;
  int32_t key = capture_key(p, to, pawn);
  if (rank_of(to) == 0 || rank_of(to) == 7) {
    push_capture(top, from, to, queen_promotion_bits, key);
    push_capture(top, from, to, rook_promotion_bits, key);
    push_capture(top, from, to, bishop_promotion_bits, key);
    push_capture(top, from, to, knight_promotion_bits, key);
  } else {
    push_capture(top, from, to, 0, key);
  }
}

inline void push_piece_captures(position const& p, check_map const& cm, move_info*& top, square from,
                                bitboard targets, piece_type mover) {
  bool free = cm[64] == 0 && cm[from] == 0;
  while (targets) {
    square to = pop_lsb(targets);
    if (free || check_map_allows(cm, from, to)) push_capture(top, from, to, 0, capture_key(p, to, mover));
  }
}

void king_captures(position const& p, move_info*& top) {
  color s = p.side_to_move;
  square k = p.king_pos[s];
  bitboard targets = king_attacks[k] & p.bitboards[1 - s][all_pieces] & ~king_attacks[p.king_pos[1 - s]];
  while (targets) {
    square to = pop_lsb(targets);
    if (!is_square_attacked(p, s, to, k)) push_capture(top, k, to, 0, capture_key(p, to, king));
  }
}

void king_quiet_moves(position const& p, move_info*& top) {
  color s = p.side_to_move;
  square k = p.king_pos[s];
  bitboard targets = king_attacks[k] & ~p.occupied() & ~king_attacks[p.king_pos[1 - s]];
  while (targets) {
    square to = pop_lsb(targets);
    if (!is_square_attacked(p, s, to, k)) push_move(top, k, to);
  }
}

}  // namespace

// En passant capture from `from` onto the en passant square; the tests beyond the check map
// cover the victim's own square: it may open a diagonal, or a rank with both pawns leaving it.
bool en_passant_is_legal(position const& p, check_map const& cm, square from) {
  color s = p.side_to_move, o = 1 - s;
  square e = p.en_passant_square, k = p.king_pos[s];
  square v = make_square(file_of(e), rank_of(from));
  if (cm[64]) {
    if (cm[from] != 0 || (cm[e] != cm[64] && cm[64] != (check_mark | v))) return false;
  } else if (cm[from] != 0 && cm[from] != cm[e]) {
    return false;
  }
  bitboard const* theirs = p.bitboards[o];
  bitboard occupancy = p.occupied();
  if (bishop_attacks(k, occupancy & ~square_bit(v)) & (theirs[bishop] | theirs[queen])) return false;
  if (rank_of(from) == rank_of(k)) {
    bitboard side = rays[from > k ? east : west][k];
    bitboard seen = rook_attacks(k, occupancy & ~(square_bit(from) | square_bit(v))) & side;
    if (seen & (theirs[rook] | theirs[queen])) return false;
  }
  return true;
}

void calculate_moves_captures(position const& p, move_info*& top, check_map const& cm) {
  color s = p.side_to_move, o = 1 - s;
  if (cm[64] & double_check_bit) {
    king_captures(p, top);
    return;
  }
  bitboard const* ours = p.bitboards[s];
  bitboard enemy = p.bitboards[o][all_pieces], occupancy = p.occupied();
  bitboard pawns = ours[pawn];
  if (s == white) {
    bitboard left = ((pawns & not_file_a) << 7) & enemy, right = ((pawns & not_file_h) << 9) & enemy;
    while (left) {
      square to = pop_lsb(left);
      push_pawn_capture(p, cm, top, to - 7, to);
    }
    while (right) {
      square to = pop_lsb(right);
      push_pawn_capture(p, cm, top, to - 9, to);
    }
  } else {
    bitboard left = ((pawns & not_file_a) >> 9) & enemy, right = ((pawns & not_file_h) >> 7) & enemy;
    while (left) {
      square to = pop_lsb(left);
      push_pawn_capture(p, cm, top, to + 9, to);
    }
    while (right) {
      square to = pop_lsb(right);
      push_pawn_capture(p, cm, top, to + 7, to);
    }
  }
  if (p.en_passant_square) {
    bitboard candidates = pawn_attacks[o][p.en_passant_square] & pawns & rank_mask(s == white ? 4 : 3);
    while (candidates) {
      square from = pop_lsb(candidates);
      if (en_passant_is_legal(p, cm, from))
        push_capture(top, from, p.en_passant_square, en_passant_bits, piece_values[pawn].mg * 31);
    }
  }
  for (bitboard b = ours[queen]; b;) {
    square from = pop_lsb(b);
    push_piece_captures(p, cm, top, from, queen_attacks(from, occupancy) & enemy, queen);
  }
  for (bitboard b = ours[rook]; b;) {
    square from = pop_lsb(b);
    push_piece_captures(p, cm, top, from, rook_attacks(from, occupancy) & enemy, rook);
  }
  for (bitboard b = ours[bishop]; b;) {
    square from = pop_lsb(b);
    push_piece_captures(p, cm, top, from, bishop_attacks(from, occupancy) & enemy, bishop);
  }
  for (bitboard b = ours[knight]; b;) {
    square from = pop_lsb(b);
    push_piece_captures(p, cm, top, from, knight_attacks[from] & enemy, knight);
  }
  king_captures(p, top);
}

template <>
void calculate_moves_noncaptures<false>(position const& p, move_info*& top, check_map const& cm) {
  color s = p.side_to_move;
  if (cm[64] & double_check_bit) {
    king_quiet_moves(p, top);
    return;
  }
  bitboard const* ours = p.bitboards[s];
  bitboard occupancy = p.occupied(), empty = ~occupancy;
  int forward = s == white ? 8 : -8;
  bitboard single = (s == white ? ours[pawn] << 8 : ours[pawn] >> 8) & empty;
  bitboard pushed_twice = single & double_push_ranks[s];
  bitboard twice = (s == white ? pushed_twice << 8 : pushed_twice >> 8) & empty;
  while (twice) {
    square to = pop_lsb(twice);
    push_if_legal(cm, top, to - 2 * forward, to);
  }
  while (single) {
    square to = pop_lsb(single);
    push_pawn_move(cm, top, to - forward, to);
  }
  for (bitboard b = ours[queen]; b;) {
    square from = pop_lsb(b);
    push_targets(cm, top, from, queen_attacks(from, occupancy) & empty);
  }
  for (bitboard b = ours[rook]; b;) {
    square from = pop_lsb(b);
    push_targets(cm, top, from, rook_attacks(from, occupancy) & empty);
  }
  for (bitboard b = ours[bishop]; b;) {
    square from = pop_lsb(b);
    push_targets(cm, top, from, bishop_attacks(from, occupancy) & empty);
  }
  for (bitboard b = ours[knight]; b;) {
    square from = pop_lsb(b);
    push_targets(cm, top, from, knight_attacks[from] & empty);
  }
  if (cm[64] == 0)
    for (uint8_t rights = p.castling_rights[s]; rights;) {
      int file = bitscan(rights);
      rights &= uint8_t(rights - 1);
      push_castling_if_legal(p, top, file);
    }
  king_quiet_moves(p, top);
}
