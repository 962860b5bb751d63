// The derived evaluation tables against their published values.
#include <gtest/gtest.h>

#include "eval/eval_params.h"
#include "tests/eval/eval_test_setup.h"

namespace {

struct half_pair {
  int mg, eg;
};

// Only as many entries as are expected get compared: the table must hold at least that many, and
// surplus entries go unnoticed.
void expect_row(score const* table, std::vector<half_pair> const& expected, char const* name) {
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(table[i].mg, expected[i].mg) << name << "[" << i << "]";
    EXPECT_EQ(table[i].eg, expected[i].eg) << name << "[" << i << "]";
  }
}

// Files a-d given; e-h must repeat d-a.
void expect_file_table(score const* table, std::vector<half_pair> const& a_to_d, char const* name) {
  std::vector<half_pair> all(a_to_d);
  // Appending from index 3 down to 0 turns a, b, c, d into a, b, c, d, d, c, b, a. The argument
  // must therefore hold at least four pairs.
  for (int k = 3; k >= 0; --k) all.push_back(a_to_d[k]);
  expect_row(table, all, name);
}

class EvalParams : public ::testing::Test {
protected:
  // The tables are global and built once for the suite. The tests below only read them, apart from
  // the last one, which runs the initialisation again.
  static void SetUpTestSuite() { init_eval_tests(); }
};

TEST_F(EvalParams, PhaseConstants) {
  eval_parameters const& v = eval_values;
  EXPECT_EQ(v.initial_material.mg, 3724);
  EXPECT_EQ(v.initial_material.eg, 3910);
  // The upper phase limit is the initial middle-game material of both sides, 2 * 3724 = 7448, and
  // the range is what lies above the lower limit, 7448 - 1000 = 6448.
  EXPECT_EQ(v.phase_max_material, 7448);
  EXPECT_EQ(v.phase_min_material, 1000);
  EXPECT_EQ(v.phase_range, 6448);
  EXPECT_EQ(v.insufficient_material_limit, 413);
}

TEST_F(EvalParams, PerFileTables) {
  eval_parameters const& v = eval_values;
  // Penalties are stored as negative pairs and bonuses as positive ones, so the sign is part of
  // what is checked.
  expect_file_table(v.doubled_penalty[0], {{-34, -4}, {-43, -5}, {-52, -5}, {-59, -5}}, "doubled0");
  expect_file_table(v.doubled_penalty[1], {{-9, -1}, {-12, -1}, {-15, -1}, {-15, -1}}, "doubled1");
  expect_file_table(v.isolated_penalty[0], {{-4, -2}, {-5, -2}, {-6, -2}, {-6, -2}}, "isolated0");
  expect_file_table(v.isolated_penalty[1], {{-15, -17}, {-17, -17}, {-18, -17}, {-22, -22}}, "isolated1");
  expect_file_table(v.backward_penalty[0], {{-5, -1}, {-5, -1}, {-5, -1}, {-5, -1}}, "backward0");
  expect_file_table(v.backward_penalty[1], {{-12, -14}, {-12, -17}, {-16, -17}, {-16, -17}}, "backward1");
  expect_file_table(v.connected_bonus[0], {{1, 5}, {1, 6}, {1, 6}, {1, 7}}, "connected0");
  expect_file_table(v.connected_bonus[1], {{11, 1}, {11, 1}, {11, 1}, {11, 1}}, "connected1");
  expect_file_table(v.candidate_bonus, {{18, 27}, {18, 27}, {24, 34}, {30, 43}}, "candidate");
  expect_file_table(v.passed_base, {{5, 12}, {5, 16}, {6, 16}, {7, 16}}, "passed_base");
}

