// Geometry tables and the magic attack lookups, the multipliers checked exhaustively.
#include "chess/attacks.h"

#include "chess/rules_test_support.h"

namespace {

// Checks the precomputed square tables and the magic lookups for sliding pieces, first against
// hand-written squares and then against a ray scan. The helper here turns square names into a
// bitboard, so expectations can be read off a board. Tests that look up slider attacks call
// init_magic_attack_tables first, which lets each run on its own. The exhaustive test takes
// ray_attacks as its reference, and the last test checks that reference by hand.
bitboard squares(std::initializer_list<char const*> names) {
  bitboard b = 0;
  for (char const* n : names) b |= square_bit(sq(n));
  return b;
}

TEST(GeometryTest, Tables) {
  EXPECT_EQ(between_squares[a1][h8], squares({"b2", "c3", "d4", "e5", "f6", "g7"}));
  EXPECT_EQ(between_squares[h8][a1], between_squares[a1][h8]);
  // Squares that share no rank, file or diagonal have nothing between them, and neither do equal
  // or adjacent squares.
  EXPECT_EQ(between_squares[a1][b3], 0u);
  EXPECT_EQ(between_squares[e1][e1], 0u);
  EXPECT_EQ(between_squares[e1][e2], 0u);
  EXPECT_EQ(between_squares[a4][e4], squares({"b4", "c4", "d4"}));
  EXPECT_EQ(pawn_attacks[white][a2], squares({"b3"}));
  EXPECT_EQ(pawn_attacks[white][h8], 0u);
  EXPECT_EQ(pawn_attacks[black][e7], squares({"d6", "f6"}));
  EXPECT_EQ(pawn_attacks[black][a1], 0u);
  // Files d, e and f on ranks 3 to 8 give 3 * 6 = 18 squares; on the a-file only two files remain.
  EXPECT_EQ(popcount(passed_pawn_spans[white][e2]), 18);
  EXPECT_EQ(passed_pawn_spans[white][e2] & rank_mask(2), squares({"d3", "e3", "f3"}));
  EXPECT_EQ(passed_pawn_spans[black][a2], squares({"a1", "b1"}));
  EXPECT_EQ(knight_attacks[a1], squares({"b3", "c2"}));
  EXPECT_EQ(popcount(knight_attacks[d4]), 8);
  EXPECT_EQ(king_attacks[h8], squares({"g8", "g7", "h7"}));
  // A ray leaves out its origin but includes the last square on the board, which between_squares
  // does not.
  EXPECT_EQ(rays[north_east][a1], between_squares[a1][h8] | square_bit(h8));
  EXPECT_EQ(rays[west][a1], 0u);
  EXPECT_EQ(rays[south_west][h8], between_squares[a1][h8] | square_bit(a1));
  // Ranks count from 0, so these are ranks 3 and 6, where a single push from the starting rank
  // lands.
  EXPECT_EQ(double_push_ranks[white], rank_mask(2));
  EXPECT_EQ(double_push_ranks[black], rank_mask(5));
}

TEST(MagicTest, SliderLookups) {
  init_magic_attack_tables();
  EXPECT_EQ(popcount(rook_attacks(a1, 0)), 14);
  EXPECT_EQ(rook_attacks(a1, 0), (file_mask(0) | rank_mask(0)) & ~square_bit(a1));
  EXPECT_EQ(rook_attacks(a1, squares({"a4", "d1"})), squares({"a2", "a3", "a4", "b1", "c1", "d1"}));
  // A blocker on the last square of a line changes nothing, since that square is attacked either
  // way.
  EXPECT_EQ(rook_attacks(a1, square_bit(h1)), rook_attacks(a1, 0));
  EXPECT_EQ(popcount(bishop_attacks(d4, 0)), 13);
  bitboard blocked = bishop_attacks(d4, square_bit(f6));
  EXPECT_TRUE(blocked & square_bit(e5));
  EXPECT_TRUE(blocked & square_bit(f6));
  EXPECT_FALSE(blocked & (square_bit(g7) | square_bit(h8)));
  EXPECT_EQ(queen_attacks(d4, 0), rook_attacks(d4, 0) | bishop_attacks(d4, 0));
}

TEST(MagicTest, GivenMultipliersAndTableLayout) {
  init_magic_attack_tables();
  EXPECT_EQ(rook_magics[a1].magic, 0x8080008040002010ULL);
  EXPECT_EQ(rook_magics[b1].magic, 0x4180200040008010ULL);
  EXPECT_EQ(rook_magics[h8].magic, 0x8010408409044026ULL);
  EXPECT_EQ(bishop_magics[a1].magic, 0x8040020084009082ULL);
  EXPECT_EQ(bishop_magics[b1].magic, 0x2820204050080ULL);
  EXPECT_EQ(bishop_magics[h8].magic, 0x6440020400408b09ULL);
  uint64_t rook_total = 0, bishop_total = 0;
  for (square s = 0; s < 64; ++s) {
    bool corner = s == a1 || s == h1 || s == a8 || s == h8;
    bool edge = file_of(s) == 0 || file_of(s) == 7 || rank_of(s) == 0 || rank_of(s) == 7;
    // The shift is 64 minus the number of mask bits: 6 + 6 for a rook in a corner, 6 + 5 on an
    // edge, 5 + 5 inside.
    EXPECT_EQ(rook_magics[s].shift, corner ? 52u : edge ? 53u : 54u) << s;
    // Doubled distance from the board's centre: 1 for the four central squares such as d4, then 3,
    // 5, and 7 on the rim.
    int ring = std::max(std::abs(2 * file_of(s) - 7), std::abs(2 * rank_of(s) - 7));
    unsigned bishop_shift = corner ? 58 : ring == 1 ? 55 : ring == 3 ? 57 : 59;
    EXPECT_EQ(bishop_magics[s].shift, bishop_shift) << s;
    // Each square's block starts where the previous one ends: a1 takes 2^12 = 4096 rook entries,
    // so b1 has offset 4096.
    EXPECT_EQ(rook_magics[s].offset, rook_total);
    EXPECT_EQ(bishop_magics[s].offset, bishop_total);
    EXPECT_EQ(64 - popcount(rook_magics[s].mask), int(rook_magics[s].shift));
    EXPECT_EQ(64 - popcount(bishop_magics[s].mask), int(bishop_magics[s].shift));
    rook_total += uint64_t(1) << (64 - rook_magics[s].shift);
    bishop_total += uint64_t(1) << (64 - bishop_magics[s].shift);
  }
  // For rooks the sum is 4 * 4096 + 24 * 2048 + 36 * 1024 = 102400.
  EXPECT_EQ(rook_total, uint64_t(rook_attack_entries));
  EXPECT_EQ(bishop_total, uint64_t(bishop_attack_entries));
}

// Every subset of every mask, looked up through the multipliers, gives the attacks found by
// scanning the rays.
TEST(MagicTest, EveryOccupancyOfEveryMaskIsExact) {
  init_magic_attack_tables();
  for (int kind = 0; kind < 2; ++kind)
    for (square s = 0; s < 64; ++s) {
      bitboard mask = (kind == 0 ? rook_magics : bishop_magics)[s].mask;
      bitboard subset = 0;
      do {
        bitboard expected = ray_attacks(s, subset, kind == 0 ? 0 : 4);
        bitboard got = kind == 0 ? rook_attacks(s, subset) : bishop_attacks(s, subset);
        ASSERT_EQ(got, expected) << (kind == 0 ? "rook " : "bishop ") << s << " " << subset;
        // Squares outside the mask never change the result.
        bitboard outside = ~mask & ~square_bit(s);
        ASSERT_EQ(kind == 0 ? rook_attacks(s, subset | outside) : bishop_attacks(s, subset | outside), expected);
        // Steps through all subsets of the mask and returns to 0 after the full mask. With mask
        // 101 the order is 000, 001, 100, 101, 000; the do-while lets the empty subset be tested
        // too.
        subset = (subset - mask) & mask;
      } while (subset);
    }
}

TEST(MagicTest, RayAttacksStopAtTheFirstBlocker) {
  // The blockers d6 and b4 are attacked themselves, but d7 and a4 behind them are not.
  EXPECT_EQ(ray_attacks(d4, squares({"d6", "b4", "d1"}), 0),
            squares({"d5", "d6", "c4", "b4", "e4", "f4", "g4", "h4", "d3", "d2", "d1"}));
  EXPECT_EQ(ray_attacks(a1, 0, 4), between_squares[a1][h8] | square_bit(h8));
}

}  // namespace
