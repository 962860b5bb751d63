// The full-width search: draw detection, mate-distance pruning, table cut-offs, razoring,
// null move, internal iterative deepening, extensions, futility and exchange pruning,
// late-move reductions and the split after the first move.
#include "search/alpha_beta.h"

#include "chess/attacks.h"
#include "chess/legal_moves.h"
#include "chess/make_move.h"
#include "chess/see.h"
#include "eval/eval_params.h"
#include "eval/evaluate.h"
#include "search/move_generator.h"
#include "search/pool.h"
#include "search/quiescence.h"
#include "search/split_point.h"

// Searches a node by mutual recursion: alpha_beta first tries the answers that need no move loop,
// then hands its moves to process_move, which plays one on a copy, searches the child with the
// window negated and returns the score from the parent's view. Draw tests and mate bounds come
// before the table lookup, and the lookup before the static evaluation, which it may supply. Once
// the state is aborted, scores mean nothing, so the abort flag is tested before a result is
// stored.
bool insufficient_material(position const& pos) {
  if (pos.bitboards[white][pawn] | pos.bitboards[black][pawn]) return false;
  return pos.material[white].eg + pos.material[black].eg <= eval_values.insufficient_material_limit;
}

// Moves are written above the stack top, which is not advanced, so the space is free again on
// return. Check is not tested here: the caller does that first, or stalemate would count as mate.
bool has_no_legal_move(search_state& state, position const& pos, check_map const& checks) {
  move_info* top = state.move_stack_top;
  calculate_moves(pos, top, checks);
  return top == state.move_stack_top;
}

namespace {

// The node or a split point above it was stopped; a stopped split point also stops this state.
bool node_aborted(search_state& state) {
  if (state.aborted()) return true;
  for (split_point* sp = state.worker->active_split_point; sp; sp = sp->parent)
    if (sp->is_aborted()) {
      // Marking the state lets later tests of state.aborted(), which do not walk the split points,
      // see the stop.
      state.abort.store(1, std::memory_order_relaxed);
      return true;
    }
  return false;
}

bool pawn_on_seventh(position const& pos, color s) { return pos.bitboards[s][pawn] & rank_mask(s == white ? 6 : 1); }

// Histories reward the cut-off move and charge every quiet move tried before it.
void update_history(search_state& state, position const& pos, move_generator const& gen, move cut) {
  color s = pos.side_to_move;
  square to = move_to(cut);
  ++state.history_cut[s][type_of_code(pos.board[move_from(cut)])][to];
  for (move_info const* p = gen.parked_end; p < gen.current; ++p)
    ++state.history_tries[s][type_of_code(pos.board[move_from(p->move)])][move_to(p->move)];
}

}  // namespace

