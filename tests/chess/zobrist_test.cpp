// Zobrist keys: draw order, derived castling keys and hashing from scratch.
#include "chess/zobrist.h"

#include <random>
#include <set>

#include "chess/rules_test_support.h"

namespace {

// The book file depends on these exact keys, so the draw order is checked against an
// independent MT19937-64 stream.
TEST(ZobristTest, KeysFollowTheDrawOrder) {
  init_zobrist_tables();
  std::mt19937_64 random(42);
  // Each random() call takes the next number of the stream, so the nesting of these loops is
  // itself under test: colour outermost, then square, then piece type. The piece keys use the
  // first 2 * 64 * 6 = 768 draws, and one draw too many or too few would shift every later key.
  for (color c = white; c <= black; ++c)
    for (square s = 0; s < 64; ++s)
      for (piece_type t = pawn; t <= king; ++t) ASSERT_EQ(get_piece_zobrist_key(t, c, s), random()) << c << t << s;
  // Only masks with a single file bit take a draw, 16 in all. Keys for other masks must not
  // advance the stream.
  for (color c = white; c <= black; ++c)
    for (int f = 0; f < 8; ++f) ASSERT_EQ(zobrist_keys.castling[c][1 << f], random());
  // White's third-rank squares are drawn before the sixth-rank ones. The other squares take no
  // draw.
  for (square s = a3; s <= h3; ++s) ASSERT_EQ(zobrist_keys.en_passant[s], random());
  for (square s = a6; s <= h6; ++s) ASSERT_EQ(zobrist_keys.en_passant[s], random());
  for (color c = white; c <= black; ++c)
    for (square s = 0; s < 64; ++s) ASSERT_EQ(zobrist_keys.pawn[c][s], random());
  // The first output of the standard generator seeded with 42.
  EXPECT_EQ(get_piece_zobrist_key(pawn, white, a1), 13930160852258120406ULL);
}

TEST(ZobristTest, DerivedAndEmptyKeys) {
  init_zobrist_tables();
  for (color c = white; c <= black; ++c) {
    // The mask has one bit per rook file, so 0x81 means the a- and h-files, and its key is the XOR
    // of the two single-file keys.
    EXPECT_EQ(zobrist_keys.castling[c][0x81], zobrist_keys.castling[c][0x01] ^ zobrist_keys.castling[c][0x80]);
    EXPECT_EQ(zobrist_keys.castling[c][0x00], 0u);
    // Masks with more than two files, here three and eight, keep a zero key.
    EXPECT_EQ(zobrist_keys.castling[c][0x07], 0u);
    EXPECT_EQ(zobrist_keys.castling[c][0xFF], 0u);
  }
  // Square 0 stands for no en passant square, so its key has to leave a hash unchanged.
  EXPECT_EQ(zobrist_keys.en_passant[0], 0u);
  EXPECT_EQ(zobrist_keys.en_passant[e4], 0u);
  EXPECT_NE(zobrist_keys.en_passant[e3], 0u);
  EXPECT_EQ(get_piece_zobrist_key(0, white, e4), 0u);
  EXPECT_EQ(get_piece_zobrist_key(7, black, e4), 0u);
  zobrist_key_set before = zobrist_keys;
  // A second call must start the generator afresh; continuing the old stream would change the
  // keys.
  init_zobrist_tables();
  EXPECT_EQ(std::memcmp(&before, &zobrist_keys, sizeof before), 0);
}

TEST(ZobristTest, HashOfPositions) {
  position w = fen_position("4k3/8/8/3pP3/8/8/8/R3K2R w KQ d6 0 1");
  position b = fen_position("4k3/8/8/3pP3/8/8/8/R3K2R b KQ - 0 1");
  // The copy still carries w's stored hash, so equality with b.hash shows that the function works
  // from the fields.
  position b_ep = w;
  b_ep.side_to_move = black;
  b_ep.en_passant_square = 0;
  EXPECT_EQ(get_zobrist_hash(b_ep), b.hash);
  position w_no_ep = w;
  w_no_ep.en_passant_square = 0;
  // Black to move is hashed as the bitwise complement of the same position with white to move;
  // white's hash is the plain XOR of the keys.
  EXPECT_EQ(get_zobrist_hash(w_no_ep), ~b.hash);
  EXPECT_EQ(w.hash, get_zobrist_hash(w_no_ep) ^ zobrist_keys.en_passant[d6]);
  uint64_t pieces = get_piece_zobrist_key(king, white, e1) ^ get_piece_zobrist_key(rook, white, a1) ^
                    get_piece_zobrist_key(rook, white, h1) ^ get_piece_zobrist_key(pawn, white, e5) ^
                    get_piece_zobrist_key(king, black, e8) ^ get_piece_zobrist_key(pawn, black, d5);
  EXPECT_EQ(get_zobrist_hash(w_no_ep), pieces ^ zobrist_keys.castling[white][0x81]);
}

}  // namespace
