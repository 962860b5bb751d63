// The engine context: the options that the command line and the protocols set, and the two hash
// tables that the search threads of one context share.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "eval/pawn_table.h"
#include "search/tt.h"

class context {
public:
  context();
  ~context();
  context(context const&) = delete;
  context& operator=(context const&) = delete;

  // The pawn structure hash table's size in MB: pawn_hash_size when set, else an eighth of the
  // physical memory, at most 64.
  int32_t get_pawn_hash_size() const;

  // Options that a running search or its reports read are atomic: the protocol thread may change
  // them while a search runs, and the next reader sees the change.
  std::atomic<int32_t> thread_count;
  int32_t memory;
  int32_t moves = 0;
  std::string logfile;
  std::atomic<bool> ponder{false};
  bool own_book = true;
  std::string self_dir;
  std::atomic<bool> chess960{false};
  std::atomic<int32_t> max_depth{-1};
  int32_t pawn_hash_size = 0;
  transposition_table tt;
  pawn_structure_hash_table pawn_table;
};
