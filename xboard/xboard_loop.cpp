// The xboard command loop: reads the protocol and console commands, keeps the game and starts,
// stops and restarts the search thread.
#include "xboard/xboard_loop.h"

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <thread>

#include "chess/fen.h"
#include "chess/legal_moves.h"
#include "chess/move_parser.h"
#include "chess/notation.h"
#include "chess/see.h"
#include "chess/zobrist.h"
#include "eval/eval_report.h"
#include "search/alpha_beta.h"
#include "selftest/perft.h"
#include "support/logger.h"
#include "support/system.h"
#include "support/text.h"
#include "support/version.h"
#include "xboard/edit_mode.h"
#include "xboard/xboard_thread.h"

namespace {

#if defined(QUILLMORE_ARM32)
// The ARM build is not made to use the population-count instruction, so the processor always
// offers what this build needs.
bool cpu_offers_needed_popcount() { return true; }

// A GUI shows the reason to the user before the engine goes away.
void check_cpu_features() {
  if (cpu_offers_needed_popcount()) return;
  write_output(
      "tellusererror Your CPU does not support the POPCNT instruction, but this version of Quillmore has been "
      "built to use this instruction. Please use a generic (but slower) version of Quillmore for your CPU.\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::exit(1);
}
#endif

// The largest transposition table size in MB that the memory option and a byte count of the
// platform can hold.
constexpr uint32_t max_memory_mb = static_cast<uint64_t>(SIZE_MAX >> 20) < static_cast<uint64_t>(INT32_MAX)
                                       ? static_cast<uint32_t>(SIZE_MAX >> 20)
                                       : static_cast<uint32_t>(INT32_MAX);

// The MultiPV range repeats the bounds that handle_command checks for "option", so change both
// together. "done=1" stays last because it tells the GUI that the list is complete.
std::string features() {
  std::string text;
  text += "feature analyze=1\n";
  text += "feature myname=\"" + version_string() + "\"\n";
  text += "feature setboard=1\n";
  text += "feature sigint=0\n";
  text += "feature variants=\"normal,fischerandom\"\n";
  text += "feature memory=1\n";
  text += "feature smp=1\n";
  text += "feature option=\"MultiPV -spin 1 1 99\"\n";
  text += "feature exclude=1\n";
  text += "feature done=1\n";
  return text;
}

std::string board_text(position const& pos) {
  std::string text = " +-----------------+\n";
  for (int rank = 7; rank >= 0; --rank) text += board_row(pos, rank);
  text += " +-----------------+\n";
  text += "   A B C D E F G H \n";
  return text;
}

// Reads an unsigned 32-bit decimal number at the start of text; pos moves past it.
bool read_uint32(std::string const& text, size_t& pos, uint32_t& value) {
  if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return false;
  uint64_t v = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    v = v * 10 + static_cast<uint64_t>(text[pos] - '0');
    // Checking after each digit keeps v within 32 bits before the next multiplication, so the
    // 64-bit sum cannot overflow. 4294967295 is accepted, 4294967296 refused with value untouched.
    if (v > UINT32_MAX) return false;
    ++pos;
  }
  value = static_cast<uint32_t>(v);
  return true;
}

// "level MPS BASE INC": BASE is minutes, or minutes:seconds.
bool parse_level(std::string const& args, int32_t& mps, duration& base, int32_t& inc) {
  std::istringstream in(args);
  std::string base_text;
  if (!(in >> mps >> base_text >> inc)) return false;
  size_t at = 0;
  uint32_t minutes = 0;
  uint32_t seconds = 0;
  if (!read_uint32(base_text, at, minutes)) return false;
  // "5:30" gives 5 * 60 + 30 = 330 seconds. Text left over after the seconds, or a colon without
  // digits, refuses the whole command.
  if (at < base_text.size()) {
    if (base_text[at] != ':') return false;
    ++at;
    if (!read_uint32(base_text, at, seconds) || at != base_text.size()) return false;
  }
  base = held_time_value(static_cast<int64_t>(minutes) * 60 + seconds, 1000);
  return true;
}

// Handles one input line at a time under the search thread's lock. Apart from the editor's lines
// and four words that leave a search running, a command first stops the search, then changes the
// game in handle_command, and follow_up decides whether to search again. Because the thread has
// been joined by then, commands may change the position, history and tables freely.
class xboard_session {
public:
  explicit xboard_session(context& ctx) : ctx_(ctx), game_(ctx), thread_(game_) {
    ctx.tt.init(static_cast<uint32_t>(ctx.memory));
    ctx.pawn_table.init(static_cast<uint64_t>(ctx.get_pawn_hash_size()));
  }

