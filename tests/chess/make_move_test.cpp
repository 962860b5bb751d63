// Making moves: every incremental field against its recomputation, and the special moves.
#include "chess/make_move.h"

#include "chess/rules_test_support.h"

namespace {

// Plays one move and compares the incremental fields with a recomputation. The position is taken
// by value, so a test can try several moves from the same start, and each test that goes through
// here gets the full comparison besides its own expectations.
position after(position p, move m) {
  apply_move(p, m);
  expect_derived_fields_exact(p);
  return p;
}

// A double push records the en passant square only if an enemy pawn could capture there. From the
// start position e2e4 leaves 0; with a black pawn on d4 it sets e3, and the next move clears it
// again.
TEST(MakeMoveTest, DoublePushWithoutAndWithAnAttackingPawn) {
  position start = fen_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 5 1");
  position p = after(start, create_move(e2, e4));
  EXPECT_EQ(p.en_passant_square, 0);
  // A change of turn inverts the whole hash. The rest is the pawn's key leaving e2 and entering
  // e4, with no en passant or castling key involved.
  EXPECT_EQ(p.hash, ~start.hash ^ get_piece_zobrist_key(pawn, white, e2) ^ get_piece_zobrist_key(pawn, white, e4));
  EXPECT_EQ(p.halfmove_clock, 0u);
  EXPECT_EQ(p.side_to_move, black);

  position q = fen_position("4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1");
  position r = after(q, create_move(e2, e4));
  EXPECT_EQ(r.en_passant_square, e3);
  position s = after(r, create_move(e8, e7));
  EXPECT_EQ(s.en_passant_square, 0);
  EXPECT_EQ(s.halfmove_clock, 1u);
}

TEST(MakeMoveTest, EnPassantRemovesThePawnBesideTheTarget) {
  position p = fen_position("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
  position q = after(p, create_move(e5, d6, en_passant));
  EXPECT_EQ(q.board[d5], 0);
  EXPECT_EQ(q.board[d6], pawn);
  EXPECT_EQ(q.bitboards[black][pawn], 0u);
  EXPECT_EQ(q.bitboards[black][pawn_control], 0u);
  // Only the white pawn on d6 is left, so its key alone must be the pawn hash. A captured pawn not
  // removed from d5 would show up here.
  EXPECT_EQ(q.pawn_hash, zobrist_keys.pawn[white][d6]);
}

// Rights are lost through a rook leaving, a rook being captured or a king moving. Each loss clears
// just the bit concerned: taking on a8 turns Black's 0x81 into 0x80, while a king move clears
// both.
TEST(MakeMoveTest, CastlingRightsFollowRooksAndKings) {
  position p = fen_position("r3k2r/8/8/8/8/8/6B1/R3K2R w KQkq - 3 1");
  EXPECT_EQ(after(p, create_move(g2, a8)).castling_rights[black], 0x80);
  EXPECT_EQ(after(p, create_move(a1, a5)).castling_rights[white], 0x80);
  EXPECT_EQ(after(p, create_move(h1, h5)).castling_rights[white], 0x01);
  EXPECT_EQ(after(p, create_move(e1, f1)).castling_rights[white], 0);
  // A rook of the same file elsewhere is no castling rook.
  position q = fen_position("r3k3/8/8/8/8/8/r5B1/4K3 w q - 0 1");
  EXPECT_EQ(after(q, create_move(g2, a8)).castling_rights[black], 0);
  position r = fen_position("r3k3/8/8/8/8/8/r7/1B2K3 w q - 0 1");
  // The rook taken on a2 shares the file of the castling rook but not its square, so the bit for
  // a8 must stay.
  EXPECT_EQ(after(r, create_move(b1, a2)).castling_rights[black], 0x01);
}

TEST(MakeMoveTest, StandardCastling) {
  position p = fen_position("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 1");
  position q = after(p, create_move(e1, g1, castle));
  EXPECT_EQ(q.board[g1], king);
  EXPECT_EQ(q.board[f1], rook);
  EXPECT_EQ(q.board[h1], 0);
  EXPECT_EQ(q.board[e1], 0);
  EXPECT_EQ(q.castling_rights[white], 0);
  // Castling is neither a capture nor a pawn move, so the clock goes on from 3 to 4.
  EXPECT_EQ(q.halfmove_clock, 4u);
  position r = after(q, create_move(e8, c8, castle));
  // Black pieces are stored on the board as the type plus 8.
  EXPECT_EQ(r.board[c8], king + 8);
  EXPECT_EQ(r.board[d8], rook + 8);
  EXPECT_EQ(r.board[a8], 0);
}

TEST(MakeMoveTest, Chess960CastlingWithPiecesOnTheirTargets) {
  // King and rook may start on each other's target or already stand on their own. With the king on
  // b1 and a rook on g1, the king lands on the rook's square and the rook goes to f1; in g1g1 the
  // king does not move at all. Clearing a start square after placing a piece there would wipe it
  // out.
  struct {
    char const* fen;
    move m;
    square king_square, rook_square;
  } cases[] = {
      {"1k5r/8/8/8/8/8/8/RK4R1 w GA - 0 1", create_move(b1, c1, castle), c1, d1},
      {"1k5r/8/8/8/8/8/8/RK4R1 w GA - 0 1", create_move(b1, g1, castle), g1, f1},
      {"4k3/8/8/8/8/8/8/6KR w H - 0 1", create_move(g1, g1, castle), g1, f1},
      {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", create_move(f1, g1, castle), g1, f1},
      {"4k3/8/8/8/8/8/8/3RK3 w D - 0 1", create_move(e1, c1, castle), c1, d1},
      {"4k3/8/8/8/8/8/8/R1K5 w A - 0 1", create_move(c1, c1, castle), c1, d1},
  };
  for (auto const& c : cases) {
    position p = fen_position(c.fen, true);
    ASSERT_TRUE(is_legal_move(p, c.m)) << c.fen;
    position q = after(p, c.m);
    EXPECT_EQ(q.board[c.king_square], king) << c.fen;
    EXPECT_EQ(q.board[c.rook_square], rook) << c.fen;
    // An equal piece count catches a king or rook erased or doubled where the squares overlap.
    EXPECT_EQ(popcount(q.bitboards[white][all_pieces]), popcount(p.bitboards[white][all_pieces]));
    EXPECT_EQ(q.castling_rights[white], 0);
    EXPECT_EQ(q.halfmove_clock, p.halfmove_clock + 1);
  }
}

// One move that changes the pawn, the captured rook and Black's castling right together. White's
// material must equal a single queen, so the pawn's value has to go and the king adds nothing.
TEST(MakeMoveTest, PromotionWithCapture) {
  position p = fen_position("r3k3/1P6/8/8/8/8/8/4K3 w q - 0 1");
  position q = after(p, create_promotion(b7, a8, queen));
  EXPECT_EQ(q.board[a8], queen);
  EXPECT_EQ(q.castling_rights[black], 0);
  EXPECT_EQ(piece_count(q, white, pawn), 0);
  EXPECT_EQ(piece_count(q, white, queen), 1);
  EXPECT_EQ(piece_count(q, black, rook), 0);
  EXPECT_EQ(q.material[white], piece_values[queen]);
  EXPECT_EQ(q.pawn_hash, 0u);
  for (piece_type t : {knight, bishop, rook}) EXPECT_EQ(after(p, create_promotion(b7, b8, t)).board[b8], t);
}

// The two rows cover a position without and with an en passant square to clear. The halfmove clock
// must stay as it was, unlike after a quiet move.
TEST(MakeMoveTest, NullMoveChangesOnlyTurnEnPassantAndHash) {
  for (char const* fen : {"4k3/8/8/8/3p4/8/4P3/4K3 w - - 7 1", "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1"}) {
    position const p = fen_position(fen);
    position q = p;
    apply_null_move(q);
    EXPECT_EQ(q.side_to_move, opponent(p.side_to_move)) << fen;
    EXPECT_EQ(q.en_passant_square, 0) << fen;
    EXPECT_EQ(q.hash, ~(p.hash ^ zobrist_keys.en_passant[p.en_passant_square])) << fen;
    EXPECT_EQ(q.hash, get_zobrist_hash(q)) << fen;
    expect_derived_fields_exact(q);
    EXPECT_EQ(q.halfmove_clock, p.halfmove_clock);
    for (color c : {white, black}) {
      EXPECT_EQ(q.castling_rights[c], p.castling_rights[c]);
      EXPECT_EQ(q.material[c], p.material[c]);
      EXPECT_EQ(q.king_pos[c], p.king_pos[c]);
      for (int i = 0; i < 8; ++i) EXPECT_EQ(q.bitboards[c][i], p.bitboards[c][i]);
    }
    EXPECT_TRUE(std::equal(q.board, q.board + 64, p.board));
    EXPECT_EQ(q.base_eval, p.base_eval);
    EXPECT_EQ(q.pawn_hash, p.pawn_hash);
    EXPECT_EQ(q.piece_sum, p.piece_sum);
  }
}

}  // namespace

namespace {

// The estimate serves only to start loading the child's table entry early, so it must be exact
// for the plain moves and captures that make up nearly every move searched.
TEST(MakeMoveTest, HashEstimateIsExactForPlainMovesAndCaptures) {
  // The rows include a king move while an en passant square is set, whose key must go, and a
  // double push that no pawn can answer en passant. Castling, promotion, en passant captures and
  // moves that lose castling rights do not appear, so exactness is not tested for them.
  struct {
    char const* fen;
    move m;
  } const cases[] = {
      {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", create_move(f3, g5)},
      {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", create_move(c4, f7)},
      {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", create_move(f3, e5)},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", create_move(e1, d2)},
      {"4k3/2p5/8/8/8/8/8/4K3 b - - 0 1", create_move(c7, c5)},
  };
  for (auto const& c : cases) {
    position p = fen_position(c.fen);
    // Taken before the move is made, since apply_move changes the position in place.
    uint64_t estimate = hash_after_move_estimate(p, c.m);
    apply_move(p, c.m);
    EXPECT_EQ(estimate, p.hash) << c.fen;
  }
}

}  // namespace
