// Perft: counting the leaf nodes of the legal move tree, with the full generator or the two
// generator stages, and the drivers that compare counts with expected ones.
#pragma once

#include <cstdint>
#include <vector>

#include "chess/position.h"

// The move buffer of one counting run, shared by all levels of the recursion.
struct perft_buffer {
  static constexpr int capacity = 12000;
  move_info moves[capacity];
  move_info* top;

  perft_buffer() : top(moves) {}
  perft_buffer(perft_buffer const&) = delete;
  perft_buffer& operator=(perft_buffer const&) = delete;
};

// Adds the number of leaves at depth (>= 1) below p to count, with the full move generator.
void perft_count(perft_buffer& buffer, unsigned depth, position const& p, uint64_t& count);

// The same with the capture stage followed by the quiet stage.
void perft_count_split(perft_buffer& buffer, unsigned depth, position const& p, uint64_t& count);

// Counts depths 1 .. expected.size() with perft_count_split; a non-zero entry that differs
// writes "FAIL! Expected N moves." to the standard error stream and aborts.
void check_perft_split(position const& p, std::vector<uint64_t> const& expected);

// Counts depths 1 .. max_depth with perft_count (max_depth 0: the number of expected entries).
// With verbose set, each depth's count, time, time per leaf and rate go to the standard error
// stream. A count that differs from a non-zero expected entry writes "FAIL! Expected N moves."
// and aborts.
void perft(position const& p, std::vector<uint64_t> const& expected, uint64_t max_depth, bool verbose);
