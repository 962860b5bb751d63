// Opening book lookups in a generated book of 100000 entries: a found position (binary search,
// legal moves, slot decoding) and a missed one (binary search alone).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/book.h"
#include "chess/position.h"
#include "chess/zobrist.h"

namespace {

// Times get_entries on a temporary book that is written once per process and removed at exit. The
// fixed seed gives the same keys on each run, and the default position's hash is added so that one
// lookup succeeds. lookup opens the book before the timed loop, so only the searches are measured.
std::string book_directory() {
  static std::string dir = [] {
    init_chess_tables();
    char pattern[] = "/tmp/quillmore-bench-XXXXXX";
    std::string d = std::string(mkdtemp(pattern)) + "/";
    std::mt19937_64 rng(7);
    std::vector<uint64_t> keys(99999);
    for (auto& k : keys) k = rng();
    keys.push_back(get_zobrist_hash(position()));
    // The reader's binary search needs ascending keys.
    std::sort(keys.begin(), keys.end());
    std::ofstream out(d + "quillmore.book", std::ios::binary);
    // Header size 16, version 1 and 3 moves per entry, the low byte first; the entries below
    // therefore take 17 bytes.
    unsigned char header[16] = {16, 0, 1, 0, 3};
    out.write(reinterpret_cast<char*>(header), sizeof header);
    for (uint64_t k : keys) {
      unsigned char entry[17] = {};
      for (int i = 0; i < 8; ++i) entry[i] = (k >> (8 * i)) & 0xff;
      // The first slot means move index 12 with weight 40, the second index 6 with weight 30; the
      // third stays 0 and is skipped by the reader.
      entry[8] = 13;
      entry[9] = 40;
      entry[11] = 7;
      entry[12] = 30;
      out.write(reinterpret_cast<char*>(entry), sizeof entry);
    }
    return d;
  }();
  // Registered after dir was constructed, so at exit the handler runs before dir is destroyed.
  static bool cleanup = (std::atexit([] { std::filesystem::remove_all(dir); }), true);
  (void)cleanup;
  return dir;
}

void lookup(benchmark::State& state, bool found) {
  simple_book book;
  if (!book.open(book_directory())) state.SkipWithError("book did not open");
  position p;
  if (!found) p.side_to_move = black;  // a hash that the book does not hold
  p.hash = get_zobrist_hash(p);
  for (auto _ : state) benchmark::DoNotOptimize(book.get_entries(p));
}

void BM_BookLookupFound(benchmark::State& state) { lookup(state, true); }
void BM_BookLookupMissed(benchmark::State& state) { lookup(state, false); }

}  // namespace

BENCHMARK(BM_BookLookupFound);
BENCHMARK(BM_BookLookupMissed);
BENCHMARK_MAIN();
