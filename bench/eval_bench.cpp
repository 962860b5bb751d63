// Speed of the static evaluation over varied positions: openings, middle games and endings
// reached by reproducible random games from a few starting points.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "chess/fen.h"
#include "chess/legal_moves.h"
#include "chess/make_move.h"
#include "eval/eval_params.h"
#include "eval/evaluate.h"
#include "eval/pawn_table.h"

namespace {

char const* const start_fens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "2r3k1/pp3ppp/2n1b3/3pP3/3P4/2PB1N2/P4PPP/R5K1 b - - 3 21",
    "r1bq1rk1/pp2nppp/2n1p3/3pP3/1b1P4/2NB1N2/PP3PPP/R1BQK2R w KQ - 4 9",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/5pk1/6p1/7p/P4P2/6PK/8/8 w - - 0 40",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
};

std::vector<position> benchmark_positions() {
  std::vector<position> result;
  uint64_t seed = 0x9E3779B97F4A7C15ULL;
  for (char const* fen : start_fens) {
    position p;
    if (!parse_fen(false, fen, p, nullptr)) continue;
    result.push_back(p);
    for (int ply = 1; ply <= 80; ++ply) {
      std::vector<move> moves = legal_moves(p);
      if (moves.empty()) break;
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      apply_move(p, moves[(seed >> 33) % moves.size()]);
      if (ply % 4 == 0) result.push_back(p);
    }
  }
  return result;
}

void run(benchmark::State& state, pawn_structure_hash_table& table) {
  init_chess_tables();
  init_eval_values();
  const std::vector<position> positions = benchmark_positions();
  for (position const& p : positions) evaluate_full(table, p);  // warm the pawn table
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(evaluate_full(table, positions[next]));
    if (++next == positions.size()) next = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["positions"] = double(positions.size());
}

// The usual case in a search: the pawn structure comes from the table.
void evaluate_full_with_pawn_table(benchmark::State& state) {
  pawn_structure_hash_table table;
  table.init(16);
  run(state, table);
}

// Every call computes the pawn structure (no table).
void evaluate_full_without_pawn_table(benchmark::State& state) {
  pawn_structure_hash_table table;
  run(state, table);
}

}  // namespace

BENCHMARK(evaluate_full_with_pawn_table);
BENCHMARK(evaluate_full_without_pawn_table);

BENCHMARK_MAIN();
