// The pawn structure hash table: sizing, indexing, probe and store, and the absent table.
#include <gtest/gtest.h>

#include "eval/pawn_table.h"

namespace {

pawn_structure_result sample() {
  pawn_structure_result r;
  r.white = score(-12, 5);
  r.black = score(7, -3);
  r.passed_pawns = 0x0000100000200000ULL;
  return r;
}

void expect_same(pawn_structure_result const& a, pawn_structure_result const& b) {
  EXPECT_EQ(a.white, b.white);
  EXPECT_EQ(a.black, b.black);
  EXPECT_EQ(a.passed_pawns, b.passed_pawns);
}

TEST(PawnTable, SizesAndIndices) {
  struct {
    uint64_t mb, entries, key, index;
  } cases[] = {
      {64, uint64_t(1) << 21, 0x123456789ABCDEFULL, 0x123456789ABCDEFULL & 0x1FFFFF},
      {3, 98304, 0x123456789ABCDEFULL, 0x123456789ABCDEFULL % 98304},
      {1, 32768, 0xFFFFFFFFFFFFFFFFULL, 32767},
  };
  for (auto const& c : cases) {
    pawn_structure_hash_table table;
    EXPECT_TRUE(table.init(c.mb));
    EXPECT_EQ(table.entry_count, c.entries) << c.mb;
    EXPECT_EQ(table.index_of(c.key), c.index) << c.mb;
  }
}

TEST(PawnTable, ProbeAndStore) {
  pawn_structure_hash_table table;
  ASSERT_TRUE(table.init(3));
  pawn_structure_result r;
  // A zeroed entry is the valid result of the pawnless structure, key 0.
  EXPECT_TRUE(table.probe(0, r));
  expect_same(r, pawn_structure_result{});
  uint64_t const key = 0x9E3779B97F4A7C15ULL;
  EXPECT_FALSE(table.probe(key, r));

  table.store(key, sample());
  ASSERT_TRUE(table.probe(key, r));
  expect_same(r, sample());
  // Another key of the same index.
  EXPECT_FALSE(table.probe(key + table.entry_count, r));
  EXPECT_EQ(table.hits.load(), 2u);
  EXPECT_EQ(table.misses.load(), 2u);

  // The same size keeps the entries and the counters; another size starts afresh.
  EXPECT_TRUE(table.init(3));
  EXPECT_TRUE(table.probe(key, r));
  EXPECT_EQ(table.hits.load(), 3u);
  EXPECT_TRUE(table.init(2));
  EXPECT_EQ(table.entry_count, 65536u);
  EXPECT_FALSE(table.probe(key, r));
  EXPECT_EQ(table.misses.load(), 3u);
}

TEST(PawnTable, LargeTableStartsOnAHugePageBoundary) {
  pawn_structure_hash_table table;
  ASSERT_TRUE(table.init(16));
  EXPECT_EQ(table.entry_count, uint64_t(1) << 19);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(table.entries) % (uint64_t(2) << 20), 0u);
  const uint64_t last = table.entry_count - 1 + (uint64_t(3) << 40);
  table.store(last, sample());
  pawn_structure_result r;
  ASSERT_TRUE(table.probe(last, r));
  expect_same(r, sample());
}

TEST(PawnTable, ZeroSizeLeavesNoTable) {
  pawn_structure_hash_table table;
  EXPECT_FALSE(table.init(0));
  EXPECT_FALSE(table.exists());
  ASSERT_TRUE(table.init(1));
  table.store(5, sample());
  // Releasing by a size of 0 makes the table absent; nothing reads the freed memory.
  EXPECT_FALSE(table.init(0));
  EXPECT_EQ(table.entries, nullptr);
  EXPECT_EQ(table.entry_count, 0u);
  pawn_structure_result r;
  EXPECT_FALSE(table.probe(5, r));
  EXPECT_FALSE(table.probe(0, r));
  table.store(5, sample());
  EXPECT_EQ(table.misses.load(), 0u);
  // And a later size brings a fresh table.
  EXPECT_TRUE(table.init(1));
  EXPECT_FALSE(table.probe(5, r));
}

}  // namespace
