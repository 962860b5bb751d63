// The search driver: root move ordering, iterative deepening with its time rules, and the root
// iteration that the master thread runs.
#include <algorithm>
#include <string>

#include "chess/check_map.h"
#include "chess/legal_moves.h"
#include "chess/make_move.h"
#include "chess/piece_values.h"
#include "eval/evaluate.h"
#include "search/alpha_beta.h"
#include "search/calc_manager.h"
#include "search/context.h"
#include "search/pool.h"
#include "support/logger.h"

namespace {

// Runs a root search between the calling thread and the master thread. calc orders the legal
// moves, hands them over, and for each depth clears done, signals the master and waits while it
// watches the time. process then goes through the root moves, keeps the best multipv lines sorted
// at the front of root_moves and reports them. The pool mutex guards this exchange: process
// releases it while searching, calc while waiting. After each iteration calc copies the list back
// and decides whether to go deeper.
constexpr int aspiration_margin = 40;

// Estimated change of the base evaluation for the mover, with a large bonus for captures (most
// valuable victim first, least valuable attacker first).
int32_t root_move_key(position const& p, move m) {
  color s = p.side_to_move, o = opponent(s);
  square from = move_from(m), to = move_to(m);
  piece_type t = type_of_code(p.board[from]);
  score delta = score() - pst[s][t][from];
  piece_type captured = no_piece;
  if (move_kind_of(m) == castle) {
    delta += pst[s][king][to];
    square base = s == white ? 0 : 56;
    bool king_side = file_of(to) == 6;
    uint8_t rights = p.castling_rights[s];
    // The rights are a bit set of rook files: the highest bit is the king-side rook, the lowest
    // the queen-side one. With bits 0 and 7 set, white's king-side rook goes from square 7 to 5.
    square rook_from = base + (king_side ? bitscan_reverse(rights) : bitscan(rights));
    square rook_to = base + (king_side ? 5 : 3);
    delta += pst[s][rook][rook_to] - pst[s][rook][rook_from];
  } else {
    captured = is_capture(p, m);
    if (captured != no_piece) {
      // A pawn taken en passant stands on the target's file but the mover's starting rank, not on
      // the target square.
      square victim = move_kind_of(m) == en_passant ? make_square(file_of(to), rank_of(from)) : to;
      delta += piece_values[captured] + pst[o][captured][victim];
    }
    if (move_kind_of(m) == promotion) {
      piece_type q = promotion_type(m);
      delta += score() - piece_values[pawn] + piece_values[q] + pst[s][q][to];
    } else {
      delta += pst[s][t][to];
    }
  }
  int32_t key = phase_interpolate(delta, int16_t(p.material[white].mg + p.material[black].mg));
  // Each point of victim value counts a million, and the attacker's value only separates captures
  // of equal victims: victim 300, attacker 100 adds 299999900.
  if (captured != no_piece) key += int32_t(piece_values[captured].mg) * 1000000 - piece_values[t].mg;
  return key;
}

void time_note(duration const& time_limit, duration const& deadline) {
  if (time_limit.is_infinity() && deadline.is_infinity()) return;
  std::string text;
  if (time_limit.is_infinity())
    text = "Time limit is unset with a deadline of " + std::to_string(deadline.milliseconds()) + " ms";
  else if (deadline.is_infinity())
    text = "Time limit is " + std::to_string(time_limit.milliseconds()) + " ms without deadline";
  else
    text = "Time limit is " + std::to_string(time_limit.milliseconds()) + " ms with deadline of " +
           std::to_string(deadline.milliseconds()) + " ms";
  logger::write_line(debug_stream(), text);
}

// The line of a root move: the move, then the table's moves while they are legal.
void collect_pv(transposition_table& tt, position const& root, move_data& md, int iteration) {
  position p = root;
  apply_move(p, md.pv[0]);
  int n = 1;
  // The line holds at most iteration moves, the root move included, so a cycle in the table cannot
  // prolong the walk.
  for (int k = 1; k < iteration && n < max_search_plies; ++k) {
    int16_t score = 0, eval = no_eval;
    move m = 0;
    tt.lookup(p.hash, 0, 0, -infinite_score, infinite_score, score, m, eval);
    if (!m) break;
    check_map checks;
    calc_check_map(checks, p);
    if (!is_valid_move(p, m, checks)) break;
    md.pv[n++] = m;
    apply_move(p, m);
  }
  md.pv[n] = 0;
}

// Stores the best line's moves again where the table lost them, for the next iteration's order.
void restore_pv(transposition_table& tt, position const& root, move_data const& md, uint8_t clock) {
  position p = root;
  apply_move(p, md.pv[0]);
  for (int k = 1; k < max_search_plies && md.pv[k]; ++k) {
    int16_t score = 0, eval = no_eval;
    move m = 0;
    tt.lookup(p.hash, 0, 0, -infinite_score, infinite_score, score, m, eval);
    if (m != md.pv[k]) tt.store(p.hash, 0, uint8_t(k), 0, 0, 0, &md.pv[k], clock, no_eval);
    apply_move(p, md.pv[k]);
  }
}

}  // namespace

