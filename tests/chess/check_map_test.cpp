// The check map, attack tests with a lifted square, and is_valid_move.
#include "chess/check_map.h"

#include "chess/rules_test_support.h"

namespace {

check_map map_of(position const& p) {
  check_map cm;
  calc_check_map(cm, p);
  return cm;
}

TEST(CheckMapTest, StartPositionIsEmpty) {
  init_chess_tables();
  check_map cm = map_of(position());
  for (int i = 0; i < 65; ++i) EXPECT_EQ(cm[i], 0) << i;
}

TEST(CheckMapTest, PinMarksTheLineUpToThePinnedPiece) {
  position p = fen_position("4k3/8/8/8/b7/8/2N5/3K4 w - - 0 1");
  check_map cm = map_of(p);
  uint8_t mark = check_mark | a4;
  EXPECT_EQ(cm[a4], mark);
  EXPECT_EQ(cm[b3], mark);
  EXPECT_EQ(cm[c2], mark);
  EXPECT_EQ(cm[d1], 0);
  EXPECT_EQ(cm[check_slot], 0);
  int marked = 0;
  for (int i = 0; i < 64; ++i) marked += cm[i] != 0;
  EXPECT_EQ(marked, 3);
  for (square t = 0; t < 64; ++t) EXPECT_FALSE(is_valid_move(p, create_move(c2, t), cm)) << t;
}

TEST(CheckMapTest, ChecksAndDoubleCheck) {
  position rook_check = fen_position("4k3/8/8/8/4r3/8/8/4K3 w - - 0 1");
  check_map cm = map_of(rook_check);
  EXPECT_EQ(cm[check_slot], check_mark | e4);
  EXPECT_EQ(cm[e1], check_mark | e4);
  EXPECT_EQ(cm[e3], check_mark | e4);
  EXPECT_EQ(cm[e2], check_mark | e4);

  position knight_check = fen_position("4k3/8/8/8/8/3n4/8/4K3 w - - 0 1");
  EXPECT_EQ(map_of(knight_check)[check_slot], check_mark | d3);

  position pawn_check = fen_position("4k3/8/8/8/8/8/3p4/4K3 w - - 0 1");
  EXPECT_EQ(map_of(pawn_check)[check_slot], check_mark | d2);

  position twice = fen_position("4k3/8/8/8/4r3/3n4/8/4K3 w - - 0 1");
  check_map both = map_of(twice);
  EXPECT_EQ(both[check_slot], double_check);
  EXPECT_EQ(both[e1], double_check);
  EXPECT_EQ(both[d3], check_mark | d3);
}

TEST(CheckMapTest, SquareAttackedWithLiftedSquare) {
  position p = fen_position("4k3/8/8/8/4r3/8/4K3/8 w - - 0 1");
  // The king stepping back along the rook's line is still attacked once it is lifted.
  EXPECT_TRUE(is_square_attacked(p, white, e1, e2));
  EXPECT_FALSE(is_square_attacked(p, white, e1, a1));
  EXPECT_TRUE(is_square_attacked(p, white, e2, e2));
  EXPECT_FALSE(is_square_attacked(p, white, d1, e2));
  position q = fen_position("4k3/8/8/8/r3K3/8/8/8 w - - 0 1");
  EXPECT_TRUE(is_square_attacked(q, white, f4, e4));
  EXPECT_FALSE(is_square_attacked(q, white, f4, a1));
  // The enemy king is not an attacker.
  position r = fen_position("8/8/8/8/8/8/4k3/K7 w - - 0 1");
  EXPECT_FALSE(is_square_attacked(r, white, e1, a1));
}

struct validity_case {
  char const* fen;
  bool chess960;
  move m;
  bool valid;
};

TEST(IsValidMoveTest, Cases) {
  validity_case cases[] = {
      // Blocking or capturing a rook check; other moves are refused.
      {"4k3/8/8/8/4r3/8/8/2B1K3 w - - 0 1", false, create_move(c1, e3), true},
      {"4k3/8/8/8/4r3/8/8/2B1K3 w - - 0 1", false, create_move(c1, d2), false},
      {"4k3/8/8/8/4r3/8/8/2B1K3 w - - 0 1", false, create_move(e1, e2), false},
      {"4k3/8/8/8/4r3/8/8/2B1K3 w - - 0 1", false, create_move(e1, d1), true},
      // Double check: only the king moves.
      {"4k3/8/8/8/4r3/3n4/8/2B1K3 w - - 0 1", false, create_move(c1, d2), false},
      {"4k3/8/8/8/4r3/3n4/8/2B1K3 w - - 0 1", false, create_move(e1, f1), true},
      // A pinned rook slides along its pin line and captures the pinner.
      {"4k3/8/8/8/4r3/8/4R3/4K3 w - - 0 1", false, create_move(e2, e4), true},
      {"4k3/8/8/8/4r3/8/4R3/4K3 w - - 0 1", false, create_move(e2, e3), true},
      {"4k3/8/8/8/4r3/8/4R3/4K3 w - - 0 1", false, create_move(e2, d2), false},
      // En passant exposing the own king along the rank, with and without a blocker.
      {"8/8/8/KPp4r/8/8/8/7k w - c6 0 1", false, create_move(b5, c6, en_passant), false},
      {"8/8/8/KPp2N1r/8/8/8/7k w - c6 0 1", false, create_move(b5, c6, en_passant), true},
      // En passant capturing the checking pawn, and with no en passant square.
      {"8/8/8/2pP4/1K6/8/8/7k w - c6 0 1", false, create_move(d5, c6, en_passant), true},
      {"8/8/8/2pP4/8/8/8/K6k w - - 0 1", false, create_move(d5, c6, en_passant), false},
      // En passant opening a diagonal to the own king.
      {"5b2/8/8/2pP4/8/K7/8/7k w - c6 0 1", false, create_move(d5, c6, en_passant), false},
      {"5b2/8/8/2pP4/1N6/K7/8/7k w - c6 0 1", false, create_move(d5, c6, en_passant), true},
      {"8/8/8/K1pP3r/8/8/8/7k w - c6 0 1", false, create_move(d5, c6, en_passant), false},
      // En passant onto the line of a diagonal check blocks it, unless the capture opens the rank.
      {"5K2/7r/5n2/3pP3/8/b7/8/7k w - d6 0 1", false, create_move(e5, d6, en_passant), true},
      {"7k/4q3/8/2KpP3/8/8/8/8 w - d6 0 1", false, create_move(e5, d6, en_passant), true},
      {"7k/4b3/8/2KpP2r/8/8/8/8 w - d6 0 1", false, create_move(e5, d6, en_passant), false},
      // Kings never meet; a king may not take a defended piece.
      {"8/8/8/8/8/3k4/8/4K3 w - - 0 1", false, create_move(e1, e2), false},
      {"8/8/8/8/8/4k3/3r4/4K3 w - - 0 1", false, create_move(e1, d2), false},
      {"8/8/8/8/8/5k2/3r4/4K3 w - - 0 1", false, create_move(e1, d2), true},
      // Promotion bits: required onto the last rank, refused anywhere else.
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", false, create_promotion(b7, b8, knight), true},
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", false, create_move(b7, b8), false},
      {"4k3/8/8/8/8/8/1P6/4K3 w - - 0 1", false, create_promotion(b2, b3, queen), false},
      {"4k3/8/8/8/8/8/1P6/4K3 w - - 0 1", false, move(create_move(b2, b3) | 0xC000), false},
      {"4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", false, move(create_move(g1, f3) | 0x4000), false},
      {"4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", false, create_move(g1, f3), true},
      {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", false, move(create_move(e8, c8, castle) | 0x8000), false},
      {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", false, create_move(e8, c8, castle), true},
      {"8/8/8/2pP4/8/8/8/K6k w - c6 0 1", false, move(create_move(d5, c6, en_passant) | 0x4000), false},
      // Pawn pushes.
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false, create_move(e2, e4), true},
      {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", false, create_move(e2, e4), false},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false, create_move(e2, d3), false},
      {"4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", false, create_move(e3, e5), false},
      {"4k3/4p3/8/8/8/8/8/4K3 b - - 0 1", false, create_move(e7, e5), true},
      // Castling: in check, through or onto attacked squares, next to the enemy king.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, create_move(e1, g1, castle), true},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, create_move(e1, h1, castle), false},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, create_move(e1, g1), false},
      {"r3k2r/8/8/8/8/8/4r3/R3K2R w KQ - 0 1", false, create_move(e1, g1, castle), false},
      {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQ - 0 1", false, create_move(e1, g1, castle), false},
      {"r3k2r/8/8/8/8/8/6r1/R3K2R w KQ - 0 1", false, create_move(e1, g1, castle), false},
      {"r3k2r/8/8/8/8/8/7r/R3K2R w KQ - 0 1", false, create_move(e1, g1, castle), true},
      {"r3k2r/8/8/8/8/8/1r6/R3K2R w KQ - 0 1", false, create_move(e1, c1, castle), true},
      {"8/8/8/8/8/6k1/8/R3K2R w KQ - 0 1", false, create_move(e1, g1, castle), true},
      {"8/8/8/8/8/8/6k1/R3K2R w KQ - 0 1", false, create_move(e1, g1, castle), false},
      {"4k3/8/8/8/8/8/8/R3K1NR w KQ - 0 1", false, create_move(e1, g1, castle), false},
      // Chess960: the king's target holds the castling rook and the rook's target the king.
      {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", true, create_move(f1, g1, castle), true},
      {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", true, create_move(f1, f1, castle), false},
      {"4k3/6r1/8/8/8/8/8/5KR1 w G - 0 1", true, create_move(f1, g1, castle), false},
      // Chess960: c1 is attacked once the castling rook has left b1.
      {"4k3/8/8/8/8/8/8/rR1K4 w B - 0 1", true, create_move(d1, c1, castle), false},
      {"4k3/8/8/8/8/8/8/1R1K4 w B - 0 1", true, create_move(d1, c1, castle), true},
      // Castling king side with a single right whose rook stands on the queen side.
      {"4k3/8/8/8/8/8/8/R3K3 w A - 0 1", true, create_move(e1, g1, castle), false},
      {"4k3/8/8/8/8/8/8/R3K3 w A - 0 1", true, create_move(e1, c1, castle), true},
      // King already on its target square.
      {"4k3/8/8/8/8/8/8/6KR w H - 0 1", true, create_move(g1, g1, castle), true},
      // The value 0 and moves of the opponent's or missing pieces.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, 0, false},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, create_move(e7, e5), false},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, create_move(e3, e4), false},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, create_move(f1, c4), false},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, create_move(b1, c3), true},
  };
  for (auto const& c : cases) {
    position p = fen_position(c.fen, c.chess960);
    check_map cm = map_of(p);
    EXPECT_EQ(is_valid_move(p, c.m, cm), c.valid) << c.fen << " move " << std::hex << c.m;
    EXPECT_EQ(is_legal_move(p, c.m), c.valid) << c.fen << " move " << std::hex << c.m;
  }
}

// Over every 16-bit value whose origin holds a piece of the side to move, is_valid_move
// answers true exactly for the generated moves.
TEST(IsValidMoveTest, AgreesWithTheGeneratorOnEveryMoveValue) {
  char const* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/8/8/8/3pPp2/8/8/R3K1RR b KQkq e3 0 1",
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
      "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1",
  };
  for (char const* fen : fens) {
    position root = fen_position(fen);
    walk(root, 1, [](position const& p) {
      check_map cm = map_of(p);
      std::vector<move> legal = sorted(legal_moves(p));
      bitboard own = p.bitboards[p.side_to_move][all_pieces];
      for (uint32_t value = 0; value < 65536; ++value) {
        if (!(own & square_bit(value & 63))) continue;
        bool generated = std::binary_search(legal.begin(), legal.end(), move(value));
        ASSERT_EQ(is_valid_move(p, move(value), cm), generated) << std::hex << value;
      }
    });
  }
}

}  // namespace
