// The search with several threads: split points, concurrent contexts, aborts at any moment and
// pool resizing. These suites also run under the thread sanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "search/alpha_beta.h"
#include "search/move_generator.h"
#include "search/pool.h"
#include "search/split_point.h"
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

// Holds the two searching threads of a hand-made pool where they take a move at a split point,
// so that one of them searches at a time, in an order set by what they have done so far and
// never by how fast they run:
//  - the owner, at its first move, until the helper has taken a move too;
//  - the helper, at each of its moves, until the owner waits with nothing it could do: idle, and
//    no split point open (from there only a split point opened below its own can give it work).
// A hold that lasts 30 s fails the test and ends all holding, so that a fault cannot hang it.
class one_at_a_time final : public split_move_observer {
public:
  one_at_a_time(pool_state& pool, worker_thread& owner, worker_thread& helper)
      : pool_(pool), owner_(owner), helper_(helper) {}

  void move_taken(worker_thread& thread, split_point& sp, scoped_lock& lock) override {
    if (&thread == &helper_) {
      ++helper_moves;
      hold(lock, helper_gate_, [&] { return owner_.idle && pool_.current_split_point == nullptr; });
    } else if (&thread == &owner_) {
      if (sp.owner_thread == &helper_) ++owner_moves_at_helper_split;
      hold(lock, owner_gate_, [&] { return helper_moves > 0; });
    }
  }

  // Under the pool mutex.
  int helper_moves = 0;
  int owner_moves_at_helper_split = 0;

private:
  template <class ready_fn>
  void hold(scoped_lock& lock, condition& gate, ready_fn ready) {
    timestamp const start = timestamp::now();
    while (!given_up_ && !ready()) {
      if (timestamp::now() - start > duration::seconds(30)) {
        ADD_FAILURE() << (&gate == &owner_gate_ ? "the helper never took a move"
                                                : "the owner did not take its turn and wait again");
        given_up_ = true;
      }
      gate.wait_for(lock, duration::milliseconds(1));
    }
  }

  pool_state& pool_;
  worker_thread& owner_;
  worker_thread& helper_;
  condition owner_gate_;
  condition helper_gate_;
  bool given_up_ = false;
};

struct pool_base {
  explicit pool_base(context& ctx) {
    pool.ctx = &ctx;
    pool.mutex = &mutex;
  }
  ::mutex mutex;
  pool_state pool;
};

// A pool made by hand around the test's thread, which owns the split as the master would (its
// first state holds the node). The helper is a real worker, woken by the split. The third thread
// counts as idle but never runs: it lets the helper split in its turn, and leaves the waiting
// owner as the only thread that can answer. Without the helper, the owner searches alone.
struct hand_made_pool : pool_base {
  hand_made_pool(context& ctx, bool with_helper) : pool_base(ctx) {
    pool.threads = {&owner, &helper, &sleeper};
    pool.idle_mask = uint64_t(1) << sleeper.index;
    if (!with_helper) return;
    pool.idle_mask |= uint64_t(1) << helper.index;
    pool.observer = &order;
    helper.started = helper.spawn() == 0;
  }
  ~hand_made_pool() {
    {
      scoped_lock lock(mutex);
      helper.quit = true;
      helper.wakeup.signal();
    }
    helper.join();
  }

  master_worker_thread owner{&pool};
  worker_thread helper{&pool, 1};
  worker_thread sleeper{&pool, 2};
  one_at_a_time order{pool, owner, helper};
};

struct split_result {
  int16_t best = aborted_score;
  move best_move = 0;
  uint64_t owner_helps_below = 0;
  int owner_moves_at_helper_split = 0;
};

// Shares every move of pos, a node one ply below the root, with a window that a first move
// could have left. At 83 the node's children have 77, the least depth at which the helper's
// search of one of them splits.
split_result split_node(position pos, bool with_helper) {
  search_setup setup(1);
  hand_made_pool threads(setup.ctx, with_helper);
  split_result r;
  if (with_helper && !threads.helper.started) {
    ADD_FAILURE() << "no helper thread";
    return r;
  }
  check_map checks;
  calc_check_map(checks, pos);
  search_state& st = threads.owner.states[0];
  st.seen = seen_positions(pos.hash);
  move_generator gen(st, pos, checks, st.killers[pos.side_to_move][1]);
  {
    scoped_lock lock(threads.mutex);
    threads.owner.idle = false;  // at work, as after the wake-up of its idle loop
  }
  split(st, 83, 1, pos, checks, -1000, infinite_score, no_eval, no_square, true, r.best, r.best_move, gen);
  scoped_lock lock(threads.mutex);
  r.owner_helps_below = threads.owner.helps_below_own_split_point;
  r.owner_moves_at_helper_split = threads.order.owner_moves_at_helper_split;
  return r;
}

// The owner takes the first move of its split, the helper the second and the owner all the
// others; then the owner runs out of moves and waits, and below the helper's move the helper
// opens a split point of its own: the owner must be woken and help there. The threads take
// their turns the same way at every run, so the help is certain. In this position the owner's
// share below decides the split: without the replies that the owner searches there, the
// helper's move would come out best by far. The split must end as when the owner searches alone.
TEST_F(ContextThreadTest, WaitingOwnersHelpBelowTheirSplitPoints) {
  position pos = search_position("8/1p6/8/8/1R6/K3P3/8/5k2 w - - 0 1");
  split_result shared = split_node(pos, true);
  split_result alone = split_node(pos, false);
  EXPECT_GT(shared.owner_helps_below, 0u);
  EXPECT_GT(shared.owner_moves_at_helper_split, 0);
  EXPECT_EQ(move_to_coordinates(false, pos, shared.best_move), move_to_coordinates(false, pos, alone.best_move));
  EXPECT_EQ(shared.best, alone.best);
}

}  // namespace
