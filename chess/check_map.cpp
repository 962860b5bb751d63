// Validity of a single move that was not generated for the position (hash, killer, book moves).
#include "chess/check_map.h"

#include "chess/movegen_core.h"

namespace {

// A castling move from outside: the side, the rook and the squares must be those the rights give.
bool castling_is_valid(position const& p, square f, square t, check_map const& map) {
  // The king may not castle out of check, and f must lie on the mover's home rank before the
  // rights are consulted.
  color s = p.side_to_move;
  if (map[check_slot] != 0 || rank_of(f) != home_rank(s)) return false;
  // The target square picks the wing; a target that is neither castling square of this side is
  // refused.
  bool king_side = t == castling_king_target(s, true);
  if (!king_side && t != castling_king_target(s, false)) return false;
  uint8_t rights = p.castling_rights[s];
  if (!rights) return false;
  square r = castling_rook(s, rights, king_side);
  // The rook must stand beyond the king on the chosen wing: on a higher file for king side, a
  // lower one for queen side.
  if (king_side ? r <= f : r >= f) return false;
  return castling_is_legal(p, f, r, king_side);
}

}  // namespace

bool is_valid_move(position const& p, move const& m, check_map const& map) {
  square f = move_from(m), t = move_to(m);
  move_kind kind = move_kind_of(m);
  color s = p.side_to_move, o = opponent(s);
  uint8_t pc = p.board[f];
  piece_type type = type_of_code(pc);
  // Only a promotion carries a promoted piece.
  if (kind != promotion && (m >> 14) != 0) return false;
  if (!(p.bitboards[s][all_pieces] & square_bit(f)) || type < pawn || type > king) return false;
  bitboard ours = p.bitboards[s][all_pieces];

  if (kind == en_passant) {
    if (type != pawn || (map[check_slot] & double_check_bit)) return false;
    // Zero stands for no en passant square, so it is tested first; otherwise a move to a1 would
    // match the unset field.
    if (p.en_passant_square == 0 || t != p.en_passant_square || !(pawn_attacks[s][f] & square_bit(t))) return false;
    // The captured pawn stands beside the capturer, not on t: for e5xd6, f is 36, t is 43 and v is
    // 35 (d5).
    square v = make_square(file_of(t), rank_of(f));
    if (!(p.bitboards[o][pawn] & square_bit(v))) return false;
    return en_passant_is_legal(p, map, f);
  }

  if (type == king) {
    if (kind == castle) return castling_is_valid(p, f, t, map);
    if (kind != normal) return false;
    // is_square_attacked leaves the enemy king out, so the squares next to him are excluded here.
    if (king_attacks[p.king_pos[o]] & square_bit(t)) return false;
    if ((ours & square_bit(t)) || !(king_attacks[f] & square_bit(t))) return false;
    // Lifting f keeps the king from hiding behind himself: with a rook on e8, a king going from e2
    // to e1 is still attacked.
    return !is_square_attacked(p, s, t, f);
  }

  if ((ours & square_bit(t)) || (map[check_slot] & double_check_bit) || kind == castle) return false;
  if (!check_map_allows(map, f, t)) return false;
  bitboard occupancy = p.occupied();
  switch (type) {
    case pawn: {
      if ((kind == promotion) != on_last_rank(t)) return false;
      // Own pieces on t were refused above and en passant has returned, so an occupied t here
      // holds an enemy piece.
      if (pawn_attacks[s][f] & square_bit(t)) return (occupancy & square_bit(t)) != 0;
      if (file_of(t) != file_of(f) || (occupancy & square_bit(t))) return false;
      int forward = s == white ? 8 : -8;
      if (t == f + forward) return true;
      // A double step needs both squares empty: t was tested above, the middle one here. From e2
      // (12) to e4 (28) the middle is e3 (20).
      return rank_of(f) == (s == white ? 1 : 6) && t == f + 2 * forward && !(occupancy & square_bit(f + forward));
    }
    case knight: return kind != promotion && (knight_attacks[f] & square_bit(t));
    case bishop: return kind != promotion && (bishop_attacks(f, occupancy) & square_bit(t));
    case rook: return kind != promotion && (rook_attacks(f, occupancy) & square_bit(t));
    default: return kind != promotion && (queen_attacks(f, occupancy) & square_bit(t));
  }
}