int16_t alpha_beta(search_state& state, int depth, int ply, position& pos, check_map const& checks, int16_t alpha,
                   int16_t beta, uint8_t null_flag, int16_t eval, uint8_t last_capture_square) {
  // Depth 53 less a normal move gives 47, still full width; one more gives 41 and goes to
  // quiescence.
  if (depth < horizon_depth || ply > max_full_width_ply)
    return quiescence_search(state, ply, quiescence_budget, pos, checks, alpha, beta, no_eval);
  if (node_aborted(state)) return aborted_score;
  pool_state& pool = *state.worker->pool;
  pool.ply_nodes[ply].add();

  bool in_check = checks[check_slot] != 0;
  // Mate on the board outranks the fifty-move draw; moves are generated only when in check.
  if (pos.halfmove_clock > 99) return in_check && has_no_legal_move(state, pos, checks) ? mated_in(ply) : 0;
  if (insufficient_material(pos)) return 0;

  bool const is_pv = alpha + 1 != beta;
  int16_t const alpha_in = alpha;
  // No line can do better than mating with the next move, or worse than being mated here.
  if (beta > mate_in(ply + 1)) beta = mate_in(ply + 1);
  if (alpha < mated_in(ply)) alpha = mated_in(ply);
  // At ply 3 the window is at most -31997 to 31996; if nothing is left of it, no move can matter.
  if (beta <= alpha) return alpha;

  transposition_table& tt = *state.tt;
  move hash_move = 0;
  int16_t tt_score = 0;
  int result = tt.lookup(pos.hash, uint16_t(depth), uint8_t(ply), alpha, beta, tt_score, hash_move, eval);
  // A PV node takes just an exact score; with a one-point window a bound is enough.
  if (result == tt_exact || (result != 0 && !is_pv)) return tt_score;

  int const r = (depth - horizon_depth) / ply_depth;
  color const s = pos.side_to_move;

  if (!is_pv && !in_check) {
    if (eval == no_eval) {
      eval = evaluate_full(*state.pawn_table, pos);
      if (!hash_move) tt.store(pos.hash, 0, uint8_t(ply), 0, 0, 0, nullptr, state.tt_clock, eval);
    }
    // Razoring: far below beta near the horizon, a quiescence search decides.
    if (r <= 2 && eval + razor_margins[r] < beta && !hash_move && beta > -mate_band && beta < mate_band &&
        !pawn_on_seventh(pos, s)) {
      // With r = 0, beta 100 and eval -130, the sum -130 + 220 = 90 is below beta, so the window
      // is -121 to -120 and a result below -120 is returned.
      int m = razor_margins[r];
      int16_t v =
          quiescence_search(state, ply, quiescence_budget, pos, checks, int16_t(beta - m - 1), int16_t(beta - m), eval);
      if (v < beta - m) return v;
    }
    // Null move: if passing still holds beta, so will a real move; verified at great depth.
    if (eval >= beta && !null_flag && beta > -mate_band && beta < mate_band && depth >= null_move_min_depth &&
        pos.material[s].mg != 0) {
      // The null move is made on pos itself, unlike real moves, so these fields are put back
      // afterwards.
      uint8_t const ep = pos.en_passant_square;
      uint64_t const hash = pos.hash;
      apply_null_move(pos);
      int16_t v;
      {
        null_move_guard guard(state.seen, pos.hash, ply);
        check_map null_checks;
        calc_check_map(null_checks, pos);
        v = int16_t(-alpha_beta(state, depth - null_move_reduction, ply + 1, pos, null_checks, int16_t(-beta),
                                int16_t(-beta + 1), 1, no_eval, no_square));
      }
      pos.en_passant_square = ep;
      pos.side_to_move = s;
      pos.hash = hash;
      if (v >= beta) {
        // A mate found after passing is not proven for a real move, so the score is lowered to
        // beta.
        if (v >= mate_band) v = beta;
        if (depth < null_move_verify_depth) return v;
        int16_t w =
            alpha_beta(state, depth - null_move_reduction, ply, pos, checks, alpha, beta, 1, eval, last_capture_square);
        if (w >= beta) return v;
      }
    }
  }

  // Internal iterative deepening: a shallower search finds a move to try first.
  if (!hash_move && depth >= iid_min_depth) {
    // The score is dropped; what counts is the move this search leaves in the table for the lookup
    // below.
    alpha_beta(state, depth - iid_reduction, ply, pos, checks, alpha, beta, 1, eval, last_capture_square);
    int16_t ignored;
    tt.lookup(pos.hash, uint16_t(depth), uint8_t(ply), alpha, beta, ignored, hash_move, eval);
  }

  move_generator gen(state, pos, checks, state.killers[s][ply]);
  gen.hash_move = hash_move;
  // pruned_score lies one below this start value, so a skipped move cannot become best, and an
  // unchanged best means that no move gave a score.
  int16_t best = aborted_score;
  move best_move = 0;
  int count = 0;
  for (move m; (m = gen.next()) != 0;) {
    int phase = int(gen.phase);
    int16_t v = process_move(state, depth, ply, pos, checks, alpha, beta, eval, last_capture_square, uint8_t(is_pv), m,
                             count, phase, best);
    ++count;
    if (v > best) {
      best = v;
      if (v > alpha) {
        best_move = m;
        // An aborted child returns -32000, negated to 32000, so it lands here too.
        if (v >= beta) {
          // A cut-off by an aborted child means nothing: it teaches the move tables nothing.
          if (is_quiet(pos, m) && !state.aborted()) {
            state.update_killers(s, ply, m);
            if (phase == phase_quiet_moves) update_history(state, pos, gen, m);
          }
          break;
        }
        alpha = v;
      }
    }
    // r must be 5 or more: depth 77 gives (77 - 47) / 6 = 5. count is 1 once per node, so this
    // split is tried at most once.
    if (count == 1 && r > split_min_remaining) {
      if (pool.any_idle.load(std::memory_order_relaxed))
        split(state, depth, ply, pos, checks, alpha, beta, eval, last_capture_square, is_pv, best, best_move, gen);
      if (state.aborted()) return aborted_score;
    }
  }

  // count includes skipped moves, so 0 means there was no legal move: mate or stalemate.
  if (count == 0) return in_check ? mated_in(ply) : 0;
  if (best == aborted_score) {
    if (!state.aborted())
      tt.store(pos.hash, uint16_t(depth), uint8_t(ply), alpha_in, alpha_in, beta, nullptr, state.tt_clock, eval);
    return alpha_in;
  }
  if (!state.aborted())
    tt.store(pos.hash, uint16_t(depth), uint8_t(ply), best, alpha_in, beta, &best_move, state.tt_clock, eval);
  return best;
}

