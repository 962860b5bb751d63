// The static evaluation: known values, the blend and the drawish scaling, single terms, and
// its symmetry under the colour flip together with the recorded breakdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "eval/endgame.h"
#include "eval/evaluate.h"
#include "tests/eval/eval_test_setup.h"

namespace {

// The pieces rank by rank, for failure messages.
std::string board_text(position const& p) {
  std::string text;
  for (int rank = 7; rank >= 0; --rank) {
    for (int file = 0; file < 8; ++file) text += " PNBRQK  pnbrqk"[p.board[rank * 8 + file]];
    text += rank ? '/' : (p.side_to_move == white ? 'w' : 'b');
  }
  return text;
}

class Evaluate : public ::testing::Test {
protected:
  static void SetUpTestSuite() { init_eval_tests(); }
  void SetUp() override { ASSERT_TRUE(table.init(1)); }
  pawn_structure_hash_table table;

  // The slot's pairs of a recorded evaluation of fen.
  std::pair<score, score> term(char const* fen, eval_slot slot) {
    position p = fen_position(fen);
    int16_t endgame_value;
    score total;
    EXPECT_TRUE(evaluate_recorded(table, p, endgame_value, total)) << fen;
    return {eval_breakdown[slot][white], eval_breakdown[slot][black]};
  }
};

TEST_F(Evaluate, StartPositionIsTheSideToMoveBonus) {
  EXPECT_EQ(evaluate_full(table, fen_position(varied_fens[0])), 9);
  EXPECT_EQ(evaluate_full(table, fen_position(varied_fens[1])), 9);
}

TEST_F(Evaluate, RecognisedEndgameLeavesThePawnTableAlone) {
  position p = fen_position("8/8/2k5/4n1K1/8/8/8/8 w - - 0 1");
  EXPECT_EQ(evaluate_full(table, p), 0);
  EXPECT_EQ(table.hits.load() + table.misses.load(), 0u);
  evaluate_full(table, fen_position(varied_fens[2]));
  evaluate_full(table, fen_position(varied_fens[2]));
  EXPECT_EQ(table.misses.load(), 1u);
  EXPECT_EQ(table.hits.load(), 1u);
}

TEST_F(Evaluate, WithoutATableThePawnsAreComputedEachTime) {
  pawn_structure_hash_table absent;
  absent.init(0);
  for (char const* fen : varied_fens) {
    position p = fen_position(fen);
    EXPECT_EQ(evaluate_full(absent, p), evaluate_full(table, p)) << fen;
  }
  EXPECT_EQ(absent.hits.load() + absent.misses.load(), 0u);
}

TEST_F(Evaluate, PhaseInterpolation) {
  score const s(300, -100);
  EXPECT_EQ(phase_interpolate(s, 7448), 300);
  EXPECT_EQ(phase_interpolate(s, 9000), 300);
  EXPECT_EQ(phase_interpolate(s, 1000), -100);
  EXPECT_EQ(phase_interpolate(s, 0), -100);
  EXPECT_EQ(phase_interpolate(s, 4224), 100);  // factor 128: an equal mix
  EXPECT_EQ(phase_interpolate(score(7, -7), 4224), 0);
  for (int m = 1000; m <= 7448; ++m) {
    ASSERT_EQ(phase_interpolate(score(20, 20), int16_t(m)), 20) << m;
    ASSERT_EQ(phase_interpolate(score(618, 598), int16_t(m)) + phase_interpolate(score(-618, -598), int16_t(m)), 0)
        << m;
  }
}

TEST_F(Evaluate, DrawishScaling) {
  struct {
    char const* fen;
    score pair;
    int expected;
  } const cases[] = {
      // Bishops of opposite colours with pawns: halved.
      {"4k3/p7/8/3b4/8/8/P7/2B1K3 w - - 0 1", score(200, 200), 100},
      // Bishops of the same colour: kept.
      {"4k3/p7/8/2b5/8/8/P7/2B1K3 w - - 0 1", score(200, 200), 200},
      // Rook and knight against rook and two pawns: halved in white's favour only.
      {"4k3/pp6/8/8/8/8/8/r3K1NR w - - 0 1", score(200, 200), 100},
      {"4k3/pp6/8/8/8/8/8/r3K1NR w - - 0 1", score(-200, -200), -200},
      // Bishop against two pawns: nothing to win with.
      {"4k3/pp6/8/8/8/8/8/2B1K3 w - - 0 1", score(200, 200), 0},
  };
  for (auto const& c : cases) EXPECT_EQ(scaled_score(fen_position(c.fen), c.pair), c.expected) << c.fen;
}

TEST_F(Evaluate, SingleTerms) {
  eval_parameters const& v = eval_values;
  struct {
    char const* fen;
    eval_slot slot;
    score white, black;
  } const cases[] = {
      // Both rooks see each other, the one on a1 through its own queen.
      {"1k6/8/8/8/8/8/8/R2Q1RK1 w - - 0 1", slot_connected_rooks, times(v.connected_rooks, 2), score()},
      // A rook on h1 beside the king on g1 is shut in by an h-pawn alone ...
      {"4k3/8/8/8/8/8/7P/6KR w - - 0 1", slot_trapped_rook, v.trapped_rook[1], score()},
      // ... with the king on f1 the g- and h-files both need a pawn.
      {"4k3/8/8/8/8/8/7P/5K1R w - - 0 1", slot_trapped_rook, score(), score()},
      {"4k3/8/8/8/8/8/6PP/5K1R w - - 0 1", slot_trapped_rook, v.trapped_rook[1], score()},
      {"4k3/8/8/8/8/8/6PP/4K2R w K - 0 1", slot_trapped_rook, score(), score()},
      {"4k3/8/8/8/8/8/5PPP/4K2R w K - 0 1", slot_trapped_rook, v.trapped_rook[0], score()},
      // The knight on d7 is pinned to the king by the bishop on b5.
      {"4k3/p2n4/8/1B6/8/8/P7/4K3 w - - 0 1", slot_absolute_pins, v.pin_weight[knight], score()},
      {"4k3/p2n4/2p5/1B6/8/8/P7/4K3 w - - 0 1", slot_absolute_pins, score(), score()},
      {"8/R7/3k4/8/8/8/8/4K3 w - - 0 1", slot_rooks_seventh, score(), score()},
      {"3k4/R7/8/8/8/8/8/4K3 w - - 0 1", slot_rooks_open_file, v.rook_open_file, score()},
      {"k7/R7/8/8/8/8/1q6/4K3 b - - 0 1", slot_rooks_seventh, v.rook_on_seventh, v.rook_on_seventh},
  };
  for (auto const& c : cases) {
    auto [w, b] = term(c.fen, c.slot);
    EXPECT_EQ(w, c.white) << c.fen << " white " << w;
    EXPECT_EQ(b, c.black) << c.fen << " black " << b;
  }
}

// For every position: the colour-flipped twin evaluates the same, its breakdown holds the same
// terms with the colour columns exchanged, and the breakdown's total gives the evaluation.
TEST_F(Evaluate, ColourFlipSymmetryAndBreakdownTotal) {
  int recorded_positions = 0;
  for (position const& p : varied_positions()) {
    std::string const fen = board_text(p);
    position q = colour_flipped(p);
    int16_t value = evaluate_full(table, p);
    EXPECT_EQ(value, evaluate_full(table, q)) << fen;

    int16_t endgame_value, flipped_endgame_value;
    score total, flipped_total;
    if (!evaluate_recorded(table, p, endgame_value, total)) {
      // Recognised: white's value, turned for the twin.
      ASSERT_FALSE(evaluate_recorded(table, q, flipped_endgame_value, flipped_total)) << fen;
      EXPECT_EQ(endgame_value, -flipped_endgame_value) << fen;
      continue;
    }
    ++recorded_positions;
    score recorded[eval_slot_count][2];
    std::copy(&eval_breakdown[0][0], &eval_breakdown[0][0] + 2 * eval_slot_count, &recorded[0][0]);
    ASSERT_TRUE(evaluate_recorded(table, q, flipped_endgame_value, flipped_total)) << fen;

    for (int slot = 0; slot < eval_slot_count; ++slot) {
      if (slot == slot_imbalance) {
        // Recorded for white only, as white minus black.
        EXPECT_EQ(recorded[slot][white], score() - eval_breakdown[slot][white]) << fen;
        EXPECT_EQ(recorded[slot][black], score()) << fen;
        continue;
      }
      EXPECT_EQ(recorded[slot][white], eval_breakdown[slot][black]) << fen << " slot " << slot;
      EXPECT_EQ(recorded[slot][black], eval_breakdown[slot][white]) << fen << " slot " << slot;
    }
    EXPECT_EQ(total, score() - flipped_total) << fen;

    score sum = p.base_eval;
    for (int slot = 0; slot < eval_slot_count; ++slot) sum += recorded[slot][white] - recorded[slot][black];
    EXPECT_EQ(sum, total) << fen;
    int16_t scaled = scaled_score(p, total);
    EXPECT_EQ(p.side_to_move == white ? scaled : int16_t(-scaled), value) << fen;
  }
  EXPECT_GT(recorded_positions, 1000);
}

}  // namespace

