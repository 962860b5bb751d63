// Transposition table: sizes, the entry's bit layout, bounds, mate re-basing, replacement and
// the counters.
#include <gtest/gtest.h>

#include "search/tt.h"

namespace {

// Checks the transposition table through store and lookup, and by reading the packed slots
// directly. SetUp gives each test a fresh table of the smallest size, and key places its entries
// in bucket 7, so a test decides which entries compete for the four slots there. A lookup returns
// the bound that answers the window, or 0, and hands back score, move and evaluation through
// references; probe resets those first, so that left-over values cannot pass for a result.
class TranspositionTable : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(tt.init(1)); }

  // Keys that share bucket 7 and differ above the index bits.
  static uint64_t key(int n) { return 7 + (uint64_t(n) << 40); }

  int probe(uint64_t k, int depth, int ply, int alpha, int beta) {
    score = 0;
    m = 0;
    eval = 32000;
    return tt.lookup(k, uint16_t(depth), uint8_t(ply), int16_t(alpha), int16_t(beta), score, m, eval);
  }

  transposition_table tt;
  int16_t score = 0;
  move m = 0;
  int16_t eval = 32000;
};

TEST_F(TranspositionTable, SizesArePowersOfTwoOfAtLeastFourMiB) {
  // Sizes round down to a power of two: 7 gives 4 MiB and 100 gives 64 MiB. A bucket takes 64
  // bytes, so 4 MiB holds 65536 of them.
  struct {
    uint32_t mb;
    uint64_t bytes;
  } const cases[] = {{1, 4u << 20}, {7, 4u << 20}, {8, 8u << 20}, {100, 64u << 20}};
  for (auto const& c : cases) {
    transposition_table t;
    ASSERT_TRUE(t.init(c.mb));
    EXPECT_EQ(t.bytes, c.bytes) << c.mb;
    EXPECT_EQ(t.bucket_count, c.bytes / 64) << c.mb;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(t.buckets) % 64, 0u);
  }
}

TEST_F(TranspositionTable, SameSizeKeepsEntriesOtherSizeClears) {
  move best = 0x1234;
  tt.store(key(1), 60, 0, 10, 0, 20, &best, 1, 5);
  ASSERT_TRUE(tt.init(1));
  EXPECT_EQ(probe(key(1), 60, 0, 0, 20), tt_exact);
  ASSERT_TRUE(tt.init(8));
  // Depth 0 is asked for here, so a too shallow entry cannot be the reason for the 0.
  EXPECT_EQ(probe(key(1), 0, 0, 0, 20), 0);
}

TEST_F(TranspositionTable, EntryBitLayout) {
  move best = 0xABCD;
  uint64_t k = 0x0123456789AB0007ULL;
  tt.store(k, 401, 0, -2, -100, 100, &best, 0x5A, -77);
  tt_entry const& e = tt.buckets[7].slots[0];
  EXPECT_EQ(e.data & 0xFF, 0x5Au);
  EXPECT_EQ((e.data >> 8) & 511, 401u);
  EXPECT_EQ((e.data >> 17) & 0xFFFF, 0xABCDu);
  EXPECT_EQ((e.data >> 33) & 3, uint64_t(tt_exact));
  EXPECT_EQ(e.data >> 35, (~uint64_t(0)) >> 35 & ~uint64_t(1));  // -2 sign-extended, bits 35-63
  EXPECT_EQ(int16_t(uint16_t(e.check)), -77);
  // The low 16 bits of the check word carry the evaluation, so only the key bits from 16 up are
  // compared. The smallest table has 2^16 buckets, so the bucket index already covers the rest.
  EXPECT_EQ(e.check >> 16, (k ^ e.data) >> 16);
}

TEST_F(TranspositionTable, MissLeavesOutputsAndCounts) {
  score = 5;
  m = 99;
  eval = 123;
  EXPECT_EQ(tt.lookup(key(3), 0, 0, 0, 0, score, m, eval), 0);
  EXPECT_EQ(score, 5);
  EXPECT_EQ(m, 99);
  EXPECT_EQ(eval, 123);
  EXPECT_EQ(tt.misses.load(), 1u);
}

