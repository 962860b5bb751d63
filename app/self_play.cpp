// Self-play: every move is one search of the calling thread with a fixed time per move.
#include "app/self_play.h"

#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "app/log_streams.h"
#include "chess/legal_moves.h"
#include "chess/notation.h"
#include "search/calc_manager.h"
#include "search/reports.h"
#include "search/seen_positions.h"
#include "support/logger.h"

namespace {

duration const time_per_move = duration::seconds(900);

// Ends the process from within self-play; the logger buffers are taken out of the standard
// streams first, so the exit does not write through buffers that are being destroyed.
[[noreturn]] void fail(char const* message) {
  std::cerr << message << std::endl;
  restore_log_streams();
  std::exit(1);
}

void write_run_stats(calc_manager& manager) {
  std::ostringstream& text = manager.stats_text();
  text.str("");
  uint64_t const full = manager.run_full_nodes();
  uint64_t const quiet = manager.run_q_nodes();
  duration const elapsed = manager.run_elapsed();
  uint64_t const total = full + quiet;
  text << "\nNode stats:\n";
  text << "  Total:            " << std::setw(14) << total << "\n";
  text << "  Full-width:       " << std::setw(14) << full << "\n";
  text << "  Quiescence:       " << std::setw(14) << quiet << "\n";
  if (total != 0) {
    if (elapsed != duration()) text << "  Nodes per second: " << std::setw(14) << elapsed.per_second(total) << "\n";
    text << "  Time per node:    " << std::setw(11) << static_cast<uint64_t>(elapsed.nanoseconds()) / total << " ns\n";
  }
  text << "\n";
  debug_stream() << text.str() << std::flush;
}

}  // namespace

void auto_play(context& ctx) {
  ctx.tt.init(static_cast<uint32_t>(ctx.memory));
  ctx.pawn_table.init(static_cast<uint64_t>(ctx.get_pawn_hash_size()));
  timestamp const run_start = timestamp::now();

  position pos;
  seen_positions history(pos.hash);
  def_new_best_move_callback callback(ctx);
  calc_manager manager(ctx);
  uint32_t move_number = 1;
  std::set<move> const all_moves;

  for (;;) {
    timestamp const move_start = timestamp::now();
    calc_result const result = manager.calc(pos, -1, move_start, time_per_move, time_per_move,
                                            static_cast<int32_t>(move_number), history, callback, all_moves);
    if (result.best_move == 0) break;
    manager.clear_abort();
    move const m = result.best_move;
    std::string line;
    if (pos.side_to_move == white) {
      char number[16];
      std::snprintf(number, sizeof number, "%3u.", move_number);
      line += number;
    }
    line += ' ';
    line += move_to_long_algebraic(pos, m);
    line += '\n';
    if (pos.side_to_move == black) {
      move_number += 1;
      line += "\n";
    }
    std::cout << line << std::flush;
    if (pos.side_to_move == black && ctx.moves != 0 && move_number > static_cast<uint32_t>(ctx.moves)) break;
    if (!is_legal_move(pos, m)) fail("\nNOT A VALID MOVE");
    play_and_record(pos, history, m);
    std::cerr << "Base evaluation (for white): " << pos.base_eval << " centipawns" << std::endl;
    // The history restarts at 0 after a capture or pawn move, so its index counts the quiet run.
    if (history.root_position > 110) fail("DRAW");
  }
  std::cerr << "\nRuntime: " << (timestamp::now() - run_start).milliseconds() << " ms " << std::endl;
  write_run_stats(manager);
}
