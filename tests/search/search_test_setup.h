// Shared set-up of the search tests: start-up tables, positions from FEN, a recording callback,
// a captured debug stream and a one-call search helper.
#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "chess/legal_moves.h"
#include "chess/notation.h"
#include "chess/position.h"
#include "eval/eval_params.h"
#include "search/calc_manager.h"
#include "search/context.h"
#include "search/reports.h"
#include "support/logger.h"
#include "support/thread.h"

#if QM_REDUCED_TESTS
constexpr int test_depth = 4;
#else
constexpr int test_depth = 6;
#endif

inline void init_search_tests() {
  init_chess_tables();
  init_eval_values();
}

inline position search_position(std::string const& fen) {
  position p;
  std::string error;
  EXPECT_TRUE(parse_fen(true, fen, p, &error)) << fen << ": " << error;
  return p;
}

// One reported line.
struct reported_line {
  uint32_t multipv;
  int32_t depth;
  int32_t seldepth;
  int32_t score;
  uint64_t nodes;
  std::vector<move> pv;
};

// Keeps every report. The master reports while the caller waits, so the list is guarded.
class recording_callback : public new_best_move_callback_base {
public:
  void on_new_best_move(uint32_t multipv, position const&, int32_t depth, int32_t seldepth, int32_t score,
                        uint64_t nodes, duration const&, move const* pv) override {
    reported_line line{multipv, depth, seldepth, score, nodes, {}};
    for (; *pv; ++pv) line.pv.push_back(*pv);
    scoped_lock lock(guard);
    lines.push_back(line);
  }
  bool print_only_updates() override { return only_updates; }

  std::vector<reported_line> snapshot() {
    scoped_lock lock(guard);
    return lines;
  }

  bool only_updates = false;

private:
  mutex guard;
  std::vector<reported_line> lines;
};

// Sends the standard error stream (the debug stream while debug_to_stderr is set) to a string.
class captured_stderr {
public:
  captured_stderr() : saved_(std::cerr.rdbuf(text_.rdbuf())), saved_flag_(debug_to_stderr) { debug_to_stderr = true; }
  ~captured_stderr() {
    std::cerr.rdbuf(saved_);
    debug_to_stderr = saved_flag_;
  }
  std::string text() const { return text_.str(); }

private:
  std::ostringstream text_;
  std::streambuf* saved_;
  bool saved_flag_;
};

// A context with small tables and a given number of threads.
struct search_setup {
  explicit search_setup(int threads = 1) {
    ctx.thread_count = threads;
    ctx.tt.init(4);
    ctx.pawn_table.init(1);
  }
  context ctx;
};

inline calc_result search_to_depth(calc_manager& manager, position const& root, int depth,
                                   new_best_move_callback_base& callback, std::set<move> const& searchmoves = {},
                                   seen_positions const* history = nullptr) {
  seen_positions own(root.hash);
  return manager.calc(root, depth, timestamp::now(), duration::infinity(), duration::infinity(), 0,
                      history ? *history : own, callback, searchmoves);
}

inline move coordinates_move(position const& p, std::string const& text) {
  for (move m : legal_moves(p))
    if (move_to_coordinates(false, p, m) == text) return m;
  ADD_FAILURE() << "no legal move " << text;
  return 0;
}
