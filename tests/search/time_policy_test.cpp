// The shared time rules: how many moves the clock is shared among, the share of one move, the
// overhead held back and the 10 ms floor, and the learning from the time a move took.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "search/time_policy.h"

namespace {

// Runs tables of cases through the four time functions and compares the results exactly. Two of
// the functions also change durations passed by reference, so those tests give each case fresh
// local variables and check them after the call.
duration ms(int64_t n) { return duration::milliseconds(n); }
duration const inf = duration::infinity();

TEST(TimePolicy, MovesToPlan) {
  // The UCI engine counts the plies played from 0, the xboard game its ply from 1 (ply = plies + 1).
  struct plan_case {
    int32_t plies_played;
    uint64_t moves_to_go;
    int64_t moves;
  };
  // Without moves to go, the plan is 40 less half the plies, rounded down, and at least 20: 39
  // plies give 40 - 19 = 21. A moves-to-go count can only lower it, so 10 plies with 40 to go give
  // 35.
  plan_case const cases[] = {
      {0, 0, 40}, {1, 0, 40},   {2, 0, 39},   {39, 0, 21}, {40, 0, 20}, {41, 0, 20},  {200, 0, 20},
      {0, 5, 5},  {10, 30, 30}, {10, 40, 35}, {77, 2, 2},  {78, 1, 1},  {79, 20, 20}, {0, 41, 40},
  };
  for (auto const& c : cases)
    EXPECT_EQ(moves_to_plan(c.plies_played, c.moves_to_go), c.moves) << c.plies_played << " " << c.moves_to_go;
}

TEST(TimePolicy, ClockShare) {
  struct share_case {
    duration clock;
    duration bonus;
    int64_t moves;
    duration increment;
    duration limit;
    duration bonus_after;
  };
  // The bonus is set aside before the division and then added whole: (60000 - 1000) / 40 + 1000 =
  // 2475. An increment is added to the share, 250 + 2000 = 2250, but left out where the sum would
  // exceed the clock, as 50 + 1000 would exceed 1000. A bonus larger than the clock is dropped and
  // set to zero.
  share_case const cases[] = {
      {ms(60000), ms(0), 40, ms(0), ms(1500), ms(0)},    {ms(60000), ms(1000), 40, ms(0), ms(2475), ms(1000)},
      {ms(10000), ms(0), 40, ms(2000), ms(2250), ms(0)}, {ms(1000), ms(0), 20, ms(1000), ms(50), ms(0)},
      {ms(2000), ms(0), 1, ms(1000), ms(2000), ms(0)},   {ms(3000), ms(5000), 40, ms(0), ms(75), ms(0)},
      {ms(0), ms(0), 20, ms(0), ms(0), ms(0)},           {inf, ms(0), 40, ms(0), inf, ms(0)},
      {inf, ms(300), 40, ms(2000), inf, ms(300)},
  };
  int index = 0;
  for (auto const& c : cases) {
    duration bonus = c.bonus;
    EXPECT_EQ(clock_share(c.clock, bonus, c.moves, c.increment), c.limit) << "case " << index;
    EXPECT_EQ(bonus, c.bonus_after) << "case " << index;
    ++index;
  }
}

TEST(TimePolicy, LessOverheadKeepsTheFloor) {
  struct overhead_case {
    duration time;
    duration overhead;
    duration result;
  };
  // A remainder below 10 ms is raised to 10, also for a negative time, and an infinite time stays
  // infinite.
  overhead_case const cases[] = {
      {ms(1000), ms(50), ms(950)}, {ms(1500), ms(60), ms(1440)}, {ms(60), ms(50), ms(10)}, {ms(30), ms(60), ms(10)},
      {ms(-5000), ms(50), ms(10)}, {ms(11), ms(0), ms(11)},      {inf, ms(60), inf},
  };
  int index = 0;
  for (auto const& c : cases) EXPECT_EQ(less_overhead(c.time, c.overhead), c.result) << "case " << index++;
}

TEST(TimePolicy, LearnFromElapsed) {
  struct learn_case {
    duration limit;
    duration elapsed;
    duration extra;
    duration bonus_after;
    duration overhead_after;
    std::string line;
  };
  // Half of the unused time becomes the bonus: (1000 - 400) / 2 = 300. An overrun is counted
  // beyond limit plus extra and replaces the overhead only when larger: 1400 - 1300 = 100 exceeds
  // 50, while an overrun of exactly 50 changes nothing.
  learn_case const cases[] = {
      {ms(1000), ms(400), ms(0), ms(300), ms(50), ""},
      {ms(1000), ms(1000), ms(0), ms(0), ms(50), ""},
      {ms(1000), ms(1030), ms(0), ms(0), ms(50), ""},
      {ms(1000), ms(1050), ms(0), ms(0), ms(50), ""},
      {ms(1000), ms(1200), ms(0), ms(0), ms(200), "Updating internal overhead from 50 ms to 200 ms "},
      {ms(1000), ms(1200), ms(300), ms(0), ms(50), ""},
      {ms(1000), ms(1400), ms(300), ms(0), ms(100), "Updating internal overhead from 50 ms to 100 ms "},
      {inf, ms(500), ms(0), ms(0), ms(50), ""},
      {ms(1000), ms(-1), ms(0), ms(0), ms(50), ""},
  };
  int index = 0;
  for (auto const& c : cases) {
    // No case expects 123, so a call that leaves the bonus untouched fails even where 0 is
    // expected.
    duration bonus = ms(123);
    duration overhead = ms(50);
    EXPECT_EQ(learn_from_elapsed(c.limit, c.elapsed, c.extra, bonus, overhead), c.line) << "case " << index;
    EXPECT_EQ(bonus, c.bonus_after) << "case " << index;
    EXPECT_EQ(overhead, c.overhead_after) << "case " << index;
    ++index;
  }
}

}  // namespace
