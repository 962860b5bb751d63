// Young-brothers-wait parallelism: after the first move of a deep node, the node's remaining
// moves are shared with idle pool threads through a split point on the node's stack frame.
#pragma once

#include <atomic>
#include <cstdint>

#include "chess/check_map.h"
#include "chess/position.h"
#include "search/search_state.h"

class move_generator;
class worker_thread;
class scoped_lock;

// Every field is guarded by the pool mutex, except aborted, which searching threads also read
// without it at every node.
struct split_point {
  int32_t depth;
  int32_t ply;
  position* pos;
  check_map const* checks;
  int16_t alpha;
  int16_t beta;
  int16_t eval;
  uint8_t last_capture_square;
  uint8_t is_pv;
  int16_t* best_score;
  move* best_move;
  move_generator* generator;
  int32_t moves_started;
  search_state* owner_state;
  worker_thread* owner_thread;
  uint64_t helping_threads;
  uint8_t helping_state_index[64];
  std::atomic<uint8_t> aborted;
  uint8_t finished;
  split_point* parent;

  bool is_aborted() const {
    if (aborted.load(std::memory_order_relaxed) == 0) return false;
    return aborted.load(std::memory_order_acquire) != 0;
  }
};

// Told each time a thread has taken a move at a split point, under the pool mutex, just before
// the thread lets the mutex go to search the move. Only tests install one: by waiting on a
// condition with the lock it may hold a thread back at that point (as if the system had not
// scheduled it), which lets a test put the threads of a split in an order of its choosing.
class split_move_observer {
public:
  virtual void move_taken(worker_thread& thread, split_point& sp, scoped_lock& lock) = 0;

protected:
  ~split_move_observer() = default;
};

// Shares the remaining moves of a node whose first move has been searched, when the pool has
// an idle thread. Returns when every move has been searched (or the split was refused; then
// the node goes on alone). best and best_move receive the merged results.
void split(search_state& state, int depth, int ply, position& pos, check_map const& checks, int16_t alpha, int16_t beta,
           int16_t eval, uint8_t last_capture_square, bool is_pv, int16_t& best, move& best_move,
           move_generator& generator);

// Takes moves of the pool's current split point until none is left; called with the pool
// mutex held, returns with it held.
void help_at_split_point(worker_thread& thread, scoped_lock& lock);
