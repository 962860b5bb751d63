// Pawn structure and passed-pawn terms.
#include "eval/pawn_structure.h"

#include "chess/attacks.h"
#include "eval/eval_params.h"
#include "eval/geometry.h"

namespace {

// Scores the pawns of one colour at a time and, on the way, gathers the passed pawns of both
// colours into one set. This part can be cached by pawn hash; passed_pawn_term later takes the set
// and adds what depends on the kings, the side to move and the attacks.
score structure_of(position const& pos, int c, bitboard& passed) {
  eval_parameters const& v = eval_values;
  color const e = opponent(c);
  bitboard const own = pos.bitboards[c][pawn], enemy = pos.bitboards[e][pawn];
  score total{};
  for (bitboard pawns = own; pawns;) {
    int s = pop_lsb(pawns);
    int file = file_of(s);
    // Row 1 is for a pawn with an enemy pawn ahead on its file, row 0 for the rest.
    int row = (enemy & front_span[c][s]) ? 1 : 0;
    bool doubled = own & front_span[c][s];
    bool connected = own & pawn_neighbours[c][s];
    bool isolated = !(own & adjacent_files[s]);
    bool span_clear = !(enemy & passed_pawn_spans[c][s]);
    if (doubled) total += v.doubled_penalty[row][file];
    if (connected) total += v.connected_bonus[row][file];
    if (isolated) total += v.isolated_penalty[row][file];
    if (span_clear && !doubled) passed |= square_bit(s);

    bool backward = false;
    // With no own pawn beside or behind it and yet not isolated, the pawn must have one ahead on
    // an adjacent file, so own_ahead below is not empty.
    if (!connected && !isolated && !span_clear && !(own & attack_span[e][s])) {
      bitboard enemy_ahead = enemy & attack_span[c][s];
      if (enemy_ahead) {
        // Backward unless the nearest enemy pawn ahead on the adjacent files stands at least
        // two ranks beyond the nearest own pawn there.
        bitboard own_ahead = own & attack_span[c][s];
        // A rank counts 8 and the two adjacent files differ by 2: own d4 (27) and enemy f5 (37)
        // give 10, backward; own f4 (29) and enemy d6 (43) give 14, not backward.
        int gap = c == white ? bitscan(enemy_ahead) - bitscan(own_ahead)
                             : bitscan_reverse(own_ahead) - bitscan_reverse(enemy_ahead);
        backward = gap <= 13;
      }
    }
    if (backward) {
      total += v.backward_penalty[row][file];
      continue;
    }

    bitboard file_mask = front_span[white][file] | square_bit(file);
    if (!isolated && !span_clear && !(enemy & file_mask)) {
      // Looking back from the stop square includes own pawns level with this one.
      bitboard supporters = own & attack_span[e][c == white ? s + 8 : s - 8];
      bitboard sentries = enemy & passed_pawn_spans[c][s];
      if (popcount(sentries) <= popcount(supporters)) total += v.candidate_bonus[file];
    }
  }
  return total;
}

}  // namespace

pawn_structure_result compute_pawn_structure(position const& pos) {
  pawn_structure_result r;
  // structure_of only adds bits, so the set must start empty.
  r.passed_pawns = 0;
  r.white = structure_of(pos, white, r.passed_pawns);
  r.black = structure_of(pos, black, r.passed_pawns);
  return r;
}

score passed_pawn_term(position const& pos, int c, bitboard passed_pawns, bitboard const attacks[2]) {
  eval_parameters const& v = eval_values;
  color const e = opponent(c);
  int const own_king = pos.king_pos[c], enemy_king = pos.king_pos[e];
  // A square that both sides attack does not spoil the path.
  bitboard const danger = pos.bitboards[e][all_pieces] | (attacks[e] & ~attacks[c]);
  score total{};
  for (bitboard pawns = passed_pawns & pos.bitboards[c][pawn]; pawns;) {
    int s = pop_lsb(pawns);
    int relative = c == white ? rank_of(s) : 7 - rank_of(s);
    int j = relative - 1;  // 0 on the pawn's second rank ... 5 on its seventh
    int m = passed_multiplier[j];
    int stop = c == white ? s + 8 : s - 8;
    score kings = times(v.passed_enemy_king, king_distance[stop][enemy_king]) -
                  times(v.passed_own_king, king_distance[stop][own_king]);
    total += times(kings, m);
    // The bonus is already indexed by advance, so it is not multiplied by m.
    total += v.passed_bonus[file_of(s)][j];
    if (!(square_rule[c][pos.side_to_move][enemy_king] & (bitboard(1) << s))) total += times(v.passed_unstoppable, m);
    if (!(front_span[c][s] & danger)) total += times(v.passed_free_path, m);
  }
  return total;
}
