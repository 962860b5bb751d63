// Move and board text.
#include "chess/notation.h"

#include <unistd.h>

#include "chess/attacks.h"
#include "chess/make_move.h"

namespace {

// Indexed by piece type; the space fills slot 0, which stands for no piece.
constexpr char piece_letters[] = " PNBRQK";

char file_letter(square s) { return char('a' + file_of(s)); }
char rank_digit(square s) { return char('1' + rank_of(s)); }

void append_square(std::string& out, square s) {
  out += file_letter(s);
  out += rank_digit(s);
}

void append_promotion(std::string& out, move m) {
  out += '=';
  out += piece_letters[promotion_type(m)];
}

}  // namespace

piece_type piece_of_letter(char letter) {
  // Starting at pawn keeps the space in slot 0 from matching. Only capitals match, which lets the
  // move parser read "b4" as a file and "Bb4" as a bishop move.
  for (piece_type t = pawn; t <= king; ++t)
    if (piece_letters[t] == letter) return t;
  return no_piece;
}

// p must be the position before m, since piece, victim and rivals are all read from its board. No
// check or mate sign is added.
std::string move_to_san(position const& p, move m) {
  if (m == 0) return "";
  square const f = move_from(m), t = move_to(m);
  move_kind const kind = move_kind_of(m);
  if (kind == castle) return file_of(t) == 6 ? "O-O" : "O-O-O";

  color const c = (p.bitboards[white][all_pieces] & square_bit(f)) ? white : black;
  piece_type const type = type_of_code(p.board[f]);
  if (type < pawn || type > king) return "";
  piece_type const cap = is_capture(p, m);
  bitboard const occupancy = p.occupied();

  std::string out;
  switch (type) {
    case pawn:
      if (cap != no_piece || kind == en_passant) {
        out += file_letter(f);
        out += 'x';
        out += file_letter(t);
        // The rank is written only when own pawns attack two enemy pieces on the target file; an
        // en passant square they attack counts as one, or exd would name both e5xd6 and e4xd5.
        bitboard victims = p.bitboards[opponent(c)][all_pieces];
        if (p.en_passant_square != 0) victims |= square_bit(p.en_passant_square);
        // The control set covers all own pawns, whichever file they stand on. With enemy pieces on
        // d5 and d6 and own pawns attacking both, the count is 2 and the text is "exd5"; with one
        // such target it is just "exd".
        bitboard const targets = victims & p.bitboards[c][pawn_control] & file_mask(file_of(t));
        if (popcount(targets) >= 2) out += rank_digit(t);
      } else {
        append_square(out, t);
      }
      if (kind == promotion) append_promotion(out, m);
      return out;
    case knight:
      out += 'N';
      // The attacks are taken from the target square backwards: a piece of this type that can
      // reach t stands on a square that the same type would attack from t.
      san_disambiguation(p, m, knight_attacks[t], out);
      return out;
    case bishop:
      out += 'B';
      san_disambiguation(p, m, bishop_attacks(t, occupancy), out);
      return out;
    case rook:
      out += 'R';
      san_disambiguation(p, m, rook_attacks(t, occupancy), out);
      return out;
    case queen:
      out += 'Q';
      san_disambiguation(p, m, queen_attacks(t, occupancy), out);
      return out;
    default:
      out += 'K';
      if (cap != no_piece) out += 'x';
      append_square(out, t);
      return out;
  }
}

void san_disambiguation(position const& p, move m, bitboard candidates, std::string& out) {
  square const f = move_from(m);
  bitboard const same = p.bitboards[p.side_to_move][type_of_code(p.board[f])];
  // Pins are not considered; the file and rank counts take every piece of the type.
  if (popcount(candidates & same) >= 2) {
    // The file is preferred, then the rank, then the full square. Knights on b1 and f3 give
    // "Nbd2"; rooks on a1 and a5 share a file but not a rank, so the lower one gives "R1a3".
    if (popcount(same & file_mask(file_of(f))) == 1) {
      out += file_letter(f);
    } else if (popcount(same & rank_mask(rank_of(f))) == 1) {
      out += rank_digit(f);
    } else {
      append_square(out, f);
    }
  }
  if (is_capture(p, m) != no_piece) out += 'x';
  append_square(out, move_to(m));
}

std::string move_to_coordinates(bool chess960, position const& p, move m) {
  if (m == 0) return "";
  square const t = move_to(m);
  std::string out;
  append_square(out, move_from(m));
  unsigned const rights = p.castling_rights[p.side_to_move];
  // Without any right left there is no bit to scan, so the king's target square is written
  // instead.
  if (chess960 && move_kind_of(m) == castle && rights != 0) {
    // Chess960 castling names the castling rook's square.
    int const rook_file = file_of(t) == 6 ? bitscan_reverse(rights) : bitscan(rights);
    // The rights have one bit per rook file, so the highest bit is the king-side rook and the
    // lowest the queen-side one: with bits 0 and 7 set, White's castling is written towards h1 or
    // a1.
    append_square(out, make_square(rook_file, rank_of(t)));
    return out;
  }
  append_square(out, t);
  if (move_kind_of(m) == promotion) out += " pnbrq"[promotion_type(m)];
  return out;
}

std::string move_to_long_algebraic(position const& p, move m) {
  // All forms are eight characters wide, so that moves line up in columns: the castling words are
  // padded, and a move without promotion gets two spaces where "=Q" would stand.
  if (move_kind_of(m) == castle) return file_of(move_to(m)) == 6 ? "   O-O  " : " O-O-O  ";
  piece_type const type = type_of_code(p.board[move_from(m)]);
  std::string out;
  out += type >= knight && type <= king ? piece_letters[type] : ' ';
  append_square(out, move_from(m));
  out += is_capture(p, m) != no_piece ? 'x' : '-';
  append_square(out, move_to(m));
  if (move_kind_of(m) == promotion) {
    append_promotion(out, m);
  } else {
    out += "  ";
  }
  return out;
}

// p is taken by value because the line is played out on it; the caller's position stays unchanged.
// pv must end with a 0 move, which stops the loop.
std::string pv_to_string(bool chess960, position p, move const* pv, bool coordinates) {
  std::string out;
  if (pv == nullptr) return out;
  for (; *pv != 0; ++pv) {
    out += coordinates ? move_to_coordinates(chess960, p, *pv) : move_to_long_algebraic(p, *pv);
    out += ' ';
    // The move is applied only after it has been written, since both text forms need the board
    // before the move.
    apply_move(p, *pv);
  }
  return out;
}

std::string piece_glyph(position const& p, square s) {
  int const code = p.board[s];
  // Codes above 8 belong to the side shown in lower case, codes from pawn to king to the one shown
  // in capitals; an empty square holds 0 and prints as a dot.
  if (code > 8) {
    piece_type const type = type_of_code(code);
    return type >= pawn && type <= king ? std::string(1, " pnbrqk"[type]) : std::string(".");
  }
  if (code < pawn || code > king) return ".";
  // Asked on every call, so that redirecting the input switches the bold face off.
  if (isatty(STDIN_FILENO)) return std::string("\033[1m") + piece_letters[code] + "\033[0m";
  return std::string(1, piece_letters[code]);
}

std::string board_row(position const& p, int r) {
  std::string out;
  // r counts from 0, so 0 is labelled 1 and 7 is labelled 8. The order of the rows is left to the
  // caller.
  out += char('1' + r);
  out += "| ";
  for (int file = 0; file < 8; ++file) {
    out += piece_glyph(p, make_square(file, r));
    out += ' ';
  }
  out += "|\n";
  return out;
}