TEST_F(TranspositionTable, DepthDecidesBetweenScoreAndMoveOnly) {
  move best = 0x0A0B;
  tt.store(key(1), 60, 0, 10, 0, 20, &best, 1, 44);
  // The entry of depth 60 is too shallow for 61, so no score is returned, but its move and
  // evaluation still are, and the lookup counts under best_moves instead of hits.
  EXPECT_EQ(probe(key(1), 61, 0, 0, 20), 0);
  EXPECT_EQ(m, best);
  EXPECT_EQ(eval, 44);
  EXPECT_EQ(tt.best_moves.load(), 1u);
  EXPECT_EQ(probe(key(1), 60, 0, 0, 20), tt_exact);
  EXPECT_EQ(score, 10);
  EXPECT_EQ(tt.hits.load(), 1u);
}

TEST_F(TranspositionTable, BoundsAnswerOnlyOnTheirSide) {
  struct {
    int stored, alpha, beta;  // the window of the store decides the bound
    int probe_alpha, probe_beta, expected;
  } const cases[] = {
      {50, 0, 50, 0, 50, tt_lower},      // score = beta: lower bound
      {50, 0, 50, 0, 51, 0},             // lower bound 50 does not reach beta 51
      {50, 50, 100, 50, 100, tt_upper},  // score = alpha: upper bound
      {50, 50, 100, 49, 100, 0},         // upper bound 50 is above alpha 49
      {50, 0, 100, 60, 70, tt_exact},
  };
  for (auto const& c : cases) {
    transposition_table t;
    ASSERT_TRUE(t.init(1));
    t.store(key(1), 60, 0, int16_t(c.stored), int16_t(c.alpha), int16_t(c.beta), nullptr, 0, 0);
    int16_t s = 0, e = 0;
    move mv = 0;
    EXPECT_EQ(t.lookup(key(1), 60, 0, int16_t(c.probe_alpha), int16_t(c.probe_beta), s, mv, e), c.expected)
        << c.stored << " " << c.alpha << " " << c.beta << " / " << c.probe_alpha << " " << c.probe_beta;
  }
}

TEST_F(TranspositionTable, MateScoresAreStoredRelativeToTheNode) {
  // Mate scores shift with the ply: 31990 stored at ply 5 is held as 31995, and read at ply 3 it
  // becomes 31992. Negative mates mirror this, while 30500 is outside the mate range and stays as
  // it is.
  struct {
    int stored, held, read;
  } const cases[] = {
      {32000 - 10, 32000 - 5, 32000 - 8}, {-(32000 - 10), -(32000 - 5), -(32000 - 8)}, {30500, 30500, 30500}};
  for (auto const& c : cases) {
    transposition_table t;
    ASSERT_TRUE(t.init(1));
    t.store(key(1), 60, 5, int16_t(c.stored), -32000, 32000, nullptr, 0, 0);
    EXPECT_EQ(int16_t(uint16_t(t.buckets[7].slots[0].data >> 35)), c.held);
    int16_t s = 0, e = 0;
    move mv = 0;
    EXPECT_EQ(t.lookup(key(1), 60, 3, -32000, 32000, s, mv, e), tt_exact);
    EXPECT_EQ(s, c.read);
  }
}

TEST_F(TranspositionTable, RefreshWithoutMoveKeepsTheMove) {
  move best = 0x0777;
  tt.store(key(1), 100, 0, 10, 0, 20, &best, 1, 5);
  move none = 0;
  // The same key comes back with a smaller depth and no move. Bound, score, evaluation and clock
  // are replaced, but the old move survives, and neither the entry count nor the collision count
  // rises.
  tt.store(key(1), 50, 0, -30, 0, 20, &none, 2, 9);
  EXPECT_EQ(probe(key(1), 50, 0, 0, 20), tt_upper);
  EXPECT_EQ(m, best);
  EXPECT_EQ(score, -30);
  EXPECT_EQ(eval, 9);
  EXPECT_EQ(tt.buckets[7].slots[0].data & 0xFF, 2u);
  EXPECT_EQ(tt.entries.load(), 1u);
  EXPECT_EQ(tt.index_collisions.load(), 0u);
}

