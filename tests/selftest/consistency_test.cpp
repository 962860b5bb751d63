// The consistency checks: their default cases pass, and a broken copy of a case fails with the
// check's own message.
#include "selftest/consistency.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "selftest/self_test_tables.h"

namespace {

using ConsistencyTest = self_test_fixture;

using ConsistencyDeathTest = ConsistencyTest;

// Runs the consistency checks on their built-in case tables, on streams of FEN lines and on
// deliberately damaged input. The passing tests hand a table to its runner through a context
// shared within one test. The death tests copy a case out of the table, change one field and
// expect the runner to end the process with its own report. FEN flipping is tested on its own
// first, as text and then through the FEN reader, where the flipped text must give the
// colour-swapped board.
TEST(FlipFenTest, MirrorsColoursRanksSideAndEnPassant) {
  struct {
    char const* fen;
    char const* flipped;
  } const cases[] = {
      {"8/5bk1/8/2Pp4/8/1K6/8/8 w - d6", "8/8/1k6/8/2pP4/8/5BK1/8 B - d3"},
      {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3", "8/5k2/8/2Pp4/2B5/1K6/8/8 w - d6"},
      {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
       "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR B kqKQ e3 0 2"},
      {"r3k2r/8/8/8/8/8/8/4K3 b kq - 3 13", "4k3/8/8/8/8/8/8/R3K2R w KQ - 3 13"},
      {"8/8/8/8/Pp6/8/8/4K2k b - a3", "4k2K/8/8/pP6/8/8/8/8 w - a6"},
      {"8/8/8/1pP5/8/8/8/4K2k w - b6", "4k2K/8/8/8/1Pp5/8/8/8 B - B3"},
  };
  for (auto const& c : cases) EXPECT_EQ(flip_fen(c.fen), c.flipped) << c.fen;
}

// The flipped text names Black with an upper-case B, so this also shows that the reader accepts
// that form.
TEST_F(ConsistencyTest, FlippedFenReadsAsTheMirroredPosition) {
  std::string const fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  position const p = parse_fen_or_abort(ctx, fen);
  position const q = parse_fen_or_abort(ctx, flip_fen(fen));
  EXPECT_EQ(q.side_to_move, black);
  for (int sq = 0; sq < 64; ++sq) {
    // XOR with 56 flips the rank and keeps the file, so index 0 pairs with 56 and 7 with 63.
    uint8_t const code = p.board[sq ^ 56];
    // Colours lie 8 apart: code 1 becomes 9 and 9 becomes 1. An empty square is 0 and must stay 0,
    // so it is handled before the shift.
    uint8_t const mirrored = code == 0 ? 0 : uint8_t(code > 8 ? code - 8 : code + 8);
    EXPECT_EQ(q.board[sq], mirrored) << sq;
  }
  EXPECT_EQ(q.castling_rights[white], p.castling_rights[black]);
  EXPECT_EQ(q.castling_rights[black], p.castling_rights[white]);
}

TEST_F(ConsistencyTest, DefaultCasesPass) {
  run_see_cases(ctx, see_cases());
  run_san_cases(ctx, san_cases());
  // The SAN table holds Chess960 cases, such as the one at index 6, so the flag must be off again
  // before later runners read standard positions through the same context.
  EXPECT_FALSE(ctx.chess960);
  run_endgame_cases(ctx, endgame_cases());
  run_move_list_cases(ctx, move_list_cases());
  run_validity_cases(ctx, validity_cases());
  EXPECT_FALSE(ctx.chess960);
  run_zobrist_cases(ctx, zobrist_cases());
}

// A runner passes on whatever cases it is given, so a dropped case would go unnoticed without
// these sizes. The death tests below also pick cases by index.
TEST_F(ConsistencyTest, CaseTablesHaveTheirFullLength) {
  EXPECT_EQ(see_cases().size(), 5u);
  EXPECT_EQ(san_cases().size(), 10u);
  EXPECT_EQ(endgame_cases().size(), 6u);
  EXPECT_EQ(move_list_cases().size(), 9u);
  EXPECT_EQ(validity_cases().size(), 18u);
  EXPECT_EQ(zobrist_cases().size(), 4u);
}

TEST_F(ConsistencyTest, MoveLegalityTestPrintsItsBanner) {
  testing::internal::CaptureStdout();
  move_legality_test(ctx);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Checking move legality test... pass\n");
  EXPECT_FALSE(ctx.chess960);
}

TEST_F(ConsistencyTest, BannersGoToStandardOutput) {
  testing::internal::CaptureStdout();
  report_checking("bitscan");
  report_pass();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Checking bitscan... pass\n");
}

TEST_F(ConsistencyDeathTest, WrongSanFailsWithItsMessage) {
  std::vector<san_case> broken(san_cases().begin(), san_cases().end());
  // Knights on e5 and g1 both reach f3. They stand on different files, so SAN uses the file
  // letter, Ngf3, and the rank form N1f3 must be refused.
  broken[1].san = "N1f3";
  EXPECT_DEATH(run_san_cases(ctx, broken),
               "Could not obtain SAN of move.\nActual: Ngf3\nExpected: N1f3\nFen: 2K5/8/8/4N3/8/8/8/2k3N1 w - - 0 1");
  // A Chess960 case read in standard mode no longer parses.
  std::vector<san_case> standard(san_cases().begin() + 6, san_cases().begin() + 7);
  standard[0].chess960 = false;
  EXPECT_DEATH(run_san_cases(ctx, standard), "Could not parse fen: white's castling rights do not match the king");
}

// The three broken cases cover a positive, a zero and a negative exchange value. The patterns pin
// the sign, since a digit or a minus must follow "is" directly.
TEST_F(ConsistencyDeathTest, WrongSeeSignFailsWithItsMessage) {
  std::vector<see_case> broken(see_cases().begin(), see_cases().end());
  broken[0].sign = 0;
  EXPECT_DEATH(run_see_cases(ctx, broken),
               "See of r3r3/p4ppp/4k3/R3n3/1N1KP3/8/6BP/8 w - - Rxe5 is [0-9]+, "
               "expected type 0\n");
  broken = {see_cases()[2]};
  broken[0].sign = 1;
  EXPECT_DEATH(run_see_cases(ctx, broken), "exd is 0, expected type 1");
  broken = {see_cases()[4]};
  broken[0].sign = 0;
  EXPECT_DEATH(run_see_cases(ctx, broken), "Nxe5 is -[0-9]+, expected type 0");
}

TEST_F(ConsistencyDeathTest, WrongMoveListFailsWithItsMessage) {
  std::vector<move_list_case> broken = {move_list_cases()[2]};
  // Adds e5xd6 to the reference. That en passant capture would clear both d5 and e5 and open the
  // fifth rank from the queen on a5 to the king on h5, so the generator leaves it out.
  broken[0].reference = "e5-e6 e5xd6 Kh5-g4 Kh5-g5 Kh5-g6 Kh5-h4 Kh5-h6";
  EXPECT_DEATH(run_move_list_cases(ctx, broken),
               "Move mismatch!\nFen: 3k4/8/8/q2pP2K/8/8/8/8 w - d6\nReference: e5-e6 e5xd6 Kh5-g4 .*\n"
               "Actual:    e5-e6 Kh5-g4 Kh5-g5 Kh5-g6 Kh5-h4 Kh5-h6\n");
}

TEST_F(ConsistencyDeathTest, WrongValidityFailsWithItsMessage) {
  std::vector<validity_case> broken = {validity_cases()[8]};
  broken[0].valid = false;
  EXPECT_DEATH(run_validity_cases(ctx, broken),
               "Validity mismatch!\nFen: r1bqk2r/.*\nMove:    O-O  \n"
               "Reference: 0\nActual: 1\n");
}

TEST_F(ConsistencyDeathTest, WrongEndgameExpectationAborts) {
  std::vector<endgame_case> broken = {endgame_cases()[1]};
  broken[0].sign = 1;
  EXPECT_DEATH(run_endgame_cases(ctx, broken), "");
  // The sign and the recognised flag are broken separately, each in a new one-case list, so that
  // neither failure can hide the other.
  broken = {endgame_cases()[0]};
  broken[0].recognised = true;
  EXPECT_DEATH(run_endgame_cases(ctx, broken), "");
}

TEST_F(ConsistencyDeathTest, UnreadableInputAbortsWithTheReadersMessage) {
  EXPECT_DEATH(parse_fen_or_abort(ctx, "8/8/8/8/8/8/8/8 x - -"),
               "Could not parse fen: Invalid side-to-move.\nFen: 8/8/8/8/8/8/8/8 x - -\n");
  position const start;
  // The parentheses are escaped because the expected text is a regular expression, where bare ones
  // would form a group and not match the printed characters.
  EXPECT_DEATH(parse_move_or_abort(start, "Ng1xf3"), "Illegal move \\(not valid\\): Ng1xf3\n");
  EXPECT_DEATH(parse_move_or_abort(start, "e8"), "Illegal move \\(not valid\\): e8\n");
  // The second line of this stream is empty. It is parsed like the others and not skipped, hence
  // the report with nothing after "Fen: ".
  std::istringstream lines("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n\n");
  EXPECT_DEATH(check_test_positions(ctx, lines), "Could not parse fen: String too short to be a legal FEN.\nFen: \n");
}

TEST_F(ConsistencyTest, TestPositionChecksAcceptMirroredPairs) {
  // In the second position d5-d6 uncovers the bishop on b3 against the king on g8. In the third
  // the king on e1 is in double check from a1 and b4.
  std::istringstream lines(
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1\n"
      "6k1/8/8/3P4/8/1B6/8/6K1 w - - 0 1\n"
      "4k3/8/8/8/1b6/8/8/r3K3 w - - 0 1\n");
  check_test_positions(ctx, lines);
}

// 209 legal quiet moves: more than a list sized to 200 entries can hold.
TEST_F(ConsistencyTest, TestPositionChecksTakeTheLongestQuietMoveLists) {
  std::istringstream lines("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1\n");
  check_test_positions(ctx, lines);
}

}  // namespace
