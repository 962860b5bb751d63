// A 64-bit Mersenne Twister (MT19937-64) behind a mutex, so one generator can serve several threads.
#pragma once

#include <cstdint>

#include "support/thread.h"

class random_generator {
public:
  // Seeded from the wall clock in microseconds.
  random_generator();
  uint64_t next();
  void seed(uint64_t value);

private:
  static constexpr int word_count = 312;
  void seed_words(uint64_t value);
  void regenerate();
  mutex mutex_;
  uint64_t words[word_count];
  int index;
};
