// Move parsing: the text is split into the parts it gives (piece, origin and target file and
// rank, capture, promotion), and the legal moves that agree with all of them are the candidates.
#include "chess/move_parser.h"

#include <ostream>
#include <sstream>

#include "chess/check_map.h"
#include "chess/legal_moves.h"
#include "chess/notation.h"
#include "support/logger.h"

namespace {

// Files and ranks run from 0 to 7, so 0 is a real value (the a-file or the first rank) and "not
// given" needs a number outside that range.
constexpr int unset = -1;

// The fields act as filters: what the text leaves out stays unset and rules out no move in agrees.
// read_promotion consumes the end of the text, read_squares the squares, and parse_move then fills
// in what the form of the text implies.
struct parsed_move {
  int piece = 0;  // 0 any, else the piece type
  int from_file = unset, from_rank = unset, to_file = unset, to_rank = unset;
  // Set by 'x', ':' or '-'; files and ranks read after it belong to the target. Only 'x' also sets
  // capture, so "e5:d6" does not insist on a capture.
  bool separator = false;
  bool capture = false;
  int promotion = 0;
  bool promotion_given = false;
};

// A trailing lower-case "b" is the b-file unless the caller has seen "=" or the b7b8b form.
int promotion_of_letter(char c) {
  switch (c) {
    case 'Q':
    case 'q': return queen;
    case 'R':
    case 'r': return rook;
    case 'B': return bishop;
    case 'N':
    case 'n': return knight;
    default: return 0;
  }
}

bool is_file(char c) { return c >= 'a' && c <= 'h'; }

// Takes the promotion suffix off text.
void read_promotion(std::string& text, parsed_move& pm) {
  size_t const n = text.size();
  if (n == 0) return;
  if (int const piece = promotion_of_letter(text[n - 1])) {
    pm.promotion = piece;
    pm.promotion_given = true;
    text.pop_back();
    // n is still the length before the letter was popped, so text[n - 2] is now the last
    // character: "e8=Q" has n = 4, text[2] is '=', and "e8" remains.
    if (n >= 2 && text[n - 2] == '=') text.pop_back();
  } else if (n > 2 && text[n - 1] == 'b' && text[n - 2] == '=') {
    pm.promotion = bishop;
    pm.promotion_given = true;
    text.resize(n - 2);
  } else if (n == 5 && is_file(text[0]) && text[4] == 'b') {
    // Five characters leave room for two full squares and a letter, so "a7a8b" becomes "a7a8".
    // "axb" matches neither b form and keeps its b as the target file.
    pm.promotion = bishop;
    pm.promotion_given = true;
    text.resize(4);
  }
}

// The first square named fills the origin, the second the target; false on a text the
// grammar does not allow.
bool read_squares(std::string const& text, size_t start, parsed_move& pm) {
  for (size_t i = start; i < text.size(); ++i) {
    char const c = text[i];
    if (c == 'x' || c == ':' || c == '-') {
      if (pm.separator) return false;
      pm.separator = true;
      if (c == 'x') pm.capture = true;
    } else if (is_file(c)) {
      if (pm.to_file != unset) return false;
      // A file belongs to the origin only while nothing has been read before it. In "Nbd7", read
      // from index 1, b becomes the origin file, d finds that taken and becomes the target file,
      // and 7 follows as the target rank.
      if (pm.from_rank == unset && pm.from_file == unset && !pm.separator) {
        pm.from_file = c - 'a';
      } else {
        pm.to_file = c - 'a';
      }
    } else if (c >= '1' && c <= '8') {
      if (pm.to_rank != unset) return false;
      // A rank right after the first file still completes the origin, so "e4" ends up wholly in
      // the origin fields and parse_move moves it to the target later.
      if (pm.to_file == unset && pm.from_rank == unset && !pm.separator) {
        pm.from_rank = c - '1';
      } else {
        pm.to_rank = c - '1';
      }
    } else {
      return false;
    }
  }
  return true;
}

void generate_candidates(position const& p, int piece, check_map const& cm, move_info*& top) {
  switch (piece) {
    case pawn: calculate_moves_pawns(p, top, cm); break;
    case knight: calculate_moves_knights(p, top, cm); break;
    case bishop: calculate_moves_bishops(p, top, cm); break;
    case rook: calculate_moves_rooks(p, top, cm); break;
    case queen: calculate_moves_queens(p, top, cm); break;
    case king: calculate_moves_king(p, top, cm); break;
    // Piece 0 gets here only when the text named both squares in full; parse_move has turned every
    // other text without a letter into a pawn move.
    default: calculate_moves(p, top, cm); break;
  }
}

bool origin_agrees(parsed_move const& pm, square from) {
  return (pm.from_file == unset || pm.from_file == file_of(from)) &&
         (pm.from_rank == unset || pm.from_rank == rank_of(from));
}

bool agrees(position const& p, parsed_move const& pm, move m) {
  square const from = move_from(m), to = move_to(m);
  if (pm.piece != 0 && type_of_code(p.board[from]) != pm.piece) return false;
  // An 'x' demands a capture, but its absence demands nothing: "e4d5" may still take a piece.
  if (pm.capture && is_capture(p, m) == no_piece) return false;
  if (!origin_agrees(pm, from)) return false;
  if (pm.to_file != unset && pm.to_file != file_of(to)) return false;
  if (pm.to_rank != unset && pm.to_rank != rank_of(to)) return false;
  // With no promotion letter given, promotions are not filtered out, so several of them between
  // the same two squares all agree and parse_move reports the text as ambiguous.
  if (pm.promotion_given && (move_kind_of(m) != promotion || promotion_type(m) != pm.promotion)) return false;
  return true;
}

// The castling target meant by a king taking its own castling rook, or -1.
int king_takes_rook_target(position const& p, parsed_move const& pm) {
  color const side = p.side_to_move;
  int const rank = home_rank(side);
  if (pm.piece != king && pm.piece != 0) return -1;
  if (pm.to_file == unset || pm.to_rank != rank) return -1;
  if (p.board[make_square(pm.to_file, rank)] != piece_code(side, rook)) return -1;
  // The rights hold one bit per rook file, so a rook on the h-file needs bit 7. An own rook
  // without its right is no castling target.
  if (!(p.castling_rights[side] & (1u << pm.to_file))) return -1;
  // With the king on e1, "e1h1" compares file 7 with file 4 and gives g1, while "e1a1" gives c1.
  return make_square(pm.to_file > file_of(p.king_pos[side]) ? 6 : 2, rank);
}

// The diagnostic lines are composed first and written in one piece.
void dump_parsed(parsed_move const& pm) {
  std::ostringstream out;
  out << "Parsed:";
  if (pm.from_file != unset) out << " source_file=" << char('a' + pm.from_file);
  if (pm.from_rank != unset) out << " source_rank=" << pm.from_rank;
  if (pm.to_file != unset) out << " target_file=" << char('a' + pm.to_file);
  if (pm.to_rank != unset) out << " target_rank=" << pm.to_rank;
  if (pm.promotion_given) out << " promotion=" << pm.promotion << '\n';
  out << " capture=" << (pm.capture ? 1 : 0) << '\n';
  debug_stream() << out.str() << std::flush;
}

}  // namespace

