// Shared set-up of the rules-core tests: the start-up tables and positions read from FEN.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "chess/fen.h"
#include "chess/position.h"

// A test fixture whose suite builds the rules core's tables first.
template <class base = ::testing::Test>
class chess_tables_test : public base {
 protected:
  static void SetUpTestSuite() { init_chess_tables(); }
};

inline position position_from_fen(char const* fen, bool chess960 = false) {
  position p;
  std::string error;
  EXPECT_TRUE(parse_fen(chess960, fen, p, &error)) << fen << ": " << error;
  return p;
}
