// Staged generation (captures with keys, quiet moves) and the quiet checking moves.
#include "chess/movegen.h"

#include "chess/quiet_checks.h"
#include "chess/rules_test_support.h"

namespace {

// The generator leaves top behind the last entry it wrote, so the range from list to top is the
// result in generation order. The check map must be computed from the same position first. Unlike
// generate(), this keeps the keys.
std::vector<move_info> captures_with_keys(position const& p) {
  move_info list[max_moves];
  move_info* top = list;
  check_map cm;
  calc_check_map(cm, p);
  calculate_moves_captures(p, top, cm);
  return std::vector<move_info>(list, top);
}

TEST(CaptureStageTest, KeysAndOrder) {
  std::vector<move_info> ep = captures_with_keys(fen_position("4k3/8/8/2pP4/8/8/8/K7 w - c6 0 1"));
  ASSERT_EQ(ep.size(), 1u);
  EXPECT_EQ(ep[0].move, create_move(d5, c6, en_passant));
  // A key is 32 times the middle-game value of the captured piece minus that of the capturing
  // piece. En passant counts as pawn takes pawn although c6 itself is empty: 32 * 77 - 77 = 2387.
  EXPECT_EQ(ep[0].key, 2387);
  std::vector<move_info> king_takes = captures_with_keys(fen_position("4k3/8/8/8/8/8/1q6/K7 w - - 0 1"));
  ASSERT_EQ(king_takes.size(), 1u);
  EXPECT_EQ(king_takes[0].key, 1228 * 32 - 20000);
  // A queen's captures in target order: c2 (the queen, key 38068) before b3 (a pawn, key 1236).
  std::vector<move_info> qm = captures_with_keys(fen_position("4k3/8/8/8/8/1p6/Q1q5/K7 w - - 0 1"));
  ASSERT_EQ(qm.size(), 2u);
  EXPECT_EQ(qm[0].move, create_move(a2, c2));
  EXPECT_EQ(qm[0].key, 38068);
  EXPECT_EQ(qm[1].move, create_move(a2, b3));
  EXPECT_EQ(qm[1].key, 1236);
  position r = fen_position("4k3/8/8/8/8/8/8/Kr6 w - - 0 1");
  std::vector<move_info> rm = captures_with_keys(r);
  ASSERT_EQ(rm.size(), 1u);
  // King takes rook gives 32 * 572 - 20000 = -1696, so a negative key is a valid one.
  EXPECT_EQ(rm[0].key, -1696);
  position s = fen_position("4k3/8/8/3q4/4P3/8/8/K7 w - - 0 1");
  EXPECT_EQ(captures_with_keys(s).at(0).key, 39219);
}

TEST(CaptureStageTest, PawnCapturesTowardsTheAFileFirstAndPromotionsInOrder) {
  position p = fen_position("1r1rk3/2P5/8/8/8/2p1p3/3P4/K7 w - - 0 1");
  std::vector<move_info> moves = captures_with_keys(p);
  std::vector<move> got;
  for (auto const& i : moves) got.push_back(i.move);
  // Captures towards the a-file come first, and within one direction the lower target square: c3
  // is 18, b8 is 57. The key does not decide the order, since d2xc3 takes a pawn and still
  // precedes c7xb8, which takes a rook.
  std::vector<move> expected = {create_move(d2, c3),
                                create_promotion(c7, b8, queen),
                                create_promotion(c7, b8, rook),
                                create_promotion(c7, b8, bishop),
                                create_promotion(c7, b8, knight),
                                create_move(d2, e3),
                                create_promotion(c7, d8, queen),
                                create_promotion(c7, d8, rook),
                                create_promotion(c7, d8, bishop),
                                create_promotion(c7, d8, knight)};
  EXPECT_EQ(got, expected);
  // Entries 1 to 4 are the promotions on b8. They share one key, so just their place in the list
  // puts the queen first.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(moves[i].key, moves[4].key);
}

TEST(QuietStageTest, OrderAndPromotions) {
  init_chess_tables();
  std::vector<move> start = generate(position(), calculate_moves_noncaptures<false>);
  ASSERT_EQ(start.size(), 20u);
  EXPECT_EQ(start[0], create_move(a2, a4));
  EXPECT_EQ(start[7], create_move(h2, h4));
  EXPECT_EQ(start[8], create_move(a2, a3));
  EXPECT_EQ(start[16], create_move(b1, a3));
  EXPECT_EQ(start[19], create_move(g1, h3));
  position p = fen_position("4k3/1P6/8/8/8/8/8/K7 w - - 0 1");
  std::vector<move> moves = generate(p, calculate_moves_noncaptures<false>);
  // A push to the last rank takes nothing, so its promotions belong to this stage. The king's
  // moves follow by target square: b1 is 1, a2 is 8, b2 is 9.
  std::vector<move> expected = {create_promotion(b7, b8, queen),
                                create_promotion(b7, b8, rook),
                                create_promotion(b7, b8, bishop),
                                create_promotion(b7, b8, knight),
                                create_move(a1, b1),
                                create_move(a1, a2),
                                create_move(a1, b2)};
  EXPECT_EQ(moves, expected);
}

TEST(StagedGenerationTest, DoubleCheckLeavesOnlyKingMoves) {
  // The rook on e4 and the knight on d3 both give check. A capture or block by another piece ends
  // just one of them, so the king has to move. It can go to d1 or f1, hence the quiet list is not
  // empty.
  position p = fen_position("4k3/8/8/8/4r3/3n4/3P4/R1B1K3 w Q - 0 1");
  for (move m : generate(p, calculate_moves_captures)) EXPECT_EQ(move_from(m), e1);
  std::vector<move> quiet = generate(p, calculate_moves_noncaptures<false>);
  EXPECT_FALSE(quiet.empty());
  for (move m : quiet) {
    EXPECT_EQ(move_from(m), e1);
    EXPECT_NE(move_kind_of(m), castle);
  }
}

// Castling is generated exactly under its rules: never in check, never through or onto an
// attacked square, never next to the enemy king.
TEST(StagedGenerationTest, Castling) {
  // Found moves must match in order too, the c-file castling first. A black rook on e2 gives check
  // and forbids both; on d2 it covers d1, which the king crosses; on c2 it covers the king's
  // target; on b2 it covers a square that just the castling rook passes, so both stay. In the
  // first Chess960 case the b1 rook shields its king from a1, and castling would leave the king
  // attacked on c1.
  struct {
    char const* fen;
    bool chess960;
    std::vector<move> castlings;
  } cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, {create_move(e1, c1, castle), create_move(e1, g1, castle)}},
      {"r3k2r/8/8/8/8/8/4r3/R3K2R w KQ - 0 1", false, {}},
      {"r3k2r/8/8/8/8/8/3r4/R3K2R w KQ - 0 1", false, {create_move(e1, g1, castle)}},
      {"r3k2r/8/8/8/8/8/2r5/R3K2R w KQ - 0 1", false, {create_move(e1, g1, castle)}},
      {"r3k2r/8/8/8/8/8/1r6/R3K2R w KQ - 0 1", false, {create_move(e1, c1, castle), create_move(e1, g1, castle)}},
      {"8/8/8/8/8/8/6k1/R3K2R w KQ - 0 1", false, {create_move(e1, c1, castle)}},
      {"4k3/8/8/8/8/8/8/rR1K4 w B - 0 1", true, {}},
      {"4k3/8/8/8/8/8/8/1R1K4 w B - 0 1", true, {create_move(d1, c1, castle)}},
      {"4k3/8/8/8/8/8/8/6KR w H - 0 1", true, {create_move(g1, g1, castle)}},
      {"4k3/8/8/8/8/8/8/R1K5 w A - 0 1", true, {create_move(c1, c1, castle)}},
      {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", true, {create_move(f1, g1, castle)}},
      {"1k6/8/8/8/8/8/8/RK4R1 w GA - 0 1", true, {create_move(b1, c1, castle), create_move(b1, g1, castle)}},
  };
  for (auto const& c : cases) {
    position p = fen_position(c.fen, c.chess960);
    std::vector<move> found;
    for (move m : generate(p, calculate_moves_noncaptures<false>))
      if (move_kind_of(m) == castle) found.push_back(m);
    EXPECT_EQ(found, c.castlings) << c.fen;
  }
}

