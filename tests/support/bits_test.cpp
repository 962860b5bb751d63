/*
 * Checks the bit helpers against hand-worked 64-bit values, among them bit 63 alone and a full
 * word.
 */
#include <gtest/gtest.h>

#include "support/bits.h"

TEST(Bits, PopcountAndScans) {
  struct {
    uint64_t value;
    int count, low, high;
  } cases[] = {
      {1, 1, 0, 0},
      {0x8000000000000000ULL, 1, 63, 63},
      {0x5555555555555555ULL, 32, 0, 62},
      {0xFFFFFFFFFFFFFFFFULL, 64, 0, 63},
      {0x0000000100000010ULL, 2, 4, 32},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(popcount(c.value), c.count) << c.value;
    EXPECT_EQ(bitscan(c.value), c.low) << c.value;
    EXPECT_EQ(bitscan_reverse(c.value), c.high) << c.value;
  }
  EXPECT_EQ(popcount(0), 0);
  // Bits 4 and 32 are set, so pop_lsb returns 4 and clears that bit in b itself.
  uint64_t b = 0x0000000100000010ULL;
  EXPECT_EQ(pop_lsb(b), 4);
  EXPECT_EQ(b, 0x0000000100000000ULL);
}
