// The per-thread memory of one nesting level of the search: table generation, the move stack
// that the phased generators borrow from, the line's repetition history, killers, history
// counters and the abort flag.
#pragma once

#include <atomic>
#include <cstdint>

#include "chess/position.h"
#include "search/seen_positions.h"
#include "search/tt.h"

class pawn_structure_hash_table;
class worker_thread;

constexpr int move_stack_size = 20000;
constexpr int killer_plies = 61;

struct search_state {
  uint8_t tt_clock;
  move_info move_stack[move_stack_size];
  move_info* move_stack_top;
  seen_positions seen;
  move killers[2][killer_plies][2];
  uint64_t history_cut[2][7][64];
  uint64_t history_tries[2][7][64];
  // Set by other threads (abort of the search, a cut-off at a split point); read at every node.
  std::atomic<uint8_t> abort;
  worker_thread* worker;
  transposition_table* tt;
  pawn_structure_hash_table* pawn_table;

  search_state(worker_thread* owner, transposition_table* table, pawn_structure_hash_table* pawns);
  search_state(search_state const&) = delete;
  search_state& operator=(search_state const&) = delete;

  // A cheap load at every node; once the flag is seen, an acquire load orders it before the
  // reads of the flags that decide whether a result is kept (written before it, with release).
  bool aborted() const {
    if (abort.load(std::memory_order_relaxed) == 0) return false;
    return abort.load(std::memory_order_acquire) != 0;
  }

  // The quiet move m caused a cut-off at ply for side s: it becomes the first killer.
  void update_killers(color s, int ply, move m) {
    move* k = killers[s][ply];
    if (k[0] != m) {
      k[1] = k[0];
      k[0] = m;
    }
  }

  // The ordering key of a quiet move of piece type t to square to: its cut-off rate scaled by 2^24.
  int32_t history_key(color s, piece_type t, square to) const {
    return int32_t((history_cut[s][t][to] << 24) / history_tries[s][t][to]);
  }

  // Halves the counters at the start of a search so that old experience fades.
  void age_history();
};

// A move that captures nothing: not en passant and its target square empty (non-capturing
// promotions count as quiet).
inline bool is_quiet(position const& p, move m) { return move_kind_of(m) != en_passant && p.board[move_to(m)] == 0; }
