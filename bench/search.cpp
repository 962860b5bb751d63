// Timed fixed-depth searches of middle-game positions with 1, 2, 4 and 8 threads:
//   search [--hash MB] [DEPTH [THREADS...]]
// Prints, per thread count, the summed time to the depth, the processor time the process used
// meanwhile (it shows how much of the machine the threads got), the nodes and the nodes per second;
// for one thread also each position's nodes and time, which must not change with a speed-up.
// --hash sets the transposition table in MB (64 by default).
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "eval/eval_params.h"
#include "search/calc_manager.h"
#include "search/context.h"
#include "support/logger.h"

namespace {

char const* const middle_games[] = {
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bq1rk1/pp2nppp/2n1p3/3pP3/1b1P4/2NB1N2/PP3PPP/R1BQK2R w KQ - 4 9",
    "r2q1rk1/pp2bppp/2n1pn2/2pp4/3P1B2/2PBPN2/PP1N1PPP/R2QK2R w KQ - 0 9",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2N2B2/PPP3PP/R2Q1R1K w - - 0 14",
};

struct totals {
  double seconds = 0;
  double cpu_seconds = 0;
  uint64_t nodes = 0;
};

totals run(int depth, int threads, uint32_t hash_mb) {
  totals t;
  for (char const* fen : middle_games) {
    context ctx;
    ctx.thread_count = threads;
    ctx.tt.init(hash_mb);
    ctx.pawn_table.init(16);
    position root;
    std::string error;
    if (!parse_fen(false, fen, root, &error)) {
      std::cerr << "invalid FEN: " << error << std::endl;
      std::exit(2);
    }
    calc_manager manager(ctx);
    seen_positions history(root.hash);
    auto begin = std::chrono::steady_clock::now();
    std::clock_t cpu_begin = std::clock();
    manager.calc(root, depth, timestamp::now(), duration::infinity(), duration::infinity(), 0, history, null_callback,
                 std::set<move>());
    t.cpu_seconds += double(std::clock() - cpu_begin) / CLOCKS_PER_SEC;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    uint64_t nodes = manager.run_full_nodes() + manager.run_q_nodes();
    t.seconds += seconds;
    t.nodes += nodes;
    if (threads == 1)
      std::cout << "  " << std::setw(12) << nodes << " nodes " << std::fixed << std::setprecision(3) << std::setw(8)
                << seconds << " s  " << fen << std::endl;
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  long hash_mb = 64;
  if (argc > 2 && std::string(argv[1]) == "--hash") {
    hash_mb = std::atol(argv[2]);
    first = 3;
  }
  int depth = argc > first ? std::atoi(argv[first]) : 11;
  std::vector<int> counts;
  for (int i = first + 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1, 2, 4, 8};
  if (depth < 1 || depth > 60 || hash_mb < 1 || hash_mb > 65536) {
    std::cerr << "usage: search [--hash MB] [DEPTH [THREADS...]]" << std::endl;
    return 2;
  }
  init_chess_tables();
  init_eval_values();
  debug_to_stderr = false;

  double base = 0;
  std::cout << "depth " << depth << ", " << std::size(middle_games) << " positions, hash " << hash_mb << " MB"
            << std::endl;
  for (int threads : counts) {
    totals t = run(depth, threads, uint32_t(hash_mb));
    if (base == 0) base = t.seconds;
    std::cout << std::setw(2) << threads << " threads: " << std::fixed << std::setprecision(3) << std::setw(8)
              << t.seconds << " s  cpu " << std::setw(8) << t.cpu_seconds << " s  " << std::setw(12) << t.nodes
              << " nodes  " << std::setw(10) << uint64_t(t.nodes / t.seconds) << " nps  speed-up "
              << std::setprecision(2) << base / t.seconds << std::endl;
  }
  return 0;
}
