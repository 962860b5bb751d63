// Endgame recognisers. Rules are written for white as the side with the pawn (or the extra
// piece); for black they see the board turned by 180 degrees, so black's pawn also runs up.
#include "eval/endgame.h"

#include <algorithm>
#include <cstdlib>

#include "chess/attacks.h"
#include "eval/geometry.h"
#include "eval/mate_scores.h"

namespace {

// Recognises endings by their exact material and, where a rule applies, stores a score from
// white's view. evaluate_endgame switches on piece_sum, with case labels that signature computes
// from letters; rules shared by both colours read squares through a frame that turns the board
// when black is the strong side. True means value has been set; false leaves it untouched and says
// nothing about the result. The rules rely on the piece counts of their case label and look up
// pieces without testing that they exist.
constexpr bool is_light(int s) { return (light_squares >> s) & 1; }

// The piece_sum of a material combination, e.g. signature("KRP", "KR").
constexpr uint64_t signature(char const* white_side, char const* black_side) {
  // Uses the nibble layout of piece_sum_shift. K adds nothing, repeated letters add up and their
  // order does not matter. "KRP" against "KR" gives 1 for the pawn, 0x1000 for white's rook and 1
  // << 32 for black's, together 0x100001001.
  uint64_t sum = 0;
  char const* sides[2] = {white_side, black_side};
  for (int c = 0; c < 2; ++c)
    for (char const* p = sides[c]; *p; ++p) {
      int type = *p == 'P' ? 1 : *p == 'N' ? 2 : *p == 'B' ? 3 : *p == 'R' ? 4 : *p == 'Q' ? 5 : 0;
      if (type) sum += uint64_t(1) << (4 * (5 * c + type - 1));
    }
  return sum;
}

// The board as the strong side sees it: its pieces stand where white's would.
struct frame {
  position const& pos;
  int strong;