TEST(StagedGenerationTest, EnPassantRules) {
  // En passant takes two pawns off one rank at once. With the king on a5 and a rook on h5,
  // capturing b5xc6 would open the rank, unless the knight on f5 keeps it closed. The bishop on f8
  // reaches a3 once c5 is empty. A king on b4 is in check from the c5 pawn, which the capture
  // removes; a check from c1 it leaves standing.
  struct {
    char const* fen;
    bool generated;
  } cases[] = {
      {"8/8/8/KPp4r/8/8/8/7k w - c6 0 1", false},   {"8/8/8/KPp2N1r/8/8/8/7k w - c6 0 1", true},
      {"8/8/8/1Pp4r/8/8/8/K6k w - c6 0 1", true},   {"5b2/8/8/2pP4/8/K7/8/7k w - c6 0 1", false},
      {"8/8/8/2pP4/1K6/8/8/7k w - c6 0 1", true},   {"8/8/8/2pP4/8/8/8/K1r4k w - c6 0 1", false},
      {"8/8/8/8/k1Pp3R/8/8/3K4 b - c3 0 1", false}, {"8/8/8/8/2Pp3R/8/8/k2K4 b - c3 0 1", true},
  };
  for (auto const& c : cases) {
    position p = fen_position(c.fen);
    bool found = false;
    for (move m : generate(p, calculate_moves_captures)) found |= move_kind_of(m) == en_passant;
    EXPECT_EQ(found, c.generated) << c.fen;
  }
}

// The move is played on a copy, after which the side to move is the mover's opponent, whose king
// is the one to test. The answer comes from the resulting board, independent of the generator
// under test.
bool gives_check(position const& p, move m) {
  position child = p;
  apply_move(child, m);
  color s = child.side_to_move;
  return is_square_attacked(child, s, child.king_pos[s], child.king_pos[s]);
}

