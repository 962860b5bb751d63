// The search with several threads: split points, concurrent contexts, aborts at any moment and
// pool resizing. These suites also run under the thread sanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "search/pool.h"
#include "search_test_setup.h"

namespace {

#if QM_REDUCED_TESTS
// Runs whole searches of real positions on one to eight threads and checks what must hold however
// the threads interleave: a legal best move, a return after an abort or a time limit, and equal
// node counts for two independent contexts. A search_setup is built before the calc_manager that
// uses its context, so the manager is destroyed first. A search meant to be aborted runs in a
// second thread, which is joined before its result is read. Where a manager is used again after an
// abort, clear_abort follows the join and comes before the search that has to reach its depth.
constexpr int split_depth = 7;  // the first depth whose root children (83) may split
constexpr int abort_rounds = 4;
#else
constexpr int split_depth = 9;
constexpr int abort_rounds = 12;
#endif

char const* const middle_game = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";

class SearchThreadTest : public testing::TestWithParam<int> {
protected:
  static void SetUpTestSuite() { init_search_tests(); }
  void SetUp() override {
    saved_flag = debug_to_stderr;
    debug_to_stderr = false;  // the statistics of every search would fill the test log
  }
  void TearDown() override { debug_to_stderr = saved_flag; }
  // Holds the global flag's value from before SetUp, so that TearDown can restore it for the tests
  // that follow.
  bool saved_flag = true;
};

TEST_P(SearchThreadTest, SplittingSearchReturnsALegalMove) {
  search_setup setup(GetParam());
  calc_manager manager(setup.ctx);
  recording_callback callback;
  position root = search_position(middle_game);
  calc_result r = search_to_depth(manager, root, split_depth, callback);
  EXPECT_TRUE(is_legal_move(root, r.best_move));
  auto lines = callback.snapshot();
  // An ASSERT, because back() on an empty list is undefined and the checks below all read the last
  // line.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().depth, split_depth);
  EXPECT_EQ(lines.back().pv.front(), r.best_move);
  // The ponder move is the second move of the last reported line; a line of one move must give 0.
  EXPECT_EQ(r.ponder_move, lines.back().pv.size() > 1 ? lines.back().pv[1] : 0);
}

TEST_P(SearchThreadTest, AbortAtAnyMomentNeverHangs) {
  search_setup setup(GetParam());
  calc_manager manager(setup.ctx);
  position root = search_position(middle_game);
  for (int round = 0; round < abort_rounds; ++round) {
    recording_callback callback;
    calc_result r{};
    // Depth -1 comes with the infinite times of search_to_depth, so the test relies on the abort
    // to end the search. The thread writes r by reference, which makes r readable only after the
    // join.
    std::thread runner([&] { r = search_to_depth(manager, root, -1, callback); });
    // Rounds 0, 4 and 8 do not sleep, so the abort may arrive before calc has begun and must still
    // end it. The others wait 3 ms per round, for example 15 ms in round 5.
    std::this_thread::sleep_for(std::chrono::milliseconds(round % 4 == 0 ? 0 : 3 * round));
    manager.set_multipv(uint32_t(round % 3 + 1));  // options may change while a search runs
    manager.abort();
    runner.join();
    // Cleared only after the join: earlier, the request could be withdrawn before the search had
    // seen it.
    manager.clear_abort();
    EXPECT_TRUE(is_legal_move(root, r.best_move)) << round;
  }
}

TEST_P(SearchThreadTest, TimeLimitEndsTheSearch) {
  search_setup setup(GetParam());
  calc_manager manager(setup.ctx);
  recording_callback callback;
  position root = search_position(middle_game);
  seen_positions history(root.hash);
  timestamp start;
  calc_result r =
      manager.calc(root, -1, start, duration::milliseconds(100), duration::milliseconds(200), 1, history, callback, {});
  // Fifty times the larger limit of 200 ms, so a slow machine passes while a search that ignores
  // its clock fails.
  EXPECT_LT(timestamp::now() - start, duration::seconds(10));
  EXPECT_TRUE(is_legal_move(root, r.best_move));
}

INSTANTIATE_TEST_SUITE_P(Pool, SearchThreadTest, testing::Values(1, 4, 8));

// These tests are TEST_F and set their own thread counts, so they have no parameter and must not
// call GetParam.
class ContextThreadTest : public SearchThreadTest {};

TEST_F(ContextThreadTest, TwoContextsSearchAtOnceWithTheSameNodeCount) {
  position root = search_position(middle_game);
  uint64_t nodes[2] = {0, 0};
  move best[2] = {0, 0};
  // Each thread builds its own context and manager and writes only its own array elements; the
  // root is shared but only read. With one search thread per context, a difference in the counts
  // points to state shared between the contexts.
  auto run = [&](int i) {
    search_setup setup(1);
    calc_manager manager(setup.ctx);
    recording_callback callback;
    best[i] = search_to_depth(manager, root, test_depth, callback).best_move;
    nodes[i] = manager.run_full_nodes() + manager.run_q_nodes();
  };
  std::thread a(run, 0), b(run, 1);
  a.join();
  b.join();
  EXPECT_GT(nodes[0], 0u);
  EXPECT_EQ(nodes[0], nodes[1]);
  EXPECT_EQ(best[0], best[1]);
}

TEST_F(ContextThreadTest, ResizingWhileAbortsArrive) {
  search_setup setup(4);
  calc_manager manager(setup.ctx);
  position root = search_position(middle_game);
  std::atomic<bool> stop{false};
  std::thread aborter([&] {
    // Aborts also arrive between two searches, so a search may start with the request already set
    // and must still return a legal move.
    while (!stop.load()) {
      manager.abort();
      std::this_thread::yield();
    }
  });
  int const counts[] = {4, 2, 8, 1, 3};
  for (int n : counts) {
    setup.ctx.thread_count = n;
    recording_callback callback;
    calc_result r = search_to_depth(manager, root, 3, callback);
    EXPECT_TRUE(is_legal_move(root, r.best_move));
  }
  // The aborter must be joined before the abort is cleared, or it could set the request again and
  // cut short the last search.
  stop = true;
  aborter.join();
  manager.clear_abort();
  setup.ctx.thread_count = 2;
  recording_callback callback;
  EXPECT_TRUE(is_legal_move(root, search_to_depth(manager, root, 4, callback).best_move));
}

TEST_F(ContextThreadTest, ManagerDestroyedRightAfterAnAbort) {
  position root = search_position(middle_game);
  for (int round = 0; round < 3; ++round) {
    search_setup setup(8);
    // Held by pointer so that reset can destroy the manager straight after the join, while its
    // context is still alive.
    auto manager = std::make_unique<calc_manager>(setup.ctx);
    recording_callback callback;
    std::thread runner([&] { search_to_depth(*manager, root, -1, callback); });
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * round));
    manager->abort();
    runner.join();
    manager.reset();
  }
}

