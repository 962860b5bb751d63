// The self-test sequence: each section checks one layer of the engine against known answers.
#include "selftest/self_test.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "chess/fen.h"
#include "chess/piece_values.h"
#include "chess/position.h"
#include "eval/endgame.h"
#include "eval/eval_params.h"
#include "eval/evaluate.h"
#include "selftest/consistency.h"
#include "selftest/context_isolation.h"
#include "selftest/perft_self_test.h"
#include "support/bits.h"
#include "support/duration.h"
#include "support/thread.h"

namespace {

// Checks the engine layer by layer, from bit helpers and time classes through evaluation tables,
// endgames and positions read from files to timed waits, context isolation and leaf counting.
// run_self_tests calls the sections in a fixed order and, after the first three, builds one
// context that it passes to the sections that parse positions. A section compares results with
// known answers or with a symmetry the engine must keep, and hands a mismatch to self_test_fail,
// which aborts. Most sections announce themselves and report their pass; for the others
// run_self_tests does both.
void popcount_section() {
  report_checking("popcount");
  for (int i = 0; i < 64; ++i) {
    uint64_t const bit = uint64_t(1) << i;
    check_popcount(bit, 1);
    // Subtracting 1 from a single bit sets all the bits below it: for i = 5, 32 has one bit and 31
    // has five. For i = 0 this checks the value 0.
    check_popcount(bit - 1, static_cast<uint64_t>(i));
  }
  report_pass();
}

void bitscan_section() {
  report_checking("bitscan");
  // The 32 even bits are set, so the indices found should be 0, 2, 4 up to 62.
  uint64_t const pattern = 0x5555555555555555ULL;
  std::string const value_text = std::to_string(pattern);

  // The sums weight every index by its place in the scan, so they also prove the direction.
  uint64_t v = pattern;
  uint64_t n = 0, sum = 0;
  // The k-th index from below is 2(k - 1), and adding 2(k - 1)k for k = 1 to 32 gives 21824.
  while (v != 0) {
    ++n;
    sum += static_cast<uint64_t>(bitscan(v)) * n;
    // Clears the lowest set bit, the one just reported. The loop ends at 0, so bitscan never
    // receives it.
    v &= v - 1;
  }
  if (n != 32 || sum != 21824)
    self_test_fail("Bitscan failed on " + value_text + ", got " + std::to_string(n) + ", " + std::to_string(sum) +
                   ", expected 32, 21824\n");

  v = pattern;
  n = 0;
  sum = 0;
  // From above, the k-th index is 64 - 2k, and adding (64 - 2k)k for k = 1 to 32 gives 10912. A
  // scan in the wrong direction would give the other sum.
  while (v != 0) {
    ++n;
    int const index = bitscan_reverse(v);
    sum += static_cast<uint64_t>(index) * n;
    // Removes the bit at the reported index; the v & (v - 1) step used above would drop the lowest
    // bit instead.
    v ^= uint64_t(1) << index;
  }
  if (n != 32 || sum != 10912)
    self_test_fail("Reverse bitscan failed on " + value_text + ", got " + std::to_string(n) + ", " +
                   std::to_string(sum) + ", expected 32, 10912\n");
  report_pass();
}

void time_classes_section() {
  report_checking("time classes");
  timestamp const t;
  timestamp const t2;
  timestamp const t3 = t2;
  // Two readings in a row may be equal, so t against t2 only rules out going backwards. After this
  // sleep of 2 ms, t4 has to be strictly later.
  std::this_thread::sleep_for(std::chrono::microseconds(2000));
  timestamp const t4;
  if (t > t2) self_test_fail("Timestamp error: t > t2\n");
  if (t2 != t3) self_test_fail("Timestamp error: t2 != t3\n");
  if (t4 <= t3) self_test_fail("Timestamp error: t4 <= t3\n");
#ifdef QUILLMORE_ARM32
  if (t3 >= t4) self_test_fail("Timestamp error: t3 >= t4\n");
#endif
  // 100 ms is stored as 100000 microseconds, which truncates to 0 whole seconds and multiplies out
  // to 100000000 nanoseconds.
  duration const d = duration::milliseconds(100);
  if (d.seconds() != 0) self_test_fail("duration::milliseconds(100).seconds() != 0\n");
  if (d.nanoseconds() != 100000000) self_test_fail("duration::milliseconds(100).nanoseconds() != 100000000\n");
  report_pass();
}

void phase_scaling_section() {
  report_checking("checking smoothness of game phase scaling");
  // Visits every material total between the two phase limits, both included. A score with equal
  // halves has to come out unchanged at each of them.
  for (int m = eval_values.phase_max_material; m >= eval_values.phase_min_material; --m) {
    int16_t const material = static_cast<int16_t>(m);
    if (phase_interpolate(score{20, 20}, material) != 20) self_test_fail("Scaling did not return correct value\n");
    // Fails if the interpolation rounds downward: 600.5 would become 600 and -600.5 would become
    // -601, leaving a sum of -1.
    if (phase_interpolate(score{618, 598}, material) + phase_interpolate(score{-618, -598}, material) != 0)
      self_test_fail("Scaling of negated score did not return negated value\n");
  }
  report_pass();
}

// Both halves of every pair are compared on their own.
bool rises(score const& lower, score const& higher) { return lower.mg < higher.mg && lower.eg < higher.eg; }
bool not_negative(score const& s) { return s.mg >= 0 && s.eg >= 0; }
bool not_above(score const& a, score const& b) { return a.mg <= b.mg && a.eg <= b.eg; }

// In both halves an increment may be at most a third of the start value, with the third truncated:
// a start of 50 allows 16 and rejects 17.
bool increments_normalized(file_set const& set) {
  for (score const& inc : set.inc) {
    if (inc.mg > set.start.mg / 3 || inc.eg > set.start.eg / 3) return false;
  }
  return true;
}

// Comparing neighbours is enough to order all four weights. Equal neighbours pass, so 30, 20, 20,
// 5 is accepted.
bool weights_not_rising(score const (&weights)[4]) {
  for (int i = 1; i < 4; ++i) {
    if (!not_above(weights[i], weights[i - 1])) return false;
  }
  return true;
}

void evaluation_section() {
  report_checking("evaluation");
  auto const& ev = eval_values;
  // Piece values must rise strictly in both halves, so equal values fail. The mobility entries are
  // those for the most squares a piece can reach on an empty board: 8, 13, 14 and 27.
  bool const sane = rises(piece_values[pawn], piece_values[knight]) &&
                    rises(piece_values[knight], piece_values[bishop]) &&
                    rises(piece_values[bishop], piece_values[rook]) && rises(piece_values[rook], piece_values[queen]) &&
                    not_negative(ev.knight_mobility[8]) && not_negative(ev.bishop_mobility[13]) &&
                    not_negative(ev.rook_mobility[14]) && not_negative(ev.queen_mobility[27]);
  if (!sane) self_test_fail("Evaluation values not sane\n");

  bool normalized = increments_normalized(ev.passed_set) && increments_normalized(ev.candidate_set);
  // A false result carries through the && chains, so the single message at the end covers all
  // these tables.
  for (int row = 0; row < 2; ++row) {
    normalized = normalized && increments_normalized(ev.isolated_set[row]) &&
                 increments_normalized(ev.doubled_set[row]) && increments_normalized(ev.connected_set[row]) &&
                 increments_normalized(ev.backward_set[row]);
  }
  // A cap that the table never reaches counts as a violation too.
  normalized = normalized && not_above(ev.knight_mobility_set.cap, ev.knight_mobility[8]) &&
               not_above(ev.bishop_mobility_set.cap, ev.bishop_mobility[13]) &&
               not_above(ev.rook_mobility_set.cap, ev.rook_mobility[14]) &&
               not_above(ev.queen_mobility_set.cap, ev.queen_mobility[27]);
  normalized = normalized && weights_not_rising(ev.shield_weight) && weights_not_rising(ev.storm_weight);
  if (!normalized) self_test_fail("Evaluation values not normalized\n");
  report_pass();
}

// evaluate_endgame must recognise each of these both as written and flipped. No scores are stored,
// because the section only demands that the two scores cancel.
char const* const recognised_endgames[] = {
    "8/3k4/8/8/5K2/8/8/8 w - - 0 1",      "8/8/2k5/4n1K1/8/8/8/8 w - - 0 1",    "8/6B1/8/8/8/7K/2k5/8 w - - 0 1",
    "5B2/8/8/2n5/8/8/2k4K/8 w - - 0 1",   "5b2/8/8/2B5/8/8/2k4K/8 w - - 0 1",   "4Q3/8/8/2q5/8/8/2k4K/8 w - - 0 1",
    "8/5K2/6R1/2r5/1k6/8/8/8 w - - 0 1",  "8/5K2/6R1/8/1k6/8/3b4/8 w - - 0 1",  "8/5K2/6R1/8/1k6/8/4n3/8 w - - 0 1",
    "r7/5K2/6R1/8/1k6/8/4n3/8 w - - 0 1", "r7/5K2/6R1/8/1k6/8/1b6/8 w - - 0 1", "3n4/K7/8/6Q1/4k3/8/8/5n2 w - - 0 1",
    "8/8/8/6Q1/K3k3/2q5/8/5b2 w - - 0 1", "8/8/8/6Q1/K3k3/8/7b/5b2 w - - 0 1",  "8/8/8/6Q1/K3k3/8/7n/5q2 w - - 0 1",
    "8/8/3k4/6P1/8/2K5/7n/8 w - - 0 1",   "1b6/8/8/6P1/4k3/2K5/8/8 w - - 0 1",  "8/7k/8/8/8/7P/7K/8 w - - 0 1",
    "8/7k/8/8/8/1B5P/7K/8 w - - 0 1",     "8/2b4k/8/8/3P4/3K4/2B5/8 w - - 0 1", "8/7k/8/8/3N4/3K4/2B5/8 w - - 0 1",
    "7k/8/8/1p6/8/8/8/6K1 b - - 0 1",     "7k/8/8/1p6/8/8/8/7K w - - 0 1",
};

void endgame_section(context& ctx) {
  report_checking("endgame evaluation");
  run_endgame_cases(ctx, endgame_cases());
  for (char const* fen : recognised_endgames) {
    std::string const flipped = flip_fen(fen);
    position const p = parse_fen_or_abort(ctx, fen);
    position const q = parse_fen_or_abort(ctx, flipped);
    int16_t s1 = 0, s2 = 0;
    if (!evaluate_endgame(p, s1)) self_test_fail(std::string("Not recognized as endgame: ") + fen + "\n");
    if (!evaluate_endgame(q, s2)) self_test_fail("Not recognized as endgame: " + flipped + "\n");
    // A score of 35 for the position needs -35 for its flipped form. The 16-bit operands are
    // promoted to int, so the sum cannot wrap.
    if (s1 + s2 != 0)
      self_test_fail("Difference in endgame evaluation: " + std::to_string(s1) + " " + std::to_string(s2) +
                     "\nFen: " + fen + "\n");
  }
  report_pass();
}

std::string pair_text(score const& s) { return std::to_string(s.mg) + " " + std::to_string(s.eg); }

void pst_symmetry_section() {
  report_checking("pst symmetry");
  for (int sq = 0; sq < 64; ++sq) {
    int const rank = sq / 8, file = sq % 8;
    for (int type = 1; type <= 6; ++type) {
      score const& own = pst[white][type][sq];
      // Square 12 has rank 1 and file 4, so its rank mirror is 6 * 8 + 4 = 52 and its file mirror
      // is 8 + 3 = 11.
      int const rank_mirror = (7 - rank) * 8 + file;
      int const file_mirror = rank * 8 + 7 - file;
      // Compared without a sign change: black entries carry the same sign as white ones.
      score const& other = pst[black][type][rank_mirror];
      // Testing white alone is enough. Black's table equals White's through the rank mirror, so
      // its left-right symmetry follows.
      score const& side = pst[white][type][file_mirror];
      if (own != other)
        self_test_fail("PST not symmetric for piece " + std::to_string(type) + ", squares " + std::to_string(sq) +
                       " and " + std::to_string(rank_mirror) + ": " + pair_text(own) + " " + pair_text(other) + "\n");
      if (own != side)
        self_test_fail("PST not symmetric for piece " + std::to_string(type) + ", squares " + std::to_string(sq) +
                       " and " + std::to_string(file_mirror) + ": " + pair_text(own) + " " + pair_text(side) + "\n");
    }
  }
  report_pass();
}

void condition_wait_section() {
  report_checking("condition wait");
  mutex m;
  scoped_lock lock(m);
  // Nothing signals this condition, so each wait is expected to run for its full time.
  condition never_signalled;
  for (int ms = 100; ms <= 1000; ms += 100) {
    duration const d = duration::milliseconds(ms);
    // Timestamps read the wall clock, so a clock that is set during the wait shows up as a wrong
    // length.
    timestamp const before;
    never_signalled.wait_for(lock, d);
    duration const waited = timestamp() - before;
    bool const early = waited < d;
    // Two tolerances apply: waking early or more than 1 ms late is only reported, while more than
    // 10 ms either way fails. For a 300 ms wait, 304 ms is reported and passes, 311 ms fails.
    if (waited > d + duration::milliseconds(1) || early) {
      std::string report = "Expected to wait: " + std::to_string(d.milliseconds()) +
                           " ms\nActually waited:  " + std::to_string(waited.milliseconds()) + " ms\n";
      if (early) report += "If there has been a leap second since last reboot, update your kernel and reboot!.\n";
      std::cerr << report << std::flush;
    }
    if (waited + duration::milliseconds(10) < d || waited > d + duration::milliseconds(10))
      self_test_fail("Difference is more than 10ms\n");
  }
  report_pass();
}

}  // namespace

