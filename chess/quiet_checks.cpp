// Quiet moves that may give check, chosen by bitboard tests against the enemy king's square.
#include "chess/quiet_checks.h"

namespace {

struct check_geometry {
  square enemy_king;
  bitboard occupancy;
  bitboard rook_lines;    // rook attacks of the enemy king's square
  bitboard bishop_lines;  // bishop attacks of the enemy king's square
  bitboard our_rook_sliders, our_bishop_sliders;

  // The piece on s stands between the enemy king and an own slider: moving it off the line checks.
  bool discovers(square s) const {
    bitboard without = occupancy & ~square_bit(s);
    return (rook_attacks(enemy_king, without) & our_rook_sliders) ||
           (bishop_attacks(enemy_king, without) & our_bishop_sliders);
  }
};

void push_kept_targets(check_map const& cm, move_info*& top, check_geometry const& g, square from, bitboard targets,
                       bitboard checking_squares) {
  if (!g.discovers(from)) targets &= checking_squares;
  push_targets(cm, top, from, targets);
}

}  // namespace

template <>
void calculate_moves_noncaptures<true>(position const& p, move_info*& top, check_map const& cm) {
  color s = p.side_to_move, o = 1 - s;
  bitboard const* ours = p.bitboards[s];
  check_geometry g;
  g.enemy_king = p.king_pos[o];
  g.occupancy = p.occupied();
  g.rook_lines = rook_attacks(g.enemy_king, g.occupancy);
  g.bishop_lines = bishop_attacks(g.enemy_king, g.occupancy);
  g.our_rook_sliders = ours[rook] | ours[queen];
  g.our_bishop_sliders = ours[bishop] | ours[queen];
  bitboard lines = g.rook_lines | g.bishop_lines, empty = ~g.occupancy;

  if (!(cm[64] & double_check_bit)) {
    bitboard pawn_check_squares = pawn_attacks[o][g.enemy_king] | rank_mask(0) | rank_mask(7);
    int forward = s == white ? 8 : -8;
    bitboard single = (s == white ? ours[pawn] << 8 : ours[pawn] >> 8) & empty;
    bitboard pushed_twice = single & double_push_ranks[s];
    bitboard twice = (s == white ? pushed_twice << 8 : pushed_twice >> 8) & empty;
    while (twice) {
      square to = pop_lsb(twice), from = to - 2 * forward;
      if ((pawn_check_squares & square_bit(to)) || (lines & square_bit(from))) push_if_legal(cm, top, from, to);
    }
    while (single) {
      square to = pop_lsb(single), from = to - forward;
      if ((pawn_check_squares & square_bit(to)) || (lines & square_bit(from))) push_pawn_move(cm, top, from, to);
    }
    for (bitboard b = ours[queen]; b;) {
      square from = pop_lsb(b);
      push_kept_targets(cm, top, g, from, queen_attacks(from, g.occupancy) & empty, lines);
    }
    for (bitboard b = ours[rook]; b;) {
      square from = pop_lsb(b);
      push_kept_targets(cm, top, g, from, rook_attacks(from, g.occupancy) & empty, g.rook_lines);
    }
    for (bitboard b = ours[bishop]; b;) {
      square from = pop_lsb(b);
      push_kept_targets(cm, top, g, from, bishop_attacks(from, g.occupancy) & empty, g.bishop_lines);
    }
    for (bitboard b = ours[knight]; b;) {
      square from = pop_lsb(b);
      push_kept_targets(cm, top, g, from, knight_attacks[from] & empty, knight_attacks[g.enemy_king]);
    }
    if (cm[64] == 0) {
      int king_file = file_of(p.king_pos[s]);
      for (uint8_t rights = p.castling_rights[s]; rights;) {
        int file = bitscan(rights);
        rights &= uint8_t(rights - 1);
        // Only when the castled rook lands on the enemy king's file.
        int rook_target_file = king_file >= file ? 3 : 5;
        if (rook_target_file == file_of(g.enemy_king)) push_castling_if_legal(p, top, file);
      }
    }
  }

  square k = p.king_pos[s];
  if (!g.discovers(k)) return;
  bitboard targets = king_attacks[k] & empty & ~king_attacks[g.enemy_king];
  while (targets) {
    square to = pop_lsb(targets);
    if (!is_square_attacked(p, s, to, k)) push_move(top, k, to);
  }
}
