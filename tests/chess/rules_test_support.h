// Helpers of the rules-core tests: table set-up, FEN positions, the reference position files, a
// walk over the legal move tree that checks every position reached.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "chess/check_map.h"
#include "chess/fen.h"
#include "chess/legal_moves.h"
#include "chess/make_move.h"
#include "chess/movegen.h"
#include "chess/position.h"

class chess_tables_environment : public ::testing::Environment {
public:
  void SetUp() override { init_chess_tables(); }
};

inline ::testing::Environment* const chess_tables_env =
    ::testing::AddGlobalTestEnvironment(new chess_tables_environment);

// The position of a FEN text that must be accepted.
inline position fen_position(std::string const& fen, bool chess960 = false) {
  init_chess_tables();
  position p;
  std::string error;
  EXPECT_TRUE(parse_fen(chess960, fen, p, &error)) << fen << ": " << error;
  return p;
}

// One line of a reference file in tests/data/: a FEN text and its perft counts from depth 1 on.
struct epd_entry {
  std::string fen;
  std::vector<uint64_t> counts;
};

inline std::vector<epd_entry> read_epd(std::string const& name) {
  std::ifstream in(std::string(QM_SOURCE_DIR) + "/tests/data/" + name);
  EXPECT_TRUE(in.good()) << name;
  std::vector<epd_entry> entries;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    epd_entry e;
    std::getline(fields, e.fen, ';');
    for (std::string field; std::getline(fields, field, ';');) e.counts.push_back(std::stoull(field.substr(3)));
    entries.push_back(e);
  }
  return entries;
}

// The FEN texts of the self-tests' position file, test/testpositions.txt.
inline std::vector<std::string> self_test_fens() {
  std::ifstream in(std::string(QM_SOURCE_DIR) + "/test/testpositions.txt");
  EXPECT_TRUE(in.good());
  std::vector<std::string> fens;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) fens.push_back(line);
  return fens;
}

inline square sq(char const* name) { return make_square(name[0] - 'a', name[1] - '1'); }

// Moves of a generator as plain values in generation order.
template <class generator>
std::vector<move> generate(position const& p, generator gen) {
  move_info list[max_moves];
  move_info* top = list;
  check_map cm;
  calc_check_map(cm, p);
  gen(p, top, cm);
  std::vector<move> moves;
  for (move_info* i = list; i != top; ++i) moves.push_back(i->move);
  return moves;
}

inline std::vector<move> sorted(std::vector<move> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Calls visit for every position reached from p within depth plies (p itself included).
inline void walk(position const& p, int depth, std::function<void(position const&)> const& visit) {
  if (::testing::Test::HasFailure()) return;
  visit(p);
  if (depth == 0) return;
  for (move m : legal_moves(p)) {
    position child = p;
    apply_move(child, m);
    walk(child, depth - 1, visit);
  }
}

// Every derived field of p equals its recomputation from scratch.
inline void expect_derived_fields_exact(position const& p) {
  position fresh = p;
  fresh.update_derived();
  EXPECT_EQ(p.hash, fresh.hash);
  EXPECT_EQ(p.pawn_hash, fresh.pawn_hash);
  EXPECT_EQ(p.material[white], fresh.material[white]);
  EXPECT_EQ(p.material[black], fresh.material[black]);
  EXPECT_EQ(p.base_eval, fresh.base_eval);
  EXPECT_EQ(p.piece_sum, fresh.piece_sum);
  EXPECT_EQ(p.king_pos[white], fresh.king_pos[white]);
  EXPECT_EQ(p.king_pos[black], fresh.king_pos[black]);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p.bitboards[c][i], fresh.bitboards[c][i]) << c << " " << i;
  EXPECT_TRUE(std::equal(p.board, p.board + 64, fresh.board));
  std::string error;
  EXPECT_TRUE(p.verify(error)) << error;
}
