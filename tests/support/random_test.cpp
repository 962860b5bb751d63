/*
 * Holds random_generator to the exact output of std::mt19937_64 and to repeatable seeding.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <random>

#include "support/random.h"

TEST(RandomGenerator, MatchesStandardMt19937_64) {
  random_generator generator;
  for (uint64_t seed : {5489ULL, 42ULL, 0ULL, 0xFFFFFFFFFFFFFFFFULL}) {
    generator.seed(seed);
    std::mt19937_64 reference(seed);
    // The generator's state has 312 words, so 1000 outputs refresh it several times.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(generator.next(), reference()) << "seed " << seed << " output " << i;
  }
  // The published check value: the 10000th output from the default seed.
  generator.seed(5489);
  uint64_t value = 0;
  for (int i = 0; i < 10000; ++i) value = generator.next();
  EXPECT_EQ(value, 9981545732273789042ULL);
}

TEST(RandomGenerator, SeedingRepeatsAndClockSeedsDiffer) {
  random_generator a;
  // Lets the clock move on, so the two default-constructed generators start from different seeds.
  usleep(10);
  random_generator b;
  EXPECT_NE(a.next(), b.next());
  a.seed(7);
  uint64_t first = a.next(), second = a.next();
  a.seed(7);
  EXPECT_EQ(a.next(), first);
  EXPECT_EQ(a.next(), second);
}
