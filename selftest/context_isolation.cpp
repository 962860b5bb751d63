// Context isolation self-test: any state shared between contexts shows up as differing node counts.
#include "selftest/context_isolation.h"

#include <memory>
#include <set>
#include <vector>

#include "chess/position.h"
#include "search/calc_manager.h"
#include "search/reports.h"
#include "search/seen_positions.h"
#include "selftest/consistency.h"
#include "support/duration.h"
#include "support/logger.h"

// Runs identical fixed-depth searches in parallel and compares their node counts. The constructor
// gives the thread's own context one search thread and small tables, run searches with a local
// manager and leaves the count in nodes, and context_isolation_test starts the threads and joins
// them. The counts may be read only after the joins.
context_isolation_test_thread::context_isolation_test_thread(int max_depth) : max_depth_(max_depth) {
  ctx.thread_count = 1;
  ctx.memory = 1;
  ctx.tt.init(1);
  ctx.pawn_table.init(1);
}

// The body uses the context, so the thread is joined before the context goes.
context_isolation_test_thread::~context_isolation_test_thread() { join(); }

void context_isolation_test_thread::run() {
  calc_manager manager(ctx);
  position const root;
  seen_positions const history(0);
  timestamp const start;
  null_new_best_move_callback callback;
  std::set<move> const all_moves;
  manager.calc(root, max_depth_, start, duration::infinity(), duration::infinity(), 0, history, callback, all_moves);
  manager.accumulate_node_stats(timestamp() - start);
  nodes = manager.run_full_nodes() + manager.run_q_nodes();
}

void context_isolation_test(int max_depth) {
  report_checking("context isolation");
  bool const debug_was_on = debug_to_stderr;
  // Switched off while the searches run and restored on success; the failing paths end the
  // program.
  debug_to_stderr = false;

  bool all_started = true;
  std::vector<std::unique_ptr<context_isolation_test_thread>> threads;
  for (int i = 0; i < isolation_thread_count; ++i)
    threads.push_back(std::make_unique<context_isolation_test_thread>(max_depth));
  for (auto& t : threads) {
    // A failed start is only noted here, so that the threads already running are joined before it
    // is reported.
    if (t->spawn() != 0) all_started = false;
  }
  for (auto& t : threads) t->join();

  if (!all_started) self_test_fail("Could not start a context isolation thread\n");
  // Without this test, searches that did nothing would pass, as their counts would all be 0.
  if (threads.front()->nodes == 0) self_test_fail("Context isolation search visited no nodes\n");
  for (auto const& t : threads) {
    if (t->nodes != threads.front()->nodes) self_test_fail("Contexts are not isolated, different node counts\n");
  }

  debug_to_stderr = debug_was_on;
  report_pass();
  while (!threads.empty()) threads.pop_back();
}
