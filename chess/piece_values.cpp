// Default piece values and the half-board sources of the piece-square tables.
#include "chess/piece_values.h"

#include <mutex>

namespace {
// Supplies the numbers that position::update_derived adds up into material and base_eval. Material
// values are usable from load, while the piece-square tables are zero until
// init_piece_square_tables expands the half-board source. That expansion fills white's table by
// mirroring the files, then derives black's from it. Each set-up runs once, under its own flag.
constexpr score default_piece_values[7] = {{0, 0},     {77, 80},     {320, 334},    {356, 413},
                                           {572, 624}, {1228, 1168}, {20000, 20000}};
}  // namespace

// Already holds the defaults at load, so that nothing depends on the order of the set-ups.
score piece_values[7] = {default_piece_values[0], default_piece_values[1], default_piece_values[2],
                         default_piece_values[3], default_piece_values[4], default_piece_values[5],
                         default_piece_values[6]};

// The builder leaves the row of type 0 at zero. A position whose derived fields were computed
// before the build has a base_eval of material alone, until update_derived runs again.
score pst[2][7][64];

namespace {

// [type - 1][rank * 4 + file], files a-d of ranks 1-8 seen from white; files e-h mirror them.
const score pst_source[6][32] = {
    // pawn
    {{0, 0},   {0, 0},  {0, 0},  {0, 0},   //
     {-15, 0}, {-5, 0}, {-5, 0}, {-5, 0},  //
     {-13, 0}, {-2, 0}, {0, 0},  {0, 0},   //
     {-10, 0}, {0, 0},  {5, 0},  {10, 0},  //
     {-10, 0}, {-3, 0}, {3, 0},  {5, 0},   //
     {-10, 0}, {-5, 0}, {-2, 0}, {0, 0},   //
     {-10, 0}, {-5, 0}, {-2, 0}, {0, 0},   //
     {0, 0},   {0, 0},  {0, 0},  {0, 0}},
    // knight
    {{-50, -40}, {-43, -34}, {-36, -27}, {-30, -20},  //
     {-40, -34}, {-25, -27}, {-15, -15}, {-10, -5},   //
     {-20, -27}, {-10, -15}, {0, -2},    {5, 2},      //
     {-10, -20}, {0, -5},    {10, 2},    {15, 5},     //
     {-5, -20},  {5, -5},    {15, 2},    {20, 5},     //
     {-5, -27},  {5, -15},   {15, -2},   {20, 2},     //
     {-40, -34}, {-10, -27}, {0, -15},   {5, -5},     //
     {-55, -40}, {-20, -35}, {-15, -27}, {-10, -20}},
    // bishop
    {{-15, -25}, {-15, -15}, {-13, -12}, {-8, -10},  //
     {-7, -15},  {0, -10},   {-2, -7},   {0, -5},    //
     {-5, -12},  {-2, -7},   {3, -5},    {2, -2},    //
     {-3, -10},  {0, -5},    {2, -4},    {7, 2},     //
     {-3, -10},  {0, -5},    {2, -4},    {7, 2},     //
     {-5, -12},  {-2, -7},   {3, -5},    {2, -2},    //
     {-7, -15},  {0, -10},   {-2, -7},   {0, -5},    //
     {-7, -25},  {-7, -15},  {-5, -12},  {-3, -10}},
    // rook
    {{-3, 0}, {-1, 0}, {1, 0}, {3, 0},  //
     {-4, 0}, {-2, 0}, {0, 0}, {2, 0},  //
     {-4, 0}, {-2, 0}, {0, 0}, {2, 0},  //
     {-4, 0}, {-2, 0}, {0, 0}, {2, 0},  //
     {-4, 0}, {-2, 0}, {0, 0}, {2, 0},  //
     {-4, 0}, {-2, 0}, {0, 0}, {2, 0},  //
     {-3, 0}, {-1, 0}, {1, 0}, {3, 0},  //
     {-4, 0}, {-2, 0}, {0, 0}, {2, 0}},
    // queen
    {{-1, -30}, {0, -20}, {0, -10}, {0, -5},  //
     {0, -20},  {0, -10}, {0, -5},  {0, 0},   //
     {0, -10},  {0, -5},  {0, 0},   {1, 0},   //
     {0, -5},   {0, 0},   {1, 0},   {1, 5},   //
     {0, -5},   {0, 0},   {1, 0},   {1, 5},   //
     {0, -10},  {0, -5},  {0, 0},   {1, 0},   //
     {0, -20},  {0, -10}, {0, -5},  {0, 0},   //
     {-1, -30}, {0, -20}, {0, -10}, {0, -5}},
    // king
    {{45, -55},  {50, -35},  {40, -15},  {20, -5},   //
     {40, -35},  {45, -15},  {25, 0},    {15, 10},   //
     {20, -15},  {25, 0},    {15, 10},   {-5, 30},   //
     {15, -5},   {20, 10},   {0, 30},    {-15, 50},  //
     {0, -5},    {15, 10},   {-5, 30},   {-20, 50},  //
     {-5, -15},  {0, 0},     {-15, 10},  {-30, 30},  //
     {-15, -35}, {-5, -15},  {-20, 0},   {-35, 10},  //
     {-20, -55}, {-15, -35}, {-30, -15}, {-40, -5}},
};

}  // namespace

void init_piece_values() {
  static std::once_flag once;
  // Concurrent callers wait here until the copy is complete. Values stored in piece_values before
  // the first call are overwritten; values stored after it survive later calls.
  std::call_once(once, [] {
    for (int t = 0; t < 7; ++t) piece_values[t] = default_piece_values[t];
  });
}

namespace {

void build_piece_square_tables() {
  for (int t = pawn; t <= king; ++t)
    for (int i = 0; i < 32; ++i) {
      // Entry 15 gives r = 3 and f = 3, so it fills d4 (27) and its mirror e4 (28); for a pawn
      // both get {10, 0}.
      int r = i / 4, f = i % 4;
      pst[white][t][r * 8 + f] = pst_source[t - 1][i];
      pst[white][t][r * 8 + 7 - f] = pst_source[t - 1][i];
    }
  // Must follow the loop above, since it reads the finished white table. 63 - s is a half-turn,
  // which equals a rank flip here because the files are already symmetric: a black pawn on d5 (35)
  // reads white's e4 (28). The sign is kept, so black's entries have to be subtracted in a score
  // from white's view.
  for (int s = 0; s < 64; ++s)
    for (int t = pawn; t <= king; ++t) pst[black][t][s] = pst[white][t][63 - s];
}

}  // namespace

void init_piece_square_tables() {
  static std::once_flag once;
  std::call_once(once, build_piece_square_tables);
}
