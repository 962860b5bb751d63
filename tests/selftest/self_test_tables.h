// Shared set-up of the self-test tests: the start-up tables the sections read, and a fixture
// with a context whose pawn structure hash table exists.
#pragma once

#include <gtest/gtest.h>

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
