// The pieces every legal move generator and the move validity test are built from: appending
// moves, pawn steps by direction, the per-piece-type loops, safe king steps and the castling rules.
#pragma once

#include <type_traits>

#include "chess/attacks.h"
#include "chess/check_map.h"
#include "chess/position.h"

inline void push_move(move_info*& top, square from, square to, uint16_t bits = 0) {
  top->move = move(from | (to << 6) | bits);
  ++top;
}

// Appends the move when the check map allows it.
inline void push_if_legal(check_map const& cm, move_info*& top, square from, square to) {
  if (check_map_allows(cm, from, to)) push_move(top, from, to);
}

// Appends the moves from one origin to every square of targets that the check map allows.
inline void push_targets(check_map const& cm, move_info*& top, square from, bitboard targets) {
  if (cm[check_slot] == 0 && cm[from] == 0) {
    while (targets) push_move(top, from, pop_lsb(targets));
  } else {
    while (targets) push_if_legal(cm, top, from, pop_lsb(targets));
  }
}

constexpr bool on_last_rank(square s) { return rank_of(s) == 0 || rank_of(s) == 7; }

// A pawn move onto the last rank becomes the four promotions queen, rook, bishop, knight.
inline void push_promotions(move_info*& top, square from, square to) {
  push_move(top, from, to, queen_promotion_bits);
  push_move(top, from, to, rook_promotion_bits);
  push_move(top, from, to, bishop_promotion_bits);
  push_move(top, from, to, knight_promotion_bits);
}

inline void push_pawn_move(check_map const& cm, move_info*& top, square from, square to) {
  if (!check_map_allows(cm, from, to)) return;
  if (on_last_rank(to))
    push_promotions(top, from, to);
  else
    push_move(top, from, to);
}

// Appends the legal pawn pushes of colour c, double pushes first, each only when keep(from, to).
template <color c, class filter>
inline void push_pawn_pushes(check_map const& cm, move_info*& top, bitboard pawns, bitboard empty, filter keep) {
  constexpr int forward = pawn_step<c>::forward;
  bitboard single = shift<forward>(pawns) & empty;
  bitboard twice = shift<forward>(single & double_push_ranks[c]) & empty;
  while (twice) {
    square to = pop_lsb(twice), from = to - 2 * forward;
    if (keep(from, to)) push_if_legal(cm, top, from, to);
  }
  while (single) {
    square to = pop_lsb(single), from = to - forward;
    if (keep(from, to)) push_pawn_move(cm, top, from, to);
  }
}

// The same for the side to move.
template <class filter>
inline void push_pawn_pushes(position const& p, check_map const& cm, move_info*& top, filter keep) {
  bitboard pawns = p.bitboards[p.side_to_move][pawn], empty = ~p.occupied();
  if (p.side_to_move == white)
    push_pawn_pushes<white>(cm, top, pawns, empty, keep);
  else
    push_pawn_pushes<black>(cm, top, pawns, empty, keep);
}

inline void push_pawn_pushes(position const& p, check_map const& cm, move_info*& top) {
  push_pawn_pushes(p, cm, top, [](square, square) { return true; });
}

// Appends push_pawn_move from target - offset to every target, ascending.
inline void push_pawn_moves(check_map const& cm, move_info*& top, bitboard targets, int offset) {
  while (targets) {
    square to = pop_lsb(targets);
    push_pawn_move(cm, top, to - offset, to);
  }
}

// Calls push(targets, offset) for the captures of colour c's pawns onto victims, toward the a-file
// first; each target's origin is target - offset. Legality is left to push.
template <color c, class push_fn>
inline void for_each_pawn_capture_set(bitboard pawns, bitboard victims, push_fn push) {
  push(pawn_captures_toward_a<c>(pawns) & victims, pawn_step<c>::toward_a);
  push(pawn_captures_toward_h<c>(pawns) & victims, pawn_step<c>::toward_h);
}

// The same for the side to move's pawns onto enemy pieces.
template <class push_fn>
inline void for_each_pawn_capture_set(position const& p, push_fn push) {
  color s = p.side_to_move;
  bitboard pawns = p.bitboards[s][pawn], enemy = p.bitboards[opponent(s)][all_pieces];
  if (s == white)
    for_each_pawn_capture_set<white>(pawns, enemy, push);
  else
    for_each_pawn_capture_set<black>(pawns, enemy, push);
}

// Whether the en passant capture by the own pawn on from is legal (from must be beside the
// double-pushed pawn); covers the check map, the lines that the victim's removal opens and the
// line of check that the pawn's arrival closes.
bool en_passant_is_legal(position const& p, check_map const& cm, square from);

