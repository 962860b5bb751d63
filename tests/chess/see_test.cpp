// Static exchange values of captures and quiet moves, with the default piece values.
#include <gtest/gtest.h>

#include "chess/move_parser.h"
#include "chess/see.h"
#include "tests/chess/rules_test_support.h"

namespace {

// The move is read from its text; an illegal move (SEE does not test legality) is given as raw.
struct see_case {
  char const* fen;
  char const* move_text;
  int32_t expected;
  move raw = 0;
};

void PrintTo(see_case const& c, std::ostream* out) { *out << c.move_text << " in " << c.fen; }

class SeeTest : public ::testing::TestWithParam<see_case> {};

TEST_P(SeeTest, ExchangeValue) {
  see_case const& c = GetParam();
  position p = fen_position(c.fen);
  move m = c.raw;
  std::string error;
  if (m == 0) {
    ASSERT_TRUE(parse_move(p, c.move_text, m, error)) << c.move_text << ": " << error;
  }
  EXPECT_EQ(see(p, m), c.expected) << c.fen << " " << c.move_text;
}

// Values: pawn 77, knight 320, bishop 356, rook 572, queen 1228, king 20000.
see_case const see_cases[] = {
    // Undefended victims are won outright.
    {"4k3/8/8/3n4/8/8/8/3RK3 w - - 0 1", "Rxd5", 320},
    {"4k3/8/4p3/3n4/4P3/8/8/4K3 w - - 0 1", "exd5", 243},
    {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "Qxd5", -1151},
    // A rook behind the capturing rook counts from the start; without it the rook is lost.
    {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "Rxd5", 77},
    {"3rk3/8/8/3p4/8/8/3R4/4K3 w - - 0 1", "Rxd5", -495},
    // The queen behind the bishop joins once the bishop has captured.
    {"4k3/8/4n3/8/3n4/8/1B6/Q3K3 w - - 0 1", "Bxd4", 284},
    {"4k3/8/4n3/8/3n4/8/1B6/4K3 w - - 0 1", "Bxd4", -36},
    // The king may not take a defended piece, nor recapture where the other side still attacks.
    {"4k3/8/8/8/8/3p4/2p5/3K4 w - - 0 1", "Kxc2", -19923, create_move(d1, c2)},
    {"8/8/4k3/3p4/8/8/8/3RK3 w - - 0 1", "Rxd5", -495},
    {"8/8/4k3/3p4/8/8/3R4/3RK3 w - - 0 1", "Rxd5", 77},
    // En passant: the victim is lifted, so the rook behind it on the file joins in.
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", 77},
    {"8/1k6/3r4/8/3Pp3/8/6K1/3R4 b - d3 0 1", "exd", 77},
    {"8/1k6/3b4/8/3Pp3/8/6K1/3R4 b - d3 0 1", "exd", 0},
    // Promotions count as pawns; the promotion gain is left out.
    {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b8=Q", 0},
    {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b8=Q", -77},
    {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "bxa8=N", 572},
    // Quiet moves: to an attacked undefended square, to a free square, to a defended one.
    {"4k3/8/8/8/8/2p5/8/5NK1 w - - 0 1", "Nd2", -320},
    {"4k3/8/8/8/8/2p5/8/5NK1 w - - 0 1", "Ng3", 0},
    {"4k3/8/8/8/8/2p5/8/3QKN2 w - - 0 1", "Nd2", -243},
    {"4k3/8/8/8/8/2p5/8/3QKN2 w - - 0 1", "Qd2", -1151},
    // Black to move sees the exchange from its own side.
    {"4k3/8/3n4/8/4P3/8/8/4K3 b - - 0 1", "Nxe4", 77},
    {"4k3/8/3n4/8/4P3/5P2/8/4K3 b - - 0 1", "Nxe4", -243},
    // Pins are ignored: the pinned defender still recaptures.
    {"7k/8/5n2/3pB3/8/8/8/3RK3 w - - 0 1", "Rxd5", -495},
    // Positions of the self-test.
    {"r3r3/p4ppp/4k3/R3n3/1N1KP3/8/6BP/8 w - - 0 1", "Rxe5", 320},
    {"1k1r4/1pp4p/p7/4p3/8/P5P1/1PP4P/2K1R3 w - - 0 1", "Rxe5", 77},
    {"1k1r3q/1ppn3p/p4b2/4p3/8/P2N2P1/1PP1R1BP/2K1Q3 w - - 0 1", "Nxe5", -243},
};

INSTANTIATE_TEST_SUITE_P(Cases, SeeTest, ::testing::ValuesIn(see_cases));

}  // namespace