TEST_F(TranspositionTable, ReplacementPrefersStaleThenShallow) {
  int const depths[4] = {100, 60, 60, 80};
  for (int older_fourth = 0; older_fourth < 2; ++older_fourth) {
    transposition_table t;
    ASSERT_TRUE(t.init(1));
    for (int i = 0; i < 4; ++i) t.store(key(i + 1), uint16_t(depths[i]), 0, 0, 0, 0, nullptr, 2, 0);
    EXPECT_EQ(t.entries.load(), 4u);
    if (older_fourth) t.buckets[7].slots[3].data ^= 2 ^ 1;  // the clock sits below the checked bits
    t.store(key(9), 50, 0, 0, 0, 0, nullptr, 2, 0);
    EXPECT_EQ(t.index_collisions.load(), 1u);
    // With equal clocks the shallowest entry goes, the first of the two at depth 60. Once the xor
    // with 3 has turned the clock of slot 3 from 2 into 1, that slot goes instead, although its
    // depth 80 is not the lowest.
    int replaced = older_fourth ? 3 : 1;
    for (int i = 0; i < 4; ++i) {
      int16_t s = 0, e = 0;
      move mv = 0;
      t.lookup(key(i + 1), 0, 0, 0, 0, s, mv, e);
    }
    EXPECT_EQ(t.misses.load(), 1u) << "exactly the victim is gone";
    int16_t s = 0, e = 0;
    move mv = 0;
    EXPECT_NE(t.lookup(key(replaced + 1), 0, 0, 0, 0, s, mv, e), tt_lower);
    EXPECT_EQ(t.lookup(key(9), 0, 0, 0, 0, s, mv, e), tt_lower);
  }
}

TEST_F(TranspositionTable, TornEntryReadsAsAbsent) {
  move best = 1;
  tt.store(key(1), 60, 0, 10, 0, 20, &best, 1, 5);
  // Bit 40 lies in the score and above bit 16, so the check word no longer matches the key.
  tt.buckets[7].slots[0].data ^= uint64_t(1) << 40;
  EXPECT_EQ(probe(key(1), 0, 0, 0, 20), 0);
  EXPECT_EQ(m, 0);
}

TEST(TranspositionTableMemory, LargeTableStartsOnAHugePageBoundaryAndKeepsEntriesAtBothEnds) {
  transposition_table t;
  ASSERT_TRUE(t.init(64));
  EXPECT_EQ(t.bytes, uint64_t(64) << 20);
  ASSERT_EQ(t.bucket_count, uint64_t(1) << 20);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(t.buckets) % (uint64_t(2) << 20), 0u);
  move best = 0x0421;
  // With 2^20 buckets these keys fall in the first and the last one.
  uint64_t const keys[] = {uint64_t(5) << 32, (uint64_t(6) << 32) | (t.bucket_count - 1)};
  for (uint64_t k : keys) t.store(k, 60, 0, 10, 0, 20, &best, 1, 5);
  for (uint64_t k : keys) {
    int16_t s = 0, e = 32000;
    move mv = 0;
    EXPECT_EQ(t.lookup(k, 60, 0, 0, 20, s, mv, e), tt_exact) << k;
    EXPECT_EQ(s, 10) << k;
    EXPECT_EQ(mv, best) << k;
    EXPECT_EQ(e, 5) << k;
  }
  EXPECT_EQ(t.entries.load(), 2u);
}

TEST_F(TranspositionTable, SizeZeroReleases) {
  EXPECT_FALSE(tt.init(0));
  EXPECT_EQ(tt.buckets, nullptr);
}

}  // namespace