bool parse_move(position const& p, std::string const& text, move& out, std::string& error) {
  std::string s = text;
  if (!s.empty() && (s.back() == '#' || s.back() == '+')) s.pop_back();

  bool const king_side = s == "0-0" || s == "O-O";
  if (king_side || s == "0-0-0" || s == "O-O-O") {
    // The king's origin comes from the position, not from the text, so the castling words work
    // from whatever file the king stands on.
    out = create_move(p.king_pos[p.side_to_move], make_square(king_side ? 6 : 2, home_rank(p.side_to_move)), castle);
    if (!is_legal_move(p, out)) {
      error = "Illegal move (not valid)";
      return false;
    }
    return true;
  }

  parsed_move pm;
  // The suffix has to come off before the squares are read, because read_squares rejects a letter
  // such as Q.
  read_promotion(s, pm);

  size_t start = 0;
  if (!s.empty() && piece_of_letter(s[0]) != 0) {
    if (pm.promotion_given) {
      error = "Error (unknown command)";
      return false;
    }
    pm.piece = piece_of_letter(s[0]);
    start = 1;
  } else if (pm.promotion_given) {
    pm.piece = pawn;
  }
  if (!read_squares(s, start, pm)) {
    error = "Error (unknown command)";
    return false;
  }

  bool const all_squares = pm.from_file != unset && pm.from_rank != unset && pm.to_file != unset && pm.to_rank != unset;
  // "g1f3" names both squares, so the piece stays open and a knight move can match; "e4" and
  // "exd5" do not, and therefore mean a pawn.
  if (pm.piece == 0 && !all_squares) pm.piece = pawn;
  // A lone square is where the piece goes: "Nf3" was read as origin f3 and becomes target f3.
  // After a separator the parts stay where they are.
  if (pm.to_file == unset && pm.to_rank == unset && !pm.separator) {
    pm.to_file = pm.from_file;
    pm.to_rank = pm.from_rank;
    pm.from_file = pm.from_rank = unset;
  }
  // Texts such as "N" or "-" name no square at all and would otherwise agree with every move of
  // the piece.
  if (pm.from_file == unset && pm.from_rank == unset && pm.to_file == unset && pm.to_rank == unset) {
    error = "Error (unknown command)";
    return false;
  }

  check_map cm;
  calc_check_map(cm, p);
  move_info list[max_moves];
  for (move_info& entry : list) entry.move = 0;
  move_info* top = list;
  generate_candidates(p, pm.piece, cm, top);

  int const castle_target = king_takes_rook_target(p, pm);
  move candidates[max_moves];
  int count = 0;
  for (move_info const* entry = list; entry != top; ++entry) {
    move const m = entry->move;
    // A castling move in the list ends on the king's target, so for "e1h1" agrees would refuse it:
    // h1 is not g1. It is matched through castle_target instead, with the origin still tested.
    bool const castles_onto_rook = castle_target >= 0 && move_kind_of(m) == castle && move_to(m) == castle_target &&
                                   origin_agrees(pm, move_from(m));
    if (castles_onto_rook || agrees(p, pm, m)) candidates[count++] = m;
  }

  // A Chess960 king beside its castling square: the plain step wins over castling.
  if (count == 2 && (move_kind_of(candidates[0]) == castle) != (move_kind_of(candidates[1]) == castle) &&
      move_from(candidates[0]) == move_from(candidates[1]) && move_to(candidates[0]) == move_to(candidates[1])) {
    if (move_kind_of(candidates[0]) == castle) candidates[0] = candidates[1];
    count = 1;
  }

  if (count >= 2) {
    error = "Illegal move (ambigious)";
    std::string lines = "Candiates:\n";
    for (int i = 0; i < count; ++i) lines += move_to_long_algebraic(p, candidates[i]) + '\n';
    debug_stream() << lines << std::flush;
    return false;
  }
  if (count == 0) {
    error = "Illegal move (not valid)";
    dump_parsed(pm);
    return false;
  }
  out = candidates[0];
  return true;
}
