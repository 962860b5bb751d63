// The start position and the recomputation of a position's derived fields.
#include "chess/position.h"

#include <ostream>

#include "chess/attacks.h"
#include "chess/piece_values.h"
#include "chess/zobrist.h"

// Sets up the start position and rebuilds whatever in a position follows from its type bitboards,
// castling rights, en passant square and side to move. reset writes those source fields and then
// calls update_derived, which reads the piece-square and Zobrist tables. init_chess_tables fills
// these, so a position made earlier needs another update_derived afterwards to get its final
// base_eval and hashes.
std::string square_name(square s) { return std::string{char('a' + file_of(s)), char('1' + rank_of(s))}; }

std::string color_name(color c) { return c == white ? "white" : "black"; }

std::ostream& operator<<(std::ostream& out, score s) { return out << s.mg << " " << s.eg; }

void position::reset() {
  // Bits 0 and 7 are set: the rooks on the a- and h-files may castle.
  castling_rights[white] = castling_rights[black] = 0x81;
  en_passant_square = 0;
  side_to_move = white;
  halfmove_clock = 0;
  for (auto& side : bitboards)
    for (auto& b : side) b = 0;
  bitboards[white][pawn] = rank_mask(1);
  bitboards[white][knight] = square_bit(b1) | square_bit(g1);
  bitboards[white][bishop] = square_bit(c1) | square_bit(f1);
  bitboards[white][rook] = square_bit(a1) | square_bit(h1);
  bitboards[white][queen] = square_bit(d1);
  bitboards[white][king] = square_bit(e1);
  // XOR with 56 changes the rank and keeps the file, so the queen goes from d1 (3) to d8 (59); a
  // half-turn with 63 - s would put her on e8.
  for (piece_type t = pawn; t <= king; ++t) {
    // The black array is the white one with the ranks flipped.
    bitboard w = bitboards[white][t], b = 0;
    while (w) b |= square_bit(pop_lsb(w) ^ 56);
    bitboards[black][t] = b;
  }
  update_derived();
}

void position::update_derived() {
  for (color c = white; c <= black; ++c) {
    bitboard all = 0;
    for (piece_type t = pawn; t <= king; ++t) all |= bitboards[c][t];
    bitboards[c][all_pieces] = all;
    bitboard control = 0, pawns = bitboards[c][pawn];
    while (pawns) control |= pawn_attacks[c][pop_lsb(pawns)];
    bitboards[c][pawn_control] = control;
    // Without a king the square stays 0; verification rejects such a position.
    king_pos[c] = bitboards[c][king] ? bitscan(bitboards[c][king]) : 0;
  }
  // Cleared first, because the loop below writes occupied squares only.
  for (auto& b : board) b = 0;
  for (color c = white; c <= black; ++c)
    for (piece_type t = pawn; t <= king; ++t) {
      bitboard pieces = bitboards[c][t];
      while (pieces) board[pop_lsb(pieces)] = piece_code(c, t);
    }
  // Pawns are left out here and enter base_eval separately below; the king's 20000 enters neither.
  // The start position gives each side 3724 and 3910.
  for (color c = white; c <= black; ++c) {
    int mg = 0, eg = 0;
    for (piece_type t = knight; t <= queen; ++t) {
      int n = popcount(bitboards[c][t]);
      mg += n * piece_values[t].mg;
      eg += n * piece_values[t].eg;
    }
    material[c] = score(mg, eg);
  }
  int pawn_difference = popcount(bitboards[white][pawn]) - popcount(bitboards[black][pawn]);
  base_eval = material[white] - material[black] +
              score(pawn_difference * piece_values[pawn].mg, pawn_difference * piece_values[pawn].eg);
  for (color c = white; c <= black; ++c)
    for (piece_type t = pawn; t <= king; ++t) {
      bitboard pieces = bitboards[c][t];
      while (pieces) {
        square s = pop_lsb(pieces);
        // pst holds each colour's own view, hence the subtraction for black; in the start position
        // both sides cancel to 0.
        if (c == white)
          base_eval += pst[white][t][s];
        else
          base_eval -= pst[black][t][s];
      }
    }
  pawn_hash = 0;
  for (color c = white; c <= black; ++c) {
    bitboard pawns = bitboards[c][pawn];
    while (pawns) pawn_hash ^= zobrist_keys.pawn[c][pop_lsb(pawns)];
  }
  // Each type has its own nibble, so OR works as addition while no count exceeds 15. One white and
  // one black rook set bits 12 and 32.
  piece_sum = 0;
  for (color c = white; c <= black; ++c)
    for (piece_type t = pawn; t <= queen; ++t)
      piece_sum |= uint64_t(popcount(bitboards[c][t])) << piece_sum_shift(c, t);
  // Comes last because get_zobrist_hash walks the all_pieces sets rebuilt above.
  hash = get_zobrist_hash(*this);
}

void init_chess_tables() {
  init_magic_attack_tables();
  init_piece_square_tables();
  init_piece_values();
  init_zobrist_tables();
}
