// Default evaluation weights and the derivation of the per-count and per-file tables.
#include "eval/eval_params.h"

#include <algorithm>
#include <cmath>

#include "chess/piece_values.h"

// Builds the one global weight set that the evaluation reads. init_eval_values first writes the
// literal defaults through store_defaults, then turns them into lookup tables, so that those terms
// become plain array reads. Order matters inside it: the sets must be stored before a table is
// derived from them, and passed_bonus is computed last because it reads passed_base. The phase
// bounds come from piece_values, which must be filled before the call.
eval_parameters eval_values;

namespace {

void store_defaults(eval_parameters& v) {
  v.bishop_pair = score{52, 33};
  v.side_to_move_bonus = score{9, 0};
  v.imbalance_minor = score{57, 31};
  v.imbalance_trade = score{133, 52};
  v.centre_control = score{4, 1};
  v.connected_rooks = score{1, 4};
  v.rook_half_open_file = score{10, 7};
  v.rook_open_file = score{23, 14};
  v.rook_on_seventh = score{18, 32};
  v.knight_outpost = score{11, 12};
  v.knight_outpost_defended = score{17, 29};
  v.bishop_outpost = score{1, 8};
  v.bishop_outpost_defended = score{9, 10};
  v.passed_enemy_king = score{0, 6};
  v.passed_own_king = score{1, 4};
  v.passed_unstoppable = score{2, 8};
  v.passed_free_path = score{0, 6};
  // Held in hundredths: 207 stands for the power 2.07 once passed_curve divides by 100.
  v.passed_exponent = score{207, 152};

  // Pawn, knight, bishop, rook, queen; the none and king entries stay zero.
  score const tropism[5] = {{3, 1}, {3, 1}, {1, 1}, {3, 1}, {1, 1}};
  score const pin[5] = {{0, 0}, {1, 43}, {10, 10}, {17, 1}, {3, 1}};
  score const hanging[5] = {{1, 19}, {8, 10}, {22, 10}, {20, 23}, {28, 11}};
  score const attacked[5] = {{1, 18}, {0, 14}, {6, 7}, {14, 18}, {25, 6}};
  score const defended[5] = {{0, 10}, {8, 4}, {4, 5}, {9, 5}, {0, 0}};
  for (int t = 0; t < 5; ++t) {
    v.tropism_weight[t + 1] = tropism[t];
    v.pin_weight[t + 1] = pin[t];
    v.hanging_weight[t + 1] = hanging[t];
    v.attacked_weight[t + 1] = attacked[t];
    v.defended_by_pawn_weight[t + 1] = defended[t];
  }

  v.trapped_rook[0] = score{-16, 0};
  v.trapped_rook[1] = score{-101, 0};
  score const shield[4] = {{31, 4}, {21, 4}, {11, 1}, {3, 1}};
  score const storm[4] = {{35, 29}, {6, 11}, {6, 9}, {6, 1}};
  std::copy(shield, shield + 4, v.shield_weight);
  std::copy(storm, storm + 4, v.storm_weight);

  int16_t const units[7] = {0, 1, 12, 13, 20, 16, 0};
  int16_t const checks[6] = {0, 0, 1, 6, 1, 3};
  std::copy(units, units + 7, v.king_attack_unit);
  std::copy(checks, checks + 6, v.safe_check_weight);
  v.queen_contact_weight = 17;
  v.rook_contact_weight = 5;
  v.shield_divisor = 22;

  v.knight_mobility_set = {{0, 0}, {10, 9}, {32, 37}, {-3, -13}};
  v.bishop_mobility_set = {{2, 1}, {9, 9}, {9, 3}, {-25, -60}};
  v.rook_mobility_set = {{3, 6}, {6, 23}, {3, 47}, {-4, -4}};
  v.queen_mobility_set = {{14, 1}, {2, 29}, {3, 41}, {-21, -49}};
  // Sizes are given as positive numbers; init_eval_values negates the doubled, isolated and
  // backward sets when it derives their tables.
  v.doubled_set[0] = {{34, 4}, {{9, 1}, {9, 0}, {7, 0}}};
  v.doubled_set[1] = {{9, 1}, {{3, 0}, {3, 0}, {0, 0}}};
  v.isolated_set[0] = {{4, 2}, {{1, 0}, {1, 0}, {0, 0}}};
  v.isolated_set[1] = {{15, 17}, {{2, 0}, {1, 0}, {4, 5}}};
  v.backward_set[0] = {{5, 1}, {{0, 0}, {0, 0}, {0, 0}}};
  v.backward_set[1] = {{12, 14}, {{0, 3}, {4, 0}, {0, 0}}};
  v.connected_set[0] = {{1, 5}, {{0, 1}, {0, 0}, {0, 1}}};
  v.connected_set[1] = {{11, 1}, {{0, 0}, {0, 0}, {0, 0}}};
  v.candidate_set = {{18, 27}, {{0, 0}, {6, 7}, {6, 9}}};
  v.passed_set = {{5, 12}, {{0, 4}, {1, 0}, {1, 0}}};
}

// One half of a mobility table: base up to start, then base + (i - start) * rise, at most cap.
int16_t mobility_entry(int i, int16_t start, int16_t rise, int16_t cap, int16_t base) {
  // With the bishop's midgame numbers (start 2, rise 9, cap 9, base -25), 2 squares give -25, 3
  // give -16 and 6 give 11, cut to 9.
  if (i <= start) return base;
  int16_t rising = int16_t(base + (i - start) * rise);
  return std::min(rising, cap);
}

void derive_mobility(mobility_set const& set, score* table, int n) {
  for (int i = 0; i < n; ++i)
    table[i] = score{mobility_entry(i, set.start.mg, set.rise.mg, set.cap.mg, set.base.mg),
                     mobility_entry(i, set.start.eg, set.rise.eg, set.cap.eg, set.base.eg)};
}

// Files a-d as running sums from the set (negated for penalties), e-h mirrored.
void derive_file_table(file_set const& set, score* table, bool penalty) {
  // The passed set gives a {5, 12}, b {5, 16}, c {6, 16}, d {7, 16}; the second loop then copies d
  // to e, c to f, b to g and a to h.
  table[0] = penalty ? score{} - set.start : set.start;
  for (int k = 1; k <= 3; ++k) table[k] = penalty ? table[k - 1] - set.inc[k - 1] : table[k - 1] + set.inc[k - 1];
  for (int k = 0; k <= 3; ++k) table[7 - k] = table[k];
}

// trunc((j^exponent + 1) * base) in double precision; pow(0, x) is 0.
int16_t passed_curve(int j, int16_t exponent, int16_t base) {
  // With exponent 207 and base 5, j = 0 gives 5, j = 1 gives 10, and j = 2 gives (4.199 + 1) * 5 =
  // 25.99, cut to 25.
  double factor = std::pow(double(j), exponent / 100.0) + 1.0;
  double product = factor * double(base);
  return int16_t(std::trunc(product));
}

}  // namespace

