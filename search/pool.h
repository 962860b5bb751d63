// The pool threads of a calc_manager: workers that help at split points and the master that
// runs the root iterations.
#pragma once

#include <atomic>
#include <cstdint>
#include <sstream>
#include <vector>

#include "chess/position.h"
#include "search/calc_manager.h"
#include "search/search_state.h"
#include "support/thread.h"

class context;

// One search state per nesting level of split points.
constexpr int states_per_thread = 10;

class worker_thread : public thread {
public:
  worker_thread(pool_state* pool, uint64_t index);
  ~worker_thread() override;

  void run() override;

  condition wakeup;
  bool quit = false;
  // Read without the mutex by the root iteration; set under it.
  std::atomic<bool> abort{false};
  // states_per_thread of them, on the heap: they are large.
  search_state* states;
  int32_t nesting = 0;
  bool idle = true;
  pool_state* pool;
  uint64_t index;
  split_point* active_split_point = nullptr;
  // How often this thread, waiting as a split-point owner, went to help at a split point
  // opened below its own (under the mutex; kept for the statistics and the tests).
  uint64_t helps_below_own_split_point = 0;
  // False when the system could not start the thread; it then never counts as idle.
  bool started = false;

  bool aborted() const { return abort.load(std::memory_order_acquire); }

protected:
  // The loop shared by both kinds: wait idle, then work, until told to quit.
  void run_loop();
  virtual void work(scoped_lock& lock);
};

class master_worker_thread final : public worker_thread {
public:
  explicit master_worker_thread(pool_state* pool);
  ~master_worker_thread() override;

  void run() override;

  // One root iteration at depth iteration over root_moves.
  void process(scoped_lock& lock);

  condition done_condition;
  bool done = true;
  position root_position;
  std::vector<move_data> root_moves;
  int32_t iteration = 0;
  seen_positions root_seen;
  new_best_move_callback_base* callback = nullptr;
  timestamp start;
  uint64_t multipv = 1;

protected:
  void work(scoped_lock& lock) override { process(lock); }

private:
  void report_lines(size_t k, size_t changed);
};

struct calc_manager::state {
  explicit state(context& ctx);

  context& ctx;
  ::mutex pool_mutex;
  // Written under the mutex; acquire/release because it decides whether results are kept.
  std::atomic<bool> abort{false};
  pool_state pool;
  std::ostringstream stats_text;
};

// Grows or shrinks the pool to the context's thread count (at most 64, the master stays).
void resize_pool(calc_manager::state& st);

// Writes the statistics block of a finished search to the debug stream.
void write_search_statistics(calc_manager::state& st, duration const& elapsed);
