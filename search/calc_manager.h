// The search's entry point: calc_manager owns a pool of search threads (a master that runs the
// root iterations and workers that help at split points) and drives one search per calc call.
#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <sstream>
#include <vector>

#include "chess/position.h"
#include "search/reports.h"
#include "search/seen_positions.h"
#include "search/sharded_counter.h"
#include "support/duration.h"
#include "support/thread.h"

class context;
class worker_thread;
class master_worker_thread;
struct split_point;
class split_move_observer;

constexpr int max_pool_threads = 64;
constexpr int max_search_plies = 60;

// One root move: its key is the ordering key until the move is searched, its score afterwards.
struct move_data {
  ::move_info move_info;
  move pv[max_search_plies + 1];  // zero-terminated; pv[0] is the root move
  int32_t depth;
  int32_t seldepth;
  bool searched;  // the key holds a score of this search
};

struct calc_result {
  int16_t forecast;  // side to move's view; white's view when there is no move
  move best_move;
  move ponder_move;
  duration extra_time;
};

// What all threads of one pool share.
struct pool_state {
  context* ctx;
  // Written under the mutex, read by the searching threads without it.
  std::atomic<bool> any_idle{true};
  ::mutex* mutex;
  split_point* current_split_point = nullptr;
  uint64_t idle_mask = 0;
  std::vector<worker_thread*> threads;  // owned; entry 0 is the master
  sharded_counter q_nodes;
  uint64_t run_full_nodes = 0;
  uint64_t run_q_nodes = 0;
  duration run_elapsed;
  sharded_counter ply_nodes[max_search_plies];
  // Set by tests only, before the threads split (see split_move_observer).
  split_move_observer* observer = nullptr;

  // With the mutex held: closes the current split point and sets every abort flag of the pool.
  void abort_all();
  // With the mutex held: waits until the master has ended its root iteration.
  void wait_for_master_idle(scoped_lock& lock);
  // Adds the running search's node counters and its time to the run totals.
  void accumulate_node_stats(duration const& elapsed);

  uint64_t full_nodes() const;
  uint64_t total_nodes() const { return full_nodes() + q_nodes.load(); }
  master_worker_thread& master() const;
};

class calc_manager {
public:
  explicit calc_manager(context& ctx);
  virtual ~calc_manager();
  calc_manager(calc_manager const&) = delete;
  calc_manager& operator=(calc_manager const&) = delete;

  // One search of root. max_depth below 1 means no limit of the caller; time_limit is what the
  // move should take, deadline what it must not exceed (either may be infinite); clock is the
  // table generation; history ends with the root; an empty searchmoves allows every move, and so
  // does one without a legal move of the root, while one holding the move 0 allows none.
  calc_result calc(position const& root, int32_t max_depth, timestamp const& start, duration const& time_limit,
                   duration const& deadline, int32_t clock, seen_positions const& history,
                   new_best_move_callback_base& callback, std::set<move> const& searchmoves);

  void abort();
  void clear_abort();
  // Number of lines to report, 1 to 99.
  void set_multipv(uint32_t n);

  pool_state& pool();
  std::ostringstream& stats_text();
  void accumulate_node_stats(duration const& elapsed);
  uint64_t run_full_nodes() const;
  uint64_t run_q_nodes() const;
  duration run_elapsed() const;

  struct state;

private:
  state* state_;
};
