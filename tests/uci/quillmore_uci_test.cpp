// The UCI engine in-process with a recording writer: its search thread, kept results and reports
// race with the command thread only through its own locks (run under the thread sanitizer).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "eval/eval_params.h"
#include "search/context.h"
#include "uci/engine_helpers.h"
#include "uci/quillmore_uci.h"

using namespace quillmore::uci;
using namespace std::chrono_literals;

namespace {

class recording_gui : public gui_interface {
public:
  void set_callbacks(engine_interface*) override {}
  void bestmove(std::string const& move, std::string const& ponder) override {
    std::lock_guard lock(mtx);
    best.push_back(move + (ponder.empty() ? "" : " " + ponder));
    changed.notify_all();
  }
  void info(info_pairs const& pairs) override {
    std::lock_guard lock(mtx);
    infos.push_back(pairs);
  }
  // Waits until the n-th bestmove arrived; returns it, or "" after the time-out.
  std::string wait_best(size_t n, std::chrono::milliseconds timeout = 30s) {
    std::unique_lock lock(mtx);
    if (!changed.wait_for(lock, timeout, [&] { return best.size() >= n; })) return "";
    return best[n - 1];
  }
  size_t best_count() {
    std::lock_guard lock(mtx);
    return best.size();
  }

  std::mutex mtx;
  std::condition_variable changed;
  std::vector<std::string> best;
  std::vector<info_pairs> infos;
};

class UciEngineThreadTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    init_engine_tables();
    init_eval_values();
  }
  UciEngineThreadTest() {
    ctx.thread_count = 2;
    ctx.memory = 4;
    ctx.pawn_hash_size = 1;
    ctx.pawn_table.init(uint64_t(ctx.get_pawn_hash_size()));
    engine = std::make_unique<quillmore_uci>(ctx, gui);
    engine->new_game();
  }
  context ctx;
  std::shared_ptr<recording_gui> gui = std::make_shared<recording_gui>();
  std::unique_ptr<quillmore_uci> engine;
};

}  // namespace

TEST_F(UciEngineThreadTest, SearchesOnItsOwnThread) {
  time_info none;
  engine->set_position("");
  engine->make_moves("e2e4 e7e5");
  engine->calculate(timestamp::now(), calculate_mode::infinite, none, -1, false, "");
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(gui->best_count(), 0u);
  engine->stop();
  std::string first = gui->wait_best(1);
  EXPECT_TRUE(is_legal_answer(position_after("", {"e2e4", "e7e5"}), first.substr(0, first.find(' ')))) << first;

  // Pondering, then the ponder hit starts a timed search from the limits of the "go".
  time_info clock;
  clock.wtime = duration::milliseconds(3000);
  clock.btime = duration::milliseconds(3000);
  engine->calculate(timestamp::now(), calculate_mode::normal, clock, -1, true, "");
  std::this_thread::sleep_for(30ms);
  engine->set_threads(1);  // options change while a search runs
  engine->set_chess960(false);
  engine->calculate(timestamp::now(), calculate_mode::ponderhit, time_info(), -1, false, "");
  std::string second = gui->wait_best(2);
  EXPECT_TRUE(is_legal_answer(position_after("", {"e2e4", "e7e5"}), second.substr(0, second.find(' ')))) << second;

  // A depth-limited search answers by itself; a new position in the middle of a search stops it.
  engine->calculate(timestamp::now(), calculate_mode::normal, none, 3, false, "");
  EXPECT_NE(gui->wait_best(3), "");
  engine->calculate(timestamp::now(), calculate_mode::normal, none, -1, false, "");
  std::this_thread::sleep_for(20ms);
  engine->set_position("");
  EXPECT_NE(gui->wait_best(4), "");  // the stopped search still answers
  EXPECT_FALSE(gui->infos.empty());
}
