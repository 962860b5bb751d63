// Pawn structure: doubled, backward, isolated, candidate and passed pawns.
#include <gtest/gtest.h>

#include "eval/pawn_structure.h"
#include "tests/eval/eval_test_setup.h"

namespace {

class PawnStructure : public ::testing::Test {
protected:
  static void SetUpTestSuite() { init_eval_tests(); }
};

TEST_F(PawnStructure, Cases) {
  eval_parameters const& v = eval_values;
  struct {
    char const* fen;
    score white, black;
    bitboard passed;
  } const cases[] = {
      // e2 is the doubled one and never passed; e3 is passed.
      {"4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1",
       v.doubled_penalty[0][4] + v.isolated_penalty[0][4] + v.isolated_penalty[0][4], score(), square_bit(e3)},
      // c3 backward against b5 (b5 is isolated, d5 passed) ...
      {"4k3/8/8/1p1P4/8/2P5/8/4K3 w - - 0 1", v.backward_penalty[0][2], v.isolated_penalty[0][1], square_bit(d5)},
      // ... but not against b7, which stands two ranks beyond d5; b7 outnumbers its supporters.
      {"4k3/1p6/8/3P4/8/2P5/8/4K3 w - - 0 1", score(), v.isolated_penalty[0][1], square_bit(d5)},
      // Connected beside and diagonally behind; a candidate with a supporter against one sentry.
      {"4k3/8/2p5/8/3PP3/8/8/4K3 w - - 0 1", v.connected_bonus[0][3] + v.connected_bonus[0][4] + v.candidate_bonus[3],
       v.isolated_penalty[0][2], square_bit(e4)},
      // An opposed pawn uses the second row.
      {"4k3/4p3/8/8/4P3/8/8/4K3 w - - 0 1", v.isolated_penalty[1][4], v.isolated_penalty[1][4], 0},
  };
  for (auto const& c : cases) {
    pawn_structure_result r = compute_pawn_structure(fen_position(c.fen));
    EXPECT_EQ(r.white, c.white) << c.fen << " white " << r.white;
    EXPECT_EQ(r.black, c.black) << c.fen << " black " << r.black;
    EXPECT_EQ(r.passed_pawns, c.passed) << c.fen;
  }
}

TEST_F(PawnStructure, FlippedTwinSwapsTheColours) {
  for (position const& p : varied_positions()) {
    std::string const fen = std::to_string(p.pawn_hash);
    pawn_structure_result r = compute_pawn_structure(p);
    pawn_structure_result f = compute_pawn_structure(colour_flipped(p));
    EXPECT_EQ(r.white, f.black) << fen;
    EXPECT_EQ(r.black, f.white) << fen;
    EXPECT_EQ(r.passed_pawns, __builtin_bswap64(f.passed_pawns)) << fen;
  }
}

}  // namespace
