// The xboard clock rules in-process: the time for a move, learning from the time used, the
// clock synchronisation, the thinking line and the castling rights set by the board editor.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "chess/position.h"
#include "search/context.h"
#include "xboard/edit_mode.h"
#include "xboard/xboard_thread.h"

namespace {

// Checks the clock arithmetic, the thinking line and leaving the position editor by calling the
// functions directly, without a running search. Each test gets a new fixture, so settings changed
// in one never reach the next. Within a test the steps share one game state: planning consumes its
// bonus, learning and synchronising adjust its overheads, and later expectations build on earlier
// calls, so their order matters.
class XboardClockTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { init_chess_tables(); }
  context ctx;
  // Built from ctx, so it must stay declared after it: members are initialised in declaration
  // order.
  xboard_state game{ctx};
};

duration ms(int64_t n) { return duration::milliseconds(n); }

TEST_F(XboardClockTest, FixedTimePerMoveHasOnlyADeadline) {
  // Whatever the clock said before, the time per move alone bounds the search.
  game.time_per_move = duration::seconds(5);
  for (duration clock : {duration::infinity(), duration::seconds(3600), ms(100)}) {
    game.engine_clock = clock;
    move_time const t = plan_move_time(game);
    EXPECT_TRUE(t.limit.is_infinity());
    // 5000 ms less 60 ms of overheads.
    EXPECT_EQ(t.deadline, ms(4940));
  }
}

TEST_F(XboardClockTest, UnknownClockStaysUnlimited) {
  move_time const t = plan_move_time(game);
  EXPECT_TRUE(t.limit.is_infinity());
  EXPECT_TRUE(t.deadline.is_infinity());
}

TEST_F(XboardClockTest, ClockSharedOverTheRemainingMoves) {
  struct clock_case {
    int64_t moves_per_control;
    int32_t ply;
    int64_t divisor;
  };
  // For 40 moves per control, plies 78 and 79 give 80 - ply, that is 2 and 1. At ply 80, where
  // that would reach zero, the divisor is 20.
  clock_case const cases[] = {
      {0, 1, 40}, {0, 60, 20}, {40, 1, 40}, {40, 2, 40}, {40, 78, 2}, {40, 79, 1}, {40, 80, 20}, {40, 81, 20},
  };
  for (auto const& c : cases) {
    game.engine_clock = duration::seconds(60);
    game.bonus = duration();
    game.moves_per_control = c.moves_per_control;
    game.ply = c.ply;
    move_time const t = plan_move_time(game);
    // With divisor 40 this is 1500 - 60 = 1440 ms; with divisor 1 the limit equals the deadline.
    EXPECT_EQ(t.limit, duration::seconds(60) / c.divisor - ms(60)) << c.moves_per_control << " at ply " << c.ply;
    EXPECT_EQ(t.deadline, ms(59940));
  }
}

TEST_F(XboardClockTest, IncrementAndBonus) {
  game.engine_clock = duration::seconds(10);
  game.increment = duration::seconds(2);
  // A fortieth of 10 s is 250 ms, and the whole increment is added before the overheads come off.
  EXPECT_EQ(plan_move_time(game).limit, ms(250 + 2000 - 60));

  game.increment = duration();
  game.engine_clock = duration::seconds(3);
  game.bonus = duration::seconds(5);
  // The 5 s bonus exceeds the 3 s clock, so none of it is granted, yet planning still clears it.
  EXPECT_EQ(plan_move_time(game).limit, ms(75 - 60));
  EXPECT_EQ(game.bonus, duration());

  // Nearly out of time the limit and the deadline do not drop below 10 ms.
  game.engine_clock = ms(30);
  move_time const t = plan_move_time(game);
  EXPECT_EQ(t.limit, ms(10));
  EXPECT_EQ(t.deadline, ms(10));
}

