// The search's special scores and the depth of an iteration, against their values.
#include <gtest/gtest.h>

#include "search/alpha_beta.h"

namespace {

TEST(AlphaBetaConstants, SpecialScores) {
  EXPECT_EQ(infinite_score, 32000);
  EXPECT_EQ(no_eval, 32000);
  EXPECT_EQ(aborted_score, -32000);
  EXPECT_EQ(pruned_score, -32001);
}

// Iteration d searches the root's children at 6d + 41: above the horizon for d full plies.
TEST(AlphaBetaConstants, IterationDepth) {
  EXPECT_EQ(iteration_depth(1), 47);
  EXPECT_EQ(iteration_depth(2), 53);
  for (int d = 1; d <= 60; ++d) {
    EXPECT_EQ(iteration_depth(d), 6 * d + 41) << d;
    EXPECT_GE(iteration_depth(d) - ply_depth * (d - 1), horizon_depth) << d;
    EXPECT_LT(iteration_depth(d) - ply_depth * d, horizon_depth) << d;
  }
}

}  // namespace