void check_popcount(uint64_t value, uint64_t expected) {
  uint64_t const count = static_cast<uint64_t>(popcount(value));
  if (count != expected)
    self_test_fail("Popcount failed on " + std::to_string(value) + ", got " + std::to_string(count) + ", expected " +
                   std::to_string(expected) + "\n");
}

void fen_validation_section(context& ctx, std::istream& lines) {
  std::string line;
  // An empty line is parsed like any other and has to be rejected too.
  while (std::getline(lines, line)) {
    position p;
    std::string error;
    if (parse_fen(ctx, line, p, &error))
      self_test_fail("Fen of invalid position was not rejected.\nFen: " + line + "\n");
  }
}

void fen_validation_section(context& ctx) {
  // The path is joined without a separator, so a non-empty self_dir has to end in one.
  std::ifstream file(ctx.self_dir + "test/bad_fen.txt");
  if (file) fen_validation_section(ctx, file);
}

int lazy_evaluation_section(context& ctx, std::istream& lines) {
  int largest = 0;
  std::string line;
  while (std::getline(lines, line)) {
    position const p = parse_fen_or_abort(ctx, line);
    score base = p.base_eval;
    // Turned to the side to move before it is compared with the full evaluation: with Black to
    // move, {35, 20} becomes {-35, -20}.
    if (p.side_to_move == black) base = score{static_cast<int16_t>(-base.mg), static_cast<int16_t>(-base.eg)};
    // The phase comes from the mg halves of both sides' material added together.
    int16_t const material = static_cast<int16_t>(p.material[white].mg + p.material[black].mg);
    int const basic = phase_interpolate(base, material);
    int const full = evaluate_full(ctx.pawn_table, p);
    // Kept in 32 bits: the difference of two 16-bit values can pass the 16-bit range.
    int const difference = std::abs(full - basic);
    // The limit itself is accepted: a difference of 980 passes and 981 fails.
    if (difference > lazy_evaluation_limit)
      self_test_fail("Bug in lazy evaluation, full evaluation differs too much from basic evaluation:\nPosition:   " +
                     line + "\nCurrent:    " + std::to_string(basic) + "\nFull:       " + std::to_string(full) +
                     "\nDifference: " + std::to_string(difference) + "\n");
    largest = std::max(largest, difference);
  }
  return largest;
}

