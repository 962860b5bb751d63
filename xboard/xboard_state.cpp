// The xboard game: new games, FEN set-up, take-backs, entering moves and clock synchronisation.
#include "xboard/xboard_state.h"

#include <iostream>
#include <sstream>

#include "chess/fen.h"
#include "chess/notation.h"
#include "chess/zobrist.h"
#include "support/logger.h"

// Keeps the game's position, ply, history, stored positions and clock in step as moves are
// entered, taken back or replaced by a new set-up. Each stored position is the one before a move,
// so their number is the number of half-moves that can be undone. The clock functions compare the
// engine's own time with the GUI's and derive the overhead that later time planning holds back.
xboard_state::xboard_state(::context& ctx) : context(ctx), history(0) {
  book.open(ctx.self_dir);
  new_game();
}

void xboard_state::new_game() {
  pos.reset();
  ply = 1;
  // Until the GUI sends a time, the infinite clock also keeps sync_clock from learning anything.
  engine_clock = duration::infinity();
  history = seen_positions(pos.hash);
  bonus = duration();
  time_per_move = duration();
  if (mode != xboard_mode::analyze) mode = xboard_mode::play;
  book_allowed = true;
  engine_color = black;
  allowed_moves.clear();
  moves_since_sync = 0;
  undo_positions.clear();
}

bool xboard_state::set_position(std::string const& fen, std::string& error) {
  position parsed;
  // Parsing into a local leaves the running game untouched when the text is bad.
  if (!parse_fen(context, fen, parsed, &error)) return false;
  new_game();
  pos = parsed;
  history = seen_positions(pos.hash);
  book_allowed = false;
  allowed_moves.clear();
  engine_color = opponent(pos.side_to_move);
  return true;
}

bool xboard_state::undo(unsigned n) {
  if (n == 0 || undo_positions.size() < n) return false;
  ply -= static_cast<int32_t>(n);
  history.take_back(static_cast<int>(n));
  // With five positions stored and n = 2, index 3 is the position before the last two moves, and
  // three stay stored.
  pos = undo_positions[undo_positions.size() - n];
  undo_positions.resize(undo_positions.size() - n);
  allowed_moves.clear();
  moves_since_sync = 0;
  return true;
}

void xboard_state::play_move(move m) {
  // Stored before the move is made, as undo restores it unchanged.
  undo_positions.push_back(pos);
  // The history drops its oldest hashes itself before a search could write beyond it.
  play_and_record(pos, history, m);
  ply += 1;
  if (history.root_position > 109) write_output("1/2-1/2 (Draw)\n");
  allowed_moves.clear();
}

void xboard_state::sync_clock(duration gui_time, bool is_level) {
  int32_t const n = moves_since_sync;
  duration const tolerance = is_level ? duration::seconds(2) * n : duration::milliseconds(500) * n;
  if (n != 0 && !engine_clock.is_infinity()) {
    duration const d = engine_clock - gui_time;
    // Larger gaps are ignored as no measure of overhead. If the GUI's clock is 60 ms lower after
    // two moves, the first such reading adds 60 ms over 2 moves and the overhead becomes 30 ms; a
    // negative total counts as zero.
    if (duration::abs(d) < tolerance) {
      clock_discrepancy += d;
      discrepancy_moves += static_cast<uint64_t>(n);
      duration const average =
          clock_discrepancy >= duration() ? clock_discrepancy / static_cast<int64_t>(discrepancy_moves) : duration();
      if (communication_overhead > duration::milliseconds(500)) communication_overhead = duration::milliseconds(500);
      if (average != communication_overhead) {
        std::ostringstream line;
        line << "Updating communication overhead from " << communication_overhead.milliseconds() << " ms to "
             << average.milliseconds() << " ms \n";
        write_debug(line.str());
        communication_overhead = average;
      }
    }
  }
  moves_since_sync = 0;
}

std::string xboard_move_text(context const& ctx, position const& pos, move m) {
  if (ctx.chess960 && move_kind_of(m) == castle) return file_of(move_to(m)) == 6 ? "O-O" : "O-O-O";
  return move_to_coordinates(ctx, pos, m);
}

void print_xboard_move(context const& ctx, position const& pos, move m) {
  write_output(xboard_move_text(ctx, pos, m) + "\n");
}

void write_output(std::string const& text) {
  logger::output_lock guard;
  // The flush matters: a GUI reads through a pipe, where buffered text would be held back.
  std::cout << text << std::flush;
}

void write_debug(std::string const& text) {
  logger::output_lock guard;
  debug_stream() << text << std::flush;
}
