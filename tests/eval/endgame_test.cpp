// Endgame recognisers: recognised draws, reduced values, king-and-pawn wins and the rules that
// decline, for white and (turned around) for black.
#include <gtest/gtest.h>

#include "chess/piece_values.h"
#include "eval/endgame.h"
#include "tests/eval/eval_test_setup.h"

namespace {

class Endgame : public ::testing::Test {
protected:
  static void SetUpTestSuite() { init_eval_tests(); }
};

struct endgame_case {
  char const* fen;
  bool recognised;
  int value;
};

void expect_case(endgame_case const& c) {
  position p = fen_position(c.fen);
  int16_t value = 0;
  bool recognised = evaluate_endgame(p, value);
  EXPECT_EQ(recognised, c.recognised) << c.fen;
  if (recognised && c.recognised) {
    EXPECT_EQ(value, c.value) << c.fen;
  }
  if (!recognised) {
    EXPECT_EQ(value, 0) << c.fen << ": value touched";
  }
  // The colour-flipped position: the same answer with the sign of the value turned.
  position q = colour_flipped(p);
  int16_t flipped_value = 0;
  EXPECT_EQ(evaluate_endgame(q, flipped_value), c.recognised) << "flipped " << c.fen;
  if (c.recognised) {
    EXPECT_EQ(flipped_value, -c.value) << "flipped " << c.fen;
  }
}

TEST_F(Endgame, Rules) {
  endgame_case const cases[] = {
      {"8/3k4/8/8/5K2/8/8/8 w - - 0 1", true, 0},
      {"8/8/2k5/4n1K1/8/8/8/8 w - - 0 1", true, 0},
      {"8/6B1/8/8/8/7K/2k5/8 b - - 0 1", true, 0},
      {"8/8/1k6/8/2B5/8/3b4/5K2 w - - 0 1", true, 0},
      // King and pawn against king, outside the square of the pawn.
      {"8/8/3P4/8/8/8/8/K6k b - - 0 1", true, 30505},
      {"8/8/8/8/8/3P4/8/K6k w - - 0 1", true, 30502},
      // The defending king in front of the pawn, the attacking king beside it.
      {"4k3/8/3KP3/8/8/8/8/8 w - - 0 1", false, 0},
      {"4k3/8/3KP3/8/8/8/8/8 b - - 0 1", true, 0},
      // A rook pawn with the defending king in its span.
      {"8/7k/8/7P/8/8/8/K7 w - - 0 1", true, 0},
      {"8/7k/8/7P/8/8/8/K7 b - - 0 1", true, 0},
      // The wrong bishop for a rook pawn: dark-squared with the a-pawn.
      {"1k6/8/8/8/8/P7/8/2B1K3 w - - 0 1", true, 0},
      {"1k6/8/8/8/8/P7/8/3BK3 w - - 0 1", false, 0},
      // For black's a-pawn (promotion on dark a1) the light-squared bishop is the wrong one.
      {"2b1k3/8/8/8/8/p7/8/1K6 w - - 0 1", true, 0},
      {"3bk3/8/8/8/8/p7/8/1K6 w - - 0 1", false, 0},
      // Knight and bishop: the losing king in a corner of the bishop's colour, the strong king
      // two squares away, the knight next to it; then a corner of the other colour.
      {"k7/1N6/2K5/8/8/8/8/1B6 b - - 0 1", true, 20511},
      {"8/8/8/8/8/2K5/1N6/k2B4 b - - 0 1", true, 20196},
      // Rook and pawn against rook: the defender's rook on the sixth rank in front of the king.
      {"4k3/8/r7/4P3/4K3/8/8/7R w - - 0 1", true, 0},
      {"4k3/r7/8/4P3/4K3/8/8/7R w - - 0 1", false, 0},
      // Pawn against pawn, blocked on the knight file with the defender in the corner.
      {"k7/1p6/1P6/8/8/8/8/7K w - - 0 1", true, 0},
      {"k7/3p4/3P4/8/8/8/8/7K w - - 0 1", false, 0},
      // Bishop and pawn against pawn: the blocked fortress.
      {"1k6/p7/P7/8/8/8/8/2B1K3 w - - 0 1", true, 0},
      // Bishop and pawn against a bishop of the same colour: left to the evaluation.
      {"4k3/8/8/8/3b4/8/P7/2B1K3 w - - 0 1", false, 0},
      // Material the recognisers do not know.
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false, 0},
      {"4k3/8/8/8/8/8/8/4KBB1 w - - 0 1", false, 0},
  };
  for (auto const& c : cases) expect_case(c);
}

