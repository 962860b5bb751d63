// The "perft" section: a fixed table of positions counted to known leaf totals with both perft
// variants, spread over worker threads that take the next position from a shared list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "search/context.h"
#include "support/thread.h"

struct perft_test_case {
  std::string fen;
  std::vector<uint64_t> expected;  // entry d - 1: leaf count at depth d
};

// The 27 positions of the section, in the order they are handed out.
std::vector<perft_test_case> perft_test_cases();

// The whole section with its banner; only ctx's thread count is read.
void perft_test(context& ctx);
// The same on the given table: the section fails unless every case was counted.
void perft_test(context& ctx, std::vector<perft_test_case> const& cases);

class perft_thread : public thread {
public:
  // The shared state is borrowed from the section: the table, the index of the next case to take,
  // the number of cases finished, and the mutex that guards both numbers.
  perft_thread(std::vector<perft_test_case> const* cases, std::size_t* next, std::size_t* finished, mutex* lock);
  ~perft_thread() override;
  void run() override;

private:
  std::vector<perft_test_case> const* cases_;
  std::size_t* next_;
  std::size_t* finished_;
  mutex* lock_;
};
