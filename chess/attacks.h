// Attack and geometry tables: rays, pawn, knight and king attacks, squares between two squares,
// passed-pawn spans, and the magic-bitboard lookups of rook and bishop attacks.
#pragma once

#include "chess/position.h"

// Directions of rays: 0 west, 1 south, 2 east, 3 north, 4 north-west, 5 south-west,
// 6 south-east, 7 north-east. 0, 1, 5 and 6 run toward lower square numbers.
enum : int { west = 0, south = 1, east = 2, north = 3, north_west = 4, south_west = 5, south_east = 6, north_east = 7 };

struct geometry_tables {
  bitboard rays[8][64];
  bitboard pawn_attacks[2][64];
  bitboard knight_attacks[64];
  bitboard king_attacks[64];
  bitboard between_squares[64][64];
  bitboard passed_pawn_spans[2][64];
  bitboard double_push_ranks[2];
};

namespace geometry_detail {

constexpr int file_step[8] = {-1, 0, 1, 0, -1, -1, 1, 1};
constexpr int rank_step[8] = {0, -1, 0, 1, 1, -1, -1, 1};

constexpr bool on_board(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

constexpr bitboard step_set(square s, int const (*steps)[2], int n) {
  bitboard b = 0;
  for (int i = 0; i < n; ++i) {
    int f = file_of(s) + steps[i][0], r = rank_of(s) + steps[i][1];
    if (on_board(f, r)) b |= square_bit(make_square(f, r));
  }
  return b;
}

constexpr geometry_tables build() {
  geometry_tables g{};
  constexpr int knight_steps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
  constexpr int king_steps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  constexpr int white_pawn_steps[2][2] = {{-1, 1}, {1, 1}};
  constexpr int black_pawn_steps[2][2] = {{-1, -1}, {1, -1}};
  for (int s = 0; s < 64; ++s) {
    for (int d = 0; d < 8; ++d) {
      int f = file_of(s) + file_step[d], r = rank_of(s) + rank_step[d];
      while (on_board(f, r)) {
        g.rays[d][s] |= square_bit(make_square(f, r));
        f += file_step[d];
        r += rank_step[d];
      }
    }
    g.knight_attacks[s] = step_set(s, knight_steps, 8);
    g.king_attacks[s] = step_set(s, king_steps, 8);
    g.pawn_attacks[white][s] = step_set(s, white_pawn_steps, 2);
    g.pawn_attacks[black][s] = step_set(s, black_pawn_steps, 2);
  }
  for (int a = 0; a < 64; ++a)
    for (int d = 0; d < 8; ++d) {
      bitboard path = 0;
      int f = file_of(a) + file_step[d], r = rank_of(a) + rank_step[d];
      while (on_board(f, r)) {
        square b = make_square(f, r);
        g.between_squares[a][b] = path;
        path |= square_bit(b);
        f += file_step[d];
        r += rank_step[d];
      }
    }
  for (int s = 0; s < 64; ++s) {
    bitboard files = file_mask(file_of(s));
    if (file_of(s) > 0) files |= file_mask(file_of(s) - 1);
    if (file_of(s) < 7) files |= file_mask(file_of(s) + 1);
    bitboard above = 0, below = 0;
    for (int r = rank_of(s) + 1; r < 8; ++r) above |= rank_mask(r);
    for (int r = 0; r < rank_of(s); ++r) below |= rank_mask(r);
    g.passed_pawn_spans[white][s] = files & above;
    g.passed_pawn_spans[black][s] = files & below;
  }
  g.double_push_ranks[white] = rank_mask(2);
  g.double_push_ranks[black] = rank_mask(5);
  return g;
}

}  // namespace geometry_detail

inline constexpr geometry_tables geometry = geometry_detail::build();

inline constexpr auto& rays = geometry.rays;
inline constexpr auto& pawn_attacks = geometry.pawn_attacks;
inline constexpr auto& knight_attacks = geometry.knight_attacks;
inline constexpr auto& king_attacks = geometry.king_attacks;
inline constexpr auto& between_squares = geometry.between_squares;
inline constexpr auto& passed_pawn_spans = geometry.passed_pawn_spans;
inline constexpr auto& double_push_ranks = geometry.double_push_ranks;

// Only pawns off the a-file (h-file) have a capture toward it.
constexpr bitboard not_file_a = ~file_mask(0);
constexpr bitboard not_file_h = ~file_mask(7);

// Square offsets of colour c's pawn steps: forward, and the captures toward the a- and h-files.
template <color c>
struct pawn_step {
  static constexpr int forward = c == white ? 8 : -8;
  static constexpr int toward_a = c == white ? 7 : -9;
  static constexpr int toward_h = c == white ? 9 : -7;
};

// Every square of b moved by offset square numbers (negative: toward a1).
template <int offset>
constexpr bitboard shift(bitboard b) {
  return offset > 0 ? b << offset : b >> -offset;
}

template <color c>
constexpr bitboard pawn_captures_toward_a(bitboard pawns) {
  return shift<pawn_step<c>::toward_a>(pawns & not_file_a);
}
template <color c>
constexpr bitboard pawn_captures_toward_h(bitboard pawns) {
  return shift<pawn_step<c>::toward_h>(pawns & not_file_h);
}

// The squares attacked by the pawns of colour c.
inline bitboard pawn_attack_set(color c, bitboard pawns) {
  return c == white ? pawn_captures_toward_h<white>(pawns) | pawn_captures_toward_a<white>(pawns)
                    : pawn_captures_toward_h<black>(pawns) | pawn_captures_toward_a<black>(pawns);
}

// One square of a slider kind's magic lookup: the relevant occupancy (the rays without their edge
// squares), the multiplier, the index of the square's first entry in the attack array and the
// shift (64 - number of mask squares).
struct magic_square {
  bitboard mask;
  bitboard magic;
  uint32_t offset;
  uint32_t shift;
};

constexpr int rook_attack_entries = 102400;
constexpr int bishop_attack_entries = 5248;

extern magic_square rook_magics[64];
extern magic_square bishop_magics[64];
extern bitboard rook_attack_table[rook_attack_entries];
extern bitboard bishop_attack_table[bishop_attack_entries];

// Builds both attack arrays (rooks first); later calls do nothing.
void init_magic_attack_tables();

// Attacks along the four directions starting at first_direction (0 for rook lines, 4 for
// bishop lines), each ray up to and including its first occupied square, by scanning the rays.
bitboard ray_attacks(square s, bitboard occupancy, int first_direction);

// Own pieces are included in the results; callers mask them out.
inline bitboard rook_attacks(square s, bitboard occupancy) {
  magic_square const& m = rook_magics[s];
  return rook_attack_table[m.offset + (((occupancy & m.mask) * m.magic) >> m.shift)];
}
inline bitboard bishop_attacks(square s, bitboard occupancy) {
  magic_square const& m = bishop_magics[s];
  return bishop_attack_table[m.offset + (((occupancy & m.mask) * m.magic) >> m.shift)];
}
inline bitboard queen_attacks(square s, bitboard occupancy) {
  return rook_attacks(s, occupancy) | bishop_attacks(s, occupancy);
}
