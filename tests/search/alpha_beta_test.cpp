// The search's special scores and the depth of an iteration: the boundaries the search relies on.
#include <gtest/gtest.h>

#include "search/alpha_beta.h"

namespace {

// A node starts from the aborted score and takes any move that scores above it; a move skipped by
// pruning must never be taken, and a move that is mated at once must be.
TEST(AlphaBetaScores, SkippedMovesScoreBelowTheStartAndMatedMovesAbove) {
  EXPECT_EQ(aborted_score, -infinite_score);
  EXPECT_LT(pruned_score, aborted_score);
  EXPECT_GT(mated_in(1), aborted_score);
  EXPECT_LT(mate_in(1), infinite_score);
}

// Iteration d is above the horizon for d full plies below the root and no more.
TEST(AlphaBetaScores, IterationDepthReachesTheHorizonAfterItsPlies) {
  for (int d = 1; d <= 60; ++d) {
    EXPECT_GE(iteration_depth(d) - ply_depth * (d - 1), horizon_depth) << d;
    EXPECT_LT(iteration_depth(d) - ply_depth * d, horizon_depth) << d;
  }
}

}  // namespace
