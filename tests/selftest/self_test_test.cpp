// Sections of the self-test sequence that run on given data: the FEN rejection and the lazy
// evaluation bound, and the bit counting check.
#include "selftest/self_test.h"

#include <gtest/gtest.h>

#include <sstream>

#include "selftest/self_test_tables.h"

namespace {

using SelfTestSectionTest = self_test_fixture;

using SelfTestSectionDeathTest = SelfTestSectionTest;

TEST_F(SelfTestSectionTest, FenValidationAcceptsRejectedLines) {
  std::istringstream lines("\n8/8/8/8/8/8/8/8 w - - 0 1\n4k3/8/8/8/8/8/8/4K3 x - -\n");
  fen_validation_section(ctx, lines);
}

TEST_F(SelfTestSectionDeathTest, FenValidationFailsOnAnAcceptedLine) {
  std::istringstream lines("4k3/8/8/8/8/8/8/4K3 x - -\n4k3/8/8/8/8/8/8/4K3 w - -\n");
  EXPECT_DEATH(fen_validation_section(ctx, lines),
               "Fen of invalid position was not rejected.\nFen: 4k3/8/8/8/8/8/8/4K3 w - -\n");
}

TEST_F(SelfTestSectionTest, LazyEvaluationReportsTheLargestDifference) {
  std::istringstream none("");
  EXPECT_EQ(lazy_evaluation_section(ctx, none), 0);
  std::istringstream lines(
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1\n");
  int const largest = lazy_evaluation_section(ctx, lines);
  EXPECT_GT(largest, 0);
  EXPECT_LE(largest, lazy_evaluation_limit);
}

// A won king-and-pawn ending is scored in the mate band, far beyond the bound.
TEST_F(SelfTestSectionDeathTest, LazyEvaluationFailsBeyondTheLimit) {
  std::istringstream lines("8/8/2P5/8/8/8/k7/7K b - - 0 1\n");
  EXPECT_DEATH(lazy_evaluation_section(ctx, lines),
               "Bug in lazy evaluation, full evaluation differs too much from basic evaluation:\n"
               "Position:   8/8/2P5/8/8/8/k7/7K b - - 0 1\nCurrent:    -?[0-9]+\nFull:       -30505\n"
               "Difference: 3[0-9]{4}\n");
}

TEST(SelfTestPopcountDeathTest, WrongCountFailsWithItsMessage) {
  check_popcount(0x8000000000000001ULL, 2);
  EXPECT_DEATH(check_popcount(255, 7), "Popcount failed on 255, got 8, expected 7\n");
}

}  // namespace