TEST_F(EvalParams, MobilityTables) {
  eval_parameters const& v = eval_values;
  // Mobility tables are indexed by a number of squares, starting at zero. A knight reaches at most
  // 8, hence 9 entries; bishop, rook and queen reach 13, 14 and 27, hence 14, 15 and 28.
  expect_row(v.knight_mobility,
             {{-3, -13}, {7, -4}, {17, 5}, {27, 14}, {32, 23}, {32, 32}, {32, 37}, {32, 37}, {32, 37}}, "knight");
  std::vector<half_pair> bishop = {{-25, -60}, {-25, -60}, {-25, -51}, {-16, -42},
                                   {-7, -33},  {2, -24},   {9, -15},   {9, -6}};
  // resize fills only the new places: entries 0 to 7 stay as listed and 8 to 13 become {9, 3}. The
  // rook row is completed in the same way from entry 9.
  bishop.resize(14, {9, 3});
  expect_row(v.bishop_mobility, bishop, "bishop");
  std::vector<half_pair> rook = {{-4, -4}, {-4, -4}, {-4, -4}, {-4, -4}, {2, -4}, {3, -4}, {3, -4}, {3, 19}, {3, 42}};
  rook.resize(15, {3, 47});
  expect_row(v.rook_mobility, rook, "rook");
  std::vector<half_pair> queen;
  int const queen_eg[5] = {-49, -49, -20, 9, 38};
  for (int i = 0; i < 28; ++i) {
    // The middle-game half stays at -21 up to entry 14, then gains 2 per square: -19 at 15 and 3
    // at 26. Entry 27 stays at 3, where the slope would give 5.
    int mg = i <= 14 ? -21 : i <= 26 ? -21 + 2 * (i - 14) : 3;
    queen.push_back({mg, i < 5 ? queen_eg[i] : 41});
  }
  expect_row(v.queen_mobility, queen, "queen");
}

TEST_F(EvalParams, KingAttackTableIsTheTruncatedCurve) {
  // min(500, 0.7 i + i*i / 35) in double precision, truncated; 121 ... 199 are 500.
  int const expected[121] = {0,   0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   11,  12,  13,  15,  16,  18,  20,
                             21,  23,  25,  27,  29,  31,  33,  35,  37,  39,  42,  44,  46,  49,  51,  54,  56,  59,
                             62,  65,  67,  70,  73,  76,  79,  82,  86,  89,  92,  96,  99,  102, 106, 110, 113, 117,
                             121, 124, 128, 132, 136, 140, 144, 149, 153, 157, 161, 166, 170, 175, 179, 184, 189, 193,
                             198, 203, 208, 213, 218, 223, 228, 233, 238, 244, 249, 254, 260, 265, 271, 277, 282, 288,
                             294, 300, 306, 312, 318, 324, 330, 336, 343, 349, 355, 362, 368, 375, 381, 388, 395, 402,
                             408, 415, 422, 429, 436, 443, 451, 458, 465, 473, 480, 487, 495};
  for (int i = 0; i < 200; ++i) {
    // The cap takes over at 121, where the curve gives 84.7 + 418.3 = 503. At 120 it is still 84 +
    // 411.4, truncated to 495.
    int want = i < 121 ? expected[i] : 500;
    EXPECT_EQ(eval_values.king_attack_table[i].mg, want) << i;
    EXPECT_EQ(eval_values.king_attack_table[i].eg, want) << i;
  }
  // Exact integers of the curve, where extended precision or a fused multiply-add would
  // truncate one below.
  EXPECT_EQ(eval_values.king_attack_table[28].mg, 42);
  // Here the two parts add up to a whole number, 49 + 140 = 189, and for 98 they are 68.6 + 274.4
  // = 343. A sum even slightly too small would truncate to 188 or 342.
  EXPECT_EQ(eval_values.king_attack_table[70].mg, 189);
  EXPECT_EQ(eval_values.king_attack_table[98].mg, 343);
}

TEST_F(EvalParams, PassedBonus) {
  // One row per file from a to d. The first pair of each row equals that file's passed_base entry,
  // and the second is twice it: {7, 16} gives {14, 32} on the d-file.
  std::vector<half_pair> const by_file[4] = {
      {{5, 12}, {10, 24}, {25, 46}, {53, 75}, {93, 110}, {144, 150}},
      {{5, 16}, {10, 32}, {25, 61}, {53, 100}, {93, 147}, {144, 200}},
      {{6, 16}, {12, 32}, {31, 61}, {64, 100}, {111, 147}, {173, 200}},
      {{7, 16}, {14, 32}, {36, 61}, {75, 100}, {130, 147}, {202, 200}},
  };
  for (int f = 0; f < 4; ++f) {
    expect_row(eval_values.passed_bonus[f], by_file[f], "passed_bonus");
    // 7 - f is the mirrored file, so a is paired with h and d with e.
    expect_row(eval_values.passed_bonus[7 - f], by_file[f], "passed_bonus mirrored");
  }
}

TEST_F(EvalParams, SecondInitChangesNothing) {
  // One entry serves as a sample. It would differ if the initialisation added to existing values
  // instead of setting them.
  score before = eval_values.knight_mobility[4];
  init_eval_values();
  EXPECT_FALSE(eval_values.knight_mobility[4] != before);
}

}  // namespace
