// Quiet moves that may give check, chosen by bitboard tests against the enemy king's square.
#include "chess/quiet_checks.h"

#include "chess/movegen_core.h"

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

  // The squares from which a piece of the given type attacks the enemy king.
  template <piece_type type>
  bitboard checking_squares() const {
    if constexpr (type == queen) return rook_lines | bishop_lines;
    if constexpr (type == rook) return rook_lines;
    if constexpr (type == bishop) return bishop_lines;
    if constexpr (type == knight) return knight_attacks[enemy_king];
  }
};

}  // namespace

template <>
void calculate_moves_noncaptures<true>(position const& p, move_info*& top, check_map const& cm) {
  color s = p.side_to_move, o = opponent(s);
  bitboard const* ours = p.bitboards[s];
  check_geometry g;
  g.enemy_king = p.king_pos[o];
  g.occupancy = p.occupied();
  g.rook_lines = rook_attacks(g.enemy_king, g.occupancy);
  g.bishop_lines = bishop_attacks(g.enemy_king, g.occupancy);
  g.our_rook_sliders = ours[rook] | ours[queen];
  g.our_bishop_sliders = ours[bishop] | ours[queen];
  bitboard lines = g.rook_lines | g.bishop_lines, empty = ~g.occupancy;

  if (!(cm[check_slot] & double_check_bit)) {
    bitboard pawn_check_squares = pawn_attacks[o][g.enemy_king] | rank_mask(0) | rank_mask(7);
    push_pawn_pushes(p, cm, top, [&](square from, square to) {
      return (pawn_check_squares & square_bit(to)) || (lines & square_bit(from));
    });
    for_each_piece_type(p, empty, [&](auto type, square from, bitboard targets) {
      if (!g.discovers(from)) targets &= g.checking_squares<type>();
      push_targets(cm, top, from, targets);
    });
    // Only when the castled rook lands on the enemy king's file.
    push_castlings(p, cm, top, [&](bool king_side) {
      return file_of(castling_rook_target(s, king_side)) == file_of(g.enemy_king);
    });
  }

  square k = p.king_pos[s];
  if (!g.discovers(k)) return;
  for_each_king_step(p, empty, [&](square from, square to) { push_move(top, from, to); });
}