// Every appended move is a legal quiet move; every legal quiet check is appended, except
// castling whose rook does not land on the enemy king's file.
void expect_quiet_check_contract(position const& p) {
  std::vector<move> quiet = sorted(generate(p, calculate_moves_noncaptures<false>));
  std::vector<move> checks = generate(p, calculate_moves_noncaptures<true>);
  for (move m : checks) EXPECT_TRUE(std::binary_search(quiet.begin(), quiet.end(), m)) << std::hex << m;
  std::vector<move> sorted_checks = sorted(checks);
  // Equal neighbours in the sorted list would mean a move appended twice, for example one that
  // gives check both directly and by discovery.
  EXPECT_EQ(std::adjacent_find(sorted_checks.begin(), sorted_checks.end()), sorted_checks.end());
  square enemy_king = p.king_pos[opponent(p.side_to_move)];
  for (move m : quiet) {
    if (!gives_check(p, m)) continue;
    // The rook lands beside the king, towards the centre: file 6 - 1 = 5 or 2 + 1 = 3. A castling
    // that checks other than down that file may be missing from the list.
    if (move_kind_of(m) == castle && file_of(move_to(m)) - (file_of(move_to(m)) == 6 ? 1 : -1) != file_of(enemy_king))
      continue;
    EXPECT_TRUE(std::binary_search(sorted_checks.begin(), sorted_checks.end(), m)) << std::hex << m;
  }
}

TEST(QuietChecksTest, ContractOnWalks) {
  char const* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "rnbqkb1r/pp1p1ppp/2p5/4P3/2B5/8/PPP1NnPP/RNBQK2R w KQkq - 0 1",
      "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
      "r3k2r/pb3p2/5npp/n2p4/1p1PPB2/6P1/P2N1PBP/R3K2R w KQkq - 0 1",
      "2r1kr2/8/8/8/8/8/8/2R1KR2 w FCfc - 0 1",
      // Batteries: moving the front piece discovers check.
      "4k3/8/8/4N3/8/8/8/K3R3 w - - 0 1",
      "7k/8/8/8/3N4/8/1Q6/K7 w - - 0 1",
      "6k1/8/8/8/8/1q6/8/4K1R1 b - - 0 1",
  };
  for (char const* fen : fens) {
    position root = fen_position(fen, true);
    walk(root, QM_REDUCED_TESTS ? 1 : 2, expect_quiet_check_contract);
  }
}

TEST(QuietChecksTest, Cases) {
  // Double check with the king shielding a line: the safe king moves.
  position shield = fen_position("4k3/8/8/8/4r3/3n4/8/4K2R w - - 0 1");
  EXPECT_TRUE(generate(shield, calculate_moves_noncaptures<true>).empty());
  // Here the rook on h1, the king on e1 and the enemy king on b1 share the first rank, so a king
  // move off that rank discovers check. In the position before, e8 is on no such line.
  position shield2 = fen_position("8/8/8/8/4r3/3n4/8/1k2K2R w - - 0 1");
  for (move m : generate(shield2, calculate_moves_noncaptures<true>)) EXPECT_EQ(move_from(m), e1);
  // A quiet promotion appends all four pieces.
  position promo = fen_position("8/1P6/8/8/8/8/8/K6k w - - 0 1");
  // No piece on b8 attacks h1, so these four are appended without giving check. The count also
  // shows that the king's quiet moves are left out.
  std::vector<move> promotions = generate(promo, calculate_moves_noncaptures<true>);
  ASSERT_EQ(promotions.size(), 4u);
  EXPECT_EQ(promotions[3], create_promotion(b7, b8, knight));
  // A knight between an own rook and the enemy king appends every move; off the line only checks.
  position discover = fen_position("R2N3k/8/8/8/8/8/8/K7 w - - 0 1");
  int knight_moves = 0;
  for (move m : generate(discover, calculate_moves_noncaptures<true>)) knight_moves += move_from(m) == d8;
  // From d8 the knight reaches b7, c6, e6 and f7. On f7 it attacks h8 itself as well, and still
  // counts once.
  EXPECT_EQ(knight_moves, 4);
  position direct = fen_position("7k/8/8/4N3/8/8/8/K7 w - - 0 1");
  EXPECT_EQ(sorted(generate(direct, calculate_moves_noncaptures<true>)),
            sorted({create_move(e5, f7), create_move(e5, g6)}));
  // Castling only when the rook lands on the enemy king's file, blocked or not.
  position f_file = fen_position("5k2/8/8/8/8/8/5P2/4K2R w K - 0 1");
  std::vector<move> castling = generate(f_file, calculate_moves_noncaptures<true>);
  // The rook lands on f1 behind its own pawn on f2, so this castling is appended although it gives
  // no check.
  EXPECT_NE(std::find(castling.begin(), castling.end(), create_move(e1, g1, castle)), castling.end());
  position g_file = fen_position("6k1/8/8/8/8/8/8/4K2R w K - 0 1");
  for (move m : generate(g_file, calculate_moves_noncaptures<true>)) EXPECT_NE(move_kind_of(m), castle);
}

}  // namespace