// One fifth of the end-game piece-square and pawn balance, without the pieces' values.
int reduced(position const& p, int offset, int divisor) {
  int balance = 0;
  for (int c = 0; c < 2; ++c)
    for (int t = pawn; t <= king; ++t)
      for (bitboard b = p.bitboards[c][t]; b;) {
        int s = pop_lsb(b);
        int value = pst[c][t][s].eg + (t == pawn ? piece_values[pawn].eg : 0);
        balance += c == white ? value : -value;
      }
  return (balance + offset) / divisor;
}

TEST_F(Endgame, ReducedValues) {
  struct {
    char const* fen;
    int offset, divisor;
  } const cases[] = {
      {"8/5K2/6R1/2r5/1k6/8/8/8 w - - 0 1", 0, 5},     // KR v KR
      {"8/5K2/6R1/8/1k6/8/4n3/8 w - - 0 1", 0, 5},     // KR v KN
      {"r7/5K2/6R1/8/1k6/8/8/4N3 w - - 0 1", 0, 5},    // KNR v KR
      {"8/8/3k4/6P1/8/2K5/7n/8 w - - 0 1", 0, 5},      // KP v KN
      {"8/8/8/6Q1/K3k3/8/7b/5b2 w - - 0 1", 100, 1},   // KQ v KBB
      {"8/8/8/6Q1/K3k3/8/7n/5q2 w - - 0 1", -100, 1},  // KQ v KNQ
      {"8/8/1k6/8/2B5/8/3b3P/5K2 w - - 0 1", 0, 5},    // KBP v KB, opposite colours
      {"8/p7/1k6/8/2B5/8/3b4/5K2 b - - 0 1", 0, 5},    // KB v KBP, opposite colours
  };
  for (auto const& c : cases) {
    position p = fen_position(c.fen);
    int16_t value = 0;
    ASSERT_TRUE(evaluate_endgame(p, value)) << c.fen;
    EXPECT_EQ(value, reduced(p, c.offset, c.divisor)) << c.fen;
  }
}

// The recognised endgames of the self-test: each is known, and so is its flipped twin, with
// the opposite value.
TEST_F(Endgame, FlippedTwinsCancel) {
  char const* fens[] = {
      "8/3k4/8/8/5K2/8/8/8 w - - 0 1",      "8/8/2k5/4n1K1/8/8/8/8 w - - 0 1",    "8/6B1/8/8/8/7K/2k5/8 w - - 0 1",
      "5B2/8/8/2n5/8/8/2k4K/8 w - - 0 1",   "5b2/8/8/2B5/8/8/2k4K/8 w - - 0 1",   "4Q3/8/8/2q5/8/8/2k4K/8 w - - 0 1",
      "8/5K2/6R1/2r5/1k6/8/8/8 w - - 0 1",  "8/5K2/6R1/8/1k6/8/3b4/8 w - - 0 1",  "8/5K2/6R1/8/1k6/8/4n3/8 w - - 0 1",
      "r7/5K2/6R1/8/1k6/8/4n3/8 w - - 0 1", "r7/5K2/6R1/8/1k6/8/1b6/8 w - - 0 1", "3n4/K7/8/6Q1/4k3/8/8/5n2 w - - 0 1",
      "8/8/8/6Q1/K3k3/2q5/8/5b2 w - - 0 1", "8/8/8/6Q1/K3k3/8/7b/5b2 w - - 0 1",  "8/8/8/6Q1/K3k3/8/7n/5q2 w - - 0 1",
      "8/8/3k4/6P1/8/2K5/7n/8 w - - 0 1",   "1b6/8/8/6P1/4k3/2K5/8/8 w - - 0 1",  "8/7k/8/8/8/7P/7K/8 w - - 0 1",
      "8/7k/8/8/8/1B5P/7K/8 w - - 0 1",     "8/2b4k/8/8/3P4/3K4/2B5/8 w - - 0 1", "8/7k/8/8/3N4/3K4/2B5/8 w - - 0 1",
      "7k/8/8/1p6/8/8/8/6K1 b - - 0 1",     "7k/8/8/1p6/8/8/8/7K w - - 0 1",
  };
  for (char const* fen : fens) {
    position p = fen_position(fen), q = colour_flipped(p);
    int16_t s1 = 0, s2 = 0;
    EXPECT_TRUE(evaluate_endgame(p, s1)) << fen;
    EXPECT_TRUE(evaluate_endgame(q, s2)) << "flipped " << fen;
    EXPECT_EQ(s1 + s2, 0) << fen;
  }
}

}  // namespace
