// Encodings, score pairs, the start position and update_derived.
#include "chess/position.h"

#include <sstream>

#include "chess/piece_values.h"
#include "chess/rules_test_support.h"

namespace {

TEST(ScoreTest, ArithmeticWrapsHalfByHalf) {
  // Both halves are 16 bits wide and wrap on their own: 32767 + 1 becomes -32768 while the
  // end-game half stays 0, with no carry between them.
  EXPECT_EQ(score(32767, 0) + score(1, 0), score(-32768, 0));
  EXPECT_EQ(score(0, -32768) - score(0, 1), score(0, 32767));
  score s(5, 7);
  s += score(1, -10);
  EXPECT_EQ(s, score(6, -3));
  s -= score(6, -3);
  EXPECT_EQ(s, score());
  EXPECT_TRUE(score(1, 2) != score(1, 3));
  EXPECT_FALSE(score(1, 2) != score(1, 2));
}

TEST(ScoreTest, PrintsMiddleGameBlankEndGame) {
  std::ostringstream out;
  out << score(12, -5);
  EXPECT_EQ(out.str(), "12 -5");
}

TEST(MoveEncodingTest, FieldsAndPromotionBits) {
  // The origin fills bits 0 to 5, the target bits 6 to 11, the kind bits 12 and 13, and the
  // promotion piece the top two, counted from the knight. A rook is 2, so the top four bits are 2
  // * 4 + 3 = 0xB.
  EXPECT_EQ(create_promotion(b7, a8, knight), 0x3000 + (56 << 6) + 49);
  EXPECT_EQ(create_promotion(b7, a8, queen), 0xF000 + (56 << 6) + 49);
  EXPECT_EQ(create_promotion(b7, a8, rook) >> 12, 0xB);
  EXPECT_EQ(create_promotion(b7, a8, bishop) >> 12, 0x7);
  move m = create_move(e1, g1, castle);
  EXPECT_EQ(move_from(m), e1);
  EXPECT_EQ(move_to(m), g1);
  EXPECT_EQ(move_kind_of(m), castle);
  EXPECT_EQ(promotion_type(create_promotion(a7, a8, rook)), rook);
  EXPECT_EQ(square_name(a1), "a1");
  EXPECT_EQ(square_name(h8), "h8");
  EXPECT_EQ(square_name(e4), "e4");
  EXPECT_EQ(color_name(white), "white");
  EXPECT_EQ(color_name(black), "black");
  EXPECT_EQ(color_name(7), "black");
}

TEST(PositionTest, StartPosition) {
  init_chess_tables();
  position p;
  // Each bit is the file of a castling rook: 0x81 sets bits 0 and 7, the a-file and the h-file.
  EXPECT_EQ(p.castling_rights[white], 0x81);
  EXPECT_EQ(p.castling_rights[black], 0x81);
  EXPECT_EQ(p.en_passant_square, 0);
  EXPECT_EQ(p.side_to_move, white);
  EXPECT_EQ(p.king_pos[white], e1);
  EXPECT_EQ(p.king_pos[black], e8);
  EXPECT_EQ(p.bitboards[white][pawn_control], rank_mask(2));
  EXPECT_EQ(p.bitboards[black][pawn_control], rank_mask(5));
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(piece_count(p, c, pawn), 8);
    EXPECT_EQ(piece_count(p, c, knight), 2);
    EXPECT_EQ(piece_count(p, c, bishop), 2);
    EXPECT_EQ(piece_count(p, c, rook), 2);
    EXPECT_EQ(piece_count(p, c, queen), 1);
    // Pawns and king are left out of the sum: 2 * 320 + 2 * 356 + 2 * 572 + 1228 = 3724. Adding
    // the eight pawns would give 4340.
    EXPECT_EQ(p.material[c], score(3724, 3910));
  }
  EXPECT_EQ(p.piece_sum >> 40, 0u);
  EXPECT_EQ(p.base_eval, score());
  EXPECT_EQ(p.board[e1], king);
  EXPECT_EQ(p.board[d8], queen + 8);
  EXPECT_EQ(p.board[e4], 0);
  std::string error;
  EXPECT_TRUE(p.verify(error)) << error;
}

TEST(PositionTest, UpdateDerivedOfAConsistentPositionChangesNothing) {
  position p = fen_position("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 7 1");
  position again = p;
  again.update_derived();
  EXPECT_EQ(std::memcmp(&p.castling_rights, &again.castling_rights, 2), 0);
  expect_derived_fields_exact(p);
  // The clock cannot be worked out from the board, so recomputing the derived fields has to leave
  // it alone.
  EXPECT_EQ(again.halfmove_clock, 7u);
}

TEST(PositionTest, IsCapture) {
  position p = fen_position("4k3/8/8/3pP3/8/8/8/R3K2R w KQ d6 0 1");
  // The result is the type of the captured piece, a pawn here although d6 is empty.
  EXPECT_EQ(is_capture(p, create_move(e5, d6, en_passant)), pawn);
  EXPECT_EQ(is_capture(p, create_move(e1, g1, castle)), no_piece);
  EXPECT_EQ(is_capture(p, create_move(a1, a8)), no_piece);
  EXPECT_EQ(is_capture(p, create_move(a1, a2)), no_piece);
  // Chess960: the king's target holds its own castling rook.
  position q = fen_position("4k3/8/8/8/8/8/8/5KR1 w G - 0 1", true);
  EXPECT_EQ(is_capture(q, create_move(f1, g1, castle)), no_piece);
  position r = fen_position("4k3/8/8/8/8/8/8/R3K2q w Q - 0 1");
  // The target square alone decides: the queen on h1 does not matter while f1 is empty. The move
  // need not be legal either, since the king would stay in check on f1.
  EXPECT_EQ(is_capture(r, create_move(e1, f1)), no_piece);
  EXPECT_EQ(is_capture(fen_position("4k3/8/8/8/8/8/8/R3K1nq w Q - 0 1"), create_move(e1, f1)), no_piece);
  EXPECT_EQ(is_capture(fen_position("4k3/8/8/8/8/8/8/R3Kn2 w Q - 0 1"), create_move(e1, f1)), knight);
}

}  // namespace
