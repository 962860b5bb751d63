// The evaluation's fixed geometry: spans ahead of pawns, king zones, distances and the rule of
// the square. All of it is computed at compile time and is read-only data of the program.
#pragma once

#include <array>
#include <cstdint>

#include "chess/position.h"

namespace eval_geometry_detail {

// Each make_ function here walks the squares and stores, for a square and mostly also a colour, a
// set of squares or a distance. Ranks are first turned to the colour's own view, so one rule
// serves both sides, and region turns file and rank limits into a set. The evaluation then needs
// one lookup and an AND with a piece set instead of a loop.
constexpr int relative_rank(int c, int s) { return c == white ? rank_of(s) : 7 - rank_of(s); }
constexpr int abs_diff(int a, int b) { return a > b ? a - b : b - a; }
constexpr int distance(int a, int b) {
  int df = abs_diff(file_of(a), file_of(b)), dr = abs_diff(rank_of(a), rank_of(b));
  return df > dr ? df : dr;
}

// The squares of files lo..hi (clipped to the board) and relative ranks rlo..rhi of colour c.
constexpr bitboard region(int c, int file_lo, int file_hi, int rel_lo, int rel_hi) {
  bitboard b = 0;
  for (int s = 0; s < 64; ++s) {
    int f = file_of(s), r = relative_rank(c, s);
    // Limits may lie off the board: f and r stay within 0 to 7, so file -1 matches nothing and an
    // inverted range gives the empty set.
    if (f >= file_lo && f <= file_hi && r >= rel_lo && r <= rel_hi) b |= square_bit(s);
  }
  return b;
}

using colour_square_table = std::array<std::array<bitboard, 64>, 2>;

constexpr colour_square_table make_front_span() {
  colour_square_table t{};
  for (int c = 0; c < 2; ++c)
    for (int s = 0; s < 64; ++s) {
      int f = file_of(s), r = relative_rank(c, s);
      t[c][s] = region(c, f, f, r + 1, 7);
    }
  return t;
}

constexpr colour_square_table make_attack_span() {
  colour_square_table t{};
  for (int c = 0; c < 2; ++c)
    for (int s = 0; s < 64; ++s) {
      int f = file_of(s), r = relative_rank(c, s);
      // Stops at relative rank 6, as no pawn stands on the last rank: white e4 gives d5-d7 and
      // f5-f7.
      t[c][s] = (region(c, f - 1, f - 1, r + 1, 6) | region(c, f + 1, f + 1, r + 1, 6));
    }
  return t;
}

constexpr std::array<bitboard, 64> make_adjacent_files() {
  std::array<bitboard, 64> t{};
  for (int s = 0; s < 64; ++s) {
    int f = file_of(s);
    t[s] = region(0, f - 1, f - 1, 0, 7) | region(0, f + 1, f + 1, 0, 7);
  }
  return t;
}

constexpr colour_square_table make_pawn_neighbours() {
  colour_square_table t{};
  for (int c = 0; c < 2; ++c)
    for (int s = 0; s < 64; ++s) {
      int f = file_of(s), r = relative_rank(c, s);
      if (r == 7) continue;
      // The own first rank holds no pawns, so the lower limit is at least 1: white e4 gives d3,
      // d4, f3 and f4, but e2 gives d2 and f2.
      int lo = r - 1 < 1 ? 1 : r - 1;
      t[c][s] = region(c, f - 1, f - 1, lo, r) | region(c, f + 1, f + 1, lo, r);
    }
  return t;
}

constexpr colour_square_table make_king_zone() {
  colour_square_table t{};
  for (int c = 0; c < 2; ++c)
    for (int s = 0; s < 64; ++s) {
      int f = file_of(s), r = relative_rank(c, s);
      bitboard zone = region(c, f - 1, f + 1, r - 1, r + 2);
      // The king's own square is dropped on its first rank alone: e1 yields 8 squares, e2 all 12
      // of d1-f4.
      if (r == 0) zone &= ~square_bit(s);
      t[c][s] = zone;
    }
  return t;
}

constexpr std::array<std::array<int16_t, 64>, 64> make_king_distance() {
  std::array<std::array<int16_t, 64>, 64> t{};
  for (int a = 0; a < 64; ++a)
    for (int b = 0; b < 64; ++b) t[a][b] = int16_t(distance(a, b));
  return t;
}

// Two squares are at most 7 steps apart, so the values run from 0 to 7.
constexpr std::array<std::array<int16_t, 64>, 64> make_proximity() {
  std::array<std::array<int16_t, 64>, 64> t{};
  for (int a = 0; a < 64; ++a)
    for (int b = 0; b < 64; ++b) t[a][b] = int16_t(7 - distance(a, b));
  return t;
}

// [pawn colour][side to move][defending king]: the pawn squares from which the king catches it.
constexpr std::array<std::array<std::array<bitboard, 64>, 2>, 2> make_square_rule() {
  std::array<std::array<std::array<bitboard, 64>, 2>, 2> t{};
  for (int p = 0; p < 2; ++p)
    for (int to_move = 0; to_move < 2; ++to_move)
      for (int k = 0; k < 64; ++k) {
        int d = to_move != p ? 1 : 0;
        bitboard set = region(p, 0, 7, 0, 0);
        for (int s = 0; s < 64; ++s) {
          int r = relative_rank(p, s);
          if (r < 1 || r > 6) continue;
          int promotion = p == 0 ? 56 + file_of(s) : file_of(s);
          // A pawn on its second rank may step two squares, so it needs 5 moves, the same as from
          // its third.
          int moves = 7 - (r > 2 ? r : 2);
          // White pawn e5 needs 3 moves. A black king on a8 is 4 steps from e8: too far with White
          // to move, in time with Black to move, as 4 - 1 = 3. The adjacency test matters for a
          // king behind an unmoved pawn: e1 against e2 gives 7 - 1 = 6 > 5, yet it stands next to
          // the pawn.
          if (distance(k, promotion) - d <= moves || (d == 1 && distance(k, s) <= 1)) set |= square_bit(s);
        }
        t[p][to_move][k] = set;
      }
  return t;
}

}  // namespace eval_geometry_detail

