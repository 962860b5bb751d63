// The self-tests' data files: every line of "test/bad_fen.txt" is rejected, together covering
// every rejection text a FEN can reach, and "test/testpositions.txt" holds the kinds of legal
// positions that the symmetry, quiet-check and lazy-evaluation tests need, which all pass.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "chess/check_map.h"
#include "chess/fen.h"
#include "chess/legal_moves.h"
#include "chess/make_move.h"
#include "selftest/consistency.h"
#include "selftest/self_test.h"
#include "selftest/self_test_tables.h"

namespace {

// Checks the two data files of the self-tests in the source tree. The lines are read directly here
// to collect rejection messages and to count kinds of positions, and the sections that use the
// files are also run on them through a context pointing at that tree. A file that cannot be opened
// yields no lines, which the tests reading directly reject before they loop.
std::vector<std::string> read_lines(std::string const& name) {
  std::ifstream file(std::string(QM_SOURCE_DIR) + "/test/" + name);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line)) lines.push_back(line);
  return lines;
}

class TestDataTest : public self_test_fixture {
protected:
  void SetUp() override {
    // This override replaces the base version, so the base must be called for the pawn table to be
    // set up.
    self_test_fixture::SetUp();
    // Sections called without a stream find their file through this directory, so the tests do not
    // depend on the working directory. The trailing slash belongs to the value.
    ctx.self_dir = std::string(QM_SOURCE_DIR) + "/";
  }
};

TEST_F(TestDataTest, BadFensAreRejectedWithEveryReachableMessage) {
  std::vector<std::string> const lines = read_lines("bad_fen.txt");
  ASSERT_FALSE(lines.empty());
  std::set<std::string> messages;
  for (std::string const& line : lines) {
    position p;
    // Declared inside the loop, so a message cannot carry over from the previous line.
    std::string error;
    EXPECT_FALSE(parse_fen(ctx, line, p, &error)) << line;
    messages.insert(error);
  }
  char const* const expected[] = {
      "String too short to be a legal FEN.",
      "Invalid side-to-move.",
      "Invalid en-passant square.",
      "More than eight rows given.",
      "Less than eight squares specified in a row.",
      "More than eight squares specified in a row.",
      "Two concecutive numbers denoting free squares in same row.",
      "Invalid character in a row.",
      "Invalid castling rights.",
      "White king count is not exactly one",
      "Black king count is not exactly one",
      "Kings next to each other are not allowed",
      "white's castling rights include too many sides",
      "black's castling rights include too many sides",
      "white's castling rights do not have king in center",
      "black's castling rights do not have king in center",
      "white's castling rights do not match the rook positions",
      "black's castling rights do not match the rook positions",
      "white's castling rights do not match the king positions",
      "black's castling rights do not match the king positions",
      "white's castling rights on rooks other than A and H file",
      "black's castling rights on rooks other than A and H file",
      "Enpassant square incorrect",
      "Incorrect enpassant square, pawn could not have made double-move.",
      "Incorrect enpassant square, there is no corresponding pawn.",
      "The side not to move is in check.",
      // The verification's own rejections of positions that would break the engine's tables.
      "Pawns on the first or last rank are not allowed",
      "More than 15 pieces of one kind are not allowed",
      "More than 15 pieces of one kind could arise by promotion",
  };
  // A set holds a text at most once, so 1 means that some line produced it, however many did. The
  // texts must agree character for character, including their spelling.
  for (char const* message : expected) EXPECT_EQ(messages.count(message), 1u) << message;
}

TEST_F(TestDataTest, BadFenSectionPasses) {
  testing::internal::CaptureStderr();
  fen_validation_section(ctx);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(TestDataTest, TestPositionsPassBothReaders) {
  check_test_positions(ctx);
  int const largest = lazy_evaluation_section(ctx);
  EXPECT_GT(largest, 0);
  EXPECT_LE(largest, lazy_evaluation_limit);
}

TEST_F(TestDataTest, TestPositionsCoverEveryKindOfPosition) {
  std::vector<std::string> const lines = read_lines("testpositions.txt");
  ASSERT_FALSE(lines.empty());
  int in_check = 0, middle_games = 0, endgames = 0, discovered_checks = 0, quiet_promotions = 0, pawn_checks = 0;
  int checking_promotions = 0;
  for (std::string const& line : lines) {
    // Stops the program on a line that does not parse, so the file may not contain blank lines.
    position const p = parse_fen_or_abort(ctx, line);
    int const material = p.material[white].mg + p.material[black].mg;
    if (material >= 7448) ++middle_games;
    if (material <= 1000) ++endgames;
    check_map map;
    calc_check_map(map, p);
    if (map[check_slot] != 0) {
      ++in_check;
      // Positions in check only add to that counter. The move counters below therefore come from
      // positions where the side to move is not in check.
      continue;
    }
    for (move const m : legal_moves(p)) {
      if (is_capture(p, m) != no_piece) continue;
      // Each move is played on its own copy, since the original is still needed for the following
      // moves and for the piece lookup below.
      position after = p;
      apply_move(after, m);
      check_map after_map;
      calc_check_map(after_map, after);
      // Counted before the check test, so promotions that give no check are included. Those that
      // do are counted again further down.
      if (move_kind_of(m) == promotion) ++quiet_promotions;
      if (after_map[check_slot] == 0) continue;
      if (move_kind_of(m) == promotion) ++checking_promotions;
      // The low six bits of the slot give the square of a single checker. If that is not where the
      // move ended, another piece gives the check. A double check involves one in any case.
      bool const by_other_piece = after_map[check_slot] == double_check || (after_map[check_slot] & 63) != move_to(m);
      // After castling the checking rook does not stand on the move's target square, so the move
      // would pass for a discovered check.
      if (by_other_piece && move_kind_of(m) != castle) ++discovered_checks;
      // The piece is looked up in the position before the move, as its origin square is empty
      // afterwards. Promotions are left out because the new piece gives the check, not a pawn.
      if (!by_other_piece && type_of_code(p.board[move_from(m)]) == pawn && move_kind_of(m) != promotion) ++pawn_checks;
    }
  }
  EXPECT_GE(in_check, 3);
  EXPECT_GE(middle_games, 10);
  EXPECT_GE(endgames, 5);
  EXPECT_GE(discovered_checks, 3);
  EXPECT_GE(quiet_promotions, 4);
  EXPECT_GE(pawn_checks, 1);
  EXPECT_GE(checking_promotions, 1);
}

}  // namespace