// An owner waiting at its split point is woken when a split point opens below it and helps
// there. Whether that happens in a given search depends on timing (a loaded machine or a
// sanitizer build makes it rarer), so positions are searched until it has happened once.
TEST_F(ContextThreadTest, WaitingOwnersHelpBelowTheirSplitPoints) {
  char const* const positions[] = {
      middle_game,
      "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r1bq1rk1/pp2nppp/2n1p3/3pP3/1b1P4/2NB1N2/PP3PPP/R1BQK2R w KQ - 4 9",
      "r2q1rk1/pp2bppp/2n1pn2/2pp4/3P1B2/2PBPN2/PP1N1PPP/R2QK2R w KQ - 0 9",
      "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2N2B2/PPP3PP/R2Q1R1K w - - 0 14",
  };
  uint64_t helps = 0;
  for (int round = 0; round < 48 && helps == 0; ++round) {
    search_setup setup(8);
    calc_manager manager(setup.ctx);
    position root = search_position(positions[round % std::size(positions)]);
    recording_callback callback;
    search_to_depth(manager, root, split_depth + 1, callback);
    // The lock guards the reading of the workers' counters. It is declared after the manager, so
    // it is released before the manager and its pool are destroyed.
    scoped_lock lock(*manager.pool().mutex);
    for (worker_thread const* t : manager.pool().threads) helps += t->helps_below_own_split_point;
  }
  EXPECT_GT(helps, 0u);
}

}  // namespace