int lazy_evaluation_section(context& ctx) {
  std::ifstream file(ctx.self_dir + "test/testpositions.txt");
  // Without the file the result is 0, the same as when every position agrees exactly.
  return file ? lazy_evaluation_section(ctx, file) : 0;
}

bool run_self_tests() {
  popcount_section();
  bitscan_section();
  time_classes_section();

  context ctx;
  // Set up before the sections run, since lazy_evaluation_section hands this table to
  // evaluate_full.
  ctx.pawn_table.init(static_cast<uint64_t>(ctx.get_pawn_hash_size()));

  report_checking("static exchange evaluation");
  run_see_cases(ctx, see_cases());
  report_pass();

  report_checking("disambiguations");
  run_san_cases(ctx, san_cases());
  report_pass();

  phase_scaling_section();
  evaluation_section();
  endgame_section(ctx);
  pst_symmetry_section();

  report_checking("fen validation");
  fen_validation_section(ctx);
  report_pass();
  check_test_positions(ctx);

  report_checking("move generation");
  run_move_list_cases(ctx, move_list_cases());
  report_pass();

  move_legality_test(ctx);

  report_checking("zobrist hashing");
  run_zobrist_cases(ctx, zobrist_cases());
  report_pass();

  report_checking("lazy evaluation");
  // Printed after the pass line to show the room left under the limit: a largest difference of 900
  // leaves 80.
  int const largest = lazy_evaluation_section(ctx);
  report_pass();
  std::cout << "Max positional score difference: " << largest << std::endl;

  condition_wait_section();
  context_isolation_test();
  perft_test(ctx);

  std::cerr << "Self test passed" << std::endl;
  return true;
}
