// The evaluation's weights and the tables derived from them: one global set, written once at
// start-up by init_eval_values and read by every thread without locks afterwards.
#pragma once

#include <cstdint>

#include "chess/position.h"

// Both halves times n, each wrapped to 16 bits.
inline score times(score s, int n) { return score(s.mg * n, s.eg * n); }

// {start, rise, cap, base}: base up to start safe squares, then rising by rise up to cap.
struct mobility_set {
  score start, rise, cap, base;
};

// {start, inc[0..2]}: the a-file value and the increments for the b-, c- and d-files.
struct file_set {
  score start;
  score inc[3];
};

struct eval_parameters {
  score bishop_pair;
  score side_to_move_bonus;
  score imbalance_minor;
  score imbalance_trade;
  score centre_control;
  score connected_rooks;
  score rook_half_open_file;
  score rook_open_file;
  score rook_on_seventh;
  score knight_outpost;
  score knight_outpost_defended;
  score bishop_outpost;
  score bishop_outpost_defended;
  score passed_enemy_king;
  score passed_own_king;
  score passed_unstoppable;
  score passed_free_path;
  score passed_exponent;

  // Indexed by piece type.
  score tropism_weight[7];
  score pin_weight[7];
  score hanging_weight[7];
  score attacked_weight[7];
  score defended_by_pawn_weight[7];

  score trapped_rook[2];  // [0] castling right left, [1] none
  score shield_weight[4];
  score storm_weight[4];

  int16_t king_attack_unit[7];
  int16_t safe_check_weight[6];
  int16_t queen_contact_weight;
  int16_t rook_contact_weight;
  int16_t shield_divisor;

  mobility_set knight_mobility_set;
  mobility_set bishop_mobility_set;
  mobility_set rook_mobility_set;
  mobility_set queen_mobility_set;
  file_set doubled_set[2];
  file_set isolated_set[2];
  file_set backward_set[2];
  file_set connected_set[2];
  file_set candidate_set;
  file_set passed_set;

  // Derived tables.
  score knight_mobility[9];
  score bishop_mobility[14];
  score rook_mobility[15];
  score queen_mobility[28];
  score king_attack_table[200];
  score doubled_penalty[2][8];
  score isolated_penalty[2][8];
  score backward_penalty[2][8];
  score connected_bonus[2][8];
  score candidate_bonus[8];
  score passed_base[8];
  score passed_bonus[8][6];

  score initial_material;
  int32_t phase_max_material;
  int32_t phase_min_material;
  int16_t phase_range;
  int16_t insufficient_material_limit;
};

extern eval_parameters eval_values;

// Stores the defaults and derives the tables; needs the piece values. A second call does nothing.
void init_eval_values();

// The king-attack curve min(500, 0.7 i + i*i / 35) truncated, in exact integer arithmetic.
int king_attack_curve(int index);
