// A statistics counter that many search threads bump at every node: one cache line per shard,
// each thread adding to its own, so that counting does not make the threads fight over a line.
#pragma once

#include <atomic>
#include <cstdint>

constexpr unsigned counter_shards = 16;

// The shard of the calling thread, handed out round-robin at its first count.
inline unsigned counter_shard_index() {
  static std::atomic<unsigned> next{0};
  static thread_local unsigned index = 0;  // 0: not assigned yet
  if (index == 0) index = next.fetch_add(1, std::memory_order_relaxed) % counter_shards + 1;
  return index - 1;
}

class sharded_counter {
public:
  void add() { shards_[counter_shard_index()].value.fetch_add(1, std::memory_order_relaxed); }
  // The sum of the shards; exact once the counting threads have stopped.
  uint64_t load() const {
    uint64_t sum = 0;
    for (shard const& s : shards_) sum += s.value.load(std::memory_order_relaxed);
    return sum;
  }
  void store(uint64_t value) {
    for (shard& s : shards_) s.value.store(0, std::memory_order_relaxed);
    shards_[0].value.store(value, std::memory_order_relaxed);
  }
  uint64_t exchange(uint64_t value) {
    uint64_t old = load();
    store(value);
    return old;
  }

private:
  struct alignas(64) shard {
    std::atomic<uint64_t> value{0};
  };
  shard shards_[counter_shards];
};