namespace {

// Threads sharing one small pawn table, overwriting each other's entries, still get the
// values of a private table.
TEST(EvaluateThreadTest, SharedPawnTableGivesTheSameValues) {
  init_eval_tests();
  std::vector<position> const positions = varied_positions();
  pawn_structure_hash_table own;
  ASSERT_TRUE(own.init(1));
  std::vector<int16_t> expected;
  for (position const& p : positions) expected.push_back(evaluate_full(own, p));

  pawn_structure_hash_table shared;
  ASSERT_TRUE(shared.init(1));
  shared.entry_count = 64;  // a few entries, so that the threads collide all the time
  int const rounds = QM_REDUCED_TESTS ? 2 : 8;
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < rounds; ++round)
        for (size_t i = 0; i < positions.size(); ++i) {
          size_t k = (i * 7 + size_t(t) * 131) % positions.size();
          if (evaluate_full(shared, positions[k]) != expected[k]) ++mismatches;
        }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
  // Every evaluation that the recognisers leave to the general terms probes once.
  uint64_t probing = 0;
  for (position const& p : positions) {
    int16_t value;
    probing += evaluate_endgame(p, value) ? 0 : 1;
  }
  EXPECT_EQ(shared.hits.load() + shared.misses.load(), 4 * uint64_t(rounds) * probing);
}

}  // namespace
