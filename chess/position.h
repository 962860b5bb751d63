// The position, its encodings (squares, colours, pieces), the 16-bit move, move-list entries
// and the score pair of middle-game and end-game values.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "support/bits.h"

typedef int square;      // 0 .. 63, rank * 8 + file; a1 = 0, h1 = 7, a8 = 56, h8 = 63
typedef int color;       // 0 white, 1 black
typedef int piece_type;  // 0 none, 1 pawn .. 6 king

enum : int { white = 0, black = 1 };
enum : int { no_piece = 0, pawn = 1, knight = 2, bishop = 3, rook = 4, queen = 5, king = 6 };

// clang-format off
enum : int {
  a1, b1, c1, d1, e1, f1, g1, h1,
  a2, b2, c2, d2, e2, f2, g2, h2,
  a3, b3, c3, d3, e3, f3, g3, h3,
  a4, b4, c4, d4, e4, f4, g4, h4,
  a5, b5, c5, d5, e5, f5, g5, h5,
  a6, b6, c6, d6, e6, f6, g6, h6,
  a7, b7, c7, d7, e7, f7, g7, h7,
  a8, b8, c8, d8, e8, f8, g8, h8
};
// clang-format on

// Every fixed move list holds at least this many entries; a legal position has at most 218 moves.
constexpr int max_moves = 256;

constexpr int file_of(square s) { return s & 7; }
constexpr int rank_of(square s) { return s >> 3; }
constexpr square make_square(int file, int rank) { return rank * 8 + file; }
constexpr bitboard square_bit(square s) { return bitboard(1) << s; }
constexpr bitboard file_mask(int file) { return 0x0101010101010101ULL << file; }
constexpr bitboard rank_mask(int rank) { return 0xFFULL << (8 * rank); }
constexpr int home_rank(color c) { return c == white ? 0 : 7; }
constexpr color opponent(color c) { return 1 - c; }

// Piece code of the board array: the type for white, type + 8 for black, 0 for empty.
constexpr uint8_t piece_code(color c, piece_type t) { return uint8_t(c == white ? t : t + 8); }
constexpr piece_type type_of_code(uint8_t code) { return code & 7; }

// The text of a square: file letter and rank digit ("e4").
std::string square_name(square s);

// "white" for 0, "black" for any other value.
std::string color_name(color c);

// A pair of 16-bit values that wrap around in two's complement, half by half.
struct score {
  int16_t mg;
  int16_t eg;

  constexpr score() : mg(0), eg(0) {}
  constexpr score(int mg_value, int eg_value) : mg(int16_t(mg_value)), eg(int16_t(eg_value)) {}

  constexpr score& operator+=(score o) {
    mg = int16_t(mg + o.mg);
    eg = int16_t(eg + o.eg);
    return *this;
  }
  constexpr score& operator-=(score o) {
    mg = int16_t(mg - o.mg);
    eg = int16_t(eg - o.eg);
    return *this;
  }
  constexpr score operator+(score o) const { return score(mg + o.mg, eg + o.eg); }
  constexpr score operator-(score o) const { return score(mg - o.mg, eg - o.eg); }
  constexpr bool operator==(score o) const { return mg == o.mg && eg == o.eg; }
  constexpr bool operator!=(score o) const { return mg != o.mg || eg != o.eg; }
};

// Writes mg, a blank and eg.
std::ostream& operator<<(std::ostream& out, score s);

// Move: bits 0-5 origin, 6-11 target, 12-13 kind, 14-15 promoted type - 2.
typedef uint16_t move;

enum move_kind : int { normal = 0, castle = 1, en_passant = 2, promotion = 3 };

constexpr uint16_t castle_bits = 0x1000;
constexpr uint16_t en_passant_bits = 0x2000;
constexpr uint16_t promotion_bits = 0x3000;
constexpr uint16_t knight_promotion_bits = 0x3000;
constexpr uint16_t bishop_promotion_bits = 0x7000;
constexpr uint16_t rook_promotion_bits = 0xB000;
constexpr uint16_t queen_promotion_bits = 0xF000;