// Runs on the master thread with the pool mutex released, so the callback is not called on the
// thread that waits in calc.
void master_worker_thread::report_lines(size_t k, size_t changed) {
  uint64_t nodes = pool->total_nodes();
  duration elapsed = timestamp::now() - start;
  auto send = [&](size_t line) {
    move_data const& md = root_moves[line];
    // A line that this search has not scored yet carries only its ordering key: not a score.
    if (!md.searched) return;
    callback->on_new_best_move(uint32_t(line + 1), root_position, md.depth, md.seldepth, md.move_info.key, nodes,
                               elapsed, md.pv);
  };
  if (callback->print_only_updates()) {
    send(changed);
  } else {
    for (size_t line = 0; line < k; ++line) send(line);
  }
}

// Entered and left with the pool mutex held. Both ways out leave done set; otherwise calc would
// keep waiting for an iteration that never ran.
void master_worker_thread::process(scoped_lock& lock) {
  if (root_moves.empty() || aborted()) {
    if (!done) {
      done = true;
      done_condition.signal();
    }
    return;
  }
  search_state& st = states[0];
  st.abort.store(0, std::memory_order_relaxed);
  // The line count may change while the iteration runs; it is read under the mutex.
  size_t const k = std::min<size_t>(multipv, root_moves.size());
  lock.unlock();

  transposition_table& tt = *st.tt;
  int const depth = iteration_depth(iteration);
  int16_t best = aborted_score;
  for (size_t i = 0; i < root_moves.size() && !aborted(); ++i) {
    move const m = root_moves[i].move_info.move;
    position child = root_position;
    apply_move(child, m);
    // Every root move starts from the game's own history and an empty move stack, so nothing left
    // by the previous move's search carries over.
    st.seen = root_seen;
    st.move_stack_top = st.move_stack;

    int16_t v;
    if (st.seen.is_repetition(child.hash, 1)) {
      v = 0;
    } else {
      st.seen.push(child.hash);
      check_map checks;
      calc_check_map(checks, child);
      // The child is scored from the opponent's side, so the window is negated and swapped: 10 to
      // 50 here is -50 to -10 there.
      auto search = [&](int lower, int upper) {
        return int16_t(
            -alpha_beta(st, depth, 1, child, checks, int16_t(-upper), int16_t(-lower), 0, no_eval, no_square));
      };
      if (best == aborted_score) {
        int16_t prev = int16_t(root_moves[i].move_info.key);
        if (prev == aborted_score) {
          v = search(-infinite_score, infinite_score);
        } else {
          // A previous score of 100 gives the window 60 to 140. A result on or beyond an edge is
          // only a bound, so the move is searched again with the full window. If a cast wraps near
          // the int16_t limits, lower ends up above upper, which also selects the full window.
          int lower = int16_t(prev - aspiration_margin), upper = int16_t(prev + aspiration_margin);
          if (lower <= -infinite_score) lower = -infinite_score;
          if (upper >= infinite_score) upper = infinite_score;
          if (lower >= upper) {
            v = search(-infinite_score, infinite_score);
          } else {
            v = search(lower, upper);
            if (!(lower < v && v < upper)) v = search(-infinite_score, infinite_score);
          }
        }
      } else {
        // The one-point window only asks whether the move beats the k-th line; a move that does is
        // searched again for its score.
        v = search(best, best + 1);
        if (v > best) v = search(best, infinite_score);
      }
    }

    if (v > best && !aborted()) {
      move_data& md = root_moves[i];
      md.move_info.key = v;
      md.depth = iteration;
      md.searched = true;
      // Counts plies up to the first one without nodes: with nodes at plies 1 to 7 and none at 8
      // the result is 7.
      int seldepth = 0;
      while (seldepth < max_full_width_ply && pool->ply_nodes[seldepth + 1].load() != 0) ++seldepth;
      md.seldepth = seldepth;
      collect_pv(tt, root_position, md, iteration);
      size_t j = i;
      // A move from beyond the first k climbs to index k - 1 whatever keys it passes, as those may
      // date from earlier iterations. From there only a higher score lifts it. With k = 2 and
      // lines of 50 and 30, a 40 ends at index 1 and the 30 moves to index 2.
      while (j > 0 && (j >= k || v > root_moves[j - 1].move_info.key)) {
        std::swap(root_moves[j], root_moves[j - 1]);
        --j;
      }
      report_lines(k, j);
      // The score to beat is that of the k-th line, not the first, so that lower reported lines
      // can still be replaced.
      if (i + 1 >= k) best = int16_t(root_moves[k - 1].move_info.key);
    }
  }

  lock.lock();
  done = true;
  done_condition.signal();
}

