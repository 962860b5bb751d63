// Zobrist keys (the first 928 outputs of MT19937-64 seeded with 42) and the hash of a position.
#pragma once

#include "chess/position.h"

struct zobrist_key_set {
  uint64_t piece[7][2][64];   // [type 1..6][colour][square]; type 0 stays 0
  uint64_t castling[2][256];  // [colour][rights byte]; 0 for no bit or three or more bits
  uint64_t en_passant[64];    // non-zero only for the squares of ranks 3 and 6
  uint64_t pawn[2][64];       // [colour][square], for pawn_hash only
  bool generated;
};

extern zobrist_key_set zobrist_keys;

// Generates the keys once; a second call does nothing.
void init_zobrist_tables();

// The hash of a position from scratch. Black to move has no key of its own: the hash is then
// the complement (~) of white's, which is why making a move or a null move starts from ~hash.
uint64_t get_zobrist_hash(position const& p);

// The piece key of (t, c, s); 0 when t is not 1 to 6.
inline uint64_t get_piece_zobrist_key(piece_type t, color c, square s) {
  return (t >= pawn && t <= king) ? zobrist_keys.piece[t][c][s] : 0;
}
