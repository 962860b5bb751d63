// Perft counts with both counting variants, and the consistency of every position on the walks.
#include "selftest/perft.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "chess/rules_test_support.h"

namespace {

#if QM_REDUCED_TESTS
// Counts the leaves of the legal move tree with perft_count and perft_count_split and compares
// both with reference counts, taken from the three tables below and from EPD files. A second test
// walks the trees and checks the positions' derived fields and the move generators against each
// other. The last tests cover check_perft_split and the perft driver, with its printed report and
// the abort on a wrong count. leaf_limit and walk_limit cap the tabled counts up to which the
// first two tests go deeper.
constexpr uint64_t leaf_limit = 400000;
constexpr uint64_t walk_limit = 12000;
#else
constexpr uint64_t leaf_limit = 2500000;
constexpr uint64_t walk_limit = 60000;
#endif

// counts[i] is the number of leaves at depth i + 1. chess960 goes to the FEN reader along with the
// text.
struct perft_case {
  char const* fen;
  std::vector<uint64_t> counts;
  bool chess960;
};

// GoogleTest prints a test parameter through this operator, so a failure shows the FEN and not the
// raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, perft_case const& c) { return out << c.fen; }

// The 27 positions of the perft self-test.
const perft_case standard_cases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", {20, 400, 8902, 197281, 4865609, 119060324}, false},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
     {6, 264, 9467, 422333, 15833292, 706045033},
     false},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", {14, 191, 2812, 43238, 674624, 11030083, 178633661}, false},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", {48, 2039, 97862, 4085603, 193690690}, false},
    {"rnbqkb1r/pp1p1ppp/2p5/4P3/2B5/8/PPP1NnPP/RNBQK2R w KQkq -", {42, 1352, 53392}, false},
    {"8/5bk1/8/2Pp4/8/1K6/8/8 w - d6", {8, 104, 736, 9287, 62297, 824064}, false},
    {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3", {15, 126, 1928, 13931, 206379, 1440467}, false},
    {"5k2/8/8/8/8/8/8/4K2R w K -", {15, 66, 1198, 6399, 120330, 661072}, false},
    {"3k4/8/8/8/8/8/8/R3K3 w Q -", {16, 71, 1286, 7418, 141077, 803711}, false},
    {"r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq -", {26, 1141, 27826, 1274206}, false},
    {"r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq -", {44, 1494, 50509, 1720476}, false},
    {"2K2r2/4P3/8/8/8/8/8/3k4 w - -", {11, 133, 1442, 19174, 266199, 3821001}, false},
    {"8/8/1P2K3/8/2n5/1q6/8/5k2 b - -", {29, 165, 5160, 31961, 1004658}, false},
    {"4k3/1P6/8/8/8/8/K7/8 w - -", {9, 40, 472, 2661, 38983, 217342}, false},
    {"8/P1k5/K7/8/8/8/8/8 w - -", {6, 27, 273, 1329, 18135, 92683}, false},
    {"K1k5/8/P7/8/8/8/8/8 w - -", {2, 6, 13, 63, 382, 2217}, false},
    {"8/k1P5/8/1K6/8/8/8/8 w - -", {10, 25, 268, 926, 10857, 43261, 567584}, false},
    {"8/8/2k5/5q2/5n2/8/5K2/8 b - -", {37, 183, 6559, 23527}, false},
    {"r3k2r/8/8/8/3pPp2/8/8/R3K1RR b KQkq e3", {29, 829, 20501, 624871, 15446339, 485647607}, false},
    {"8/7p/p5pb/4k3/P1pPn3/8/P5PP/1rB2RK1 b - d3", {5, 117, 3293, 67197, 1881089, 38633283}, false},
    {"8/3K4/2p5/p2b2r1/5k2/8/8/1q6 b - -", {50, 279, 13310, 54703, 2538084, 10809689, 493407574}, false},
    {"rnbqkb1r/ppppp1pp/7n/4Pp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6", {31, 570, 17546, 351806, 11139762, 244063299}, false},
    {"8/p7/8/1P6/K1k3p1/6P1/7P/8 w - -", {5, 39, 237, 2002, 14062, 120995, 966152, 8103790}, false},
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - -", {24, 496, 9483, 182838, 3605103, 71179139}, false},
    {"r3k2r/p6p/8/B7/1pp1p3/3b4/P6P/R3K2R w KQkq -", {17, 341, 6666, 150072, 3186478, 77054993}, false},
    {"8/5p2/8/2k3P1/p3K3/8/1P6/8 b - -", {9, 85, 795, 7658, 72120, 703851, 6627106, 64451405}, false},
    {"r3k2r/pb3p2/5npp/n2p4/1p1PPB2/6P1/P2N1PBP/R3K2R w KQkq -", {33, 946, 30962, 899715, 29179893}, false},
};

