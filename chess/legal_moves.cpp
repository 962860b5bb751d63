// The full legal move generator, per piece type.
#include "chess/legal_moves.h"

#include "chess/movegen_core.h"

namespace {

// Shared by the four kinds that capture as they move. Targets are all squares without an own
// piece, so captures and quiet moves come from one pass, and the check map goes along to
// push_targets.
template <piece_type type>
inline void piece_moves(position const& p, move_info*& top, check_map const& cm) {
  for_each_piece<type>(p, ~p.bitboards[p.side_to_move][all_pieces],
                       [&](square from, bitboard targets) { push_targets(cm, top, from, targets); });
}

}  // namespace

void calculate_moves_pawns(position const& p, move_info*& top, check_map const& cm) {
  push_pawn_pushes(p, cm, top);
  for_each_pawn_capture_set(p, [&](bitboard targets, int offset) { push_pawn_moves(cm, top, targets, offset); });
  // Each capturer found gives its own move to the same target, so two pawns beside the victim
  // yield two entries.
  for_each_en_passant(p, cm, [&](square from) { push_move(top, from, p.en_passant_square, en_passant_bits); });
}

void calculate_moves_queens(position const& p, move_info*& top, check_map const& cm) { piece_moves<queen>(p, top, cm); }
void calculate_moves_rooks(position const& p, move_info*& top, check_map const& cm) { piece_moves<rook>(p, top, cm); }
void calculate_moves_bishops(position const& p, move_info*& top, check_map const& cm) {
  piece_moves<bishop>(p, top, cm);
}
void calculate_moves_knights(position const& p, move_info*& top, check_map const& cm) {
  piece_moves<knight>(p, top, cm);
}

// The king's steps do not consult the check map: it describes lines toward his present square,
// while a step needs the attacks on the new one.
void calculate_moves_king(position const& p, move_info*& top, check_map const& cm) {
  push_castlings(p, cm, top);
  for_each_king_step(p, ~p.bitboards[p.side_to_move][all_pieces],
                     [&](square from, square to) { push_move(top, from, to); });
}

void calculate_moves(position const& p, move_info*& top, check_map const& cm) {
  // One move of another piece cannot stop two checkers at once, so in double check only the king
  // is asked.
  if (!(cm[check_slot] & double_check_bit)) {
    calculate_moves_pawns(p, top, cm);
    calculate_moves_queens(p, top, cm);
    calculate_moves_rooks(p, top, cm);
    calculate_moves_bishops(p, top, cm);
    calculate_moves_knights(p, top, cm);
  }
  calculate_moves_king(p, top, cm);
}

std::vector<move> legal_moves(position const& p, check_map const& cm) {
  move_info list[max_moves] = {};
  move_info* top = list;
  // The generators advance top past each move they write, so afterwards top minus list is the
  // number of moves.
  calculate_moves(p, top, cm);
  std::vector<move> moves;
  moves.reserve(size_t(top - list));
  for (move_info const* i = list; i != top; ++i) moves.push_back(i->move);
  return moves;
}

// For callers without a check map; it is computed here for this one call.
std::vector<move> legal_moves(position const& p) {
  check_map cm;
  calc_check_map(cm, p);
  return legal_moves(p, cm);
}

// Answers by generating the whole list and searching it, unlike is_valid_move, which tests the one
// move directly. With no legal moves the loop does not run and the answer is false.
bool is_legal_move(position const& p, move const& m) {
  check_map cm;
  calc_check_map(cm, p);
  move_info list[max_moves] = {};
  move_info* top = list;
  calculate_moves(p, top, cm);
  for (move_info const* i = list; i != top; ++i)
    if (i->move == m) return true;
  return false;
}
