// Reading and writing FEN texts (Chess960 castling letters included) and checking castling
// rights; position::verify is defined with them.
#pragma once

#include <string>

#include "chess/position.h"

// Reads fen into p. On failure returns false and stores the message in *error when error is
// not null; p is then left in an unspecified state. With chess960 false the castling rights must
// also fit standard chess.
bool parse_fen(bool chess960, std::string const& fen, position& p, std::string* error);

// The same for a context: only its chess960 option is read.
template <class engine_context>
bool parse_fen(engine_context const& ctx, std::string const& fen, position& p, std::string* error) {
  return parse_fen(bool(ctx.chess960), fen, p, error);
}

// True when both colours' castling rights agree with the kings and rooks; chess960 false also
// demands the standard king and rook squares.
bool check_castling_rights(position const& p, std::string& error, bool chess960);

// The FEN fields of placement, side to move, castling rights and en passant square (no
// counters). Castling is written as KQkq, or with chess960 as the rook files' letters.
std::string four_field_fen(position const& p, bool chess960);