// Calls push(from) for every own pawn that may legally capture en passant.
template <class push_fn>
inline void for_each_en_passant(position const& p, check_map const& cm, push_fn push) {
  if (!p.en_passant_square) return;
  color s = p.side_to_move;
  bitboard candidates =
      pawn_attacks[opponent(s)][p.en_passant_square] & p.bitboards[s][pawn] & rank_mask(s == white ? 4 : 3);
  while (candidates) {
    square from = pop_lsb(candidates);
    if (en_passant_is_legal(p, cm, from)) push(from);
  }
}

template <piece_type type>
using piece_tag = std::integral_constant<piece_type, type>;

// The attacks of a knight, bishop, rook or queen on from for the given occupancy.
template <piece_type type>
inline bitboard piece_attacks(square from, bitboard occupancy) {
  if constexpr (type == queen) return queen_attacks(from, occupancy);
  if constexpr (type == rook) return rook_attacks(from, occupancy);
  if constexpr (type == bishop) return bishop_attacks(from, occupancy);
  if constexpr (type == knight) return knight_attacks[from];
}

// Calls push(from, targets) for every piece of one type of the side to move, ascending by square;
// targets are its attacks within mask, still to be tested against the check map.
template <piece_type type, class push_fn>
inline void for_each_piece(position const& p, bitboard mask, push_fn push) {
  bitboard occupancy = p.occupied();
  for (bitboard pieces = p.bitboards[p.side_to_move][type]; pieces;) {
    square from = pop_lsb(pieces);
    push(from, piece_attacks<type>(from, occupancy) & mask);
  }
}

// The same for queens, rooks, bishops and knights, in the order all generators share; push
// receives the type as a piece_tag first.
template <class push_fn>
inline void for_each_piece_type(position const& p, bitboard mask, push_fn push) {
  for_each_piece<queen>(p, mask, [&](square from, bitboard targets) { push(piece_tag<queen>(), from, targets); });
  for_each_piece<rook>(p, mask, [&](square from, bitboard targets) { push(piece_tag<rook>(), from, targets); });
  for_each_piece<bishop>(p, mask, [&](square from, bitboard targets) { push(piece_tag<bishop>(), from, targets); });
  for_each_piece<knight>(p, mask, [&](square from, bitboard targets) { push(piece_tag<knight>(), from, targets); });
}

// Calls push(from, to) for every king step within mask that is safe: not next to the enemy
// king, and not attacked once the king has left its square.
template <class push_fn>
inline void for_each_king_step(position const& p, bitboard mask, push_fn push) {
  color s = p.side_to_move;
  square k = p.king_pos[s];
  bitboard targets = king_attacks[k] & mask & ~king_attacks[p.king_pos[opponent(s)]];
  while (targets) {
    square to = pop_lsb(targets);
    if (!is_square_attacked(p, s, to, k)) push(k, to);
  }
}

// The castling rules once the king on k, the rook on r and the side are known; the caller has
// tested that the side to move is not in check and holds the right of that rook.
inline bool castling_is_legal(position const& p, square k, square r, bool king_side) {
  color s = p.side_to_move;
  square king_target = castling_king_target(s, king_side), rook_target = castling_rook_target(s, king_side);
  bitboard enemy_king_zone = king_attacks[p.king_pos[opponent(s)]];
  if (enemy_king_zone & square_bit(king_target)) return false;
  bitboard must_be_empty = square_bit(king_target) | square_bit(rook_target) | between_squares[k][king_target] |
                           between_squares[r][rook_target];
  if (must_be_empty & p.occupied() & ~(square_bit(k) | square_bit(r))) return false;
  // The castling rook is lifted: it may shield a path square now but will have moved away.
  for (bitboard path = between_squares[k][king_target]; path;)
    if (is_square_attacked(p, s, pop_lsb(path), r)) return false;
  if (enemy_king_zone & square_bit((k + king_target) / 2)) return false;
  return !is_square_attacked(p, s, king_target, r) && !is_square_attacked(p, s, king_target, k);
}

// Appends every legal castling move in ascending rook-file order, each only when keep(king_side);
// never while in check.
template <class filter>
inline void push_castlings(position const& p, check_map const& cm, move_info*& top, filter keep) {
  if (cm[check_slot] != 0) return;
  color s = p.side_to_move;
  square k = p.king_pos[s];
  for (uint8_t rights = p.castling_rights[s]; rights;) {
    int rook_file = bitscan(rights);
    rights &= uint8_t(rights - 1);
    // A rook on the king's file or beyond it towards the a-file castles queen side.
    bool king_side = file_of(k) < rook_file;
    if (keep(king_side) && castling_is_legal(p, k, make_square(rook_file, home_rank(s)), king_side))
      push_move(top, k, castling_king_target(s, king_side), castle_bits);
  }
}

inline void push_castlings(position const& p, check_map const& cm, move_info*& top) {
  push_castlings(p, cm, top, [](bool) { return true; });
}
