// Piece values and piece-square tables.
#include "chess/piece_values.h"

#include "chess/rules_test_support.h"

namespace {

// Each pair is the middle-game value, then the end-game value. The capture keys expected in the
// move generation tests are built from the first numbers, so a change here changes those too.
TEST(PieceValuesTest, DefaultsRiseFromPawnToQueen) {
  init_chess_tables();
  EXPECT_EQ(piece_values[no_piece], score());
  EXPECT_EQ(piece_values[pawn], score(77, 80));
  EXPECT_EQ(piece_values[knight], score(320, 334));
  EXPECT_EQ(piece_values[bishop], score(356, 413));
  EXPECT_EQ(piece_values[rook], score(572, 624));
  EXPECT_EQ(piece_values[queen], score(1228, 1168));
  EXPECT_EQ(piece_values[king], score(20000, 20000));
}

TEST(PieceSquareTableTest, Entries) {
  init_chess_tables();
  struct {
    color c;
    piece_type t;
    square s;
    score value;
  } cases[] = {
      {white, pawn, a2, {-15, 0}},  {white, pawn, h2, {-15, 0}},     {black, pawn, a7, {-15, 0}},
      {white, king, g1, {50, -35}}, {black, king, g8, {50, -35}},    {white, knight, e5, {20, 5}},
      {white, knight, d5, {20, 5}}, {white, bishop, a1, {-15, -25}}, {white, rook, d7, {3, 0}},
      {white, queen, e4, {1, 5}},   {black, queen, h1, {-1, -30}},   {white, king, e7, {-35, 10}},
      {white, pawn, e4, {10, 0}},   {black, pawn, e5, {10, 0}},      {white, no_piece, e4, {0, 0}},
  };
  for (auto const& c : cases) EXPECT_EQ(pst[c.c][c.t][c.s], c.value) << c.c << " " << c.t << " " << c.s;
}

TEST(PieceSquareTableTest, WingAndColourSymmetry) {
  init_chess_tables();
  for (piece_type t = pawn; t <= king; ++t)
    for (square s = 0; s < 64; ++s) {
      // Flipping the low three bits mirrors the file, flipping the next three mirrors the rank,
      // and 63 - s does both. For a2, which is 8, they give h2 (15), a7 (48) and h7 (55). The two
      // black checks agree because the wings are symmetric.
      EXPECT_EQ(pst[white][t][s], pst[white][t][s ^ 7]) << t << " " << s;
      EXPECT_EQ(pst[black][t][s], pst[white][t][63 - s]) << t << " " << s;
      EXPECT_EQ(pst[black][t][s], pst[white][t][s ^ 56]) << t << " " << s;
    }
}

TEST(PieceSquareTableTest, BaseEvaluation) {
  EXPECT_EQ(fen_position("4k3/8/8/8/8/8/8/4K3 w - - 0 1").base_eval, score());
  // The evaluation is white minus black, so kings on e1 and e8 cancel. The step to e7 costs black
  // 5 in the middle game and gains 15 in the end game.
  EXPECT_EQ(fen_position("8/4k3/8/8/8/8/8/4K3 w - - 0 1").base_eval, score(5, -15));
  // A lone white knight on e5: its value plus its square.
  EXPECT_EQ(fen_position("4k3/8/8/4N3/8/8/8/4K3 w - - 0 1").base_eval, score(320 + 20, 334 + 5));
  // A black pawn on e5 (d4 seen from black): minus its value and square.
  EXPECT_EQ(fen_position("4k3/8/8/4p3/8/8/8/4K3 w - - 0 1").base_eval, score(-77 - 10, -80));
}

}  // namespace
