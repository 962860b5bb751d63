// Static exchange evaluation by the swap list: play out the captures on the target square,
// least valuable attacker first, then back the balances up from the end.
#include "chess/see.h"

#include <algorithm>

#include "chess/attacks.h"
#include "chess/piece_values.h"

int32_t see(position const& p, move const& m) {
  square const from = move_from(m), to = move_to(m);
  move_kind const kind = move_kind_of(m);
  bitboard const* const white_pieces = p.bitboards[white];
  bitboard const* const black_pieces = p.bitboards[black];

  // One entry per capture of the sequence. Each capture takes a piece off the board and the
  // king's refused capture adds one more entry, so 64 entries hold any placement.
  int32_t gain[64];

  // The mover is lifted at once, so that a slider behind it attacks from the start.
  bitboard occupancy = p.occupied() & ~square_bit(from);
  if (kind == en_passant) {
    occupancy &= ~square_bit(make_square(file_of(to), rank_of(from)));
    gain[0] = piece_values[pawn].mg;
  } else if (kind == castle) {
    // Castling captures nothing, also where a Chess960 king's target holds its own rook.
    gain[0] = 0;
  } else {
    gain[0] = piece_values[type_of_code(p.board[to])].mg;
  }

  bitboard const rook_like = white_pieces[rook] | white_pieces[queen] | black_pieces[rook] | black_pieces[queen];
  bitboard const bishop_like = white_pieces[bishop] | white_pieces[queen] | black_pieces[bishop] | black_pieces[queen];
  bitboard attackers = (pawn_attacks[black][to] & white_pieces[pawn]) | (pawn_attacks[white][to] & black_pieces[pawn]) |
                       (knight_attacks[to] & (white_pieces[knight] | black_pieces[knight])) |
                       (king_attacks[to] & (white_pieces[king] | black_pieces[king])) |
                       (rook_attacks(to, occupancy) & rook_like) | (bishop_attacks(to, occupancy) & bishop_like);
  attackers &= occupancy;

  color side = p.side_to_move;
  if (!(attackers & p.bitboards[opponent(side)][all_pieces])) return gain[0];

  // A promoting pawn keeps the pawn's value on the square.
  piece_type on_target = type_of_code(p.board[from]);
  int last = 0;
  for (int d = 1;; ++d) {
    side = opponent(side);
    gain[d] = piece_values[on_target].mg - gain[d - 1];

    bitboard const own = attackers & p.bitboards[side][all_pieces];
    piece_type attacker = pawn;
    bitboard chosen = own & p.bitboards[side][pawn];
    while (!chosen && attacker < king) chosen = own & p.bitboards[side][++attacker];

    // Lifting the attacker uncovers the sliders behind it.
    occupancy &= ~(chosen & (~chosen + 1));
    attackers |= (rook_attacks(to, occupancy) & rook_like) | (bishop_attacks(to, occupancy) & bishop_like);
    attackers &= occupancy;

    if (!(attackers & p.bitboards[opponent(side)][all_pieces])) {
      last = d;
      break;
    }
    if (attacker == king) {
      // The king may not capture onto a square that the other side still attacks.
      gain[d + 1] = piece_values[king].mg;
      last = d + 1;
      break;
    }
    on_target = attacker;
  }

  for (int k = last - 1; k >= 0; --k) gain[k] = -std::max(-gain[k], gain[k + 1]);
  return gain[0];
}
