// Making a move in place with incremental updates of every derived field; there is no undo,
// callers make moves on copies.
#pragma once

#include "chess/attacks.h"
#include "chess/piece_values.h"
#include "chess/position.h"
#include "chess/zobrist.h"

// The hash after m as far as the moving and the captured piece decide it: exact for most moves,
// it can be had before the move is made, to start loading what the child will probe.
inline uint64_t hash_after_move_estimate(position const& p, move m) {
  square from = move_from(m), to = move_to(m);
  piece_type t = type_of_code(p.board[from]);
  color s = p.side_to_move;
  zobrist_key_set const& keys = zobrist_keys;
  return ~p.hash ^ keys.en_passant[p.en_passant_square] ^ keys.piece[t][s][from] ^ keys.piece[t][s][to] ^
         keys.piece[type_of_code(p.board[to])][opponent(s)][to];
}

// m must be legal in p; nothing is tested.
inline void apply_move(position& p, move m) {
  square from = move_from(m), to = move_to(m);
  move_kind kind = move_kind_of(m);
  uint8_t pc = p.board[from];
  piece_type t = type_of_code(pc);
  color s = p.side_to_move, o = opponent(s);
  piece_type ct = kind == en_passant ? pawn : kind == castle ? no_piece : type_of_code(p.board[to]);
  zobrist_key_set const& keys = zobrist_keys;

  p.halfmove_clock = (ct != no_piece || t == pawn) ? 0 : p.halfmove_clock + 1;
  uint64_t hash = ~p.hash ^ keys.en_passant[p.en_passant_square] ^ keys.piece[t][s][from];
  score delta = score() - pst[s][t][from];
  bitboard from_bit = square_bit(from), to_bit = square_bit(to);

  if (kind == castle) {
    bool king_side = file_of(to) == 6;
    uint8_t rights = p.castling_rights[s];
    square r = castling_rook(s, rights, king_side), rt = castling_rook_target(s, king_side);
    p.king_pos[s] = to;
    delta += pst[s][king][to];
    hash ^= keys.piece[king][s][to] ^ keys.castling[s][rights];
    // All removals before the additions: in Chess960 the king or rook may already stand on its
    // target, or the rook on the king's target.
    p.bitboards[s][all_pieces] &= ~(from_bit | square_bit(r));
    p.bitboards[s][king] &= ~from_bit;
    p.bitboards[s][rook] &= ~square_bit(r);
    p.bitboards[s][all_pieces] |= to_bit | square_bit(rt);
    p.bitboards[s][king] |= to_bit;
    p.bitboards[s][rook] |= square_bit(rt);
    p.board[from] = 0;
    delta += pst[s][rook][rt] - pst[s][rook][r];
    uint8_t rook_code = p.board[r];
    p.board[r] = p.board[rt];
    p.board[rt] = rook_code;
    hash ^= keys.piece[rook][s][rt] ^ keys.piece[rook][s][r];
    p.en_passant_square = 0;
    p.castling_rights[s] = 0;
    if (s == white)
      p.base_eval += delta;
    else
      p.base_eval -= delta;
    p.side_to_move = o;
    p.board[to] = pc;
    p.hash = hash;
    return;
  }

  p.bitboards[s][t] ^= from_bit;
  p.bitboards[s][all_pieces] ^= from_bit;

  if (ct != no_piece) {
    square v = to;
    if (kind == en_passant) {
      v = make_square(file_of(to), rank_of(from));
      bitboard v_bit = square_bit(v);
      p.bitboards[o][pawn] ^= v_bit;
      p.bitboards[o][all_pieces] ^= v_bit;
      p.board[v] = 0;
      hash ^= keys.piece[pawn][o][v];
    } else {
      hash ^= keys.piece[ct][o][to];
      p.bitboards[o][ct] ^= to_bit;
      p.bitboards[o][all_pieces] ^= to_bit;
    }
    if (ct == rook && rank_of(to) == home_rank(o)) {
      uint8_t bit = uint8_t(1 << file_of(to));
      if (p.castling_rights[o] & bit) {
        hash ^= keys.castling[o][bit];
        p.castling_rights[o] &= uint8_t(~bit);
      }
    }
    if (ct == pawn) {
      p.bitboards[o][pawn_control] = pawn_attack_set(o, p.bitboards[o][pawn]);
      p.pawn_hash ^= keys.pawn[o][v];
      delta += piece_values[pawn] + pst[o][pawn][v];
    } else {
      p.material[o] -= piece_values[ct];
      delta += piece_values[ct] + pst[o][ct][to];
    }
    p.piece_sum -= uint64_t(1) << piece_sum_shift(o, ct);
  }

  p.en_passant_square = 0;
  if (t == rook) {
    if (rank_of(from) == home_rank(s)) {
      uint8_t bit = uint8_t(1 << file_of(from));
      if (p.castling_rights[s] & bit) {
        hash ^= keys.castling[s][bit];
        p.castling_rights[s] &= uint8_t(~bit);
      }
    }
  } else if (t == king) {
    hash ^= keys.castling[s][p.castling_rights[s]];
    p.castling_rights[s] = 0;
    p.king_pos[s] = to;
  } else if (t == pawn && (from ^ to) == 16) {
    square e = (from + to) >> 1;
    if (p.bitboards[o][pawn_control] & square_bit(e)) {
      p.en_passant_square = uint8_t(e);
      hash ^= keys.en_passant[e];
    }
  }

  if (kind == promotion) {
    piece_type q = promotion_type(m);
    p.bitboards[s][q] |= to_bit;
    p.material[s] += piece_values[q];
    delta -= piece_values[pawn];
    delta += piece_values[q] + pst[s][q][to];
    p.board[to] = piece_code(s, q);
    p.piece_sum += (uint64_t(1) << piece_sum_shift(s, q)) - (uint64_t(1) << piece_sum_shift(s, pawn));
    hash ^= keys.piece[q][s][to];
  } else {
    p.bitboards[s][t] |= to_bit;
    delta += pst[s][t][to];
    p.board[to] = pc;
    hash ^= keys.piece[t][s][to];
  }
  p.bitboards[s][all_pieces] |= to_bit;
  p.board[from] = 0;

  if (t == pawn) {
    p.bitboards[s][pawn_control] = pawn_attack_set(s, p.bitboards[s][pawn]);
    p.pawn_hash ^= keys.pawn[s][from];
    if (kind != promotion) p.pawn_hash ^= keys.pawn[s][to];
  }
  if (s == white)
    p.base_eval += delta;
  else
    p.base_eval -= delta;
  p.side_to_move = o;
  p.hash = hash;
}

// Passes the turn: only the side to move, the en passant square and the hash change, so the
// caller takes it back by restoring those three fields.
inline void apply_null_move(position& p) {
  p.hash = ~(p.hash ^ zobrist_keys.en_passant[p.en_passant_square]);
  p.en_passant_square = 0;
  p.side_to_move = opponent(p.side_to_move);
}