inline constexpr eval_geometry_detail::colour_square_table front_span = eval_geometry_detail::make_front_span();
// Indexed by the opposite colour it gives the adjacent-file squares behind a pawn, which is how
// supporting pawns are found.
inline constexpr eval_geometry_detail::colour_square_table attack_span = eval_geometry_detail::make_attack_span();
inline constexpr std::array<bitboard, 64> adjacent_files = eval_geometry_detail::make_adjacent_files();
inline constexpr eval_geometry_detail::colour_square_table pawn_neighbours =
    eval_geometry_detail::make_pawn_neighbours();
inline constexpr eval_geometry_detail::colour_square_table king_zone = eval_geometry_detail::make_king_zone();

// By the king's absolute rank: how exposed a king of that colour is there.
inline constexpr int64_t king_exposure[2][8] = {{0, 5, 12, 25, 25, 25, 25, 25}, {25, 25, 25, 25, 25, 12, 5, 0}};

// White: c2-f4; black: c5-f7.
inline constexpr bitboard centre_squares[2] = {0x000000003C3C3C00ULL, 0x003C3C3C00000000ULL};

// Files b-g of ranks 3 to 6, for both colours.
inline constexpr int16_t outpost_squares[64] = {
    0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 1, 1, 1, 1, 1, 1, 0,  //
    0, 1, 1, 1, 1, 1, 1, 0,  //
    0, 1, 1, 1, 1, 1, 1, 0,  //
    0, 1, 1, 1, 1, 1, 1, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0,  //
};

inline constexpr std::array<std::array<int16_t, 64>, 64> king_distance = eval_geometry_detail::make_king_distance();
inline constexpr std::array<std::array<int16_t, 64>, 64> proximity = eval_geometry_detail::make_proximity();
inline constexpr std::array<std::array<std::array<bitboard, 64>, 2>, 2> square_rule =
    eval_geometry_detail::make_square_rule();

// By the passed pawn's relative rank - 2.
inline constexpr int16_t passed_multiplier[6] = {1, 1, 1, 2, 4, 8};

// The lowest byte, 0xaa, sets b1, d1, f1 and h1; a1 is dark.
inline constexpr bitboard light_squares = 0x55aa55aa55aa55aaULL;
