// Self-play ("auto") through the real binary: the game record, the end of the game and the
// exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "harness/engine_process.h"

using namespace std::chrono_literals;

namespace {

// Runs a self-play game to its end, reading the standard error stream as it comes so that the
// engine never blocks on a full pipe.
engine_run play(std::vector<std::string> const& args, std::chrono::milliseconds timeout) {
  engine_process engine(args);
  engine.close_input();
  engine_run run;
  auto const deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    auto const asked = std::chrono::steady_clock::now();
    auto line = engine.read_line(100ms);
    engine.error_lines();
    if (line) {
      run.out.push_back(*line);
    } else if (std::chrono::steady_clock::now() - asked < 90ms) {
      break;  // end of the output
    }
  }
  run.err = engine.error_lines(true, 5s);
  run.status = engine.wait_exit(5s);
  return run;
}

bool has_line_starting(std::vector<std::string> const& lines, std::string const& prefix) {
  return std::any_of(lines.begin(), lines.end(), [&](std::string const& l) { return l.rfind(prefix, 0) == 0; });
}

TEST(SelfPlay, OneFullMoveThenStops) {
  engine_run const run = play({"--depth", "2", "--moves", "1", "--memory", "8", "--nobook", "auto"}, 120s);
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.out.size(), 3u);
  // "  1." and the eight-character move of white, black's reply on its own line, an empty line.
  EXPECT_EQ(run.out[0].rfind("  1. ", 0), 0u) << run.out[0];
  EXPECT_EQ(run.out[0].size(), 13u) << run.out[0];
  EXPECT_EQ(run.out[1].size(), 9u) << run.out[1];
  EXPECT_EQ(run.out[1][0], ' ');
  EXPECT_EQ(run.out[2], "");
  EXPECT_TRUE(has_line_starting(run.err, "Runtime: "));
  EXPECT_TRUE(has_line_starting(run.err, "Base evaluation (for white): "));
  EXPECT_TRUE(has_line_starting(run.err, "Node stats:"));
}

TEST(SelfPlay, AWholeGameEndsWithThePartsStatuses) {
  // Depth 1 plays fast; the game ends by mate or stalemate (status 0) or by the draw rule
  // (status 1, "DRAW"), never by an illegal move.
  engine_run const run =
      play({"--depth", "1", "--moves", "0", "--memory", "8", "--threads", "1", "--nobook", "auto"}, 240s);
  ASSERT_TRUE(run.status == 0 || run.status == 1) << run.status;
  EXPECT_FALSE(has_line_starting(run.err, "NOT A VALID MOVE"));
  if (run.status == 1) {
    EXPECT_TRUE(has_line_starting(run.err, "DRAW"));
    EXPECT_FALSE(has_line_starting(run.err, "Runtime: "));
  } else {
    EXPECT_TRUE(has_line_starting(run.err, "Runtime: "));
  }
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(run.out[0].rfind("  1. ", 0), 0u);
}

}  // namespace
