// MT19937-64 with its standard parameters.
#include "support/random.h"

#include "support/duration.h"

namespace {

// With 312 words, the partner index i + 156 wraps round to the start of the array from i = 156 on.
constexpr int shift_size = 156;
constexpr uint64_t matrix = 0xB5026F5AA96619E9ULL;
constexpr uint64_t upper_mask = 0xFFFFFFFF80000000ULL;
constexpr uint64_t lower_mask = 0x7FFFFFFFULL;

}  // namespace

random_generator::random_generator() {
  seed_words(5489);
  seed(uint64_t(timestamp::now().count()));
}

// Takes no lock: seed() calls it with mutex_ held. Leaving index at word_count makes the following
// next() regenerate before it hands out a word.
void random_generator::seed_words(uint64_t value) {
  words[0] = value;
  for (int i = 1; i < word_count; ++i)
    words[i] = 6364136223846793005ULL * (words[i - 1] ^ (words[i - 1] >> 62)) + uint64_t(i);
  index = word_count;
}

void random_generator::seed(uint64_t value) {
  scoped_lock lock(mutex_);
  seed_words(value);
}

// Works in place, with mutex_ held by next(). From i = 156 on, the partner word is one this pass
// has already replaced, so the loop has to run upwards.
void random_generator::regenerate() {
  for (int i = 0; i < word_count; ++i) {
    uint64_t x = (words[i] & upper_mask) | (words[(i + 1) % word_count] & lower_mask);
    uint64_t next = words[(i + shift_size) % word_count] ^ (x >> 1);
    if (x & 1) next ^= matrix;
    words[i] = next;
  }
  index = 0;
}

uint64_t random_generator::next() {
  scoped_lock lock(mutex_);
  if (index >= word_count) regenerate();
  uint64_t x = words[index++];
  // These steps alter only the copy x; the stored word must stay as it is for the next
  // regenerate().
  x ^= (x >> 29) & 0x5555555555555555ULL;
  x ^= (x << 17) & 0x71D67FFFEDA60000ULL;
  x ^= (x << 37) & 0xFFF7EEE000000000ULL;
  x ^= x >> 43;
  return x;
}
