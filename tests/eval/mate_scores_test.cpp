// Mate scores: the values that the search, its table and the protocol score texts agree on.
#include <gtest/gtest.h>

#include "eval/mate_scores.h"

namespace {

TEST(MateScores, DistancesFromTheMateScore) {
  EXPECT_EQ(mate_score, 32000);
  EXPECT_EQ(mate_band, 30500);
  struct {
    int ply, mate_in, mated_in;
  } const cases[] = {{0, 32000, -32000}, {1, 31999, -31999}, {12, 31988, -31988}, {60, 31940, -31940}};
  for (auto const& c : cases) {
    EXPECT_EQ(mate_in(c.ply), c.mate_in) << c.ply;
    EXPECT_EQ(mated_in(c.ply), c.mated_in) << c.ply;
  }
}

}  // namespace
