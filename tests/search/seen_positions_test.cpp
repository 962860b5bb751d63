// Repetition history: which entries the test looks at, null-move guards and the sliding window
// of long reversible runs.
#include <gtest/gtest.h>

#include "chess/move_parser.h"
#include "chess/position.h"
#include "search/seen_positions.h"

namespace {

// Drives a repetition history through its pushes, take-backs, resets and null-move guard, and
// checks which stored hashes a query can still match. The second argument of is_repetition is a
// number of plies past root_position, and the comparison starts four entries before that point. In
// a fresh history, ply 4 therefore reaches index 0.
TEST(SeenPositions, FreshHistoryRepeatsItsFirstHash) {
  seen_positions seen(77);
  EXPECT_TRUE(seen.is_repetition(77, 4));
  EXPECT_FALSE(seen.is_repetition(78, 4));
}

TEST(SeenPositions, ComparesEverySecondEntryFromFourPliesBack) {
  enum : uint64_t { S = 10, A, B, E, D };
  seen_positions seen(S);
  for (uint64_t h : {A, B, E, D}) seen.push(h);
  ASSERT_EQ(seen.root_position, 4);
  // The entries S, A, B, E and D have indexes 0 to 4. Ply 1 stands at index 5 and compares index 1
  // only, which is A; ply 2 stands at index 6 and compares 2 and 0, so S matches.
  EXPECT_TRUE(seen.is_repetition(A, 1));
  EXPECT_FALSE(seen.is_repetition(B, 1));
  EXPECT_FALSE(seen.is_repetition(S, 1));
  EXPECT_TRUE(seen.is_repetition(S, 2));
}

TEST(SeenPositions, TakeBackStopsAtZeroAndResetKeepsTheRest) {
  seen_positions seen(1);
  for (uint64_t h = 2; h <= 4; ++h) seen.push(h);
  seen.take_back(5);
  EXPECT_EQ(seen.root_position, 0);
  seen.push(9);
  seen.reset(5);
  EXPECT_EQ(seen.root_position, 0);
  EXPECT_EQ(seen.hashes[0], 5u);
  // The reset rewrites index 0 and moves the root there; the 9 pushed to index 1 stays in the
  // array.
  EXPECT_EQ(seen.hashes[1], 9u);
}

TEST(SeenPositions, NullMoveGuardHidesEarlierPositions) {
  seen_positions seen(1);
  for (uint64_t h = 2; h <= 9; ++h) seen.push(h);  // hashes[8] = 9
  {
    // The root is at 8, so the guard writes its hash at 8 + 2 = 10. The query at ply 4 stands at
    // 12 and would reach the 9 at index 8, but that lies before the null move.
    null_move_guard guard(seen, 100, 2);
    EXPECT_EQ(seen.null_move_position, 10);
    EXPECT_EQ(seen.hashes[10], 100u);
    EXPECT_FALSE(seen.is_repetition(9, 4));
  }
  EXPECT_EQ(seen.null_move_position, 0);
  EXPECT_TRUE(seen.is_repetition(9, 4));
}

TEST(SeenPositions, LongReversibleRunSlidesTheWindow) {
  seen_positions seen(1000);
  for (uint64_t h = 1; h <= 400; ++h) {
    seen.push(1000 + h);
    ASSERT_LE(seen.root_position, seen_positions::max_root_position);
    ASSERT_EQ(seen.hashes[seen.root_position], 1000 + h);
  }
  EXPECT_EQ(seen.root_position, seen_positions::max_root_position);
  // The recent positions still repeat; the dropped ones are gone.
  EXPECT_TRUE(seen.is_repetition(1000 + 397, 1));
  // The newest hash, 1400, is at index max_root_position, so index 0 holds 1400 minus that limit.
  // The 1397 found above is three entries below the newest, which is four back from ply 1.
  EXPECT_EQ(seen.hashes[0], 1000u + 400 - seen_positions::max_root_position);
  EXPECT_FALSE(seen.is_repetition(1000, 1));
  // A search's deepest write still fits.
  seen.push(5);
  seen.set(6, 59);
  EXPECT_LT(seen.root_position + 59, seen_positions::capacity);
}

TEST(SeenPositions, PlayAndRecordRestartsAfterCaptureOrPawnMove) {
  init_chess_tables();
  position pos;
  seen_positions seen(pos.hash);
  struct step {
    char const* move;
    int32_t root_position;
  };
  step const steps[] = {{"e4", 0}, {"Nf6", 1}, {"Nc3", 2}, {"Nxe4", 0}, {"Nxe4", 0}, {"Nc6", 1}, {"Nf3", 2}, {"d5", 0}};
  for (auto const& s : steps) {
    move m = 0;
    std::string error;
    ASSERT_TRUE(parse_move(pos, s.move, m, error)) << s.move << ": " << error;
    // Advances the position and the history together, so the next move is parsed in the new
    // position. After a capture or pawn move the new hash goes to index 0.
    play_and_record(pos, seen, m);
    EXPECT_EQ(seen.root_position, s.root_position) << s.move;
    EXPECT_EQ(seen.hashes[seen.root_position], pos.hash) << s.move;
  }
}

}  // namespace
