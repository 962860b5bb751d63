// The full legal move list and is_legal_move.
#include "chess/legal_moves.h"

#include "chess/rules_test_support.h"

namespace {

// Fixes the order of the list: eight double pushes from the a-file on, then eight single pushes,
// then the knights from index 16.
TEST(LegalMovesTest, StartPositionOrder) {
  init_chess_tables();
  std::vector<move> moves = legal_moves(position());
  // Stops the test before the fixed indices below could read past the end.
  ASSERT_EQ(moves.size(), 20u);
  EXPECT_EQ(moves[0], create_move(a2, a4));
  EXPECT_EQ(moves[8], create_move(a2, a3));
  EXPECT_EQ(moves[16], create_move(b1, a3));
  EXPECT_EQ(moves[19], create_move(g1, h3));
}

TEST(LegalMovesTest, FullListMatchesTheStagesAndIsGroupedByPieceType) {
  position p = fen_position("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
  std::vector<move> moves = legal_moves(p);
  EXPECT_EQ(moves.size(), 48u);
  // Indexed by type code; the queen's code 5, for example, gives place 2. A place that never falls
  // along the list means that no type's group is split.
  int order[] = {0, 1, 5, 4, 3, 2, 6};  // position of each piece type in the list
  int last = 0;
  for (move m : moves) {
    int rank_in_list = order[type_of_code(p.board[move_from(m)])];
    EXPECT_GE(rank_in_list, last);
    last = rank_in_list;
  }
  // Castling comes before the king's other moves.
  EXPECT_EQ(moves[moves.size() - 4], create_move(e1, c1, castle));
  // Counting from the end works because White has exactly four king moves here: the two castlings,
  // then d1 and f1.
  EXPECT_EQ(moves[moves.size() - 3], create_move(e1, g1, castle));
}

TEST(LegalMovesTest, TheMostMovesOfAnyPosition) {
  position p = fen_position("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1");
  std::vector<move> moves = legal_moves(p);
  EXPECT_EQ(moves.size(), 218u);
  EXPECT_TRUE(is_legal_move(p, moves.back()));
  EXPECT_TRUE(is_legal_move(p, moves.front()));
}

// Equal squares are not enough. A promotion needs its piece, and castling needs its kind and the
// king's target square, not the rook's.
TEST(LegalMovesTest, IsLegalMoveComparesEveryBit) {
  position p = fen_position("4k3/1P6/8/8/8/8/8/R3K3 w Q - 0 1");
  for (piece_type t : {knight, bishop, rook, queen}) EXPECT_TRUE(is_legal_move(p, create_promotion(b7, b8, t)));
  EXPECT_FALSE(is_legal_move(p, create_move(b7, b8)));
  EXPECT_TRUE(is_legal_move(p, create_move(e1, c1, castle)));
  EXPECT_FALSE(is_legal_move(p, create_move(e1, a1, castle)));
  EXPECT_FALSE(is_legal_move(p, create_move(e1, c1)));
}

// Both give an empty list, so a caller must test for check to tell mate from stalemate.
TEST(LegalMovesTest, MateAndStalemateHaveNoMoves) {
  EXPECT_TRUE(legal_moves(fen_position("7k/5QQ1/8/8/8/8/8/K7 b - - 0 1")).empty());
  EXPECT_TRUE(legal_moves(fen_position("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1")).empty());
}

TEST(LegalMovesTest, DoubleCheckOnlyKingMoves) {
  position p = fen_position("4k3/8/8/8/4r3/3n4/3P4/R1B1K3 w Q - 0 1");
  std::vector<move> moves = legal_moves(p);
  EXPECT_FALSE(moves.empty());
  for (move m : moves) {
    EXPECT_EQ(move_from(m), e1);
    EXPECT_EQ(move_kind_of(m), normal);
  }
}

// The knight on b1 blocks castling and the first rank, leaving the rook seven squares up the
// a-file and the king five plain steps.
TEST(LegalMovesTest, PerPieceGenerators) {
  position p = fen_position("4k3/8/8/8/8/8/1P6/RN2K2B w Q - 0 1");
  EXPECT_EQ(generate(p, calculate_moves_pawns).size(), 2u);
  EXPECT_EQ(generate(p, calculate_moves_knights).size(), 3u);
  EXPECT_EQ(generate(p, calculate_moves_rooks).size(), 7u);
  EXPECT_EQ(generate(p, calculate_moves_bishops).size(), 7u);
  EXPECT_EQ(generate(p, calculate_moves_queens).size(), 0u);
  EXPECT_EQ(generate(p, calculate_moves_king).size(), 5u);
}

}  // namespace