calc_result calc_manager::calc(position const& root, int32_t max_depth, timestamp const& start,
                               duration const& time_limit, duration const& deadline, int32_t clock,
                               seen_positions const& history, new_best_move_callback_base& callback,
                               std::set<move> const& searchmoves) {
  state& st = *state_;
  context& ctx = st.ctx;
  pool_state& pool = st.pool;

  int limit = ctx.max_depth.load(std::memory_order_relaxed);
  if (limit < 1 || limit > max_search_plies) limit = max_search_plies;
  if (max_depth >= 1 && max_depth < limit) limit = max_depth;

  resize_pool(st);
  {
    scoped_lock lock(st.pool_mutex);
    for (worker_thread* t : pool.threads)
      for (int i = 0; i < states_per_thread; ++i) t->states[i].age_history();
  }
  time_note(time_limit, deadline);

  check_map root_checks;
  calc_check_map(root_checks, root);
  move_info legal[max_moves];
  move_info* end = legal;
  calculate_moves(root, end, root_checks);
  for (move_info* p = legal; p < end; ++p) p->key = root_move_key(root, p->move);
  std::stable_sort(legal, end, [](move_info const& a, move_info const& b) { return a.key > b.key; });

  bool const untimed = time_limit.is_infinity() && deadline.is_infinity();
  duration running_limit = time_limit.is_infinity() ? deadline : time_limit;
  uint8_t const tt_clock = uint8_t(clock);

  std::vector<move_data> root_list;
  bool tt_first = false;
  int16_t tt_score = 0;
  // A restriction that names no legal move of this root restricts nothing.
  bool const restricted = !searchmoves.empty() &&
                          std::any_of(legal, end, [&](move_info const& mi) { return searchmoves.count(mi.move) != 0; });
  // Move 0 in searchmoves leaves the root list empty, and calc then returns without searching.
  if (!searchmoves.count(0)) {
    move tt_move = 0;
    int16_t eval = no_eval;
    ctx.tt.lookup(root.hash, 0, 0, 0, 0, tt_score, tt_move, eval);
    for (move_info* p = legal; p < end; ++p) {
      if (restricted && !searchmoves.count(p->move)) continue;
      move_data md{};
      md.move_info = *p;
      md.pv[0] = p->move;
      md.depth = 1;
      md.seldepth = 1;
      md.searched = false;
      if (p->move == tt_move) {
        root_list.insert(root_list.begin(), md);
        tt_first = true;
      } else {
        root_list.push_back(md);
      }
    }
  }

  calc_result result{};
  if (root_list.empty()) {
    bool black_to_move = root.side_to_move == black;
    if (root_checks[check_slot] != 0) {
      logger::write_line(debug_stream(), black_to_move ? "\nWHITE WINS" : "BLACK WINS");
      result.forecast = black_to_move ? mate_score : -mate_score;
    } else {
      logger::write_line(debug_stream(), black_to_move ? "\nDRAW" : "DRAW");
      result.forecast = 0;
    }
    return result;
  }

  // The table's score counts only if its move made it into the root list; otherwise the static
  // evaluation is the first forecast.
  int16_t const forecast = tt_first ? tt_score : evaluate_full(ctx.pawn_table, root);
  move first_line[2] = {root_list[0].move_info.move, 0};
  callback.on_new_best_move(1, root, 1, 0, forecast, 0, duration(), first_line);

  // Counts all legal moves, not the restricted list, so a choice that searchmoves narrows to one
  // move is still searched.
  if (end - legal == 1 && !untimed) {
    result.forecast = forecast;
    result.best_move = root_list[0].move_info.move;
    return result;
  }

  scoped_lock lock(st.pool_mutex);
  master_worker_thread& master = pool.master();
  master.root_position = root;
  master.root_moves = root_list;
  master.root_seen = history;
  // Keeps the root index at 149 or less, which leaves 60 of the 210 entries for the search. An
  // index of 155 drops the 6 oldest hashes.
  master.root_seen.slide(master.root_seen.root_position - seen_positions::max_root_position);
  master.callback = &callback;
  master.start = start;
  for (worker_thread* t : pool.threads)
    for (int i = 0; i < states_per_thread; ++i) t->states[i].tt_clock = tt_clock;

  duration extra_total;
  for (int d = std::min(2, limit); d <= limit && !st.abort.load(std::memory_order_acquire) && master.started; ++d) {
    master.iteration = d;
    // Cleared under the mutex before the signal, so the master cannot set it before calc waits.
    // The loop below tests it again after each wake-up, which covers spurious ones.
    master.done = false;
    master.wakeup.signal();
    while (!master.done) {
      // After a stop the master is already on its way out: wait for it without a time-out.
      if (untimed || st.abort.load(std::memory_order_acquire)) {
        master.done_condition.wait(lock);
        continue;
      }
      duration elapsed = timestamp::now() - start;
      if (elapsed <= running_limit) {
        duration rest = running_limit - elapsed;
        master.done_condition.wait_for(lock, rest < duration::microseconds(1) ? duration::microseconds(1) : rest);
        continue;
      }
      logger::write_line(debug_stream(), "Triggering search abort due to time limit at depth " + std::to_string(d));
      st.abort.store(true, std::memory_order_release);
      pool.abort_all();
      pool.wait_for_master_idle(lock);
    }

    std::vector<move_data> const& iteration_result = master.root_moves;
    // Extra time for a changed best move, unless the search has already been stopped.
    if (iteration_result[0].move_info.move != root_list[0].move_info.move && !untimed && !time_limit.is_infinity() &&
        time_limit.seconds() >= 1 && d >= 5 && timestamp::now() - start >= time_limit / 10 &&
        !st.abort.load(std::memory_order_acquire)) {
      // Each grant is a third of the original limit, cut at the deadline. With a 6 s limit and a 9
      // s deadline, the first change adds 2 s, the second 1 s, the third nothing.
      duration extra = time_limit / 3;
      if (running_limit + extra > deadline) extra = deadline - running_limit;
      if (extra.count() > 0 && extra.milliseconds() >= 1) {
        extra_total += extra;
        running_limit += extra;
        logger::write_line(debug_stream(),
                           "PV changed, adding " + std::to_string(extra.milliseconds()) + " ms extra search time.");
      }
    }
    // Must follow the comparison above, which needs the previous best move. A stopped iteration is
    // taken over too, since process does not store scores once aborted.
    root_list = iteration_result;
    restore_pv(ctx.tt, root, root_list[0], tt_clock);

    if (!untimed && !time_limit.is_infinity()) {
      duration elapsed = timestamp::now() - start;
      // With a running limit of 5 s, no new depth starts after 3 s, as it would be unlikely to
      // finish. Searches with only a deadline skip this test.
      if (elapsed > running_limit * 3 / 5 && d < limit && !st.abort.load(std::memory_order_acquire)) {
        logger::write_line(debug_stream(), "Not increasing depth due to time limit. Elapsed: " +
                                               std::to_string(elapsed.milliseconds()) + " ms");
        break;
      }
    }
  }
  pool.wait_for_master_idle(lock);

  move_data const& best = root_list[0];
  // Before any move was scored the key is only an ordering key: keep the first forecast.
  result.forecast = best.searched ? int16_t(best.move_info.key) : forecast;
  result.best_move = best.move_info.move;
  result.ponder_move = best.pv[1];
  result.extra_time = extra_total;

  duration elapsed = timestamp::now() - start;
  write_search_statistics(st, elapsed);
  pool.accumulate_node_stats(elapsed);
  // Counts left here would carry into the next search, where process derives seldepth from
  // ply_nodes.
  for (auto& n : pool.ply_nodes) n.store(0);
  pool.q_nodes.store(0);
  return result;
}
