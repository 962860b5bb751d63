// The full legal move list, per piece type or all at once, and the conveniences built on it.
#pragma once

#include <vector>

#include "chess/check_map.h"
#include "chess/position.h"

// Each appends the legal moves of one piece type of the side to move (captures and quiet moves
// mixed, in target order); no key is written.
void calculate_moves_pawns(position const& p, move_info*& top, check_map const& cm);
void calculate_moves_queens(position const& p, move_info*& top, check_map const& cm);
void calculate_moves_rooks(position const& p, move_info*& top, check_map const& cm);
void calculate_moves_bishops(position const& p, move_info*& top, check_map const& cm);
void calculate_moves_knights(position const& p, move_info*& top, check_map const& cm);
// Castling first (when not in check), then the king's other moves.
void calculate_moves_king(position const& p, move_info*& top, check_map const& cm);

// Appends every legal move: pawns, queens, rooks, bishops, knights, king (only the king in
// double check).
void calculate_moves(position const& p, move_info*& top, check_map const& cm);

// The legal moves in generation order.
std::vector<move> legal_moves(position const& p, check_map const& cm);
std::vector<move> legal_moves(position const& p);

// True when m (kind and promotion bits included) is one of the legal moves of p.
bool is_legal_move(position const& p, move const& m);
