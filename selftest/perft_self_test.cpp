// Threaded perft self-test over positions that exercise castling, en passant, promotions and pins.
#include "selftest/perft_self_test.h"

#include <algorithm>
#include <iostream>
#include <memory>

#include "selftest/consistency.h"
#include "selftest/perft.h"

// Counts move-tree leaves for a table of positions on several worker threads and compares them
// with known totals. The section function keeps the shared numbers and their mutex on its stack,
// lends them to the workers and destroys every worker before it reads the result. A worker takes
// the next index under the lock, counts that case without it, first with the two-stage generator
// and then with the full one, and locks again to report it finished. A wrong count aborts inside
// the counting, so the final comparison is there for cases no worker got through.
std::vector<perft_test_case> perft_test_cases() {
  return {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", {20, 400, 8902, 197281, 4865609, 119060324}},
      {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -", {6, 264, 9467, 422333, 15833292, 706045033}},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", {14, 191, 2812, 43238, 674624, 11030083, 178633661}},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", {48, 2039, 97862, 4085603, 193690690}},
      {"rnbqkb1r/pp1p1ppp/2p5/4P3/2B5/8/PPP1NnPP/RNBQK2R w KQkq -", {42, 1352, 53392}},
      {"8/5bk1/8/2Pp4/8/1K6/8/8 w - d6", {8, 104, 736, 9287, 62297, 824064}},
      {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3", {15, 126, 1928, 13931, 206379, 1440467}},
      {"5k2/8/8/8/8/8/8/4K2R w K -", {15, 66, 1198, 6399, 120330, 661072}},
      {"3k4/8/8/8/8/8/8/R3K3 w Q -", {16, 71, 1286, 7418, 141077, 803711}},
      {"r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq -", {26, 1141, 27826, 1274206}},
      {"r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq -", {44, 1494, 50509, 1720476}},
      {"2K2r2/4P3/8/8/8/8/8/3k4 w - -", {11, 133, 1442, 19174, 266199, 3821001}},
      {"8/8/1P2K3/8/2n5/1q6/8/5k2 b - -", {29, 165, 5160, 31961, 1004658}},
      {"4k3/1P6/8/8/8/8/K7/8 w - -", {9, 40, 472, 2661, 38983, 217342}},
      {"8/P1k5/K7/8/8/8/8/8 w - -", {6, 27, 273, 1329, 18135, 92683}},
      {"K1k5/8/P7/8/8/8/8/8 w - -", {2, 6, 13, 63, 382, 2217}},
      {"8/k1P5/8/1K6/8/8/8/8 w - -", {10, 25, 268, 926, 10857, 43261, 567584}},
      {"8/8/2k5/5q2/5n2/8/5K2/8 b - -", {37, 183, 6559, 23527}},
      {"r3k2r/8/8/8/3pPp2/8/8/R3K1RR b KQkq e3", {29, 829, 20501, 624871, 15446339, 485647607}},
      {"8/7p/p5pb/4k3/P1pPn3/8/P5PP/1rB2RK1 b - d3", {5, 117, 3293, 67197, 1881089, 38633283}},
      {"8/3K4/2p5/p2b2r1/5k2/8/8/1q6 b - -", {50, 279, 13310, 54703, 2538084, 10809689, 493407574}},
      {"rnbqkb1r/ppppp1pp/7n/4Pp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6", {31, 570, 17546, 351806, 11139762, 244063299}},
      {"8/p7/8/1P6/K1k3p1/6P1/7P/8 w - -", {5, 39, 237, 2002, 14062, 120995, 966152, 8103790}},
      {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - -", {24, 496, 9483, 182838, 3605103, 71179139}},
      {"r3k2r/p6p/8/B7/1pp1p3/3b4/P6P/R3K2R w KQkq -", {17, 341, 6666, 150072, 3186478, 77054993}},
      {"8/5p2/8/2k3P1/p3K3/8/1P6/8 b - -", {9, 85, 795, 7658, 72120, 703851, 6627106, 64451405}},
      {"r3k2r/pb3p2/5npp/n2p4/1p1PPB2/6P1/P2N1PBP/R3K2R w KQkq -", {33, 946, 30962, 899715, 29179893}},
  };
}

perft_thread::perft_thread(std::vector<perft_test_case> const* cases, std::size_t* next, std::size_t* finished,
                           mutex* lock)
    : cases_(cases), next_(next), finished_(finished), lock_(lock) {}

// The body reads this object's fields, so it is joined before they go.
perft_thread::~perft_thread() { join(); }

void perft_thread::run() {
  // Each worker parses with a context of its own, so the threads do not share one while they
  // count.
  context ctx;
  ctx.pawn_table.init(1);

  scoped_lock guard(*lock_);
  while (*next_ < cases_->size()) {
    // The index is read and advanced under one hold of the lock: with next at 5, this worker gets
    // case 5 and the following taker gets 6.
    perft_test_case const item = (*cases_)[*next_];
    ++*next_;
    guard.unlock();

    position const p = parse_fen_or_abort(ctx, item.fen);
    check_perft_split(p, item.expected);
    std::cerr << "." << std::flush;
    // A max_depth of 0 stands for the number of expected entries, so both variants count the same
    // depths.
    perft(p, item.expected, 0, false);
    std::cerr << "." << std::flush;

    // Taken again before the counter changes, and kept for the loop condition, which reads the
    // shared index.
    guard.lock();
    ++*finished_;
  }
}

void perft_test(context& ctx) { perft_test(ctx, perft_test_cases()); }

void perft_test(context& ctx, std::vector<perft_test_case> const& cases) {
  report_checking("perft");
  // Declared outside the block below, so the mutex and both numbers outlive the workers that point
  // to them.
  mutex lock;
  std::size_t next = 0;
  std::size_t finished = 0;
  // At least one worker, so that a thread count of 0 cannot pass without counting.
  int const worker_count = std::max(1, static_cast<int>(ctx.thread_count));
  bool all_started = true;
  {
    std::vector<std::unique_ptr<perft_thread>> workers;
    // Having more workers than cases does no harm: a late one finds the index at the end and
    // leaves its loop at once.
    for (int i = 0; i < worker_count; ++i) {
      workers.push_back(std::make_unique<perft_thread>(&cases, &next, &finished, &lock));
      // Only noted here, so the workers that did start are joined before the section fails.
      if (workers.back()->spawn() != 0) all_started = false;
    }
    // Destroying the workers, in the order of creation, waits for each of them to end.
    while (!workers.empty()) workers.erase(workers.begin());
  }
  if (!all_started) self_test_fail("Could not start a perft thread\n");
  // Read without the lock, because the workers have ended by now.
  if (finished != cases.size())
    self_test_fail("Perft test counted " + std::to_string(finished) + " of " + std::to_string(cases.size()) +
                   " positions\n");
  report_pass();
}
