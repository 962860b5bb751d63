// SAN, coordinate and long algebraic texts of moves, principal variations and board rows.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "chess/legal_moves.h"
#include "chess/move_parser.h"
#include "chess/notation.h"
#include "tests/chess/rules_test_support.h"

namespace {

// One legal move with its three expected texts. The long algebraic text is eight characters wide:
// a piece letter or a blank, the origin, a dash or x, the target, then a promotion suffix or two
// blanks. Castling is padded to the same width.
struct notation_case {
  char const* fen;
  bool chess960;
  move m;
  char const* san;
  char const* coordinates;
  char const* long_algebraic;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show a parameter.
// Without it a failing case would be printed as raw bytes.
void PrintTo(notation_case const& c, std::ostream* out) { *out << c.coordinates << " in " << c.fen; }

class NotationTest : public ::testing::TestWithParam<notation_case> {};

TEST_P(NotationTest, Texts) {
  notation_case const& c = GetParam();
  position const p = fen_position(c.fen, c.chess960);
  // A mistyped table entry stops here, before its texts are compared for a move that cannot be
  // played.
  ASSERT_TRUE(is_legal_move(p, c.m)) << c.fen << " " << c.coordinates;
  EXPECT_EQ(move_to_san(p, c.m), c.san) << c.fen;
  EXPECT_EQ(move_to_coordinates(c.chess960, p, c.m), c.coordinates) << c.fen;
  EXPECT_EQ(move_to_long_algebraic(p, c.m), c.long_algebraic) << c.fen;
}

char const* const start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
char const* const castling_fen = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
// The king on f1 can reach g1 by a plain step or by castling with the h1 rook. Just the move kind
// separates the two, and their coordinates differ: f1g1 against f1h1.
char const* const chess960_fen = "rknbbnrq/pppppppp/8/8/8/8/PPPPPPPP/R1NBBK1R w H - 0 1";
char const* const promotion_fen = "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1";

// In the rook cases a1 shares its rank with h1 and its file with a5, so a1 to e1 needs both,
// Ra1e1, although a5 cannot reach e1. h1 is alone on its file and gives Rhe1. For pawns the number
// of targets on the file counts, not the number of capturing pawns: c5 and e5 both attack d6
// alone, so cxd is enough, while pawns on e5 and e4 attack d6 and d5, which makes exd6 and exd5
// necessary.
notation_case const notation_cases[] = {
    {start_fen, false, create_move(e2, e4), "e4", "e2e4", " e2-e4  "},
    {start_fen, false, create_move(g1, f3), "Nf3", "g1f3", "Ng1-f3  "},
    // Knights: the file tells them apart, else the rank, else both.
    {"2K5/8/8/4N3/8/8/8/2k3N1 w - - 0 1", false, create_move(g1, f3), "Ngf3", "g1f3", "Ng1-f3  "},
    {"2K5/8/8/4N3/8/8/8/2k1N3 w - - 0 1", false, create_move(e1, f3), "N1f3", "e1f3", "Ne1-f3  "},
    {"2K5/8/8/4N3/8/8/8/2k1N3 w - - 0 1", false, create_move(e5, f3), "N5f3", "e5f3", "Ne5-f3  "},
    {"2K5/8/8/4N3/8/8/8/2k1N1N1 w - - 0 1", false, create_move(e1, f3), "Ne1f3", "e1f3", "Ne1-f3  "},
    {"2K5/8/8/4N3/8/8/8/2k1N1N1 w - - 0 1", false, create_move(g1, f3), "Ngf3", "g1f3", "Ng1-f3  "},
    {"2K5/8/8/4N3/8/8/8/2k1N1N1 w - - 0 1", false, create_move(e5, f3), "N5f3", "e5f3", "Ne5-f3  "},
    // A pinned knight still counts as a second knight reaching the square.
    {"4k3/8/8/8/1b6/8/3N4/4K1N1 w - - 0 1", false, create_move(g1, f3), "Ngf3", "g1f3", "Ng1-f3  "},
    // Rooks along an open rank and file; the counts take every rook of the side.
    {"2k5/n7/8/R7/8/8/4K3/R6R w - - 0 1", false, create_move(a1, e1), "Ra1e1", "a1e1", "Ra1-e1  "},
    {"2k5/n7/8/R7/8/8/4K3/R6R w - - 0 1", false, create_move(h1, e1), "Rhe1", "h1e1", "Rh1-e1  "},
    {"2k5/n7/8/R7/8/8/4K3/R6R w - - 0 1", false, create_move(a5, a3), "R5a3", "a5a3", "Ra5-a3  "},
    {"2k5/n7/8/R7/8/8/4K3/R6R w - - 0 1", false, create_move(a5, a7), "Rxa7", "a5a7", "Ra5xa7  "},
    // Queens on diagonals.
    {"6k1/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", false, create_move(a1, b2), "Qa1b2", "a1b2", "Qa1-b2  "},
    {"6k1/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", false, create_move(a3, b2), "Q3b2", "a3b2", "Qa3-b2  "},
    {"6k1/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", false, create_move(c1, b2), "Qcb2", "c1b2", "Qc1-b2  "},
    {"4k3/8/8/8/8/8/8/4K2B w - - 0 1", false, create_move(h1, a8), "Ba8", "h1a8", "Bh1-a8  "},
    // Pawn captures name the rank only when own pawns attack two pieces on the target file.
    {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", false, create_move(e4, d5), "exd", "e4d5", " e4xd5  "},
    {"4k3/8/8/3p4/4P3/3b4/2P5/4K3 w - - 0 1", false, create_move(e4, d5), "exd5", "e4d5", " e4xd5  "},
    {"4k3/8/8/3p4/4P3/3b4/2P5/4K3 w - - 0 1", false, create_move(c2, d3), "cxd3", "c2d3", " c2xd3  "},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", false, create_move(e5, d6, en_passant), "exd", "e5d6", " e5xd6  "},
    {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", false, create_move(d4, e3, en_passant), "dxe", "d4e3", " d4xe3  "},
    // An en passant square that own pawns attack counts like a piece there.
    {"4k3/8/8/3pP3/4P3/8/8/4K3 w - d6 0 1", false, create_move(e5, d6, en_passant), "exd6", "e5d6", " e5xd6  "},
    {"4k3/8/8/3pP3/4P3/8/8/4K3 w - d6 0 1", false, create_move(e4, d5), "exd5", "e4d5", " e4xd5  "},
    {"4k3/8/8/3p4/3pP3/8/8/4K3 b - e3 0 1", false, create_move(d4, e3, en_passant), "dxe3", "d4e3", " d4xe3  "},
    {"4k3/8/8/3p4/3pP3/8/8/4K3 b - e3 0 1", false, create_move(d5, e4), "dxe4", "d5e4", " d5xe4  "},
    {"4k3/8/8/2PpP3/8/8/8/4K3 w - d6 0 1", false, create_move(c5, d6, en_passant), "cxd", "c5d6", " c5xd6  "},
    // Promotions.
    {promotion_fen, false, create_promotion(b7, a8, queen), "bxa=Q", "b7a8q", " b7xa8=Q"},
    {promotion_fen, false, create_promotion(b7, a8, knight), "bxa=N", "b7a8n", " b7xa8=N"},
    {promotion_fen, false, create_promotion(b7, b8, queen), "b8=Q", "b7b8q", " b7-b8=Q"},
    {promotion_fen, false, create_promotion(b7, b8, rook), "b8=R", "b7b8r", " b7-b8=R"},
    {promotion_fen, false, create_promotion(b7, b8, bishop), "b8=B", "b7b8b", " b7-b8=B"},
    {"4k3/8/8/8/8/8/6p1/4K2R b - - 0 1", false, create_promotion(g2, h1, queen), "gxh=Q", "g2h1q", " g2xh1=Q"},
    // Kings; no check or mate sign is ever written.
    {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", false, create_move(e1, d2), "Kxd2", "e1d2", "Ke1xd2  "},
    {"4k3/8/8/8/8/8/8/4K2R b K - 0 1", false, create_move(e8, d7), "Kd7", "e8d7", "Ke8-d7  "},
    {"6k1/5ppp/8/8/8/8/8/R3K3 w Q - 0 1", false, create_move(a1, a8), "Ra8", "a1a8", "Ra1-a8  "},
    // Castling: the king's square and the rook's square in Chess960 mode.
    {castling_fen, false, create_move(e1, g1, castle), "O-O", "e1g1", "   O-O  "},
    {castling_fen, false, create_move(e1, c1, castle), "O-O-O", "e1c1", " O-O-O  "},
    {castling_fen, true, create_move(e1, g1, castle), "O-O", "e1h1", "   O-O  "},
    {castling_fen, true, create_move(e1, c1, castle), "O-O-O", "e1a1", " O-O-O  "},
    {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", true, create_move(e8, c8, castle), "O-O-O", "e8a8", " O-O-O  "},
    {chess960_fen, true, create_move(f1, g1, castle), "O-O", "f1h1", "   O-O  "},
    {chess960_fen, true, create_move(f1, g1), "Kg1", "f1g1", "Kf1-g1  "},
    // A Chess960 king already on its target square: origin and target are equal.
    {"1r4kr/8/8/8/8/8/8/1R4KR w BH - 0 1", true, create_move(g1, g1, castle), "O-O", "g1h1", "   O-O  "},
    {"1r4kr/8/8/8/8/8/8/1R4KR w BH - 0 1", true, create_move(g1, c1, castle), "O-O-O", "g1b1", " O-O-O  "},
};

INSTANTIATE_TEST_SUITE_P(Cases, NotationTest, ::testing::ValuesIn(notation_cases));

TEST(NotationTextTest, NoMoveGivesEmptyTexts) {
  position const p;
  // Zero stands for no move. Read as squares it would be a1 to a1, so it has to be caught before
  // any text is built.
  EXPECT_EQ(move_to_san(p, 0), "");
  EXPECT_EQ(move_to_coordinates(false, p, 0), "");
}

// Each move is written in the position that the moves before it lead to.
TEST(NotationTextTest, PrincipalVariations) {
  bool const chess960 = false;
  position const start;
  move const pv[] = {create_move(e2, e4), create_move(e7, e5), create_move(g1, f3), create_move(b8, c6), 0};
  EXPECT_EQ(pv_to_string(chess960, start, pv, true), "e2e4 e7e5 g1f3 b8c6 ");
  // Each eight-character text is followed by one blank, so every move takes nine columns.
  // Coordinates also end in a blank, including the last one.
  EXPECT_EQ(pv_to_string(chess960, start, pv, false), " e2-e4    e7-e5   Ng1-f3   Nb8-c6   ");

  position const captures = fen_position("4k3/8/8/3p4/8/2N5/8/4K3 w - - 0 1");
  move const exchange[] = {create_move(c3, d5), create_move(e8, d7), create_move(d5, b6), 0};
  // The x in the first text needs the pawn still on d5, and the last text needs the knight already
  // there. Writing all moves from the first position would get both wrong.
  EXPECT_EQ(pv_to_string(chess960, captures, exchange, false), "Nc3xd5   Ke8-d7   Nd5-b6   ");

  move const empty[] = {0};
  // The zero that ends a variation may come first, and a null pointer is accepted as well; both
  // give an empty text.
  EXPECT_EQ(pv_to_string(chess960, start, empty, true), "");
  EXPECT_EQ(pv_to_string(chess960, start, nullptr, false), "");

  position const fischer = fen_position("rknbbnrq/pppppppp/8/8/8/8/PPPPPPPP/R1NBBK1R w H - 0 1", true);
  // The castling is written as f1h1 but puts the king on g1 and the rook on f1. That is why the
  // next king move starts from g1 and finds h1 empty.
  move const castling[] = {create_move(f1, g1, castle), create_move(f8, g6), create_move(g1, h1), 0};
  EXPECT_EQ(pv_to_string(true, fischer, castling, true), "f1h1 f8g6 g1h1 ");
}

// Runs body with the standard input on a file descriptor of the given kind.
template <typename Body>
void with_standard_input(int fd, Body body) {
  // The duplicate keeps the original input open while descriptor 0 points elsewhere. It is put
  // back after the body, so that later tests in the same process read from the usual input, and
  // the duplicate is then closed.
  int const saved = dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(dup2(fd, STDIN_FILENO), STDIN_FILENO);
  body();
  dup2(saved, STDIN_FILENO);
  close(saved);
}

TEST(NotationTextTest, BoardRowsWithoutTerminal) {
  // The null device is not a terminal, so the rows come out without escape sequences. Row 0 is the
  // first rank, and the label is the row number plus one.
  int const null_fd = open("/dev/null", O_RDONLY);
  ASSERT_GE(null_fd, 0);
  position const p;
  with_standard_input(null_fd, [&] {
    EXPECT_EQ(board_row(p, 0), "1| R N B Q K B N R |\n");
    EXPECT_EQ(board_row(p, 1), "2| P P P P P P P P |\n");
    EXPECT_EQ(board_row(p, 3), "4| . . . . . . . . |\n");
    EXPECT_EQ(board_row(p, 7), "8| r n b q k b n r |\n");
    EXPECT_EQ(piece_glyph(p, e1), "K");
    EXPECT_EQ(piece_glyph(p, e8), "k");
    EXPECT_EQ(piece_glyph(p, e4), ".");
  });
  close(null_fd);
}

TEST(NotationTextTest, BoardRowsOnTerminalAreBold) {
  // A pseudo terminal makes the standard input count as a terminal even when the tests run without
  // one. The side opened by name must be unlocked first, and O_NOCTTY keeps it from becoming the
  // controlling terminal of the process.
  int const master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pseudo terminal";
  int const terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  position const p = fen_position("4k3/8/8/8/8/8/8/R3K2n w - - 0 1");
  with_standard_input(terminal, [&] {
    // Just the white pieces are wrapped in the bold and reset sequences; the black knight on h1
    // and the dots stay plain.
    EXPECT_EQ(board_row(p, 0), "1| \033[1mR\033[0m . . . \033[1mK\033[0m . . n |\n");
    EXPECT_EQ(piece_glyph(p, e8), "k");
    EXPECT_EQ(piece_glyph(p, d1), ".");
  });
  close(terminal);
  close(master);
}

// Every legal move reads back from its SAN text as itself, so no text names two moves.
void expect_san_round_trips(position const& p) {
  for (move m : legal_moves(p)) {
    std::string const san = move_to_san(p, m);
    // Zero is no legal move, so a parser that reports success without storing a result still fails
    // the comparison.
    move parsed = 0;
    std::string error;
    EXPECT_TRUE(parse_move(p, san, parsed, error)) << san << " (" << move_to_long_algebraic(p, m) << "): " << error;
    EXPECT_EQ(parsed, m) << san;
  }
}

void expect_san_round_trips_on_walks(std::vector<std::string> const& fens, bool chess960) {
  for (std::string const& fen : fens) {
    // The visitor receives just a position, so the trace adds the starting FEN to each failure
    // message. Since walk() returns at once when the test has failed, the remaining entries are
    // not searched after a first failure.
    SCOPED_TRACE(fen);
    walk(fen_position(fen, chess960), QM_REDUCED_TESTS ? 1 : 2, expect_san_round_trips);
  }
}

std::vector<std::string> epd_fens(std::string const& name) {
  std::vector<std::string> fens;
  // Just the text before the first semicolon is used here; the perft counts are dropped.
  for (epd_entry const& e : read_epd(name)) fens.push_back(e.fen);
  return fens;
}

TEST(SanRoundTripTest, SelfTestPositions) { expect_san_round_trips_on_walks(self_test_fens(), false); }

TEST(SanRoundTripTest, StandardReferencePositions) {
  expect_san_round_trips_on_walks(epd_fens("perft-standard.epd"), false);
}

TEST(SanRoundTripTest, Chess960ReferencePositions) {
  expect_san_round_trips_on_walks(epd_fens("perft-chess960.epd"), true);
}

}  // namespace
