// The full-width principal-variation search above the horizon: alpha_beta searches a node,
// process_move one move of it.
#pragma once

#include <cstdint>

#include "chess/check_map.h"
#include "chess/make_move.h"
#include "chess/position.h"
#include "eval/mate_scores.h"
#include "search/search_state.h"

// Depths are in sixths of a ply; a move normally costs 6.
constexpr int ply_depth = 6;
constexpr int horizon_depth = 47;
constexpr int max_full_width_ply = 59;
constexpr int quiescence_budget = 40;
// The depth of the positions after the root moves in an iteration of that many plies: the search
// is full width down to that ply.
constexpr int iteration_depth(int iteration) { return horizon_depth + ply_depth * (iteration - 1); }
// Beyond every score a position can have: the bounds of a full window.
constexpr int16_t infinite_score = mate_score;
constexpr int16_t aborted_score = -infinite_score;
constexpr int16_t pruned_score = -32001;
constexpr int16_t no_eval = infinite_score;
constexpr uint8_t no_square = 64;

constexpr int razor_margins[3] = {220, 250, 290};
constexpr int futility_margins[4] = {110, 130, 170, 210};
constexpr int null_move_min_depth = 53;
constexpr int null_move_reduction = 24;
constexpr int null_move_verify_depth = 78;
constexpr int iid_min_depth = 72;
constexpr int iid_reduction = 12;
constexpr int exchange_pruning_depth = 52;
constexpr int lmr_min_depth = 59;
constexpr int split_min_remaining = 4;  // remaining plies above this (depth 77 and more)

// pos after m, on a copy: the child's table bucket starts loading before the move is made, from
// an estimate of its hash, and again after it when the estimate was off.
inline position child_position(search_state& state, position const& pos, move m) {
  uint64_t const estimate = hash_after_move_estimate(pos, m);
  state.tt->prefetch(estimate);
  position child = pos;
  apply_move(child, m);
  if (child.hash != estimate) state.tt->prefetch(child.hash);
  return child;
}

// Score of the node for its side to move. checks is pos's check map; eval its static
// evaluation or no_eval; null_flag forbids the null move here.
int16_t alpha_beta(search_state& state, int depth, int ply, position& pos, check_map const& checks, int16_t alpha,
                   int16_t beta, uint8_t null_flag, int16_t eval, uint8_t last_capture_square);

// Score of m from the node's view: 0 for a repetition, pruned_score for a move skipped. index
// is the number of moves handed out before m, phase the generator's phase after m.
int16_t process_move(search_state& state, int depth, int ply, position const& pos, check_map const& checks,
                     int16_t alpha, int16_t beta, int16_t eval, uint8_t last_capture_square, uint8_t is_pv,
                     move const& m, int index, int phase, int16_t best);

// Neither side has a pawn and the end-game halves of the non-pawn material cannot mate.
bool insufficient_material(position const& pos);

// The side to move is checkmated (true) or not; used at the fifty-move limit.
bool has_no_legal_move(search_state& state, position const& pos, check_map const& checks);