constexpr square move_from(move m) { return m & 63; }
constexpr square move_to(move m) { return (m >> 6) & 63; }
constexpr move_kind move_kind_of(move m) { return move_kind((m >> 12) & 3); }
// The promoted piece type of a promotion (knight .. queen).
constexpr piece_type promotion_type(move m) { return (m >> 14) + 2; }

constexpr move create_move(square from, square to, move_kind kind = normal) {
  return move(from | (to << 6) | (int(kind) << 12));
}
constexpr move create_promotion(square from, square to, piece_type promoted) {
  return move(from | (to << 6) | promotion_bits | ((promoted - 2) << 14));
}

// One move-list entry. The key stays naturally aligned (8 bytes in all): a packed key would
// make every reference to it misaligned.
struct move_info {
  ::move move;
  int32_t key;
};
static_assert(sizeof(move_info) == 8, "move_info is two aligned fields");

// Indices of position::bitboards beside the piece types 1..6.
constexpr int all_pieces = 0;
constexpr int pawn_control = 7;

struct position {
  uint8_t castling_rights[2];  // bit f: the rook on file f of the home rank may castle
  uint8_t en_passant_square;   // 0 = none
  uint64_t pawn_hash;
  score material[2];         // knights, bishops, rooks and queens
  score base_eval;           // material and piece-square values, white's view
  uint64_t bitboards[2][8];  // [colour][0 all, 1..6 types, 7 pawn attacks]
  int32_t king_pos[2];
  int32_t side_to_move;
  uint8_t board[64];   // piece codes
  uint64_t piece_sum;  // 4-bit counts: white P N B R Q in nibbles 0-4, black in 5-9
  uint32_t halfmove_clock;
  uint64_t hash;

  // Built (or read from FEN) before init_chess_tables, a position hashes with all-zero keys:
  // pawn_hash 0 and hash 0 (~0 with black to move), until update_derived runs after the tables.
  position() { reset(); }

  // The standard start position, white to move.
  void reset();
  // Recomputes every derived field from the twelve type bitboards, castling rights, en passant
  // square and side to move; the halfmove clock is left alone.
  void update_derived();
  // Full consistency check; on failure the first failed test's message is stored in error.
  bool verify(std::string& error) const;

  bitboard occupied() const { return bitboards[white][all_pieces] | bitboards[black][all_pieces]; }
};

// The type of the piece a move captures (pawn for en passant, none for castling); asked before
// the move is made.
inline piece_type is_capture(position const& p, move m) {
  move_kind kind = move_kind_of(m);
  if (kind == en_passant) return pawn;
  if (kind == castle) return no_piece;
  return type_of_code(p.board[move_to(m)]);
}

// Castling puts the king on the c- or g-file and the rook on the d- or f-file of the home rank.
constexpr square castling_king_target(color c, bool king_side) { return make_square(king_side ? 6 : 2, home_rank(c)); }
constexpr square castling_rook_target(color c, bool king_side) { return make_square(king_side ? 5 : 3, home_rank(c)); }

// The rook that c's castling to one side moves: the outermost of c's rights on that side.
inline square castling_rook(color c, uint8_t rights, bool king_side) {
  return make_square(king_side ? bitscan_reverse(rights) : bitscan(rights), home_rank(c));
}

// Shift of the 4-bit count of (c, t) in position::piece_sum, t = pawn .. queen.
constexpr int piece_sum_shift(color c, piece_type t) { return 4 * (5 * c + t - 1); }
inline int piece_count(position const& p, color c, piece_type t) {
  return int((p.piece_sum >> piece_sum_shift(c, t)) & 15);
}

// Builds every start-up table of the rules core once (attack tables, piece values, piece-square
// tables, Zobrist keys); later calls do nothing.
void init_chess_tables();