// Chess960 castling where the king or the rook already stands on its target, rooks beside the
// king, an attack that only the castling rook shields, and the 218-move position. Reference
// counts from an independent engine.
const perft_case chess960_cases[] = {
    {"rk4r1/8/8/8/8/8/8/RK4R1 w GAga - 0 1", {23, 442, 10065, 218225}, true},
    {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", {13, 58, 1033, 5689}, true},
    {"4k3/8/8/8/8/8/8/R1K5 w A - 0 1", {14, 63, 1125, 6672}, true},
    {"4k3/8/8/8/8/8/8/3RK3 w D - 0 1", {15, 52, 866, 4965}, true},
    {"4k3/8/8/8/8/8/8/rR1K4 w B - 0 1", {7, 84, 1190, 18483}, true},
    {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", {24, 479, 10954, 237166}, true},
    {"2r1kr2/8/8/8/8/8/8/2R1KR2 w FCfc - 0 1", {22, 403, 8802, 184478}, true},
    {"qr1krb2/8/8/8/8/8/8/QR1KRB2 w EBeb - 0 1", {40, 1250, 45075, 1552544}, true},
    {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", {21, 528, 12189, 326672}, true},
    {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", {218, 99, 19073, 85043}, false},
};

// En passant captures that block a check (along a diagonal, along a rank) or that stay illegal: a
// diagonal pin through the victim's square, a blocked check that opens the king's rank. Reference
// counts from an independent engine.
const perft_case en_passant_cases[] = {
    {"5K2/7r/5n2/3pP3/8/b7/8/7k w - d6 0 1", {1, 28, 39, 989, 4347, 109597}, false},
    {"7K/8/B7/8/3Pp3/5N2/7R/5k2 b - d3 0 1", {1, 28, 39, 989, 4347, 109597}, false},
    {"7k/4b3/8/2KpP3/8/8/8/8 w - d6 0 1", {6, 72, 503, 6019, 42888, 529038}, false},
    {"7k/4q3/8/2KpP3/8/8/8/8 w - d6 0 1", {6, 136, 713, 15958, 88871, 2045727}, false},
    {"8/8/K6r/3pP3/8/8/8/7k w - d6 0 1", {6, 94, 499, 7931, 48912, 812061}, false},
    {"K6k/8/8/3pP3/8/8/8/7b w - d6 0 1", {4, 28, 166, 1719, 11047, 127505}, false},
    {"7k/4b3/8/2KpP2r/8/8/8/8 w - d6 0 1", {5, 108, 683, 14812, 94022, 2122879}, false},
};

position case_position(perft_case const& c) { return fen_position(c.fen, c.chess960); }

class PerftCountTest : public ::testing::TestWithParam<perft_case> {};

TEST_P(PerftCountTest, BothVariantsGiveTheReferenceCounts) {
  position p = case_position(GetParam());
  auto buffer = std::make_unique<perft_buffer>();
  std::vector<uint64_t> const& counts = GetParam().counts;
  // Depth 1 runs whatever its count is; after that the loop ends at the first count above
  // leaf_limit. With 2500000 the start position stops after depth 4, as depth 5 has 4865609
  // leaves.
  for (size_t i = 0; i < counts.size() && (i == 0 || counts[i] <= leaf_limit); ++i) {
    uint64_t full = 0, split = 0;
    perft_count(*buffer, unsigned(i + 1), p, full);
    perft_count_split(*buffer, unsigned(i + 1), p, split);
    EXPECT_EQ(full, counts[i]) << "depth " << i + 1;
    EXPECT_EQ(split, counts[i]) << "depth " << i + 1;
    // Move lists pushed during the recursion must all be popped again, as the same buffer serves
    // the next depth.
    EXPECT_EQ(buffer->top, buffer->moves);
  }
}

// Every position reached passes verification and its incremental fields equal the ones
// computed from scratch; the generators agree with each other and with is_valid_move.
TEST_P(PerftCountTest, EveryPositionOnTheWalkIsConsistent) {
  position root = case_position(GetParam());
  std::vector<uint64_t> const& counts = GetParam().counts;
  // counts[depth] belongs to depth + 1, so the loop moves on only while the next depth fits
  // walk_limit. The start position ends at depth 3: 8902 leaves fit, 197281 do not.
  int depth = 1;
  while (depth < int(counts.size()) && counts[depth] <= walk_limit) ++depth;
  walk(root, depth, [](position const& p) {
    expect_derived_fields_exact(p);
    std::vector<move> full = generate(p, calculate_moves);
    // The staged generators split the work into captures and the rest. Joined and sorted, they
    // must give the same list as the full generator; since the lists keep duplicates, a move
    // produced by both halves would show up too.
    std::vector<move> staged = generate(p, calculate_moves_captures);
    std::vector<move> quiet = generate(p, calculate_moves_noncaptures<false>);
    staged.insert(staged.end(), quiet.begin(), quiet.end());
    EXPECT_EQ(sorted(full), sorted(staged));
    check_map cm;
    calc_check_map(cm, p);
    for (move m : full) EXPECT_TRUE(is_valid_move(p, m, cm)) << m;
    if (testing::Test::HasFailure()) FAIL() << "stopped at a faulty position";
  });
}

INSTANTIATE_TEST_SUITE_P(Standard, PerftCountTest, ::testing::ValuesIn(standard_cases));
INSTANTIATE_TEST_SUITE_P(Chess960, PerftCountTest, ::testing::ValuesIn(chess960_cases));
INSTANTIATE_TEST_SUITE_P(EnPassant, PerftCountTest, ::testing::ValuesIn(en_passant_cases));

void check_epd(std::string const& name, bool chess960) {
  std::vector<epd_entry> entries = read_epd(name);
  // An empty or badly shortened file would otherwise pass with few comparisons or none.
  ASSERT_GE(entries.size(), 20u);
  auto buffer = std::make_unique<perft_buffer>();
  for (size_t n = 0; n < entries.size(); ++n) {
    epd_entry const& e = entries[n];
    position p = fen_position(e.fen, chess960);
    // All lines to depth 3 and a few to depth 4 on the slow builds, all to depth 4 otherwise.
    size_t depth = QM_REDUCED_TESTS ? (n < 3 ? 4 : 3) : e.counts.size();
    // A line with fewer counts than the chosen depth ends the loop early, before counts[d - 1] can
    // run past the end. On the reduced builds just the first three lines go to depth 4.
    for (size_t d = 1; d <= depth && d <= e.counts.size(); ++d) {
      uint64_t full = 0, split = 0;
      perft_count(*buffer, unsigned(d), p, full);
      perft_count_split(*buffer, unsigned(d), p, split);
      EXPECT_EQ(full, e.counts[d - 1]) << e.fen << " depth " << d;
      EXPECT_EQ(split, e.counts[d - 1]) << e.fen << " depth " << d;
    }
  }
}

TEST(PerftEpdTest, StandardPositions) { check_epd("perft-standard.epd", false); }

TEST(PerftEpdTest, Chess960Positions) { check_epd("perft-chess960.epd", true); }

TEST(PerftCheckSplitTest, MatchingCountsPassAndZeroEntriesAreSkipped) {
  position p = fen_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  // The real count at depth 2 is 400, so a 0 compared as a number would abort here. An empty list
  // asks for no depth at all.
  check_perft_split(p, {20, 0, 8902});
  check_perft_split(p, {});
}

TEST(PerftCheckSplitDeathTest, WrongCountAborts) {
  position p = fen_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  // Depth 1 is right, so the abort comes from depth 2, where 400 leaves meet an expected 401. The
  // pattern is a regular expression, hence the escaped full stop.
  EXPECT_DEATH(check_perft_split(p, {20, 401}), "FAIL! Expected 401 moves\\.");
}

TEST(PerftNoMovesTest, PositionWithoutMovesCountsZero) {
  auto buffer = std::make_unique<perft_buffer>();
  // The first position is checkmate, the second stalemate. A line that ends before the wanted
  // depth adds nothing, so depths 2 and 3 count 0 as well.
  for (char const* fen : {"7k/5QQ1/8/8/8/8/8/K7 b - - 0 1", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}) {
    position p = fen_position(fen);
    for (unsigned d = 1; d <= 3; ++d) {
      uint64_t count = 0;
      perft_count(*buffer, d, p, count);
      EXPECT_EQ(count, 0u) << fen;
    }
  }
}

}  // namespace

namespace {

// getline drops the line ends and yields no extra entry after a final newline, so an empty last
// entry means that the text ends with a blank line.
std::vector<std::string> lines_of(std::string const& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(PerftDriverTest, VerboseReportPerDepth) {
  position p = fen_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  testing::internal::CaptureStderr();
  perft(p, {20, 400, 8902, 197281}, 0, true);
  std::vector<std::string> lines = lines_of(testing::internal::GetCapturedStderr());
  ASSERT_GE(lines.size(), 4u * 5);
  EXPECT_EQ(lines[0], "Calculating number of possible moves in 1 plies:");
  EXPECT_EQ(lines[1], "Moves:     20 (pass)");
  // rfind with position 0 is a test for a prefix. The times differ from run to run, so just the
  // label and the unit are compared.
  EXPECT_EQ(lines[2].rfind("Took:      ", 0), 0u);
  EXPECT_EQ(lines[2].substr(lines[2].size() - 3), " ms");
  EXPECT_EQ(lines[3].rfind("Time/move: ", 0), 0u);
  EXPECT_EQ(lines[3].substr(lines[3].size() - 3), " ns");
  EXPECT_NE(lines[3].find('.'), std::string::npos);
  int depths = 0, passes = 0;
  for (auto const& line : lines) {
    depths += line.rfind("Calculating number of possible moves in ", 0) == 0;
    // The suffix has 7 characters; the size test comes first because size() - 7 would wrap round
    // on a shorter line.
    passes += line.size() > 7 && line.substr(line.size() - 7) == " (pass)";
  }
  EXPECT_EQ(depths, 4);
  EXPECT_EQ(passes, 4);
  EXPECT_EQ(lines.back(), "");
}

TEST(PerftDriverTest, NoMovesAndUncheckedDepths) {
  position mate = fen_position("7k/5QQ1/8/8/8/8/8/K7 b - - 0 1");
  testing::internal::CaptureStderr();
  // Mate gives 0 moves at both depths, which matches the expected zeros. The report then leaves
  // out the rate and the time per move, which would divide by zero.
  perft(mate, {0, 0}, 0, true);
  std::string text = testing::internal::GetCapturedStderr();
  EXPECT_NE(text.find("Moves:     0 (pass)\n"), std::string::npos);
  EXPECT_EQ(text.find("Time/move"), std::string::npos);
  EXPECT_EQ(text.find("Moves/s"), std::string::npos);

  position start = fen_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  testing::internal::CaptureStderr();
  // Without expected counts the third argument sets the depth, so the report ends with 3 plies and
  // marks nothing as passed.
  perft(start, {}, 3, true);
  text = testing::internal::GetCapturedStderr();
  EXPECT_NE(text.find("in 3 plies:"), std::string::npos);
  EXPECT_EQ(text.find("in 4 plies:"), std::string::npos);
  EXPECT_EQ(text.find("(pass)"), std::string::npos);

  testing::internal::CaptureStderr();
  // With the last argument false nothing is printed, and the 0 for depth 2 does not stop the run,
  // though 400 moves are found there.
  perft(start, {20, 0, 8902}, 0, false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(PerftDriverDeathTest, WrongCountAborts) {
  position p = fen_position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  // The first two depths match; depth 3 finds 8902 and stops on the expected 8903.
  EXPECT_DEATH(perft(p, {20, 400, 8903}, 0, false), "FAIL! Expected 8903 moves\\.");
}

}  // namespace