  // A half-turn for black: a pawn on a2 (8) appears on h7 (55). It keeps square colours, so the
  // bishop tests also hold on turned squares.
  int sq(int s) const { return strong == white ? s : 63 - s; }
  int strong_king() const { return sq(pos.king_pos[strong]); }
  int weak_king() const { return sq(pos.king_pos[opponent(strong)]); }
  int strong_piece(int type) const { return sq(bitscan(pos.bitboards[strong][type])); }
  int weak_piece(int type) const { return sq(bitscan(pos.bitboards[opponent(strong)][type])); }
  // 0 when the strong side is to move, 1 otherwise: the side to move in this frame.
  int to_move() const { return pos.side_to_move == strong ? 0 : 1; }
  int16_t won(int value) const { return int16_t(strong == white ? value : -value); }
};

// Pieces of the losing side in the corner box before a rook pawn's promotion square.
bitboard corner_box(int pawn) { return file_of(pawn) == 0 ? 0x0303000000000000ULL : 0xC0C0000000000000ULL; }

// The bishop endings test this before corner_box, which takes every file but the a-file for the
// h-file.
bool is_rook_file(int s) { return file_of(s) == 0 || file_of(s) == 7; }

// The bishop does not control the promotion square of the pawn's file.
bool wrong_bishop(int bishop, int pawn) { return is_light(bishop) != is_light(56 + file_of(pawn)); }

// True for a draw: the defending king stands one or two squares straight ahead of a pawn that is
// not yet on the seventh rank. False only means that this rule does not apply.
bool kp_k_rule(int strong_king, int weak_king, int pawn, int flag) {
  if (rank_of(pawn) == 6) return false;
  if (weak_king != pawn + 8 && weak_king != pawn + 16) return false;
  // The exception is a pawn on e6 with kings on d6 and e8 and the pawn's side to move. The rank
  // test on the strong king stops pawn - 1 and pawn + 1 from wrapping round the board edge.
  if (rank_of(pawn) == 5 && weak_king == pawn + 16 && flag == 0 && rank_of(strong_king) == 5 &&
      (strong_king == pawn - 1 || strong_king == pawn + 1))
    return false;
  return true;
}

bool kp_k(position const& pos, int16_t& value) {
  frame f{pos, pos.bitboards[white][pawn] ? white : black};
  int p = f.strong_piece(pawn), k = f.weak_king();
  if (is_rook_file(p) && (passed_pawn_spans[white][p] & square_bit(k))) {
    value = 0;
    return true;
  }
  // A pawn outside the king's square_rule set counts as won. Adding the rank makes an advanced
  // pawn score higher, so each step forward gains a point.
  if (!(square_rule[white][f.to_move()][k] & square_bit(p))) {
    value = f.won(mate_band + rank_of(p));
    return true;
  }
  if (!kp_k_rule(f.strong_king(), k, p, f.to_move())) return false;
  value = 0;
  return true;
}

// The side s's pawn on its sixth rank of a knight or rook file, blocked, the defender's king
// in the corner: a draw.
bool kp_kp_rule(position const& pos, int s) {
  // White pawn a6 (40), black pawn a7 (48) and black king b8 (57) match. So do black pawn h3,
  // white pawn h2 and white king g1 with s black, as they turn into the same three squares.
  frame f{pos, s};
  int p = f.strong_piece(pawn), blocker = f.weak_piece(pawn), k = f.weak_king();
  int file = file_of(p);
  if (rank_of(p) != 5 || (file >= 2 && file <= 5)) return false;
  if (blocker != p + 8 || rank_of(k) != 7) return false;
  return file <= 1 ? file_of(k) <= 1 : file_of(k) >= 6;
}

// True for a draw. The rook is the defender's, and flag is 0 when the pawn's side is to move.
bool krp_kr_rule(int strong_king, int weak_king, int rook, int pawn, int flag) {
  int promotion = 56 + file_of(pawn);
  if (king_distance[weak_king][promotion] <= 1) {
    // The defender's rook holds the sixth rank while neither pawn nor strong king has got beyond
    // the fifth, as with pawn e5, king d5 and rook a6 against a king on e8.
    if (rank_of(pawn) <= 4 && strong_king <= 39 && rank_of(rook) == 5) return true;
    // Once the pawn is on the sixth rank, the rook must stand on the first, or be more than two
    // files away with the defender to move. The strong king may be on the sixth rank only if the
    // defender is to move.
    if (rank_of(pawn) == 5 && rank_of(strong_king) <= (flag == 0 ? 4 : 5)) {
      if (rank_of(rook) == 0) return true;
      if (flag == 1 && std::abs(file_of(rook) - file_of(pawn)) > 2) return true;
    }
  }
  if (weak_king == promotion && rank_of(pawn) == 6) {
    if (flag == 0 && file_of(rook) != file_of(strong_king) && king_distance[strong_king][pawn] == 1) return false;
    return rank_of(rook) == 0;
  }
  return false;
}

bool krp_kr(position const& pos, int16_t& value) {
  frame f{pos, pos.bitboards[white][pawn] ? white : black};
  // The strong side's own rook is not passed on, so its placement has no influence on the result.
  if (!krp_kr_rule(f.strong_king(), f.weak_king(), f.weak_piece(rook), f.strong_piece(pawn), f.to_move())) return false;
  value = 0;
  return true;
}

bool kbp_kp(position const& pos, int16_t& value) {
  // Both sides have a pawn here, so the bishop tells which side is strong.
  frame f{pos, pos.bitboards[white][bishop] ? white : black};
  int p = f.strong_piece(pawn), blocker = f.weak_piece(pawn), k = f.weak_king();
  bool fortress_file = file_of(p) <= 1 || file_of(p) >= 6;
  // The same blockade as in kp_kp_rule; the bishop's colour plays no part in it.
  if (rank_of(p) == 5 && fortress_file && blocker == p + 8 && rank_of(k) == 7 &&
      (file_of(p) <= 1 ? file_of(k) <= 1 : file_of(k) >= 6)) {
    value = 0;
    return true;
  }
  if (!is_rook_file(p) || !((corner_box(p) | front_span[white][p]) & square_bit(k)) ||
      !wrong_bishop(f.strong_piece(bishop), p))
    return false;
  // In the frame the defender's pawn runs down the board, so this demands that it has already
  // passed the strong pawn's rank.
  if (rank_of(blocker) >= rank_of(p)) return false;
  // The draw is claimed only if the defender's pawn can be stopped: by the strong king inside its
  // square_rule set, or by a strong piece in its front_span. The first index is black because this
  // pawn runs down; the second is the side to move in the frame.
  bool caught = square_rule[black][f.to_move()][f.strong_king()] & square_bit(blocker);
  for (bitboard pieces = pos.bitboards[f.strong][all_pieces]; !caught && pieces;)
    caught = front_span[black][blocker] & square_bit(f.sq(pop_lsb(pieces)));
  if (!caught) return false;
  value = 0;
  return true;
}

bool kbp_k(position const& pos, int16_t& value) {
  frame f{pos, pos.bitboards[white][pawn] ? white : black};
  int p = f.strong_piece(pawn);
  if (!is_rook_file(p) || !(corner_box(p) & square_bit(f.weak_king())) || !wrong_bishop(f.strong_piece(bishop), p))
    return false;
  value = 0;
  return true;
}

// Drives the losing king to a corner of the bishop's colour.
int16_t kbn_k_score(position const& pos, int strong) {
  // These are real board squares, not turned ones; the edge and corner terms are the same for both
  // colours.
  int k = pos.king_pos[opponent(strong)], K = pos.king_pos[strong];
  int knight_square = bitscan(pos.bitboards[strong][knight]);
  bool light = is_light(bitscan(pos.bitboards[strong][bishop]));
  // Folds the file to its distance from the nearer side edge, 0 to 3: the g-file (6) gives 1. The
  // rank is folded likewise.
  int ff = file_of(k) > 3 ? 7 - file_of(k) : file_of(k);
  int fr = rank_of(k) > 3 ? 7 - rank_of(k) : rank_of(k);
  // Light corners are h1 (7) and a8 (56), dark ones a1 (0) and h8 (63).
  int corner_a = light ? 7 : 0, corner_b = light ? 56 : 63;
  int dc = std::min(king_distance[k][corner_a], king_distance[k][corner_b]);
  // Edge and corner terms outweigh the king and knight distances. A bare king on a8 earns 165 +
  // 315 against a light bishop but only 165 against a dark one, whose corners are 7 steps away.
  // The result is positive for the strong side, whatever its colour.
  return int16_t(20000 + 55 * (3 - std::min(ff, fr)) + 5 * (7 - king_distance[K][k]) + 45 * (7 - dc) +
                 (7 - king_distance[knight_square][k]));
}

// One fifth of the end-game balance of pawns and piece-square values.
int pawn_balance(position const& pos) { return pos.base_eval.eg - (pos.material[white].eg - pos.material[black].eg); }

}  // namespace

