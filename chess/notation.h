// Moves and positions as text: the engine's compact SAN, coordinate notation (with Chess960
// castling as king square plus rook square), fixed-width long algebraic form, principal
// variations and the console's board rows.
#pragma once

#include <string>

#include "chess/position.h"
#include "support/bits.h"

// The piece type of an upper-case piece letter ("PNBRQK"); no_piece for any other character.
piece_type piece_of_letter(char letter);

// SAN of a legal move: no check or mate sign, pawn captures as "exd" unless the rank is needed.
std::string move_to_san(position const& p, move m);

// Appends to out the origin needed to tell the pieces apart among candidates (the squares
// from which a piece of the mover's type reaches the target), the capture sign and the target.
void san_disambiguation(position const& p, move m, bitboard candidates, std::string& out);

// "e2e4", "e7e8q"; castling in Chess960 mode as the king's square and its rook's square.
std::string move_to_coordinates(bool chess960, position const& p, move m);

// The same for a context: only its chess960 option is read.
template <class engine_context>
std::string move_to_coordinates(engine_context const& ctx, position const& p, move m) {
  return move_to_coordinates(bool(ctx.chess960), p, m);
}

// Eight characters: piece letter or blank, origin, "x" or "-", target, promotion or two blanks.
std::string move_to_long_algebraic(position const& p, move m);

// The moves of the zero-terminated list pv, each followed by a blank; the moves are made on the
// copy p, one after the other. Coordinates follow the chess960 flag.
std::string pv_to_string(bool chess960, position p, move const* pv, bool coordinates);

template <class engine_context>
std::string pv_to_string(engine_context const& ctx, position const& p, move const* pv, bool coordinates) {
  return pv_to_string(bool(ctx.chess960), p, pv, coordinates);
}

// Glyph of the piece on s; white pieces are bold when the standard input is a terminal.
std::string piece_glyph(position const& p, square s);

// One rank of the console board, rank index r (0 = rank 1), ending in a line break.
std::string board_row(position const& p, int r);
