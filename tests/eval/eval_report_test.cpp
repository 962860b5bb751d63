// The evaluation breakdown report.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "eval/eval_report.h"
#include "tests/eval/eval_test_setup.h"

namespace {

class EvalReport : public ::testing::Test {
protected:
  static void SetUpTestSuite() { init_eval_tests(); }
  // Each test gets its own fixture object and so a new pawn table. If init fails, the fatal
  // assertion keeps the test body from running.
  void SetUp() override { ASSERT_TRUE(table.init(1)); }
  pawn_structure_hash_table table;
};

std::vector<std::string> lines_of(std::string const& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops the line ends, and the newline closing the report adds no empty last entry, so
  // lines.back() is the Total row.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(EvalReport, StartPosition) {
  std::string const text = explain_eval(table, fen_position(varied_fens[0]));
  // This has to be fatal, because back() on an empty string is undefined. The size check below
  // likewise guards the fixed indices.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n') << text;
  std::vector<std::string> lines = lines_of(text);
  // 67 is also the full width of a value row, such as the Total row below.
  std::string const rule(67, '=');
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[0], "                    |    White    |    Black    |       Total");
  EXPECT_EQ(lines[1], "         Term       |   MG   EG   |   MG   EG   |   MG   EG  Scaled");
  EXPECT_EQ(lines[2], rule);
  EXPECT_EQ(lines[3], "           Material |  4340  4550 |  4340  4550 |     0     0     0");
  EXPECT_EQ(lines[4], "                PST |             |             |     0     0     0");
  EXPECT_EQ(lines[lines.size() - 2], rule);
  // Material and piece-square values cancel in this symmetric position, which leaves the
  // side-to-move bonus of 9. With all pieces on the board the blend takes the middle-game half
  // alone, so the scaled column is 9 too.
  EXPECT_EQ(lines.back(), "              Total |             |             |     9     0     9");
  EXPECT_EQ(text.find("Imbalance"), std::string::npos);
  EXPECT_NE(
      std::find(lines.begin(), lines.end(), "       Side to move |     9     0 |     0     0 |     9     0     9"),
      lines.end());
  // Terms equal for both colours are shown; all-zero terms are left out.
  EXPECT_NE(text.find("           Mobility |"), std::string::npos);
  EXPECT_NE(
      std::find(lines.begin(), lines.end(), "       Trapped rook |   -16     0 |   -16     0 |     0     0     0"),
      lines.end());
  EXPECT_EQ(text.find("Passed pawns"), std::string::npos);
}

TEST_F(EvalReport, RecognisedEndgame) {
  EXPECT_EQ(explain_eval(table, fen_position("8/8/2k5/4n1K1/8/8/8/8 w - - 0 1")), "Endgame: 0\n");
  // A recognised endgame replaces the whole table by one line. The value is from white's side: it
  // stays positive although black is to move.
  EXPECT_EQ(explain_eval(table, fen_position("8/8/3P4/8/8/8/8/K6k b - - 0 1")), "Endgame: 30505\n");
}

TEST_F(EvalReport, RowsAndTheScaledColumn) {
  // Opposite-coloured bishops: the scaled column halves the blended difference.
  position p = fen_position("4k3/p7/8/3b4/8/8/P7/2B1K3 w - - 0 1");
  // With only two bishops besides the pawns the blend is at its end-game limit, so the scaled
  // value is 30 / 2 = 15 and the 40 has no effect.
  EXPECT_EQ(format_value_row(p, "Name", score(40, 30)),
            "               Name |             |             |    40    30    15\n");
  // The halves are 16 bits wide and wrap: 123456 % 65536 = 57920 reads as -7616, and black's
  // -34464 as 31072. Their difference, -38688, wraps to 26848. The scaled column halves the
  // end-game -7 and truncates towards zero, giving -3.
  eval_breakdown[slot_outposts][white] = score(123456 % 65536, -7);
  eval_breakdown[slot_outposts][black] = score(-100000 % 65536, 0);
  EXPECT_EQ(format_term_row(p, "Outposts", slot_outposts),
            "           Outposts | -7616    -7 | 31072     0 | 26848    -7    -3\n");
  // The row is built from the global breakdown, so clearing both colours' entries is enough to
  // make it vanish.
  eval_breakdown[slot_outposts][white] = eval_breakdown[slot_outposts][black] = score();
  EXPECT_EQ(format_term_row(p, "Outposts", slot_outposts), "");
  // Imbalance: white's row of minor pieces against a rook.
  std::string text = explain_eval(table, fen_position("4k3/pppp4/8/8/8/8/PPPP4/1NB1K3 w - - 0 1"));
  // The colour columns are blank because the imbalance is a single white-minus-black value.
  EXPECT_NE(text.find("          Imbalance |             |             |"), std::string::npos);
}

}  // namespace