  // Handles one input line; false when the loop is to end.
  bool handle_line(std::string const& line, timestamp arrival) {
    std::string args;
    std::string const word = split(line, args, ' ');
    log_line(line);
    scoped_lock guard(thread_.lock);
    // No search has to be stopped here: "edit" itself came through thread_.stop, and follow_up
    // starts nothing in edit mode.
    if (game_.mode == xboard_mode::edit) return handle_edit_command(game_, line);
    // These words must not disturb a running search. "hard" and "easy" only set the flag that the
    // thread reads after announcing its move, so "easy" does not end pondering already under way.
    if (word == "hard" || word == "easy" || word == "." || word == "hint") {
      handle_during_search(word);
      return true;
    }
    // The lock is released inside stop while the thread ends. The returned move is nonzero only if
    // a search for the engine's own move was cut short; "?" plays it, other commands drop it.
    move const searched = thread_.stop(guard);
    bool follow = true;
    if (!handle_command(word, args, line, searched, follow)) return false;
    if (follow) follow_up(arrival);
    return true;
  }

private:
  void handle_during_search(std::string const& word) {
    if (word == "hard") {
      ctx_.ponder = true;
    } else if (word == "easy") {
      ctx_.ponder = false;
    } else if (word == ".") {
      write_output("Error (unknown command): .\n");
    } else {
      int16_t score = 0;
      move m = 0;
      int16_t eval = no_eval;
      ctx_.tt.lookup(game_.pos.hash, 0, 0, -infinite_score, infinite_score, score, m, eval);
      // The table's move is checked against the board before it is shown, since an entry need not
      // belong to this very position. Without a usable move the command prints nothing.
      if (m != 0 && is_legal_move(game_.pos, m)) write_output("Hint: " + xboard_move_text(ctx_, game_.pos, m) + "\n");
    }
  }

  void reply(std::string const& text) { write_output(text + "\n"); }

  // Changes the side to move for "white" and "black", keeping the position consistent; a refused
  // change leaves the game as it was, the engine's colour included.
  void set_side_to_move(color side, std::string const& word) {
    if (game_.pos.side_to_move != side) {
      // All changes go to a copy, so a position that fails the check is simply dropped.
      position changed = game_.pos;
      changed.side_to_move = side;
      changed.en_passant_square = 0;
      changed.hash = get_zobrist_hash(changed);
      std::string error;
      // The side that would not be on move must not stand in check.
      if (!changed.verify(error)) {
        reply("Error (command not legal now): " + word);
        return;
      }
      game_.pos = changed;
      game_.history.set(changed.hash, 0);
      game_.allowed_moves.clear();
    }
    // The engine takes the other colour, so after "white" it waits for White's move instead of
    // starting to think.
    game_.engine_color = opponent(side);
  }

