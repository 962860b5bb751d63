// Allocation and release of the pawn structure hash table.
#include "eval/pawn_table.h"

#include <cstring>

#include "support/system.h"

// Frees and builds the block: init drops the old one first when the requested size changes and
// otherwise keeps it, entries included.
void pawn_structure_hash_table::release() {
  page_aligned_free(entries);
  entries = nullptr;
  entry_count = 0;
}

bool pawn_structure_hash_table::init(uint64_t mb) {
  if (mb != size_mb) {
    release();
    size_mb = mb;
  }
  while (entries == nullptr && mb > 0) {
    uint64_t count = mb * (uint64_t(1) << 20) / sizeof(pawn_table_entry);
    void* block = page_aligned_alloc(count * sizeof(pawn_table_entry));
    if (block == nullptr) {
      // size_mb keeps the requested size, so repeating the request keeps the smaller table; 1 / 2
      // = 0 ends the attempts.
      mb /= 2;
      continue;
    }
    std::memset(block, 0, count * sizeof(pawn_table_entry));
    entries = static_cast<pawn_table_entry*>(block);
    entry_count = count;
  }
  return entries != nullptr;
}
