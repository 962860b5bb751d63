// The check map of a position (lines of check and pin against the king of the side to move),
// square attack tests with one square lifted, and the validity test of a single move.
#pragma once

#include <cstring>

#include "chess/attacks.h"
#include "chess/position.h"

// The byte after the 64 squares: the check state (0, 0x80 | checker, or 0xC0 double check), kept
// apart from the king's own square so that callers need not know where the king stands.
constexpr int check_slot = 64;

// Bytes 0-63: 0, or 0x80 | the square of the enemy piece checking or pinning along the line
// through that square; then the check state at check_slot.
struct check_map {
  uint8_t squares[check_slot + 1];

  uint8_t& operator[](int i) { return squares[i]; }
  uint8_t operator[](int i) const { return squares[i]; }
};

constexpr uint8_t check_mark = 0x80;
constexpr uint8_t double_check = 0xC0;
constexpr uint8_t double_check_bit = 0x40;

// True when a pawn, knight, bishop, rook or queen of c's opponent attacks q, with the square
// lifted treated as empty. The opponent's king is not considered.
inline bool is_square_attacked(position const& p, color c, square q, square lifted) {
  color o = opponent(c);
  bitboard const* theirs = p.bitboards[o];
  bitboard occupancy = p.occupied() & ~square_bit(lifted);
  return (pawn_attacks[c][q] & theirs[pawn]) || (knight_attacks[q] & theirs[knight]) ||
         (bishop_attacks(q, occupancy) & (theirs[bishop] | theirs[queen])) ||
         (rook_attacks(q, occupancy) & (theirs[rook] | theirs[queen]));
}

// Fills map for p's side to move.
inline void calc_check_map(check_map& map, position const& p) {
  color s = p.side_to_move, o = opponent(s);
  square k = p.king_pos[s];
  bitboard const* theirs = p.bitboards[o];
  bitboard ours = p.bitboards[s][all_pieces];
  std::memset(map.squares, 0, 64);
  uint8_t king_mark = 0;
  // Own pieces are seen through, so that pins show up as lines with one own piece on them.
  bitboard lines = ((theirs[rook] | theirs[queen]) & rook_attacks(k, theirs[all_pieces])) |
                   ((theirs[bishop] | theirs[queen]) & bishop_attacks(k, theirs[all_pieces])) |
                   (pawn_attacks[s][k] & theirs[pawn]);
  while (lines) {
    square a = pop_lsb(lines);
    bitboard line = between_squares[a][k];
    bitboard blockers = line & ours;
    if (blockers & (blockers - 1)) continue;
    uint8_t mark = uint8_t(check_mark | a);
    map[a] = mark;
    while (line) map[pop_lsb(line)] = mark;
    if (!blockers) king_mark = king_mark ? double_check : mark;
  }
  bitboard knights = knight_attacks[k] & theirs[knight];
  while (knights) {
    square a = pop_lsb(knights);
    uint8_t mark = uint8_t(check_mark | a);
    map[a] = mark;
    king_mark = king_mark ? double_check : mark;
  }
  map[k] = king_mark;
  map[check_slot] = king_mark;
}

// The legality rule of the check map for a move of a piece other than the king from f to t.
inline bool check_map_allows(check_map const& map, square f, square t) {
  return map[check_slot] ? (map[f] == 0 && map[t] == map[check_slot]) : (map[f] == 0 || map[t] == map[f]);
}

// True when m is a legal move in p; map must be p's check map. Any 16-bit value is answered.
bool is_valid_move(position const& p, move const& m, check_map const& map);