int king_attack_curve(int index) {
  // 0.7 i + i*i / 35 = (49 i + 2 i*i) / 70. Floating point rounds the exact integer values
  // (i = 28, 70, 98, ...) either way depending on contraction and register width, so the
  // curve is taken from the exact rational, which gives the double-precision result of the
  // separately rounded operations at every index.
  int64_t i = index;
  // Index 10 gives 690 / 70 = 9 and index 28 gives exactly 42; from index 121 on, where the
  // quotient is 503, the cap of 500 holds.
  int64_t v = (49 * i + 2 * i * i) / 70;
  return int(std::min<int64_t>(v, 500));
}

void init_eval_values() {
  // The flag is not synchronised, so the first call has to finish before another thread calls this
  // or reads the weights.
  static bool done = false;
  if (done) return;
  done = true;

  eval_parameters& v = eval_values;
  store_defaults(v);

  // One side's pieces at the start, without pawns; doubled below, it is the material at which
  // phase_interpolate returns the pure midgame half.
  v.initial_material = piece_values[knight] + piece_values[knight] + piece_values[bishop] + piece_values[bishop] +
                       piece_values[rook] + piece_values[rook] + piece_values[queen];
  v.phase_min_material = 1000;
  v.phase_max_material = 2 * v.initial_material.mg;
  v.phase_range = int16_t(v.phase_max_material - v.phase_min_material);

  // Each size is the largest possible square count plus one, for example 8 + 1 for a knight and 27
  // + 1 for a queen, so a popcount indexes directly.
  derive_mobility(v.knight_mobility_set, v.knight_mobility, 9);
  derive_mobility(v.bishop_mobility_set, v.bishop_mobility, 14);
  derive_mobility(v.rook_mobility_set, v.rook_mobility, 15);
  derive_mobility(v.queen_mobility_set, v.queen_mobility, 28);

  // The 200 entries match the clamp to 0 ... 199 in king_attack_index; enlarging that range means
  // enlarging this table.
  for (int i = 0; i < 200; ++i) {
    int16_t entry = int16_t(king_attack_curve(i));
    v.king_attack_table[i] = score{entry, entry};
  }

  v.insufficient_material_limit = std::max(piece_values[knight].eg, piece_values[bishop].eg);

  derive_file_table(v.passed_set, v.passed_base, false);
  derive_file_table(v.candidate_set, v.candidate_bonus, false);
  for (int r = 0; r < 2; ++r) {
    derive_file_table(v.doubled_set[r], v.doubled_penalty[r], true);
    derive_file_table(v.isolated_set[r], v.isolated_penalty[r], true);
    derive_file_table(v.backward_set[r], v.backward_penalty[r], true);
    derive_file_table(v.connected_set[r], v.connected_bonus[r], false);
  }

  for (int f = 0; f < 8; ++f)
    for (int j = 0; j < 6; ++j)
      v.passed_bonus[f][j] = score{passed_curve(j, v.passed_exponent.mg, v.passed_base[f].mg),
                                   passed_curve(j, v.passed_exponent.eg, v.passed_base[f].eg)};
}
