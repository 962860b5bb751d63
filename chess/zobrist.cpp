// Generates the Zobrist keys in their fixed draw order and hashes positions from scratch.
#include "chess/zobrist.h"

#include <mutex>
#include <random>

zobrist_key_set zobrist_keys;

namespace {

void generate_keys() {
  // The opening book is keyed by these hashes, so the draw order must never change.
  std::mt19937_64 random;
  random.seed(42);
  for (color c = white; c <= black; ++c)
    for (square s = 0; s < 64; ++s)
      for (piece_type t = pawn; t <= king; ++t) zobrist_keys.piece[t][c][s] = random();
  for (color c = white; c <= black; ++c) {
    uint64_t* keys = zobrist_keys.castling[c];
    for (int f = 0; f < 8; ++f) keys[1 << f] = random();
    for (int a = 0; a < 8; ++a)
      for (int b = a + 1; b < 8; ++b) keys[(1 << a) | (1 << b)] = keys[1 << a] ^ keys[1 << b];
  }
  for (square s = a3; s <= h3; ++s) zobrist_keys.en_passant[s] = random();
  for (square s = a6; s <= h6; ++s) zobrist_keys.en_passant[s] = random();
  for (color c = white; c <= black; ++c)
    for (square s = 0; s < 64; ++s) zobrist_keys.pawn[c][s] = random();
  zobrist_keys.generated = true;
}

}  // namespace

// Thread-safe, so that tests may call it from any thread.
void init_zobrist_tables() {
  static std::once_flag once;
  std::call_once(once, generate_keys);
}

uint64_t get_zobrist_hash(position const& p) {
  uint64_t h = 0;
  for (color c = white; c <= black; ++c) {
    bitboard pieces = p.bitboards[c][all_pieces];
    while (pieces) {
      square s = pop_lsb(pieces);
      bitboard b = square_bit(s);
      piece_type t = king;
      for (piece_type u = pawn; u <= queen; ++u)
        if (p.bitboards[c][u] & b) {
          t = u;
          break;
        }
      h ^= zobrist_keys.piece[t][c][s];
    }
    h ^= zobrist_keys.castling[c][p.castling_rights[c]];
  }
  h ^= zobrist_keys.en_passant[p.en_passant_square & 63];
  return p.side_to_move == black ? ~h : h;
}