  // An empty set means that all moves are allowed, so "nothing allowed" needs a placeholder, move
  // 0. The first "exclude" therefore fills the set with the legal moves before taking one out: of
  // 20 moves 19 remain. Including a move removes the placeholder again, and does nothing on an
  // empty set, where the move is allowed already.
  void restrict_root_moves(std::string const& word, std::string const& args) {
    bool const exclude = word == "exclude";
    if (args == "all") {
      game_.allowed_moves.clear();
      if (exclude) game_.allowed_moves.insert(move(0));
      return;
    }
    move m = 0;
    std::string error;
    if (!parse_move(game_.pos, args, m, error)) {
      reply("Error (bad command): Not a valid move");
      return;
    }
    if (exclude) {
      if (game_.allowed_moves.empty())
        for (move legal : legal_moves(game_.pos)) game_.allowed_moves.insert(legal);
      game_.allowed_moves.erase(m);
      if (game_.allowed_moves.empty()) game_.allowed_moves.insert(move(0));
    } else if (!game_.allowed_moves.empty()) {
      game_.allowed_moves.insert(m);
      game_.allowed_moves.erase(move(0));
    }
  }

  void list_moves(std::string const& args) {
    std::string text = "Possible moves:\n";
    for (move m : legal_moves(game_.pos)) {
      text += ' ';
      if (args == "long") {
        text += xboard_move_text(ctx_, game_.pos, m);
      } else if (args == "full") {
        text += move_to_long_algebraic(game_.pos, m);
      } else {
        text += move_to_san(game_.pos, m);
      }
      text += '\n';
    }
    write_output(text);
  }

