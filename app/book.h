// Opening book reader over "quillmore.book" (positions keyed by their Zobrist hash, a few weighted
// candidate moves each) and the rule that picks one candidate.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chess/position.h"

class random_generator;

// One candidate move of a book position.
struct book_entry {
  ::move move;
  int16_t weight;
};

class simple_book {
public:
  simple_book();
  virtual ~simple_book();
  simple_book(simple_book const&) = delete;
  simple_book& operator=(simple_book const&) = delete;

  // Opens directory + "quillmore.book"; a missing, short or malformed file leaves the book closed.
  bool open(std::string const& directory);
  void close();
  bool is_open() const { return state != nullptr; }
  // The candidates of the position in slot order; empty when closed or not in the book.
  std::vector<book_entry> get_entries(position const& p);

private:
  struct open_state;
  std::unique_ptr<open_state> state;
};

// Chooses uniformly among the first n entries, n being one plus the number of later entries that
// weigh at least -29 and no more than 15 below the first.
book_entry pick_book_move(std::vector<book_entry> const& entries, random_generator& rng);
