// The capture stage and the quiet stage of legal move generation.
#include "chess/movegen.h"

#include "chess/movegen_core.h"

namespace {

// The victim's value is weighted 32 times, so it normally decides the order and the mover only
// breaks ties. If a pawn were worth 100 and a queen 900, pawn takes queen would give 28700 and
// queen takes pawn 2300. The victim is read from the target square, so the key must be computed
// before the move is made.
inline int32_t capture_key(position const& p, square to, piece_type mover) {
  return piece_values[type_of_code(p.board[to])].mg * 32 - piece_values[mover].mg;
}

// Packs the origin into the low six bits and the target into the next six: e4 takes d5 is 28 | (35
// << 6) = 2268.
inline void push_capture(move_info*& top, square from, square to, uint16_t bits, int32_t key) {
  top->move = move(from | (to << 6) | bits);
  top->key = key;
  ++top;
}

inline void push_pawn_capture(position const& p, check_map const& cm, move_info*& top, square from, square to) {
  if (!check_map_allows(cm, from, to)) return;
  // All four promotions share this key, with the pawn as mover; the piece gained does not count.
  int32_t key = capture_key(p, to, pawn);
  if (on_last_rank(to)) {
    push_capture(top, from, to, queen_promotion_bits, key);
    push_capture(top, from, to, rook_promotion_bits, key);
    push_capture(top, from, to, bishop_promotion_bits, key);
    push_capture(top, from, to, knight_promotion_bits, key);
  } else {
    push_capture(top, from, to, 0, key);
  }
}

inline void push_piece_captures(position const& p, check_map const& cm, move_info*& top, square from, bitboard targets,
                                piece_type mover) {
  // With no check and no mark on the origin, every target is legal and the lookup per target can
  // be skipped.
  bool free = cm[check_slot] == 0 && cm[from] == 0;
  while (targets) {
    square to = pop_lsb(targets);
    if (free || check_map_allows(cm, from, to)) push_capture(top, from, to, 0, capture_key(p, to, mover));
  }
}

// Takes no check map: for_each_king_step itself drops defended victims, testing each target with
// the king lifted off its square.
void king_captures(position const& p, move_info*& top) {
  for_each_king_step(p, p.bitboards[opponent(p.side_to_move)][all_pieces],
                     [&](square from, square to) { push_capture(top, from, to, 0, capture_key(p, to, king)); });
}

void king_quiet_moves(position const& p, move_info*& top) {
  for_each_king_step(p, ~p.occupied(), [&](square from, square to) { push_move(top, from, to); });
}

}  // namespace

// En passant capture from `from` onto the en passant square. Beyond the check map, the lines
// through the king are looked at on the board as the capture leaves it: the victim's square may
// open a diagonal, or a rank with both pawns leaving it, and the pawn's arrival on the en passant
// square may block a diagonal check.
bool en_passant_is_legal(position const& p, check_map const& cm, square from) {
  color s = p.side_to_move, o = opponent(s);
  square e = p.en_passant_square, k = p.king_pos[s];
  square v = make_square(file_of(e), rank_of(from));
  if (cm[check_slot]) {
    // In check, the pawn must be unmarked and the capture must either land on a square carrying
    // the check's mark or remove the checker, which is then the pawn on v.
    if (cm[from] != 0 || (cm[e] != cm[check_slot] && cm[check_slot] != (check_mark | v))) return false;
  } else if (cm[from] != 0 && cm[from] != cm[e]) {
    return false;
  }
  bitboard const* theirs = p.bitboards[o];
  bitboard after = (p.occupied() & ~(square_bit(from) | square_bit(v))) | square_bit(e);
  if (bishop_attacks(k, after) & (theirs[bishop] | theirs[queen])) return false;
  // King a5, own pawn e5, enemy pawn d5, enemy rook h5: each pawn alone would still shield the
  // king, but both leave the rank, so the rook is seen and the capture refused. The victim's file
  // needs no such test, as the capturing pawn lands on it.
  if (rank_of(from) == rank_of(k)) {
    bitboard side = rays[from > k ? east : west][k];
    bitboard seen = rook_attacks(k, after) & side;
    if (seen & (theirs[rook] | theirs[queen])) return false;
  }
  return true;
}

void calculate_moves_captures(position const& p, move_info*& top, check_map const& cm) {
  // No single capture by another piece can answer two checkers.
  if (cm[check_slot] & double_check_bit) {
    king_captures(p, top);
    return;
  }
  for_each_pawn_capture_set(p, [&](bitboard targets, int offset) {
    while (targets) {
      square to = pop_lsb(targets);
      push_pawn_capture(p, cm, top, to - offset, to);
    }
  });
  for_each_en_passant(p, cm, [&](square from) {
    // The target square is empty, so capture_key would find no victim; 32 pawns minus one pawn
    // gives the same scale.
    push_capture(top, from, p.en_passant_square, en_passant_bits, piece_values[pawn].mg * 31);
  });
  bitboard enemy = p.bitboards[opponent(p.side_to_move)][all_pieces];
  for_each_piece_type(p, enemy, [&](auto mover, square from, bitboard targets) {
    push_piece_captures(p, cm, top, from, targets, mover);
  });
  king_captures(p, top);
}

template <>
void calculate_moves_noncaptures<false>(position const& p, move_info*& top, check_map const& cm) {
  if (cm[check_slot] & double_check_bit) {
    king_quiet_moves(p, top);
    return;
  }
  push_pawn_pushes(p, cm, top);
  for_each_piece_type(p, ~p.occupied(),
                      [&](auto, square from, bitboard targets) { push_targets(cm, top, from, targets); });
  // Needs no guard here, since push_castlings returns at once when in check.
  push_castlings(p, cm, top);
  king_quiet_moves(p, top);
}
