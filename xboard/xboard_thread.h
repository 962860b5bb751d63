// The search thread of the xboard front end: times and searches the engine's move, announces it,
// learns from the time used, ponders and analyses; as the search's callback it writes the
// thinking lines.
#pragma once

#include <atomic>
#include <cstdint>

#include "search/calc_manager.h"
#include "search/reports.h"
#include "support/thread.h"
#include "xboard/xboard_state.h"

// The time for one move: the limit it should take and the deadline it must not pass.
struct move_time {
  duration limit;
  duration deadline;
};

// Works out the time for the engine's next move from the game's clock information (may reset
// the game's bonus when it exceeds the clock).
move_time plan_move_time(xboard_state& game);

// Learns from the time a finished search took: the bonus for the next move and the internal
// overhead; then charges the engine's clock.
void learn_from_time_used(xboard_state& game, duration limit, duration elapsed, duration extra_time);

// The thinking line of one report.
std::string thinking_line(context const& ctx, position const& root, int depth, int score, duration const& elapsed,
                          uint64_t nodes, move const* pv);

class xboard_thread : public thread, public new_best_move_callback_base {
public:
  explicit xboard_thread(xboard_state& game);
  ~xboard_thread() override;

  void run() override;
  void on_new_best_move(unsigned multipv, position const& root, int depth, int seldepth, int score, uint64_t nodes,
                        duration const& elapsed, move const* pv) override;
  bool print_only_updates() override { return true; }

  // Gives up the running search and joins the thread. The caller holds lock through guard; the
  // stop is marked before the lock is released, so a search that ends by itself meanwhile sees
  // it and announces nothing. Returns the best move the engine had found for its own move.
  move stop(scoped_lock& guard);
  // Starts the thread on the game: for analysis (or pondering) when unlimited is set, else for
  // the engine's move.
  void start(bool unlimited_search);

  mutex lock;
  calc_manager manager;
  std::atomic<bool> stop_requested{false};
  xboard_state* game;
  move best_so_far = 0;
  bool unlimited = false;
  int32_t depth_limit = -1;

private:
  // Set while the search is for the engine's own move: only those lines may be played by "?".
  bool own_move_search = false;
};
