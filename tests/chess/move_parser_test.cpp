// Reading move texts: SAN, long algebraic, coordinates, castling words, Chess960 king takes
// rook, and the three error texts.
#include <gtest/gtest.h>

#include "chess/legal_moves.h"
#include "chess/move_parser.h"
#include "tests/chess/rules_test_support.h"

namespace {

char const* const start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
char const* const promotion_fen = "k7/4P3/8/8/8/8/8/4K3 w - - 0 1";
// All squares between kings and rooks are empty and unattacked, so both castlings are legal for
// either side.
char const* const castling_fen = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
// Chess960: king f1, castling rook h1, g1 empty.
char const* const rook_beyond_fen = "rknbbnrq/pppppppp/8/8/8/8/PPPPPPPP/R1NBBK1R w H - 0 1";
// Chess960: king f1, castling rook g1 on the king's target square.
char const* const rook_on_target_fen = "rknbbnrq/pppppppp/8/8/8/8/PPPPPPPP/R1NBBKR1 w G - 0 1";

// One text to read in a given position. The expected move is the complete encoding, so a result
// with the right squares but the wrong kind, such as a plain king step for castling, fails.
struct parse_case {
  char const* fen;
  bool chess960;
  char const* text;
  move expected;
};

// GoogleTest finds this function through the parameter's type and uses it to describe a failing
// case. Without it the struct would be shown as raw bytes. It has to stay in the same namespace as
// the struct.
void PrintTo(parse_case const& c, std::ostream* out) { *out << '"' << c.text << "\" in " << c.fen; }

class MoveParserTest : public ::testing::TestWithParam<parse_case> {};

// A successful read must set the move and leave the error string alone, so callers cannot tell
// success from the text and have to use the return value.
TEST_P(MoveParserTest, ReadsTheMove) {
  parse_case const& c = GetParam();
  position const p = fen_position(c.fen, c.chess960);
  move m = 0;
  std::string error = "previous";
  // A failed read ends this case, because the move would then have nothing to say.
  ASSERT_TRUE(parse_move(p, c.text, m, error)) << '"' << c.text << "\": " << error;
  EXPECT_EQ(m, c.expected) << '"' << c.text << '"';
  EXPECT_EQ(error, "previous");
}

// Check and mate signs are accepted but not compared with the position: e4+ and Qh5# are read
// although neither gives check. The case of the letter matters, as bxc3 moves the b-pawn and Bxc3
// the bishop. A text may leave out whatever the legal moves settle: exd fits one capture, so the
// rank is not needed. A king move to g1 means castling in standard chess, but in Chess960 a plain
// step is preferred when g1 is free.
parse_case const parse_cases[] = {
    // One move, many spellings.
    {start_fen, false, "e4", create_move(e2, e4)},
    {start_fen, false, "e2e4", create_move(e2, e4)},
    {start_fen, false, "e2-e4", create_move(e2, e4)},
    {start_fen, false, "Pe4", create_move(e2, e4)},
    {start_fen, false, "e4+", create_move(e2, e4)},
    {start_fen, false, "e3", create_move(e2, e3)},
    {start_fen, false, "Nf3", create_move(g1, f3)},
    {start_fen, false, "Ng1f3", create_move(g1, f3)},
    {start_fen, false, "Ng1-f3", create_move(g1, f3)},
    {start_fen, false, "Ng1:f3", create_move(g1, f3)},
    {start_fen, false, "g1f3", create_move(g1, f3)},
    {start_fen, false, "Nc3#", create_move(b1, c3)},
    {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", false, "Qh5#", create_move(d1, h5)},
    {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", false, "Qh5+", create_move(d1, h5)},
    {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", false, "d1h5", create_move(d1, h5)},
    // Black to move.
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", false, "e5", create_move(e7, e5)},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", false, "Nc6", create_move(b8, c6)},
    // Promotions; a trailing lower-case b is a bishop only after "=" or in the b7b8b form.
    {promotion_fen, false, "e8=Q", create_promotion(e7, e8, queen)},
    {promotion_fen, false, "e8Q", create_promotion(e7, e8, queen)},
    {promotion_fen, false, "e7e8q", create_promotion(e7, e8, queen)},
    {promotion_fen, false, "e8=q", create_promotion(e7, e8, queen)},
    {promotion_fen, false, "e8=Q+", create_promotion(e7, e8, queen)},
    {promotion_fen, false, "e7-e8=Q", create_promotion(e7, e8, queen)},
    {promotion_fen, false, "e8=R", create_promotion(e7, e8, rook)},
    {promotion_fen, false, "e8r", create_promotion(e7, e8, rook)},
    {promotion_fen, false, "e8=N", create_promotion(e7, e8, knight)},
    {promotion_fen, false, "e7e8n", create_promotion(e7, e8, knight)},
    {promotion_fen, false, "e8=b", create_promotion(e7, e8, bishop)},
    {promotion_fen, false, "e8B", create_promotion(e7, e8, bishop)},
    {promotion_fen, false, "e7e8b", create_promotion(e7, e8, bishop)},
    {"rn2k3/1P6/8/8/8/8/8/4K3 w - - 0 1", false, "bxa8b", create_promotion(b7, a8, bishop)},
    {"rn2k3/1P6/8/8/8/8/8/4K3 w - - 0 1", false, "bxa8=Q", create_promotion(b7, a8, queen)},
    {"rn2k3/1P6/8/8/8/8/8/4K3 w - - 0 1", false, "bxa=N", create_promotion(b7, a8, knight)},
    // Pawn captures: the file letter alone, or without a capture sign.
    {"4k3/8/8/8/8/2n5/1P1B4/4K3 w - - 0 1", false, "bxc3", create_move(b2, c3)},
    {"4k3/8/8/8/8/2n5/1P1B4/4K3 w - - 0 1", false, "Bxc3", create_move(d2, c3)},
    {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", false, "exd", create_move(e4, d5)},
    {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", false, "ed", create_move(e4, d5)},
    {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", false, "exd5", create_move(e4, d5)},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", false, "exd6", create_move(e5, d6, en_passant)},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", false, "exd", create_move(e5, d6, en_passant)},
    // Origin file, origin rank or both tell pieces apart.
    {"1N6/8/5N2/k7/8/8/8/4K3 w - - 0 1", false, "Nbd7", create_move(b8, d7)},
    {"1N6/8/5N2/k7/8/8/8/4K3 w - - 0 1", false, "Nfd7", create_move(f6, d7)},
    {"2K5/8/8/4N3/8/8/8/2k1N3 w - - 0 1", false, "N1f3", create_move(e1, f3)},
    {"2K5/8/8/4N3/8/8/8/2k1N3 w - - 0 1", false, "N5f3", create_move(e5, f3)},
    {"2K5/8/8/4N3/8/8/8/2k1N1N1 w - - 0 1", false, "Ne1f3", create_move(e1, f3)},
    {"2K5/8/8/4N3/8/8/8/2k3N1 w - - 0 1", false, "Ngf3", create_move(g1, f3)},
    {"2K5/8/8/4N3/8/8/8/2k3N1 w - - 0 1", false, "N1f3", create_move(g1, f3)},
    // A pinned knight is no candidate, so the other one needs no origin.
    {"4k3/8/8/8/1b6/8/3N4/4K1N1 w - - 0 1", false, "Nf3", create_move(g1, f3)},
    // Castling: words, the king's step and the king taking its rook.
    {castling_fen, false, "O-O", create_move(e1, g1, castle)},
    {castling_fen, false, "0-0", create_move(e1, g1, castle)},
    {castling_fen, false, "O-O+", create_move(e1, g1, castle)},
    {castling_fen, false, "Kg1", create_move(e1, g1, castle)},
    {castling_fen, false, "e1g1", create_move(e1, g1, castle)},
    {castling_fen, false, "e1h1", create_move(e1, g1, castle)},
    {castling_fen, false, "Kh1", create_move(e1, g1, castle)},
    {castling_fen, false, "O-O-O", create_move(e1, c1, castle)},
    {castling_fen, false, "0-0-0", create_move(e1, c1, castle)},
    {castling_fen, false, "e1c1", create_move(e1, c1, castle)},
    {castling_fen, false, "e1a1", create_move(e1, c1, castle)},
    {castling_fen, false, "Kd1", create_move(e1, d1)},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", false, "O-O", create_move(e8, g8, castle)},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", false, "e8a8", create_move(e8, c8, castle)},
    // Chess960: the king's step to a free g1 is a plain king move.
    {rook_beyond_fen, true, "Kg1", create_move(f1, g1)},
    {rook_beyond_fen, true, "f1g1", create_move(f1, g1)},
    {rook_beyond_fen, true, "O-O", create_move(f1, g1, castle)},
    {rook_beyond_fen, true, "f1h1", create_move(f1, g1, castle)},
    {rook_beyond_fen, true, "Kh1", create_move(f1, g1, castle)},
    {rook_on_target_fen, true, "f1g1", create_move(f1, g1, castle)},
    {rook_on_target_fen, true, "Kg1", create_move(f1, g1, castle)},
    {rook_on_target_fen, true, "O-O", create_move(f1, g1, castle)},
    {"1r4kr/8/8/8/8/8/8/1R4KR w BH - 0 1", true, "g1h1", create_move(g1, g1, castle)},
    {"1r4kr/8/8/8/8/8/8/1R4KR w BH - 0 1", true, "g1b1", create_move(g1, c1, castle)},
    {"1r4kr/8/8/8/8/8/8/1R4KR w BH - 0 1", true, "O-O-O", create_move(g1, c1, castle)},
    // The position with 218 legal moves: the king's moves come last in the full list.
    {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", false, "f1e1", create_move(f1, e1)},
    {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", false, "f1g2", create_move(f1, g2)},
};

// Each row becomes a test of its own, so one failure does not hide the rows after it.
INSTANTIATE_TEST_SUITE_P(Cases, MoveParserTest, ::testing::ValuesIn(parse_cases));

// A text that must be refused, with the error it gives. Which of the three errors it is matters,
// since they separate bad grammar from no fitting move and from too many.
struct rejection_case {
  char const* fen;
  bool chess960;
  char const* text;
  char const* error;
};

// The same description as for the other parameter type; GoogleTest needs an overload for each
// struct.
void PrintTo(rejection_case const& c, std::ostream* out) { *out << '"' << c.text << "\" in " << c.fen; }

class MoveParserRejectionTest : public ::testing::TestWithParam<rejection_case> {};

// Checks the result, the error and what becomes of the caller's move. The error must be replaced
// in full, so the earlier text may not remain in front of it.
TEST_P(MoveParserRejectionTest, GivesTheError) {
  rejection_case const& c = GetParam();
  position const p = fen_position(c.fen, c.chess960);
  // A marker that shows whether a refused text wrote to the move.
  move m = 0x1234;
  std::string error = "previous";
  ::testing::internal::CaptureStderr();
  // The result is kept in a variable so that the capture can be closed before anything is checked.
  // GoogleTest allows one stderr capture at a time, so each start needs its end. The output is
  // dropped here, and its exact form is tested further below.
  bool const read = parse_move(p, c.text, m, error);
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(read) << '"' << c.text << '"';
  EXPECT_EQ(error, c.error) << '"' << c.text << '"';
  // Only a castling word leaves the move it tried.
  std::string const text = c.text;
  // The exception goes by spelling: a refused castling word written with zeros would still be held
  // to the unchanged marker.
  if (text != "O-O" && text != "O-O-O") {
    EXPECT_EQ(m, 0x1234) << '"' << c.text << '"';
  }
}

// The three texts are compared letter for letter, so they must match what the parser writes
// exactly.
char const* const unknown = "Error (unknown command)";
char const* const not_valid = "Illegal move (not valid)";
char const* const ambiguous = "Illegal move (ambigious)";

// The borders between the groups are the delicate part. The promotion e7e8k fails in the grammar
// because k is no promotion letter, but e8b passes it and then fits no legal move. Ng1xf3 is
// refused since f3 is empty, so a capture sign must be true, whereas the colon in Ng1:f3 is
// accepted for the same quiet move. Without a promotion letter e8 fits four moves, one for each
// piece, and is ambiguous.
rejection_case const rejection_cases[] = {
    // Texts the grammar does not allow.
    {start_fen, false, "", unknown},
    {start_fen, false, "nf3", unknown},
    {start_fen, false, "E4", unknown},
    {start_fen, false, " e4", unknown},
    {start_fen, false, "e4 ", unknown},
    {start_fen, false, "e2e4e", unknown},
    {start_fen, false, "e2e44", unknown},
    {start_fen, false, "e2--e4", unknown},
    {start_fen, false, "exxd5", unknown},
    {start_fen, false, "x", unknown},
    {start_fen, false, "-", unknown},
    {start_fen, false, "K", unknown},
    {start_fen, false, "+", unknown},
    {start_fen, false, "e9", unknown},
    {start_fen, false, "i4", unknown},
    {start_fen, false, "o-o", unknown},
    {start_fen, false, "Ng1f3g", unknown},
    {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", false, "Qh5+#", unknown},
    {promotion_fen, false, "Pe8=Q", unknown},
    {promotion_fen, false, "Ke8Q", unknown},
    {promotion_fen, false, "Q", unknown},
    // Texts that no legal move agrees with.
    {start_fen, false, "e5", not_valid},
    {start_fen, false, "Ng1xf3", not_valid},
    {start_fen, false, "Nf3xe5", not_valid},
    {start_fen, false, "Ke2", not_valid},
    {start_fen, false, "e2e5", not_valid},
    {start_fen, false, "e7e5", not_valid},
    {start_fen, false, "e3=Q", not_valid},
    {start_fen, false, "a1a1", not_valid},
    {start_fen, false, "O-O", not_valid},
    {start_fen, false, "O-O-O", not_valid},
    {start_fen, false, "e1g1", not_valid},
    {promotion_fen, false, "e8b", not_valid},
    {promotion_fen, false, "e7e8k", unknown},
    {castling_fen, false, "Kg2", not_valid},
    {"r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1", false, "O-O-O", not_valid},
    {"r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1", false, "e1a1", not_valid},
    {"r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1", false, "Kc1", not_valid},
    // Castling out of check, through an attacked square.
    {"r3k2r/8/8/8/8/8/4r3/R3K2R w KQkq - 0 1", false, "O-O", not_valid},
    {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", false, "O-O", not_valid},
    {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", false, "e1h1", not_valid},
    // Double check: only the king may move.
    {"4k3/8/8/8/1b6/8/4r3/3QK1N1 w - - 0 1", false, "Nxe2", not_valid},
    {"4k3/8/8/8/1b6/8/4r3/3QK1N1 w - - 0 1", false, "Qxe2", not_valid},
    // Texts that more than one legal move agrees with.
    {promotion_fen, false, "e8", ambiguous},
    {promotion_fen, false, "e7e8", ambiguous},
    {"1N6/8/5N2/k7/8/8/8/4K3 w - - 0 1", false, "Nd7", ambiguous},
    {"2K5/8/8/4N3/8/8/8/2k1N1N1 w - - 0 1", false, "N1f3", ambiguous},
    {"2K5/8/8/4N3/8/8/8/2k1N1N1 w - - 0 1", false, "Nef3", ambiguous},
    {"4k3/8/8/8/8/2n5/1P1P4/4K3 w - - 0 1", false, "xc3", ambiguous},
    {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", false, "a", ambiguous},
    {start_fen, false, "e", ambiguous},
};

INSTANTIATE_TEST_SUITE_P(Cases, MoveParserRejectionTest, ::testing::ValuesIn(rejection_cases));

// When several moves fit, the candidates go to stderr, not into the error string. The whole output
// is compared, so the order of the two knights and the two spaces after each move count as well.
TEST(MoveParserOutputTest, AmbiguityListsTheCandidates) {
  position const p = fen_position("1N6/8/5N2/k7/8/8/8/4K3 w - - 0 1");
  move m = 0;
  std::string error;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(parse_move(p, "Nd7", m, error));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Candiates:\nNf6-d7  \nNb8-d7  \n");
}

// When nothing fits, the parser prints what it understood. Ranks are counted from zero, so g1
// gives source_rank=0 and f3 gives target_rank=2. Parts the text did not contain are left out:
// e3=Q has no source fields.
TEST(MoveParserOutputTest, NoCandidateShowsWhatWasRead) {
  // The default position is the start position, which makes f3 empty and e3 a plain pawn push;
  // both texts therefore get through the grammar and fail only on the moves.
  position const start;
  move m = 0;
  std::string error;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(parse_move(start, "Ng1xf3", m, error));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Parsed: source_file=g source_rank=0 target_file=f target_rank=2 capture=1\n");

  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(parse_move(start, "e3=Q", m, error));
  // The promotion value 5 is the queen's type code, and it is followed by a line break of its own
  // before the capture field.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Parsed: target_file=e target_rank=2 promotion=5\n capture=0\n");

  // Grammar errors and castling words write nothing.
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(parse_move(start, "e2e4e", m, error));
  // Both refusals share one capture, so a single empty string proves that neither of them printed
  // anything.
  EXPECT_FALSE(parse_move(start, "O-O", m, error));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// A refused castling word still overwrites the caller's move, here with the queen-side castling of
// the side to move. Callers must look at the return value before they use the move, because it can
// hold an illegal one.
TEST(MoveParserOutputTest, RefusedCastlingWordLeavesTheMoveTried) {
  position const start;
  move m = 0;
  std::string error;
  EXPECT_FALSE(parse_move(start, "O-O-O", m, error));
  EXPECT_EQ(error, "Illegal move (not valid)");
  // The move tried has the king's target c1 and the castling kind, the same encoding that a
  // successful read would return.
  EXPECT_EQ(m, create_move(e1, c1, castle));
}

}  // namespace