TEST_F(XboardClockTest, LearningFromTheTimeUsed) {
  game.engine_clock = duration::seconds(60);
  learn_from_time_used(game, duration::seconds(1), ms(400), duration());
  // Half of the 600 ms left unused is carried over.
  EXPECT_EQ(game.bonus, ms(300));
  EXPECT_EQ(game.engine_clock, ms(59600));
  EXPECT_EQ(game.moves_since_sync, 1);

  learn_from_time_used(game, duration::seconds(1), ms(1030), duration());
  EXPECT_EQ(game.bonus, duration());
  EXPECT_EQ(game.internal_overhead, ms(50));

  learn_from_time_used(game, duration::seconds(1), ms(1200), duration());
  EXPECT_EQ(game.internal_overhead, ms(200));
  // Granted extra time is no overhead.
  learn_from_time_used(game, duration::seconds(1), ms(1500), ms(400));
  // The overrun is 1500 - 1000 - 400 = 100 ms, below the 200 ms already learned, which stays.
  EXPECT_EQ(game.internal_overhead, ms(200));

  game.increment = duration::seconds(1);
  duration const before = game.engine_clock;
  learn_from_time_used(game, duration::infinity(), ms(300), duration());
  EXPECT_EQ(game.bonus, duration());
  // Without a limit there is no saving to carry over, but the clock still pays the 300 ms and
  // gains the increment.
  EXPECT_EQ(game.engine_clock, before - ms(300) + duration::seconds(1));
}

TEST_F(XboardClockTest, ClockSynchronisationLearnsTheCommunicationOverhead) {
  game.engine_clock = duration::seconds(100);
  game.moves_since_sync = 3;
  game.sync_clock(ms(98000), false);  // 2 s apart: beyond 3 x 500 ms
  EXPECT_EQ(game.communication_overhead, ms(10));
  EXPECT_EQ(game.moves_since_sync, 0);

  game.moves_since_sync = 3;
  game.sync_clock(ms(99100), false);
  // 900 ms over 3 moves averages 300 ms.
  EXPECT_EQ(game.communication_overhead, ms(300));
  EXPECT_EQ(game.moves_since_sync, 0);

  // A stored overhead above 500 ms is lowered first; a new average above it is kept.
  game.clock_discrepancy = duration();
  // Both totals restart, so the 1500 ms below counts over one move alone.
  game.discrepancy_moves = 0;
  game.communication_overhead = ms(800);
  game.moves_since_sync = 1;
  game.sync_clock(ms(100000 - 1500), true);
  EXPECT_EQ(game.communication_overhead, ms(1500));
}

TEST_F(XboardClockTest, ThinkingLineLayout) {
  // Time is printed in whole hundredths of a second, so 1234 ms shows as 123.
  EXPECT_EQ(thinking_line(ctx, position(), 5, -12, ms(1234), 56789, nullptr), " 5     -12    123      56789 \n");
  // The zero ends the variation.
  move const pv[] = {create_move(e2, e4), create_move(e7, e5), 0};
  EXPECT_EQ(thinking_line(ctx, position(), 12, 30, ms(5), 7, pv), "12      30      0          7  e2-e4    e7-e5   \n");
}

TEST_F(XboardClockTest, EditorSetsChess960CastlingRights) {
  ctx.chess960 = true;
  position& p = game.pos;
  for (auto& boards : p.bitboards)
    for (auto& board : boards) board = 0;
  p.bitboards[white][king] = square_bit(c1);
  p.bitboards[white][rook] = square_bit(a1) | square_bit(b1) | square_bit(h1);
  p.bitboards[black][king] = square_bit(g8);
  p.bitboards[black][rook] = square_bit(h8);
  game.ply = white;
  std::string error;
  ASSERT_TRUE(leave_edit_mode(game, error)) << error;
  // The outermost rook on each side of the king.
  EXPECT_EQ(p.castling_rights[white], 0x81);
  EXPECT_EQ(p.castling_rights[black], 0x80);
  EXPECT_EQ(game.ply, 1);
  EXPECT_EQ(game.mode, xboard_mode::force);
}

}  // namespace
