// The xboard search thread: time planning, the search of the engine's move, its announcement,
// the learning from the time used, pondering and the thinking lines.
#include "xboard/xboard_thread.h"

#include <cstdio>
#include <sstream>

#include "chess/legal_moves.h"
#include "chess/notation.h"
#include "eval/mate_scores.h"
#include "search/time_policy.h"
#include "support/logger.h"

// Runs one search on its own thread: run plans the time, searches without holding the lock, then
// takes it to announce and play the move and to update the clock. With pondering on, it goes on to
// search the new position without a time limit. During a search on_new_best_move records the best
// move so far, which stop hands to the command loop. The game is read here without the lock, which
// works because commands that change it join this thread first.
move_time plan_move_time(xboard_state& game) {
  move_time t;
  // A fixed time per move sets only the deadline; the clock and the moves left play no part.
  if (game.time_per_move != duration()) {
    t.limit = duration::infinity();
    t.deadline = game.time_per_move;
  } else {
    // The moves left in this time control (none given: 0).
    uint64_t moves_to_go = 0;
    if (game.moves_per_control != 0) {
      uint64_t const period = 2 * static_cast<uint64_t>(game.moves_per_control);
      moves_to_go = (period + 2 - static_cast<uint64_t>(static_cast<int64_t>(game.ply)) % period) / 2;
    }
    // The game's ply counts from 1 at the start position.
    int64_t const moves = moves_to_plan(game.ply - 1, moves_to_go);
    t.limit = clock_share(game.engine_clock, game.bonus, moves, game.increment);
    t.deadline = game.engine_clock;
  }
  // With the starting values 50 + 10 = 60 ms are held back; sync_clock adjusts the second part.
  duration const overhead = game.internal_overhead + game.communication_overhead;
  t.limit = less_overhead(t.limit, overhead);
  t.deadline = less_overhead(t.deadline, overhead);
  return t;
}

void learn_from_time_used(xboard_state& game, duration limit, duration elapsed, duration extra_time) {
  std::ostringstream log;
  log << "Elapsed: " << elapsed.milliseconds() << " ms\n";
  std::string const raised = learn_from_elapsed(limit, elapsed, extra_time, game.bonus, game.internal_overhead);
  if (!raised.empty()) log << raised << "\n";
  write_debug(log.str());
  // A zero or negative time is not charged, so it cannot add to the clock.
  if (elapsed > duration()) game.engine_clock -= elapsed;
  game.engine_clock += game.increment;
  game.moves_since_sync += 1;
}

std::string thinking_line(context const& ctx, position const& root, int depth, int score, duration const& elapsed,
                          uint64_t nodes, move const* pv) {
  // The longest possible fields, with their spaces and the final zero, take 67 characters, so 96
  // suffice. Time is in hundredths of a second: 1234 ms prints as 123.
  char head[96];
  std::snprintf(head, sizeof head, "%2d %7d %6lld %10llu ", depth, score,
                static_cast<long long>(elapsed.milliseconds() / 10), static_cast<unsigned long long>(nodes));
  return head + pv_to_string(ctx, root, pv, false) + "\n";
}

xboard_thread::xboard_thread(xboard_state& g) : manager(g.context), game(&g) {}

xboard_thread::~xboard_thread() {
  stop_requested = true;
  manager.abort();
  join();
  best_so_far = 0;
}

move xboard_thread::stop(scoped_lock& guard) {
  stop_requested = true;
  // The search thread takes this same lock in run and on_new_best_move, so joining while holding
  // it could wait forever. The flag is set before the release, so run sees it and leaves the move
  // to the loop.
  guard.unlock();
  manager.abort();
  join();
  guard.lock();
  // A ponder or analysis line is no move the engine chose for itself.
  move const best = own_move_search ? best_so_far : 0;
  best_so_far = 0;
  own_move_search = false;
  return best;
}

void xboard_thread::start(bool unlimited_search) {
  // A thread that ended by itself still has to be joined before a new one starts. The caller holds
  // the lock, so stop must have come first; otherwise this could block.
  join();
  manager.clear_abort();
  stop_requested = false;
  best_so_far = 0;
  unlimited = unlimited_search;
  own_move_search = !unlimited_search;
  spawn();
}

void xboard_thread::run() {
  xboard_state& g = *game;
  if (!unlimited) {
    move_time const t = plan_move_time(g);
    calc_result const result =
        manager.calc(g.pos, depth_limit, g.search_start, t.limit, t.deadline, g.ply, g.history, *this, g.allowed_moves);
    scoped_lock guard(lock);
    if (stop_requested) return;
    // stop sets its flag under the lock before it aborts, so clearing after the check above cannot
    // wipe out its abort.
    manager.clear_abort();
    // From here on stop returns no move, so "?" cannot play a move from the ponder line.
    own_move_search = false;
    if (result.best_move != 0) {
      // The text is made before play_move, as it describes the move in the position it is played
      // from.
      write_output("move " + xboard_move_text(g.context, g.pos, result.best_move) + "\n");
      g.play_move(result.best_move);
      best_so_far = 0;
      bool const black_to_move = g.pos.side_to_move == black;
      std::ostringstream log;
      log << "  ; Current base evaluation: " << (black_to_move ? -g.pos.base_eval.mg : g.pos.base_eval.mg) << " "
          << (black_to_move ? -g.pos.base_eval.eg : g.pos.base_eval.eg) << " centipawns, forecast " << result.forecast
          << "\n";
      write_debug(log.str());
      // With pondering off this stays false and the thread ends below.
      unlimited = g.context.ponder;
    } else if (legal_moves(g.pos).empty()) {
      // Only a position without a legal move ends the game; excluded moves do not.
      if (result.forecast == mate_score) {
        write_output("1-0 (White wins)\n");
      } else if (result.forecast == -mate_score) {
        write_output("0-1 (Black wins)\n");
      } else {
        write_output("1/2-1/2 (Draw)\n");
      }
    }
    learn_from_time_used(g, t.limit, timestamp::now() - g.search_start, result.extra_time);
  }
  if (!unlimited) return;
  write_debug("Pondering...\n");
  // The lock is free again here, as the callback needs it. An "sd" limit does not apply: -1 is
  // passed in place of depth_limit.
  manager.calc(g.pos, -1, g.search_start, duration::infinity(), duration::infinity(), g.ply, g.history, *this,
               g.allowed_moves);
}

void xboard_thread::on_new_best_move(unsigned, position const& root, int depth, int, int score, uint64_t nodes,
                                     duration const& elapsed, move const* pv) {
  scoped_lock guard(lock);
  // Once the loop has asked for the stop, only a first best move is still taken.
  if (stop_requested && best_so_far != 0) return;
  std::string const line = thinking_line(game->context, position(root), depth, score, elapsed, nodes, pv);
  if (game->post) {
    write_output(line);
  } else {
    write_debug(line);
  }
  if (pv != nullptr) best_so_far = pv[0];
  // Kept for follow_up, which may answer the next move from it without a search.
  game->recapture.store(position(root), pv);
}
