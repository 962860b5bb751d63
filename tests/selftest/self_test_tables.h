// Shared set-up of the self-test tests: the start-up tables the sections read, and a fixture
// with a context whose pawn structure hash table exists.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "chess/position.h"
#include "eval/eval_params.h"
#include "search/context.h"

inline void init_self_test_tables() {
  init_chess_tables();
  init_eval_values();
}

class self_test_fixture : public ::testing::Test {
protected:
  static void SetUpTestSuite() { init_self_test_tables(); }
  void SetUp() override { ctx.pawn_table.init(1); }
  context ctx;
};

// Leaves too little address space for a thread's stack, so that starting a thread fails. Only
// for native builds without a sanitizer (an emulator or a sanitizer needs the space itself).
inline void limit_address_space() {
  std::ifstream statm("/proc/self/statm");
  unsigned long pages = 0;
  statm >> pages;
  rlimit const limit{pages * static_cast<unsigned long>(sysconf(_SC_PAGESIZE)) + (2 << 20), RLIM_INFINITY};
  setrlimit(RLIMIT_AS, &limit);
}

// Death tests in a fresh process while this lives: a forked child could start its threads on
// stacks cached from earlier tests without asking for address space.
struct fresh_process_death_tests {
  std::string const style = GTEST_FLAG_GET(death_test_style);
  fresh_process_death_tests() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  ~fresh_process_death_tests() { GTEST_FLAG_SET(death_test_style, style); }
};