  // Handles a command after the search has stopped; false for "quit". follow is cleared when
  // the follow-up step must not run.
  bool handle_command(std::string const& word, std::string const& args, std::string const& line, move searched,
                      bool& follow) {
    xboard_state& g = game_;
    // The empty branches in this chain are needed: without them, words such as "otim" or
    // "accepted" would reach the last branch and be tried as a move or a FEN.
    if (word == "xboard") {
      reply("");
    } else if (word == "quit") {
      return false;
    } else if (word == "?") {
      // Zero means that no search for the engine's own move was running, or that it had no best
      // move yet; pondering and analysis count as none.
      if (searched != 0) {
        write_output("move " + xboard_move_text(ctx_, g.pos, searched) + "\n");
        g.play_move(searched);
      } else {
        reply("Error (command not legal now): ?");
      }
    } else if (word == "protover") {
      write_output(features());
    } else if (word == "result") {
    } else if (word == "new") {
      g.new_game();
      // The depth limit belongs to the thread, so new_game does not reset it, and "setboard" keeps
      // it.
      thread_.depth_limit = -1;
    } else if (word == "force") {
      g.mode = xboard_mode::force;
    } else if (word == "random") {
    } else if (word == "post") {
      g.post = true;
    } else if (word == "nopost") {
      g.post = false;
    } else if (word == "accepted" || word == "rejected" || word == "computer") {
    } else if (word == "white") {
      set_side_to_move(white, word);
    } else if (word == "black") {
      set_side_to_move(black, word);
    } else if (word == "undo") {
      if (!g.undo(1)) reply("Error (command not legal now): undo");
    } else if (word == "remove") {
      // Two half-moves back, the same side is on move again. With only one stored, nothing is
      // taken back.
      if (!g.undo(2)) reply("Error (command not legal now): remove");
    } else if (word == "otim") {
    } else if (word == "time") {
      std::istringstream in(args);
      uint64_t centiseconds = 0;
      if (!(in >> centiseconds)) {
        reply("Error (bad command): Not a valid time command");
      } else {
        // A clock past zero arrives as a negative count, read modulo 2^64.
        duration const t = held_time_value(static_cast<int64_t>(centiseconds), 10);
        // The comparison needs the engine's own reading of its clock, so it comes before the GUI's
        // value replaces it. The count is in units of 10 ms: 6000 stands for 60 seconds.
        g.sync_clock(t, false);
        g.engine_clock = t;
      }
    } else if (word == "level") {
      int32_t mps = 0;
      int32_t inc = 0;
      duration base;
      if (!parse_level(args, mps, base, inc)) {
        reply("Error (bad command): Not a valid level command");
        follow = false;
      } else {
        g.sync_clock(base, true);
        g.moves_per_control = mps;
        g.engine_clock = base;
        // A nonzero time per move takes precedence over the clock in plan_move_time, so a new
        // level has to clear an earlier "st".
        g.time_per_move = duration();
        g.increment = held_time_value(inc, 1000);
      }
    } else if (word == "go") {
      g.mode = xboard_mode::play;
      g.engine_color = g.pos.side_to_move;
    } else if (word == "analyze") {
      g.mode = xboard_mode::analyze;
    } else if (word == "exit") {
      // Leaving analysis the engine waits for "go" instead of moving on its own.
      g.mode = xboard_mode::force;
      g.moves_since_sync = 0;
    } else if (word == "setboard") {
      // set_position starts a new game, which switches to play mode unless analysing; the flag
      // lets a forced game stay forced.
      bool const was_forced = g.mode == xboard_mode::force;
      std::string error;
      if (!g.set_position(args, error)) {
        reply("Error (bad command): Not a valid FEN position: " + error);
      } else if (was_forced) {
        g.mode = xboard_mode::force;
      }
    } else if (word == "st") {
      std::istringstream in(args);
      int64_t seconds = 0;
      if (!(in >> seconds)) {
        reply("Error (bad command): Not a valid st command");
      } else {
        // Zero would read as "no fixed time" in plan_move_time, so "st 0" becomes one second.
        g.time_per_move = held_time_value(seconds < 1 ? 1 : seconds, 1000);
      }
    } else if (word == "sd") {
      std::istringstream in(args);
      short depth = 0;
      if (!(in >> depth)) {
        reply("Error (bad command): Not a valid sd command");
      } else {
        // "sd 100" searches to depth 60 and "sd 0" to depth 1.
        thread_.depth_limit = depth < 1 ? 1 : depth > 60 ? 60 : depth;
      }
    } else if (word == "memory") {
      uint32_t mb = 0;
      if (!to_int(args, mb, 4, 4294967295u)) {
        reply("Error (bad command): Not a valid memory command");
      } else {
        // Larger requests are cut to the limit instead of refused, which also keeps the value
        // within the signed 32-bit memory option.
        if (mb > max_memory_mb) mb = max_memory_mb;
        ctx_.memory = static_cast<int32_t>(mb);
        ctx_.tt.init(mb);
        ctx_.pawn_table.init(static_cast<uint64_t>(ctx_.get_pawn_hash_size()));
      }
    } else if (word == "cores") {
      uint32_t cores = 0;
      if (!to_int(args, cores, 1, static_cast<unsigned>(get_cpu_count()))) {
        reply("Error (bad command): Not a valid cores command");
      } else {
        ctx_.thread_count = static_cast<int32_t>(cores);
      }
    } else if (word == "edit") {
      g.mode = xboard_mode::edit;
      // ply keeps the side to move for leave_edit_mode, because the position's own field now names
      // the colour of the pieces being placed, White first.
      g.ply = g.pos.side_to_move;
      g.pos.side_to_move = white;
    } else if (word == "usermove") {
      move m = 0;
      std::string error;
      if (!parse_move(g.pos, args, m, error)) {
        reply("Error (bad command): Not a valid move: " + error);
      } else {
        g.play_move(m);
      }
    } else if (word == "variant") {
      if (args == "normal") {
        ctx_.chess960 = false;
      } else if (args == "fischerandom" || args == "fisherrandom" || args == "frc") {
        ctx_.chess960 = true;
      } else {
        reply("Error (bad command): Not a valid variant");
      }
    } else if (word == "option") {
      std::string value;
      std::string const name = split(args, value, '=');
      uint32_t lines = 0;
      if (name != "MultiPV") {
        reply("Error (bad command): Not a known option");
      } else if (!to_int(value, lines, 1, 99)) {
        reply("Error (bad command): Not a valid value");
      } else {
        thread_.manager.set_multipv(lines);
      }
    } else if (word == "exclude" || word == "include") {
      restrict_root_moves(word, args);
    } else if (word == "moves") {
      list_moves(args);
    } else if (word == "fen") {
      reply(four_field_fen(g.pos, ctx_.chess960));
    } else if (word == "score" || word == "eval") {
      write_output(explain_eval(ctx_.pawn_table, g.pos));
    } else if (word == "hash") {
      reply(std::to_string(g.pos.hash));
    } else if (word == "see") {
      move m = 0;
      std::string error;
      if (!parse_move(g.pos, args, m, error)) {
        reply(error + ": " + line);
      } else {
        reply("See score: " + std::to_string(see(g.pos, m)));
      }
    } else if (word == "board") {
      write_output(board_text(g.pos));
    } else if (word == "perft") {
      perft(g.pos, {}, 999999, true);
    } else {
      move m = 0;
      std::string error;
      std::string fen_error;
      // The features do not ask for "usermove", so a GUI sends its moves bare and they arrive
      // here. Text that is no move is tried as a FEN; if both fail, the move parser's reason is
      // the one shown.
      if (parse_move(g.pos, line, m, error)) {
        g.play_move(m);
      } else if (!g.set_position(line, fen_error)) {
        reply(error + ": " + line);
      }
    }
    return true;
  }