int16_t process_move(search_state& state, int depth, int ply, position const& pos, check_map const& checks,
                     int16_t alpha, int16_t beta, int16_t eval, uint8_t last_capture_square, uint8_t is_pv,
                     move const& m, int index, int phase, int16_t best) {
  color const s = pos.side_to_move;
  square const to = move_to(m);
  piece_type const mover = type_of_code(pos.board[move_from(m)]);
  piece_type const captured = is_capture(pos, m);
  position child = child_position(state, pos, m);

  if (state.seen.is_repetition(child.hash, ply)) return 0;
  // Recorded before the child is searched, so that nodes below can recognise a return to it.
  state.seen.set(child.hash, ply);

  check_map child_checks;
  calc_check_map(child_checks, child);
  bool const in_check = checks[check_slot] != 0;

  int d = depth - ply_depth;
  bool extended = false;
  bool passed_push = false;
  if (child_checks[check_slot] != 0) {
    extended = true;
  } else if (mover == pawn && (rank_of(to) == (s == white ? 6 : 1) || rank_of(to) == (s == white ? 7 : 0) ||
                               !(passed_pawn_spans[s][to] & pos.bitboards[opponent(s)][pawn]))) {
    // Outside PV nodes this brings no extension but still exempts the push from the pruning below.
    passed_push = true;
    extended = is_pv;
  } else if (is_pv && captured != no_piece && to == last_capture_square && see(pos, m) >= 0) {
    extended = true;
  }
  // An extended move costs no depth; the ply limit ends such chains.
  if (extended) d = depth;

  uint8_t const child_capture_square = captured != no_piece ? uint8_t(to) : no_square;

  if (is_pv && index == 0)
    return int16_t(-alpha_beta(state, d, ply + 1, child, child_checks, int16_t(-beta), int16_t(-alpha), 0, no_eval,
                               child_capture_square));

  int const r = (depth - horizon_depth) / ply_depth;
  // While the best result is being mated, no move is skipped, since it may be the escape; the
  // start value is let through, as it is no result.
  if (!is_pv && !extended && phase == phase_quiet_moves && !in_check && !passed_push &&
      (best > -mate_band || best == aborted_score)) {
    // r is tested first because there are four margins. At r = 0, eval 50 and alpha 200 skip the
    // move, as 50 + 110 = 160.
    if (r <= 3 && int16_t(eval + futility_margins[r]) <= alpha) return pruned_score;
    if (depth - ply_depth <= exchange_pruning_depth && see(pos, m) < 0) return pruned_score;
  }

  int16_t v;
  if (!extended && index >= (is_pv ? 5 : 3) && phase >= phase_quiet_moves && !in_check && depth >= lmr_min_depth) {
    // In sixths of a ply: index 13 outside a PV node gives 2 + 6 + 6 = 14, index 5 in one gives 6.
    int reduction = (index - 3) / 5 + 6 + (is_pv ? 0 : 6);
    v = int16_t(-alpha_beta(state, d - reduction, ply + 1, child, child_checks, int16_t(-alpha - 1), int16_t(-alpha), 0,
                            no_eval, no_square));
    if (v > alpha)
      v = int16_t(-alpha_beta(state, d, ply + 1, child, child_checks, int16_t(-alpha - 1), int16_t(-alpha), 0, no_eval,
                              child_capture_square));
  } else {
    v = int16_t(-alpha_beta(state, d, ply + 1, child, child_checks, int16_t(-alpha - 1), int16_t(-alpha), 0, no_eval,
                            child_capture_square));
  }
  // The one-point window just shows that the move beats alpha; its score needs the full window,
  // unless v has reached beta and cuts off anyway.
  if (is_pv && v > alpha && v < beta)
    v = int16_t(-alpha_beta(state, d, ply + 1, child, child_checks, int16_t(-beta), int16_t(-alpha), 0, no_eval,
                            child_capture_square));
  return v;
}
