// Perft counting with bulk counting of the last ply.
#include "selftest/perft.h"

#include <cstdlib>
#include <iostream>

#include "chess/check_map.h"
#include "chess/legal_moves.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "support/duration.h"

namespace {

// Adds the number of move sequences of exactly depth plies to count. All levels of the recursion
// share one buffer as a stack: a level appends its moves at buffer.top and resets it before
// returning. depth must be at least 1, since 0 would wrap around in the recursive call.
template <bool split>
void count_moves(perft_buffer& buffer, unsigned depth, position const& p, uint64_t& count) {
  move_info* start = buffer.top;
  check_map cm;
  calc_check_map(cm, p);
  // Generating in two parts must give the same total as the single call, which is what
  // check_perft_split relies on.
  if (split) {
    calculate_moves_captures(p, buffer.top, cm);
    calculate_moves_noncaptures<false>(p, buffer.top, cm);
  } else {
    calculate_moves(p, buffer.top, cm);
  }
  // On the last ply the length of the list is the count, so these moves need not be made.
  if (depth == 1) {
    count += uint64_t(buffer.top - start);
  } else {
    // The bound is read anew on each pass, which works because the child call puts buffer.top back
    // where it found it.
    for (move_info const* i = start; i != buffer.top; ++i) {
      position child = p;
      apply_move(child, i->move);
      count_moves<split>(buffer, depth - 1, child, count);
    }
  }
  buffer.top = start;
}

void fail_count(uint64_t expected) {
  // One piece, so that the dots of other perft threads cannot split the line.
  std::cerr << ("FAIL! Expected " + std::to_string(expected) + " moves.\n") << std::flush;
  std::abort();
}

}  // namespace

void perft_count(perft_buffer& buffer, unsigned depth, position const& p, uint64_t& count) {
  count_moves<false>(buffer, depth, p, count);
}

void perft_count_split(perft_buffer& buffer, unsigned depth, position const& p, uint64_t& count) {
  count_moves<true>(buffer, depth, p, count);
}

// expected[0] belongs to depth 1, and an entry of 0 means that the depth is counted but not
// compared.
void check_perft_split(position const& p, std::vector<uint64_t> const& expected) {
  perft_buffer buffer;
  for (size_t i = 0; i < expected.size(); ++i) {
    uint64_t count = 0;
    perft_count_split(buffer, unsigned(i + 1), p, count);
    if (expected[i] != 0 && expected[i] != count) fail_count(expected[i]);
  }
}

void perft(position const& p, std::vector<uint64_t> const& expected, uint64_t max_depth, bool verbose) {
  // A max_depth beyond the list is allowed; the extra depths are counted without a comparison.
  if (max_depth == 0) max_depth = expected.size();
  perft_buffer buffer;
  for (uint64_t i = 0; i < max_depth; ++i) {
    uint64_t depth = i + 1;
    if (verbose) std::cerr << "Calculating number of possible moves in " << depth << " plies:" << std::endl;
    uint64_t count = 0;
    timestamp start;
    perft_count(buffer, unsigned(depth), p, count);
    duration elapsed = timestamp() - start;
    if (verbose) {
      std::cerr << "Moves:     " << count;
      if (i < expected.size() && expected[i] == count) std::cerr << " (pass)";
      std::cerr << std::endl;
      std::cerr << "Took:      " << elapsed.milliseconds() << " ms" << std::endl;
      if (count != 0) {
        // Integer picoseconds with one decimal: 1 ms for 400000 moves gives 2500, printed as 2.5
        // ns.
        int64_t per = elapsed.picoseconds() / int64_t(count);
        std::cerr << "Time/move: " << per / 1000 << "." << (per / 100) % 10 << " ns" << std::endl;
        // Skipped for a zero duration, which has no meaningful rate.
        if (elapsed != duration()) std::cerr << "Moves/s:   " << elapsed.per_second(count) << std::endl;
      }
    }
    if (i < expected.size() && expected[i] != 0 && expected[i] != count) fail_count(expected[i]);
    if (verbose) std::cerr << std::endl;
  }
}