bool evaluate_endgame(position const& pos, int16_t& value) {
  switch (pos.piece_sum) {
    case signature("K", "K"):
    case signature("KN", "K"):
    case signature("K", "KN"):
    case signature("KB", "K"):
    case signature("K", "KB"):
    case signature("KN", "KN"):
    case signature("KN", "KB"):
    case signature("KB", "KN"):
    case signature("KB", "KB"): value = 0; return true;

    // pawn_balance removes piece material from base_eval and leaves pawns and piece-square values;
    // the division by 5 happens here. In "KP" against "KN" the pawn's 80 contributes 16 and the
    // knight's 334 nothing.
    case signature("KR", "KR"):
    case signature("KQ", "KQ"):
    case signature("KP", "KN"):
    case signature("KN", "KP"):
    case signature("KP", "KB"):
    case signature("KB", "KP"):
    case signature("KR", "KN"):
    case signature("KN", "KR"):
    case signature("KR", "KB"):
    case signature("KB", "KR"):
    case signature("KQ", "KNN"):
    case signature("KNN", "KQ"):
    case signature("KNR", "KR"):
    case signature("KR", "KNR"):
    case signature("KBR", "KR"):
    case signature("KR", "KBR"):
    case signature("KBQ", "KQ"):
    case signature("KQ", "KBQ"): value = int16_t(pawn_balance(pos) / 5); return true;

    case signature("KQ", "KBB"):
    case signature("KNQ", "KQ"): value = int16_t(pawn_balance(pos) + 100); return true;

    case signature("KBB", "KQ"):
    case signature("KQ", "KNQ"): value = int16_t(pawn_balance(pos) - 100); return true;

    case signature("KBP", "KB"):
    case signature("KB", "KBP"):
      // Only bishops on opposite colours are scaled down; with equal colours the ending is not
      // recognised.
      if (is_light(bitscan(pos.bitboards[white][bishop])) == is_light(bitscan(pos.bitboards[black][bishop])))
        return false;
      value = int16_t(pawn_balance(pos) / 5);
      return true;

    case signature("KP", "K"):
    case signature("K", "KP"): return kp_k(pos, value);

    case signature("KP", "KP"):
      // Either side may own the blocked pawn on its sixth rank, so both are tried as the strong
      // side.
      if (kp_kp_rule(pos, pos.side_to_move) || kp_kp_rule(pos, opponent(pos.side_to_move))) {
        value = 0;
        return true;
      }
      return false;

    case signature("KRP", "KR"):
    case signature("KR", "KRP"): return krp_kr(pos, value);

    case signature("KBP", "KP"):
    case signature("KP", "KBP"): return kbp_kp(pos, value);

    case signature("KBP", "K"):
    case signature("K", "KBP"): return kbp_k(pos, value);

    case signature("KBN", "K"): value = kbn_k_score(pos, white); return true;
    // kbn_k_score counts for the strong side, so black's win is negated to give white's view.
    case signature("K", "KBN"): value = int16_t(-kbn_k_score(pos, black)); return true;

    default: return false;
  }
}
