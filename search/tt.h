// The transposition table: buckets of four 16-byte entries, one cache line each, shared by all
// search threads of a context without locks.
#pragma once

#include <atomic>
#include <cstdint>

#include "chess/position.h"
#include "eval/mate_scores.h"
#include "search/sharded_counter.h"

// Two words. Data: bits 0-7 clock, 8-16 depth, 17-32 move, 33-34 bound, 35-63 the score
// sign-extended. Check: bits 0-15 the static evaluation, bits 16-63 those of key ^ data.
// A never-used entry is all zero.
struct tt_entry {
  uint64_t data;
  uint64_t check;
};

struct alignas(64) tt_bucket {
  tt_entry slots[4];
};
static_assert(sizeof(tt_bucket) == 64, "a bucket is one cache line");

enum : int { tt_exact = 1, tt_lower = 2, tt_upper = 3 };

namespace tt_detail {

// Each word is one indivisible 64-bit access; a torn entry fails the check and reads as absent.
inline uint64_t load(uint64_t& word) { return std::atomic_ref<uint64_t>(word).load(std::memory_order_relaxed); }
inline void put(uint64_t& word, uint64_t value) {
  std::atomic_ref<uint64_t>(word).store(value, std::memory_order_relaxed);
}
inline bool matches(uint64_t data, uint64_t check, uint64_t key) { return ((data ^ check ^ key) >> 16) == 0; }
inline uint64_t check_word(uint64_t key, uint64_t data, int16_t eval) {
  return ((key ^ data) & ~uint64_t(0xFFFF)) | uint16_t(eval);
}
inline unsigned depth_of(uint64_t data) { return unsigned(data >> 8) & 511; }
inline unsigned clock_of(uint64_t data) { return unsigned(data) & 255; }

}  // namespace tt_detail

class transposition_table {
public:
  transposition_table() = default;
  ~transposition_table();
  transposition_table(transposition_table const&) = delete;
  transposition_table& operator=(transposition_table const&) = delete;

  // (Re)allocates for a size in MB (the largest power of two not above it, at least 4 MiB),
  // halving on failure; an unchanged size keeps the table and its contents. True when the table
  // holds memory afterwards.
  bool init(uint32_t mb);

  // 0 nothing usable, 1 exact, 2 lower bound >= beta, 3 upper bound <= alpha. On a match the move
  // and eval are written; the score whenever the stored depth suffices.
  int lookup(uint64_t key, uint16_t depth, uint8_t ply, int16_t alpha, int16_t beta, int16_t& score, move& m,
             int16_t& eval);

  // Records a result searched against the window (alpha, beta); *best_move 0 (or no pointer)
  // keeps the move of an entry for the same position.
  void store(uint64_t key, uint16_t depth, uint8_t ply, int16_t score, int16_t alpha, int16_t beta,
             move const* best_move, uint8_t clock, int16_t eval);

  // Starts loading the bucket of key, so that a probe soon after finds it in the cache.
  void prefetch(uint64_t key) const {
    if (bucket_count != 0) __builtin_prefetch(&buckets[key & (bucket_count - 1)]);
  }

  sharded_counter entries;
  sharded_counter hits;
  sharded_counter best_moves;
  sharded_counter misses;
  sharded_counter index_collisions;
  uint64_t bytes = 0;
  uint64_t bucket_count = 0;
  tt_bucket* buckets = nullptr;
  uint32_t size_mb = 0;
};

inline int transposition_table::lookup(uint64_t key, uint16_t depth, uint8_t ply, int16_t alpha, int16_t beta,
                                       int16_t& score, move& m, int16_t& eval) {
  using namespace tt_detail;
  // A table that was never sized (or whose allocation failed) holds nothing and keeps nothing.
  if (__builtin_expect(bucket_count == 0, 0)) return 0;
  tt_bucket& bucket = buckets[key & (bucket_count - 1)];
  for (tt_entry& e : bucket.slots) {
    uint64_t data = load(e.data), check = load(e.check);
    if (!matches(data, check, key)) continue;
    eval = int16_t(uint16_t(check));
    m = move(data >> 17);
    if (depth_of(data) >= depth) {
      int s = int16_t(uint16_t(data >> 35));
      if (s > mate_band)
        s -= ply;
      else if (s < -mate_band)
        s += ply;
      score = int16_t(s);
      unsigned bound = unsigned(data >> 33) & 3;
      if (bound == tt_exact || (bound == tt_lower && score >= beta) || (bound == tt_upper && score <= alpha)) {
        hits.add();
        return int(bound);
      }
    }
    (m != 0 ? best_moves : misses).add();
    return 0;
  }
  misses.add();
  return 0;
}

inline void transposition_table::store(uint64_t key, uint16_t depth, uint8_t ply, int16_t score, int16_t alpha,
                                       int16_t beta, move const* best_move, uint8_t clock, int16_t eval) {
  using namespace tt_detail;
  if (__builtin_expect(bucket_count == 0, 0)) return;
  uint64_t bound = score >= beta ? tt_lower : score > alpha ? tt_exact : tt_upper;
  // Mate scores are kept relative to the storing node, so that they hold at any ply.
  int s = score;
  if (s > mate_band)
    s += ply;
  else if (s < -mate_band)
    s -= ply;
  uint64_t m = best_move ? *best_move : 0;
  uint64_t data =
      uint64_t(clock) | uint64_t(depth & 511) << 8 | m << 17 | bound << 33 | uint64_t(int64_t(int16_t(s))) << 35;
  tt_bucket& bucket = buckets[key & (bucket_count - 1)];

  for (tt_entry& e : bucket.slots) {
    uint64_t old = load(e.data);
    if (!matches(old, load(e.check), key)) continue;
    if (m == 0) data = (data & ~(uint64_t(0xFFFF) << 17)) | (old & (uint64_t(0xFFFF) << 17));
    put(e.data, data);
    put(e.check, check_word(key, data, eval));
    return;
  }

  // Prefer the shallowest entry of an older generation, else the shallowest of this one.
  tt_entry* victim = nullptr;
  unsigned lowest = 511;
  for (tt_entry& e : bucket.slots) {
    uint64_t old = load(e.data);
    if (clock_of(old) != clock && depth_of(old) < lowest) {
      lowest = depth_of(old);
      victim = &e;
    }
  }
  if (!victim) {
    lowest = 511;
    for (tt_entry& e : bucket.slots) {
      uint64_t old = load(e.data);
      if (depth_of(old) < lowest) {
        lowest = depth_of(old);
        victim = &e;
      }
    }
    if (!victim) victim = &bucket.slots[0];  // four entries of depth 511 cannot be stored, but stay safe
  }
  uint64_t old_check = load(victim->check);
  put(victim->data, data);
  put(victim->check, check_word(key, data, eval));
  (old_check == 0 ? entries : index_collisions).add();
}
