// Defaults of the engine context.
#include "search/context.h"

#include "support/system.h"

context::context() : thread_count(get_cpu_count()), memory(int32_t(get_system_memory()) / 3) {}

// The members release their tables in reverse order of declaration: the pawn structure hash
// table first, then the transposition table, then the strings.
context::~context() = default;

int32_t context::get_pawn_hash_size() const {
  if (pawn_hash_size != 0) return pawn_hash_size;
  int32_t mb = int32_t(get_system_memory()) / 8;
  return mb > 64 ? 64 : mb;
}
