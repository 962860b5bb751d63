// The "Best: " progress line, the silent callback and the statistics block of a search.
#include "search/reports.h"

#include <iomanip>
#include <iostream>

#include "chess/notation.h"
#include "search/context.h"
#include "search/pool.h"
#include "support/logger.h"

null_new_best_move_callback null_callback;

void def_new_best_move_callback::on_new_best_move(uint32_t, position const& root, int32_t depth, int32_t seldepth,
                                                  int32_t score, uint64_t nodes, duration const&, move const* pv) {
  text_.str("");
  // The copy keeps root unchanged whatever pv_to_string() does with the position it is given.
  position copy = root;
  text_ << "Best: " << std::setw(2) << depth << ' ' << std::setw(2) << seldepth << ' ' << std::setw(7) << score << ' '
        << std::setw(10) << nodes << ' ' << pv_to_string(*ctx_, copy, pv, false) << '\n';
  // The line is formatted before the lock is taken, so the lock covers just the one write.
  logger::output_lock lock;
  std::cerr << text_.str() << std::flush;
}

namespace {

// " (p%)" with p = part * 100 / whole, in the stream's default floating-point format.
void percentage(std::ostream& out, double value) { out << " (" << value << "%)"; }

}  // namespace

// Reading the table counters also zeroes them, so a call reports the lookups since the previous
// one; the node counters are left as they are.
void write_search_statistics(calc_manager::state& st, duration const& elapsed) {
  pool_state& pool = st.pool;
  std::ostringstream& out = st.stats_text;
  out.str("");
  // str() replaces the text but leaves error flags set by an earlier write, which would silence
  // the stream.
  out.clear();

  uint64_t full = 0, busiest_count = 0;
  int busiest = 0, deepest = 0;
  for (int ply = 0; ply < max_search_plies; ++ply) {
    uint64_t n = pool.ply_nodes[ply].load();
    full += n;
    if (n != 0) deepest = ply;
    // With >= a tie goes to the deeper ply: counts 1, 30, 30, 4 from ply 0 on give busiest 2 and
    // deepest 3. Unvisited plies are left out.
    if (n != 0 && n >= busiest_count) {
      busiest_count = n;
      busiest = ply;
    }
  }
  uint64_t quiet = pool.q_nodes.load();
  uint64_t total = full + quiet;

  out << "\nNode stats:\n";
  out << "  Total:             " << std::setw(11) << total << '\n';
  out << "  Full-width:        " << std::setw(11) << full << '\n';
  out << "  Busiest/max depth: " << std::setw(6) << busiest << " / " << std::setw(2) << deepest << '\n';
  out << "  Quiescence:        " << std::setw(11) << quiet << '\n';
  // Guards the division by total. The time per node is a whole number: 2000000 ns over 1500 nodes
  // prints 1333.
  if (total != 0) {
    if (elapsed != duration()) out << "  Nodes per second:  " << std::setw(11) << elapsed.per_second(total) << '\n';
    out << "  Time per node:     " << std::setw(8) << uint64_t(elapsed.nanoseconds()) / total << " ns\n";
  }

  transposition_table& tt = st.ctx.tt;
  uint64_t entries = tt.entries.load(), hits = tt.hits.load(), misses = tt.misses.load();
  uint64_t best_moves = tt.best_moves.load(), collisions = tt.index_collisions.load();
  tt.hits.store(0);
  tt.misses.store(0);
  tt.best_moves.store(0);
  tt.index_collisions.store(0);
  uint64_t slots = 4 * tt.bucket_count;
  // The three counters together are taken as all lookups: 50 hits, 30 misses and 20 best moves
  // make 100 and print 50%, 30% and 20%.
  uint64_t lookups = hits + misses + best_moves;

  out << "\nTransposition table stats:\n";
  out << "- Number of entries: " << std::setw(11) << entries;
  // The entry count is capped at the number of slots, so the share never passes 100: with 250
  // buckets there are 1000 slots, and 1200 counted entries print 100%.
  if (slots != 0) percentage(out, double(std::min(entries, slots)) * 100 / double(slots));
  out << '\n';
  out << "- Lookup misses:     " << std::setw(11) << misses;
  if (lookups != 0) percentage(out, double(misses) / double(lookups) * 100);
  out << '\n';
  out << "- Lookup hits:       " << std::setw(11) << hits;
  if (lookups != 0) percentage(out, double(hits) / double(lookups) * 100);
  out << '\n';
  out << "- Lookup best moves: " << std::setw(11) << best_moves;
  if (lookups != 0) percentage(out, double(best_moves) / double(lookups) * 100);
  out << '\n';
  out << "- Index collisions:  " << std::setw(11) << collisions << '\n';

  pawn_structure_hash_table& pawns = st.ctx.pawn_table;
  // exchange() reads and zeroes in one step, so a count added meanwhile falls into this report or
  // the next.
  uint64_t pawn_hits = pawns.hits.exchange(0), pawn_misses = pawns.misses.exchange(0);
  uint64_t probes = pawn_hits + pawn_misses;
  out << "\nPawn structure hash table stats:\n";
  out << "- Hits:     " << std::setw(11) << pawn_hits;
  if (probes != 0) percentage(out, double(pawn_hits) * 100 / double(probes));
  out << '\n';
  out << "- Misses:   " << std::setw(11) << pawn_misses;
  if (probes != 0) percentage(out, double(pawn_misses) * 100 / double(probes));
  out << "\n\n";

  logger::output_lock lock;
  debug_stream() << out.str() << std::flush;
}
