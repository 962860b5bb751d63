// The game of the xboard front end: position, history, clocks and the learned time overheads,
// shared by the command loop and its search thread under the thread's mutex.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/book.h"
#include "app/recapture.h"
#include "chess/position.h"
#include "search/context.h"
#include "search/seen_positions.h"
#include "support/duration.h"
#include "support/random.h"

enum class xboard_mode { force = 0, play = 1, analyze = 2, edit = 3 };

struct xboard_state {
  explicit xboard_state(::context& ctx);

  // Standard start position, play mode (unless analysing) with the engine playing black.
  void new_game();
  // Sets up a FEN position as a new game; the game is unchanged when the text does not parse.
  bool set_position(std::string const& fen, std::string& error);
  // Takes back n half-moves; false when fewer are stored.
  bool undo(unsigned n);
  // Enters a legal move into the game (either side's).
  void play_move(move m);
  // Compares the engine's clock with the GUI's and learns the communication overhead.
  void sync_clock(duration gui_time, bool is_level);

  ::context& context;
  position pos;
  int32_t ply = 0;
  seen_positions history;
  simple_book book;
  duration engine_clock;
  duration bonus;
  xboard_mode mode = xboard_mode::force;
  color engine_color = black;
  int64_t moves_per_control = 0;
  duration increment;
  duration time_per_move;
  std::vector<position> undo_positions;
  bool post = true;
  bool book_allowed = false;
  duration internal_overhead = duration::milliseconds(50);
  duration communication_overhead = duration::milliseconds(10);
  timestamp search_start;
  int32_t moves_since_sync = 0;
  duration clock_discrepancy;
  uint64_t discrepancy_moves = 0;
  recapture_cache recapture;
  std::set<move> allowed_moves;
  random_generator rng;
};

// The text of a move as the engine announces it ("O-O"/"O-O-O" for Chess960 castling).
std::string xboard_move_text(context const& ctx, position const& pos, move m);
// Writes the move and a newline to the standard output.
void print_xboard_move(context const& ctx, position const& pos, move m);

// Writes one or more whole lines to the standard output without interleaving with other threads.
void write_output(std::string const& text);
// Writes whole lines to the debug stream the same way.
void write_debug(std::string const& text);
