// The pawn structure hash table: the cached pawn structure term, keyed by the pawn hash and
// shared by the search threads of one context without locks.
#pragma once

#include <atomic>
#include <cstdint>

#include "chess/position.h"
#include "support/bits.h"

struct pawn_table_entry {
  uint64_t words[4];  // check word, packed scores, passed pawns, unused
};

// What one probe yields: both colours' pawn structure pairs and the passed pawns of both.
struct pawn_structure_result {
  score white;
  score black;
  bitboard passed_pawns;
};

// The table owns its memory: the destructor releases it, so an owner (the engine context)
// needs no release of its own; release() frees it early and leaves the table absent.
class pawn_structure_hash_table {
public:
  std::atomic<uint64_t> hits{0};
  std::atomic<uint64_t> misses{0};
  pawn_table_entry* entries = nullptr;
  uint64_t entry_count = 0;  // 0 whenever no table exists
  uint64_t size_mb = 0;

  pawn_structure_hash_table() = default;
  pawn_structure_hash_table(pawn_structure_hash_table const&) = delete;
  pawn_structure_hash_table& operator=(pawn_structure_hash_table const&) = delete;
  ~pawn_structure_hash_table() { release(); }

  // (Re)allocates the table for mb megabytes, halving on failure; true when a table exists.
  bool init(uint64_t mb);

  // Frees the memory; afterwards the table is absent. Safe to call on an absent table.
  void release();

  bool exists() const { return entry_count != 0; }

  // A miss on an absent table is not counted: nothing was read.
  bool probe(uint64_t key, pawn_structure_result& result) {
    if (entry_count == 0) return false;
    pawn_table_entry& e = entries[index_of(key)];
    uint64_t check = load(e.words[0]), packed = load(e.words[1]), passed = load(e.words[2]);
    if ((check ^ packed ^ passed) != key) {
      misses.fetch_add(1, std::memory_order_relaxed);
      return false;
    }
    hits.fetch_add(1, std::memory_order_relaxed);
    result.white.mg = int16_t(uint16_t(packed));
    result.black.mg = int16_t(uint16_t(packed >> 16));
    result.white.eg = int16_t(uint16_t(packed >> 32));
    result.black.eg = int16_t(uint16_t(packed >> 48));
    result.passed_pawns = passed;
    return true;
  }

  void store(uint64_t key, pawn_structure_result const& result) {
    if (entry_count == 0) return;
    pawn_table_entry& e = entries[index_of(key)];
    uint64_t packed = uint64_t(uint16_t(result.white.mg)) | uint64_t(uint16_t(result.black.mg)) << 16 |
                      uint64_t(uint16_t(result.white.eg)) << 32 | uint64_t(uint16_t(result.black.eg)) << 48;
    uint64_t passed = result.passed_pawns;
    put(e.words[2], passed);
    put(e.words[1], packed);
    put(e.words[0], key ^ packed ^ passed);
  }

  uint64_t index_of(uint64_t key) const {
    return (entry_count & (entry_count - 1)) == 0 ? key & (entry_count - 1) : key % entry_count;
  }

private:
  static uint64_t load(uint64_t& word) { return std::atomic_ref<uint64_t>(word).load(std::memory_order_relaxed); }
  static void put(uint64_t& word, uint64_t value) {
    std::atomic_ref<uint64_t>(word).store(value, std::memory_order_relaxed);
  }
};
