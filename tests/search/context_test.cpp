// Engine context defaults and the pawn table size rule.
#include <gtest/gtest.h>

#include <memory>

#include "search/context.h"
#include "support/system.h"

namespace {

// Compares a new context's defaults with the machine it runs on, then checks the pawn table size
// rule and the destruction of contexts with and without tables.
TEST(Context, DefaultsFollowTheMachine) {
  context ctx;
  EXPECT_EQ(ctx.thread_count.load(), get_cpu_count());
  EXPECT_LE(ctx.thread_count.load(), 64);
  EXPECT_EQ(ctx.memory, int32_t(get_system_memory()) / 3);
  EXPECT_EQ(ctx.moves, 0);
  EXPECT_TRUE(ctx.own_book);
  EXPECT_FALSE(ctx.ponder.load());
  EXPECT_FALSE(ctx.chess960.load());
  EXPECT_EQ(ctx.max_depth.load(), -1);
  EXPECT_EQ(ctx.tt.buckets, nullptr);
  EXPECT_EQ(ctx.pawn_table.entries, nullptr);
}

TEST(Context, PawnTableSize) {
  context ctx;
  int32_t automatic = int32_t(get_system_memory()) / 8;
  // Without a set size, an eighth of the memory is used, at most 64: a reading of 4096 gives 512
  // and so 64, while 256 gives 32.
  EXPECT_EQ(ctx.get_pawn_hash_size(), automatic > 64 ? 64 : automatic);
  ctx.pawn_hash_size = 3;
  EXPECT_EQ(ctx.get_pawn_hash_size(), 3);
}

TEST(Context, TablesAreReleasedWithTheContext) {
  auto ctx = std::make_unique<context>();
  ASSERT_TRUE(ctx->tt.init(4));
  ASSERT_TRUE(ctx->pawn_table.init(1));
  // Nothing is asserted afterwards; the test passes when both destructors finish.
  ctx.reset();
  context unsized;  // a context whose tables were never sized releases nothing
}

}  // namespace
