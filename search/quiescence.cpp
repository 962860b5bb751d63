// The quiescence search: stand pat, captures with delta pruning, quiet checks at the first ply
// and all evasions in check, on a budget of 40 plies.
#include "search/quiescence.h"

#include "chess/make_move.h"
#include "chess/piece_values.h"
#include "eval/evaluate.h"
#include "search/alpha_beta.h"
#include "search/move_generator.h"
#include "search/pool.h"

namespace {

constexpr int delta_margin = 50;

}  // namespace

int16_t quiescence_search(search_state& state, int ply, int qdepth, position const& pos, check_map const& checks,
                          int16_t alpha, int16_t beta, int16_t eval) {
  if (state.aborted()) return aborted_score;
  state.worker->pool->q_nodes.add();

  bool const in_check = checks[check_slot] != 0;
  // Mate takes precedence over the fifty-move draw, so a position in check is tested for a legal
  // move first.
  if (pos.halfmove_clock > 99) return in_check && has_no_legal_move(state, pos, checks) ? mated_in(ply) : 0;
  if (insufficient_material(pos)) return 0;
  if (qdepth == 0) return 0;

  bool const is_pv = alpha + 1 != beta;
  bool const first_ply = qdepth >= quiescence_budget;
  // The first ply also tries quiet checks, so its results go into the table one depth above those
  // of later plies.
  uint16_t const table_depth = first_ply ? 2 : 1;
  int16_t const alpha_in = alpha;
  transposition_table& tt = *state.tt;
  move table_move = 0;
  int16_t tt_score = 0;
  int result = tt.lookup(pos.hash, table_depth, uint8_t(ply), alpha, beta, tt_score, table_move, eval);
  if (result != 0 && !is_pv) return tt_score;

  int16_t best;
  move hash_move;
  if (in_check) {
    hash_move = table_move;
    best = aborted_score;
  } else {
    if (eval == no_eval) eval = evaluate_full(*state.pawn_table, pos);
    if (eval > alpha) {
      alpha = eval;
      if (eval >= beta) {
        // Stores the stand-pat score only when the lookup gave neither a score nor a move, so it
        // does not replace what the table already knows about this position.
        if (!state.aborted() && result == 0 && table_move == 0)
          tt.store(pos.hash, table_depth, uint8_t(ply), eval, alpha_in, beta, nullptr, state.tt_clock, eval);
        return eval;
      }
    }
    // The generator hands out a valid hash move first whatever its kind, so beyond the first ply a
    // quiet table move is dropped here.
    hash_move = first_ply || (table_move && is_capture(pos, table_move)) ? table_move : 0;
    best = eval;
  }

  color const s = pos.side_to_move;
  qsearch_move_generator gen(state, pos, checks, is_pv, first_ply);
  gen.hash_move = hash_move;
  move best_move = 0;
  for (move m; (m = gen.next()) != 0;) {
    piece_type const captured = is_capture(pos, m);
    position child = child_position(state, pos, m);
    check_map child_checks;
    calc_check_map(child_checks, child);
    bool const gives_check = child_checks[check_slot] != 0;
    // This catches a quiet hash move at the first ply, which the generator does not test for
    // giving check.
    if (captured == no_piece && !in_check && !gives_check) continue;

    // Delta pruning: even winning the victim and a margin cannot reach alpha.
    if (!is_pv && !in_check && !gives_check) {
      bool const pawn_to_last_ranks = type_of_code(pos.board[move_from(m)]) == pawn &&
                                      (s == white ? rank_of(move_to(m)) >= 6 : rank_of(move_to(m)) <= 1);
      if (!pawn_to_last_ranks) {
        // For example eval -400, a victim worth 300 and the margin 50 give -50; with alpha 0 the
        // move is skipped, and best still rises to at least -50 as a bound on what it could have
        // scored.
        int16_t v = int16_t(eval + piece_values[captured].mg + delta_margin);
        if (alpha >= v) {
          if (v > best) best = v;
          continue;
        }
      }
    }

    int16_t v = int16_t(
        -quiescence_search(state, ply + 1, qdepth - 1, child, child_checks, int16_t(-beta), int16_t(-alpha), no_eval));
    if (v > best) {
      if (v > alpha) {
        best_move = m;
        if (v >= beta) {
          best = v;
          break;
        }
        alpha = v;
      }
      best = v;
    }
  }

  // In check there is no stand pat, so without an evasion best still holds its starting value:
  // that is mate.
  if (best == aborted_score && in_check) return mated_in(ply);
  // Once aborted, children return aborted_score instead of real scores, so best must not reach the
  // table.
  if (!state.aborted())
    tt.store(pos.hash, table_depth, uint8_t(ply), best, alpha_in, beta, &best_move, state.tt_clock, eval);
  return best;
}
