// The full legal move generator, per piece type.
#include "chess/legal_moves.h"

#include "chess/movegen.h"

namespace {

constexpr bitboard not_file_a = ~file_mask(0);
constexpr bitboard not_file_h = ~file_mask(7);

inline void push_pawn_moves(check_map const& cm, move_info*& top, bitboard targets, int offset) {
  while (targets) {
    square to = pop_lsb(targets);
    push_pawn_move(cm, top, to - offset, to);
  }
}

template <piece_type type>
inline void slider_moves(position const& p, move_info*& top, check_map const& cm) {
  color s = p.side_to_move;
  bitboard occupancy = p.occupied(), not_own = ~p.bitboards[s][all_pieces];
  for (bitboard b = p.bitboards[s][type]; b;) {
    square from = pop_lsb(b);
    bitboard attacks = type == queen    ? queen_attacks(from, occupancy)
                       : type == rook   ? rook_attacks(from, occupancy)
                       : type == bishop ? bishop_attacks(from, occupancy)
                                        : knight_attacks[from];
    push_targets(cm, top, from, attacks & not_own);
  }
}

}  // namespace

void calculate_moves_pawns(position const& p, move_info*& top, check_map const& cm) {
  color s = p.side_to_move, o = 1 - s;
  bitboard pawns = p.bitboards[s][pawn], empty = ~p.occupied(), enemy = p.bitboards[o][all_pieces];
  if (s == white) {
    bitboard single = (pawns << 8) & empty;
    bitboard twice = ((single & double_push_ranks[white]) << 8) & empty;
    while (twice) {
      square to = pop_lsb(twice);
      push_if_legal(cm, top, to - 16, to);
    }
    push_pawn_moves(cm, top, single, 8);
    push_pawn_moves(cm, top, ((pawns & not_file_a) << 7) & enemy, 7);
    push_pawn_moves(cm, top, ((pawns & not_file_h) << 9) & enemy, 9);
  } else {
    bitboard single = (pawns >> 8) & empty;
    bitboard twice = ((single & double_push_ranks[black]) >> 8) & empty;
    while (twice) {
      square to = pop_lsb(twice);
      push_if_legal(cm, top, to + 16, to);
    }
    push_pawn_moves(cm, top, single, -8);
    push_pawn_moves(cm, top, ((pawns & not_file_a) >> 9) & enemy, -9);
    push_pawn_moves(cm, top, ((pawns & not_file_h) >> 7) & enemy, -7);
  }
  if (p.en_passant_square) {
    bitboard candidates = pawn_attacks[o][p.en_passant_square] & pawns & rank_mask(s == white ? 4 : 3);
    while (candidates) {
      square from = pop_lsb(candidates);
      if (en_passant_is_legal(p, cm, from)) push_move(top, from, p.en_passant_square, en_passant_bits);
    }
  }
}

void calculate_moves_queens(position const& p, move_info*& top, check_map const& cm) {
  slider_moves<queen>(p, top, cm);
}
void calculate_moves_rooks(position const& p, move_info*& top, check_map const& cm) {
  slider_moves<rook>(p, top, cm);
}
void calculate_moves_bishops(position const& p, move_info*& top, check_map const& cm) {
  slider_moves<bishop>(p, top, cm);
}
void calculate_moves_knights(position const& p, move_info*& top, check_map const& cm) {
  slider_moves<knight>(p, top, cm);
}

void calculate_moves_king(position const& p, move_info*& top, check_map const& cm) {
  color s = p.side_to_move;
  square k = p.king_pos[s];
  if (cm[64] == 0)
    for (uint8_t rights = p.castling_rights[s]; rights;) {
      int file = bitscan(rights);
      rights &= uint8_t(rights - 1);
      push_castling_if_legal(p, top, file);
    }
  bitboard targets = king_attacks[k] & ~p.bitboards[s][all_pieces] & ~king_attacks[p.king_pos[1 - s]];
  while (targets) {
    square to = pop_lsb(targets);
    if (!is_square_attacked(p, s, to, k)) push_move(top, k, to);
  }
}

void calculate_moves(position const& p, move_info*& top, check_map const& cm) {
  if (!(cm[64] & double_check_bit)) {
    calculate_moves_pawns(p, top, cm);
    calculate_moves_queens(p, top, cm);
    calculate_moves_rooks(p, top, cm);
    calculate_moves_bishops(p, top, cm);
    calculate_moves_knights(p, top, cm);
  }
  calculate_moves_king(p, top, cm);
}

std::vector<move> legal_moves(position const& p, check_map const& cm) {
  move_info list[max_moves] = {};
  move_info* top = list;
  calculate_moves(p, top, cm);
  std::vector<move> moves;
  moves.reserve(size_t(top - list));
  for (move_info const* i = list; i != top; ++i) moves.push_back(i->move);
  return moves;
}

std::vector<move> legal_moves(position const& p) {
  check_map cm;
  calc_check_map(cm, p);
  return legal_moves(p, cm);
}

bool is_legal_move(position const& p, move const& m) {
  check_map cm;
  calc_check_map(cm, p);
  move_info list[max_moves] = {};
  move_info* top = list;
  calculate_moves(p, top, cm);
  for (move_info const* i = list; i != top; ++i)
    if (i->move == m) return true;
  return false;
}
