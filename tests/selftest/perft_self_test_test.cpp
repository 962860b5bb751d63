// The threaded perft section: the table as given, a run on a small table with several thread
// counts, and a broken count that stops the program with the perft message.
#include "selftest/perft_self_test.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "selftest/self_test_tables.h"

namespace {

// The cases cut to the depths that count in a moment.
std::vector<perft_test_case> quick_cases(uint64_t max_leaves) {
  std::vector<perft_test_case> cases = perft_test_cases();
  for (perft_test_case& c : cases) {
    while (c.expected.size() > 1 && c.expected.back() > max_leaves) c.expected.pop_back();
  }
  return cases;
}

TEST(PerftSelfTestTable, HoldsTheTwentySevenCases) {
  std::vector<perft_test_case> const cases = perft_test_cases();
  ASSERT_EQ(cases.size(), 27u);
  EXPECT_EQ(cases[0].fen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  EXPECT_EQ(cases[0].expected.back(), 119060324u);
  EXPECT_EQ(cases[22].expected.size(), 8u);
  EXPECT_EQ(cases[26].expected.back(), 29179893u);
  for (perft_test_case const& c : cases) EXPECT_GE(c.expected.size(), 3u) << c.fen;
}

class PerftSelfTestThreadTest : public ::testing::TestWithParam<int> {
protected:
  static void SetUpTestSuite() { init_self_test_tables(); }
};

TEST_P(PerftSelfTestThreadTest, CountsEveryCase) {
  context ctx;
  ctx.thread_count = GetParam();
  std::vector<perft_test_case> const cases = quick_cases(QM_REDUCED_TESTS ? 20000 : 500000);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  perft_test(ctx, cases);
  std::string const err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Checking perft... pass\n");
  EXPECT_EQ(err, std::string(2 * cases.size(), '.'));
}

// One worker, more workers than cases, and a thread count of 0, which still counts everything.
INSTANTIATE_TEST_SUITE_P(ThreadCounts, PerftSelfTestThreadTest, ::testing::Values(1, 3, 40, 0));

TEST(PerftSelfTestDeathTest, WrongCountStopsWithThePerftMessage) {
  init_self_test_tables();
  context ctx;
  ctx.thread_count = 2;
  std::vector<perft_test_case> broken = quick_cases(10000);
  broken[5].expected[1] = 105;
  EXPECT_DEATH(perft_test(ctx, broken), "FAIL! Expected 105 moves.");
  std::vector<perft_test_case> const bad_fen = {{"8/8/8/8/8/8/8/8 w - -", {1}}};
  EXPECT_DEATH(perft_test(ctx, bad_fen), "Could not parse fen: White king count is not exactly one");
}

#if !QM_REDUCED_TESTS
TEST(PerftSelfTestDeathTest, WorkerThatCannotStartFailsTheSection) {
  fresh_process_death_tests fresh;
  init_self_test_tables();
  context ctx;
  ctx.thread_count = 1;
  std::vector<perft_test_case> const cases = quick_cases(1000);
  EXPECT_DEATH(
      {
        limit_address_space();
        perft_test(ctx, cases);
      },
      "Could not start a perft thread");
}
#endif

}  // namespace
