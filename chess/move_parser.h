// Reading a move text (SAN, long algebraic, coordinates, castling words, Chess960 king takes
// rook) as a legal move of a position.
#pragma once

#include <string>

#include "chess/position.h"

// True with the move in out when exactly one legal move agrees with the text; otherwise false
// with "Error (unknown command)", "Illegal move (not valid)" or "Illegal move (ambigious)" in
// error. out is left alone on failure, except after a castling word (it holds the move tried).
bool parse_move(position const& p, std::string const& text, move& out, std::string& error);
