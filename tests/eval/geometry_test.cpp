// The evaluation's geometry tables against their definitions.
#include <gtest/gtest.h>

#include <initializer_list>

#include "eval/geometry.h"

namespace {

// The file letter gives the low three bits and the rank digit the rest, so a1 is 0 and "e4" is 3 *
// 8 + 4 = 28. Nothing is range checked: names must be a lower-case a-h followed by 1-8.
constexpr int sq(char const* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

bitboard squares(std::initializer_list<char const*> names) {
  bitboard b = 0;
  for (char const* n : names) b |= square_bit(sq(n));
  return b;
}

// Ranks count from 0 here, so rank(3) is the fourth rank, bits 24 to 31. Widening to bitboard
// before the shift keeps the upper ranks from overflowing an int.
constexpr bitboard rank(int r) { return bitboard(0xFF) << (8 * r); }

// The first index is the colour, 0 for white. A front span runs to the last rank, but an attack
// span stops one short of it: from e4 it ends at d7 and f7, and from e7 it is empty.
TEST(EvalGeometry, Spans) {
  struct {
    bitboard actual, expected;
    char const* what;
  } cases[] = {
      {front_span[0][sq("e2")], squares({"e3", "e4", "e5", "e6", "e7", "e8"}), "front white e2"},
      {front_span[1][sq("e2")], squares({"e1"}), "front black e2"},
      {attack_span[0][sq("e4")], squares({"d5", "f5", "d6", "f6", "d7", "f7"}), "attack white e4"},
      {attack_span[0][sq("e7")], 0, "attack white e7"},
      {attack_span[1][sq("e4")], squares({"d3", "f3", "d2", "f2"}), "attack black e4"},
      {pawn_neighbours[0][sq("e4")], squares({"d3", "f3", "d4", "f4"}), "neighbours white e4"},
      {pawn_neighbours[0][sq("d2")], squares({"c2", "e2"}), "neighbours white d2"},
      {pawn_neighbours[0][sq("d8")], 0, "neighbours white d8"},
      {pawn_neighbours[1][sq("d7")], squares({"c7", "e7"}), "neighbours black d7"},
      {adjacent_files[sq("a5")], bitboard(0x0202020202020202ULL), "adjacent a5"},
      {king_zone[0][sq("g1")], squares({"f1", "h1", "f2", "g2", "h2", "f3", "g3", "h3"}), "zone white g1"},
      {king_zone[0][sq("e4")], squares({"d3", "e3", "f3", "d4", "e4", "f4", "d5", "e5", "f5", "d6", "e6", "f6"}),
       "zone white e4"},
      {king_zone[1][sq("e8")], squares({"d6", "e6", "f6", "d7", "e7", "f7", "d8", "f8"}), "zone black e8"},
      {centre_squares[0], squares({"c2", "d2", "e2", "f2", "c3", "d3", "e3", "f3", "c4", "d4", "e4", "f4"}),
       "centre white"},
      {centre_squares[1], squares({"c5", "d5", "e5", "f5", "c6", "d6", "e6", "f6", "c7", "d7", "e7", "f7"}),
       "centre black"},
      {light_squares & squares({"a1", "b1", "h1", "a8", "h8"}), squares({"b1", "h1", "a8"}), "light squares"},
  };
  // EXPECT lets the loop go on, so one run names each wrong row by its label.
  for (auto const& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

// The indices are pawn colour, side to move and the defending king's square; a set bit marks a
// pawn square from which the pawn is caught. Turning the board maps s to 63 - s, so e4 (28)
// becomes d5 (35), and the side to move must swap along with the colour.
TEST(EvalGeometry, SquareRule) {
  // White pawn, black king on e4 and white to move: caught from ranks 1-4 only.
  EXPECT_EQ(square_rule[0][0][sq("e4")], rank(0) | rank(1) | rank(2) | rank(3));
  // Black to move with its king on a1: only the pawns it takes at once.
  EXPECT_EQ(square_rule[0][1][sq("a1")], rank(0) | squares({"a2", "b2"}));
  // The black pawn's rule is the white one turned around.
  for (int t = 0; t < 2; ++t)
    for (int k = 0; k < 64; ++k)
      for (int s = 0; s < 64; ++s)
        ASSERT_EQ((square_rule[1][1 - t][63 - k] >> (63 - s)) & 1, (square_rule[0][t][k] >> s) & 1);
}

TEST(EvalGeometry, DistancesAndConstants) {
  EXPECT_EQ(proximity[sq("a1")][sq("h8")], 0);
  EXPECT_EQ(proximity[sq("e4")][sq("e4")], 7);
  // Three files and one rank apart counts as 3: the larger gap decides, not the sum.
  EXPECT_EQ(king_distance[sq("b2")][sq("e3")], 3);
  EXPECT_EQ(king_exposure[0][2], 12);
  EXPECT_EQ(king_exposure[1][6], 5);
  EXPECT_EQ(outpost_squares[sq("b3")], 1);
  EXPECT_EQ(outpost_squares[sq("g6")], 1);
  EXPECT_EQ(outpost_squares[sq("a4")], 0);
  EXPECT_EQ(outpost_squares[sq("d7")], 0);
  EXPECT_EQ(passed_multiplier[5], 8);
}

}  // namespace