  // Restarts analysis, or lets the engine move when it is its turn.
  void follow_up(timestamp arrival) {
    xboard_state& g = game_;
    if (g.mode == xboard_mode::analyze) {
      // The time counts from the arrival of the line, so waiting for the old search to end is part
      // of it.
      g.search_start = arrival;
      thread_.start(true);
      return;
    }
    if (g.mode != xboard_mode::play || g.pos.side_to_move != g.engine_color) return;
    g.search_start = arrival;
    move m = 0;
    // ply counts from 1, so the book serves up to White's 15th move (ply 29). A game set up from a
    // FEN or the editor does not use it.
    if (ctx_.own_book && g.book.is_open() && g.ply <= 29 && g.book_allowed) {
      std::vector<book_entry> const entries = g.book.get_entries(g.pos);
      if (!entries.empty()) m = pick_book_move(entries, g.rng).move;
    }
    // A nonzero answer from the recapture cache, which the search's best lines fill, is played
    // without a search.
    if (m == 0) m = g.recapture.check(g.pos).first;
    if (m == 0) {
      thread_.start(false);
      return;
    }
    write_output("move " + xboard_move_text(ctx_, g.pos, m) + "\n");
    g.play_move(m);
    // No thread runs for a move found at once, so the clock and the move count that
    // learn_from_time_used keeps for searched moves are updated here.
    duration const used = timestamp::now() - g.search_start;
    g.engine_clock -= used;
    g.engine_clock += g.increment;
    g.moves_since_sync += 1;
    write_debug("Elapsed: " + std::to_string(used.milliseconds()) + " ms\n");
  }

  // The order matters: thread_ is built from game_ and, being declared last, is destroyed first,
  // which joins the search before the game it uses goes away.
  context& ctx_;
  xboard_state game_;
  xboard_thread thread_;
};

}  // namespace

void xboard_loop(context& ctx, std::string first_line) {
#if defined(QUILLMORE_ARM32)
  check_cpu_features();
#endif
  xboard_session session(ctx);
  std::string line = std::move(first_line);
  for (;;) {
    // A line is read only when none is waiting, so a non-empty first line is handled before any
    // input. Clearing line after each command triggers the next read.
    if (line.empty() && !std::getline(std::cin, line)) {
      write_debug("EOF\n");
      break;
    }
    timestamp const arrival = timestamp::now();
    if (line.empty()) continue;
    bool const go_on = session.handle_line(line, arrival);
    line.clear();
    if (!go_on) break;
  }
}
