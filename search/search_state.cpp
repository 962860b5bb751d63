// Construction and history aging of the search state.
#include "search/search_state.h"

// Prepares a state for its first search and fades its history between searches. The counters start
// at 1 because history_key divides by history_tries.
search_state::search_state(worker_thread* owner, transposition_table* table, pawn_structure_hash_table* pawns)
    : tt_clock(0), move_stack_top(move_stack), seen(0), abort(0), worker(owner), tt(table), pawn_table(pawns) {
  for (move_info& mi : move_stack) mi.move = 0;
  for (auto& side : killers)
    for (auto& pair : side) pair[0] = pair[1] = 0;
  for (int c = 0; c < 2; ++c)
    for (int t = 0; t < 7; ++t)
      for (int s = 0; s < 64; ++s) history_cut[c][t][s] = history_tries[c][t][s] = 1;
}

void search_state::age_history() {
  for (int c = 0; c < 2; ++c)
    for (int t = pawn; t <= king; ++t)
      for (int s = 0; s < 64; ++s) {
        // Adding 1 after halving keeps both counters above zero: 9 becomes 5, and 1 stays 1.
        history_cut[c][t][s] = history_cut[c][t][s] / 2 + 1;
        history_tries[c][t][s] = history_tries[c][t][s] / 2 + 1;
      }
}
